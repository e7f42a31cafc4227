/*
 * Tests the 2D profile and 3D surface graphs, from the rotation matrices up to the dialogs that
 * hold them. The cases mostly feed a ramp image, whose pixel values can be worked out by hand,
 * through Calc or Show and then compare grid sizes, nodes, labels and scales. Window cases use the
 * Shown fixture, which keeps a document and a created window together for the length of a test.
 * The setup dialogs are modal, so the code that answers them is registered before the click that
 * opens them. Settings written by one window are checked in the registry or in a second window.
 */
#include <gtest/gtest.h>

#include <QImage>
#include <cmath>
#include <map>
#include <memory>
#include <vector>

#include "Controls.h"
#include "CtrlGraph3D.h"
#include "DlgGraph2D.h"
#include "DlgGraph3D.h"
#include "Document.h"
#include "Dc.h"
#include "GraphMatrix.h"
#include "NightLooks.h"
#include "Registry.h"
#include "TestControls.h"
#include "VelImage.h"

namespace {

// Sample (x, y) is x + 100 y; levels 0 .. 5000.
std::unique_ptr<CVelImage> Ramp(int width, int height, float offset = 0.0f)
{
    auto image = std::make_unique<CVelImage>(-32, width, height, 1, 1.0, 0.0, 1, nullptr, nullptr);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) image->SetPixelGrayRaw(x, y, static_cast<float>(x + 100 * y) + offset, 0);
    // The levels are set apart from the data: a 60 x 40 ramp ends at 59 + 3900 = 3959, so a test
    // can tell the level maximum from the data maximum.
    image->CImage::SetLevel(0, 0.0, 5000.0);
    return image;
}

// Republishes CellValue and m_nStep so that a test can read one cell and the step directly instead
// of deducing them from the drawing.
class CSurface : public CCtrlGraph3D {
public:
    using CCtrlGraph3D::CellValue;
    using CCtrlGraph3D::m_nStep;
};

TEST(GraphMatrix, TurnsAboutTheAxesByDegrees)
{
    double m[9];
    RotateY(90.0, m);
    const double y90[9] = {0, 0, -1, 0, 1, 0, 1, 0, 0};
    // In doubles the cosine of 90 degrees comes out near 6e-17, not zero, so the entries are
    // compared within a tolerance.
    for (int i = 0; i < 9; ++i) EXPECT_NEAR(m[i], y90[i], 1e-9) << i;
    RotateZ(90.0, m);
    const double z90[9] = {0, 1, 0, -1, 0, 0, 0, 0, 1};
    for (int i = 0; i < 9; ++i) EXPECT_NEAR(m[i], z90[i], 1e-9) << i;
    // Pitch after roll: the x axis goes to z's place by the pitch once the roll has left it alone.
    RotatePrm1(0.0, 90.0, m);
    for (int i = 0; i < 9; ++i) EXPECT_NEAR(m[i], y90[i], 1e-9) << i;
    RotatePrm1(90.0, 90.0, m);
    // Taken row by row this is y90 times z90. The opposite product would be 0 1 0, 0 0 1, 1 0 0,
    // so this case with both angles set is the one that pins the order of the two turns.
    const double both[9] = {0, 0, -1, -1, 0, 0, 0, 1, 0};
    for (int i = 0; i < 9; ++i) EXPECT_NEAR(m[i], both[i], 1e-9) << i;
}

