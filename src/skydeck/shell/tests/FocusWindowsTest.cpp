// The main frame's focus windows: made with the frame and linked, the focus command, a colour scheme change
// while they stand and frames run, the hide when a camera goes, and the matching-settings and Polaris commands.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <set>

#include <QApplication>
#include <QPointer>
#include <QWidget>

#include "App.h"
#include "Cat.h"
#include "CcdRecords.h"
#include "CmdTarget.h"
#include "CtrlPole.h"
#include "DlgCcdFocus.h"
#include "DlgCcdFocusHistory.h"
#include "DlgPole.h"
#include "MainFrame.h"
#include "MsgBox.h"
#include "Registry.h"
#include "SysColors.h"
#include "TestControls.h"
#include "UiInbox.h"
#include "VelMessages.h"
#include "WaitUntil.h"

namespace {

class FocusWindows : public ::testing::Test {
protected:
    void SetUp() override
    {
        AfxSetMessageBoxResponder([](const AfxMessageBoxCall&) { return IDOK; });
        CRegistry::Write("CcdEmulation", "Emulation", 1);
        app = std::make_unique<CWinApp>("Orbivane");
        frame = new CMainFrame;
        ASSERT_TRUE(frame->LoadFrame(0));
        app->m_pMainWnd = frame;
        ASSERT_NE(frame->m_pCat, nullptr);
        cat = frame->m_pCat;
        cat->SetShowMsgBox(0);
    }
    void TearDown() override
    {
        if (cat->CcdIsConnected(0)) cat->CcdDisconnect(0);
        if (IsWindow(frame)) frame->DestroyWindow();
        app.reset();
        AfxSetMessageBoxResponder({});
    }
    BOOL Enabled(UINT id)
    {
        CCmdUI ui;
        ui.m_nID = id;
        ui.DoUpdate(frame, TRUE);
        return ui.m_bEnabled;
    }
    bool Shown(CWnd* w) { return w && w->GetSafeHwnd() && w->IsWindowVisible(); }

