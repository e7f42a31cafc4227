// Printing of the image windows: a print job into a PDF file read back for its page and the picture's
// placement, the print and page-setup dialogs' checks, the printed bytes, and the preview with its
// settings button.
#include <QFile>
#include <QPrintPreviewWidget>
#include <QRegularExpression>
#include <cmath>

#include "Dc.h"
#include "ImageWindowFixture.h"
#include "MemoryDIB.h"
#include "Print.h"
#include "PrintDialogs.h"
#include "PrintPreview.h"
#include "Resources.h"
#include "VelMessages.h"
#include "VelimgPrint.h"

namespace {

// Taken from the matrices in front of the image, with the size as an absolute value, so a flipped
// axis does not make it negative.
struct Placement {
    double x, y, width, height;  // device pixels of the page's paintable area
};

// The two lists come from separate searches, images from the drawing commands and imageSizes from
// the picture objects. They may be paired by index only where one picture is embedded and drawn
// once, so the preview test checks both sizes first. All stays zero or empty when nothing is
// found.
struct PdfPage {
    double mediaWidth = 0, mediaHeight = 0;  // points
    std::vector<Placement> images;
    std::vector<CSize> imageSizes;  // the pixels of each embedded picture
};

// The page size and every image a PDF file of the framework's writer draws. Its page stream sets the page
// matrix first; each image is drawn as "sx 0 0 sy x y cm" then "w 0 0 -h 0 h cm /ImN Do", in device pixels.
PdfPage ReadPdf(const QString& path)
{
    PdfPage page;
    QFile file(path);
    // An unreadable file gives an empty page, so callers have to check the number of images before
    // taking one.
    if (!file.open(QIODevice::ReadOnly)) return page;
    const QByteArray data = file.readAll();
    const QRegularExpression media(R"(/MediaBox \[0 0 ([\d.]+) ([\d.]+)\])");
    // Latin-1 turns every byte into one character, so the binary parts of the file cannot upset
    // the search. Only the first page box is taken; the jobs here are one page long.
    if (auto m = media.match(QString::fromLatin1(data)); m.hasMatch()) {
        page.mediaWidth = m.captured(1).toDouble();
        page.mediaHeight = m.captured(2).toDouble();
    }
    // Picture dictionaries stand uncompressed in the file and can be searched directly. The
    // pattern relies on the writer's order: subtype, width, height.
    const QRegularExpression picture(R"(/Subtype\s*/Image\s*/Width\s+(\d+)\s*/Height\s+(\d+))");
    for (auto it = picture.globalMatch(QString::fromLatin1(data)); it.hasNext();) {
        const auto m = it.next();
        page.imageSizes.emplace_back(m.captured(1).toInt(), m.captured(2).toInt());
    }
    // Groups 1 and 2 are the scale, 3 and 4 the position, 5 and 6 the picture's size before
    // scaling. For example "0.5 0 0 0.5 100 200 cm 1000 0 0 -800 0 800 cm /Im5 Do" gives x 100, y
    // 200, width 0.5 * 1000 = 500 and height |0.5 * -800| = 400.
    const QRegularExpression draw(R"(([-\d.]+) 0 0 ([-\d.]+) ([-\d.]+) ([-\d.]+) cm\s+([-\d.]+) 0 0 ([-\d.]+) [-\d.]+ [-\d.]+ cm /Im\d+\s+Do)");
    for (qsizetype at = 0; (at = data.indexOf("stream", at)) >= 0;) {
        // The content starts on the line after the keyword.
        const qsizetype start = data.indexOf('\n', at) + 1, end = data.indexOf("endstream", start);
        if (end < 0) break;
        // The dictionary stands just before the keyword, so the 200 bytes in front are enough to
        // tell a compressed page stream from a picture, which is compressed too but holds no
        // drawing commands.
        const QByteArray header = data.mid(std::max<qsizetype>(0, at - 200), 200);
        if (header.contains("FlateDecode") && !header.contains("/Image")) {
            // qUncompress() expects four bytes with the expected length, highest byte first, in
            // front of the zlib data, and a PDF stream has none. The hint of 1 << 20 becomes the
            // bytes 00 10 00 00.
            QByteArray sized(4, 0);
            const quint32 hint = 1u << 20;
            for (int i = 0; i < 4; ++i) sized[i] = static_cast<char>(hint >> (24 - 8 * i));
            const QString text = QString::fromLatin1(qUncompress(sized + data.mid(start, end - start)));
            for (auto it = draw.globalMatch(text); it.hasNext();) {
                const auto m = it.next();
                page.images.push_back({m.captured(3).toDouble(), m.captured(4).toDouble(),
                                       std::abs(m.captured(1).toDouble() * m.captured(5).toDouble()),
                                       std::abs(m.captured(2).toDouble() * m.captured(6).toDouble())});
            }
        }
        // Steps over the nine characters of "endstream". Stopping earlier would find the "stream"
        // inside that word and take it for the start of another one.
        at = end + 9;
    }
    return page;
}

// Printer settings and the printer list belong to the whole process, so they are put into a known
// state before each test and reset after it.
class ImagePrint : public ImageWindowTest {
protected:
    void SetUp() override
    {
        ImageWindowTest::SetUp();
        // Static because only its address is handed over, which has to stay good after SetUp()
        // returns. The empty list keeps the printers of the machine out of the tests.
        static const std::vector<CString> none;
        AfxSetSystemPrintersForTest(&none);
        AfxGetPrinterSettings() = AfxPrinterSettings{};
        // The expected sizes in millimetres and dots are computed for this resolution.
        AfxGetPrinterSettings().resolution = 600;
        // Removes stored print settings, such as the brightness that another test saves.
        CRegistry::DeleteSection(CRegistry::keyProduct, "Print");
    }
    void TearDown() override
    {
        // A failed assertion can leave a preview open. It is closed, and its posted messages are
        // run, while the view it prints from still exists; the base class cleans up last.
        if (CPreviewView* preview = AfxGetActivePreview()) preview->OnPreviewClose();
        Deliver();
        AfxSetSystemPrintersForTest(nullptr);
        AfxGetPrinterSettings() = AfxPrinterSettings{};
        ImageWindowTest::TearDown();
    }

