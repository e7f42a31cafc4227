/*
 * Checks the dialog that edits an image's two standard points. Each test hands an image to the
 * dialog through Set, scripts the clicks before DoModal and then reads the points back from the
 * image, since OK is what carries the edits there. The direction message takes the direction as
 * its first value and the button pad of the point as its second.
 */
#include <gtest/gtest.h>

#include "DlgPositionEdit.h"
#include "Keys.h"
#include "SliderCtl.h"
#include "TestControls.h"
#include "VelImage.h"

namespace {

// The first argument is Shift, the second Ctrl.
TEST(DlgPositionEdit, NudgeStepFollowsTheKeys)
{
    EXPECT_EQ(CDlgPositionEdit::NudgeStep(FALSE, FALSE), 1.0);
    EXPECT_EQ(CDlgPositionEdit::NudgeStep(TRUE, FALSE), 10.0);
    EXPECT_EQ(CDlgPositionEdit::NudgeStep(FALSE, TRUE), 0.1);
    EXPECT_EQ(CDlgPositionEdit::NudgeStep(TRUE, TRUE), 0.1);  // Ctrl wins
}

TEST(DlgPositionEdit, WithoutPointsEverythingIsOffAndStaysInvalid)
{
    CVelImage image(-32, 50, 40, 1, 1.0, 0.0, 1, nullptr, nullptr);
    CDlgPositionEdit dialog;
    dialog.Set(nullptr, &image, nullptr);
    // Start values opposite to the expected ones show that the callback ran.
    BOOL checked = TRUE, enabled = TRUE;
    CString x;
    AfxTestWhenModal([&](CWnd* wnd) {
        checked = wnd->IsDlgButtonChecked(11400) || wnd->IsDlgButtonChecked(11401);
        enabled = wnd->GetDlgItem(11005)->IsWindowEnabled() || wnd->GetDlgItem(11004)->IsWindowEnabled();
        wnd->GetDlgItemText(11005, x);
        AfxTestClick(wnd, IDOK);
    });
    ASSERT_EQ(dialog.DoModal(), IDOK);
    EXPECT_FALSE(checked);
    EXPECT_FALSE(enabled);
    // The field shows 0 for a missing point, yet OK must not store (0, 0) as a real one.
    EXPECT_EQ(x, CString("0"));
    EXPECT_FALSE(image.IsValidStdPt(0));
    EXPECT_FALSE(image.IsValidStdPt(1));
}

TEST(DlgPositionEdit, PointsAreNudgedSetAndSwitchedOff)
{
    CVelImage image(-32, 50, 40, 1, 1.0, 0.0, 1, nullptr, nullptr);
    image.SetStdPt(0, CfPoint(10.0, 0.5));
    image.SetStdPt(1, CfPoint(30.0, 20.0));
    CDlgPositionEdit dialog;
    dialog.Set(nullptr, &image, nullptr);
    AfxTestWhenModal([&](CWnd* wnd) {
        // Point 2: right by 1, then down by 10 with Shift, then left by 0.1 with Shift and Ctrl.
        wnd->SendMessage(CUSTOM_DIRECTION_BUTTON, 2, 11004);
        AfxTestSetKeyState(VK_SHIFT, true);
        wnd->SendMessage(CUSTOM_DIRECTION_BUTTON, 1, 11004);
        AfxTestSetKeyState(VK_CONTROL, true);
        wnd->SendMessage(CUSTOM_DIRECTION_BUTTON, 3, 11004);
        // Released here so that the nudge of point 1 moves by 1: 0.5 - 1 = -0.5, which is held at
        // 0. Held keys would also carry over into later dialogs.
        AfxTestSetKeyState(VK_SHIFT, false);
        AfxTestSetKeyState(VK_CONTROL, false);
        wnd->SendMessage(CUSTOM_DIRECTION_BUTTON, 7, 11004);  // no such direction
        // Point 1 upward past the top edge: stored as 0.
        wnd->SendMessage(CUSTOM_DIRECTION_BUTTON, 0, 11003);
        AfxTestClick(wnd, IDOK);
    });
    ASSERT_EQ(dialog.DoModal(), IDOK);
    // 30 + 1 - 0.1 = 30.9 across and 20 + 10 = 30 down; direction 7 added nothing.
    EXPECT_NEAR(image.GetStdPt(1).fx, 30.9, 1e-9);
    EXPECT_NEAR(image.GetStdPt(1).fy, 30.0, 1e-9);
    EXPECT_NEAR(image.GetStdPt(0).fx, 10.0, 1e-9);
    EXPECT_NEAR(image.GetStdPt(0).fy, 0.0, 1e-9);

    CDlgPositionEdit off;
    off.Set(nullptr, &image, nullptr);
    AfxTestWhenModal([&](CWnd* wnd) {
        // Unticking a point's box and pressing OK makes that point invalid and leaves the other
        // alone.
        AfxTestCheck(wnd, 11400, 0);
        AfxTestClick(wnd, IDOK);
    });
    ASSERT_EQ(off.DoModal(), IDOK);
    EXPECT_FALSE(image.IsValidStdPt(0));
    EXPECT_TRUE(image.IsValidStdPt(1));

    // Cancel changes nothing.
    CDlgPositionEdit cancelled;
    cancelled.Set(nullptr, &image, nullptr);
    AfxTestWhenModal([&](CWnd* wnd) {
        AfxTestCheck(wnd, 11401, 0);
        AfxTestClick(wnd, IDCANCEL);
    });
    EXPECT_EQ(cancelled.DoModal(), IDCANCEL);
    EXPECT_TRUE(image.IsValidStdPt(1));
}

}  // namespace