TEST(CtrlGraph3D, GridStepFollowsTheMagnification)
{
    struct Case { double mag; int step; };
    // Step times magnification is 6 at 0.5, 1, 3 and 6, but 4 and 5 also give 2, so neither
    // rounding nor cutting 6 / mag meets the whole table. Magnification 0 must still give a step
    // of 1.
    const Case cases[] = {{0.0, 1}, {0.5, 12}, {1.0, 6}, {2.5, 2}, {3.0, 2}, {4.0, 2}, {5.0, 2}, {6.0, 1}, {10.0, 1}};
    for (const Case& c : cases) EXPECT_EQ(CCtrlGraph3D::GridStep(c.mag), c.step) << c.mag;

    auto image = Ramp(40, 30);
    struct Grid { double mag; int columns, rows; };
    // The corners are inclusive: (0, 0) to (23, 11) is 24 x 12 pixels, so a step of 12 gives 2
    // columns and 1 row, and a step of 6 gives 4 and 2.
    const Grid grids[] = {{0.5, 2, 1}, {1.0, 4, 2}, {3.0, 12, 6}, {6.0, 24, 12}};
    for (const Grid& g : grids) {
        CCtrlGraph3D graph;
        graph.SetMag(g.mag);
        graph.Calc(image.get(), CPoint(0, 0), CPoint(23, 11), nullptr);
        EXPECT_EQ(graph.GetColumns(), g.columns) << g.mag;
        EXPECT_EQ(graph.GetRows(), g.rows) << g.mag;
    }
}

TEST(CtrlGraph3D, RowsAreDrawnFarFirstByRoll)
{
    auto image = Ramp(10, 10);
    CCtrlGraph3D graph;
    graph.SetMag(6.0);  // step 1
    graph.SetRoll(0.0);
    graph.Calc(image.get(), CPoint(0, 0), CPoint(2, 2), nullptr);
    // Three by three nodes enclose two by two cells, hence four entries, with x running fastest.
    const std::vector<CPoint> ascending = {{0, 0}, {1, 0}, {0, 1}, {1, 1}};
    EXPECT_EQ(graph.DrawingOrder(), ascending);
    for (double roll : {90.0, 180.0, 269.0}) {
        // The order has to follow the roll without another Calc. 90 belongs to the reversed half,
        // and 269 against 270 fixes where that half ends.
        graph.SetRoll(roll);
        const std::vector<CPoint> descending = {{1, 1}, {0, 1}, {1, 0}, {0, 0}};
        EXPECT_EQ(graph.DrawingOrder(), descending) << roll;
    }
    graph.SetRoll(270.0);
    EXPECT_EQ(graph.DrawingOrder(), ascending);
}

TEST(CtrlGraph3D, CellsAtTheImageEdgeUseOnlyPixelsInside)
{
    auto image = Ramp(10, 8);
    CSurface graph;
    graph.SetMag(1.0);  // step 6
    graph.Calc(image.get(), CPoint(0, 0), CPoint(9, 7), nullptr);
    ASSERT_EQ(graph.m_nStep, 6);
    struct Case { int value; int x, y; double expected; };
    // The cell at (6, 6) would reach x 11 and y 11, but the image stops at x 9 and y 7. Dividing
    // its sum by the full 36 instead of the 8 pixels present would give about 146, not 657.5.
    const Case cases[] = {
        {0, 6, 6, 9 + 700},          // maximum of x 6..9, y 6..7
        {1, 6, 6, 6 + 600},          // minimum
        {2, 6, 6, 7.5 + 650},        // mean over the 4 x 2 pixels inside
        {2, 0, 0, 2.5 + 250},        // a whole 6 x 6 cell
    };
    for (const Case& c : cases) {
        graph.SetValue(c.value);
        EXPECT_DOUBLE_EQ(graph.CellValue(c.x, c.y), c.expected) << c.value << " " << c.x;
    }
}

