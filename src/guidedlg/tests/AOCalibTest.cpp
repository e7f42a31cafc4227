/*
 * Runs the AO calibration dialog modally and checks its fields, its result handling, its files and
 * whole calibrations on a simulated camera. Since DoModal blocks, the tests first register a
 * lambda that works the controls from inside the modal loop and closes the dialog; what reached
 * the record, the message boxes and the sounds is checked afterwards. The early tests call the
 * dialog's end and load functions directly or use a start that is refused, while the last two need
 * a guide frame with a detected star before the dialog is built. The lists of boxes and sounds
 * belong to the fixture and grow until a test clears them.
 */
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "CommonDialogs.h"
#include "DlgAOCalib.h"
#include "WaitUntil.h"
#include "GuideFixtures.h"
#include "GuideTestSupport.h"
#include "MsgBox.h"
#include "PrivateProfile.h"
#include "TestControls.h"
#include "VelImage.h"

using C = CDlgAOCalib;

namespace {
// Takes the blanks around a field's text away, so that the comparisons concern the shown value
// alone.
CString Trimmed(CWnd* d, int id)
{
    CString t = AfxTestText(d, id);
    t.Trim();
    return t;
}
}  // namespace

// The record holds x and y while the fields show length and angle: (3, 4) is 5.0 at 53.1 degrees,
// and its opposite (-3, -4) is 5.0 at 233.1, as directions run on past 180 instead of turning
// negative.
TEST_F(GuideTest, AOCalibShowsPointsInPolarFormAndSpinsThem)
{
    CCcdAutoGuide record;
    record.AOPoint[0][0] = 3.0, record.AOPoint[0][1] = 4.0;
    record.AOPoint[1][0] = -3.0, record.AOPoint[1][1] = -4.0;
    record.AOPoint[2][0] = 0.0, record.AOPoint[2][1] = 2.0;
    CDlgAOCalib dlg(cat.get(), &record, TRUE);
    AfxTestWhenModal([](CWnd* d) {
        EXPECT_EQ(Trimmed(d, C::IDC_AMP_XPLUS), "5.0");
        EXPECT_EQ(Trimmed(d, C::IDC_DIR_XPLUS), "53.1");
        EXPECT_EQ(Trimmed(d, C::IDC_AMP_XMINUS), "5.0");
        EXPECT_EQ(Trimmed(d, C::IDC_DIR_XMINUS), "233.1");
        EXPECT_EQ(Trimmed(d, C::IDC_DIR_YPLUS), "90.0");
        // One spin step is a tenth in either field, and turning one must leave the other as it
        // was.
        ASSERT_TRUE(AfxTestSpin(d, C::IDC_AMP_YPLUS_SPIN, 1));
        EXPECT_EQ(Trimmed(d, C::IDC_AMP_YPLUS), "2.1");
        EXPECT_EQ(Trimmed(d, C::IDC_DIR_YPLUS), "90.0") << "the direction stays";
        ASSERT_TRUE(AfxTestSpin(d, C::IDC_DIR_YPLUS_SPIN, -1));
        EXPECT_EQ(Trimmed(d, C::IDC_DIR_YPLUS), "89.9");
        EXPECT_EQ(Trimmed(d, C::IDC_AMP_YPLUS), "2.1");
        ASSERT_TRUE(AfxTestSetText(d, C::IDC_AMP_YMINUS, "1.0"));
        ASSERT_TRUE(AfxTestSetText(d, C::IDC_DIR_YMINUS, "270"));
        AfxTestClick(d, IDOK);
    });
    ASSERT_EQ(dlg.DoModal(), IDOK);
    // The tolerance covers the one-decimal fields: 5.0 at 53.1 degrees converts back to about
    // (3.002, 3.998).
    EXPECT_NEAR(record.AOPoint[0][0], 3.0, 0.01);
    EXPECT_NEAR(record.AOPoint[0][1], 4.0, 0.01);
    EXPECT_NEAR(record.AOPoint[2][1], 2.1, 0.01);
    // The typed values 1.0 and 270 need no rounding, so only the floating-point error of the sine
    // and cosine is allowed for.
    EXPECT_NEAR(record.AOPoint[3][0], 0.0, 1e-9);
    EXPECT_NEAR(record.AOPoint[3][1], -1.0, 1e-9);
}

