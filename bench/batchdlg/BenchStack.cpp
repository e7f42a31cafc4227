// A night's frames to a registered stack: 200 frames of 2048 x 2048 16-bit FITS written here (a star field
// with noise, a sky gradient, a vignetted flat and a dark with hot pixels, the frames dithered by up to
// 16 pixels either way), with a master dark and flat, run through the batch dark/flat calibration into a
// folder and the batch composite (image matching, "MaxGap" 40, average), each dialog driven by its
// controls as a user runs it. Prints:
//   - the registration of one frame (the matching as the composite calls it) beside a plain read of that
//     frame's file (target: at most 5 x the read), medians over the frames;
//   - the whole run (calibration and composite) beside reading the raw files once (target: 10 x);
//   - the largest placement error against the offsets the frames were made with (target: 0.15 px);
//   - the stack's median star FWHM beside one frame's;
//   - the composite's peak memory (the process's high-water mark, reset before it);
//   - the matching of the table's first star fields with "MaxGap" 3000 beside 50 (target: at most 5 x);
//   - the generated table of raw nights (RawNights.h) in full, kind by kind (star fields, the Moon, planets,
//     nebulae, dense hot chips ...): the frames misplaced (target: 0), the frames the rules require placed
//     left out (target: 0), the frames within the reach named as lying beyond it (target: 0).
// The frame count comes from the first argument or BENCH_STACK_FRAMES (at least 2; 200 by default).
#include <stdlib.h>
#include <unistd.h>

#include <QApplication>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "../BenchReport.h"
#include "CommonDialogs.h"
#include "CounterRandom.h"
#include "DlgBatchComposit.h"
#include "DlgBatchDarkFlat.h"
#include "ImgMatching.h"
#include "MsgBox.h"
#include "PrcMatching.h"
#include "RawNights.h"
#include "Psf.h"
#include "ReadParam.h"
#include "TestControls.h"
#include "VelImage.h"
#include "VelImageIO.h"
#include "WorkPool.h"