// The surface in every look: black lines over white cells by day; in both night styles the cells hide what
// lies behind them with the window colour itself (no white sheet) and the lines read on it.
TEST(CtrlGraph3D, TheMeshReadsOnItsGroundInEveryLook)
{
    OrdinaryLookAfter restore;
    auto image = Ramp(40, 40);
    for (const TestLook& look : TestLooks()) {
        SCOPED_TRACE(look.name);
        PutLookInForce(look);
        CCtrlGraph3D graph;
        graph.SetMag(4.0);
        CRect bound;
        graph.Calc(image.get(), CPoint(0, 0), CPoint(39, 39), &bound);
        // Moves the surface's left edge to x = 2 whatever the bound was: with left = -30 the shift
        // is 32. The picture is 4 pixels larger than the bound, which leaves the same margin on
        // the far side.
        graph.SetShiftX(-bound.left + 2);
        graph.SetShiftY(-bound.top + 2);
        QImage picture(bound.Width() + 4, bound.Height() + 4, QImage::Format_RGB32);
        // A colour foreign to the graph: a pixel that DrawGraph leaves unpainted stays magenta and
        // turns up in the count.
        picture.fill(Qt::magenta);
        CDC dc;
        ASSERT_TRUE(dc.AttachImage(&picture));
        CRect all(0, 0, picture.width(), picture.height());
        graph.DrawGraph(&dc, &all);
        std::map<QRgb, int> colours;
        // The mask drops the alpha byte, so the keys compare directly with 0x000000 and with the
        // ground.
        for (int y = 0; y < picture.height(); ++y)
            for (int x = 0; x < picture.width(); ++x) ++colours[picture.pixel(x, y) & 0xFFFFFF];
        const QRgb ground = TestRgb(GetSysColor(COLOR_WINDOW)) & 0xFFFFFF;
        if (look.scheme < 0) {
            EXPECT_GT(colours[0x000000], 0) << "black lines";
            continue;
        }
        // With the ground as the only colour the loop below would compare nothing and pass, so a
        // second colour is required first.
        EXPECT_GT(colours.size(), 1u) << "a mesh is drawn";
        for (const auto& [colour, count] : colours) {
            if (colour == ground) continue;
            EXPECT_GE(AfxContrastRatio(colour, ground), AFX_GRAPH_MIN_CONTRAST) << std::hex << colour << " x " << count;
            EXPECT_NE(colour, 0xFFFFFFu) << "no white cells at night";
        }
    }
}

TEST(CtrlGraph3D, FlatDataLiesFlat)
{
    CVelImage image(-32, 12, 12, 1, 1.0, 0.0, 1, nullptr, nullptr);
    for (int y = 0; y < 12; ++y)
        for (int x = 0; x < 12; ++x) image.SetPixelGrayRaw(x, y, 7.0f, 0);
    image.CImage::SetLevel(0, 7.0, 7.0);
    // Each source of limits is an empty range here: display levels 7 to 7, data 7 to 7, set limits
    // 3 to 3. Dividing by maximum minus minimum would be a division by zero in every mode.
    for (int level : {0, 1, 2}) {
        CCtrlGraph3D graph;
        graph.SetLevel(level);
        graph.SetLevelMinMax(3.0, 3.0);
        graph.SetRoll(0.0);
        graph.SetPitch(0.0);
        graph.SetMag(6.0);
        CRect bound;
        graph.Calc(&image, CPoint(0, 0), CPoint(11, 11), &bound);
        ASSERT_EQ(graph.GetColumns(), 12) << level;
        // With no pitch the plane is seen edge on: every node lies on one line.
        for (int r = 0; r < graph.GetRows(); ++r)
            for (int c = 0; c < graph.GetColumns(); ++c) EXPECT_EQ(graph.GetNode(c, r).y, bound.top) << level;
    }
}

TEST(CtrlGraph3D, HigherPixelsLiftTheirNodes)
{
    auto image = Ramp(20, 20);
    CDlgGraph3D window;
    ASSERT_TRUE(window.Create(nullptr));
    CCtrlGraph3D& graph = window.GetGraph();
    graph.SetLevel(1);
    graph.SetRoll(0.0);
    graph.SetPitch(0.0);
    graph.SetMag(6.0);
    graph.Calc(image.get(), CPoint(0, 0), CPoint(19, 19), nullptr);
    EXPECT_EQ(graph.GetDataMin(), 0.0);
    // 1919 comes from the pixels; the display level maximum would have been 5000.
    EXPECT_EQ(graph.GetDataMax(), 19.0 + 1900.0);
    // Seen edge on, the lowest pixel sits on the base line and the highest is lifted the most.
    EXPECT_GT(graph.GetNode(0, 0).y, graph.GetNode(19, 19).y);
    // Screen y grows downwards, so the lifted node has the smaller y: pixel (0, 10) holds 1000
    // against 0 at (0, 0).
    EXPECT_GT(graph.GetNode(0, 0).y, graph.GetNode(0, 10).y);
    window.DestroyWindow();
}

