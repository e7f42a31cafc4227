/*
 * Runs print jobs into PDF files and works the print and page setup dialogs without a user. A job
 * calls back into a view that records what it was given for each page, and the test compares the
 * record afterwards. For a dialog, the callback that plays the user is registered first, because
 * the modal call does not return until the dialog closes. Printer list and settings are shared by
 * the process, so a guard object replaces and resets them.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>
#include <vector>

#include "Controls.h"
#include "Dc.h"
#include "Print.h"
#include "PrintDialogs.h"
#include "TestControls.h"
#include "View.h"

namespace {

// Records the order of the begin and end calls and the device geometry seen on each page. The page
// count and an early stop are set by the test before the job starts.
class CPageView : public CView {
public:
    struct Page { UINT number; int horz, vert, dpi, physicalWidth; CRect draw; };
    std::vector<Page> pages;
    std::vector<CString> calls;
    // Zero means the job is never stopped from inside OnPrint.
    UINT stopAfter = 0;
    bool knownLength = true;
    void OnDraw(CDC*) override {}
    void OnBeginPrinting(CDC* dc, CPrintInfo* info) override
    {
        EXPECT_TRUE(dc->IsPrinting());
        // Without this call the job has no known end, which is the case that prints a single page.
        if (knownLength) info->SetMaxPage(3);
        calls.push_back("begin");
    }
    void OnPrint(CDC* dc, CPrintInfo* info) override
    {
        pages.push_back({info->m_nCurPage, dc->GetDeviceCaps(HORZRES), dc->GetDeviceCaps(VERTRES),
                         dc->GetDeviceCaps(LOGPIXELSX), dc->GetDeviceCaps(PHYSICALWIDTH), info->m_rectDraw});
        CRect r = info->m_rectDraw;
        // Taking a quarter off each side leaves a rectangle half as wide and half as high in the
        // middle of the page.
        r.DeflateRect(r.Width() / 4, r.Height() / 4);
        dc->Rectangle(&r);
        dc->TextOut(r.left, r.top, "M 42");
        // The page is already recorded here, so the page that stops the job still counts as
        // printed.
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
        // For portrait at 1200 dpi, 210 / 25.4 * 1200 gives 9921 pixels and a tolerance of 19; one
        // point is 1200 / 72, about 17 pixels, so rounding to a whole point still passes.
        EXPECT_NEAR(p.physicalWidth, a4Width, a4Width / 500);  // the page size is kept in points
        EXPECT_LE(p.horz, p.physicalWidth);
        EXPECT_GT(p.horz, p.physicalWidth * 8 / 10);
        EXPECT_EQ(p.draw, CRect(0, 0, p.horz, p.vert));
        // Landscape must swap the printable area itself, not just set a flag: width exceeds height
        // in that case only.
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
    // The range asks for pages 2 and 3, but the view stops at 2. One recorded page numbered 2
    // proves both that page 1 was skipped and that page 3 was never started.
    info.m_nFromPage = 2;
    info.m_nToPage = 3;
    ASSERT_TRUE(AfxPrintToFile(&view, info, (dir.path() + "/c.pdf").toUtf8().constData(), AfxPrinterSettings{}));
    ASSERT_EQ(view.pages.size(), 1u);
    EXPECT_EQ(view.pages[0].number, 2u);
    // An empty path leaves no file to write to, so the job is refused.
    EXPECT_FALSE(AfxPrintToFile(&view, info, "", AfxPrinterSettings{}));

    // A view that does not know its length prints one page.
    CPageView open;
    open.knownLength = false;
    CPrintInfo one;
    ASSERT_TRUE(AfxPrintToFile(&open, one, (dir.path() + "/d.pdf").toUtf8().constData(), AfxPrinterSettings{}));
    EXPECT_EQ(open.pages.size(), 1u);
}

}  // namespace

namespace {

// Keeps each drawing request before passing it to the base class, so the sample is still painted
// as usual.
class CSampleDialog : public CPageSetupDialog {
public:
    std::vector<std::pair<UINT, CRect>> drawn;
    UINT OnDrawPage(CDC* dc, UINT message, LPRECT rect) override
    {
        drawn.emplace_back(message, CRect(*rect));
        return CPageSetupDialog::OnDrawPage(dc, message, rect);
    }
};

struct TestPrinters {
    // The parameter has been moved from by now, so this-> is needed to pass the member's address.
    // The framework gets a pointer, not a list, and the guard must therefore live as long as the
    // test uses the printers.
    explicit TestPrinters(std::vector<CString> names) : names(std::move(names)) { AfxSetSystemPrintersForTest(&this->names); }
    ~TestPrinters()
    {
        // The pointer is taken back before the member it points to is destroyed.
        AfxSetSystemPrintersForTest(nullptr);
        // Choices made in a dialog would otherwise carry over into later tests.
        AfxGetPrinterSettings() = AfxPrinterSettings{};
    }
    std::vector<CString> names;
};

TEST(Print, PrintDialogOffersEveryPrinterAndTakesCopiesAndChoice)
{
    TestPrinters printers({"Office", "Lab"});
    EXPECT_EQ(AfxGetPrinterNames(), (std::vector<CString>{"Office", "Lab", AFX_PDF_PRINTER}));
    EXPECT_EQ(AfxResolvePrinterName("Gone"), CString("Office"));  // a vanished printer: the default one
    CPrintDialog dialog(FALSE);
    EXPECT_EQ(dialog.GetDeviceName(), CString("Office"));
    AfxTestWhenModal([](CWnd* d) {
        // Index 2 is the PDF entry, which follows the two system printers; the text of 1094 must
        // change with the selection.
        EXPECT_TRUE(AfxTestSelect(d, 1139, 2));
        CString kind;
        d->GetDlgItemText(1094, kind);
        EXPECT_EQ(kind, CString("PDF"));
        EXPECT_TRUE(AfxTestSetText(d, 1154, "3"));
        EXPECT_FALSE(AfxTestClick(d, 1057));  // no selection to print
        d->SendMessage(WM_COMMAND, IDOK);
    });
    ASSERT_EQ(dialog.DoModal(), IDOK);
    EXPECT_EQ(dialog.GetDeviceName(), CString(AFX_PDF_PRINTER));
    EXPECT_EQ(dialog.GetCopies(), 3);
    EXPECT_TRUE(dialog.PrintAll());

    // Cancel in the print dialog of a job prints nothing.
    CPageView view;
    CPrintInfo info;
    AfxTestWhenModal([](CWnd* d) { d->SendMessage(WM_COMMAND, IDCANCEL); });
    EXPECT_FALSE(view.DoPreparePrinting(&info));
}

TEST(Print, PageSetupSampleFollowsTheOrientationAndKeepsTheChoice)
{
    TestPrinters printers({});
    CSampleDialog dialog;
    CRect portrait, landscape;
    AfxTestWhenModal([&](CWnd* d) {
        CWnd* sample = d->GetDlgItem(1080);
        ASSERT_NE(sample, nullptr);
        // Grabbing the widget forces it to paint, which is what calls OnDrawPage and fills the
        // record.
        sample->GetWidget()->grab();
        ASSERT_FALSE(dialog.drawn.empty());
        portrait = dialog.drawn.back().second;
        EXPECT_TRUE(AfxTestClick(d, 1057));
        // After the click a new paint is needed; the last entry then holds the page rectangle for
        // the new orientation.
        sample->GetWidget()->grab();
        landscape = dialog.drawn.back().second;
        EXPECT_TRUE(AfxTestSelect(d, 1137, 1));  // A3
        EXPECT_TRUE(AfxTestSetText(d, 1155, "10.5"));
        d->SendMessage(WM_COMMAND, IDOK);
    });
    ASSERT_EQ(dialog.DoModal(), IDOK);
    EXPECT_EQ(dialog.drawn.back().first, WM_PSD_GREEKTEXTRECT);
    EXPECT_GT(portrait.Height(), portrait.Width());
    EXPECT_GT(landscape.Width(), landscape.Height());
    EXPECT_EQ(dialog.m_settings.orientation, DMORIENT_LANDSCAPE);
    EXPECT_EQ(dialog.m_settings.paperSize, DMPAPER_A3);
    // Sizes are in hundredths of a millimetre: A3 is 297 x 420 mm. The size stays upright although
    // landscape was chosen, as the orientation is kept apart from it.
    EXPECT_EQ(dialog.GetPaperSize(), CSize(29700, 42000));
    // The margin typed as 10.5 mm becomes 1050 in the same unit.
    EXPECT_EQ(dialog.m_psd.rtMargin.left, 1050);
}

}  // namespace
