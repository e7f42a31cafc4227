// The focus history's curve in every look: the fixed colour in the ordinary look, a colour that reads on the
// strip's ground in both night styles.
#include <gtest/gtest.h>

#include <QImage>
#include <QWidget>
#include <cmath>

#include "DlgCcdFocusHistory.h"
#include "NightLooks.h"

TEST(FocusHistoryLooks, TheCurveReadsOnItsGroundInEveryLook)
{
    // Declared ahead of the loop, so its destructor runs after the last look and also when an
    // ASSERT leaves the test early.
    OrdinaryLookAfter restore;
    for (const TestLook& look : TestLooks()) {
        SCOPED_TRACE(look.name);
        PutLookInForce(look);
        CDlgCcdFocusHistory dlg;
        ASSERT_TRUE(dlg.CHistoryDialog::Create(CDlgCcdFocusHistory::IDD, nullptr));
        dlg.ShowWindow(SW_SHOWNORMAL);
        CRect graph;
        dlg.GetDlgItem(CDlgCcdFocusHistory::IDC_GRAPH)->GetWindowRect(&graph);
        // The grabbed images start at the dialog's own corner, so the screen rectangle has to be
        // converted first.
        dlg.ScreenToClient(&graph);
        const QRect area(graph.left, graph.top, graph.Width(), graph.Height());
        const QImage empty = dlg.GetWidget()->grab().toImage();
        // The values dip from about 9000 to 3000 at i = 20 and rise again, which gives the curve
        // slopes as well as flat ends.
        for (int i = 0; i < 40; ++i) dlg.Add(static_cast<int>(9000 - 6000 * std::exp(-(i - 20) * (i - 20) / 60.0)));
        const std::map<QRgb, int> curve = AddedColours(empty, dlg.GetWidget()->grab().toImage(), area);
        // With no added colours the loop below would check nothing and pass.
        ASSERT_FALSE(curve.empty());
        const QRgb ground = TestRgb(GetSysColor(COLOR_WINDOW));
        for (const auto& [colour, count] : curve) {
            EXPECT_GE(AfxContrastRatio(colour, ground), AFX_GRAPH_MIN_CONTRAST) << std::hex << colour << " x " << count;
            if (look.scheme < 0) EXPECT_EQ(colour, TestRgb(CDlgCcdFocusHistory::kLineColor) & 0xFFFFFF);
        }
        dlg.DestroyWindow();
    }
}