    // A colour image whose top-left pixel is red, top-right green, bottom-left blue, bottom-right white,
    // on grey; levels 0 .. 255.
    CVelimgView* ColourView(int width, int height)
    {
        // The file only serves to get a document with a view; its picture with one plane is
        // replaced by the colour image built below.
        CVelimgDoc* doc = Open(WriteFlat("c.fts", width, height, 0.0f));
        CVelimgView* view = ViewOf(doc);
        auto* image = new CVelImage(-32, width, height, 3, 1.0, 0.0, 1, nullptr, nullptr);
        for (int p = 0; p < 3; ++p) {
            for (int y = 0; y < height; ++y)
                for (int x = 0; x < width; ++x) image->GetRowAdr(y, p)[x] = 128.0f;
            // With levels 0 to 255 a sample prints as its own value, so 128 becomes the byte 128
            // as long as the brightness is 0.
            image->SetLevel(p, 0.0, 255.0);
        }
        auto set = [&](int x, int y, float r, float g, float b) {
            image->GetRowAdr(y, 0)[x] = r;
            image->GetRowAdr(y, 1)[x] = g;
            image->GetRowAdr(y, 2)[x] = b;
        };
        set(0, 0, 255, 0, 0);
        set(width - 1, 0, 0, 255, 0);
        set(0, height - 1, 0, 0, 255);
        set(width - 1, height - 1, 255, 255, 255);
        // The image goes over as a pointer in the message and is not deleted here. SendMessage()
        // returns after the message has been handled, so the view can be used at once.
        view->SendMessage(WM_IMG_SETIMAGE, reinterpret_cast<WPARAM>(image));
        return view;
    }

