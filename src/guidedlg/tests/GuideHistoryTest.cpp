/*
 * Checks the guiding history graph from its sample store up to its painted pixels. The store and
 * the value-to-row mapping are tested without a window; the drawing test creates the dialog, adds
 * samples and looks for the two axis colours in a grab of the widget. Graph coordinates are
 * converted to dialog pixels before they index that image. The drawing test clears its registry
 * section before and after itself, because destroying the window saves a placement there.
 */
#include <gtest/gtest.h>

#include <QImage>
#include <QWidget>

#include "DlgAutoGuideHistory.h"
#include "Registry.h"
#include "TestControls.h"

namespace {

QColor Pixel(CDlgAutoGuideHistory& dlg, int x, int y)
{
    const QImage shot = dlg.GetWidget()->grab().toImage();
    return shot.pixelColor(x, y);
}

bool IsColour(const QColor& c, COLORREF ref)
{
    return c.red() == GetRValue(ref) && c.green() == GetGValue(ref) && c.blue() == GetBValue(ref);
}

// Columns of the graph (x in dialog pixels) that hold the colour anywhere in the graph's height.
bool ColumnHas(CDlgAutoGuideHistory& dlg, int x, COLORREF ref)
{
    // One grab serves the whole scan, so the rows compared belong to the same painted state.
    const QImage shot = dlg.GetWidget()->grab().toImage();
    CRect graph;
    dlg.GetDlgItem(CDlgAutoGuideHistory::IDC_GRAPH)->GetWindowRect(&graph);
    dlg.ScreenToClient(&graph);
    for (int y = graph.top; y < graph.bottom; ++y)
        if (IsColour(shot.pixelColor(x, y), ref)) return true;
    return false;
}

}  // namespace

TEST(GuideHistory, StoreStartsAFreshRunWhenFullAndRefusesWithoutRoom)
{
    CAGDataList list;
    for (int i = 0; i < 256; ++i) ASSERT_EQ(list.Add({double(i), -double(i)}), 1);
    EXPECT_EQ(list.GetCount(), 256);
    EXPECT_EQ(list.Add({7.0, 8.0}), 1);
    ASSERT_EQ(list.GetCount(), 1) << "the 257th sample begins a new run";
    EXPECT_EQ(list.GetAt(0).dX, 7.0);
    // With one sample stored, index 1 is already past the end; it and -1 read as a zero sample.
    EXPECT_EQ(list.GetAt(1).dX, 0.0);
    EXPECT_EQ(list.GetAt(-1).dY, 0.0);
    // Lowering the limit to 0 keeps the sample already stored but refuses new ones, which Add
    // reports as 0.
    list.SetMaxCount(0);
    EXPECT_EQ(list.Add({1.0, 1.0}), 0);
    EXPECT_EQ(list.GetCount(), 1);
}

TEST(GuideHistory, ScaleIsTheLargerMinimumMoveAndZeroStillPlots)
{
    CDlgAutoGuideHistory dlg;
    dlg.Show(FALSE, 0.5, 0.8);
    EXPECT_DOUBLE_EQ(dlg.PlotScale(), 0.8);
    // +-3m spans the graph: +2.4 px at the top, -2.4 px at the bottom.
    EXPECT_EQ(CDlgAutoGuideHistory::ValueToY(2.4, 0.8, 120), 0);
    EXPECT_EQ(CDlgAutoGuideHistory::ValueToY(-2.4, 0.8, 120), 120);
    EXPECT_EQ(CDlgAutoGuideHistory::ValueToY(0.0, 0.8, 120), 60);
    // Two zero minimum moves would make the span zero, so the scale falls back to kMinScale and a
    // zero deviation still lands on the middle row.
    dlg.Show(FALSE, 0.0, 0.0);
    EXPECT_DOUBLE_EQ(dlg.PlotScale(), CDlgAutoGuideHistory::kMinScale);
    EXPECT_EQ(CDlgAutoGuideHistory::ValueToY(0.0, dlg.PlotScale(), 120), 60);
}

TEST(GuideHistory, PlotsBothAxesInTheirColoursAndClipsFarSamples)
{
    CRegistry::DeleteSection(CRegistry::keyProduct, "AutoGuideHistory");
    CDlgAutoGuideHistory dlg;
    ASSERT_EQ(dlg.Create(nullptr), FALSE) << "no window without a parent";
    ASSERT_TRUE(dlg.CHistoryDialog::Create(CDlgAutoGuideHistory::IDD, nullptr));
    dlg.Show(TRUE, 1.0, 0.5);
    for (int i = 0; i < 30; ++i) dlg.Add({0.5, -2.0});
    dlg.Add({10.0, 1.0});  // far above the graph's +3 px
    CRect graph;
    dlg.GetDlgItem(CDlgAutoGuideHistory::IDC_GRAPH)->GetWindowRect(&graph);
    dlg.ScreenToClient(&graph);
    const int h = graph.Height();
    // Samples are 4 pixels apart, so this is sample 20, well inside the run of 30 equal ones; the
    // outlier is sample 30, at 4 * 30.
    const int x = graph.left + 4 * 20;
    EXPECT_TRUE(IsColour(Pixel(dlg, x, graph.top + CDlgAutoGuideHistory::ValueToY(0.5, 1.0, h)),
                         CDlgAutoGuideHistory::kColorX));
    EXPECT_TRUE(IsColour(Pixel(dlg, x, graph.top + CDlgAutoGuideHistory::ValueToY(-2.0, 1.0, h)),
                         CDlgAutoGuideHistory::kColorY));
    const int far = graph.left + 4 * 30;
    // The outlier's second value, 1.0, lies within the span of 3, so its column must still show
    // that axis.
    EXPECT_TRUE(ColumnHas(dlg, far, CDlgAutoGuideHistory::kColorY));
    EXPECT_FALSE(ColumnHas(dlg, far, CDlgAutoGuideHistory::kColorX)) << "clipped outside, not clamped to the edge";

    ASSERT_TRUE(AfxTestClick(&dlg, CDlgAutoGuideHistory::IDC_FCH_BTN_CLEAR));
    EXPECT_EQ(dlg.GetItemCount(), 0);
    EXPECT_FALSE(ColumnHas(dlg, x, CDlgAutoGuideHistory::kColorX));
    dlg.DestroyWindow();
    WINDOWPLACEMENT stored{};
    EXPECT_TRUE(CRegistry::Read("AutoGuideHistory", "Position", &stored)) << "placement kept on destroy";
    CRegistry::DeleteSection(CRegistry::keyProduct, "AutoGuideHistory");
}

TEST(GuideHistory, ClearAndAddWithoutAWindowOnlyTouchTheStore)
{
    CDlgAutoGuideHistory dlg;
    dlg.Add({1.0, 2.0});
    dlg.Add({3.0, 4.0});
    EXPECT_EQ(dlg.GetItemCount(), 2);
    dlg.Clear();
    EXPECT_EQ(dlg.GetItemCount(), 0);
    EXPECT_EQ(dlg.GetSafeHwnd(), nullptr);
}
