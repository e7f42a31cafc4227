// The exposure window and the scheduled entry editor against a running controller with the emulated camera
// and the simulated SBIG driver: the checks of a start, single series and batches watched through the
// status timer, the abort question, the camera choice, the sub-array and the scheduled entry's round trip.
#include <gtest/gtest.h>

#include <QListWidget>
#include <QTest>

#include <algorithm>
#include <map>

#include <memory>
#include <mutex>
#include <vector>

#include "App.h"
#include "CamDlgTestItems.h"
#include "Cat.h"
#include "CcdCtrl.h"
#include "Controls.h"
#include "DlgCcdAbort.h"
#include "DlgExposure.h"
#include "DlgExposureAutoSave.h"
#include "DlgExposureSched.h"
#include "DlgExposureSubarray.h"
#include "EphCalc.h"
#include "FwClock.h"
#include "MsgBox.h"
#include "NightLooks.h"
#include "RecordingWnd.h"
#include "Registry.h"
#include "SbigDriver.h"
#include "SbigSimulator.h"
#include "TestControls.h"
#include "UiInbox.h"
#include "VelMessages.h"
#include "WaitUntil.h"

namespace {

using Exp = CDlgExposure;

// Reads the entries of a combo box or a list box, whichever the id names; any other control, or
// none, gives an empty vector. The casts are dynamic because the two classes fetch their text
// through different calls.
std::vector<CString> Items(CWnd* dialog, int id)
{
    std::vector<CString> items;
    if (auto* combo = dynamic_cast<CComboBox*>(dialog->GetDlgItem(id))) {
        for (int i = 0; i < combo->GetCount(); ++i) {
            CString item;
            combo->GetLBText(i, item);
            items.push_back(item);
        }
    } else if (auto* list = dynamic_cast<CListBox*>(dialog->GetDlgItem(id))) {
        for (int i = 0; i < list->GetCount(); ++i) {
            CString item;
            list->GetText(i, item);
            items.push_back(item);
        }
    }
    return items;
}

// The exposure window with its protected parts opened.
class CTestExposure : public CDlgExposure {
public:
    // The base class keeps its selection helpers protected; this one makes them callable from the
    // tests.
    explicit CTestExposure(CCat* cat) : CDlgExposure(cat, IDD, nullptr) {}
    using CDlgExposure::SelectedLines;
    using CDlgExposure::SelectLines;
};

// A controller on an owner window that stands as the main window: it counts the delivered frames and makes
// the chosen camera the active one. Message boxes are recorded and answered from `answers` (OK when empty).
class ExposureWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Starts each test from the built-in defaults. TearDown deletes the same sections again,
        // so stored form values do not leak into the next test.
        for (const char* section : {"Setting", "DlgExposure", "DlgCcdFocus", "DlgCcdAbort", CDlgExposureAutoSave::kSection})
            CRegistry::DeleteSection(CRegistry::keyProduct, section);
        CRegistry::Write("CcdEmulation", "Emulation", 1);
        CRegistry::Write("Ccd", "EmulationReadDataWaitTime", 0.0);
        AfxSetMessageBoxResponder([this](const AfxMessageBoxCall& call) {
            boxes.push_back(call.text);
            // Replies are used up from the front, one per box, and a test that sets none gets OK
            // each time.
            if (answers.empty()) return IDOK;
            const int a = answers.front();
            answers.erase(answers.begin());
            return a;
        });
        m_previousSbig = SbigInstallDriver(&sbig);
        app = std::make_unique<CWinApp>("Orbivane");
        ASSERT_TRUE(owner.CreateRecorder());
        // Set before the controller and the dialogs exist, so that code asking for the main window
        // finds the recorder.
        app->m_pMainWnd = &owner;
        owner.SetHandler([this](UINT message, WPARAM wParam, LPARAM lParam) -> LRESULT {
            if (message == WM_CAT_NEWIMAGE) {
                // The message hands over ownership of the frame, so the receiver has to delete it.
                delete reinterpret_cast<CCatShot*>(lParam);
                // Deliveries and the test's own reads may come from different threads, so the
                // counter is locked on both sides.
                std::lock_guard<std::mutex> lock(mutex);
                ++frames;
            }
            // Does the main window's part of a camera change: the dialog sends the request and the
            // controller is switched here.
            if (message == WM_CAT_ACTIVECAMERA) cat->CcdSetActive(int(wParam));
            return 0;
        });
        cat = std::make_unique<CCat>(&owner);
        cat->Start();
        cat->SetShowMsgBox(0);
    }
    void TearDown() override
    {
        // The window goes first, since it works on the controller that is ended below.
        dialog.reset();
        if (cat->IsBusy()) {
            cat->CcdAbortAll();
            // An abort is a request and the job takes a moment to stop, so the controller is ended
            // after it reports idle or the limit has passed.
            WaitUntil([this] { return !cat->IsBusy(); }, 20000);
        }
        cat->End();
        cat.reset();
        fw::DrainUiInbox();
        // The application must not keep a pointer to a window that is about to be destroyed.
        app->m_pMainWnd = nullptr;
        owner.DestroyWindow();
        app.reset();
        SbigInstallDriver(m_previousSbig);
        AfxSetMessageBoxResponder({});
        for (const char* section : {"Setting", "DlgExposure", "DlgCcdFocus", "DlgCcdAbort", CDlgExposureAutoSave::kSection})
            CRegistry::DeleteSection(CRegistry::keyProduct, section);
    }
    // Camera 0 takes the first USB port and camera 1 the next one, so two emulated cameras do not
    // share a port.
    void ConnectEmulated(int cameras = 1)
    {
        ASSERT_EQ(cat->CcdConnect(0, CCD_TYPE_NIL, CCD_PORT_USB1), 1);
        if (cameras > 1) {
            ASSERT_EQ(cat->CcdConnect(1, CCD_TYPE_NIL, CCD_PORT_USB1 + 1), 1);
        }
    }
    // The window made and shown by the frame's way.
    CTestExposure* Open()
    {
        // Assigning destroys the window of an earlier call, so a pointer returned before must not
        // be used after this.
        dialog = std::make_unique<CTestExposure>(cat.get());
        EXPECT_TRUE(dialog->Show(&owner, TRUE));
        return dialog.get();
    }
    int Frames()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return frames;
    }
    // Status passes until the controller is idle and the window says so.
    bool WaitIdle(int limitMs = 20000)
    {
        return WaitUntil(
            [this] {
                // The window learns the controller's state in its status pass. Firing the timer by
                // hand on each poll makes the wait independent of the real timer's period.
                AfxTestFireTimer(dialog.get(), Exp::kStatusTimer);
                // Both conditions are needed: the controller can be idle while the window still
                // shows its locked form with the abort caption.
                return !cat->IsBusy() && AfxTestText(dialog.get(), Exp::IDC_EXP_BTN_EXPOSE) == "撮像(&E)";
            },
            limitMs);
    }

    CSbigSimulator sbig;
    std::unique_ptr<CWinApp> app;
    CRecordingWnd owner;
    std::unique_ptr<CCat> cat;
    // Owned here and not by a test, so TearDown can close the window before the controller goes,
    // even after a failed assertion.
    std::unique_ptr<CTestExposure> dialog;
    std::vector<CString> boxes;
    std::vector<int> answers;
    std::mutex mutex;
    int frames = 0;

