/*
 * Checks how the guide calibration is kept, rescaled, stored and measured. The first tests work on
 * CGuideCalibData alone, setting its fields directly and then changing binning, focal length, pier
 * side or declination, or sending the data through a file or the registry. The later ones put a
 * CRelayCalibRun between a CCat, the data and a RecordingView: OnStartStop starts or stops the
 * run, Poll follows it, and a good result ends up in the data and the registry. The last two run
 * against a simulated camera and need a guide star found by FindStar before the start. Tests that
 * touch the shared "AutoGuide" registry section delete it before and after their work.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cmath>

#include "GuideCalibData.h"
#include "Keys.h"
#include "GuideFixtures.h"
#include "GuideTestSupport.h"
#include "PrivateProfile.h"
#include "RelayCalibRun.h"
#include "RelayDirection.h"
#include "VelImage.h"

namespace {

// Goes through UTF-8, so a temporary folder with non-ASCII characters in its path keeps them in
// the CString.
CString Path(const QTemporaryDir& dir, const char* name) { return CString((dir.path() + "/" + name).toUtf8().constData()); }

// Takes the place of the calibration window and keeps what the run tells it. Progress values and
// messages are collected in order, the last button text is kept, and the two counters show how
// often progress was ended and a result was shown.
class RecordingView : public CRelayCalibView {
public:
    void InitProgress(int max) override { progressMax = max; }
    void SetProgressVal(int value) override { progress.push_back(value); }
    void SetProgressMsg(const CString& text) override { texts.push_back(text); }
    void EndProgress() override { ++ended; }
    void SetStartButtonText(const CString& text) override { button = text; }
    void ShowCalibrationResult() override { ++shown; }
    int progressMax = 0, ended = 0, shown = 0;
    std::vector<int> progress;
    std::vector<CString> texts;
    CString button;
};

// Writes the four speeds straight into the fields, so no rescaling takes place and the values are
// exactly those given.
void SetSpeeds(CGuideCalibData& d, double raPlus, double raMinus, double decPlus, double decMinus)
{
    d.m_dPpsRAplus = raPlus, d.m_dPpsRAminus = raMinus, d.m_dPpsDECplus = decPlus, d.m_dPpsDECminus = decMinus;
}

}  // namespace

TEST(GuideCalibData, DeclinationKeepsTheEquatorSpeedsAndTheRuleStaysFiniteAtThePole)
{
    CGuideCalibData d;
    SetSpeeds(d, 1.0, 1.5, 2.0, 2.5);
    d.m_dDeclination = 60.0;
    // The declination goes from 60 to 0 degrees. Had the speeds been tied to the current
    // declination, the RA speed of 1.0 would have changed to 2.0 here.
    d.SetDeclination(0.0);
    EXPECT_EQ(d.m_dDeclination, 0.0);
    EXPECT_EQ(d.m_dPpsRAplus, 1.0) << "the speeds are those of the equator whatever the declination";
    EXPECT_EQ(d.m_dPpsRAminus, 1.5);
    // A declination beyond the pole is clamped, so 95 becomes 90.
    d.SetDeclination(95.0);
    EXPECT_EQ(d.m_dDeclination, 90.0);
    // The rule itself: up to the pole and back, beyond 89 degrees counting as 89 both ways.
    for (double pole : {89.5, 90.0, -90.0}) {
        double a = 1.0, b = 2.0;
        // The RA speeds follow the cosine of the declination, which is 0 at the pole. With 89
        // degrees as the limit the factor is cos 89 / cos 30, about 0.02, so the speed stays above
        // 0 and the way back does not divide by 0.
        CGuideCalibData::ChangeCalibDataByDec(30.0, pole, &a, &b);
        EXPECT_TRUE(std::isfinite(a) && a > 0.0) << pole;
        CGuideCalibData::ChangeCalibDataByDec(pole, 30.0, &a, &b);
        EXPECT_NEAR(a, 1.0, 1e-9) << pole;
        EXPECT_NEAR(b, 2.0, 1e-9) << pole;
    }
}

TEST(GuideCalibData, BinningFocalLengthAndPierSideRules)
{
    CGuideCalibData d;
    SetSpeeds(d, 4.0, 4.0, 2.0, 2.0);
    d.m_AOPoint[0][0] = 20.0;
    d.m_AOPoint[3][1] = -10.0;
    // Going from binning 1 to 2 halves everything measured in pixels: the RA speed from 4.0 to
    // 2.0, the DEC speed from 2.0 to 1.0, and the AO points from 20 to 10 and from -10 to -5.
    d.SetBinning(2);
    EXPECT_EQ(d.m_dPpsRAplus, 2.0);
    EXPECT_EQ(d.m_dPpsDECminus, 1.0);
    EXPECT_EQ(d.m_AOPoint[0][0], 10.0);
    EXPECT_EQ(d.m_AOPoint[3][1], -5.0);
    d.SetBinning(0);
    EXPECT_EQ(d.m_dPpsRAplus, 2.0) << "a factor of 0 changes nothing";
    EXPECT_EQ(d.m_nBinning, 2);

    // Speeds in pixels grow with the focal length: 2.0 x 2000 / 1000 = 4.0.
    d.SetFocalLength(2000);  // from 1000
    EXPECT_EQ(d.m_dPpsRAplus, 4.0);
    d.m_bCalibrated = FALSE;
    // The same rule would give 4.0 x 1000 / 2000 = 2.0 for calibrated data.
    d.SetFocalLength(1000);
    EXPECT_EQ(d.m_dPpsRAplus, 4.0) << "uncalibrated speeds are not rescaled";
    double a = 1, b = 1, c = 1, e = 1;
    // An old focal length of 0 has no ratio to the new one, so the values must come back as they
    // went in.
    CGuideCalibData::ChangeCalibDataByFLength(0, 500, &a, &b, &c, &e);
    EXPECT_EQ(a, 1.0);

    d.m_byCameraDir = CRelayDirection::SWAP_AXES;
    // A change of pier side toggles the RA direction bit and leaves the other bits and the speeds
    // alone. A second call with the same side must not toggle it back.
    d.SetPierSide(1);
    EXPECT_EQ(d.m_byCameraDir, CRelayDirection::SWAP_AXES | CRelayDirection::REVERSE_RA);
    EXPECT_EQ(d.m_dPpsRAplus, 4.0);
    d.SetPierSide(1);
    EXPECT_EQ(d.m_byCameraDir, CRelayDirection::SWAP_AXES | CRelayDirection::REVERSE_RA) << "same side: no flip";
    SetSpeeds(d, 1.0, 2.0, 3.0, 3.0);
    d.m_dBackRAplus = 0.5;
    // Swaps the plus and minus values of RA, speeds and backlash alike, and toggles the RA
    // direction bit. The bit was set by the pier side change above, so it is cleared here and
    // SWAP_AXES remains.
    d.SwapScopePos();
    EXPECT_EQ(d.m_dPpsRAplus, 2.0);
    EXPECT_EQ(d.m_dBackRAminus, 0.5);
    EXPECT_EQ(d.m_byCameraDir, CRelayDirection::SWAP_AXES);
}

TEST(GuideCalibData, CalibrationTimeEstimateByMake)
{
    // 192 x 164 binned 2: 96 x 82 pixels; over USB 2 x 96 x 82 / 1100000 s.
    const double transfer = 2.0 * 96 * 82 / 1100000.0;
    // The time for one step is transfer plus exposure plus 3 s, here about 0.014 + 0.5 + 3 = 3.514
    // s, and eight steps make about 28.1 s. The sixth argument picks the number of steps: 8 for 1,
    // 14 for 0, and no time at all for 2.
    EXPECT_NEAR(CGuideCalibData::CalcCalibTime(1, 192, 164, 2, 0.5, 1, 2.0, 3.0), (transfer + 3.5) * 8.0, 1e-9);
    EXPECT_NEAR(CGuideCalibData::CalcCalibTime(1, 192, 164, 2, 0.5, 0, 2.0, 3.0), (transfer + 3.5) * 14.0, 1e-9);
    EXPECT_EQ(CGuideCalibData::CalcCalibTime(1, 192, 164, 2, 0.5, 2, 2.0, 3.0), 0.0);
    // For make 7 the 10 x 10 frame counts 2 x 100 / 1 = 200 s of transfer. The 3 s remain although
    // the exposure and the last two arguments are 0, so they do not come from the arguments.
    EXPECT_NEAR(CGuideCalibData::CalcCalibTime(7, 10, 10, 1, 0.0, 0, 0, 0), (200.0 + 3.0) * 14.0, 1e-9);
}

TEST(GuideCalibData, FileRoundTripAdaptsToTheTelescopeAndRefusesOtherFiles)
{
    QTemporaryDir dir;
    const CString path = Path(dir, "calib.ini");
    CGuideCalibData written;
    SetSpeeds(written, 3.0, 2.5, 2.0, 2.2);
    written.m_dBackRAplus = 1.0, written.m_dBackDECminus = 0.5;
    written.m_byCameraDir = CRelayDirection::REVERSE_DEC;
    written.m_nFocalLength = 500;
    written.m_nBinning = 1;
    written.m_nPierSide = 0;
    ASSERT_TRUE(written.SaveFile(path));

    CGuideCalibData read;
    // The reader is given another telescope setup before loading, because LoadFile converts the
    // file's speeds to the settings already in the object. The cleared flag shows that loading
    // marks the data as calibrated.
    read.m_nFocalLength = 1000;
    read.m_nBinning = 2;
    read.m_nPierSide = 1;
    read.m_bCalibrated = FALSE;
    ASSERT_TRUE(read.LoadFile(path));
    // x 1000 / 500, then x 1 / 2.
    EXPECT_NEAR(read.m_dPpsRAplus, 3.0, 1e-6);
    EXPECT_NEAR(read.m_dPpsDECminus, 2.2, 1e-6);
    EXPECT_NEAR(read.m_dBackRAplus, 1.0, 1e-6);
    EXPECT_NEAR(read.m_dBackDECminus, 0.5, 1e-6);
    EXPECT_EQ(read.m_byCameraDir, CRelayDirection::REVERSE_DEC | CRelayDirection::REVERSE_RA) << "other pier side";
    EXPECT_TRUE(read.m_bCalibrated);
    EXPECT_EQ(read.m_strState, "OK [calib.ini]");

    struct Bad { const char* section; const char* key; const char* value; bool accepted; };
    // A file is taken when its version is no newer than 1.0 and its owner and id match. A speed
    // that is not a number also refuses the whole file.
    const Bad cases[] = {{"General", "FileVersion", "1.1", false}, {"General", "FileVersion", "0.9", true},
                         {"General", "FileVersion", "1.0", true},  {"General", "FileOwner", "Other", false},
                         {"General", "FileId", "AOGuideCalibration", false},
                         {"AutoGuideCalibration", "PpsRAplus", "nan", false}};
    for (const Bad& c : cases) {
        const CString copy = Path(dir, "case.ini");
        // The case before left one altered key in this file. It is removed so that the next copy
        // differs from a good file in one key only.
        QFile::remove(QString::fromUtf8(copy.GetString()));
        ASSERT_TRUE(written.SaveFile(copy));
        WritePrivateProfileString(c.section, c.key, c.value, copy);
        CGuideCalibData target;
        // 7.0 is none of the saved speeds, so a value taken from a refused file would show.
        SetSpeeds(target, 7.0, 7.0, 7.0, 7.0);
        EXPECT_EQ(target.LoadFile(copy), c.accepted ? TRUE : FALSE) << c.key << "=" << c.value;
        if (!c.accepted) {
            EXPECT_EQ(target.m_dPpsRAplus, 7.0) << "a refused file changes nothing";
        }
    }
}

TEST(GuideCalibData, RegistryKeepsTheDataWithTheirTelescopeSettings)
{
    CRegistry::DeleteSection(CRegistry::keyProduct, "AutoGuide");
    CGuideCalibData saved;
    SetSpeeds(saved, 2.0, 2.0, 1.0, 1.0);
    saved.m_dBackDECplus = 0.7;
    saved.m_AOPoint[1][0] = -8.0;
    saved.m_nFocalLength = 1000;
    saved.m_nBinning = 1;
    saved.m_nPierSide = 0;
    saved.m_byCameraDir = CRelayDirection::SWAP_AXES;
    // The relay data and the AO points are written by separate calls, and both are needed for the
    // checks after ReadRegistry.
    saved.UpdateCalibRegistry(TRUE, nullptr, nullptr, nullptr);
    saved.UpdateAOCalibRegistry(TRUE, nullptr, nullptr, nullptr);

    CGuideCalibData read;
    // The settings of the reading telescope must be in place before ReadRegistry, which converts
    // the stored values to them.
    read.m_nFocalLength = 2000;
    read.m_nBinning = 2;
    read.m_nPierSide = 1;
    read.ReadRegistry();
    EXPECT_DOUBLE_EQ(read.m_dPpsRAplus, 2.0);  // x 2000 / 1000 x 1 / 2
    EXPECT_DOUBLE_EQ(read.m_dPpsDECplus, 1.0);
    EXPECT_DOUBLE_EQ(read.m_dBackDECplus, 0.7);
    // The AO points follow the binning but not the focal length: -8 x 1 / 2 = -4. Doubling the
    // focal length as well would have left them at -8.
    EXPECT_DOUBLE_EQ(read.m_AOPoint[1][0], -4.0);
    EXPECT_EQ(read.m_byCameraDir, CRelayDirection::SWAP_AXES | CRelayDirection::REVERSE_RA);
    CRegistry::DeleteSection(CRegistry::keyProduct, "AutoGuide");
}

TEST_F(GuideTest, CalibrationEndTakesOnlyResultZero)
{
    CRegistry::DeleteSection(CRegistry::keyProduct, "AutoGuide");
    cat->SetShowMsgBox(TRUE);
    struct Case { BYTE result; int sound; const char* text; };
    // Code 8, a stopped calibration, has a message but no sound, written as 0 here. Codes without
    // a text of their own, such as 6 and 99, share the failure sound and show their number in the
    // message.
    const Case cases[] = {
        {1, GUIDE_SOUND_STAR_TOO_MOVE, "赤経方向の移動量が大きすぎます。"},
        {4, GUIDE_SOUND_STAR_CANT_MOVE, "赤緯方向の移動量が小さすぎます。"},
        {5, GUIDE_SOUND_CORRECTION_OVER, "ﾘﾚｰON時間が上限を超えました。"},
        {6, GUIDE_SOUND_CALIB_FAIL, "(結果ｺｰﾄﾞ 6)"},
        {7, GUIDE_SOUND_TOO_BACKLASH, "ﾊﾞｯｸﾗｯｼｭが上限を超えました。"},
        {8, 0, "ｷｬﾘﾌﾞﾚｰｼｮﾝを中断しました。"},
        {99, GUIDE_SOUND_CALIB_FAIL, "(結果ｺｰﾄﾞ 99)"},
        {0, GUIDE_SOUND_CALIB_SUCCESS, "ｷｬﾘﾌﾞﾚｰｼｮﾝが完了しました。"},
    };
    for (const Case& c : cases) {
        CGuideCalibData data;
        // Starting from 9.0, which differs from the 1.0 in the record, lets the checks tell kept
        // data from data taken over.
        SetSpeeds(data, 9.0, 9.0, 9.0, 9.0);
        data.m_dDeclination = 60.0;
        RecordingView view;
        CRelayCalibRun run(cat.get(), &data, &view);
        CCcdAutoGuide r;
        r.CalibState = 2;
        r.CalibResult = c.result;
        r.PpsRAplus = r.PpsRAminus = r.PpsDECplus = r.PpsDECminus = 1.0;
        r.CameraDirection = CRelayDirection::REVERSE_DEC;
        sounds.clear();
        boxes.clear();
        run.OnCalibEnd(r);
        ASSERT_EQ(boxes.size(), 1u) << int(c.result);
        EXPECT_NE(CString(boxes[0].text).Find(c.text), -1) << int(c.result) << ": " << boxes[0].text.GetString();
        EXPECT_EQ(sounds, c.sound ? std::vector<int>{c.sound} : std::vector<int>{}) << int(c.result);
        EXPECT_EQ(view.button, "計測開始(&B)");
        if (c.result == 0) {
            // The RA speed is divided by the cosine of the declination: 1.0 / cos 60 = 2.0. The
            // DEC speed does not depend on it and stays 1.0.
            EXPECT_NEAR(data.m_dPpsRAplus, 2.0, 1e-12) << "measured at 60 degrees, kept for the equator";
            EXPECT_EQ(data.m_dPpsDECplus, 1.0);
            EXPECT_EQ(data.m_byCameraDir, CRelayDirection::REVERSE_DEC);
            EXPECT_EQ(data.m_strState, "OK [計測済]");
            EXPECT_EQ(view.shown, 1);
            double stored = 0;
            // The registry must hold the converted speed too, not the 1.0 that was measured.
            CRegistry::Read("AutoGuide", "PpsRAplus", 0.0, &stored);
            EXPECT_NEAR(stored, 2.0, 1e-9);
        } else {
            EXPECT_EQ(data.m_dPpsRAplus, 9.0) << "the previous data stay";
            EXPECT_EQ(view.shown, 0);
        }
    }
    CRegistry::DeleteSection(CRegistry::keyProduct, "AutoGuide");
}

TEST_F(GuideTest, CalibrationNeedsAChosenStarAndAnsweringCamera)
{
    cat->SetShowMsgBox(FALSE);
    CGuideCalibData data;
    RecordingView view;
    CRelayCalibRun run(cat.get(), &data, &view);
    // The last argument says whether a guide star was chosen. Without one the start is turned down
    // before the existing calibration is given up, so m_bCalibrated stays set.
    run.OnStartStop(CCcdAutoGuide(), nullptr, FALSE);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "[ｶﾞｲﾄﾞ星撮像]でガイド星を撮像して下さい。");
    EXPECT_TRUE(data.m_bCalibrated);
    // Without a guide camera the start is refused: sound 38 and the failure message.
    boxes.clear();
    run.OnStartStop(CCcdAutoGuide(), nullptr, TRUE);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "キャリブレーションに失敗しました。");
    // The sounds are not cleared between the two starts, so a single entry also means that the
    // missing star was reported without a sound.
    EXPECT_EQ(sounds, std::vector<int>{GUIDE_SOUND_CALIB_FAIL});
    EXPECT_FALSE(run.IsCalibrating());
    EXPECT_EQ(view.button, "計測開始(&B)");
}

// A guide frame on the tracking chip and the star found in it, as the settings window takes it.
static void FindStar(CCat* cat, CCcdAutoGuide& g, CVelImage& frame, CVelImage& dark)
{
    ASSERT_EQ(cat->CcdSetAutoGuideInfo(&g, 1), 1);
    int shot = 0;
    // The camera side reports the end of the exposure through this flag, so it has to be set
    // before the shot starts.
    cat->CcdSetAGFlag(&shot, 18, 1);
    ASSERT_EQ(cat->CcdAutoGuide1ShotStar(&g, &frame, &dark, 1), 1);
    ASSERT_TRUE(WaitUntil([&]() -> bool { return OneShotDone(shot); }, 20000));
    // Detection is repeated until the star is found with a count above 10000. It writes the star
    // into g, which the caller then hands to the calibration.
    ASSERT_TRUE(WaitUntil([&]() -> bool { return cat->CcdAutoGuideDetectStar(&g, &frame, 1) == 1 && g.Count > 10000; },
                          20000));
    // The flag refers to a local variable, so it is withdrawn before the function returns.
    cat->CcdSetAGFlag(nullptr, 18, 1);
}

// Starts the calibration twice on one CRelayCalibRun and stops it in two ways, first with a second
// OnStartStop and then with Esc seen by Poll. Neither way makes a sound, as for result 8 above.
TEST_F(GuideSbigTest, RelayCalibrationStopsByButtonAndByEsc)
{
    Watchdog dog(std::chrono::seconds(120));
    Connect();
    cat->SetShowMsgBox(FALSE);
    CCcdAutoGuide g = SimTrackingGuideSettings();
    g.OutputLog = 0;
    g.TCalibX = g.TCalibY = 1.0;
    CVelImage frame, dark;
    FindStar(cat.get(), g, frame, dark);
    CGuideCalibData data;
    RecordingView view;
    CRelayCalibRun run(cat.get(), &data, &view);

    dog.Step("stopped by the button");
    run.OnStartStop(g, &dark, TRUE);
    ASSERT_TRUE(run.IsCalibrating());
    // The same call that started the run stops it while it is active. The result is already 8 when
    // the call returns.
    run.OnStartStop(g, &dark, TRUE);
    EXPECT_FALSE(run.IsCalibrating());
    EXPECT_EQ(run.GetRecord().CalibResult, 8) << "the worker confirmed the stop";
    EXPECT_EQ(view.button, "計測開始(&B)");
    EXPECT_EQ(view.texts.back(), "");
    // Starting gives up the old calibration and stopping does not bring it back.
    EXPECT_FALSE(data.m_bCalibrated);

    dog.Step("stopped by Esc");
    // The worker must have reached its end state before another calibration is started on the same
    // camera.
    ASSERT_TRUE(WaitUntil([&]() -> bool {
        CCcdAutoGuide r;
        return cat->CcdGetAutoGuideCalibResult(&r, 1) && r.CalibState == 2;
    }, 20000));
    // An Esc that closed another window before the start does not stop the calibration.
    AfxTestSetKeyState(VK_ESCAPE, TRUE);
    AfxTestSetKeyState(VK_ESCAPE, FALSE);
    run.OnStartStop(g, &dark, TRUE);
    ASSERT_TRUE(run.IsCalibrating());
    run.Poll();
    EXPECT_TRUE(run.IsCalibrating()) << "an earlier Esc stopped the calibration";
    // The stop by button may already have ended the progress display, so the count is compared
    // with its value before Esc.
    const int ended = view.ended;
    AfxTestSetKeyState(VK_ESCAPE, TRUE);
    // The key is up again before Poll looks, so Poll has to notice a press made since the start,
    // not just a key held down.
    AfxTestSetKeyState(VK_ESCAPE, FALSE);
    run.Poll();
    AfxTestClearKeyStates();
    EXPECT_FALSE(run.IsCalibrating());
    EXPECT_EQ(view.ended, ended + 1);
    EXPECT_TRUE(sounds.empty());
    Disconnect();
}

TEST_F(GuideSbigTest, RelayCalibrationRunsThroughToTheStoredSpeeds)
{
    CRegistry::DeleteSection(CRegistry::keyProduct, "AutoGuide");
    Watchdog dog(std::chrono::seconds(240));
    // The simulated mount gets a different rate in each direction, so a mix-up of directions would
    // show in the results: 3.0 and 2.5 for RA, 2.0 and 2.2 for DEC.
    driver.sim.WithCamera(driver.cameraId, [](CSbigSimCamera& c) {
        CSbigSky& s = c.Sky();
        s.m_dRate[0] = 3.0, s.m_dRate[1] = 2.5, s.m_dRate[2] = 2.0, s.m_dRate[3] = 2.2;
    });
    Connect();
    cat->SetShowMsgBox(TRUE);
    CCcdAutoGuide g = SimTrackingGuideSettings();
    // With the log on, the worker writes the calibration's frames beside it.
    CRegistry::Write("AutoGuide", "LogPath", (dir.path() + "/").toUtf8().constData());
    g.OutputLog = 1;
    g.TCalibX = g.TCalibY = 1.0;
    CVelImage frame, dark;
    dog.Step("guide frame");
    // A failed ASSERT inside FindStar leaves that function alone. The macro ends this test as
    // well, so no calibration starts without a star.
    ASSERT_NO_FATAL_FAILURE(FindStar(cat.get(), g, frame, dark));

    CGuideCalibData data;
    data.m_dDeclination = 60.0;
    RecordingView view;
    CRelayCalibRun run(cat.get(), &data, &view);
    dog.Step("calibration start");
    run.OnStartStop(g, &dark, TRUE);
    ASSERT_TRUE(run.IsCalibrating()) << (boxes.empty() ? "" : boxes.back().text.GetString());
    EXPECT_NE(boxes[0].text.Find("ｷｬﾘﾌﾞﾚｰｼｮﾝを開始します。"), -1) << "confirmed first";
    EXPECT_EQ(view.button, "計測中止(&B)");
    EXPECT_GT(view.progressMax, 0);
    EXPECT_FALSE(data.m_bCalibrated);
    dog.Step("calibration poll");
    // Poll has to be called again and again, as it is what takes the worker's result and ends the
    // run.
    ASSERT_TRUE(WaitUntil([&]() -> bool {
        run.Poll();
        return !run.IsCalibrating();
    }, 200000));
    EXPECT_EQ(sounds, std::vector<int>{GUIDE_SOUND_CALIB_SUCCESS});
    EXPECT_EQ(boxes.back().text, "ｷｬﾘﾌﾞﾚｰｼｮﾝが完了しました。");
    EXPECT_FALSE(view.progress.empty());
    EXPECT_TRUE(data.m_bCalibrated);
    // The RA speeds measured at 60 degrees are kept for the equator.
    EXPECT_NEAR(data.m_dPpsRAplus, 6.0, 0.2);
    EXPECT_NEAR(data.m_dPpsRAminus, 5.0, 0.2);
    EXPECT_NEAR(data.m_dPpsDECplus, 2.0, 0.1);
    EXPECT_NEAR(data.m_dPpsDECminus, 2.2, 0.1);
    EXPECT_EQ(data.m_byCameraDir, 0);
    double stored = 0;
    CRegistry::Read("AutoGuide", "PpsDECminus", 0.0, &stored);
    EXPECT_NEAR(stored, data.m_dPpsDECminus, 1e-5);
    EXPECT_FALSE(QDir(dir.path()).entryList({"calib*.fts"}, QDir::Files).isEmpty()) << "the calibration's frames";

    // And through a calibration file into fresh data.
    const CString path = CString((dir.path() + "/calib.ini").toUtf8().constData());
    ASSERT_TRUE(data.SaveFile(path));
    CGuideCalibData loaded;
    ASSERT_TRUE(loaded.LoadFile(path));
    // The file carries the speeds as kept for the equator, so RA minus comes back near 5.0 and not
    // as the 2.5 measured.
    EXPECT_NEAR(loaded.m_dPpsRAminus, data.m_dPpsRAminus, 1e-5);
    EXPECT_NEAR(loaded.m_dBackDECplus, data.m_dBackDECplus, 1e-5);
    Disconnect();
    CRegistry::DeleteSection(CRegistry::keyProduct, "AutoGuide");
}
