// The main frame's focus windows: made with the frame and linked, the focus command, the re-show after a
// colour scheme change, the hide when a camera goes, and the matching-settings and Polaris commands.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <memory>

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

    // A colour scheme change shows the focus window again; a hidden one stays hidden.
    frame->SendMessage(WM_COMMAND, CMainFrame::ID_RED_STYLE, 0);
    EXPECT_TRUE(Shown(frame->m_pDlgFocus));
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
