/*
 * Hosts a view's widget and two scroll bars in one container and ties the view to its document,
 * frame and painting. Create sets up the container, the bars and the window; after that the scroll
 * functions store range, page and position in ViewBars, which passes them on to the QScrollBars.
 * User actions go the other way: a bar sends WM_HSCROLL or WM_VSCROLL to the view, then shows the
 * position the view has stored. Painting runs from erasing through OnPrepareDC and OnDraw to the
 * overlays, and commands the view leaves unhandled go to its document.
 */
#include "View.h"

#include <QApplication>
#include <QEvent>
#include <QLayout>
#include <QPainter>
#include <QPointer>
#include <QScrollBar>
#include <QStyle>
#include <QWidget>
#include <algorithm>

#include "Dc.h"
#include "Document.h"
#include "MDIFrame.h"
#include "Overlay.h"
#include "Print.h"

namespace fw {

// The view's widget and its two scroll bars inside one container, laid out by hand so that the view's
// client rectangle is right as soon as a bar shows or hides.
struct ViewBars : QObject {
    // Holds the numbers in Windows terms, with an inclusive maximum and a page size. The
    // QScrollBar gets a shortened range, so its maximum can't stand in for this one.
    struct Bar {
        QScrollBar* widget = nullptr;
        int minimum = 0;
        int maximum = 0;
        UINT page = 0;
        int pos = 0;
        bool shown = false;
    };

    ViewBars(CView* view, QWidget* container) : m_view(view), m_container(container)
    {
        // The order has to match SB_HORZ (0) and SB_VERT (1), which index m_bars throughout.
        const Qt::Orientation orientation[2] = {Qt::Horizontal, Qt::Vertical};
        for (int i = 0; i < 2; ++i) {
            auto* bar = new QScrollBar(orientation[i], container);
            bar->hide();
            bar->setRange(0, 0);
            m_bars[i].widget = bar;
            QObject::connect(bar, &QAbstractSlider::actionTriggered, this, [this, i](int action) { OnAction(i, action); });
            QObject::connect(bar, &QAbstractSlider::sliderReleased, this, [this, i]() { OnReleased(i); });
        }
        container->installEventFilter(this);
    }

    bool eventFilter(QObject* watched, QEvent* e) override
    {
        if (watched == m_container && (e->type() == QEvent::Resize || e->type() == QEvent::Show)) Relayout();
        // Only observes: the container still handles the event itself.
        return false;
    }

    // Goes by the stored shown flags, because a child of a container that is still hidden does not
    // count as visible. In a 300 by 200 container with a 16-pixel vertical bar alone, the view
    // gets 284 by 200 and the bar starts at x = 284.
    void Relayout()
    {
        if (!m_container) return;
        const int extent = m_container->style()->pixelMetric(QStyle::PM_ScrollBarExtent);
        const int w = m_container->width(), h = m_container->height();
        const int viewW = std::max(0, w - (m_bars[SB_VERT].shown ? extent : 0));
        const int viewH = std::max(0, h - (m_bars[SB_HORZ].shown ? extent : 0));
        if (QWidget* widget = m_view->GetWidget()) widget->setGeometry(0, 0, viewW, viewH);
        m_bars[SB_HORZ].widget->setGeometry(0, viewH, viewW, extent);
        m_bars[SB_VERT].widget->setGeometry(viewW, 0, extent, viewH);
    }

    // The Windows rule: a bar shows while it can scroll.
    void Apply(int i, bool disableNoScroll)
    {
        Bar& b = m_bars[i];
        const int top = Limit(i);
        const bool scrolls = top > b.minimum || (b.page == 0 && b.maximum > b.minimum);
        // Runs after the limit is computed, so a position left over from a larger range is pulled
        // in. The inner max keeps the bounds in order when the page exceeds the range.
        b.pos = std::clamp(b.pos, b.minimum, std::max(b.minimum, top));
        const QSignalBlocker block(b.widget);
        b.widget->setRange(b.minimum, std::max(b.minimum, top));
        b.widget->setPageStep(std::max(1, static_cast<int>(b.page)));
        b.widget->setValue(b.pos);
        b.widget->setEnabled(scrolls);
        SetShown(i, scrolls || disableNoScroll);
    }