// The last constructor argument says whether a star is chosen. Without one, the start button must
// bring up a request and leave the dialog idle; with one but no camera, the start itself fails.
TEST_F(GuideTest, AOCalibStartWithoutAStarOnlyAsksForOne)
{
    CCcdAutoGuide record;
    record.AOPoint[0][0] = 3.0;
    CDlgAOCalib dlg(cat.get(), &record, FALSE);
    AfxTestWhenModal([&](CWnd* d) {
        ASSERT_TRUE(AfxTestClick(d, C::IDC_START));
        // A poll tick sent by hand shows that the refused start left nothing for the timer to
        // finish.
        d->SendMessage(WM_TIMER, C::kPollTimer);
        EXPECT_FALSE(dlg.IsCalibrating());
        EXPECT_EQ(AfxTestText(d, C::IDC_START), "計測開始(&B)");
        AfxTestClick(d, IDCANCEL);
    });
    ASSERT_EQ(dlg.DoModal(), IDCANCEL);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "[ｶﾞｲﾄﾞ星撮像]でガイド星を撮像して下さい。");
    EXPECT_TRUE(sounds.empty());
    EXPECT_EQ(record.AOPoint[0][0], 3.0);

    // A start the worker refuses (no camera) reports it and leaves the dialog usable.
    CDlgAOCalib refused(cat.get(), &record, TRUE);
    AfxTestWhenModal([&](CWnd* d) {
        ASSERT_TRUE(AfxTestClick(d, C::IDC_START));
        EXPECT_FALSE(refused.IsCalibrating());
        EXPECT_TRUE(Enabled(d, IDOK));
        AfxTestClick(d, IDOK);
    });
    ASSERT_EQ(refused.DoModal(), IDOK);
    // No sound came from the first dialog, so the list must hold the failure sound alone; the
    // boxes still include the earlier request, hence back().
    EXPECT_EQ(sounds, std::vector<int>{GUIDE_SOUND_CALIB_FAIL});
    EXPECT_EQ(boxes.back().text, "キャリブレーションに失敗しました。");
}

// Hands the dialog one result code after another without a worker. Code 8 must end silently, the
// unknown code 42 must be reported with its number, and only 0 may replace the points.
TEST_F(GuideTest, AOCalibResultsKeepThePreviousPointsOnFailure)
{
    cat->SetShowMsgBox(TRUE);
    struct Case { BYTE result; int sound; const char* text; };
    const Case cases[] = {
        {2, GUIDE_SOUND_STAR_TOO_MOVE, "Y方向の移動量が大きすぎます。"},
        {3, GUIDE_SOUND_STAR_CANT_MOVE, "X方向の移動量が小さすぎます。"},
        {8, 0, nullptr},
        {42, GUIDE_SOUND_CALIB_FAIL, "(結果ｺｰﾄﾞ 42)"},
        {0, GUIDE_SOUND_CALIB_SUCCESS, "ｷｬﾘﾌﾞﾚｰｼｮﾝが完了しました。"},
    };
    for (const Case& c : cases) {
        CCcdAutoGuide record;
        record.AOPoint[0][0] = 3.0, record.AOPoint[0][1] = 4.0;
        CDlgAOCalib dlg(cat.get(), &record, TRUE);
        // Cleared for each case, because the checks below compare the whole lists.
        sounds.clear();
        boxes.clear();
        AfxTestWhenModal([&](CWnd* d) {
            // What the worker hands back at the end: new points and the result.
            record.AOPoint[0][0] = 20.0, record.AOPoint[0][1] = 0.0;
            record.CalibState = 2;
            record.CalibResult = c.result;
            // The dialog was built on this same record, so it finds the values just written there;
            // on a failure it has to put back the points it started with.
            dlg.OnCalibEnd();
            EXPECT_EQ(Trimmed(d, C::IDC_PROGRESS_TEXT), c.result == 0 ? "ｷｬﾘﾌﾞﾚｰｼｮﾝ済" : "");
            AfxTestClick(d, IDOK);
        });
        ASSERT_EQ(dlg.DoModal(), IDOK);
        EXPECT_EQ(sounds, c.sound ? std::vector<int>{c.sound} : std::vector<int>{}) << int(c.result);
        if (c.text) {
            ASSERT_EQ(boxes.size(), 1u) << int(c.result);
            EXPECT_NE(boxes[0].text.Find(c.text), -1) << boxes[0].text.GetString();
        } else {
            EXPECT_TRUE(boxes.empty());
        }
        // The new point (20, 0) survives only with result 0; after the other codes the old x of
        // 3.0 is back, give or take the rounding of the fields.
        EXPECT_NEAR(record.AOPoint[0][0], c.result == 0 ? 20.0 : 3.0, 0.01) << int(c.result);
        EXPECT_EQ(record.CalibState, 0);
    }
}

