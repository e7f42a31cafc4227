// Batch median and average composites of 16 files of 2048 x 2048 16-bit FITS from disk into one image, on
// all cores, beside the image library's reads of the same 16 files plus an in-memory median composite (the
// library's) or average (in double precision, on all cores) of the same frames, timed in the same run
// (target: the batch adds at most 20 % to that sum). The run is timed from the dialog's check to the
// result; opening and closing the dialog is shown beside it.
#include <benchmark/benchmark.h>

#include <stdlib.h>

#include <QApplication>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "../BenchReport.h"
#include "BatchCalibration.h"
#include "DlgBatchComposit.h"
#include "ImgMedianComposit.h"
#include "MsgBox.h"
#include "ReadParam.h"
#include "VelImage.h"
#include "VelImageIO.h"
#include "WorkPool.h"

namespace {

constexpr int kSize = 2048;
constexpr int kFrames = 16;
constexpr int kReferenceRuns = 2;

const std::string& Folder()
{
    static const std::string folder = [] {
        char name[] = "/tmp/bench_batchdlg_XXXXXX";
        if (!::mkdtemp(name)) std::abort();
        return std::string(name);
    }();
    return folder;
}

// Sixteen camera-like 16-bit frames: a sky gradient, noise and a drifting star, written once.
const std::vector<std::string>& Files()
{
    static std::vector<std::string> files;
    if (!files.empty()) return files;
    CVelImage image(-32, kSize, kSize, 1, 1.0, 0.0, 0, nullptr, nullptr);
    unsigned state = 777u;
    for (int f = 0; f < kFrames; ++f) {
        for (int y = 0; y < kSize; ++y) {
            float* row = image.GetRowAdr(y, 0);
            for (int x = 0; x < kSize; ++x) {
                state = state * 1664525u + 1013904223u;
                row[x] = static_cast<float>(static_cast<int>(1500.0f + (x + y) * 0.5f + static_cast<float>(state >> 23)));
            }
        }
        *image.GetImageAdr(600 + f, 700, 0) = 40000.0f;
        image.SetOrgBitsPixel(16);
        image.SetOrgFileFormat("FITS");
        files.push_back(Folder() + "/frame" + std::to_string(f) + ".fts");
        if (!CVelImageIO::WriteImageFile(&image, files.back().c_str(), 0)) std::abort();
    }
    return files;
}

// Every file read by the image library.
std::vector<std::unique_ptr<CVelImage>> LibraryReads()
{
    std::vector<std::unique_ptr<CVelImage>> frames;
    for (const std::string& path : Files()) {
        auto frame = std::make_unique<CVelImage>();
        CReadParam param;
        param.SetFileTypeDefaulted(path.c_str());
        int autoLevel = 0;
        if (!CVelImageIO::ReadFile(frame.get(), path.c_str(), &param, -32, &autoLevel)) std::abort();
        frames.push_back(std::move(frame));
    }
    return frames;
}

// The image library alone: every file read, then the median composite of the frames in memory.
void LibraryReadsAndMedian(CVelImage& result)
{
    const std::vector<std::unique_ptr<CVelImage>> frames = LibraryReads();
    CImgMedianComposit median(&result);
    for (int row = 0; row < result.GetHeight(); ++row) {
        for (const auto& frame : frames) median.Store(frame.get(), row, 0, 0, 0);
        median.Calc();
    }
}

// Every file read, then the frames' mean in memory: summed in double precision row by row on all cores.
void LibraryReadsAndAverage(CVelImage& result)
{
    const std::vector<std::unique_ptr<CVelImage>> frames = LibraryReads();
    const int width = result.GetWidth();
    PoolFor(0, result.GetHeight(), 8, [&](int y) {
        std::vector<double> sum(static_cast<size_t>(width), 0.0);
        for (const auto& frame : frames) {
            const float* in = frame->GetRowAdr(y, 0);
            for (int x = 0; x < width; ++x) sum[static_cast<size_t>(x)] += in[x];
        }
        float* out = result.GetRowAdr(y, 0);
        for (int x = 0; x < width; ++x) out[x] = static_cast<float>(sum[static_cast<size_t>(x)] / frames.size());
    });
}

using Clock = std::chrono::steady_clock;

double MsSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// The batch dialog's own run (method) over the 16 file entries into the active image. Returns the run's time
// (CheckValue and ImageProc: the files from disk to the result); the dialog's opening and closing (its
// window, and the settings it stores as it closes) go to dialogMs.
double BatchRun(int method, CVelImage& result, double* dialogMs)
{
    const auto opening = Clock::now();
    CDlgBatchComposit dlg;
    dlg.Set(nullptr, &result, nullptr);
    if (!dlg.Create(CDlgBatchComposit::IDD, nullptr)) std::abort();
    for (const std::string& path : Files()) dlg.m_Lists.m_List.AddFile(path.c_str());
    dlg.m_bPosFix = FALSE;
    dlg.m_nResult = CDlgBatchComposit::RESULT_ACTIVE;
    dlg.m_nMethod = method;
    dlg.UpdateData(FALSE);
    *dialogMs = MsSince(opening);
    const auto running = Clock::now();
    if (!dlg.CheckValue() || !dlg.ImageProc(nullptr, TRUE)) std::abort();
    const double runMs = MsSince(running);
    const auto closing = Clock::now();
    dlg.DestroyWindow();
    *dialogMs += MsSince(closing);
    return runMs;
}

void RunBeside(benchmark::State& state, int method, const std::function<void(CVelImage&)>& reference,
               const char* label)
{
    Files();
    CVelImage result(-32, kSize, kSize, 1, 1.0, 0.0, 0, nullptr, nullptr);
    const long resident = benchreport::StartPeak();
    double best = 1e300;
    double dialogBest = 1e300;
    for (auto _ : state) {
        double dialogMs = 0.0;
        best = std::min(best, BatchRun(method, result, &dialogMs));
        dialogBest = std::min(dialogBest, dialogMs);
    }
    benchreport::Report(state, resident, static_cast<double>(kSize) * kSize * 4);
    benchreport::Beside(state, best, benchreport::BestMs([&] { reference(result); }, kReferenceRuns));
    state.counters["run_ms"] = best;
    state.counters["dialog_ms"] = dialogBest;
    state.counters["target"] = 1.2;
    state.SetLabel(label);
}

void BM_BatchMedian16(benchmark::State& state)
{
    RunBeside(state, CDlgBatchComposit::METHOD_MEDIAN, LibraryReadsAndMedian,
              "16 x 2048^2 16-bit FITS; ratio = run / (library reads + in-memory median); dialog = open + close");
}

void BM_BatchAverage16(benchmark::State& state)
{
    RunBeside(state, CDlgBatchComposit::METHOD_AVERAGE, LibraryReadsAndAverage,
              "16 x 2048^2 16-bit FITS; ratio = run / (library reads + in-memory average); dialog = open + close");
}

// Dark and flat calibration of a series of 16 frames in memory (CalibrateBatchImage within a
// BatchCalibrationSeries, as the batch dark/flat run calls it for each image) beside plain loops of the same arithmetic over the same frames: the dark's
// and the flat's means once, then for each frame the dark subtracted (clipped at 0) and the flat divided
// in where it is above 0, in one pass, on one thread and on all cores (target: the series within 1.2 x
// the all-core loop).
struct CalibrationSeries {
    std::vector<std::unique_ptr<CVelImage>> frames, originals;
    CVelImage dark{-32, kSize, kSize, 1, 1.0, 0.0, 0, nullptr, nullptr};
    CVelImage flat{-32, kSize, kSize, 1, 1.0, 0.0, 0, nullptr, nullptr};