    void SetShown(int i, bool shown)
    {
        Bar& b = m_bars[i];
        if (b.shown == shown) return;
        // Stored before Relayout, which reads it to divide the space. The container's size does
        // not change here, so no resize event would trigger the layout.
        b.shown = shown;
        b.widget->setVisible(shown);
        Relayout();
    }

    // The highest position that still shows a full page: for 0 to 99 with a page of 20 it is 99 -
    // 20 + 1 = 80. The result can fall below the minimum, and callers guard against that.
    int Limit(int i) const
    {
        const Bar& b = m_bars[i];
        return b.page > 0 ? b.maximum - static_cast<int>(b.page) + 1 : b.maximum;
    }

    // The message has 16 bits for the position, so 70000 arrives as 4464. A view with a longer
    // range can read the full value through GetScrollInfo with SIF_POS or SIF_TRACKPOS.
    void Send(int i, UINT code, int pos)
    {
        ::SendMessage(m_view, i == SB_HORZ ? WM_HSCROLL : WM_VSCROLL,
                      MAKEWPARAM(static_cast<WORD>(code), static_cast<WORD>(pos)), 0);
    }

    // The bar reports and waits for the view to move it, except while the thumb is dragged.
    void OnAction(int i, int action)
    {
        QScrollBar* bar = m_bars[i].widget;
        UINT code;
        switch (action) {
        // SB_LINEDOWN and SB_LINERIGHT have the same value, as do the other pairs, so one switch
        // serves both bars.
        case QAbstractSlider::SliderSingleStepAdd: code = SB_LINEDOWN; break;
        case QAbstractSlider::SliderSingleStepSub: code = SB_LINEUP; break;
        case QAbstractSlider::SliderPageStepAdd: code = SB_PAGEDOWN; break;
        case QAbstractSlider::SliderPageStepSub: code = SB_PAGEUP; break;
        case QAbstractSlider::SliderToMinimum: code = SB_TOP; break;
        case QAbstractSlider::SliderToMaximum: code = SB_BOTTOM; break;
        // Returns before the reset below, which would pull the thumb from under the mouse during a
        // drag.
        case QAbstractSlider::SliderMove: Send(i, SB_THUMBTRACK, bar->sliderPosition()); return;
        default: return;
        }
        QPointer<QScrollBar> guard(bar);
        Send(i, code, m_bars[i].pos);
        if (!guard) return;
        // Qt has already moved the slider position but adopts it as the value only after this
        // signal. If the view ignored a step from 10 to 11, the bar goes back to 10; if it called
        // SetScrollPos(13), the bar stays at 13.
        bar->setSliderPosition(m_bars[i].pos);
        Send(i, SB_ENDSCROLL, 0);
    }

    void OnReleased(int i)
    {
        QPointer<QScrollBar> guard(m_bars[i].widget);
        // Reports where the thumb was dropped. A view that does not store this position sees the
        // thumb jump back to its old place.
        Send(i, SB_THUMBPOSITION, m_bars[i].widget->sliderPosition());
        if (!guard) return;
        m_bars[i].widget->setSliderPosition(m_bars[i].pos);
        Send(i, SB_ENDSCROLL, 0);
    }

    CView* m_view;
    QPointer<QWidget> m_container;
    Bar m_bars[2];
};

}  // namespace fw

IMPLEMENT_DYNAMIC(CView, CWnd)

BEGIN_MESSAGE_MAP(CView, CWnd)
    ON_WM_PAINT()
    ON_WM_DESTROY()
    ON_COMMAND(ID_FILE_PRINT, OnFilePrint)
    ON_COMMAND(ID_FILE_PRINT_DIRECT, OnFilePrintDirect)
    ON_COMMAND(ID_FILE_PRINT_PREVIEW, OnFilePrintPreview)
END_MESSAGE_MAP()

CView::CView() = default;

CView::~CView()
{
    // Takes the view off the document's list before the object goes, so the document keeps no
    // dangling pointer.
    if (m_pDocument) m_pDocument->RemoveView(this);
    if (m_bars) {
        // The QPointer is null if the host widget has already destroyed the container along with
        // its other children.
        if (m_bars->m_container) m_bars->m_container->deleteLater();
        delete m_bars;
    }
}