private:
    CSbigDriverBackend* m_previousSbig = nullptr;
};

// Clicks the start button; the controller's job must not start when a check refuses.
void Start(CWnd* d) { AfxTestClick(d, Exp::IDC_EXP_BTN_EXPOSE); }

TEST_F(ExposureWindow, EachCheckRefusesItsStartWithItsMessage)
{
    ConnectEmulated();  // 768 x 512, binnings 1 and 2, centred read-outs, shortest exposure 0.1 s
    CWnd* d = Open();
    EXPECT_EQ(Items(d, Exp::IDC_EXP_CMB_CAMERA), (std::vector<CString>{"撮像用"}));
    EXPECT_EQ(Items(d, Exp::IDC_EXP_CMB_CENTER),
              (std::vector<CString>{"なし", "256x256", "512x512", "1024x1024", "2048x2048"}));
    EXPECT_TRUE(d->GetDlgItem(Exp::IDC_EXP_CMB_CENTER)->IsWindowVisible());
    EXPECT_FALSE(d->GetDlgItem(Exp::IDC_EXP_BTN_SUBARRAY)->IsWindowVisible()) << "centre imaging stands there";

    struct Case {
        const char* time;
        const char* count;
        // These are positions in the two lists, not sizes: binning 1 is 2x2, and centre 1 and 2
        // are 256x256 and 512x512.
        int binning, center;
        const char* message;
    } cases[] = {
        {"0.05", "1", 0, 0, "露出時間には 0.100000 以上の値を入力してください。"},
        {"-3", "1", 0, 0, "露出時間には 0.100000 以上の値を入力してください。"},
        {"0.1", "0", 0, 0, "撮影枚数には 1 以上の値を入力してください。"},
        // 2 x 2 leaves 384 x 256: a 256 window no longer fits, nor 512 unbinned.
        {"0.1", "1", 1, 1, "ビニング[2x2]の設定では、選択したサイズの中央撮像はできません。\nどちらかの設定を変更してください。"},
        {"0.1", "1", 0, 2, "ビニング[2x2]の設定では、選択したサイズの中央撮像はできません。\nどちらかの設定を変更してください。"},
    };
    for (const Case& c : cases) {
        // Emptied on each pass, so the count of one belongs to this start.
        boxes.clear();
        AfxTestSetText(d, Exp::IDC_EXP_EDT_TIME, c.time);
        AfxTestSetText(d, Exp::IDC_EXP_EDT_COUNT, c.count);
        AfxTestSelect(d, Exp::IDC_EXP_CMB_BINNING, c.binning);
        AfxTestSelect(d, Exp::IDC_EXP_CMB_CENTER, c.center);
        // The checks run within the click, so the box and the idle controller can be examined
        // straight after it.
        Start(d);
        ASSERT_EQ(boxes.size(), 1u) << c.time;
        EXPECT_EQ(boxes[0], CString(c.message)) << c.time;
        EXPECT_FALSE(cat->IsBusy()) << c.time;
        EXPECT_EQ(AfxTestText(d, Exp::IDC_EXP_EDT_TIME), CString(c.time)) << "values stay as typed";
    }

    // A 256 window unbinned passes, and the series of two frames arrives at the main window.
    boxes.clear();
    AfxTestSelect(d, Exp::IDC_EXP_CMB_BINNING, 0);
    AfxTestSelect(d, Exp::IDC_EXP_CMB_CENTER, 1);
    // The form still holds the values of the last refused case, so all four fields are set again
    // before the valid start.
    AfxTestSetText(d, Exp::IDC_EXP_EDT_TIME, "0.1");
    AfxTestSetText(d, Exp::IDC_EXP_EDT_COUNT, "2");
    Start(d);
    EXPECT_TRUE(boxes.empty());
    // The caption changes within the click itself; no status pass has run yet.
    EXPECT_EQ(AfxTestText(d, Exp::IDC_EXP_BTN_EXPOSE), CString("中止(&E)"));
    EXPECT_FALSE(Enabled(d, Exp::IDC_EXP_CMB_BINNING)) << "the form is locked while the series runs";
    ASSERT_TRUE(WaitIdle());
    EXPECT_EQ(Frames(), 2);
    EXPECT_EQ(dialog->m_Shot.m_Exposure.m_byCenterRead, 1);
    EXPECT_TRUE(Enabled(d, Exp::IDC_EXP_CMB_BINNING));

    // Showing the window again (the frame's command) keeps what the form holds, the largest centre too.
    AfxTestSelect(d, Exp::IDC_EXP_CMB_CENTER, 4);
    // Centre entry 4 and the count of 7 go with no series, so they exist in the form alone and
    // would be lost if showing it reloaded stored values.
    AfxTestSetText(d, Exp::IDC_EXP_EDT_COUNT, "7");
    ASSERT_TRUE(dialog->Show(nullptr, FALSE));
    ASSERT_TRUE(dialog->Show(nullptr, TRUE));
    EXPECT_EQ(AfxTestText(d, Exp::IDC_EXP_CMB_CENTER), CString("2048x2048"));
    EXPECT_EQ(AfxTestText(d, Exp::IDC_EXP_EDT_COUNT), CString("7"));
}

