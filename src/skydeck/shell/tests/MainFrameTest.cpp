/*
 * Tests the main frame's status line and its way of stopping camera work. Progress arrives as
 * window messages and is checked in the pane texts and in the pixels of the gauge pane; posted
 * reports show up only after processEvents, sent ones at once. For the camera, FakeJobs supplies
 * callbacks over its own flags, CTestMainFrame hands them to the frame, and a fired chart timer
 * makes the frame look for Esc and ask whether to abort. Key states outlast a single test, so the
 * fixture clears them at the end.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QStatusBar>
#include <QTest>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "App.h"
#include "Cat.h"
#include "CameraJobAbort.h"
#include "CcdGuideProgress.h"
#include "Dc.h"
#include "DlgCcdAbort.h"
#include "TestControls.h"
#include "Keys.h"
#include "MainFrame.h"
#include "MsgBox.h"
#include "ProgressSend.h"
#include "Resources.h"
#include "VelImage.h"
#include "VelMessages.h"

namespace {

constexpr COLORREF kBlue = RGB(0, 0, 255);
// Set as the gauge's clear colour in SetUp, so the expected pixels do not depend on the desktop's
// colours.
constexpr COLORREF kFace = RGB(200, 200, 200);

// The three jobs as a fake controller: which are busy, and what was stopped with which transfer flag.
struct FakeJobs {
    // Index 0 is the exposure, 1 the batch and 2 the sequence; Jobs() and Stop() rely on this
    // order.
    bool busy[3] = {false, false, false};
    std::vector<std::string> stopped;
    // The callbacks hold this and read the flags when called, so a job ended in the meantime is
    // seen as idle. The FakeJobs object has to outlive the returned callbacks.
    CameraJobs Jobs()
    {
        return {[this] { return busy[0] ? 1 : 0; }, [this] { return busy[1] ? 1 : 0; },
                [this] { return busy[2] ? 1 : 0; },
                [this](int t) { Stop("exposure", t, 0); }, [this](int t) { Stop("batch", t, 1); },
                [this](int t) { Stop("sequence", t, 2); }};
    }
    // Notes the stop as, for example, "batch+transfer" when the transfer flag is set and as
    // "batch" when it is not, then marks the job idle.
    void Stop(const char* what, int transfer, int index)
    {
        stopped.push_back(std::string(what) + (transfer ? "+transfer" : ""));
        busy[index] = false;
        if (index == 0 && endsBatchWithExposure) busy[1] = false;
    }
    // Makes stopping the exposure end the batch as well, for the case where one answer settles two
    // jobs.
    bool endsBatchWithExposure = false;
};

class CTestMainFrame : public CMainFrame {
public:
    // Not owned. While it is null the frame gets a CameraJobs without callbacks.
    FakeJobs* jobs = nullptr;
    CameraJobs GetCameraJobs() override { return jobs ? jobs->Jobs() : CameraJobs{}; }
};

class MainFrameTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        app = std::make_unique<CWinApp>("Orbivane");
        frame = new CTestMainFrame;
        ASSERT_TRUE(frame->LoadFrame(0));
        app->m_pMainWnd = frame;
        frame->SetGaugeClearColor(kFace);
        frame->ShowWindow(SW_SHOW);
        frame->MoveWindow(0, 0, 1200, 700);
    }
    void TearDown() override
    {
        // A key press left over from one test would otherwise be seen by the timer of the next.
        AfxTestClearKeyStates();
        if (IsWindow(frame)) frame->DestroyWindow();
        app.reset();
    }
    CString Pane(int i) { return frame->GetStatusBar().GetPaneText(i); }
    // Draws the gauge pane into a picture, so the tests see the painted blocks and not just the
    // stored percentage.
    QImage GaugePicture() { return frame->GetStatusBar().GetPaneWidget(CMainFrame::PANE_GAUGE)->grab().toImage(); }
    LRESULT Gauge(WPARAM code, LPARAM value) { return frame->SendMessage(WM_STATUS_BAR_GAUGE, code, value); }
    // The text travels as a bare pointer. That works here because the literals last for the whole
    // run and SendMessage returns after the message has been handled.
    static LPARAM Text(const char* t) { return reinterpret_cast<LPARAM>(t); }
    std::unique_ptr<CWinApp> app;
    CTestMainFrame* frame = nullptr;
};

TEST_F(MainFrameTest, PaneWidthsFollowTheFrameWidth)
{
    struct Case { int width, camera, gauge; };
    // The camera panes take a sixth of the width but at least 160: 1200 gives 200, while 600 would
    // give 100 and is raised to 160. The gauge takes a quarter, rounded down: 961 gives 240.
    const Case cases[] = {{1200, 200, 300}, {600, 160, 150}, {961, 160, 240}};
    // The rule reads the whole window rectangle, frame included.
    CRect window;
    frame->GetWindowRect(&window);
    // SetUp asked for a width of 1200, so what the window measures beyond that is its border.
    // Taking it off each request makes the outer width come out exactly as in the table.
    const int border = window.Width() - 1200;
    for (const Case& c : cases) {
        frame->MoveWindow(0, 0, c.width - border, 500);
        frame->GetWindowRect(&window);
        ASSERT_EQ(window.Width(), c.width);
        for (int pane : {1, 2, 3}) {
            UINT id = 0, style = 0;
            int width = 0;
            frame->GetStatusBar().GetPaneInfo(pane, id, style, width);
            EXPECT_EQ(width, pane == 3 ? c.gauge : c.camera) << c.width << " pane " << pane;
        }
    }
}

TEST_F(MainFrameTest, GaugeBlocksFromTheMessages)
{
    // Text put into the gauge pane beforehand, so that its removal by the init message can be
    // seen.
    frame->SetPaneText(CMainFrame::PANE_GAUGE, "倍率 100%", TRUE);
    EXPECT_EQ(Gauge(PROGRESS_INIT, Text("読み込み中")), 0);
    EXPECT_EQ(Pane(0), CString("読み込み中"));
    EXPECT_EQ(Pane(3), CString(""));
    QImage g = GaugePicture();
    const int mid = g.height() / 2;
    EXPECT_EQ(AfxFromQColor(g.pixelColor(g.width() / 2, mid)), kFace) << "init clears the gauge";

    Gauge(PROGRESS_POS, 50);
    EXPECT_EQ(frame->GetLastGaugePercent(), 50);
    g = GaugePicture();
    EXPECT_EQ(AfxFromQColor(g.pixelColor(5, mid)), kBlue);
    EXPECT_EQ(AfxFromQColor(g.pixelColor(g.width() - 10, mid)), kFace);

    // Percentages are limited to 0 to 100, so 150 is stored as 100 and -5 as 0.
    Gauge(PROGRESS_POS, 150);
    EXPECT_EQ(frame->GetLastGaugePercent(), 100);
    Gauge(PROGRESS_POS, -5);
    EXPECT_EQ(frame->GetLastGaugePercent(), 0);
    g = GaugePicture();
    bool farBlue = false;
    // Looks at a strip and not at one pixel, since a single position might fall into a gap between
    // blocks or into the unpainted rest at the right end.
    for (int x = g.width() - 20; x < g.width() - 1; ++x) farBlue |= AfxFromQColor(g.pixelColor(x, mid)) == kBlue;
    EXPECT_TRUE(farBlue) << "a smaller percentage leaves the blocks already painted";

    Gauge(PROGRESS_MSG, Text("画像処理中"));
    EXPECT_EQ(Pane(0), CString("画像処理中"));
    Gauge(PROGRESS_END, 0);
    // The plain end message brings back the idle text from the resources; PROGRESS_END2 below
    // brings its own text instead.
    CString idle;
    LoadString(AFX_IDS_IDLEMESSAGE, idle);
    EXPECT_EQ(Pane(0), idle);
    EXPECT_EQ(AfxFromQColor(GaugePicture().pixelColor(5, mid)), kFace) << "the end clears the gauge";
    Gauge(PROGRESS_END2, Text("完了"));
    EXPECT_EQ(Pane(0), CString("完了"));
    // An unknown code is answered with 0 as well.
    EXPECT_EQ(Gauge(99, 0), 0);
}

TEST_F(MainFrameTest, TheGaugeFollowsAnImageOperationOnAWorkerAndTheController)
{
    // A long image operation reports from its worker thread: the reports are posted and keep their order.
    CVelImage image(-32, 64, 64, 1, 1.0, 0.0, 1, frame->GetSafeHwnd(), nullptr);
    std::thread worker([&] {
        image.ShowProgressInit(1, "画像処理中", 200);
        image.ShowProgress(50);
        image.ShowProgress(70);
    });
    // After the join the worker's reports are all in the queue; processEvents then delivers them
    // on this thread, the one that owns the windows.
    worker.join();
    QCoreApplication::processEvents();
    EXPECT_EQ(Pane(0), CString("画像処理中"));
    // The reports add up: 50 + 70 = 120 of the 200 announced at the start is 60%. Taken as a
    // position, 70 of 200 would give 35.
    EXPECT_EQ(frame->GetLastGaugePercent(), 60);
    image.ShowProgressEnd();
    QCoreApplication::processEvents();
    EXPECT_EQ(AfxFromQColor(GaugePicture().pixelColor(5, GaugePicture().height() / 2)), kFace);

    // The controller posts to its owner, the main frame.
    CCat* cat = frame->m_pCat;
    ASSERT_NE(cat, nullptr);
    cat->ShowProgressInit(1, "撮影中", 0, 1, nullptr);
    cat->ShowProgress(30);
    QCoreApplication::processEvents();
    EXPECT_EQ(Pane(0), CString("撮影中"));
    EXPECT_EQ(frame->GetLastGaugePercent(), 30);
    cat->ShowProgressEnd(nullptr);
}

TEST_F(MainFrameTest, DrawGaugeBlocksAlternatesBlocksAndGaps)
{
    QImage img(100, 4, QImage::Format_RGB32);
    struct Case { int percent; std::vector<std::pair<int, COLORREF>> pixels; };
    const COLORREF white = RGB(255, 255, 255);
    // Blocks are 10 pixels wide with gaps of 2, painted in whole steps of 12. At 50% four steps
    // fit and end at 48; at 100% eight fit and end at 96. At 5% there is no room for a step, and a
    // short block of 5 pixels is painted.
    const Case cases[] = {
        {0, {{0, white}}},
        {5, {{0, kBlue}, {4, kBlue}, {5, white}}},
        {50, {{9, kBlue}, {10, kFace}, {11, kFace}, {12, kBlue}, {47, kFace}, {48, white}}},
        {100, {{84, kBlue}, {93, kBlue}, {94, kFace}, {95, kFace}, {96, white}, {99, white}}},
    };
    for (const Case& c : cases) {
        // White differs from both the block and the gap colour, so pixels that were not painted
        // can be told from gaps.
        img.fill(Qt::white);
        {
            // The inner scope ends the device context before the pixels are read.
            CDC dc;
            ASSERT_TRUE(dc.AttachImage(&img));
            frame->DrawGaugeBlocks(&dc, CRect(0, 0, 100, 4), c.percent);
        }
        for (const auto& [x, colour] : c.pixels)
            EXPECT_EQ(AfxFromQColor(img.pixelColor(x, 2)), colour) << c.percent << "% at " << x;
    }
}

TEST_F(MainFrameTest, MatchingPhasesStartTheirGaugeOnce)
{
    frame->SendMessage(WM_MATCH_DETECT, 30, 0);
    EXPECT_EQ(frame->m_nMatchPhase, 1);
    EXPECT_EQ(Pane(0), CString("恒星検出中..."));
    EXPECT_EQ(frame->GetLastGaugePercent(), 30);
    // The first message of another phase sets its text and starts the gauge afresh, so 10 is
    // accepted after 30.
    frame->SendMessage(WM_MATCH_PAIR, 10, 0);
    EXPECT_EQ(frame->m_nMatchPhase, 2);
    EXPECT_EQ(Pane(0), CString("画像ﾏｯﾁﾝｸﾞ中..."));
    EXPECT_EQ(frame->GetLastGaugePercent(), 10) << "a new phase starts its gauge again";
    frame->SendMessage(WM_MATCH_FINE, 100, 0);
    EXPECT_EQ(Pane(0), CString("詳細位置照合中..."));
    EXPECT_EQ(frame->m_nMatchPhase, 3) << "the phase stays after the end";
}

TEST_F(MainFrameTest, GuideProgressWithoutAGuideWindowLeavesNoTextBehind)
{
    CCcdGuideProgress progress(frame);
    progress.Start(1, "ガイド開始", 100);
    progress.Value(10);
    progress.Message("星を探しています");
    progress.End("終了");
    QCoreApplication::processEvents();
    // Each text posted is counted until it is taken. With no guide window to show them, the frame
    // still has to release them, or the count stays above zero.
    EXPECT_EQ(CCcdGuideProgress::PendingTexts(), 0);
}

TEST(CameraJobAbort, EachBusyJobIsAskedInOrderAndStoppedWithItsAnswer)
{
    struct Answer { INT_PTR result; BOOL transfer; };
    struct Case {
        const char* what;
        bool busy[3];
        bool exposureEndsBatch;
        std::vector<Answer> answers;
        std::vector<std::string> stopped;
    };
    // The busy flags have to be read just before each question. In the last case stopping the
    // exposure clears the batch flag, so one answer is enough. In the third, cancel ignores the
    // transfer flag it came with and the batch is still asked about.
    const Case cases[] = {
        {"nothing busy", {false, false, false}, false, {}, {}},
        {"all three, all stopped", {true, true, true}, false,
         {{IDOK, TRUE}, {IDOK, FALSE}, {IDOK, TRUE}}, {"exposure+transfer", "batch", "sequence+transfer"}},
        {"cancel leaves that job", {true, true, false}, false, {{IDCANCEL, TRUE}, {IDOK, FALSE}}, {"batch"}},
        {"a stopped exposure that ended its batch is not asked about", {true, true, false}, true,
         {{IDOK, FALSE}}, {"exposure"}},
    };
    for (const Case& c : cases) {
        FakeJobs jobs;
        std::copy(std::begin(c.busy), std::end(c.busy), jobs.busy);
        jobs.endsBatchWithExposure = c.exposureEndsBatch;
        size_t asked = 0;
        const int questions = AskAndAbortCameraJobs(jobs.Jobs(), [&](BOOL* transfer) -> INT_PTR {
            // A question too many is cancelled without reading past the answers; the returned
            // count then differs from the table and the test fails.
            if (asked >= c.answers.size()) return IDCANCEL;
            *transfer = c.answers[asked].transfer;
            return c.answers[asked++].result;
        });
        EXPECT_EQ(static_cast<size_t>(questions), c.answers.size()) << c.what;
        EXPECT_EQ(jobs.stopped, c.stopped) << c.what;
    }
}

TEST_F(MainFrameTest, EscIsLookedForOnEveryTickAndAskedOncePerPress)
{
    FakeJobs jobs;
    jobs.busy[1] = true;
    frame->jobs = &jobs;
    int questions = 0;
    // Takes the place of the abort dialog, so the test can count the questions and act while one
    // is open.
    frame->m_askAbort = [&](BOOL* transfer) -> INT_PTR {
        ++questions;
        // A nested tick must not ask again; if it did, the count below would exceed 1.
        AfxTestFireTimer(frame, CMainFrame::TIMER_CHART);  // a tick while the question is open
        *transfer = TRUE;
        return IDCANCEL;
    };
    EXPECT_TRUE(AfxTestFireTimer(frame, CMainFrame::TIMER_CHART)) << "the chart clock ticks from the start";
    EXPECT_EQ(questions, 0) << "no Esc, no question";
    // The key is up again before the tick, so the frame has to notice that it was pressed since
    // the last look, not that it is held down.
    AfxTestSetKeyState(VK_ESCAPE, TRUE);
    AfxTestSetKeyState(VK_ESCAPE, FALSE);
    AfxTestFireTimer(frame, CMainFrame::TIMER_CHART);
    EXPECT_EQ(questions, 1);
    AfxTestFireTimer(frame, CMainFrame::TIMER_CHART);
    EXPECT_EQ(questions, 1) << "the press was used up";
    EXPECT_TRUE(jobs.stopped.empty()) << "cancel leaves the series running";

    jobs.busy[1] = false;
    AfxTestSetKeyState(VK_ESCAPE, TRUE);
    AfxTestSetKeyState(VK_ESCAPE, FALSE);
    AfxTestFireTimer(frame, CMainFrame::TIMER_CHART);
    EXPECT_EQ(questions, 1) << "Esc while nothing runs asks nothing";
}

TEST_F(MainFrameTest, EscDuringASeriesStopsItThroughTheAbortQuestionWithOrWithoutTransfer)
{
    // Here the real dialog opens: its read button stops the series with transfer, OK stops it
    // without, and Cancel lets it run.
    const struct {
        int button;
        std::vector<std::string> stopped;
    } cases[] = {{CDlgCcdAbort::IDC_ABO_BTN_READ, {"batch+transfer"}}, {IDOK, {"batch"}}, {IDCANCEL, {}}};
    for (const auto& c : cases) {
        FakeJobs jobs;
        jobs.busy[1] = true;  // a series of exposures runs
        frame->jobs = &jobs;
        // Declared inside the loop, so a caption from the pass before cannot stand in for a dialog
        // that did not open.
        CString caption;
        AfxTestWhenModal([&](CWnd* dialog) {
            dialog->GetWindowText(caption);
            AfxTestClick(dialog, c.button);
        });
        AfxTestSetKeyState(VK_ESCAPE, TRUE);
        AfxTestSetKeyState(VK_ESCAPE, FALSE);
        AfxTestFireTimer(frame, CMainFrame::TIMER_CHART);
        EXPECT_EQ(caption, CString("撮像の中止")) << c.button;
        EXPECT_EQ(jobs.stopped, c.stopped) << c.button;
        // jobs ends with this pass, so the frame must not keep the pointer.
        frame->jobs = nullptr;
    }
}

}  // namespace