    std::unique_ptr<CWinApp> app;
    CMainFrame* frame = nullptr;
    CCat* cat = nullptr;
};

TEST_F(FocusWindows, FocusCommandShowsTheWindowAndADisconnectHidesItWithItsHistory)
{
    ASSERT_NE(frame->m_pDlgFocus, nullptr);
    ASSERT_NE(frame->m_pDlgFocusHistory, nullptr);
    EXPECT_EQ(frame->m_pDlgFocus->GetSafeHwnd(), nullptr) << "no window before it is first shown";
    EXPECT_FALSE(Enabled(CMainFrame::ID_CCD_FOCUS)) << "no camera";

    ASSERT_EQ(cat->CcdConnect(0, CCD_TYPE_NIL, CCD_PORT_USB1), 1);
    EXPECT_TRUE(Enabled(CMainFrame::ID_CCD_FOCUS));
    frame->SendMessage(WM_COMMAND, CMainFrame::ID_CCD_FOCUS, 0);
    ASSERT_TRUE(Shown(frame->m_pDlgFocus));
    // The history button opens the linked history window.
    AfxTestClick(frame->m_pDlgFocus, CDlgCcdFocus::IDC_HISTORY);
    EXPECT_TRUE(Shown(frame->m_pDlgFocusHistory));

    // A colour scheme change leaves the windows standing; a hidden one stays hidden.
    frame->SendMessage(WM_COMMAND, CMainFrame::ID_RED_STYLE, 0);
    EXPECT_TRUE(Shown(frame->m_pDlgFocus));
    EXPECT_TRUE(Shown(frame->m_pDlgFocusHistory));
    frame->SendMessage(WM_COMMAND, CMainFrame::ID_RED_STYLE, 0);

    frame->SendMessage(WM_CAT_EVENT, CAT_EVENT_DISCONNECTED, MAKELPARAM(1, 0));
    EXPECT_FALSE(Shown(frame->m_pDlgFocus));
    EXPECT_FALSE(Shown(frame->m_pDlgFocusHistory));
    frame->SendMessage(WM_COMMAND, CMainFrame::ID_BLACK_STYLE, 0);
    EXPECT_FALSE(Shown(frame->m_pDlgFocus));
    frame->SendMessage(WM_COMMAND, CMainFrame::ID_BLACK_STYLE, 0);
}

TEST_F(FocusWindows, AutoLevelsStayWithinTheCamerasRange)
{
    CRegistry::Write("Ccd", "EmulationReadDataWaitTime", 0.0);
    ASSERT_EQ(cat->CcdConnect(0, CCD_TYPE_NIL, CCD_PORT_USB1), 1);
    frame->SendMessage(WM_COMMAND, CMainFrame::ID_CCD_FOCUS, 0);
    CDlgCcdFocus* focus = frame->m_pDlgFocus;
    ASSERT_TRUE(Shown(focus));
    AfxTestSetText(focus, CDlgCcdFocus::IDC_TIME, "0.1");
    AfxTestClick(focus, CDlgCcdFocus::IDC_SHOOT_ONCE);
    ASSERT_TRUE(WaitUntil([&] {
        fw::DrainUiInbox();
        return !cat->IsBusy() && !AfxTestText(focus, CDlgCcdFocus::IDC_PEAK).IsEmpty();
    }, 20000)) << "a focus frame";
    AfxTestClick(focus, CDlgCcdFocus::IDC_LEVEL_AUTO);
    // The emulated camera gives 16-bit words: 0 .. 65535.
    const int low = std::atoi(AfxTestText(focus, CDlgCcdFocus::IDC_LEVEL_MIN));
    const int high = std::atoi(AfxTestText(focus, CDlgCcdFocus::IDC_LEVEL_MAX));
    EXPECT_GE(low, 0);
    EXPECT_LE(high, 65535);
    EXPECT_LT(low, high);
    EXPECT_EQ(focus->GetLevelMin(), low);
    EXPECT_EQ(focus->GetLevelMax(), high);
}

// Counts the paints of every widget of the windows watched, from the moment it is made.
class PaintWatch : public QObject {
public:
    explicit PaintWatch(std::initializer_list<CWnd*> windows)
    {
        for (CWnd* w : windows) {
            QWidget* top = w->GetWidget();
            watched.push_back(top);
            for (QWidget* child : top->findChildren<QWidget*>()) watched.push_back(child);
        }
        for (const QPointer<QWidget>& w : watched) w->installEventFilter(this);
    }
    ~PaintWatch() override
    {
        for (const QPointer<QWidget>& w : watched)
            if (w) w->removeEventFilter(this);
    }
    // The widgets showing some of themselves that have not painted since the watch began (the hidden telescope
    // panel's controls lie beyond the window's edge).
    QStringList Unpainted() const
    {
        QStringList names;
        for (const QPointer<QWidget>& w : watched)
            if (w && w->isVisible() && !w->visibleRegion().isEmpty() && !painted.count(w.data()))
                names << QStringLiteral("%1 (%2)").arg(w->objectName(), w->metaObject()->className());
        return names;
    }

protected:
    bool eventFilter(QObject* o, QEvent* e) override
    {
        if (e->type() == QEvent::Paint) painted.insert(o);
        return false;
    }

private:
    std::vector<QPointer<QWidget>> watched;
    std::set<QObject*> painted;
};

// A switch of the night style through its commands while focus frames run, in every direction (on from the
// ordinary look, straight to the other style, off again): the frames go on, the form keeps what was typed and
// chosen, the picture keeps its frame, and the focus window and its history repaint whole in the new colours
// at once. Each switch comes while the worker reads a frame into the window's image (the window has let go of
// its frame), where re-initialising the window emptied that image under the worker.
TEST_F(FocusWindows, AStyleSwitchWhileFocusFramesRunKeepsTheFramesAndTheFormAndRepaintsEverything)
{
    CRegistry::Write("Ccd", "EmulationReadDataWaitTime", 0.02);
    ASSERT_EQ(cat->CcdConnect(0, CCD_TYPE_NIL, CCD_PORT_USB1), 1);
    frame->SendMessage(WM_COMMAND, CMainFrame::ID_CCD_FOCUS, 0);
    CDlgCcdFocus* focus = frame->m_pDlgFocus;
    ASSERT_TRUE(Shown(focus));
    AfxTestClick(focus, CDlgCcdFocus::IDC_HISTORY);
    CDlgCcdFocusHistory* history = frame->m_pDlgFocusHistory;
    ASSERT_TRUE(Shown(history));
    AfxTestSetText(focus, CDlgCcdFocus::IDC_TIME, "0.3");
    ASSERT_TRUE(AfxTestSelect(focus, CDlgCcdFocus::IDC_CENTER, 1)) << "中央 256";
    ASSERT_TRUE(AfxTestClick(focus, IDOK)) << "開始";
    ASSERT_TRUE(focus->IsContinuous());
    auto center = [&] { return static_cast<CComboBox*>(focus->GetDlgItem(CDlgCcdFocus::IDC_CENTER))->GetCurSel(); };

    const struct {
        UINT command;
        int active;  // the night style in force after it: -1 none
    } switches[] = {{CMainFrame::ID_BLACK_STYLE, 1}, {CMainFrame::ID_RED_STYLE, 0}, {CMainFrame::ID_BLACK_STYLE, 1},
                    {CMainFrame::ID_BLACK_STYLE, -1}, {CMainFrame::ID_RED_STYLE, 0}, {CMainFrame::ID_RED_STYLE, -1}};
    for (const auto& sw : switches) {
        SCOPED_TRACE(testing::Message() << "command " << sw.command << " to style " << sw.active);
        const int before = history->GetDataSize();
        // The next frame is on its way into the window's image.
        ASSERT_TRUE(WaitUntil([&] { return !focus->HasFrame(); }, 60000)) << "the worker takes the next frame";
        PaintWatch watch{focus, history};
        frame->SendMessage(WM_COMMAND, sw.command, 0);
        QApplication::processEvents();
        EXPECT_TRUE(watch.Unpainted().isEmpty()) << "not repainted: " << watch.Unpainted().join(", ").toStdString();
        const COLORREF face = GetSysColor(COLOR_BTNFACE);
        for (CWnd* w : {static_cast<CWnd*>(focus), static_cast<CWnd*>(history)})
            EXPECT_EQ(AfxFromQColor(w->GetWidget()->palette().color(QPalette::Window)), face);
        EXPECT_EQ(sw.active >= 0, AfxSysColorsChanged() == TRUE);
        EXPECT_TRUE(Shown(focus));
        EXPECT_TRUE(Shown(history));
        EXPECT_TRUE(focus->IsContinuous()) << "the frames go on";
        EXPECT_EQ(AfxTestText(focus, CDlgCcdFocus::IDC_TIME), CString("0.3"));
        EXPECT_EQ(center(), 1);
        ASSERT_TRUE(WaitUntil([&] { return history->GetDataSize() >= before + 2 && focus->HasFrame(); }, 60000))
            << "frames come after the switch";
        EXPECT_EQ(focus->GetFrame().GetWidth(), 256) << "still the middle 256 read out";
    }
    ASSERT_TRUE(AfxTestClick(focus, IDOK)) << "停止";
    EXPECT_TRUE(WaitUntil([&] { return !cat->IsBusy(); }, 60000));
}

// The focus command while frames run (the window shown again, or opened again after it was closed with its
// frames still running) leaves the frames, the picture and the form as they are.
TEST_F(FocusWindows, TheFocusCommandWhileFramesRunKeepsThem)
{
    CRegistry::Write("Ccd", "EmulationReadDataWaitTime", 0.02);
    ASSERT_EQ(cat->CcdConnect(0, CCD_TYPE_NIL, CCD_PORT_USB1), 1);
    frame->SendMessage(WM_COMMAND, CMainFrame::ID_CCD_FOCUS, 0);
    CDlgCcdFocus* focus = frame->m_pDlgFocus;
    AfxTestSetText(focus, CDlgCcdFocus::IDC_TIME, "0.2");
    ASSERT_TRUE(AfxTestClick(focus, IDOK)) << "開始";
    for (int round = 0; round < 4; ++round) {
        SCOPED_TRACE(round);
        ASSERT_TRUE(WaitUntil([&] { return !focus->HasFrame(); }, 60000)) << "the worker takes the next frame";
        if (round % 2) AfxTestClick(focus, IDCANCEL);  // 閉じる: the window goes, its frames run on
        frame->SendMessage(WM_COMMAND, CMainFrame::ID_CCD_FOCUS, 0);
        EXPECT_TRUE(Shown(focus));
        EXPECT_TRUE(focus->IsContinuous());
        EXPECT_EQ(AfxTestText(focus, CDlgCcdFocus::IDC_TIME), CString("0.2"));
        ASSERT_TRUE(WaitUntil([&] { return focus->HasFrame() && !focus->GetFrame().IsEmpty(); }, 60000))
            << "the frame after it";
    }
    ASSERT_TRUE(AfxTestClick(focus, IDOK)) << "停止";
    EXPECT_TRUE(WaitUntil([&] { return !cat->IsBusy(); }, 60000));
}

TEST_F(FocusWindows, PolarisReticleOpensForTheCurrentSiteAndMatchingSettingsOpen)
{
    bool opened = false;
    CString top;
    AfxTestWhenModal([&](CWnd* d) {
        auto* pole = static_cast<CDlgPole*>(d);
        opened = pole->m_pPole != nullptr;
        if (opened) {
            pole->m_pPole->SendMessage(WM_TIMER, CCtrlPole::kTimerId, 0);
            top = pole->m_pPole->GetTopText();
        }
        AfxTestClick(d, IDOK);
    });
    frame->SendMessage(WM_COMMAND, CMainFrame::ID_POLE_POSITION, 0);
    ASSERT_TRUE(opened);
    CString site;
    site.Format("%5.2f%c", std::fabs(cat->GetCurrentObsLat()), cat->GetCurrentObsLat() < 0 ? 'S' : 'N');
    EXPECT_NE(top.Find(site), -1) << top.GetString();

    CString title;
    AfxTestWhenModal([&](CWnd* d) {
        d->GetWindowText(title);
        AfxTestClick(d, IDCANCEL);
    });
    frame->SendMessage(WM_COMMAND, CMainFrame::ID_MATCHING_SETTING, 0);
    EXPECT_EQ(title, CString("画像ﾏｯﾁﾝｸﾞ設定-恒星ﾃﾞｰﾀ"));
}

}  // namespace