// Points saved at binning 1 and loaded at binning 2 must be halved, since a binned pixel spans two
// unbinned ones: 20 becomes 10 and -16 becomes -8.
TEST_F(GuideTest, AOCalibFileRoundTripFollowsTheBinning)
{
    QTemporaryDir dir;
    const CString path = CString((dir.path() + "/aocalib.ini").toUtf8().constData());
    CCcdAutoGuide written;
    written.BinningX = 1;
    written.AOPoint[0][0] = 20.0, written.AOPoint[3][1] = -16.0;
    std::vector<AfxCommonDialogCall> calls;
    // Stands in for the file dialog: it notes what was asked for and answers with the temporary
    // path.
    AfxSetCommonDialogResponder([&](const AfxCommonDialogCall& call) {
        calls.push_back(call);
        AfxCommonDialogAnswer a;
        a.ok = true;
        a.paths = {path};
        return a;
    });
    CDlgAOCalib saver(cat.get(), &written, TRUE);
    AfxTestWhenModal([&](CWnd* d) {
        ASSERT_TRUE(AfxTestClick(d, C::IDC_SAVE));
        // Cancelling does not undo the save, as the file was written when the button was clicked.
        AfxTestClick(d, IDCANCEL);
    });
    saver.DoModal();
    AfxSetCommonDialogResponder({});
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].kind, AfxCommonDialogCall::FileSave);
    EXPECT_EQ(calls[0].fileName, "aocalib.ini");
    EXPECT_EQ(calls[0].defExt, "ini");
    EXPECT_EQ(calls[0].filter, "設定ﾌｧｲﾙ(*.ini)|*.ini||");
    EXPECT_EQ(AfxGetPrivateProfileString("General", "FileId", "", path), "AOGuideCalibration");
    EXPECT_EQ(AfxGetPrivateProfileString("General", "FileOwner", "", path), "Orbivane");

    CCcdAutoGuide read;
    read.BinningX = 2;
    CDlgAOCalib loader(cat.get(), &read, TRUE);
    AfxTestWhenModal([&](CWnd* d) {
        EXPECT_TRUE(loader.LoadFile(path));
        EXPECT_EQ(Trimmed(d, C::IDC_AMP_XPLUS), "10.0");
        // The same file with another version number must be refused. The points from the first
        // load stay, which the values taken over by OK confirm further down.
        WritePrivateProfileString("General", "FileVersion", "1.1", path);
        EXPECT_FALSE(loader.LoadFile(path));
        AfxTestClick(d, IDOK);
    });
    ASSERT_EQ(loader.DoModal(), IDOK);
    EXPECT_NEAR(read.AOPoint[0][0], 10.0, 0.01);
    EXPECT_NEAR(read.AOPoint[3][1], -8.0, 0.01);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "不正なﾌｫｰﾏｯﾄのﾌｧｲﾙです。");
    EXPECT_TRUE(boxes[0].type & MB_ICONSTOP);
}