// A shown window over a document of its own, for the window tests.
template <class Window>
struct Shown {
    Shown()
    {
        // The document is a member of the fixture, so it must not delete itself when its last
        // window goes.
        doc.m_bAutoDelete = FALSE;
        doc.SetTitle("M42.fts");
        EXPECT_TRUE(window.Create(nullptr));
    }
    ~Shown()
    {
        // A test may have destroyed the window itself, which leaves no handle here.
        if (window.GetSafeHwnd()) window.DestroyWindow();
    }
    // Declared before the window and therefore destroyed after it, so the window does not outlive
    // the document it shows.
    CDocument doc;
    Window window;
};

TEST(DlgGraph2D, ShowsTheProfileAndFollowsItsDocument)
{
    auto image = Ramp(60, 40);
    Shown<CDlgGraph2D> shown;
    CDlgGraph2D& w = shown.window;
    w.Show(&shown.doc, image.get(), CPoint(10, 5), CPoint(20, 5));
    EXPECT_TRUE(w.IsShow(&shown.doc));
    CString text;
    w.GetWindowText(text);
    EXPECT_EQ(text, CString("2Dｸﾞﾗﾌ [ M42.fts ]"));
    w.GetDlgItemText(CDlgGraph2D::IDC_COORD, text);
    EXPECT_EQ(text, CString("(10,5)-(20,5)"));
    // Both ends count: x 10 to 20 is 11 samples, the first being 10 + 100 * 5 = 510.
    ASSERT_EQ(w.GetCount(), 11);
    EXPECT_EQ(w.GetGraph().GetValue(0, 0), 510.0f);

    // The document's image is replaced: the profile is sampled from the new image.
    auto replaced = Ramp(60, 40, 1000.0f);
    CDocument other;
    other.m_bAutoDelete = FALSE;
    w.ImageReplaced(&other, nullptr);  // another document's change leaves it alone
    EXPECT_TRUE(w.IsShow(&shown.doc));
    w.ImageReplaced(&shown.doc, replaced.get());
    // The old image is freed before the graph is read, so a value of 1510 can only come from the
    // new one.
    image.reset();
    EXPECT_EQ(w.GetGraph().GetValue(0, 0), 1510.0f);
    EXPECT_EQ(w.GetGraph().GetImage(), replaced.get());

    // The document closes: hidden, and nothing of it is kept.
    w.Hide(&other);
    // Hiding on behalf of a document that is not on show must change nothing.
    EXPECT_TRUE(w.IsShow(&shown.doc));
    w.Hide(&shown.doc);
    EXPECT_FALSE(w.IsShow(&shown.doc));
    EXPECT_EQ(w.GetShownDocument(), nullptr);
    EXPECT_EQ(w.GetGraph().GetImage(), nullptr);
    replaced.reset();
    w.ImageReplaced(&shown.doc, nullptr);  // too late to matter
}

