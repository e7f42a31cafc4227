/*
 * Turns a view's print command into pages on a paged Qt device. One settings record lives for the
 * whole program, and printer names are resolved against the system's list only when they are used,
 * so an empty or vanished name still leads somewhere. A view's RunPrint prepares the job, picks a
 * PDF writer or a QPrinter, and hands either to AfxRunPrintJob, which calls the view back for each
 * page. Page geometry comes from a QPdfWriter set up from the settings, so the asking DC and the
 * real printer agree on paper, orientation and margins.
 */
#include "Print.h"

#include <QBuffer>
#include <QPageLayout>
#include <QPageSize>
#include <QPagedPaintDevice>
#include <QPdfWriter>
#include <QPrinter>
#include <QPrinterInfo>
#include <algorithm>
#include <memory>
#include <optional>

#include "App.h"
#include "CommonDialogs.h"
#include "Dc.h"
#include "MsgBox.h"
#include "PrintDialogs.h"
#include "PrintPreview.h"
#include "Resources.h"
#include "View.h"

const char AFX_PDF_PRINTER[] = "PDF";

namespace {

// An unlisted paper becomes A4, as in AfxPaperSizeMm, so the page setup sample and the printed
// page fall back alike.
QPageSize::PageSizeId PaperOf(short paper)
{
    switch (paper) {
    case DMPAPER_LETTER: return QPageSize::Letter;
    case DMPAPER_A3: return QPageSize::A3;
    case DMPAPER_A5: return QPageSize::A5;
    case DMPAPER_B4: return QPageSize::JisB4;
    case DMPAPER_B5: return QPageSize::JisB5;
    default: return QPageSize::A4;
    }
}

// No value means the real printers; an empty list is a value of its own and stands for a system
// with no printers.
std::optional<std::vector<CString>>& TestPrinters()
{
    static std::optional<std::vector<CString>> names;
    return names;
}

std::vector<CString> SystemPrinters()
{
    if (TestPrinters()) return *TestPrinters();
    std::vector<CString> names;
    for (const QString& n : QPrinterInfo::availablePrinterNames()) names.emplace_back(n.toUtf8().constData());
    return names;
}

CString SystemDefaultPrinter()
{
    // The first test name plays the system's default printer.
    if (TestPrinters()) return TestPrinters()->empty() ? CString() : TestPrinters()->front();
    return CString(QPrinterInfo::defaultPrinterName().toUtf8().constData());
}

}  // namespace

AfxPrinterSettings& AfxGetPrinterSettings()
{
    static AfxPrinterSettings settings;
    return settings;
}

// An empty name is not the PDF printer here even when it resolves to it, so callers resolve the
// name first.
BOOL AfxIsPdfPrinter(LPCSTR name) { return name && CString(name) == AFX_PDF_PRINTER; }

std::vector<CString> AfxGetPrinterNames()
{
    std::vector<CString> names = SystemPrinters();
    // A system printer that is itself called PDF is dropped, so the name occurs once and last:
    // Office, PDF, Lab gives Office, Lab, PDF.
    names.erase(std::remove(names.begin(), names.end(), CString(AFX_PDF_PRINTER)), names.end());
    names.emplace_back(AFX_PDF_PRINTER);
    return names;
}

// The result is never empty: a listed name stands for itself, and anything else becomes the
// system's default or, without one, the PDF printer.
CString AfxResolvePrinterName(LPCSTR name)
{
    const CString wanted(name ? name : "");
    if (!wanted.IsEmpty()) {
        const std::vector<CString> names = AfxGetPrinterNames();
        if (std::find(names.begin(), names.end(), wanted) != names.end()) return wanted;
    }
    const CString system = SystemDefaultPrinter();
    return system.IsEmpty() ? CString(AFX_PDF_PRINTER) : system;
}

AfxPrinterSettings AfxGetPrinterDefaults()
{
    // The name is resolved in a copy. The stored record keeps an empty name empty, so it goes on
    // following the system's default.
    AfxPrinterSettings settings = AfxGetPrinterSettings();
    settings.printerName = AfxResolvePrinterName(settings.printerName);
    return settings;
}

void AfxSetSystemPrintersForTest(const std::vector<CString>* names)
{
    if (names) TestPrinters() = *names;
    else TestPrinters().reset();
}

