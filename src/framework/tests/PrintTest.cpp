#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>
#include <vector>

#include "Dc.h"
#include "Print.h"
#include "View.h"

namespace {

class CPageView : public CView {
public:
    struct Page { UINT number; int horz, vert, dpi, physicalWidth; CRect draw; };
    std::vector<Page> pages;
    std::vector<CString> calls;
    UINT stopAfter = 0;
    bool knownLength = true;
    void OnDraw(CDC*) override {}
    void OnBeginPrinting(CDC* dc, CPrintInfo* info) override
    {
        EXPECT_TRUE(dc->IsPrinting());
        if (knownLength) info->SetMaxPage(3);
        calls.push_back("begin");
    }
    void OnPrint(CDC* dc, CPrintInfo* info) override
    {
        pages.push_back({info->m_nCurPage, dc->GetDeviceCaps(HORZRES), dc->GetDeviceCaps(VERTRES),
                         dc->GetDeviceCaps(LOGPIXELSX), dc->GetDeviceCaps(PHYSICALWIDTH), info->m_rectDraw});
        CRect r = info->m_rectDraw;
        r.DeflateRect(r.Width() / 4, r.Height() / 4);
        dc->Rectangle(&r);
        dc->TextOut(r.left, r.top, "M 42");
        if (stopAfter && info->m_nCurPage == stopAfter) info->m_bContinuePrinting = FALSE;
    }
    void OnEndPrinting(CDC*, CPrintInfo*) override { calls.push_back("end"); }
};

TEST(Print, PdfJobRunsEveryPageWithThePrinterGeometry)
{
    QTemporaryDir dir;
    struct Case { short orientation; int dpi; };
    for (const Case& c : {Case{DMORIENT_PORTRAIT, 1200}, Case{DMORIENT_LANDSCAPE, 300}}) {
        AfxPrinterSettings settings;
        settings.orientation = c.orientation;
        settings.resolution = c.dpi;
        const CString path = CString(dir.path().toUtf8().constData()) + (c.dpi == 1200 ? "/a.pdf" : "/b.pdf");
        CPageView view;
        CPrintInfo info;
        ASSERT_TRUE(AfxPrintToFile(&view, info, path, settings));
        EXPECT_EQ(view.calls, (std::vector<CString>{"begin", "end"}));
        ASSERT_EQ(view.pages.size(), 3u);
        EXPECT_EQ(view.pages[2].number, 3u);
        const auto& p = view.pages[0];
        EXPECT_EQ(p.dpi, c.dpi);
        // A4 is 210 x 297 mm: the full width in device pixels, and the paint area inside it.
        const int a4Width = static_cast<int>((c.orientation == DMORIENT_PORTRAIT ? 210 : 297) / 25.4 * c.dpi + 0.5);
        EXPECT_NEAR(p.physicalWidth, a4Width, a4Width / 500);  // the page size is kept in points
        EXPECT_LE(p.horz, p.physicalWidth);
        EXPECT_GT(p.horz, p.physicalWidth * 8 / 10);
        EXPECT_EQ(p.draw, CRect(0, 0, p.horz, p.vert));
        EXPECT_EQ(p.horz > p.vert, c.orientation == DMORIENT_LANDSCAPE);
        QFile file(QString::fromUtf8(path.GetString()));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_TRUE(file.read(5).startsWith("%PDF"));
    }
}

TEST(Print, PrinterDcForAskingMatchesTheJob)
{
    AfxPrinterSettings settings;
    settings.resolution = 600;
    CDC info;
    ASSERT_TRUE(AfxCreatePrinterDC(info, settings));
    EXPECT_TRUE(info.IsPrinting());
    EXPECT_EQ(info.GetDeviceCaps(LOGPIXELSX), 600);
    EXPECT_EQ(info.GetDeviceCaps(LOGPIXELSY), 600);
    EXPECT_NEAR(info.GetDeviceCaps(PHYSICALWIDTH), 4961, 5);  // 210 mm at 600 dpi
    EXPECT_EQ(info.GetDeviceCaps(PHYSICALWIDTH) - info.GetDeviceCaps(HORZRES),
              2 * info.GetDeviceCaps(PHYSICALOFFSETX));  // equal margins left and right
    info.Rectangle(0, 0, 10, 10);  // asking only: drawing goes nowhere and does not fail
    EXPECT_TRUE(info.DeleteDC());
}

TEST(Print, PageRangeAndStoppingEarly)
{
    QTemporaryDir dir;
    CPageView view;
    view.stopAfter = 2;
    CPrintInfo info;
    info.m_nFromPage = 2;
    info.m_nToPage = 3;
    ASSERT_TRUE(AfxPrintToFile(&view, info, (dir.path() + "/c.pdf").toUtf8().constData(), AfxPrinterSettings{}));
    ASSERT_EQ(view.pages.size(), 1u);
    EXPECT_EQ(view.pages[0].number, 2u);
    EXPECT_FALSE(AfxPrintToFile(&view, info, "", AfxPrinterSettings{}));

    // A view that does not know its length prints one page.
    CPageView open;
    open.knownLength = false;
    CPrintInfo one;
    ASSERT_TRUE(AfxPrintToFile(&open, one, (dir.path() + "/d.pdf").toUtf8().constData(), AfxPrinterSettings{}));
    EXPECT_EQ(open.pages.size(), 1u);
}

}  // namespace