    CalibrationSeries()
    {
        unsigned state = 99u;
        const auto next = [&] {
            state = state * 1664525u + 1013904223u;
            return static_cast<float>(state >> 24);
        };
        for (int y = 0; y < kSize; ++y) {
            float* d = dark.GetRowAdr(y, 0);
            float* f = flat.GetRowAdr(y, 0);
            for (int x = 0; x < kSize; ++x) {
                d[x] = 100.0f + next() * 0.1f;
                f[x] = 20000.0f - 0.002f * ((x - 1024.0f) * (x - 1024.0f) + (y - 1024.0f) * (y - 1024.0f)) + next();
            }
        }
        for (int i = 0; i < kFrames; ++i) {
            auto frame = std::make_unique<CVelImage>(-32, kSize, kSize, 1, 1.0, 0.0, 0, nullptr, nullptr);
            for (int y = 0; y < kSize; ++y) {
                float* row = frame->GetRowAdr(y, 0);
                for (int x = 0; x < kSize; ++x) row[x] = 1200.0f + next() * 4.0f + i;
            }
            originals.push_back(std::make_unique<CVelImage>(*frame, nullptr, nullptr));
            frames.push_back(std::move(frame));
        }
    }
    void Restore()
    {
        PoolFor(0, kFrames * kSize, 64, [&](int k) {
            const int i = k / kSize, y = k % kSize;
            std::memcpy(frames[i]->GetRowAdr(y, 0), originals[i]->GetRowAdr(y, 0), sizeof(float) * kSize);
        });
    }
};

// The plain loop: means once, then one pass per frame over rows on the given number of threads.
void PlainCalibration(CalibrationSeries& s, int threads)
{
    const auto mean = [&](const CVelImage& image) {
        std::vector<double> sums(kSize);
        PoolRun(kSize, 16, threads, [&](int first, int count, int) {
            for (int y = first; y < first + count; ++y) {
                const float* row = image.GetRowAdr(y, 0);
                double sum = 0.0;
                for (int x = 0; x < kSize; ++x) sum += row[x];
                sums[static_cast<size_t>(y)] = sum;
            }
        });
        double sum = 0.0;
        for (double v : sums) sum += v;
        return sum / (double(kSize) * kSize);
    };
    const float a = static_cast<float>(mean(s.flat));
    benchmark::DoNotOptimize(mean(s.dark));
    for (auto& frame : s.frames) {
        PoolRun(kSize, 16, threads, [&](int first, int count, int) {
            for (int y = first; y < first + count; ++y) {
                float* row = frame->GetRowAdr(y, 0);
                const float* d = s.dark.GetRowAdr(y, 0);
                const float* f = s.flat.GetRowAdr(y, 0);
                for (int x = 0; x < kSize; ++x) {
                    float v = row[x] - d[x];
                    v = v > 0.0f ? v : 0.0f;
                    row[x] = f[x] > 0.0f ? a * v / f[x] : v;
                }
            }
        });
    }
}

void BM_CalibrateSeries16(benchmark::State& state)
{
    CalibrationSeries series;
    const auto ours = [&] {
        // as the batch run calls it: the frames' means once for the series
        const BatchCalibrationSeries frames(&series.dark, &series.flat);
        for (auto& frame : series.frames)
            if (!CalibrateBatchImage(*frame, &series.dark, &series.flat)) std::abort();
    };
    // The series and the all-core loop take turns, so a busy machine weighs on both alike.
    double best = 1e300, one = 1e300, all = 1e300;
    for (auto _ : state) {
        series.Restore();
        best = std::min(best, benchreport::BestMs(ours, 1));
        series.Restore();
        all = std::min(all, benchreport::BestMs([&] { PlainCalibration(series, PoolThreads()); }, 1));
    }
    for (int run = 0; run < 2; ++run) {
        series.Restore();
        one = std::min(one, benchreport::BestMs([&] { PlainCalibration(series, 1); }, 1));
    }
    benchreport::Beside(state, best, all);
    state.counters["run_ms"] = best;
    state.counters["one_thread_ms"] = one;
    state.counters["cores"] = PoolThreads();
    state.counters["load"] = benchreport::LoadAverage();
    state.counters["target"] = 1.2;
    state.SetLabel("16 x 2048^2 float, dark and flat; ratio = series / plain all-core loop of the same arithmetic");
}

}  // namespace

BENCHMARK(BM_CalibrateSeries16)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(8);
BENCHMARK(BM_BatchMedian16)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);
BENCHMARK(BM_BatchAverage16)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    AfxSetMessageBoxResponder([](const AfxMessageBoxCall&) { return IDOK; });
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::filesystem::remove_all(Folder());
    return 0;
}