CFrameWnd* CView::GetParentFrame() const { return AfxGetParentFrame(this); }

BOOL CView::Create(LPCSTR className, LPCSTR windowName, DWORD style, const RECT& rect, CWnd* parent, UINT id,
                   void* context)
{
    if (!parent || !IsWindow(parent) || m_hWnd) return FALSE;
    auto* frame = dynamic_cast<CFrameWnd*>(parent);
    // A frame supplies a separate host widget for its client area; other parents hold the view
    // directly.
    QWidget* host = frame ? frame->GetClientHost() : parent->GetWidget();
    if (!host) return FALSE;
    auto* ctx = static_cast<CCreateContext*>(context);
    // Attached before the window exists, so handlers that run during creation can already reach
    // the document. The failure branch below undoes it.
    if (ctx && ctx->m_pCurrentDoc) ctx->m_pCurrentDoc->AddView(this);

    auto* container = new QWidget(host);
    if (QLayout* layout = host->layout()) layout->addWidget(container);
    else container->setGeometry(AfxToQRect(CRect(rect)));
    // Made before CWnd::Create so that scroll calls from creation handlers find the bars; Relayout
    // copes with a view that has no widget yet.
    m_bars = new fw::ViewBars(this, container);
    if (!CWnd::Create(className, windowName, style | WS_CHILD, rect, parent, id, context)) {
        if (m_pDocument) m_pDocument->RemoveView(this);
        return FALSE;
    }
    QWidget* widget = GetWidget();
    // Changing a widget's parent hides it, which is why show() follows.
    widget->setParent(container);
    widget->setAttribute(Qt::WA_OpaquePaintEvent);  // the view paints every pixel (or chose not to erase)
    widget->setFocusPolicy(Qt::StrongFocus);
    widget->show();
    container->show();
    m_bars->Relayout();
    return TRUE;
}

void CView::OnInitialUpdate() { OnUpdate(nullptr, 0, nullptr); }

void CView::OnUpdate(CView*, LPARAM, CObject*) { Invalidate(TRUE); }

void CView::OnActivateView(BOOL activate, CView* activateView, CView*)
{
    if (activate && activateView == this && GetWidget()) GetWidget()->setFocus();
}

void CView::OnActivateFrame(UINT, CFrameWnd*) {}
void CView::OnPrepareDC(CDC*, CPrintInfo* info)
{
    // A document whose length is not known prints one page.
    if (info) info->m_bContinuePrinting = info->GetMaxPage() != 0xFFFF || info->m_nCurPage == 1;
}

void CView::OnPaint()
{
    CPaintDC dc(this);
    // The handler gets the CDC through wParam and answers nonzero when it has dealt with the
    // background. On zero, the update rectangle is filled here, because Qt does not clear an
    // opaque widget.
    if (!::SendMessage(this, WM_ERASEBKGND, reinterpret_cast<WPARAM>(&dc), 0)) {
        if (QPainter* p = dc.GetPainter()) p->fillRect(AfxToQRect(CRect(dc.m_ps.rcPaint)), GetWidget()->palette().base());
    }
    OnPrepareDC(&dc);
    OnDraw(&dc);
    AfxDrawOverlays(&dc, this);  // trackers last, over the picture
}

void CView::OnDestroy()
{
    if (CFrameWnd* frame = GetParentFrame())
        if (frame->GetActiveView() == this) frame->SetActiveView(nullptr, FALSE);
    Default();
}

// The view deletes itself once its window is gone, so it must be allocated with new, and no one
// may use it afterwards.
void CView::PostNcDestroy() { delete this; }

BOOL CView::OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo)
{
    // The view's own handlers win: the document sees a command only if they return FALSE.
    if (CWnd::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo)) return TRUE;
    return m_pDocument && m_pDocument->OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
}

// --- scroll bars

void CView::ShowScrollBar(UINT bar, BOOL show)
{
    if (!m_bars) return;
    // Overrides visibility only; the next change of range or scroll info decides it again through
    // Apply.
    if (bar == SB_HORZ || bar == SB_BOTH) m_bars->SetShown(SB_HORZ, show != FALSE);
    if (bar == SB_VERT || bar == SB_BOTH) m_bars->SetShown(SB_VERT, show != FALSE);
}