CString AfxDescribePrinter(LPCSTR name, CString* where)
{
    const CString resolved = AfxResolvePrinterName(name);
    if (AfxIsPdfPrinter(resolved)) {
        if (where) *where = "PDF ﾌｧｲﾙ";
        return "PDF";
    }
    // Test names have no real printer behind them; the null info gives an empty location and
    // model, and so the general description below.
    const QPrinterInfo info = TestPrinters() ? QPrinterInfo() : QPrinterInfo::printerInfo(QString::fromUtf8(resolved.GetString()));
    if (where) *where = CString(info.location().toUtf8().constData());
    const QString model = info.makeAndModel();
    return CString((model.isEmpty() ? QStringLiteral("ｼｽﾃﾑのﾌﾟﾘﾝﾀ") : model).toUtf8().constData());
}

namespace {

void ApplySettings(QPdfWriter& writer, const AfxPrinterSettings& settings)
{
    writer.setResolution(std::max(72, settings.resolution));
    writer.setPageSize(QPageSize(PaperOf(settings.paperSize)));
    writer.setPageOrientation(settings.orientation == DMORIENT_LANDSCAPE ? QPageLayout::Landscape : QPageLayout::Portrait);
}

// A writer that never writes: it answers the page geometry.
struct InfoWriter {
    // The buffer must stand before the writer: the writer takes its address when built and has to
    // be destroyed first.
    QBuffer buffer;
    QPdfWriter writer{&buffer};
};

}  // namespace

std::unique_ptr<QPrinter> AfxCreateQPrinter(const AfxPrinterSettings& settings, LPCSTR pdfPath)
{
    auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    const CString name = AfxResolvePrinterName(settings.printerName);
    if (AfxIsPdfPrinter(name)) {
        printer->setOutputFormat(QPrinter::PdfFormat);
        printer->setOutputFileName(QString::fromUtf8(pdfPath ? pdfPath : ""));
    } else {
        printer->setPrinterName(QString::fromUtf8(name.GetString()));
    }
    printer->setResolution(std::max(72, settings.resolution));
    // The same page (paper, orientation, margins) as the DC the program asks before it prints.
    InfoWriter info;
    ApplySettings(info.writer, settings);
    printer->setPageLayout(info.writer.pageLayout());
    printer->setCopyCount(std::max<short>(1, settings.copies));
    return printer;
}

BOOL AfxCreatePrinterDC(CDC& dc, const AfxPrinterSettings& settings)
{
    auto info = std::make_shared<InfoWriter>();
    ApplySettings(info->writer, settings);
    // The shared pointer points at the writer but owns the whole InfoWriter, so the buffer lives
    // as long as anyone holds the device.
    return dc.CreatePrinterInfoDC(std::shared_ptr<QPagedPaintDevice>(info, &info->writer));
}

// --- the application's printer

BOOL CWinApp::GetPrinterDeviceDefaults(AfxPrinterSettings* settings)
{
    const AfxPrinterSettings current = AfxGetPrinterDefaults();
    if (settings) *settings = current;
    return !current.printerName.IsEmpty();
}

BOOL CWinApp::CreatePrinterDC(CDC& dc)
{
    AfxPrinterSettings settings;
    if (!GetPrinterDeviceDefaults(&settings)) return FALSE;
    return AfxCreatePrinterDC(dc, settings);
}

void CWinApp::SelectPrinter(const AfxPrinterSettings& settings, BOOL)
{
    AfxGetPrinterSettings() = settings;
}

// --- the print job

CPrintInfo::CPrintInfo() : m_pPD(new CPrintDialog(FALSE)) {}
// A dialog that a view puts in must come from new, since it is deleted here; null is fine.
CPrintInfo::~CPrintInfo() { delete m_pPD; }

// Once the DC is attached, OnEndPrinting follows OnBeginPrinting however the page loop ends. A
// first page beyond the last prints nothing and still returns TRUE.
BOOL AfxRunPrintJob(CView* view, CPrintInfo& info, QPagedPaintDevice* device)
{
    if (!view || !device) return FALSE;
    CDC dc;
    if (!dc.AttachPrinter(device)) return FALSE;
    const int dpi = device->logicalDpiX();
    const QRect paint = device->pageLayout().paintRectPixels(dpi);
    view->OnBeginPrinting(&dc, &info);
    const UINT first = info.GetFromPage(), last = info.GetToPage();
    for (UINT page = first; page <= last && info.m_bContinuePrinting; ++page) {
        // The device starts with a page open, so a new one is asked for only between pages; asking
        // before the first would leave a blank sheet.
        if (page != first && !device->newPage()) break;
        info.m_nCurPage = page;
        info.m_rectDraw = CRect(0, 0, paint.width(), paint.height());
        view->OnPrepareDC(&dc, &info);
        if (!info.m_bContinuePrinting) break;
        // Saved after OnPrepareDC, so the restore undoes what OnPrint changed but keeps what
        // OnPrepareDC set.
        const int saved = dc.SaveDC();
        view->OnPrint(&dc, &info);
        dc.RestoreDC(saved);
        // Stops at page 65535 whatever the last page is; with the largest UINT as last page the
        // loop's own test would never fail.
        if (page == 0xFFFF) break;
    }
    view->OnEndPrinting(&dc, &info);
    dc.DeleteDC();
    return TRUE;
}