    CString ScratchPdf(const char* name) { return CString(PathOf(name).c_str()); }
};

TEST_F(ImagePrint, PrintToPdfHoldsTheImageCentredAtTheChosenScale)
{
    CVelimgView* view = ViewOf(Open(WriteFits("a.fts", 1000, 800, [](int x, int y) { return (x + y) % 256; })));
    // The scale counts hundredths of a percent: 10000 is 100 %, 5000 is 50 %.
    struct Case {
        int scale;
        short orientation;
        const char* file;
    };
    for (const Case& c : {Case{10000, DMORIENT_PORTRAIT, "p100.pdf"}, Case{5000, DMORIENT_LANDSCAPE, "l50.pdf"}}) {
        SCOPED_TRACE(c.file);
        AfxGetPrinterSettings().printerName = AFX_PDF_PRINTER;
        AfxGetPrinterSettings().orientation = c.orientation;
        AfxGetPrinterSettings().outputFile = ScratchPdf(c.file);
        view->m_nPrintScale = c.scale;
        int pageWidth = 0, pageHeight = 0;
        {
            // The page is measured after the settings are made, because the orientation decides
            // which side is the longer one. The block releases the device context before the print
            // job starts.
            CDC dc;
            ASSERT_TRUE(AfxGetApp()->CreatePrinterDC(dc));
            pageWidth = dc.GetDeviceCaps(HORZRES);
            pageHeight = dc.GetDeviceCaps(VERTRES);
            EXPECT_EQ(dc.GetDeviceCaps(LOGPIXELSX), 600);
        }
        bool asked = false;
        // Without the flag, a job that skipped the dialog would pass unnoticed.
        AfxTestWhenModal([&](CWnd* dialog) {
            asked = true;
            EXPECT_FALSE(dialog->GetDlgItem(1139)->IsWindowEnabled());  // the printer is chosen in the setup
            dialog->SendMessage(WM_COMMAND, IDOK);
        });
        view->SendMessage(WM_COMMAND, ID_FILE_PRINT);
        EXPECT_TRUE(asked);

        const PdfPage page = ReadPdf(QString::fromUtf8(AfxGetPrinterSettings().outputFile.GetString()));
        // A4 in points, turned for landscape.
        const bool landscape = c.orientation == DMORIENT_LANDSCAPE;
        // 210 x 297 mm at 72 points to the inch is 595.3 x 841.9; the tolerance of 1 covers the
        // rounding.
        EXPECT_NEAR(page.mediaWidth, landscape ? 842 : 595, 1);
        EXPECT_NEAR(page.mediaHeight, landscape ? 595 : 842, 1);
        ASSERT_EQ(page.images.size(), 1u);
        const Placement& p = page.images[0];
        // At 5000 the 1000 x 800 pixels shrink to 500 x 400 dots.
        const double sw = 1000.0 * c.scale / 10000, sh = 800.0 * c.scale / 10000;
        EXPECT_NEAR(p.width, sw, 0.5);  // at 100 % one pixel is one printer dot: 42.3 x 33.9 mm at 600 dpi
        EXPECT_NEAR(p.height, sh, 0.5);
        // Centred within the paintable area that the device context reported, not within the
        // sheet.
        EXPECT_NEAR(p.x, (pageWidth - sw) / 2, 1);
        EXPECT_NEAR(p.y, (pageHeight - sh) / 2, 1);
    }
    EXPECT_TRUE(boxes.empty());
}

TEST_F(ImagePrint, PrintedBytesFollowTheBrightnessAndStandUpright)
{
    CVelimgView* view = ColourView(4, 3);
    // Worked through for a brightness of 64: 128 gives 191.75 / 318.75 x 255 = 153.4, so 153; 0
    // gives 63.75 / 318.75 x 255 = 51; 255 stays 255. The dark end is lifted while white keeps its
    // value.
    struct Case {
        int bright;
        int grey;  // the 128 of the grey pixels, levels 0 .. 255
        int zero;  // a sample at the level minimum
    };
    // 64 lowers the minimum by a quarter of the range: v -> (v + 63.75) / 318.75 x 255.
    for (const Case& c : {Case{0, 128, 0}, Case{64, 153, 51}}) {
        SCOPED_TRACE(c.bright);
        view->m_nPrintBright = c.bright;
        // As large as the picture, so each pixel lands on one pixel of the page and no scaling
        // blends the colours. None of the pixels checked is expected to be black, so one that was
        // not drawn is noticed.
        QImage page(4, 3, QImage::Format_RGB32);
        page.fill(Qt::black);
        CDC dc;
        ASSERT_TRUE(dc.AttachImage(&page));
        ASSERT_TRUE(view->PrintImage(&dc, CRect(0, 0, 4, 3)));
        // Ends the drawing on the page image before its pixels are read.
        dc.DeleteDC();
        // An inner pixel, which none of the four coloured corners touches.
        EXPECT_EQ(page.pixel(1, 1), qRgb(c.grey, c.grey, c.grey));
        EXPECT_EQ(page.pixel(0, 0), qRgb(255, c.zero, c.zero));  // red at the top left
        EXPECT_EQ(page.pixel(3, 0), qRgb(c.zero, 255, c.zero));
        EXPECT_EQ(page.pixel(0, 2), qRgb(c.zero, c.zero, 255));  // blue at the bottom left
        EXPECT_EQ(page.pixel(3, 2), qRgb(255, 255, 255));
    }
    // The image's own levels are untouched.
    EXPECT_DOUBLE_EQ(view->GetImage()->GetLevelMin(0), 0.0);
}

TEST_F(ImagePrint, ScaleBelowOnePrintsNothingAndSaysSo)
{
    CVelimgView* view = ViewOf(Open(WriteFlat("s.fts", 20, 10, 100.0f)));
    view->m_nPrintScale = 0;
    AfxGetPrinterSettings().printerName = AFX_PDF_PRINTER;
    AfxGetPrinterSettings().outputFile = ScratchPdf("zero.pdf");
    CPrintInfo info;
    // A direct job does not bring up the print dialog, so no modal handler is needed.
    info.m_bDirect = TRUE;
    // The job itself succeeds: the bad scale is reported once in a box and the page stays without
    // a picture.
    ASSERT_TRUE(AfxPrintToFile(view, info, AfxGetPrinterSettings().outputFile, AfxGetPrinterSettings()));
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0], CString("拡大率に０以下の値が指定されています。「印刷設定」を確認してください。"));
    EXPECT_TRUE(ReadPdf(QString::fromUtf8(AfxGetPrinterSettings().outputFile.GetString())).images.empty());
}