void CView::SetScrollRange(int bar, int minimum, int maximum, BOOL)
{
    if (!m_bars || (bar != SB_HORZ && bar != SB_VERT)) return;
    auto& b = m_bars->m_bars[bar];
    b.minimum = minimum;
    // A maximum below the minimum is raised to it, leaving an empty range, and the bar hides. The
    // page size stays as it was.
    b.maximum = std::max(minimum, maximum);
    m_bars->Apply(bar, false);
}

void CView::GetScrollRange(int bar, LPINT minimum, LPINT maximum) const
{
    const bool ok = m_bars && (bar == SB_HORZ || bar == SB_VERT);
    if (minimum) *minimum = ok ? m_bars->m_bars[bar].minimum : 0;
    if (maximum) *maximum = ok ? m_bars->m_bars[bar].maximum : 0;
}

int CView::SetScrollPos(int bar, int pos, BOOL)
{
    if (!m_bars || (bar != SB_HORZ && bar != SB_VERT)) return 0;
    auto& b = m_bars->m_bars[bar];
    const int old = b.pos;
    b.pos = std::clamp(pos, b.minimum, std::max(b.minimum, m_bars->Limit(bar)));
    // Moving the slider can raise actionTriggered, which OnAction would send back to the view as
    // SB_THUMBTRACK while it may still be handling a scroll message.
    const QSignalBlocker block(b.widget);
    b.widget->setValue(b.pos);
    b.widget->setSliderPosition(b.pos);
    return old;
}

int CView::GetScrollPos(int bar) const
{
    return m_bars && (bar == SB_HORZ || bar == SB_VERT) ? m_bars->m_bars[bar].pos : 0;
}

BOOL CView::SetScrollInfo(int bar, LPSCROLLINFO info, BOOL)
{
    if (!m_bars || !info || (bar != SB_HORZ && bar != SB_VERT)) return FALSE;
    auto& b = m_bars->m_bars[bar];
    if (info->fMask & SIF_RANGE) {
        b.minimum = info->nMin;
        b.maximum = std::max(info->nMin, info->nMax);
    }
    // Uses the range stored just above, so the order matters. For 0 to 99 the page is capped at
    // 100, which makes the limit 0 and leaves nothing to scroll.
    if (info->fMask & SIF_PAGE) b.page = std::min<UINT>(info->nPage, static_cast<UINT>(b.maximum - b.minimum + 1));
    // Taken unchecked, since Apply clamps it against the new range and page together.
    if (info->fMask & SIF_POS) b.pos = info->nPos;
    m_bars->Apply(bar, (info->fMask & SIF_DISABLENOSCROLL) != 0);
    return TRUE;
}

BOOL CView::GetScrollInfo(int bar, LPSCROLLINFO info, UINT mask) const
{
    if (!m_bars || !info || (bar != SB_HORZ && bar != SB_VERT)) return FALSE;
    const auto& b = m_bars->m_bars[bar];
    if (mask & SIF_RANGE) info->nMin = b.minimum, info->nMax = b.maximum;
    if (mask & SIF_PAGE) info->nPage = b.page;
    if (mask & SIF_POS) info->nPos = b.pos;
    // During a drag this is the thumb's current place, while nPos remains what the view last
    // stored.
    if (mask & SIF_TRACKPOS) info->nTrackPos = b.widget->sliderPosition();
    // Only the mask argument selects what is filled in; the fMask passed in is overwritten without
    // being read.
    info->fMask = mask;
    return TRUE;
}

int CView::GetScrollLimit(int bar) const
{
    return m_bars && (bar == SB_HORZ || bar == SB_VERT) ? std::max(m_bars->m_bars[bar].minimum, m_bars->Limit(bar)) : 0;
}

QScrollBar* CView::GetScrollBarWidget(int bar) const
{
    // Null until Create has built the bars, and for values such as SB_BOTH that name no single
    // bar.
    return m_bars && (bar == SB_HORZ || bar == SB_VERT) ? m_bars->m_bars[bar].widget : nullptr;
}
