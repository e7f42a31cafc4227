#include <gtest/gtest.h>

#include <QImage>
#include <QWidget>
#include <string>

#include "DlgPixelInfo.h"
#include "DlgSetPixelInfo.h"
#include "GalleryCheck.h"
#include "NightLooks.h"
#include "ImageWindowFixture.h"
#include "PixelInfoManager.h"
#include "SysColors.h"
#include "SystemMetrics.h"
#include "TestControls.h"

namespace {

BOOL Shown(CWnd* window, UINT id) { return window->GetDlgItem(id)->IsWindowVisible(); }

CVelImage Grey(int width, int height, std::initializer_list<float> values)
{
    CVelImage image(-32, width, height, 1, 1.0, 0.0, 1, nullptr, nullptr);
    auto it = values.begin();
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) image.SetPixelGrayRaw(x, y, *it++, 0);
    return image;
}

TEST(DlgPixelInfo, StatisticsLayoutAndThresholdColours)
{
    CVelImage image = Grey(2, 2, {1, 2, 3, 4});
    int shared = 1;
    CDlgPixelInfo window;
    ASSERT_TRUE(window.Create(nullptr, &shared, 4.0, RGB(255, 0, 0), 1.0, RGB(0, 0, 255)));
    EXPECT_FALSE(window.IsShown());
    window.ShowRect(nullptr, &image, CRect(0, 0, 2, 2), TRUE, TRUE);
    EXPECT_TRUE(window.IsShown());
    EXPECT_EQ(AfxTestText(&window, 10418), CString(" (0, 0)-(1, 1) 4 ﾋﾟｸｾﾙ"));
    EXPECT_EQ(AfxTestText(&window, 10422), CString("4.0"));
    EXPECT_EQ(AfxTestText(&window, 10424), CString("1.0"));
    EXPECT_EQ(AfxTestText(&window, 10420), CString("2.5"));
    EXPECT_EQ(AfxTestText(&window, 10423), CString("3.0"));  // the upper of the two middle values
    EXPECT_EQ(AfxTestText(&window, 10425), CString("1.1"));  // population deviation 1.118
    EXPECT_EQ(AfxTestText(&window, 10419), CString("10.0"));
    // A grey image: no R label, no G and B rows; median and deviation columns shown as asked.
    EXPECT_FALSE(Shown(&window, 10421));
    EXPECT_FALSE(Shown(&window, 10414));
    EXPECT_FALSE(Shown(&window, 10404));
    EXPECT_TRUE(Shown(&window, 10423));
    EXPECT_TRUE(Shown(&window, 10425));
    // A maximum of exactly the over-count threshold and a minimum of the under-count threshold are coloured.
    EXPECT_EQ(window.GetColorEdit(0, FALSE).GetTextColour(), RGB(255, 0, 0));
    EXPECT_EQ(window.GetColorEdit(0, TRUE).GetTextColour(), RGB(0, 0, 255));
    window.SetOverCount(4.5, RGB(255, 0, 0));
    EXPECT_EQ(window.GetColorEdit(0, FALSE).GetTextColour(), GetSysColor(COLOR_WINDOWTEXT));

    // Hiding the median: its column goes, the deviation column stays.
    window.ShowRect(nullptr, &image, CRect(0, 0, 2, 2), FALSE, TRUE);
    EXPECT_FALSE(Shown(&window, 10423));
    EXPECT_FALSE(Shown(&window, 10402));
    EXPECT_TRUE(Shown(&window, 10425));

    // Squares reaching past the image are measured on their part inside it.
    struct Case {
        int x, y, size;
        const char* title;
        const char* total;
    };
    const Case cases[] = {{0, 0, 1, " (0, 0)", "1.0"},
                          {0, 0, 3, " (0, 0)-(1, 1) 4 ﾋﾟｸｾﾙ", "10.0"},
                          {1, 0, 5, " (0, 0)-(1, 1) 4 ﾋﾟｸｾﾙ", "10.0"},
                          {1, 1, 1, " (1, 1)", "4.0"}};
    for (const Case& c : cases) {
        window.ShowPoint(nullptr, &image, c.x, c.y, c.size, FALSE, FALSE);
        EXPECT_EQ(AfxTestText(&window, 10418), CString(c.title)) << c.x << "," << c.y << " size " << c.size;
        EXPECT_EQ(AfxTestText(&window, 10419), CString(c.total)) << c.x << "," << c.y << " size " << c.size;
    }
    window.DestroyWindow();
}