namespace {

constexpr int kSize = 2048;
constexpr int kDefaultFrames = 200;
constexpr double kMaxDither = 16.0;
constexpr int kStars = 1500;
constexpr double kStarSigma = 1.3;  // FWHM 3.06 px
constexpr int kStarBox = 7;         // a star is drawn within this many pixels of its centre
constexpr int kMaxGap = 40;

using Clock = std::chrono::steady_clock;

double MsSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

using counterrandom::Mix;
using counterrandom::Random;  // (rows can be drawn on any thread)

struct Star {
    double x, y, flux;  // on the sky
};

struct Night {
    std::string folder;
    std::vector<Star> stars;
    std::vector<double> dx, dy;  // each frame's offset: frame pixel (x, y) shows the sky at (x + dx, y + dy)
    std::vector<std::string> raw, calibrated;
    std::string dark, flat;
};

double Vignetting(int x, int y)
{
    const double cx = x - kSize / 2.0, cy = y - kSize / 2.0;
    return 1.0 - 0.25 * (cx * cx + cy * cy) / (2.0 * (kSize / 2.0) * (kSize / 2.0));
}

double DarkLevel(int x, int y)
{
    const std::uint64_t h = Mix(static_cast<std::uint64_t>(y) * kSize + x + 0x5151);
    return 300.0 + static_cast<double>(h % 11) - 5.0 + (h % 1000 == 0 ? 3000.0 : 0.0);
}

void WriteFrame(CVelImage& image, const std::string& path)
{
    image.SetOrgBitsPixel(16);
    image.SetOrgFileFormat("FITS");
    if (!CVelImageIO::WriteImageFile(&image, path.c_str(), 0)) std::abort();
}

// The sky (gradient and stars) of a frame, then the flat's vignetting, the dark and the noise.
void MakeFrame(const Night& night, int f, CVelImage& image, std::vector<float>& sky)
{
    const double ox = night.dx[static_cast<size_t>(f)], oy = night.dy[static_cast<size_t>(f)];
    std::fill(sky.begin(), sky.end(), 0.0f);
    for (const Star& s : night.stars) {
        const double cx = s.x - ox, cy = s.y - oy;  // on the frame
        const int x0 = static_cast<int>(std::floor(cx)) - kStarBox, y0 = static_cast<int>(std::floor(cy)) - kStarBox;
        const double peak = s.flux / (2.0 * M_PI * kStarSigma * kStarSigma);
        for (int y = std::max(y0, 0); y <= std::min(y0 + 2 * kStarBox + 1, kSize - 1); ++y)
            for (int x = std::max(x0, 0); x <= std::min(x0 + 2 * kStarBox + 1, kSize - 1); ++x) {
                const double rx = x - cx, ry = y - cy;
                sky[static_cast<size_t>(y) * kSize + x] +=
                    static_cast<float>(peak * std::exp(-(rx * rx + ry * ry) / (2.0 * kStarSigma * kStarSigma)));
            }
    }
    PoolFor(0, kSize, 8, [&](int y) {
        Random random{Mix(static_cast<std::uint64_t>(f) * 100003 + y)};
        float* row = image.GetRowAdr(y, 0);
        const float* stars = sky.data() + static_cast<size_t>(y) * kSize;
        for (int x = 0; x < kSize; ++x) {
            const double signal = (800.0 + 0.03 * (x + ox) + 0.015 * (y + oy) + stars[x]) * Vignetting(x, y);
            const double value = signal + DarkLevel(x, y) + std::sqrt(signal + 25.0) * random.Normal();
            row[x] = static_cast<float>(std::clamp(std::round(value), 0.0, 65535.0));
        }
    });
}

Night MakeNight(int frames)
{
    Night night;
    char name[] = "/tmp/bench_stack_XXXXXX";
    if (!::mkdtemp(name)) std::abort();
    night.folder = name;
    std::filesystem::create_directory(night.folder + "/calibrated");
    Random random{2024};
    for (int i = 0; i < kStars; ++i) {
        const double x = -40.0 + random.Next() * (kSize + 80.0), y = -40.0 + random.Next() * (kSize + 80.0);
        night.stars.push_back({x, y, 500.0 * std::pow(400.0, random.Next())});  // 500 .. 200,000
    }
    // the first frame (the stack's base) undithered, the others up to 16 pixels off it either way
    for (int f = 0; f < frames; ++f) {
        night.dx.push_back(f ? (random.Next() * 2.0 - 1.0) * kMaxDither : 0.0);
        night.dy.push_back(f ? (random.Next() * 2.0 - 1.0) * kMaxDither : 0.0);
    }
    CVelImage image(-32, kSize, kSize, 1, 1.0, 0.0, 0, nullptr, nullptr);
    // master dark and flat, as averages of many frames look: little noise
    PoolFor(0, kSize, 8, [&](int y) {
        Random r{Mix(0xda4c + static_cast<std::uint64_t>(y))};
        float* row = image.GetRowAdr(y, 0);
        for (int x = 0; x < kSize; ++x) row[x] = static_cast<float>(std::round(DarkLevel(x, y) + 0.5 * r.Normal()));
    });
    night.dark = night.folder + "/dark.fts";
    WriteFrame(image, night.dark);
    PoolFor(0, kSize, 8, [&](int y) {
        Random r{Mix(0xf1a7 + static_cast<std::uint64_t>(y))};
        float* row = image.GetRowAdr(y, 0);
        for (int x = 0; x < kSize; ++x) row[x] = static_cast<float>(std::round(20000.0 * Vignetting(x, y) + 20.0 * r.Normal()));
    });
    night.flat = night.folder + "/flat.fts";
    WriteFrame(image, night.flat);
    std::vector<float> sky(static_cast<size_t>(kSize) * kSize);
    for (int f = 0; f < frames; ++f) {
        MakeFrame(night, f, image, sky);
        char file[32];
        std::snprintf(file, sizeof file, "light%03d.fts", f);
        night.raw.push_back(night.folder + "/" + file);
        night.calibrated.push_back(night.folder + "/calibrated/" + file);
        WriteFrame(image, night.raw.back());
    }
    return night;
}

bool ReadImage(CVelImage& image, const std::string& path)
{
    CReadParam param;
    param.SetFileTypeDefaulted(path.c_str());
    int autoLevel = 0;
    return CVelImageIO::ReadFile(&image, path.c_str(), &param, -32, &autoLevel) != 0;
}

void Choose(std::vector<std::string> paths)
{
    AfxSetCommonDialogResponder([paths](const AfxCommonDialogCall&) {
        AfxCommonDialogAnswer answer;
        answer.ok = true;
        for (const std::string& p : paths) answer.paths.push_back(p.c_str());
        return answer;
    });
}

// The batch dark/flat calibration of the raw frames into the folder "calibrated", by its controls.
void Calibrate(const Night& night)
{
    CDlgBatchDarkFlat dlg;
    AfxTestWhenModal([&](CWnd*) {
        Choose({night.dark});
        AfxTestClick(&dlg, CDlgBatchDarkFlat::IDC_DARK_BROWSE);
        Choose({night.flat});
        AfxTestClick(&dlg, CDlgBatchDarkFlat::IDC_FLAT_BROWSE);
        AfxTestCheck(&dlg, CDlgBatchDarkFlat::IDC_DARK_CHECK, 1);
        AfxTestCheck(&dlg, CDlgBatchDarkFlat::IDC_FLAT_CHECK, 1);
        AfxTestCheck(&dlg, CDlgBatchDarkFlat::IDC_FLAT_DARK_CHECK, 0);
        Choose(night.raw);
        AfxTestClick(&dlg, CDlgBatchDarkFlat::IDC_ADD_FILE);
        AfxTestClick(&dlg, CDlgBatchDarkFlat::IDC_RESULT_FOLDER);
        dlg.m_Folder.AddDirectory((night.folder + "/calibrated/").c_str());
        AfxTestClick(&dlg, IDOK);
    }, 3600000);
    if (dlg.DoModal() != IDOK || dlg.m_Run.m_nDone != static_cast<int>(night.raw.size())) {
        std::fprintf(stderr, "calibration failed: %d done, %d failed\n", dlg.m_Run.m_nDone, dlg.m_Run.m_nFailed);
        std::abort();
    }
}

// The batch composite of the calibrated frames onto the first one (the active image): image matching
// with "MaxGap" 40, average.
void Stack(const Night& night, CVelImage& result)
{
    {
        CPrcMatching matching;  // stores the range as the settings dialog does
        matching.SetMaxGap(kMaxGap);
        matching.SetSubpixel(TRUE);
    }
    if (!ReadImage(result, night.calibrated[0])) std::abort();
    CDlgBatchComposit dlg;
    dlg.Set(nullptr, &result, nullptr);
    AfxTestWhenModal([&](CWnd*) {
        Choose(std::vector<std::string>(night.calibrated.begin() + 1, night.calibrated.end()));
        AfxTestClick(&dlg, CDlgBatchComposit::IDC_ADD_FILE);
        AfxTestCheck(&dlg, CDlgBatchComposit::IDC_POSFIX, 1);
        AfxTestClick(&dlg, CDlgBatchComposit::IDC_FIX_MATCHING);
        AfxTestCheck(&dlg, CDlgBatchComposit::IDC_SHIFT, 0);
        AfxTestClick(&dlg, CDlgBatchComposit::IDC_RESULT_ACTIVE);
        AfxTestSelect(&dlg, CDlgBatchComposit::IDC_METHOD, CDlgBatchComposit::METHOD_AVERAGE);
        AfxTestClick(&dlg, IDOK);
    }, 3600000);
    if (dlg.DoModal() != IDOK || dlg.m_nSummed != static_cast<int>(night.calibrated.size())) {
        std::fprintf(stderr, "composite failed: %d summed, %zu left out\n", dlg.m_nSummed, dlg.m_LeftOut.size());
        std::abort();
    }
}

double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0.0 : v[v.size() / 2];
}