TEST_F(GuideSbigTest, AOCalibrationMeasuresTheMirrorThroughTheDialog)
{
    Watchdog dog(std::chrono::seconds(240));
    CCcdAutoGuide g;
    // A fatal failure inside a helper returns from the helper alone; this macro makes it end the
    // test as well.
    ASSERT_NO_FATAL_FAILURE(ReadyForAOCalibration(FALSE, &g));
    int shot = 0;
    cat->CcdSetAGFlag(&shot, 18, 1);
    CVelImage frame, dark;
    dog.Step("guide frame");
    ASSERT_EQ(cat->CcdAutoGuide1ShotStar(&g, &frame, &dark, 1), 1);
    ASSERT_TRUE(WaitUntil([&]() -> bool { return OneShotDone(shot); }, 20000));
    // Detection is repeated until it returns 1 and has left a Count above 10000 in g, the record
    // the dialog then starts from.
    ASSERT_TRUE(WaitUntil([&]() -> bool { return cat->CcdAutoGuideDetectStar(&g, &frame, 1) == 1 && g.Count > 10000; },
                          20000));
    cat->CcdSetAGFlag(nullptr, 18, 1);

    CDlgAOCalib dlg(cat.get(), &g, TRUE);
    AfxTestWhenModal([&](CWnd* d) {
        dog.Step("AO calibration");
        ASSERT_TRUE(AfxTestClick(d, C::IDC_START));
        ASSERT_TRUE(dlg.IsCalibrating());
        EXPECT_EQ(AfxTestText(d, C::IDC_START), "計測中止(&B)");
        // OK and the point fields are locked during the measurement, so the record cannot be taken
        // over half done.
        EXPECT_FALSE(Enabled(d, IDOK));
        EXPECT_FALSE(Enabled(d, C::IDC_AMP_XPLUS));
        // The poll timer's ticks, as the dialog's timer gives them.
        EXPECT_TRUE(WaitUntil([&]() -> bool {
            d->SendMessage(WM_TIMER, C::kPollTimer);
            return !dlg.IsCalibrating();
        }, 60000));
        EXPECT_EQ(Trimmed(d, C::IDC_PROGRESS_TEXT), "ｷｬﾘﾌﾞﾚｰｼｮﾝ済");
        AfxTestClick(d, IDOK);
    });
    ASSERT_EQ(dlg.DoModal(), IDOK);
    EXPECT_EQ(sounds, std::vector<int>{GUIDE_SOUND_CALIB_SUCCESS});
    // A half-range tilt moves the simulated star 20.47 px along each axis.
    EXPECT_NEAR(g.AOPoint[0][0], 20.47, 0.6);
    EXPECT_NEAR(g.AOPoint[1][0], -20.47, 0.6);
    EXPECT_NEAR(g.AOPoint[2][1], 20.47, 0.6);
    EXPECT_NEAR(g.AOPoint[3][1], -20.47, 0.6);
    Disconnect();
}