TEST(DlgPixelInfo, ColourImageShowsAllRows)
{
    CVelImage image(-32, 3, 1, 3, 1.0, 0.0, 1, nullptr, nullptr);
    for (int p = 0; p < 3; ++p)
        for (int x = 0; x < 3; ++x) image.SetPixelGrayRaw(x, 0, static_cast<float>(10 * p + x), p);
    CDlgPixelInfo window;
    ASSERT_TRUE(window.Create(nullptr, nullptr, 65535.0, RGB(255, 0, 0), 0.0, RGB(0, 0, 255)));
    window.ShowRect(nullptr, &image, CRect(0, 0, 3, 1), FALSE, FALSE);
    EXPECT_TRUE(Shown(&window, 10421));
    EXPECT_TRUE(Shown(&window, 10404));
    EXPECT_FALSE(Shown(&window, 10415));  // the G median with the median hidden
    EXPECT_EQ(AfxTestText(&window, 10405), CString("21.0"));  // the mean of B
    EXPECT_EQ(window.GetColorEdit(0, TRUE).GetTextColour(), RGB(0, 0, 255));  // R minimum 0 at the default threshold
    window.DestroyWindow();
}

// What the marking colours of a value's edit show in the look in force: the value reads (3:1 on its face),
// in the colour asked for wherever that reads, and where it does not (a night style only) the colour asked
// for still shows, as a swatch of it inside the edit.
void ExpectMarkingShown(const CColorEdit& edit, COLORREF asked, bool marked, const char* what)
{
    SCOPED_TRACE(what);
    const COLORREF back = GetSysColor(COLOR_WINDOW);
    EXPECT_EQ(edit.GetTextColour(), asked);
    EXPECT_GE(AfxContrastRatio(TestRgb(edit.GetDrawnColour()), TestRgb(back)), 3.0);
    const bool reads = AfxContrastRatio(TestRgb(asked), TestRgb(back)) >= 3.0;
    EXPECT_EQ(edit.GetDrawnColour() == asked, reads || !AfxSysColorsChanged());
    EXPECT_EQ(edit.IsSwatchShown() == TRUE, marked && edit.GetDrawnColour() != asked);
    if (!edit.IsSwatchShown()) return;
    // The swatch's middle in the edit's picture is the colour asked for.
    QWidget* widget = const_cast<CColorEdit&>(edit).GetWidget();
    const QImage picture = widget->grab().toImage();
    const QWidget* swatch = nullptr;
    for (QWidget* child : widget->findChildren<QWidget*>())
        if (child->isVisible()) swatch = child;
    ASSERT_NE(swatch, nullptr);
    EXPECT_EQ(QColor(picture.pixel(swatch->geometry().center())).rgb() | 0xFF000000u, TestRgb(asked) | 0xFF000000u);
}

// The pixel-information window and its settings, each standing while every look is put in force in turn:
// in each the thresholds' values and the marked values read, a marked value stands apart from the numbers
// beside it (by its colour, or by the swatch where its colour does not read), and the gallery's check finds
// nothing to read badly.
TEST(DlgPixelInfo, MarkedValuesReadAndStandApartInEveryLook)
{
    OrdinaryLookAfter restore;
    CVelImage image = Grey(2, 2, {0, 2, 3, 65535});
    CDlgPixelInfo window;
    ASSERT_TRUE(window.Create(nullptr, nullptr, 65535.0, RGB(255, 0, 0), 0.0, RGB(0, 0, 255)));
    window.ShowRect(nullptr, &image, CRect(0, 0, 2, 2), FALSE, FALSE);
    bool settingsSeen = false;
    AfxTestWhenModal([&](CWnd* d) {
        auto* settings = static_cast<CDlgSetPixelInfo*>(d);
        settingsSeen = true;
        for (const TestLook& look : TestLooks()) {
            SCOPED_TRACE(look.name);
            PutLookInForce(look);
            QCoreApplication::processEvents();
            for (CWnd* shown : {static_cast<CWnd*>(settings), static_cast<CWnd*>(&window)}) {
                QWidget* w = shown->GetWidget();
                for (const QString& fault : AfxGalleryReadingFaults(w, w->grab().toImage()))
                    ADD_FAILURE() << fault.toStdString();
            }
            ExpectMarkingShown(settings->GetOverEdit(), RGB(255, 0, 0), true, "over-count threshold");
            ExpectMarkingShown(settings->GetUnderEdit(), RGB(0, 0, 255), true, "under-count threshold");
            const CColorEdit &max = window.GetColorEdit(0, FALSE), &min = window.GetColorEdit(0, TRUE);
            ExpectMarkingShown(max, RGB(255, 0, 0), true, "the saturated maximum");
            ExpectMarkingShown(min, RGB(0, 0, 255), true, "the minimum at the threshold");
            for (const CColorEdit* marked : {&max, &min})
                EXPECT_TRUE(marked->GetDrawnColour() != GetSysColor(COLOR_WINDOWTEXT) || marked->IsSwatchShown())
                    << "a marked value looks like every other number";
        }
        PutLookInForce(TestLooks().front());
        d->SendMessage(WM_COMMAND, IDCANCEL, 0);
    });
    CDlgSetPixelInfo settings;
    settings.DoModal();
    EXPECT_TRUE(settingsSeen);
    window.DestroyWindow();
}

