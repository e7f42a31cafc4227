/*
 * Drives the hand pad through simulated clicks, button presses and timer ticks, and compares its
 * texts with the state the control reports. The first test follows the window from creation on
 * first show to the end of the pad; the second needs a connected simulated mount and covers
 * slewing, stopping and losing the connection. Timers are fired by hand, so no test waits for real
 * time. The simulator options are shared by all mounts and must be put back after use.
 */
#include <gtest/gtest.h>

#include <QComboBox>
#include <QPushButton>
#include <QTest>

#include "DlgTelPad.h"
#include "Registry.h"
#include "TelSimMount.h"
#include "TestControls.h"

namespace {

QPushButton* Button(CDlgTelPad& pad, UINT id) { return qobject_cast<QPushButton*>(pad.GetDlgItem(id)->GetWidget()); }

int Busy(CTelCtrl& control)
{
    CTelStatus status;
    control.Status(0, &status);
    return status.busy;
}

int PadShown(CTelCtrl& control)
{
    CTelStatus status;
    control.Status(0, &status);
    return status.padShown;
}

TEST(DlgTelPad, ShownAndHiddenThroughTheControlAndClosedByTheUser)
{
    // The control is declared outside the block, so it outlives the pad and can be asked again
    // once the pad is gone.
    CTelCtrl control(nullptr);
    {
        CDlgTelPad pad(&control);
        EXPECT_EQ(pad.GetSafeHwnd(), nullptr) << "made without a window";
        ASSERT_EQ(control.ShowPad(1), 1);
        ASSERT_NE(pad.GetSafeHwnd(), nullptr);
        EXPECT_TRUE(pad.IsWindowVisible());
        EXPECT_EQ(PadShown(control), 1);
        EXPECT_EQ(AfxTestText(&pad, CDlgTelPad::IDC_STATE), CString("未接続"));
        EXPECT_EQ(AfxTestText(&pad, CDlgTelPad::IDC_RA), CString("---"));

        EXPECT_TRUE(AfxTestClick(&pad, IDCANCEL));
        EXPECT_FALSE(pad.IsWindowVisible());
        EXPECT_EQ(PadShown(control), 0) << "closing the pad tells the control";
        control.ShowPad(1);
        EXPECT_TRUE(pad.IsWindowVisible());
        control.ShowPad(0);
        EXPECT_FALSE(pad.IsWindowVisible());
    }
    EXPECT_EQ(control.ShowPad(1), 0) << "a pad that is gone is never reached";
    // The end of the block destroyed the window, and OnDestroy stored its placement.
    WINDOWPLACEMENT stored{};
    EXPECT_TRUE(CRegistry::Read("DlgTelPad", "Position", &stored)) << "the placement is kept";
}

TEST(DlgTelPad, HeldButtonsSlewAtTheChosenSpeedAndStopAbortsAGoto)
{
    CTelCtrl control(nullptr);
    ASSERT_TRUE(control.Connection(0, nullptr));
    CDlgTelPad pad(&control);
    ASSERT_TRUE(pad.Create());
    control.ShowPad(1);
    auto* speed = qobject_cast<QComboBox*>(pad.GetDlgItem(CDlgTelPad::IDC_SPEED)->GetWidget());
    ASSERT_EQ(speed->count(), control.TelGetSlewSpeedMax());
    EXPECT_EQ(speed->currentIndex(), CTelCtrl::kDefaultSlewSpeed);
    EXPECT_EQ(speed->itemText(0), QString("速度 1"));
    EXPECT_NE(AfxTestText(&pad, CDlgTelPad::IDC_RA), CString("---"));
    EXPECT_EQ(AfxTestText(&pad, CDlgTelPad::IDC_STATE), CString("停止中"));

    // Listed in the order of the direction codes, so index i must be reported as i + 1.
    const UINT buttons[] = {CDlgTelPad::IDC_NORTH, CDlgTelPad::IDC_SOUTH, CDlgTelPad::IDC_EAST, CDlgTelPad::IDC_WEST};
    for (int i = 0; i < 4; ++i) {
        QTest::mousePress(Button(pad, buttons[i]), Qt::LeftButton);
        EXPECT_EQ(pad.HeldDirection(), i + 1);
        EXPECT_EQ(Busy(control), 1) << "slewing while held";
        EXPECT_TRUE(AfxTestFireTimer(&pad, CDlgTelPad::kRepeatTimer));
        EXPECT_EQ(Busy(control), 1);
        EXPECT_EQ(AfxTestText(&pad, CDlgTelPad::IDC_STATE), CString("移動中"));
        QTest::mouseRelease(Button(pad, buttons[i]), Qt::LeftButton);
        EXPECT_EQ(pad.HeldDirection(), 0);
        EXPECT_EQ(Busy(control), 0) << "the release stops that direction";
        // Release has killed the timer, so there is nothing left to fire.
        EXPECT_FALSE(AfxTestFireTimer(&pad, CDlgTelPad::kRepeatTimer)) << "no repeat after the release";
    }

    // A goto that would never arrive, stopped from the pad.
    CTelSimOptions options = CTelSimMount::GetOptions();
    options.neverFinishGoto = true;
    // The limit is lowered as far as it goes, so that the horizon does not get the goto refused.
    options.horizonLimitDeg = -90.0;
    CTelSimMount::SetOptions(options);
    CTelControl target;
    ASSERT_TRUE(control.Control(CTelCtrl::opGetPos, &target));
    // Ten degrees towards the equator, or across it, keeps the target within 90 degrees either
    // way: 5 becomes -5 and -80 becomes -70.
    target.dec = target.dec > 0 ? target.dec - 10.0 : target.dec + 10.0;
    ASSERT_TRUE(control.Control(CTelCtrl::opGoto, &target));
    ASSERT_EQ(Busy(control), 1);
    EXPECT_TRUE(AfxTestClick(&pad, CDlgTelPad::IDC_STOP));
    EXPECT_EQ(Busy(control), 0);
    CTelSimMount::SetOptions(CTelSimOptions());

    // Losing the connection shows on the next refresh.
    control.Connection(1, nullptr);
    // The tick refreshes the text only because the pad is still visible.
    EXPECT_TRUE(AfxTestFireTimer(&pad, CDlgTelPad::kPositionTimer));
    EXPECT_EQ(AfxTestText(&pad, CDlgTelPad::IDC_DEC), CString("---"));
    EXPECT_EQ(AfxTestText(&pad, CDlgTelPad::IDC_STATE), CString("未接続"));
}

}  // namespace
