/*
 * Builds a main frame, gives it a recording chart as its engine and checks that the element update
 * command is enabled and opens a dialog with the expected title.
 */
#include <gtest/gtest.h>

#include <memory>

#include "App.h"
#include "CmdTarget.h"
#include "MainFrame.h"
#include "MsgBox.h"
#include "RecordingChart.h"
#include "TestControls.h"

namespace {

// The chart menu's data update opens the element update on the frame's chart engine, at any time.
TEST(ElementUpdateCommand, OpensTheUpdateDialogOnTheChartsEngine)
{
    auto app = std::make_unique<CWinApp>("Orbivane");
    auto* frame = new CMainFrame;
    ASSERT_TRUE(frame->LoadFrame(0));
    app->m_pMainWnd = frame;
    RecordingChart chart;
    frame->m_pCorVel = &chart;

    CCmdUI ui;
    ui.m_nID = CMainFrame::ID_ELEMENT_UPDATE;
    ui.DoUpdate(frame, TRUE);
    EXPECT_TRUE(ui.m_bEnabled);

    CString title;
    // Set before the command goes out, because SendMessage returns once the modal dialog has
    // closed.
    AfxTestWhenModal([&](CWnd* dialog) {
        dialog->GetWindowText(title);
        AfxTestClick(dialog, IDCANCEL);
    });
    frame->SendMessage(WM_COMMAND, CMainFrame::ID_ELEMENT_UPDATE, 0);
    EXPECT_STREQ(title, "ﾃﾞｰﾀ更新");

    // The chart stands on the stack, so the frame lets go of it before it is destroyed.
    frame->m_pCorVel = nullptr;
    frame->DestroyWindow();
    app.reset();
}

}  // namespace
