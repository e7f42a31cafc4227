#include "Print.h"

#include <QBuffer>
#include <QPageLayout>
#include <QPageSize>
#include <QPagedPaintDevice>
#include <QPdfWriter>
#include <algorithm>
#include <memory>

#include "CommonDialogs.h"
#include "Dc.h"
#include "MsgBox.h"
#include "Resources.h"
#include "View.h"

namespace {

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

}  // namespace

AfxPrinterSettings& AfxGetPrinterSettings()
{
    static AfxPrinterSettings settings;
    return settings;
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
    QBuffer buffer;
    QPdfWriter writer{&buffer};
};

}  // namespace

BOOL AfxCreatePrinterDC(CDC& dc, const AfxPrinterSettings& settings)
{
    auto info = std::make_shared<InfoWriter>();
    ApplySettings(info->writer, settings);
    return dc.CreatePrinterInfoDC(std::shared_ptr<QPagedPaintDevice>(info, &info->writer));
}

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
        if (page != first && !device->newPage()) break;
        info.m_nCurPage = page;
        info.m_rectDraw = CRect(0, 0, paint.width(), paint.height());
        view->OnPrepareDC(&dc, &info);
        if (!info.m_bContinuePrinting) break;
        const int saved = dc.SaveDC();
        view->OnPrint(&dc, &info);
        dc.RestoreDC(saved);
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
    ApplySettings(writer, settings);
    return AfxRunPrintJob(view, info, &writer);
}

// --- the view's side

BOOL CView::OnPreparePrinting(CPrintInfo* info) { return DoPreparePrinting(info); }

BOOL CView::DoPreparePrinting(CPrintInfo* info)
{
    if (!info) return FALSE;
    AfxPrinterSettings& settings = AfxGetPrinterSettings();
    if (info->m_bPreview || info->m_bDirect || !settings.outputFile.IsEmpty()) return TRUE;
    CFileDialog dialog(FALSE, "pdf", nullptr, OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, "PDF (*.pdf)|*.pdf||", this);
    if (dialog.DoModal() != IDOK) return FALSE;
    settings.outputFile = dialog.GetPathName();
    return !settings.outputFile.IsEmpty();
}

void CView::OnBeginPrinting(CDC*, CPrintInfo*) {}
void CView::OnPrint(CDC* dc, CPrintInfo*) { OnDraw(dc); }
void CView::OnEndPrinting(CDC*, CPrintInfo*) {}

void CView::OnFilePrint() { RunPrint(FALSE); }
void CView::OnFilePrintDirect() { RunPrint(TRUE); }

void CView::RunPrint(BOOL direct)
{
    CPrintInfo info;
    info.m_bDirect = direct;
    if (!OnPreparePrinting(&info)) return;
    AfxPrinterSettings& settings = AfxGetPrinterSettings();
    if (settings.outputFile.IsEmpty() || !AfxPrintToFile(this, info, settings.outputFile, settings))
        AfxMessageBox(AFX_IDP_COMMAND_FAILURE, MB_OK | MB_ICONEXCLAMATION);
}

void CView::OnFilePrintPreview()
{
    // The preview frame is not built yet: say the command cannot run instead of doing nothing.
    AfxMessageBox(AFX_IDP_COMMAND_FAILURE, MB_OK | MB_ICONEXCLAMATION);
}