TEST_F(ExposureWindow, TheStartButtonAbortsThroughTheQuestionWithAndWithoutTransfer)
{
    ConnectEmulated();
    CWnd* d = Open();
    // The second number is how many frames must arrive: one for a stop with transfer, none for a
    // stop without, and -1 marks Cancel, where the series goes on.
    const struct {
        int button;
        int frames;
    } answers[] = {{CDlgCcdAbort::IDC_ABO_BTN_READ, 1}, {IDOK, 0}, {IDCANCEL, -1}};
    for (const auto& a : answers) {
        // Reset so that each answer is judged on its own frames.
        frames = 0;
        // Thirty seconds keeps the first of the three exposures running while the question is
        // asked and answered.
        AfxTestSetText(d, Exp::IDC_EXP_EDT_TIME, "30");
        AfxTestSetText(d, Exp::IDC_EXP_EDT_COUNT, "3");
        Start(d);
        ASSERT_TRUE(cat->IsCcdExposureBusy());
        // Busy begins before the shutter phase does. The question is put once the camera reports
        // exposing, so that a stop with transfer has a partly exposed image to deliver.
        ASSERT_TRUE(WaitUntil([&] {
            CCcdStatus status;
            CCcdCtrl* const camera = cat->CcdCtrlCcd(0);
            return camera && camera->IsInExposure(&status, 1) && status.m_byStatus == CCD_EXP_EXPOSING;
        }, 20000)) << "the exposure is under way";
        // Registered before the click, which blocks in the question until it is answered.
        AfxTestWhenModal([&](CWnd* question) { AfxTestClick(question, a.button); });
        Start(d);  // "中止(&E)": the question, not a second series
        if (a.frames < 0) {
            EXPECT_TRUE(cat->IsCcdExposureBusy()) << "Cancel goes on";
            // The series is still running after Cancel, so the test stops it directly, without a
            // second question.
            cat->CcdAbortExposure(0);
            ASSERT_TRUE(WaitIdle());
            continue;
        }
        ASSERT_TRUE(WaitIdle()) << a.button;
        // The controller can be idle a little before the frame has reached the main window, hence
        // the short wait. The exact count is then compared once more, to report the number found.
        EXPECT_TRUE(WaitUntil([&] { return Frames() == a.frames; }, 2000)) << a.button;
        EXPECT_EQ(Frames(), a.frames) << a.button;
    }
}

