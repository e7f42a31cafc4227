// The focus and guide histories as an observer has them at night: opened from the program, switched through
// the settings menu's night styles, their curves and marks read on the strip's ground.
#include <gtest/gtest.h>

#include <QImage>
#include <QWidget>
#include <cmath>
#include <memory>

#include "App.h"
#include "Cat.h"
#include "CcdRecords.h"
#include "DlgAutoGuideHistory.h"
#include "DlgCcdFocus.h"
#include "DlgCcdFocusHistory.h"
#include "MainFrame.h"
#include "MsgBox.h"
#include "NightLooks.h"
#include "Registry.h"
#include "TestControls.h"

namespace {

// Draws made-up measurements into the focus and guide history windows under the red and then the
// black style, and fails when a colour they add stands out too little from the window colour. The
// fixture starts the main window and keeps its pointers for the test and the teardown. The test
// opens both windows once and switches styles by menu command; WeakestCurve clears a window, feeds
// it and compares pictures from before and after.
class NightHistories : public ::testing::Test {
protected:
    void SetUp() override
    {
        AfxSetMessageBoxResponder([](const AfxMessageBoxCall&) { return IDOK; });
        CRegistry::Write("CcdEmulation", "Emulation", 1);
        app = std::make_unique<CWinApp>("Orbivane");
        frame = new CMainFrame;
        ASSERT_TRUE(frame->LoadFrame(0));
        app->m_pMainWnd = frame;
        cat = frame->m_pCat;
        cat->SetShowMsgBox(0);
    }
    void TearDown() override
    {
        // The style is ended and the camera disconnected while the frame still exists, since both
        // are reached through it.
        if (frame->m_NightVision.IsActive()) frame->m_NightVision.Off();
        if (cat->CcdIsConnected(0)) cat->CcdDisconnect(0);
        if (IsWindow(frame)) frame->DestroyWindow();
        app.reset();
        AfxSetMessageBoxResponder({});
    }
    // What the strip of a history window adds to its empty picture when fed: each added colour's contrast
    // with the window colour in force, the weakest first.
    template <class Feed>
    double WeakestCurve(CHistoryDialog* history, UINT graphId, Feed feed)
    {
        AfxTestClick(history, CDlgCcdFocusHistory::IDC_FCH_BTN_CLEAR);  // both histories' clear button
        CRect graph;
        history->GetDlgItem(graphId)->GetWindowRect(&graph);
        history->ScreenToClient(&graph);
        // Taken after the clear and before the feed, so what both pictures share does not count as
        // added.
        const QImage empty = history->GetWidget()->grab().toImage();
        feed();
        const std::map<QRgb, int> added = AddedColours(empty, history->GetWidget()->grab().toImage(),
                                                       QRect(graph.left, graph.top, graph.Width(), graph.Height()));
        // With no added colour the result is 0.0, so a strip that drew nothing fails the check.
        // Otherwise the search starts at 21, the contrast of black on white; ratios of 7.5 and 3.2
        // would give 3.2.
        double weakest = added.empty() ? 0.0 : 21.0;
        for (const auto& [colour, count] : added)
            weakest = std::min(weakest, AfxContrastRatio(colour, TestRgb(GetSysColor(COLOR_WINDOW))));
        return weakest;
    }

    std::unique_ptr<CWinApp> app;
    CMainFrame* frame = nullptr;
    CCat* cat = nullptr;
};

TEST_F(NightHistories, FocusAndGuideHistoriesReadInBothNightStyles)
{
    ASSERT_EQ(cat->CcdConnect(0, CCD_TYPE_NIL, CCD_PORT_USB1), 1);
    frame->SendMessage(WM_COMMAND, CMainFrame::ID_CCD_FOCUS, 0);
    AfxTestClick(frame->m_pDlgFocus, CDlgCcdFocus::IDC_HISTORY);
    CDlgCcdFocusHistory* focus = frame->m_pDlgFocusHistory;
    ASSERT_TRUE(focus && focus->IsWindowVisible());
    CDlgAutoGuideHistory* guide = frame->m_pDlgAutoGuideHistory;
    ASSERT_TRUE(guide);
    ASSERT_TRUE(guide->Show(frame, TRUE));
    for (UINT style : {CMainFrame::ID_RED_STYLE, CMainFrame::ID_BLACK_STYLE}) {
        SCOPED_TRACE(style);
        frame->SendMessage(WM_COMMAND, style, 0);
        ASSERT_TRUE(frame->m_NightVision.IsActive());
        EXPECT_GE(WeakestCurve(focus, CDlgCcdFocusHistory::IDC_GRAPH,
                               [&] {
                                   // The values fall from 8992 at i = 0 to 3000 at i = 20 and rise
                                   // again, so the curve has steep sides as well as nearly flat
                                   // ends.
                                   for (int i = 0; i < 40; ++i)
                                       focus->Add(static_cast<int>(9000 - 6000 * std::exp(-(i - 20) * (i - 20) / 60.0)));
                               }),
                  AFX_GRAPH_MIN_CONTRAST)
            << "the focus curve";
        EXPECT_GE(WeakestCurve(guide, CDlgAutoGuideHistory::IDC_GRAPH,
                               [&] {
                                   // The two values swing within 1.2 and 0.9 of zero at different
                                   // rates, so each curve runs on both sides of zero.
                                   for (int i = 0; i < 40; ++i) guide->Add({1.2 * std::sin(i * 0.3), 0.9 * std::cos(i * 0.2)});
                               }),
                  AFX_GRAPH_MIN_CONTRAST)
            << "the guide curves and marks";
    }
}

}  // namespace
