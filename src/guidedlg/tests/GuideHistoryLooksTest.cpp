// The guide history in every look: X and Y, their marks and the legend read on the strip's ground, and the
// two series are told apart (by colour, or by filled and hollow marks where a style has one colour only).
#include <gtest/gtest.h>

#include <QImage>
#include <QWidget>
#include <algorithm>

#include "DlgAutoGuideHistory.h"
#include "NightLooks.h"

TEST(GuideHistoryLooks, BothSeriesAndTheLegendReadAndStayApartInEveryLook)
{
    OrdinaryLookAfter restore;
    for (const TestLook& look : TestLooks()) {
        SCOPED_TRACE(look.name);
        PutLookInForce(look);
        CDlgAutoGuideHistory dlg;
        ASSERT_TRUE(dlg.CHistoryDialog::Create(CDlgAutoGuideHistory::IDD, nullptr));
        dlg.Show(TRUE, 1.0, 1.0);
        CRect graph;
        dlg.GetDlgItem(CDlgAutoGuideHistory::IDC_GRAPH)->GetWindowRect(&graph);
        dlg.ScreenToClient(&graph);
        const QRect area(graph.left, graph.top, graph.Width(), graph.Height());
        const QImage empty = dlg.GetWidget()->grab().toImage();
        // X steady at +2 px, Y at -2 px: two rows of marks, apart from the axes at 0 and +-1.
        for (int i = 0; i < 30; ++i) dlg.Add({2.0, -2.0});
        const QImage drawn = dlg.GetWidget()->grab().toImage().convertToFormat(QImage::Format_RGB32);
        const std::map<QRgb, int> added = AddedColours(empty, drawn, area);
        ASSERT_FALSE(added.empty());
        const QRgb ground = TestRgb(GetSysColor(COLOR_WINDOW));
        for (const auto& [colour, count] : added)
            EXPECT_GE(AfxContrastRatio(colour, ground), AFX_GRAPH_MIN_CONTRAST) << std::hex << colour << " x " << count;
        // Inside a mark of each row (sample 10, two pixels above its centre, off the line joining the marks)
        // and on its rim, in the graph's pixels.
        const int x = graph.left + 10 * CHistoryDialog::kItemWidth;
        const int yX = graph.top + CDlgAutoGuideHistory::ValueToY(2.0, 1.0, graph.Height());
        const int yY = graph.top + CDlgAutoGuideHistory::ValueToY(-2.0, 1.0, graph.Height());
        const QRgb markX = drawn.pixel(x, yX - 2) & 0xFFFFFF, markY = drawn.pixel(x, yY - 2) & 0xFFFFFF;
        const QRgb ringY = drawn.pixel(x, yY - 3) & 0xFFFFFF;
        EXPECT_GE(AfxContrastRatio(markX, ground), AFX_GRAPH_MIN_CONTRAST);
        EXPECT_GE(AfxContrastRatio(ringY, ground), AFX_GRAPH_MIN_CONTRAST);
        if (look.scheme < 0) {
            EXPECT_EQ(markX, TestRgb(CDlgAutoGuideHistory::kColorX) & 0xFFFFFF);
            EXPECT_EQ(markY, TestRgb(CDlgAutoGuideHistory::kColorY) & 0xFFFFFF);
        }
        if (ringY == markX)
            EXPECT_EQ(markY, ground & 0xFFFFFF) << "one colour for both: Y's marks are hollow";
        else
            EXPECT_NE(markX, markY);
        // The legend at the top right, "dY" at the very right and "dX" before it: each name has pixels that read.
        auto strongest = [&](int left, int right) {
            double best = 1.0;
            for (int y = graph.top + 1; y < graph.top + 18; ++y)
                for (int px = graph.right - left; px < graph.right - right; ++px)
                    best = std::max(best, AfxContrastRatio(drawn.pixel(px, y), ground));
            return best;
        };
        EXPECT_GE(strongest(16, 2), AFX_GRAPH_MIN_CONTRAST) << "dY";
        EXPECT_GE(strongest(34, 18), AFX_GRAPH_MIN_CONTRAST) << "dX";
        dlg.DestroyWindow();
    }
}