// Two AO calibrations in the dialog with the controller's message boxes on and the dialog's own poll timer,
// a guide frame taken before each; the camera's worker looks at its requests at the program's default pace.
// Each calibration ends once, when the camera has ended it: one completion box, standing in front of the
// dialog, shown once the dialog has ended the calibration (idle, its points shown), so that the ticks of the
// timer that come while it stands find nothing to end.
TEST_F(GuideSbigTest, EachAOCalibrationEndsOnceWithOneBoxInFrontWhileTheTimerTicks)
{
    Watchdog dog(std::chrono::seconds(240));
    // The worker's pause between its passes as the program has it unless the settings say otherwise, so a
    // request waits for the worker about as long as the dialog waits between two polls.
    CRegistry::Write("AutoGuide", "ThreadInterval", 100);
    CCcdAutoGuide g;
    ASSERT_NO_FATAL_FAILURE(ReadyForAOCalibration(TRUE, &g));
    // The address of the local shot is registered for the duration of the frame and replaced by
    // nullptr at the end, before the variable goes out of scope.
    const auto guideFrame = [&] {
        int shot = 0;
        cat->CcdSetAGFlag(&shot, 18, 1);
        CVelImage frame, dark;
        ASSERT_EQ(cat->CcdAutoGuide1ShotStar(&g, &frame, &dark, 1), 1);
        ASSERT_TRUE(WaitUntil([&]() -> bool { return OneShotDone(shot); }, 20000));
        ASSERT_TRUE(WaitUntil([&]() -> bool { return cat->CcdAutoGuideDetectStar(&g, &frame, 1) == 1 && g.Count > 10000; },
                              20000));
        cat->CcdSetAGFlag(nullptr, 18, 1);
    };
    // The same g goes through both runs, so the second starts from the record the first one left.
    for (int run = 1; run <= 2; ++run) {
        SCOPED_TRACE(run);
        dog.Step("guide frame");
        guideFrame();
        CDlgAOCalib dlg(cat.get(), &g, TRUE);
        answer = [](const AfxMessageBoxCall&) { return 0; };  // every box shown for real
        boxes.clear();
        RealBoxes real(kBoxStandsMs);
        // These starting values would fail the checks below, so a box that never triggers onShown
        // cannot pass unnoticed.
        int workerStateAtBox = -1;
        bool calibratingAtBox = true;
        CString buttonAtBox;
        QWidget* dialogWindow = nullptr;
        real.onShown = [&] {
            // A separate record receives the worker's state, so the query does not write into g
            // while the dialog is using it.
            CCcdAutoGuide worker;
            cat->CcdGetAutoGuideCalibResult(&worker, 1);
            workerStateAtBox = worker.CalibState;
            calibratingAtBox = dlg.IsCalibrating();
            if (CWnd* d = CWnd::FromWidget(dialogWindow)) buttonAtBox = AfxTestText(d, C::IDC_START);
        };
        AfxTestWhenModal([&](CWnd* d) {
            dog.Step("AO calibration");
            // Must be set before the start, because onShown finds the dialog through it.
            dialogWindow = d->GetWidget()->window();
            ASSERT_TRUE(AfxTestClick(d, C::IDC_START));
            // The dialog's own timer polls; the box of the end is answered once it has stood through ticks.
            EXPECT_TRUE(WaitUntil([&]() -> bool {
                QCoreApplication::processEvents();
                return !dlg.IsCalibrating() && real.Answered() >= 1;
            }, 60000));
            // Ticks after the end bring nothing more.
            const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(kBoxStandsMs);
            while (std::chrono::steady_clock::now() < until) QCoreApplication::processEvents();
            EXPECT_EQ(Trimmed(d, C::IDC_PROGRESS_TEXT), "ｷｬﾘﾌﾞﾚｰｼｮﾝ済");
            EXPECT_EQ(AfxTestText(d, C::IDC_START), "計測開始(&B)");
            EXPECT_TRUE(Enabled(d, IDOK));
            AfxTestClick(d, IDOK);
        });
        ASSERT_EQ(dlg.DoModal(), IDOK);
        // Takes the real-box answer back before the next run takes its guide frame.
        answer = nullptr;
        // Counted after the extra ticks, so a second ending of the same calibration would show up
        // here as a second box.
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].text, "ｷｬﾘﾌﾞﾚｰｼｮﾝが完了しました。");
        ASSERT_EQ(real.windows.size(), 1u);
        EXPECT_EQ(real.windows[0], dialogWindow) << "the box stands in front of the dialog";
        EXPECT_EQ(workerStateAtBox, 2) << "the box came when the camera had ended the calibration";
        EXPECT_FALSE(calibratingAtBox) << "the dialog had ended the calibration before its box";
        EXPECT_EQ(buttonAtBox, "計測開始(&B)");
        // A half-range tilt moves the simulated star 20.47 px along each axis.
        EXPECT_NEAR(g.AOPoint[0][0], 20.47, 0.6);
        EXPECT_NEAR(g.AOPoint[3][1], -20.47, 0.6);
    }
    Disconnect();
}
