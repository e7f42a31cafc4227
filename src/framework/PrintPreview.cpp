/*
 * Shows a print view's pages on screen before printing, in a window laid over the main window's
 * client area. DoPrintPreview closes a preview that is still open, creates the preview view from
 * its runtime class and hands it to CreatePreview, which builds the bar and the Qt preview widget.
 * Whenever that widget asks for its pages, PaintPages runs a whole print job of the print view
 * onto the widget's printer. Closing happens in two steps: the window is hidden at once and
 * destroyed later from the event loop, so a button of the preview can end it. One shared pointer
 * holds the current preview, and closing, window destruction and the destructor each clear it.
 */
#include "PrintPreview.h"

#include <QCoreApplication>
#include <QDialog>
#include <QEvent>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QMainWindow>
#include <QPointer>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QVBoxLayout>

#include "App.h"
#include "ControlsInternal.h"
#include "DialogTemplates.h"
#include "Geometry.h"
#include "Document.h"
#include "MDIFrame.h"
#include "PaletteMessages.h"
#include "PrintDialogs.h"
#include "SysColors.h"
#include "ui_30721_FwPreviewBar.h"
#include "Gallery.h"

AFX_DIALOG_TEMPLATE(AFX_IDD_PREVIEW_TOOLBAR, Fw30721)

IMPLEMENT_DYNCREATE(CPreviewView, CView)

namespace {

// Returns a reference so that callers can read the current preview and also assign it.
CPreviewView*& ActivePreview()
{
    static CPreviewView* preview = nullptr;
    return preview;
}

// Keeps the preview window over the client area it covers.
class CoverFilter final : public QObject {
public:
    // The filter is a child of the cover, so it goes with the preview window and stops watching
    // the client then.
    CoverFilter(QWidget* client, QWidget* cover) : QObject(cover), m_client(client), m_cover(cover) { Follow(); }
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Resize || event->type() == QEvent::Move) Follow();
        // Returning false lets the client handle its own resize or move as usual.
        return false;
    }
    void Follow()
    {
        // Either widget can go first during teardown; the QPointers then read null and nothing is
        // moved.
        if (!m_client || !m_cover || !m_cover->parentWidget()) return;
        // A child's geometry is relative to its parent, so the client's origin is first mapped
        // into the cover's parent.
        m_cover->setGeometry(QRect(m_client->mapTo(m_cover->parentWidget(), QPoint(0, 0)), m_client->size()));
    }

private:
    QPointer<QWidget> m_client;
    QPointer<QWidget> m_cover;
};

// Keeps the preview's printer as long as the preview widget that draws on it.
class PrinterHolder final : public QObject {
public:
    PrinterHolder(std::unique_ptr<QPrinter> printer, QObject* owner) : QObject(owner), m_printer(std::move(printer)) {}
    QPrinter* Get() const { return m_printer.get(); }

private:
    std::unique_ptr<QPrinter> m_printer;
};

// Destroys the preview window once control is back in the event loop that closed it, so that the command
// that closed it (a button of the preview itself) has finished.
class Reaper final : public QObject {
public:
    explicit Reaper(CPreviewView* view) : m_view(view) {}
    ~Reaper() override
    {
        if (m_view && m_view->GetSafeHwnd()) m_view->DestroyWindow();
    }

private:
    CPreviewView* m_view;
};

}  // namespace

namespace fw {
struct PreviewParts {
    QPointer<QPrintPreviewWidget> widget;
    QPointer<QWidget> printViewWidget;
    QPointer<QWidget> client;  // the client area the preview covers
    std::vector<std::unique_ptr<CWnd>> barControls;
    bool closing = false;
    QBrush desk;  // the preview's own desk, shown in the ordinary look
};

// The pages lie on a grey desk; under a night style on the workspace colour of the style, so that only
// the paper itself stays light.
void ApplyDeskColour(PreviewParts& parts)
{
    // QPrintPreviewWidget offers no access to its background, so the graphics view inside it is
    // looked up; without one the desk keeps its look.
    auto* view = parts.widget ? parts.widget->findChild<QGraphicsView*>() : nullptr;
    if (!view || !view->scene()) return;
    view->scene()->setBackgroundBrush(AfxSysColorsChanged() ? QBrush(AfxToQColor(GetSysColor(COLOR_APPWORKSPACE)))
                                                            : parts.desk);
}
}  // namespace fw