class PixelInfoManagerTest : public ImageWindowTest {
protected:
    void SetUp() override
    {
        ImageWindowTest::SetUp();
        CRegistry::DeleteSection(CRegistry::keyProduct, "PixelInfo");
    }
    // A click on image pixel (x, y) of doc with the pixel-information tool (Shift: several).
    int Click(CPixelInfoManager& m, CVelimgDoc* doc, int x, int y, BOOL several)
    {
        CVelimgView* view = ViewOf(doc);
        CRect cell;
        view->GetGeometry().ImageToClientCell(x, y, &cell);
        if (!m.BeginTrack(view, cell.left, cell.top, several)) return -1;
        const int result = m.EndTrack(cell.left, cell.top);
        m.ResetTracker();
        m.ShowPoint(doc, view, doc->GetImage(), x, y, m.GetSquareSize());
        return m.GetCurrent() + 10 * result;
    }
};

TEST_F(PixelInfoManagerTest, ShiftClicksOpenTheNextFreeWindowAndClosingTheImageHidesThem)
{
    CVelimgDoc* a = Open(WriteFits("a.fts", 20, 20, [](int x, int y) { return x + 100 * y; }));
    CVelimgDoc* b = Open(WriteFits("b.fts", 20, 20, [](int x, int) { return x; }));
    ASSERT_TRUE(a && b);
    SizeView(ViewOf(a), 200, 200);
    SizeView(ViewOf(b), 200, 200);
    CPixelInfoManager m;
    m.Create(main);
    EXPECT_EQ(Click(m, a, 3, 4, FALSE), 10);  // window 0, a click
    EXPECT_EQ(Click(m, a, 5, 5, FALSE), 10);  // a plain click reuses window 0
    EXPECT_EQ(AfxTestText(&m.GetWindow(0), 10418), CString(" (5, 5)"));
    for (int i = 1; i < CPixelInfoManager::kWindows; ++i) EXPECT_EQ(Click(m, i < 5 ? a : b, i, i, TRUE), 10 + i);
    EXPECT_EQ(Click(m, a, 1, 1, TRUE), -1);  // all ten in use: nothing starts
    EXPECT_EQ(m.GetCurrent(), 0);
    EXPECT_EQ(m.GetWindow(4).GetDocument(), a);
    EXPECT_EQ(m.GetWindow(5).GetDocument(), b);

    // Closing b hides the five windows that measure it; a Shift-click then finds window 5 free again.
    b->OnCloseDocument();
    m.DocumentClosed(b);
    for (int i = 0; i < CPixelInfoManager::kWindows; ++i) EXPECT_EQ(m.GetWindow(i).IsShown(), i < 5) << i;
    EXPECT_EQ(Click(m, a, 2, 2, TRUE), 15);
    m.CloseAll();
    EXPECT_FALSE(m.IsAnyVisible());
}

TEST_F(PixelInfoManagerTest, MedianChangeRemeasuresOnlyTheWindowsOfThatDocument)
{
    CVelimgDoc* a = Open(WriteFits("a.fts", 4, 1, [](int x, int) { return x + 1; }));
    CVelimgDoc* b = Open(WriteFits("b.fts", 4, 1, [](int x, int) { return 2 * x; }));
    ASSERT_TRUE(a && b);
    CPixelInfoManager m;
    m.Create(main);
    ASSERT_TRUE(m.BeginTrack(ViewOf(a), 0, 0, FALSE));
    m.ResetTracker();
    m.ShowRect(a, ViewOf(a), a->GetImage(), CRect(0, 0, 4, 1));
    ASSERT_TRUE(m.BeginTrack(ViewOf(b), 0, 0, TRUE));
    m.ResetTracker();
    m.ShowRect(b, ViewOf(b), b->GetImage(), CRect(0, 0, 4, 1));
    m.SetMedianShown(a, TRUE);
    EXPECT_EQ(AfxTestText(&m.GetWindow(0), 10423), CString("3.0"));
    EXPECT_TRUE(Shown(&m.GetWindow(0), 10423));
    EXPECT_FALSE(Shown(&m.GetWindow(1), 10423));  // b's window keeps its layout until it measures again
    EXPECT_TRUE(m.GetMedianShown());
}