TEST_F(ExposureWindow, ABatchIsEditedRunAndFollowedLineByLine)
{
    ConnectEmulated();
    CTestExposure* d = Open();
    AfxTestSetText(d, Exp::IDC_EXP_EDT_TIME, "0.1");
    AfxTestSetText(d, Exp::IDC_EXP_EDT_COUNT, "1");
    AfxTestClick(d, Exp::IDC_EXP_BTN_ADDBATCH);
    AfxTestSelect(d, Exp::IDC_EXP_CMB_BINNING, 1);
    AfxTestSetText(d, Exp::IDC_EXP_EDT_COUNT, "2");
    AfxTestClick(d, Exp::IDC_EXP_BTN_ADDBATCH);
    // The second line shows 2x2 and two frames because adding takes the form as it stands at the
    // click.
    EXPECT_EQ(Items(d, Exp::IDC_EXP_LST_BATCH), (std::vector<CString>{"  0.1秒 なし 1枚", "  0.1秒 2x2  2枚"}));
    // The lines add up to 0.1 x 1 + 0.1 x 2 = 0.3 s and one second is shown, so a fraction counts
    // as a full second.
    EXPECT_EQ(AfxTestText(d, Exp::IDC_EXP_STC_TOTAL), CString("総露出時間 0分1秒"));
    EXPECT_EQ(d->SelectedLines(), std::vector<int>{1}) << "the new line is selected";

    // Editing the first line: the form follows the line and the line the form.
    AfxTestSelect(d, Exp::IDC_EXP_LST_BATCH, 0);
    AfxTestClick(d, Exp::IDC_EXP_CHK_EDITBATCH);
    // The form held 2 frames at 2x2 from the second line. Switching to editing loads the selected
    // first line, 1 frame unbinned.
    EXPECT_EQ(AfxTestText(d, Exp::IDC_EXP_EDT_COUNT), CString("1"));
    EXPECT_EQ(d->m_nBinningIdx, 0);
    EXPECT_FALSE(Enabled(d, Exp::IDC_EXP_BTN_ADDBATCH));
    AfxTestSetText(d, Exp::IDC_EXP_EDT_COUNT, "3");
    AfxTestSetText(d, Exp::IDC_EXP_EDT_TIME, "0.2");
    // The list already shows both changes though editing is still on: each typed value goes into
    // the line at once.
    EXPECT_EQ(Items(d, Exp::IDC_EXP_LST_BATCH)[0], CString("  0.2秒 なし 3枚"));
    AfxTestClick(d, Exp::IDC_EXP_CHK_EDITBATCH);

    AfxTestClick(d, Exp::IDC_EXP_BTN_RUNBATCH);
    ASSERT_TRUE(cat->IsCcdBatchBusy());
    // The run button's caption and the locked start button are brought up to date by a status
    // pass.
    AfxTestFireTimer(d, Exp::kStatusTimer);
    EXPECT_EQ(AfxTestText(d, Exp::IDC_EXP_BTN_RUNBATCH), CString("中止(&E)"));
    EXPECT_FALSE(Enabled(d, Exp::IDC_EXP_BTN_EXPOSE));
    ASSERT_TRUE(WaitUntil([&] {
        AfxTestFireTimer(d, Exp::kStatusTimer);
        return !cat->IsBusy() && AfxTestText(d, Exp::IDC_EXP_BTN_RUNBATCH) == "実行(&R)";
    }));
    // Three frames from the edited first line and two from the second.
    EXPECT_EQ(Frames(), 5);

    // Deleting every line leaves nothing to run.
    d->SelectLines({0, 1});
    AfxTestClick(d, Exp::IDC_EXP_BTN_DELBATCH);
    EXPECT_TRUE(Items(d, Exp::IDC_EXP_LST_BATCH).empty());
    EXPECT_EQ(AfxTestText(d, Exp::IDC_EXP_STC_TOTAL), CString("総露出時間 0分0秒"));
    // The buttons follow the emptied list in the next status pass.
    AfxTestFireTimer(d, Exp::kStatusTimer);
    EXPECT_FALSE(Enabled(d, Exp::IDC_EXP_BTN_RUNBATCH));
    EXPECT_FALSE(Enabled(d, Exp::IDC_EXP_BTN_DELBATCH));
}

// A batch running, in each look the settings menu puts in force: the list, locked while it runs, marks the
// line that runs with a band of its own that stands out from the other lines, its text dimmer than an enabled
// choice's, as the ordinary look's grey band does.
TEST_F(ExposureWindow, TheRunningBatchLineIsMarkedInEveryLook)
{
    // Puts the ordinary look back when the test leaves, early exits included, since the look is
    // application-wide.
    OrdinaryLookAfter restore;
    ConnectEmulated();
    CWnd* d = Open();
    AfxTestSetText(d, Exp::IDC_EXP_EDT_TIME, "600");  // far longer than the test
    AfxTestClick(d, Exp::IDC_EXP_BTN_ADDBATCH);
    AfxTestClick(d, Exp::IDC_EXP_BTN_ADDBATCH);
    // Three equal lines: the first one runs, and the two that wait must look the same as each
    // other.
    AfxTestClick(d, Exp::IDC_EXP_BTN_ADDBATCH);
    AfxTestClick(d, Exp::IDC_EXP_BTN_RUNBATCH);
    ASSERT_TRUE(cat->IsCcdBatchBusy());
    // This pass locks the list and moves its selection to the running line, which the assertions
    // below depend on.
    AfxTestFireTimer(d, Exp::kStatusTimer);
    auto* list = qobject_cast<QListWidget*>(d->GetDlgItem(Exp::IDC_EXP_LST_BATCH)->GetWidget());
    ASSERT_NE(list, nullptr);
    ASSERT_FALSE(list->isEnabled()) << "locked while the batch runs";
    ASSERT_EQ(dialog->SelectedLines(), std::vector<int>{0}) << "the running line is the window's choice";
    for (const TestLook& look : TestLooks()) {
        SCOPED_TRACE(look.name);
        PutLookInForce(look);
        // Lets pending style and palette changes take effect before the picture is taken.
        QCoreApplication::processEvents();
        // The fixed pixel format lets colours be compared as plain values with the palette's
        // opaque ones.
        const QImage picture = list->viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
        // Each row's commonest colour is its face.
        const auto face = [&](int row) {
            std::map<QRgb, int> counts;
            // Clipped to the picture, so a row that is partly scrolled out does not lead to reads
            // outside the image.
            const QRect r = list->visualItemRect(list->item(row)) & picture.rect();
            for (int y = r.top(); y <= r.bottom(); ++y)
                for (int x = r.left(); x <= r.right(); ++x) ++counts[picture.pixel(x, y)];
            // Text and edge pixels are outnumbered by the background within a row, so the largest
            // count is the band's colour.
            return std::max_element(counts.begin(), counts.end(), [](auto& a, auto& b) { return a.second < b.second; })->first;
        };
        const QRgb running = face(0), waiting = face(1);
        EXPECT_EQ(face(2), waiting);
        // The ordinary look's grey band; a night style's highlight (its black scheme's is a shade darker than
        // its window colour, the scheme's own choice for every list).
        EXPECT_GE(AfxContrastRatio(running, waiting), look.scheme == 1 ? 1.3 : 1.6)
            << QColor(running).name().toStdString() << " on " << QColor(waiting).name().toStdString();
        // The ordinary look has a negative scheme number and is held to the contrast check alone.
        // The night schemes must also use their highlight colour exactly.
        if (look.scheme >= 0) {
            EXPECT_EQ(running, TestRgb(GetSysColor(COLOR_HIGHLIGHT)));
            const QPalette& p = list->palette();
            // Compares the text against the band it stands on: the disabled text must contrast
            // with it less than the active text does.
            EXPECT_LT(AfxContrastRatio(p.color(QPalette::Disabled, QPalette::HighlightedText).rgb(), running),
                      AfxContrastRatio(p.color(QPalette::Active, QPalette::HighlightedText).rgb(), running))
                << "dimmer than an enabled choice";
        }
    }
}