BEGIN_MESSAGE_MAP(CPreviewView, CView)
    ON_WM_SYSCOLORCHANGE()
    ON_COMMAND(AFX_ID_PREVIEW_CLOSE, OnPreviewClose)
    ON_COMMAND(AFX_ID_PREVIEW_PRINT, OnPreviewPrint)
    ON_COMMAND(AFX_ID_PREVIEW_ZOOMIN, OnZoomIn)
    ON_COMMAND(AFX_ID_PREVIEW_ZOOMOUT, OnZoomOut)
    ON_COMMAND(AFX_ID_PREVIEW_NEXT, OnNextPage)
    ON_COMMAND(AFX_ID_PREVIEW_PREV, OnPrevPage)
    ON_UPDATE_COMMAND_UI(AFX_ID_PREVIEW_NEXT, OnUpdateNextPage)
    ON_UPDATE_COMMAND_UI(AFX_ID_PREVIEW_PREV, OnUpdatePrevPage)
END_MESSAGE_MAP()

CPreviewView::CPreviewView() : m_parts(new fw::PreviewParts) {}

CPreviewView::~CPreviewView()
{
    // A view deleted before it had a window never reaches PostNcDestroy, so the pointer is cleared
    // here too.
    if (ActivePreview() == this) ActivePreview() = nullptr;
    delete m_parts;
}

CPreviewView* AfxGetActivePreview() { return ActivePreview(); }

QPrintPreviewWidget* CPreviewView::GetPreviewWidget() const { return m_parts->widget; }

// Checks everything that can refuse the preview (the print view, the bar template,
// OnPreparePrinting) before a window exists. It works once per view, as a view that already has a
// window is turned away.
BOOL CPreviewView::CreatePreview(CWnd* frame, UINT barTemplateId, CView* printView)
{
    if (m_hWnd || !printView || !printView->GetSafeHwnd()) return FALSE;
    const fw::DialogTemplate* tpl = AfxFindDialogTemplate(barTemplateId);
    if (!tpl) return FALSE;
    // Set before OnPreparePrinting so that the print view can tell a preview from a real print
    // job.
    m_printInfo.m_bPreview = TRUE;
    if (!printView->OnPreparePrinting(&m_printInfo)) return FALSE;
    // The settings come from the print dialog object when the print info has one, otherwise from
    // the application's printer defaults.
    const AfxPrinterSettings settings = m_printInfo.m_pPD ? m_printInfo.m_pPD->m_settings : AfxGetPrinterDefaults();

    // Over the client area of the main window, or a window of its own when there is none.
    auto* top = dynamic_cast<CFrameWnd*>(frame);
    QWidget* client = top && top->GetBarHost() ? top->GetBarHost()->centralWidget() : nullptr;
    BOOL made = FALSE;
    if (client && frame->GetWidget()) {
        const QRect r(client->mapTo(frame->GetWidget(), QPoint(0, 0)), client->size());
        // QRect's right and bottom are the last pixel inside, CRect's are one past it: a client
        // 800 wide at 0 has right() 799 and needs 800.
        made = CWnd::Create(nullptr, "印刷ﾌﾟﾚﾋﾞｭｰ", WS_CHILD | WS_VISIBLE, CRect(r.left(), r.top(), r.right() + 1, r.bottom() + 1),
                            frame, AFX_IDW_PANE_FIRST);
    } else {
        made = CWnd::CreateEx(0, nullptr, "印刷ﾌﾟﾚﾋﾞｭｰ", WS_OVERLAPPEDWINDOW, CRect(0, 0, 900, 700), nullptr, 0);
    }
    if (!made) return FALSE;
    QWidget* root = GetWidget();
    auto* layout = new QVBoxLayout(root);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    QWidget* bar = tpl->dialogRoot ? new QDialog(nullptr, Qt::Widget) : new QWidget;
    tpl->setup(bar);
    // A QDialog is a window by default; the plain widget flag makes the bar an ordinary child that
    // the layout can place.
    bar->setWindowFlags(Qt::Widget);
    bar->setParent(root);
    layout->addWidget(bar);
    fw::WrapTemplateControls(bar, m_parts->barControls);

    // The preview widget needs its printer when it is constructed, so the holder starts without an
    // owner and gets one just below.
    auto* holder = new PrinterHolder(AfxCreateQPrinter(settings), nullptr);
    auto* preview = new QPrintPreviewWidget(holder->Get(), root);
    holder->setParent(preview);  // goes after the widget's own destructor
    preview->fitInView();
    AfxMarkContent(preview);  // the pages are paper (the desk around them takes the style's colour)
    layout->addWidget(preview, 1);
    m_parts->widget = preview;
    // The widget's own brush must be saved before ApplyDeskColour replaces it, or the ordinary
    // look could not be restored.
    if (auto* view = preview->findChild<QGraphicsView*>(); view && view->scene())
        m_parts->desk = view->scene()->backgroundBrush();
    fw::ApplyDeskColour(*m_parts);
    m_pPrintView = printView;
    m_parts->printViewWidget = printView->GetWidget();
    // With root as the context object the connection ends with the window, so the lambda cannot
    // run on a view whose window is gone.
    QObject::connect(preview, &QPrintPreviewWidget::paintRequested, root, [this](QPrinter* printer) { PaintPages(printer); });
    if (client) {
        m_parts->client = client;
        client->installEventFilter(new CoverFilter(client, root));
        root->raise();
    }
    root->show();
    ActivePreview() = this;
    // Asks for the first painting, which leads into PaintPages; the print view and its widget must
    // be stored by then.
    preview->updatePreview();
    return TRUE;
}