BOOL AfxPrintToFile(CView* view, CPrintInfo& info, LPCSTR path, const AfxPrinterSettings& settings)
{
    if (!view || !path || !*path) return FALSE;
    QPdfWriter writer(QString::fromUtf8(path));
    // The copy count plays no part here: the file holds the pages once.
    ApplySettings(writer, settings);
    return AfxRunPrintJob(view, info, &writer);
}

// --- the view's side

BOOL CView::OnPreparePrinting(CPrintInfo* info) { return DoPreparePrinting(info); }

BOOL CView::DoPreparePrinting(CPrintInfo* info)
{
    if (!info) return FALSE;
    const AfxPrinterSettings defaults = AfxGetPrinterDefaults();
    CPrintDialog* dialog = info->m_pPD;
    if (!dialog) return !info->m_bDirect || !defaults.printerName.IsEmpty();
    // Filled in for a preview or direct job too, because RunPrint takes its settings from this
    // dialog even when it was never shown.
    dialog->m_settings = defaults;
    // The dialog's limits are WORDs. A maximum of 70000 is cut to 65535; a bare cast would make it
    // 4464.
    dialog->m_pd.nMinPage = static_cast<WORD>(std::min<UINT>(info->GetMinPage(), 0xFFFF));
    dialog->m_pd.nMaxPage = static_cast<WORD>(std::min<UINT>(info->GetMaxPage(), 0xFFFF));
    if (info->m_bPreview || info->m_bDirect) return TRUE;
    if (dialog->DoModal() != IDOK) return FALSE;
    // Without a chosen range both fields keep their values; while they are 0, GetFromPage and
    // GetToPage give the view's minimum and maximum.
    if (dialog->m_pd.Flags & PD_PAGENUMS) {
        info->m_nFromPage = dialog->GetFromPage();
        info->m_nToPage = dialog->GetToPage();
    }
    return TRUE;
}

void CView::OnBeginPrinting(CDC*, CPrintInfo*) {}
void CView::OnPrint(CDC* dc, CPrintInfo*) { OnDraw(dc); }
void CView::OnEndPrinting(CDC*, CPrintInfo*) {}

void CView::OnFilePrint() { RunPrint(FALSE); }
void CView::OnFilePrintDirect() { RunPrint(TRUE); }

// Cancelling the print dialog or the file choice ends quietly; the failure message is for a job
// that was started and did not succeed.
void CView::RunPrint(BOOL direct)
{
    CPrintInfo info;
    info.m_bDirect = direct;
    if (!OnPreparePrinting(&info)) return;
    AfxPrinterSettings settings = info.m_pPD ? info.m_pPD->m_settings : AfxGetPrinterDefaults();
    if (info.m_pPD) settings.copies = static_cast<short>(std::max(1, info.m_pPD->GetCopies()));
    BOOL done = FALSE;
    if (AfxIsPdfPrinter(AfxResolvePrinterName(settings.printerName))) {
        CString path = settings.outputFile;
        if (path.IsEmpty()) {
            CFileDialog dialog(FALSE, "pdf", nullptr, OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, "PDF (*.pdf)|*.pdf||", this);
            if (dialog.DoModal() != IDOK || dialog.GetPathName().IsEmpty()) return;
            path = dialog.GetPathName();
        }
        done = AfxPrintToFile(this, info, path, settings);
    } else {
        std::unique_ptr<QPrinter> printer = AfxCreateQPrinter(settings);
        // The printer's state is asked after the job, since errors can arise while pages are being
        // sent.
        done = AfxRunPrintJob(this, info, printer.get()) && printer->printerState() != QPrinter::Error;
    }
    if (!done) AfxMessageBox(AFX_IDP_COMMAND_FAILURE, MB_OK | MB_ICONEXCLAMATION);
}

void CView::OnFilePrintPreview()
{
    if (!DoPrintPreview(AFX_IDD_PREVIEW_TOOLBAR, this, RUNTIME_CLASS(CPreviewView)))
        AfxMessageBox(AFX_IDP_COMMAND_FAILURE, MB_OK | MB_ICONEXCLAMATION);
}