TEST_F(ExposureWindow, ABatchLineIsCheckedForItsCentreSizeWhenTheBatchRuns)
{
    ConnectEmulated();
    CWnd* d = Open();
    AfxTestSetText(d, Exp::IDC_EXP_EDT_TIME, "0.1");
    AfxTestSelect(d, Exp::IDC_EXP_CMB_CENTER, 1);  // 256 unbinned: added
    AfxTestClick(d, Exp::IDC_EXP_BTN_ADDBATCH);
    // The line is put at 2 x 2 only in the batch, where its 256 window no longer fits.
    CCatShot line = dialog->GetBatchData()->GetAt(0);
    line.m_Exposure.m_nBinningX = line.m_Exposure.m_nBinningY = 2;
    dialog->GetBatchData()->UpdateAt(0, &line);
    boxes.clear();
    AfxTestClick(d, Exp::IDC_EXP_BTN_RUNBATCH);
    // One box for the run as a whole, and no job begins.
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0], CString("ビニング[2x2]の設定で、選択できない中央撮像が含まれています。\nバッチ編集で設定を変更してください。"));
    EXPECT_FALSE(cat->IsBusy());
}

TEST_F(ExposureWindow, TheSpinsStepByTheTimeAndHoldTheirRanges)
{
    ConnectEmulated();
    CWnd* d = Open();
    // The step depends on the value. In seconds it is 0.1 at 0.5, 1 at 1 and 9.9, and 5 from 10
    // on; going down from 11 stops at 10 and not at 6. In minutes 20 goes up by 1 but 21 by 5, and
    // 0.5 goes to 1 with either arrow, as 1 is the lowest step value. The ends are 0.1 s and 3600,
    // so 3598 + 5 gives 3600.
    struct Case {
        int unit;
        const char* from;
        int presses;  // up arrow when positive
        const char* to;
    } cases[] = {
        {0, "10", 1, "15"}, {0, "12", -1, "7"},  {0, "11", -1, "10"}, {0, "1", 1, "2"},   {0, "0.5", 1, "0.6"},
        {0, "0.1", -1, "0.1"}, {0, "0.11", -1, "0.1"}, {0, "3598", 1, "3600"}, {0, "9.9", 1, "10.9"},
        {1, "0.5", 1, "1"}, {1, "0.5", -1, "1"}, {1, "20", 1, "21"}, {1, "21", 1, "26"}, {1, "20", -1, "15"},
        {1, "3599", 1, "3600"},
    };
    for (const Case& c : cases) {
        // The unit is chosen before the value is typed, since it decides the steps and the lower
        // end.
        AfxTestSelect(d, Exp::IDC_EXP_CMB_UNIT, c.unit);
        AfxTestSetText(d, Exp::IDC_EXP_EDT_TIME, c.from);
        AfxTestSpin(d, Exp::IDC_EXP_SPN_TIME, c.presses);
        EXPECT_EQ(AfxTestText(d, Exp::IDC_EXP_EDT_TIME), CString(c.to)) << c.unit << " " << c.from << " " << c.presses;
    }
    AfxTestSetText(d, Exp::IDC_EXP_EDT_COUNT, "99");
    // The count holds at 99 going up and at 1 going down, without wrapping round.
    AfxTestSpin(d, Exp::IDC_EXP_SPN_COUNT, 1);
    EXPECT_EQ(AfxTestText(d, Exp::IDC_EXP_EDT_COUNT), CString("99"));
    AfxTestSetText(d, Exp::IDC_EXP_EDT_COUNT, "1");
    AfxTestSpin(d, Exp::IDC_EXP_SPN_COUNT, -1);
    EXPECT_EQ(AfxTestText(d, Exp::IDC_EXP_EDT_COUNT), CString("1"));

    // Half a minute typed is above the shortest exposure and is taken as 30 s.
    AfxTestSelect(d, Exp::IDC_EXP_CMB_UNIT, 1);
    AfxTestSetText(d, Exp::IDC_EXP_EDT_TIME, "0.5");
    EXPECT_DOUBLE_EQ(dialog->GetExposureTime(), 30.0);
}