TEST_F(PixelInfoManagerTest, WindowsFollowAReplacedImage)
{
    CVelimgDoc* doc = Open(WriteFits("a.fts", 8, 8, [](int x, int) { return x; }));
    ASSERT_TRUE(doc);
    CPixelInfoManager m;
    m.Create(main);
    ASSERT_TRUE(m.BeginTrack(ViewOf(doc), 0, 0, FALSE));
    m.ResetTracker();
    m.ShowRect(doc, ViewOf(doc), doc->GetImage(), CRect(4, 4, 6, 6));
    ASSERT_TRUE(m.BeginTrack(ViewOf(doc), 0, 0, TRUE));
    m.ResetTracker();
    m.ShowRect(doc, ViewOf(doc), doc->GetImage(), CRect(0, 0, 2, 2));
    EXPECT_EQ(AfxTestText(&m.GetWindow(1), 10420), CString("0.5"));
    // The document's image becomes a 3 x 3 image of 7s (the old one is deleted).
    auto* replacement = new CVelImage(-32, 3, 3, 1, 1.0, 0.0, 1, nullptr, nullptr);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 3; ++x) replacement->SetPixelGrayRaw(x, y, 7.0f, 0);
    doc->SetImage(replacement);
    m.DocumentImageReplaced(doc);
    EXPECT_FALSE(m.GetWindow(0).IsShown());  // its rectangle lies outside the new image
    EXPECT_TRUE(m.GetWindow(1).IsShown());
    EXPECT_EQ(AfxTestText(&m.GetWindow(1), 10420), CString("7.0"));
}

TEST_F(PixelInfoManagerTest, SettingsAndPlacesSurviveARestart)
{
    const int screenW = GetSystemMetrics(SM_CXSCREEN), screenH = GetSystemMetrics(SM_CYSCREEN);
    {
        CPixelInfoManager first;
        first.Create(main);
        // A first run cascades the windows from the screen centre in steps of 10 pixels.
        CRect r0, r3;
        first.GetWindow(0).GetWindowRect(&r0);
        first.GetWindow(3).GetWindowRect(&r3);
        EXPECT_EQ(r3.left - r0.left, 30);
        EXPECT_EQ(r3.top - r0.top, 30);
        EXPECT_NEAR(r0.left, (screenW - r0.Width()) / 2, 1);
        EXPECT_NEAR(r0.top, (screenH - r0.Height()) / 2, 1);
        first.SetSquareSize(5);
        first.SetOverCount(1000.0, RGB(1, 2, 3));
        first.SetDeviationShown(nullptr, TRUE);
        // Only a window that was open has a place of the user's to keep.
        first.GetWindow(7).ShowWindow(SW_SHOW);
        first.GetWindow(7).SetWindowPos(nullptr, 40, 50, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
        first.SaveSettings();
    }
    // A place far off the screen comes back centred.
    CRegistry::Write("PixelInfo", "Dialog02", "99999,99999,10,10,0,0");
    CPixelInfoManager again;
    again.Create(main);
    EXPECT_EQ(again.GetSquareSize(), 5);
    EXPECT_EQ(again.GetOverCount(), 1000.0);
    EXPECT_EQ(again.GetOverColour(), RGB(1, 2, 3));
    EXPECT_TRUE(again.GetDeviationShown());
    EXPECT_FALSE(again.GetMedianShown());
    CRect r7, r2;
    again.GetWindow(7).GetWindowRect(&r7);
    // Within the frame's border: the window was stored while shown and is read back hidden.
    EXPECT_NEAR(r7.left, 40, 4);
    EXPECT_NEAR(r7.top, 50, 4);
    again.GetWindow(2).GetWindowRect(&r2);
    EXPECT_NEAR(r2.left, (screenW - r2.Width()) / 2, 1);
}

}  // namespace