// The median FWHM of the isolated, unsaturated stars well inside a picture in the first frame's place.
double StarWidth(const CVelImage& image, const Night& night)
{
    PSF psf(&image);
    for (const Star& s : night.stars) {
        const double peak = s.flux / (2.0 * M_PI * kStarSigma * kStarSigma);
        if (peak < 1500.0 || peak > 20000.0) continue;
        const double x = s.x - night.dx[0], y = s.y - night.dy[0];
        if (x < 40 || y < 40 || x > kSize - 40 || y > kSize - 40) continue;
        bool alone = true;
        for (const Star& o : night.stars)
            if (&o != &s && std::hypot(o.x - s.x, o.y - s.y) < 15.0 && o.flux > s.flux / 50.0) alone = false;
        if (alone) psf.Add(CPoint(static_cast<int>(std::lround(x)), static_cast<int>(std::lround(y))));
    }
    double fwhm = 0.0;
    return psf.GetMedianFWHM(fwhm) ? fwhm : 0.0;
}

}  // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    AfxSetMessageBoxResponder([](const AfxMessageBoxCall&) { return IDOK; });
    int frames = kDefaultFrames;
    if (const char* env = std::getenv("BENCH_STACK_FRAMES")) frames = std::atoi(env);
    if (argc > 1) frames = std::atoi(argv[1]);
    frames = std::max(frames, 2);

    std::printf("writing %d frames of %d x %d 16-bit FITS ...\n", frames, kSize, kSize);
    std::fflush(stdout);
    const Night night = MakeNight(frames);
    // A night's frames lie on the disk long before they are stacked: the files just written go out
    // before the clock starts, so their write-back does not fall into the runs timed below.
    ::sync();

    // Reading the raw files once, as a plain program would.
    const auto reading = Clock::now();
    for (const std::string& path : night.raw) {
        CVelImage image;
        if (!ReadImage(image, path)) std::abort();
    }
    const double readAllMs = MsSince(reading);

    const auto running = Clock::now();
    Calibrate(night);
    const double calibrationMs = MsSince(running);
    CVelImage result;
    const long beforeStackKb = benchreport::StartPeak();
    const auto stacking = Clock::now();
    Stack(night, result);
    const double stackMs = MsSince(stacking);
    const double stackPeakMb = static_cast<double>(benchreport::StatusKb("VmHWM")) / 1024.0;
    const double stackAddedMb = static_cast<double>(benchreport::StatusKb("VmHWM") - beforeStackKb) / 1024.0;
    const double runMs = MsSince(running);

    // Each calibrated frame read and matched onto the first as the composite does (onto its run's reference
    // of the base, which it keeps as it is while it registers), and its place checked.
    CVelImage base;
    if (!ReadImage(base, night.calibrated[0])) std::abort();
    CMatchingReference reference(base);
    // (the chip's pattern mapped first, every frame read once, as the composite's pass before its first
    // match does; timed apart from the registration)
    const auto mapping = Clock::now();
    reference.BeginPatternCount();
    for (int f = 0; f < frames; ++f) {
        CVelImage frame;
        if (ReadImage(frame, night.calibrated[static_cast<size_t>(f)])) reference.CountPattern(frame);
    }
    reference.EndPatternCount();
    const double mapMs = MsSince(mapping);
    size_t mapped = 0;
    for (const unsigned char m : reference.PatternMask()) mapped += m;
    std::vector<double> readMs, matchMs;
    double worst = 0.0;
    for (int f = 1; f < frames; ++f) {
        CVelImage frame;
        auto t0 = Clock::now();
        if (!ReadImage(frame, night.calibrated[static_cast<size_t>(f)])) std::abort();
        readMs.push_back(MsSince(t0));
        double x = 0.0, y = 0.0;
        CPrcMatching matching;
        t0 = Clock::now();
        if (!matching.Calc(reference, &frame, &x, &y, nullptr)) {
            std::fprintf(stderr, "frame %d not placed\n", f);
            std::abort();
        }
        matchMs.push_back(MsSince(t0));
        const double ex = x - (night.dx[static_cast<size_t>(f)] - night.dx[0]);
        const double ey = y - (night.dy[static_cast<size_t>(f)] - night.dy[0]);
        worst = std::max(worst, std::hypot(ex, ey));
    }
    const double frameWidth = StarWidth(base, night), stackWidth = StarWidth(result, night);

    std::printf("frames %d of %d x %d, cores %d, load %.2f\n", frames, kSize, kSize, PoolThreads(),
                benchreport::LoadAverage());
    std::printf("registration per frame   %8.1f ms   read of that file %7.1f ms   ratio %5.2f (target <= 5)\n",
                Median(matchMs), Median(readMs), Median(matchMs) / Median(readMs));
    std::printf("pattern map (pre-pass)   %8.1f ms a frame, one after another, its read included (%d frames; %.3f %% of the chip"
                " mapped; counters %.1f MB)\n",
                mapMs / frames, frames, 100.0 * mapped / (static_cast<double>(base.GetWidth()) * base.GetHeight()),
                static_cast<double>(base.GetWidth()) * base.GetHeight() / (1024.0 * 1024.0));
    std::printf("whole run                %8.0f ms   (calibration %.0f, composite %.0f)\n", runMs, calibrationMs,
                stackMs);
    std::printf("reading the raw files    %8.0f ms   ratio %5.2f (target <= 10)\n", readAllMs, runMs / readAllMs);
    std::printf("composite's peak memory  %8.0f MB   (%.0f MB above the process before it)\n", stackPeakMb, stackAddedMb);
    std::printf("largest placement error  %8.3f px  (target <= 0.15)\n", worst);
    std::printf("star FWHM of the stack   %8.2f px  one frame's %.2f px   ratio %5.2f (target: one frame's)\n",
                stackWidth, frameWidth, frameWidth > 0.0 ? stackWidth / frameWidth : 0.0);
    std::filesystem::remove_all(night.folder);

    // A gap far beyond the pictures beside the usual one on the same frames: the first star fields of the
    // table, each matched with "MaxGap" 50 and 3000 in turn.
    {
        std::vector<double> usual, wide;
        for (int i = 0, found = 0; i < rawnights::kTableSize && found < 10; ++i) {
            const rawnights::Night n = rawnights::Make(i);
            if (n.scene != rawnights::Scene::kStars) continue;
            ++found;
            const CVelImage ref = n.Reference(), frame = n.Frame();
            for (const int gap : {50, 3000}) {
                double x = 0.0, y = 0.0;
                const auto t0 = Clock::now();
                CImgMatching::Match(ref, &frame, x, y, gap, 1, nullptr);
                (gap == 50 ? usual : wide).push_back(MsSince(t0));
            }
        }
        std::printf("MaxGap 3000 beside 50   %8.1f ms   %7.1f ms        ratio %5.2f (target <= 5)\n", Median(wide),
                    Median(usual), Median(wide) / Median(usual));
    }

    // The generated table of raw nights, every night matched as the composite matches its frames, counted
    // kind by kind (BENCH_STACK_TABLE=0 leaves it out, for timing the run alone).
    const char* table = std::getenv("BENCH_STACK_TABLE");
    if (table && std::atoi(table) == 0) return 0;
    struct Counts {
        int tried = 0, required = 0, placed = 0, misplaced = 0, leftOutRequired = 0, namedBeyondWithin = 0;
    };
    std::map<rawnights::Scene, Counts> kinds;
    const auto tabling = Clock::now();
    for (int i = 0; i < rawnights::kTableSize; ++i) {
        const rawnights::Night n = rawnights::Make(i);
        const CVelImage ref = n.Reference(), frame = n.Frame();
        double x = 0.0, y = 0.0;
        MatchOutcome why = MatchOutcome::kPlaced;
        const bool placed = CImgMatching::Match(ref, &frame, x, y, n.maxGap, 1, nullptr, &why) != 0;
        const rawnights::Verdict verdict = rawnights::Judge(n, placed, x, y, why == MatchOutcome::kBeyondReach);
        Counts& c = kinds[n.scene];
        ++c.tried;
        c.required += n.MustPlace();
        c.placed += placed;
        c.misplaced += verdict == rawnights::Verdict::kMisplaced;
        c.leftOutRequired += verdict == rawnights::Verdict::kLeftOutWithinReach;
        c.namedBeyondWithin += verdict == rawnights::Verdict::kNamedBeyondWithinReach;
        if (verdict != rawnights::Verdict::kKept)
            std::printf("%s: %s\n", n.what.c_str(),
                        placed ? ("placed at " + std::to_string(x) + ", " + std::to_string(y)).c_str() : "left out");
    }
    std::printf("table of %d raw nights  %8.0f ms (targets: none misplaced, none required left out, none within the"
                " reach named beyond it)\n",
                rawnights::kTableSize, MsSince(tabling));
    for (const auto& [kind, c] : kinds)
        std::printf("  %-16s %4d nights  required %4d  placed %4d  misplaced %3d  required left out %3d  named beyond"
                    " within %3d\n",
                    rawnights::SceneName(kind), c.tried, c.required, c.placed, c.misplaced, c.leftOutRequired,
                    c.namedBeyondWithin);
    return 0;
}