TEST_F(ExposureWindow, TheCameraChoiceMakesItActiveAndEachCameraKeepsItsValues)
{
    ConnectEmulated(2);
    CWnd* d = Open();
    EXPECT_EQ(Items(d, Exp::IDC_EXP_CMB_CAMERA), (std::vector<CString>{"撮像用", "ガイド用"}));
    AfxTestSetText(d, Exp::IDC_EXP_EDT_TIME, "7");
    AfxTestSelect(d, Exp::IDC_EXP_CMB_CAMERA, 1);
    // The window asks the main window for the change by message. The recorder's handler then
    // switches the controller, which is why GetActive already gives 1 below.
    ASSERT_EQ(owner.Count(WM_CAT_ACTIVECAMERA), 1);
    EXPECT_EQ(owner.Messages(WM_CAT_ACTIVECAMERA)[0].wParam, 1u);
    EXPECT_EQ(cat->CcdGetActive(), 1);
    EXPECT_EQ(dialog->m_nCcd, 1);
    // The second camera shows its own starting value and not the 7 typed for the first.
    EXPECT_EQ(AfxTestText(d, Exp::IDC_EXP_EDT_TIME), CString("1"));
    AfxTestSetText(d, Exp::IDC_EXP_EDT_TIME, "3");
    AfxTestSelect(d, Exp::IDC_EXP_CMB_CAMERA, 0);
    EXPECT_EQ(owner.Messages(WM_CAT_ACTIVECAMERA).back().wParam, 0u);
    EXPECT_EQ(AfxTestText(d, Exp::IDC_EXP_EDT_TIME), CString("7"));

    // Closing stores both cameras' values; a new window reads them back.
    AfxTestSetText(d, Exp::IDC_EXP_EDT_COUNT, "4");
    // The button hides the window and does not destroy it, so `d` can still be asked whether it is
    // visible.
    AfxTestClick(d, IDOK);
    EXPECT_FALSE(d->IsWindowVisible());
    double subTime = 0.0;
    // The 3 was typed for the camera that is no longer the chosen one. Finding it stored shows
    // that closing saves both sets of values.
    CRegistry::Read("DlgExposure", "Time_Sub", 0.0, &subTime);
    EXPECT_DOUBLE_EQ(subTime, 3.0);
    EXPECT_EQ(CRegistry::Read("DlgExposure", "FrameCount_Main", 0), 4);
    d = Open();
    EXPECT_EQ(AfxTestText(d, Exp::IDC_EXP_EDT_TIME), CString("7"));
    EXPECT_EQ(AfxTestText(d, Exp::IDC_EXP_EDT_COUNT), CString("4"));
}

TEST_F(ExposureWindow, ASubArrayBeyondTheBinnedChipIsTakenOnlyToBeRefused)
{
    // Attached before connecting, so that the driver has a camera to find.
    sbig.AttachCamera(CSbigSimCameraSpec::ST7(), DEV_USB);
    ASSERT_EQ(cat->CcdConnect(0, CCD_TYPE_SBIG, CCD_PORT_USB1), 1);
    CTestExposure* d = Open();
    ASSERT_TRUE(d->GetDlgItem(Exp::IDC_EXP_BTN_SUBARRAY)->IsWindowVisible());
    EXPECT_FALSE(d->GetDlgItem(Exp::IDC_EXP_CMB_CENTER)->IsWindowVisible());
    const int w = d->m_Camera.m_nImageWidth, h = d->m_Camera.m_nImageHeight;
    // Guarantees room for the rectangle built below, whose left edge is at 10.
    ASSERT_GT(w, 300);
    AfxTestSelect(d, Exp::IDC_EXP_CMB_BINNING, 1);  // 2 x 2
    // Coordinates of the binned chip with both ends included. The last binned column is about (w -
    // 1) / 2, so the right edge lies five columns outside.
    CRect selection(10, 20, (w - 1) / 2 + 5, 60);
    d->SetSelectionRect(&selection);
    AfxTestWhenModal([](CWnd* sub) {
        AfxTestClick(sub, CDlgExposureSubarray::IDC_SUB_CHK_SUBARRAY);
        AfxTestClick(sub, CDlgExposureSubarray::IDC_SUB_BTN_SELECTION);  // the warning, answered OK
        AfxTestClick(sub, IDOK);
    });
    AfxTestClick(d, Exp::IDC_EXP_BTN_SUBARRAY);
    CString shown;
    // Both ends count, so the width is right - 10 + 1 and the height 60 - 20 + 1 = 41. The label
    // shows the rectangle unclipped.
    shown.Format("(10,20), %dx41", selection.right - 10 + 1);
    EXPECT_EQ(AfxTestText(d, Exp::IDC_EXP_STC_SUBARRAY), shown);
    // Drops the warning collected inside the sub-array dialog, so that the one box counted next is
    // the refusal.
    boxes.clear();
    Start(d);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0], CString("指定したｻﾌﾞｱﾚｲの範囲が、現在のﾋﾞﾆﾝｸﾞ範囲を外れているので撮影できません。"));
    EXPECT_FALSE(cat->IsBusy());

    // Another binning puts the whole binned chip back, switched off.
    AfxTestSelect(d, Exp::IDC_EXP_CMB_BINNING, 0);
    EXPECT_EQ(AfxTestText(d, Exp::IDC_EXP_STC_SUBARRAY), CString("なし"));
    // The window keeps its edges inclusive, so a chip w wide ends at w - 1.
    EXPECT_EQ(CRect(d->m_nX1, d->m_nY1, d->m_nX2, d->m_nY2), CRect(0, 0, w - 1, h - 1));
    CRect image;
    d->GetImageRect(&image);
    // With the sub-array switched off the window reports no image rectangle, although its edges
    // hold the whole chip.
    EXPECT_TRUE(image.IsRectEmpty());

    // The whole chip as a sub-array is read whole, its last column and row included.
    AfxTestWhenModal([](CWnd* sub) {
        AfxTestClick(sub, CDlgExposureSubarray::IDC_SUB_CHK_SUBARRAY);
        AfxTestClick(sub, IDOK);
    });
    AfxTestClick(d, Exp::IDC_EXP_BTN_SUBARRAY);
    AfxTestSetText(d, Exp::IDC_EXP_EDT_TIME, "0.2");
    AfxTestSetText(d, Exp::IDC_EXP_EDT_COUNT, "1");
    boxes.clear();
    Start(d);
    EXPECT_TRUE(boxes.empty()) << (boxes.empty() ? "" : boxes[0].GetString());
    // The exposure takes an exclusive right and bottom, so the inclusive 0 to w - 1 must be sent
    // as 0 to w. Without the added one the last column and row would be missing.
    const CRect sent = d->m_Shot.m_Exposure.m_rcImage;
    EXPECT_TRUE(sent == CRect(0, 0, w, h)) << sent.right << " x " << sent.bottom;
    ASSERT_TRUE(WaitIdle());
    EXPECT_EQ(Frames(), 1);
}