TEST(DlgGraph2D, ScrollBarCoversTheStretchedGraph)
{
    auto image = Ramp(1000, 4);
    Shown<CDlgGraph2D> shown;
    CDlgGraph2D& w = shown.window;
    w.Show(&shown.doc, image.get(), CPoint(0, 1), CPoint(10, 1));
    auto* bar = dynamic_cast<CScrollBar*>(w.GetDlgItem(CDlgGraph2D::IDC_SCROLL));
    ASSERT_NE(bar, nullptr);
    // Eleven samples fit into the item, so there is nothing to scroll.
    EXPECT_FALSE(bar->IsWindowEnabled());

    CRect item;
    w.GetGraph().GetClientRect(&item);
    // At magnification 2 the samples reach 200 pixels beyond the item.
    const int samples = (item.Width() + 200) / 2;
    // For an item 400 pixels wide that is 300 samples drawn over 600 pixels, 200 more than fit.
    // The ramp is 1000 pixels wide to leave room for such a long selection.
    ASSERT_TRUE(AfxTestSetText(&w, CDlgGraph2D::IDC_HRZMAG, "2"));
    w.Show(&shown.doc, image.get(), CPoint(0, 1), CPoint(samples - 1, 1));
    ASSERT_EQ(w.GetCount(), samples);
    EXPECT_TRUE(bar->IsWindowEnabled());
    int low = -1, high = -1;
    bar->GetScrollRange(&low, &high);
    EXPECT_EQ(low, 0);
    EXPECT_EQ(high, 200);

    // Magnification: typed values above 50 become 50; the spin steps by 0.1 within 0.1 .. 50.
    struct Step { const char* typed; int delta; const char* shown; };
    // AfxTestSpin presses the up arrow for a positive count.
    const Step steps[] = {{"80", 0, "50"}, {"50", 1, "50"}, {"2", 1, "2.1"}, {"2", -1, "1.9"}, {"0.1", -1, "0.1"}};
    // A delta of 0 tries the limit on typed text alone; 50 with +1 and 0.1 with -1 check that the
    // spin stops at both ends.
    for (const Step& s : steps) {
        ASSERT_TRUE(AfxTestSetText(&w, CDlgGraph2D::IDC_HRZMAG, s.typed));
        if (s.delta) {
            ASSERT_TRUE(AfxTestSpin(&w, CDlgGraph2D::IDC_HRZMAG_SPIN, s.delta));
        }
        EXPECT_NEAR(w.GetGraph().GetHrzMag(), std::atof(s.shown), 1e-9) << s.typed << " " << s.delta;
    }
}

TEST(DlgGraph2D, SettingsChooseTheScaleAndAreKept)
{
    auto image = Ramp(30, 10);
    // Row 2 holds 200 to 229, above these levels, so a label of 100 shows that the scale comes
    // from the levels and not from the data.
    image->CImage::SetLevel(0, 0.0, 100.0);
    {
        Shown<CDlgGraph2D> shown;
        CDlgGraph2D& w = shown.window;
        w.Show(&shown.doc, image.get(), CPoint(0, 2), CPoint(29, 2));
        CString label;
        w.GetDlgItemText(1344, label);
        EXPECT_EQ(label, CString("100"));  // by default within the display levels
        // Registered first, because the click on the setup button does not return until the dialog
        // has closed.
        AfxTestWhenModal([](CWnd* setup) {
            AfxTestClick(setup, 1335);  // fixed
            EXPECT_TRUE(setup->GetDlgItem(1330)->IsWindowEnabled());
            AfxTestSetText(setup, 1330, "-20");
            AfxTestSetText(setup, 1332, "300");
            AfxTestClick(setup, IDOK);
        });
        AfxTestClick(&w, CDlgGraph2D::IDC_SETUP);
        double lo = 0.0, hi = 0.0;
        w.GetGraph().GetMinMax(&lo, &hi, 0);
        EXPECT_EQ(lo, -20.0);
        EXPECT_EQ(hi, 300.0);
        w.GetDlgItemText(1344, label);
        EXPECT_EQ(label, CString("300"));
        w.GetDlgItemText(1347, label);
        EXPECT_EQ(label, CString("-20"));
    }
    // The first window is gone by now. The default of 0 differs from the expected 2, so a missing
    // entry fails the check.
    EXPECT_EQ(CRegistry::Read("DlgGraph2D", "VRTSCALE", 0), 2);
    // A new window must start from the stored fixed limits without its setup being opened.
    Shown<CDlgGraph2D> again;
    again.window.Show(&again.doc, image.get(), CPoint(0, 2), CPoint(29, 2));
    double lo = 0.0, hi = 0.0;
    again.window.GetGraph().GetMinMax(&lo, &hi, 0);
    EXPECT_EQ(lo, -20.0);
    EXPECT_EQ(hi, 300.0);
}

