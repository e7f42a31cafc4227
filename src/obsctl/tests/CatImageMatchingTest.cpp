/*
 * Renders synthetic star fields, writes a catalogue for them to disk and lets the image matcher
 * solve them, then compares the answer with the position and roll used for the drawing. Sky
 * prepares the catalogue and image, and Configure hands them to a matcher with a centre that is
 * off by a known amount. Calc(0) solves before it returns; Calc(1) leaves the work to the thread
 * brought up by Start, so WaitIdle has to come before the results are read. Matchers share one
 * registry section, which the fixture clears around each test.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <thread>

#include "AngleMath.h"
#include "CatGscWriter.h"
#include "CatImageMatching.h"
#include "FwPaths.h"
#include "MsgBox.h"
#include "RecordingWnd.h"
#include "Registry.h"
#include "SyntheticSky.h"
#include "VelImage.h"
#include "VelMessages.h"

namespace {

// Arguments and result are in degrees. The matcher's right ascensions are in hours, so callers
// multiply them by 15 first, and multiply the result by 3600 to compare in arcseconds.
double Dist(double ra1, double dec1, double ra2, double dec2)
{
    double d = 0;
    Deg2Point(ra1, dec1, ra2, dec2, &d, nullptr);
    return d;
}

CVelImage ToVelImage(const synth::Image& img)
{
    CVelImage image(-32, img.width, img.height, 1, 1.0, 0.0, 1, nullptr, nullptr);
    // The source rows lie packed one after another, width values each, while the target is asked
    // for the address of each row, so no assumption is made about its row spacing.
    for (int y = 0; y < img.height; ++y)
        std::copy_n(img.values.data() + static_cast<size_t>(y) * img.width, img.width, image.GetRowAdr(y, 0));
    return image;
}

// A catalogue on disk around a field, and the field's image.
struct Sky {
    // The directory is deleted with this object, so a Sky has to outlive every run that reads its
    // catalogue.
    QTemporaryDir dir;
    synth::Field field;
    CVelImage image;

    // With drawOtherStars the image is drawn from seed + 1000 while the catalogue keeps seed,
    // which gives a field the matcher should fail to identify.
    Sky(double ra, double dec, double roll, unsigned seed, bool drawOtherStars = false)
    {
        field.ra = ra, field.dec = dec, field.roll = roll, field.seed = seed;
        field.width = 1024, field.height = 768;
        const auto stars = synth::MakeCatalogue(ra, dec, 3.5, 12.0, 300, seed);
        std::vector<CCatGscWriterStar> list;
        for (const auto& s : stars) list.push_back({s.ra, s.dec, s.mag, 1});
        CCatGscWriter writer;
        // A fatal ASSERT cannot be used in a constructor, so a failed write is recorded here and
        // construction goes on.
        EXPECT_NE(writer.Write(Path().GetString(), list), 0) << writer.GetErrorText().str();
        const auto drawn = drawOtherStars ? synth::MakeCatalogue(ra, dec, 3.5, 12.0, 300, seed + 1000) : stars;
        image = ToVelImage(synth::Render(field, drawn));
    }
    CString Path() const { return CString(dir.path().toStdString()); }
};

// The matcher gets a centre hintOffset degrees away from the true one, so a correct position
// afterwards must come from the solution and not from the input.
void Configure(CCatImageMatching& m, Sky& sky, double hintOffset)
{
    double ra = 0, dec = 0;
    synth::Offset(sky.field.ra, sky.field.dec, hintOffset, 5, &ra, &dec);
    m.SetGscPath(sky.Path());
    // Right ascension goes in as hours and declination as degrees: 150 degrees becomes 10 hours.
    m.SetCenterPos(ra / 15.0, dec);
    m.SetAngle(1.0, 0.75);
    m.SetLimitMag(12.0);
    m.SetImage(&sky.image);
}

// Returns false if the matcher is still busy at the deadline. Events are pumped while waiting, so
// what the worker posts to this thread can arrive.
bool WaitIdle(CCatImageMatching& m, int seconds = 20)
{
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (m.IsBusy()) {
        if (std::chrono::steady_clock::now() > until) return false;
        QCoreApplication::processEvents();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // Delivers events queued between the last pump and the moment the matcher turned idle.
    QCoreApplication::processEvents();
    return true;
}

// The matcher reads its settings from the "Matching" section when made and writes them back when
// destroyed (so does every controller, through its own matcher): each test starts and ends without them.
class CatImageMatching : public ::testing::Test {
protected:
    static void ClearMatchingSettings() { CRegistry::DeleteSection(CRegistry::keyProduct, "Matching"); }
    void SetUp() override { ClearMatchingSettings(); }
    void TearDown() override { ClearMatchingSettings(); }
};

TEST_F(CatImageMatching, SettingsDefaultsConversionsAndRegistry)
{
    {
        // The inner block destroys this matcher before the second one is made; otherwise its
        // settings would not yet be written when the second reads them.
        CCatImageMatching m;
        EXPECT_DOUBLE_EQ(m.GetSearchRadius(), 1.0) << "the registry default replaces the 0.7 of Init";
        EXPECT_DOUBLE_EQ(m.GetLimitMag(), 14.0);
        EXPECT_EQ(m.GetCutNoise(), 1);
        EXPECT_DOUBLE_EQ(m.GetCutHotPixThreshold(), 0.1);
        struct PathCase {
            const char* in;
            const char* out;
        };
        // A final .cxs is cut in either case, and only at the very end: "/a.CXS/b" stays whole,
        // and so does the incomplete ".cx".
        const PathCase paths[] = {{"/data/gsc/GSC.CXS", "/data/gsc/GSC"}, {"/data/gsc.cxs", "/data/gsc"},
                                  {"/data/gsc", "/data/gsc"}, {".cx", ".cx"}, {"/a.CXS/b", "/a.CXS/b"}};
        for (const PathCase& p : paths) {
            m.SetGscPath(p.in);
            EXPECT_EQ(m.GetGscPath().str(), p.out);
        }
        m.SetCenterPos(5.5, -20.0);
        double ra = 0, dec = 0;
        m.GetImageMatchPos(&ra, &dec);
        EXPECT_DOUBLE_EQ(ra, 5.5);
        EXPECT_DOUBLE_EQ(dec, -20.0);
        m.SetLimitMag(11.5);
        m.SetPairing(1);
        m.SetSearchRadius(2.5);
        m.SetStarCountToRemove(3);
        m.SetGscPath("/cat");
    }
    CCatImageMatching again;
    EXPECT_DOUBLE_EQ(again.GetLimitMag(), 11.5);
    EXPECT_EQ(again.GetPairing(), 1);
    EXPECT_DOUBLE_EQ(again.GetSearchRadius(), 2.5);
    EXPECT_EQ(again.GetStarCountToRemove(), 3);
    EXPECT_EQ(again.GetGscPath().str(), "/cat");
}

TEST_F(CatImageMatching, SamplesAreShiftedClippedAndTruncated)
{
    CVelImage image(-32, 6, 1, 1, 1.0, 0.0, 1, nullptr, nullptr);
    const float in[] = {70000.0f, 0.0f, 40000.7f, 32768.0f, -5.0f, std::nanf("")};
    std::copy(in, in + 6, image.GetRowAdr(0, 0));
    std::vector<short> samples;
    CCatImageMatching::ToMatcherSamples(image, &samples);
    // The shift is 32768 and the fraction is dropped, not rounded: 40000.7 gives 7232.7 and then
    // 7232. Values beyond either end stop at the limits of short, and NaN becomes the lowest
    // value.
    EXPECT_EQ(samples, (std::vector<short>{32767, -32768, 7232, 0, -32768, -32768}));
}

TEST_F(CatImageMatching, SolvesAFieldOnTheCallersThreadWithoutTouchingItsImage)
{
    Sky sky(150.0, 30.0, 40.0, 21);
    CCatImageMatching m;
    Configure(m, sky, 0.4);
    const CVelImage before(sky.image, nullptr, nullptr);
    // Removes any list left by an earlier run, so the one read below was written by this solve.
    std::filesystem::remove(CCatImageMatching::StarFilePath().str());
    m.SetLog(1);

    ASSERT_EQ(m.Calc(0), 1);
    EXPECT_EQ(m.IsSuccess(), 1);
    double ra = 0, dec = 0;
    m.GetImageMatchPos(&ra, &dec);
    // The hint was 0.4 degrees, or 1440 arcseconds, away, so a result within 1 arcsecond cannot be
    // the hint handed back.
    EXPECT_LT(Dist(ra * 15.0, dec, 150.0, 30.0) * 3600, 1.0);
    EXPECT_NEAR(m.GetImageMatchRoll(), 40.0, 0.02);
    double w = 0, h = 0;
    m.GetAngle(&w, &h);
    EXPECT_NEAR(w, 1.0, 1e-3);
    EXPECT_NEAR(h, 0.75, 1e-3);
    double raErr = 0, decErr = 0;
    m.GetImageMatchPosError(&raErr, &decErr);
    EXPECT_GT(decErr, 0.0);
    EXPECT_LT(raErr * 15 * 3600, 2.0);

    for (int y = 0; y < before.GetHeight(); y += 7)
        for (int x = 0; x < before.GetWidth(); ++x)
            ASSERT_EQ(before.GetPixelGrayRaw(x, y, 0), sky.image.GetPixelGrayRaw(x, y, 0)) << "caller's image changed";
    // The stars handed over are listed in the user's data folder, within 1.1 x (1 + 0.75 / 3) degrees.
    std::ifstream list(CCatImageMatching::StarFilePath().str());
    ASSERT_TRUE(list.good());
    double sra = 0, sdec = 0, smag = 0;
    int lines = 0;
    double hintRa = 0, hintDec = 0;
    synth::Offset(150.0, 30.0, 0.4, 5, &hintRa, &hintDec);
    while (list >> sra >> sdec >> smag) {
        ++lines;
        // The limit is 1.1 x 1.25 = 1.375 degrees, measured from the hint and not from the true
        // centre, because the stars are chosen before the solution is known.
        EXPECT_LE(Dist(sra, sdec, hintRa, hintDec), 1.1 * (1.0 + 0.75 / 3) + 1e-6);
    }
    EXPECT_GT(lines, 500);
    EXPECT_TRUE(std::filesystem::exists(CCatImageMatching::LogFilePath().str()));
    EXPECT_FALSE(std::filesystem::exists("gsc-act.dat")) << "nothing is written into the current folder";
}

TEST_F(CatImageMatching, WorkerThreadSolvesPostsPhasesAndReportsFailures)
{
    Sky sky(0.1, -45.0, 250.0, 33);  // across right ascension 0
    Sky other(0.1, -45.0, 250.0, 34, true);
    CRecordingWnd wnd;
    ASSERT_TRUE(wnd.CreateRecorder());
    int boxes = 0;
    AfxSetMessageBoxResponder([&](const AfxMessageBoxCall&) {
        ++boxes;
        return IDOK;
    });

    CCatImageMatching m;
    m.SetParentWnd(&wnd);
    m.OutputStarData(0);
    ASSERT_NE(m.Start("matching"), 0);

    Configure(m, sky, 0.3);
    // A return of 1 means only that the request was accepted: the unsolvable field below gets it
    // too. The outcome is read from the flags once the matcher is idle.
    ASSERT_EQ(m.Calc(1), 1);
    EXPECT_EQ(m.IsBusy(), 1) << "busy from the request on";
    ASSERT_TRUE(WaitIdle(m));
    EXPECT_EQ(m.IsSuccess(), 1);
    double ra = 0, dec = 0;
    m.GetImageMatchPos(&ra, &dec);
    EXPECT_LT(Dist(ra * 15.0, dec, 0.1, -45.0) * 3600, 1.0);
    for (UINT msg : {WM_MATCH_DETECT, WM_MATCH_PAIR, WM_MATCH_FINE}) {
        const auto records = wnd.Messages(msg);
        ASSERT_FALSE(records.empty()) << msg;
        // Only the last message of each phase must carry 100; earlier ones are left unchecked.
        EXPECT_EQ(records.back().wParam, 100u) << msg;
        EXPECT_NE(records.back().thread, std::this_thread::get_id()) << "posted from the worker";
    }

    // A field from elsewhere: no flag, no success, and the position stays as it was.
    Configure(m, other, 0.3);
    double raBefore = 0, decBefore = 0;
    m.GetImageMatchPos(&raBefore, &decBefore);
    ASSERT_EQ(m.Calc(1), 1);
    ASSERT_TRUE(WaitIdle(m));
    EXPECT_EQ(m.IsSuccess(), 0);
    // Failing to find a match is neither a catalogue nor an image error, so a caller has to look
    // at the success flag as well.
    EXPECT_EQ(m.IsErrGsc(), 0);
    EXPECT_EQ(m.IsErrImage(), 0);
    m.GetImageMatchPos(&ra, &dec);
    EXPECT_EQ(ra, raBefore);
    EXPECT_EQ(dec, decBefore);

    // A second request while one runs: the first is interrupted and the second solves.
    Configure(m, sky, 0.3);
    ASSERT_EQ(m.Calc(1), 1);
    ASSERT_EQ(m.Calc(1), 1);
    ASSERT_TRUE(WaitIdle(m));
    EXPECT_EQ(m.IsSuccess(), 1);

    // No catalogue stars, and a missing layer: catalogue errors, and no box raised from the worker.
    QTemporaryDir empty;
    CCatGscWriter writer;
    // Writing an empty list succeeds, so the error below comes from a catalogue without stars and
    // not from absent files.
    ASSERT_NE(writer.Write(empty.path().toUtf8().constData(), {}), 0);
    m.SetGscPath(CString(empty.path().toStdString()));
    ASSERT_EQ(m.Calc(1), 1);
    ASSERT_TRUE(WaitIdle(m));
    EXPECT_EQ(m.IsErrGsc(), 1);
    EXPECT_EQ(boxes, 0);
    std::filesystem::remove(other.Path().str() + "/VELGSC5.DAT");
    m.SetGscPath(other.Path());
    ASSERT_EQ(m.Calc(1), 1);
    ASSERT_TRUE(WaitIdle(m));
    EXPECT_EQ(m.IsErrGsc(), 1);

    // No image.
    m.SetGscPath(sky.Path());
    // A good catalogue was set again just before, which leaves the image as the only thing that
    // can fail.
    m.SetImage(nullptr);
    ASSERT_EQ(m.Calc(1), 1);
    ASSERT_TRUE(WaitIdle(m));
    EXPECT_EQ(m.IsErrImage(), 1);
    EXPECT_EQ(m.IsSuccess(), 0);
    m.End();

    // On the user's own thread the empty catalogue is told in a box.
    m.SetGscPath(CString(empty.path().toStdString()));
    m.SetImage(&sky.image);
    EXPECT_EQ(m.Calc(0), 0);
    EXPECT_EQ(m.IsErrGsc(), 1);
    // One box in total, so the worker's runs with the missing layer and without an image raised
    // none either.
    EXPECT_EQ(boxes, 1);
    AfxSetMessageBoxResponder(nullptr);
}

}  // namespace