TEST_F(ExposureWindow, AShortSeriesWithAutoSaveStartsFromTheWindow)
{
    ConnectEmulated();
    const char* section = CDlgExposureAutoSave::kSection;
    CRegistry::Write(section, "AutoGenerating", 1, CRegistry::flag);
    CRegistry::Write(section, "AutoSave", 1, CRegistry::flag);
    CRegistry::Write(section, "QuietMode", 1, CRegistry::flag);
    // The options are written before the window opens, because it shows them as soon as it is
    // made.
    CRegistry::Write(section, "Path", "/tmp");
    CWnd* d = Open();
    EXPECT_EQ(AfxTestText(d, Exp::IDC_EXP_STC_AUTOSAVE), CString("表示せず保存"));
    AfxTestSetText(d, Exp::IDC_EXP_EDT_TIME, "0.1");
    AfxTestSetText(d, Exp::IDC_EXP_EDT_COUNT, "3");
    Start(d);
    // Checked right after the click: the option has to be in the shot with which the series was
    // started.
    EXPECT_EQ(dialog->m_Shot.m_Exposure.m_bAutoSave, 1);
    ASSERT_TRUE(WaitIdle());
    // The frames still arrive at the main window, though they are saved without being shown.
    EXPECT_EQ(Frames(), 3);
    EXPECT_TRUE(boxes.empty());
}

// ---- the scheduled entry

class ScheduledEntry : public ExposureWindow {
protected:
    // Sets the time and the number of frames; everything else keeps the shot's defaults.
    static CCatShot Line(double seconds, int frames)
    {
        CCatShot shot;
        shot.m_Exposure.m_dExpTime = seconds;
        shot.m_Exposure.m_nRepeat = frames;
        return shot;
    }
    static double NowJd()
    {
        tagADATE now{};
        // The zone offset of zero gives universal time, which matches the start times the batches
        // hold.
        GetNowDate(&now, 0.0);
        return GetJd(&now);
    }
};

using Sched = CDlgExposureSched;

TEST_F(ScheduledEntry, OneLineOpensInEditingAndATimeTomorrowComesBackIntoTheBatch)
{
    ConnectEmulated();
    CCatBatch batch;
    CCatShot line = Line(20.0, 4);
    batch.Add(&line);
    batch.m_bStartTime = 1;
    // Julian dates count days, so adding 1.0 is the same time tomorrow.
    batch.m_dStartJd = NowJd() + 1.0;
    batch.m_bAutoGuiding = 1;
    batch.m_strInfo = "M42";
    CSchedTimeFields tomorrow;
    // Runs the same conversion as the dialog's fields, local zone included, so the expected year
    // is right even on the last day of December.
    tomorrow.FromBatch(batch, GetTimezone());

    Sched dlg(cat.get(), nullptr);
    dlg.SetBatchData(&batch);
    AfxTestWhenModal([&](CWnd* d) {
        EXPECT_EQ(AfxTestText(d, Exp::IDC_EXP_CHK_EDITBATCH).IsEmpty(), false);
        EXPECT_EQ(static_cast<CButton*>(d->GetDlgItem(Exp::IDC_EXP_CHK_EDITBATCH))->GetCheck(), BST_CHECKED);
        EXPECT_EQ(AfxTestText(d, Exp::IDC_EXP_EDT_TIME), CString("20"));
        EXPECT_EQ(AfxTestText(d, Sched::IDC_SCH_STC_TARGET), CString("M42"));
        CString year;
        year.Format("%d", tomorrow.m_nValue[CSchedTimeFields::Year]);
        EXPECT_EQ(AfxTestText(d, Sched::IDC_SCH_EDT_YEAR), year) << "this year is within the fields' range";
        EXPECT_TRUE(Enabled(d, Sched::IDC_SCH_EDT_DAY));
        EXPECT_FALSE(Enabled(d, Exp::IDC_EXP_BTN_DELBATCH)) << "a single line stays";
        // A batch of one line opens with editing on, so typing here changes the line with no click
        // on the edit box.
        AfxTestSetText(d, Exp::IDC_EXP_EDT_COUNT, "6");  // edits the line directly
        AfxTestClick(d, IDOK);
    });
    ASSERT_EQ(dlg.DoModal(), IDOK);
    EXPECT_TRUE(boxes.empty());
    const CCatBatch& out = *dlg.GetBatchData();
    ASSERT_EQ(out.GetSize(), 1);
    EXPECT_EQ(out.GetAt(0).m_Exposure.m_nRepeat, 6);
    EXPECT_EQ(out.m_bStartTime, 1);
    // The start passes through separate date and time fields, so it may come back rounded; 1 /
    // 86400 of a day allows one second.
    EXPECT_NEAR(out.m_dStartJd, batch.m_dStartJd, 1.0 / 86400.0);
    EXPECT_EQ(out.m_bAutoGuiding, 1) << "the shared box brings the flag back";
}