// A night style switched while the preview stands: the desk takes the new look's colour.
void CPreviewView::OnSysColorChange()
{
    if (m_parts) fw::ApplyDeskColour(*m_parts);
}

void CPreviewView::PaintPages(QPrinter* printer)
{
    // The print view may be destroyed while the preview stands; its widget's QPointer is tested
    // first, before the raw m_pPrintView is touched.
    if (!m_parts->printViewWidget || !m_pPrintView || !m_pPrintView->GetSafeHwnd()) return;
    // The same print info serves each repaint, so the flags and the page count are set afresh for
    // each job.
    m_printInfo.m_bContinuePrinting = TRUE;
    m_printInfo.m_bPreview = TRUE;
    m_nPagesDrawn = 0;
    // Both ends count: from page 2 with the current page at 4 gives 4 - 2 + 1 = 3 pages.
    if (AfxRunPrintJob(m_pPrintView, m_printInfo, printer))
        m_nPagesDrawn = static_cast<int>(m_printInfo.m_nCurPage - m_printInfo.GetFromPage() + 1);
}

void CPreviewView::PostNcDestroy()
{
    if (ActivePreview() == this) ActivePreview() = nullptr;
    CView::PostNcDestroy();
}

void CPreviewView::OnPreviewClose()
{
    // The window lives on until the event loop runs again, so a second close in between must do
    // nothing.
    if (m_parts->closing) return;
    m_parts->closing = true;
    // Cleared now rather than at destruction, so that a new preview can register itself while this
    // one still waits to be destroyed.
    if (ActivePreview() == this) ActivePreview() = nullptr;
    if (QWidget* root = GetWidget()) root->hide();
    if (m_parts->client) m_parts->client->setFocus();
    (new Reaper(this))->deleteLater();
}

void CPreviewView::OnPreviewPrint()
{
    // The print view is taken before closing, and only if its widget still exists; the print
    // command then goes to it with the preview already hidden.
    CView* view = m_parts->printViewWidget ? m_pPrintView : nullptr;
    OnPreviewClose();
    if (view && view->GetSafeHwnd()) view->SendMessage(WM_COMMAND, MAKEWPARAM(ID_FILE_PRINT, 0), 0);
}

void CPreviewView::OnZoomIn()
{
    if (m_parts->widget) m_parts->widget->zoomIn();
}

void CPreviewView::OnZoomOut()
{
    if (m_parts->widget) m_parts->widget->zoomOut();
}

void CPreviewView::OnNextPage()
{
    if (m_parts->widget) m_parts->widget->setCurrentPage(m_parts->widget->currentPage() + 1);
}

void CPreviewView::OnPrevPage()
{
    if (m_parts->widget) m_parts->widget->setCurrentPage(m_parts->widget->currentPage() - 1);
}

void CPreviewView::OnUpdateNextPage(CCmdUI* cmdUI)
{
    // Pages count from 1, so on page 3 of 3 the button is disabled.
    cmdUI->Enable(m_parts->widget && m_parts->widget->currentPage() < m_parts->widget->pageCount());
}

void CPreviewView::OnUpdatePrevPage(CCmdUI* cmdUI)
{
    cmdUI->Enable(m_parts->widget && m_parts->widget->currentPage() > 1);
}

BOOL CView::DoPrintPreview(UINT barTemplateId, CView* printView, CRuntimeClass* previewViewClass)
{
    if (!previewViewClass || !printView) return FALSE;
    // The old preview gives up its place as the current one before the new one is built.
    if (CPreviewView* open = AfxGetActivePreview()) open->OnPreviewClose();
    CObject* object = previewViewClass->CreateObject();
    auto* preview = dynamic_cast<CPreviewView*>(object);
    if (!preview) {
        delete object;
        return FALSE;
    }
    if (!preview->CreatePreview(AfxGetMainWnd(), barTemplateId, printView)) {
        // With a window the view must end through DestroyWindow; a view that failed before getting
        // one is simply deleted.
        if (preview->GetSafeHwnd()) preview->DestroyWindow();
        else delete preview;
        return FALSE;
    }
    return TRUE;
}