TEST_F(ImagePrint, PrintDialogChecksTheBrightnessAndStoresIt)
{
    CVelimgView* view = ViewOf(Open(WriteFlat("b.fts", 20, 10, 100.0f)));
    struct Case {
        const char* text;
        bool accepted;
    };
    const CString refusal("明るさには0以上70以下の数値を入力してください。");
    // Both ends of the range, the nearest number outside each end, and a text that is no number.
    for (const Case& c : {Case{"71", false}, Case{"-1", false}, Case{"x", false}, Case{"70", true}, Case{"0", true}}) {
        SCOPED_TRACE(c.text);
        boxes.clear();
        CPrintInfo info;
        bool stayed = false;
        AfxTestWhenModal([&](CWnd* dialog) {
            EXPECT_TRUE(AfxTestSetText(dialog, 11501, c.text));
            dialog->SendMessage(WM_COMMAND, IDOK);
            // A refused OK leaves the dialog open. The handler then has to cancel it, or
            // OnPreparePrinting() would never return.
            stayed = dialog->IsWindowVisible() != 0;
            if (stayed) dialog->SendMessage(WM_COMMAND, IDCANCEL);
        });
        const BOOL ready = view->OnPreparePrinting(&info);
        EXPECT_EQ(ready != 0, c.accepted);
        EXPECT_EQ(stayed, !c.accepted);
        // Exactly one box for a refusal, none for an accepted value.
        EXPECT_EQ(boxes, c.accepted ? std::vector<CString>{} : std::vector<CString>{refusal});
        if (c.accepted) {
            // An accepted value goes to the view for this job and to the registry for later ones.
            // The default of -1 lies outside the range, so a missing entry cannot pass.
            EXPECT_EQ(view->m_nPrintBright, std::atoi(c.text));
            EXPECT_EQ(CRegistry::Read("Print", "LowLevelAdjust", -1), std::atoi(c.text));
        }
    }
}