TEST_F(ScheduledEntry, APastStartIsRefusedOnlyWhenTheTimeIsGiven)
{
    ConnectEmulated();
    CCatBatch batch;
    for (double s : {5.0, 10.0}) {
        CCatShot line = Line(s, 1);
        batch.Add(&line);
    }
    // Two days ago, but with the start-time flag left off, so the dialog opens with the time
    // fields greyed.
    batch.m_dStartJd = NowJd() - 2.0;
    Sched dlg(cat.get(), nullptr);
    dlg.SetBatchData(&batch);
    AfxTestWhenModal([&](CWnd* d) {
        EXPECT_EQ(static_cast<CButton*>(d->GetDlgItem(Exp::IDC_EXP_CHK_EDITBATCH))->GetCheck(), BST_UNCHECKED);
        EXPECT_EQ(AfxTestText(d, Exp::IDC_EXP_EDT_TIME), CString("5")) << "the first line is in the form";
        EXPECT_TRUE(Enabled(d, Exp::IDC_EXP_BTN_DELBATCH));
        EXPECT_FALSE(Enabled(d, Sched::IDC_SCH_EDT_YEAR));
        // Ticking the box makes the past start count, and the same OK is refused below.
        AfxTestClick(d, Sched::IDC_SCH_CHK_TIME);
        ASSERT_TRUE(Enabled(d, Sched::IDC_SCH_EDT_YEAR));
        // The year is held between 2004 and 2099: 2100 typed becomes 2099, and one press down from
        // 2004 changes nothing.
        AfxTestSetText(d, Sched::IDC_SCH_EDT_YEAR, "2100");
        EXPECT_EQ(AfxTestText(d, Sched::IDC_SCH_EDT_YEAR), CString("2099"));
        AfxTestSetText(d, Sched::IDC_SCH_EDT_YEAR, "2004");
        AfxTestSpin(d, Sched::IDC_SCH_SPN_YEAR, -1);
        EXPECT_EQ(AfxTestText(d, Sched::IDC_SCH_EDT_YEAR), CString("2004"));
        // The refusal leaves the dialog open, so the step can correct the entry and press OK
        // again.
        AfxTestClick(d, IDOK);
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0], CString("指定した時刻はすでに過ぎています。"));
        AfxTestClick(d, Sched::IDC_SCH_CHK_TIME);  // no time given: the same start is no longer refused
        AfxTestClick(d, IDOK);
    });
    ASSERT_EQ(dlg.DoModal(), IDOK);
    // Still the one box from the first OK: the second passed without a word once the time was
    // unticked.
    EXPECT_EQ(boxes.size(), 1u);
    EXPECT_EQ(dlg.GetBatchData()->m_bStartTime, 0);
    EXPECT_EQ(dlg.GetBatchData()->GetSize(), 2);
}

TEST_F(ScheduledEntry, GotoOnlyLocksTheForm)
{
    ConnectEmulated();
    CCatBatch batch;
    CCatShot line = Line(5.0, 1);
    batch.Add(&line);
    Sched dlg(cat.get(), nullptr);
    dlg.SetBatchData(&batch);
    AfxTestWhenModal([&](CWnd* d) {
        EXPECT_FALSE(Enabled(d, Sched::IDC_SCH_CHK_MATCHING)) << "no telescope";
        // With goto only there is nothing to expose, so the controls checked on the next line must
        // be locked.
        AfxTestClick(d, Sched::IDC_SCH_CHK_GOTO_ONLY);
        for (int id : {4022, 4006, 4025, 4202, 4183}) EXPECT_FALSE(Enabled(d, id)) << id;
        AfxTestClick(d, IDOK);
    });
    ASSERT_EQ(dlg.DoModal(), IDOK);
    // The goto-only choice travels in this member of the batch, whatever its name suggests, so it
    // must not be reused for anything else.
    EXPECT_EQ(dlg.GetBatchData()->m_nReserved, 1);
}

}  // namespace