TEST(DlgGraph3D, ArrowsTurnTheSurfaceAndItFollowsItsDocument)
{
    auto image = Ramp(40, 40);
    Shown<CDlgGraph3D> shown;
    CDlgGraph3D& w = shown.window;
    // The selection lies far outside the 40 x 40 image; what counts here is the long label, which
    // breaks into two lines where the shorter one below stays on one.
    w.Show(&shown.doc, image.get(), CPoint(1000, 20), CPoint(12000, 13));
    CString text;
    w.GetDlgItemText(CDlgGraph3D::IDC_COORD, text);
    EXPECT_EQ(text, CString("(1000, 20)\n - (12000, 13)"));
    w.Show(&shown.doc, image.get(), CPoint(5, 2), CPoint(24, 13));
    w.GetDlgItemText(CDlgGraph3D::IDC_COORD, text);
    EXPECT_EQ(text, CString("(5, 2) - (24, 13)"));
    EXPECT_TRUE(w.IsShow(&shown.doc));

    // The starting angles are read from the window, so the checks below are relative to them.
    const double roll = w.GetRoll(), pitch = w.GetPitch();
    AfxTestClick(&w, CDlgGraph3D::IDC_RIGHT);
    EXPECT_EQ(w.GetRoll(), roll + 5.0);
    AfxTestClick(&w, CDlgGraph3D::IDC_UP);
    EXPECT_EQ(w.GetPitch(), pitch + 5.0);
    AfxTestClick(&w, CDlgGraph3D::IDC_DOWN);
    AfxTestClick(&w, CDlgGraph3D::IDC_DOWN);
    EXPECT_EQ(w.GetPitch(), pitch - 5.0);
    // Roll wraps into 0 .. 360: from roll + 5, two more turns than it takes to reach 0.
    const int clicks = static_cast<int>(roll / 5.0) + 3;
    // From a roll of 30 the right click gave 35; 30 / 5 + 3 = 9 clicks take off 45, which makes
    // -10 and wraps to 350.
    for (int i = 0; i < clicks; ++i) AfxTestClick(&w, CDlgGraph3D::IDC_LEFT);
    EXPECT_EQ(w.GetRoll(), 350.0);

    auto replaced = Ramp(40, 40);
    w.ImageReplaced(&shown.doc, replaced.get());
    image.reset();
    EXPECT_EQ(w.GetGraph().GetImage(), replaced.get());
    w.Hide(&shown.doc);
    EXPECT_FALSE(w.IsShow(&shown.doc));
    EXPECT_EQ(w.GetGraph().GetImage(), nullptr);
}

TEST(DlgGraph3D, SettingsMapScaleAndPixelValue)
{
    auto image = Ramp(20, 20);
    Shown<CDlgGraph3D> shown;
    CDlgGraph3D& w = shown.window;
    w.Show(&shown.doc, image.get(), CPoint(0, 0), CPoint(19, 19));
    // Stored defaults: within the levels (0), the mean (2).
    AfxTestWhenModal([](CWnd* setup) {
        EXPECT_EQ(setup->IsDlgButtonChecked(1363), 1u);
        EXPECT_EQ(setup->IsDlgButtonChecked(1365), 1u);
        EXPECT_FALSE(setup->GetDlgItem(1359)->IsWindowEnabled());
        AfxTestClick(setup, 1362);  // automatic
        AfxTestClick(setup, 1367);  // minimum
        AfxTestClick(setup, IDOK);
    });
    AfxTestClick(&w, CDlgGraph3D::IDC_SETUP);
    EXPECT_EQ(w.GetGraph().GetDataMax(), 19.0 + 1900.0);  // level mode 1 computes the data range
    // Destroyed before the registry is read, so that whatever is saved on closing is there. The
    // fixture's destructor then finds no handle.
    shown.window.DestroyWindow();
    EXPECT_EQ(CRegistry::Read("DlgGraph3D", "Level", -1), 1);
    EXPECT_EQ(CRegistry::Read("DlgGraph3D", "Value", -1), 1);
}

}  // namespace