TEST_F(ImagePrint, PageSetupScaleRangeAgreesWithItsMessage)
{
    CVelimgView* view = ViewOf(Open(WriteFlat("r.fts", 100, 80, 100.0f)));
    // The view keeps a hundred times the percentage typed: "1" becomes 100 and "9999" becomes
    // 999900. "0.99" would be 99, which is above zero but below the 1 % that the message names.
    struct Case {
        const char* text;
        int scale;  // 0: refused
    };
    const CString refusal("印刷倍率には1以上10000未満の数値を入力してください。");
    for (const Case& c : {Case{"0.5", 0}, Case{"0.99", 0}, Case{"1", 100}, Case{"9999", 999900}, Case{"10000", 0}}) {
        SCOPED_TRACE(c.text);
        boxes.clear();
        // Reset for each case, so that a refused text has a known value to leave in place.
        view->m_nPrintScale = 10000;
        bool stayed = false;
        AfxTestWhenModal([&](CWnd* dialog) {
            EXPECT_TRUE(AfxTestSetText(dialog, 10906, c.text));
            dialog->SendMessage(WM_COMMAND, IDOK);
            stayed = dialog->IsWindowVisible() != 0;
            if (stayed) dialog->SendMessage(WM_COMMAND, IDCANCEL);
        });
        view->SendMessage(WM_COMMAND, ID_FILE_PRINT_SETUP);
        EXPECT_EQ(stayed, c.scale == 0);
        EXPECT_EQ(boxes, c.scale ? std::vector<CString>{} : std::vector<CString>{refusal});
        // After a refusal the dialog is cancelled and the scale from before must still be there.
        EXPECT_EQ(view->m_nPrintScale, c.scale ? c.scale : 10000);
    }
}

TEST_F(ImagePrint, PageSetupComputesSizesAndKeepsItsSettings)
{
    CVelimgView* view = ViewOf(Open(WriteFlat("p.fts", 1000, 800, 100.0f)));
    double pageWidthMm = 0, pageHeightMm = 0;
    {
        CDC dc;
        ASSERT_TRUE(AfxGetApp()->CreatePrinterDC(dc));
        // Dots divided by 600 dpi give inches, times 25.4 millimetres.
        pageWidthMm = dc.GetDeviceCaps(HORZRES) / 600.0 * 25.4;
        pageHeightMm = dc.GetDeviceCaps(VERTRES) / 600.0 * 25.4;
    }
    CString portraitPage, landscapePage;
    portraitPage.Format("横 %.1f × 縦 %.1f mm", pageWidthMm, pageHeightMm);
    // Turning the page swaps its two sides, so no second measurement is needed.
    landscapePage.Format("横 %.1f × 縦 %.1f mm", pageHeightMm, pageWidthMm);
    auto text = [](CWnd* dialog, int id) {
        CString s;
        dialog->GetDlgItemText(id, s);
        return s;
    };
    // The checks run inside the open dialog and build on one another: changing the scale, the
    // width or the height recomputes the other two at once.
    AfxTestWhenModal([&](CWnd* dialog) {
        // 1000 x 800 pixels at 100 % on 600 dpi: 42.3 x 33.9 mm.
        EXPECT_EQ(text(dialog, 10906), CString("100"));
        EXPECT_EQ(text(dialog, 10905), CString("42.3"));
        EXPECT_EQ(text(dialog, 10902), CString("33.9"));
        EXPECT_EQ(text(dialog, 10901), CString("横 600 × 縦 600 DPI"));
        EXPECT_EQ(text(dialog, 10903), portraitPage);
        // Half of 42.33 and 33.87 mm is 21.17 and 16.93, shown with one decimal.
        AfxTestSetText(dialog, 10906, "50");
        EXPECT_EQ(text(dialog, 10905), CString("21.2"));
        EXPECT_EQ(text(dialog, 10902), CString("16.9"));
        // A width sets the scale, shown with two decimals unless it is a whole percent.
        AfxTestSetText(dialog, 10905, "10.0");
        EXPECT_EQ(text(dialog, 10906), CString("23.62"));  // 10 / 42.333 x 10000 = 2362.2
        // The height follows the scale kept from the width: 33.867 mm x 0.2362 = 8.0.
        EXPECT_EQ(text(dialog, 10902), CString("8.0"));
        AfxTestSetText(dialog, 10902, "16.9");
        EXPECT_EQ(text(dialog, 10906), CString("49.90"));  // 16.9 / 33.867 x 10000 = 4990.2
        // 42.333 mm x 0.499 = 21.12, so the width follows a typed height in the same way.
        EXPECT_EQ(text(dialog, 10905), CString("21.1"));
        // The page turns with the orientation; OK keeps the scale typed and the orientation.
        AfxTestClick(dialog, 1057);
        EXPECT_EQ(text(dialog, 10903), landscapePage);
        // Typed after the turn, so both the scale and the orientation are pending when OK is sent.
        AfxTestSetText(dialog, 10906, "25");
        dialog->SendMessage(WM_COMMAND, IDOK);
    });
    view->SendMessage(WM_COMMAND, ID_FILE_PRINT_SETUP);
    EXPECT_EQ(view->m_nPrintScale, 2500);
    EXPECT_EQ(AfxGetPrinterSettings().orientation, DMORIENT_LANDSCAPE);
    EXPECT_TRUE(boxes.empty());

    // The next opening shows what was kept.
    AfxTestWhenModal([&](CWnd* dialog) {
        EXPECT_TRUE(dialog->IsDlgButtonChecked(1057));
        EXPECT_EQ(text(dialog, 10906), CString("25"));
        EXPECT_EQ(text(dialog, 10903), landscapePage);
        // Cancelled, as this opening only reads what the first one left.
        dialog->SendMessage(WM_COMMAND, IDCANCEL);
    });
    view->SendMessage(WM_COMMAND, ID_FILE_PRINT_SETUP);
}

TEST_F(ImagePrint, PrinterSetupChoosesThePrinterOfTheApplication)
{
    // One system printer and the built-in PDF printer make the two entries of the box: index 0 is
    // "Office", index 1 the PDF printer.
    const std::vector<CString> printers{"Office"};
    AfxSetSystemPrintersForTest(&printers);
    // With no name chosen, the system's printer is used.
    EXPECT_EQ(AfxResolvePrinterName(""), CString("Office"));
    CString name;
    AfxTestWhenModal([&](CWnd* dialog) {
        auto* box = dynamic_cast<CComboBox*>(dialog->GetDlgItem(1139));
        ASSERT_NE(box, nullptr);
        ASSERT_EQ(box->GetCount(), 2);
        // Taken before the selection is changed, to see what the dialog offers at first.
        box->GetLBText(box->GetCurSel(), name);
        AfxTestSelect(dialog, 1139, 1);
        AfxTestClick(dialog, 1057);
        dialog->SendMessage(WM_COMMAND, IDOK);
    });
    RunPrinterSetup();
    EXPECT_EQ(name, CString("Office"));
    EXPECT_EQ(AfxGetPrinterSettings().printerName, CString(AFX_PDF_PRINTER));
    EXPECT_EQ(AfxGetPrinterSettings().orientation, DMORIENT_LANDSCAPE);
}

TEST_F(ImagePrint, PreviewShowsTheCentreOrTheWholeImageAsThePageAllows)
{
    CVelimgView* view = ViewOf(Open(WriteFits("v.fts", 300, 250, [](int x, int y) { return (x + 2 * y) % 256; })));
    int pageWidth = 0, pageHeight = 0;
    {
        CDC dc;
        ASSERT_TRUE(AfxGetApp()->CreatePrinterDC(dc));
        pageWidth = dc.GetDeviceCaps(HORZRES);
        pageHeight = dc.GetDeviceCaps(VERTRES);
    }
    // Checks that the page suits the two cases. At 2000 % the picture is 300 x 20 = 6000 by 250 x
    // 20 = 5000 dots; at 3000 % it is 9000 x 7500.
    ASSERT_LT(300 * 20, pageWidth * 2);  // 2000 % overflows the page across only, 3000 % both ways
    ASSERT_GT(250 * 20, pageHeight / 2);
    struct Case {
        int scale;
        CSize source;  // the part of the display bitmap the page shows
    };
    // At 3000 % one pixel covers 30 dots. A page 4810 dots wide would need 160.3 pixels: 160 cover
    // only 4800, and the extra one brings it to 161 and 4830. The result is capped at the
    // picture's own size.
    const int cropWidth = std::min(MulDiv(pageWidth, 10000, 300000) + 1, 300);
    const int cropHeight = std::min(MulDiv(pageHeight, 10000, 300000) + 1, 250);
    for (const Case& c : {Case{200000, CSize(300, 250)}, Case{300000, CSize(cropWidth, cropHeight)}}) {
        SCOPED_TRACE(c.scale);
        view->m_nPrintScale = c.scale;
        CPrintInfo info;
        // Marks the job as a preview while it still goes to a file, where the placement can be
        // read back.
        info.m_bPreview = TRUE;
        const CString path = ScratchPdf(c.scale == 200000 ? "wide.pdf" : "both.pdf");
        ASSERT_TRUE(AfxPrintToFile(view, info, path, AfxGetPrinterSettings()));
        const PdfPage page = ReadPdf(QString::fromUtf8(path.GetString()));
        ASSERT_EQ(page.images.size(), 1u);
        ASSERT_EQ(page.imageSizes.size(), 1u);
        // The embedded size shows whether the picture was cropped: whole as long as it overflows
        // the page in one direction only, cut down once it overflows both ways.
        EXPECT_EQ(page.imageSizes[0], c.source);
        // Where the picture is larger than the page, the expected offset is negative: a width of
        // 6000 on a page of 4800 starts at -600.
        const double sw = c.source.cx * (c.scale / 10000.0), sh = c.source.cy * (c.scale / 10000.0);
        EXPECT_NEAR(page.images[0].width, sw, 0.5);
        EXPECT_NEAR(page.images[0].height, sh, 0.5);
        // Centred: it overflows the page by the same amount on both sides.
        EXPECT_NEAR(page.images[0].x, (pageWidth - sw) / 2, 1);
        EXPECT_NEAR(page.images[0].y, (pageHeight - sh) / 2, 1);
    }
    // Makes sure that the second case really was a crop; otherwise both cases would expect the
    // whole picture.
    EXPECT_LT(cropWidth, 300);
    EXPECT_LT(cropHeight, 250);

    // The real preview: the view draws the page, the bar's buttons work, close ends it.
    view->m_nPrintScale = 10000;
    view->SendMessage(WM_COMMAND, ID_FILE_PRINT_PREVIEW);
    CPreviewView* preview = AfxGetActivePreview();
    ASSERT_NE(preview, nullptr);
    EXPECT_EQ(preview->GetPagesDrawn(), 1);
    EXPECT_EQ(preview->GetPrintView(), view);
    // Read before the click, because only the change counts; the starting zoom depends on the
    // window.
    const qreal zoom = preview->GetPreviewWidget()->zoomFactor();
    EXPECT_TRUE(AfxTestClick(preview, AFX_ID_PREVIEW_ZOOMIN));
    EXPECT_GT(preview->GetPreviewWidget()->zoomFactor(), zoom);
    EXPECT_TRUE(AfxTestClick(preview, AFX_ID_PREVIEW_CLOSE));
    EXPECT_EQ(AfxGetActivePreview(), nullptr);
    // Closing has already cleared the active preview; this runs what it may have posted before the
    // boxes are checked.
    Deliver();
    EXPECT_TRUE(boxes.empty());
}

TEST_F(ImagePrint, SettingsButtonReopensThePreviewWhateverThePageSetupAnswered)
{
    CVelimgView* view = ViewOf(Open(WriteFlat("o.fts", 60, 40, 100.0f)));
    // Both answers have to lead back to the preview, so Cancel must not end it for good.
    for (int answer : {IDCANCEL, IDOK}) {
        SCOPED_TRACE(answer);
        view->SendMessage(WM_COMMAND, ID_FILE_PRINT_PREVIEW);
        CPreviewView* first = AfxGetActivePreview();
        ASSERT_NE(first, nullptr);
        bool setupShown = false;
        AfxTestWhenModal([&](CWnd* dialog) {
            // The scale field, control 10906, identifies the page setup among the possible
            // dialogs.
            setupShown = dialog->GetDlgItem(10906) != nullptr;
            dialog->SendMessage(WM_COMMAND, answer);
        });
        first->SendMessage(WM_COMMAND, ID_PREVIEW_SETTINGS);
        EXPECT_TRUE(setupShown);
        // The old preview is gone by now and the new one comes through a posted command, so there
        // is none until Deliver() runs.
        EXPECT_EQ(AfxGetActivePreview(), nullptr);
        Deliver();  // the posted preview command
        ASSERT_NE(AfxGetActivePreview(), nullptr);
        // Fetched again, because first points to the preview that has ended.
        AfxGetActivePreview()->SendMessage(WM_COMMAND, AFX_ID_PREVIEW_CLOSE);
        Deliver();
    }
}

}  // namespace
