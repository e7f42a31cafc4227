/*
 * Shows a frame's status line as a row of PaneWidgets in a QStatusBar. Create puts the QStatusBar
 * into the frame, SetIndicators then builds one pane per id, and the other pane calls take indexes
 * into m_panes. Id, style and width live in m_panes and reach the widget through ApplyPaneLayout,
 * while text and drawer live in the widget itself. During a command update OnUpdateCmdUI wraps
 * each pane that has a command id in a StatusCmdUI, which passes changes back through SetPaneStyle
 * and SetPaneText.
 */
#include "StatusBar.h"

#include <QFontMetrics>
#include <QFrame>
#include <QLayout>
#include <QMainWindow>
#include <QPainter>
#include <QStatusBar>

#include "Dc.h"
#include "MDIFrame.h"
#include "Resources.h"
#include "FwCheck.h"
#include "UiInbox.h"
#include "WndInternal.h"

IMPLEMENT_DYNAMIC(CStatusBar, CControlBar)

namespace {

// One pane: a sunken frame with its text, and the owner's drawing over it.
class PaneWidget final : public QFrame {
public:
    explicit PaneWidget(QStatusBar* bar) : QFrame(bar), m_bar(bar)
    {
        setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
        setMinimumHeight(fontMetrics().height() + 4);
    }
    QString text;
    bool textShown = true;
    int preferredWidth = 0;  // a pane of fixed width; 0 for the stretching pane
    QSize sizeHint() const override
    {
        const QSize h = QFrame::sizeHint();
        return preferredWidth > 0 ? QSize(preferredWidth, h.height()) : h;
    }
    // The frame may be narrowed below the panes' widths: they give way rather than hold it wide.
    QSize minimumSizeHint() const override { return QSize(0, QFrame::minimumSizeHint().height()); }
    CStatusBar::PaneDrawer drawer;

protected:
    void paintEvent(QPaintEvent* e) override
    {
        QFrame::paintEvent(e);
        QPainter p(this);
        if (textShown && !text.isEmpty()) {
            const QRect r = contentsRect().adjusted(2, 0, -2, 0);
            p.setPen(palette().color(QPalette::WindowText));
            p.drawText(r, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                       fontMetrics().elidedText(text, Qt::ElideRight, r.width()));
        }
        if (drawer) {
            // The drawer works in the status bar's coordinates.
            p.translate(-pos());
            CDC dc;
            dc.AttachPainter(&p, this);
            // With the pane at x = 200 the origin has moved by -200, so what the drawer paints at
            // 200 lands on the pane's left edge.
            drawer(&dc, AfxFromQRect(geometry()));
            dc.Detach();
        }
    }

private:
    QStatusBar* m_bar;
};

// The unchecked cast holds because SetIndicators puts nothing but PaneWidgets into m_panes; a
// widget of another type there would break it.
PaneWidget* PaneOf(QWidget* w) { return static_cast<PaneWidget*>(w); }

class StatusCmdUI final : public CCmdUI {
public:
    StatusCmdUI(CStatusBar* bar, int index) : m_bar(bar), m_index(index) {}
    void Enable(BOOL on) override
    {
        CCmdUI::Enable(on);
        const UINT style = m_bar->GetPaneStyle(m_index);
        // The disabled bit makes ApplyPaneLayout hide the pane's text, so a disabled indicator
        // looks blank but keeps its width and its text for later.
        m_bar->SetPaneStyle(m_index, on ? (style & ~SBPS_DISABLED) : (style | SBPS_DISABLED));
    }
    void SetCheck(int check) override
    {
        CCmdUI::SetCheck(check);
        const UINT style = m_bar->GetPaneStyle(m_index);
        // A checked pane is shown with a raised frame, an unchecked one with a sunken frame.
        m_bar->SetPaneStyle(m_index, check ? (style | SBPS_POPOUT) : (style & ~SBPS_POPOUT));
    }
    void SetText(LPCSTR text) override
    {
        CCmdUI::SetText(text);
        // FALSE leaves the painting to the event loop, so several changes in one update round can
        // share a repaint.
        m_bar->SetPaneText(m_index, text, FALSE);
    }

private:
    CStatusBar* m_bar;
    int m_index;
};

}  // namespace

CStatusBar::CStatusBar() = default;
CStatusBar::~CStatusBar() = default;

BOOL CStatusBar::Create(CWnd* parent, DWORD style, UINT id) { return CreateEx(parent, 0, style, id); }

BOOL CStatusBar::CreateEx(CWnd* parent, DWORD, DWORD style, UINT id)
{
    FW_UI_ONLY("CStatusBar::CreateEx");
    if (m_hWnd || !parent) return FALSE;
    CFrameWnd* frame = dynamic_cast<CFrameWnd*>(parent);
    // A parent that is not itself a frame stands for the frame around it.
    if (!frame) frame = AfxGetParentFrame(parent);
    QMainWindow* host = frame ? frame->GetBarHost() : nullptr;
    if (!host) return FALSE;
    auto* sb = new QStatusBar(host);
    sb->setSizeGripEnabled(true);
    host->setStatusBar(sb);
    if (!AttachToFrame(frame, sb, sb, id, style)) {
        // The main window owns the bar once it is set, so passing null takes it out again and no
        // delete is needed here.
        host->setStatusBar(nullptr);
        return FALSE;
    }
    sb->setVisible((style & WS_VISIBLE) != 0);
    return TRUE;
}

QStatusBar* CStatusBar::GetStatusBarCtrl() const { return qobject_cast<QStatusBar*>(GetBarWidget()); }

QWidget* CStatusBar::GetPaneWidget(int index) const
{
    return index >= 0 && index < GetCount() ? m_panes[static_cast<size_t>(index)].widget : nullptr;
}

// Replaces the whole row: the old pane widgets are deleted along with their texts and drawers, so
// SetPaneDrawer must be called again afterwards. A string id without text makes the result FALSE,
// but its pane is still made and later indexes do not shift.
BOOL CStatusBar::SetIndicators(const UINT* ids, int count)
{
    QStatusBar* sb = GetStatusBarCtrl();
    if (!sb || count < 0 || (count > 0 && !ids)) return FALSE;
    for (Pane& p : m_panes) delete p.widget;
    m_panes.clear();
    BOOL ok = TRUE;
    for (int i = 0; i < count; ++i) {
        Pane pane;
        pane.id = ids[i];
        auto* w = new PaneWidget(sb);
        pane.widget = w;
        if (ids[i] != ID_SEPARATOR) {
            CString text;
            if (!LoadString(ids[i], text)) ok = FALSE;
            w->text = QString::fromUtf8(text.GetString());
            // The width is fixed from the initial text: 30 pixels of text give 36, of which
            // drawing leaves 2 free on each side. A longer text set later does not widen the pane
            // and is cut with an ellipsis.
            pane.width = w->fontMetrics().horizontalAdvance(w->text) + 6;
        } else if (i == 0) {
            CString idle;
            // The result is ignored: a missing idle prompt leaves the pane empty without making
            // SetIndicators fail.
            LoadString(AFX_IDS_IDLEMESSAGE, idle);
            w->text = QString::fromUtf8(idle.GetString());
        }
        // The first pane takes the spare width whatever its id is.
        if (i == 0) pane.style = SBPS_NOBORDERS | SBPS_STRETCH;
        m_panes.push_back(pane);
        sb->addWidget(w, 0);
        // The pane must already be in m_panes, because ApplyPaneLayout reads its style and width
        // from there by index.
        ApplyPaneLayout(m_panes.size() - 1);
        w->show();
    }
    return ok;
}

// Carries a pane's stored style and width over to its widget. Code that changes either in m_panes
// must call this afterwards, or the display keeps the old look.
void CStatusBar::ApplyPaneLayout(size_t index)
{
    QStatusBar* sb = GetStatusBarCtrl();
    const Pane& pane = m_panes[index];
    auto* w = PaneOf(pane.widget);
    if (!sb || !w) return;
    const bool stretch = (pane.style & SBPS_STRETCH) != 0;
    w->setMinimumWidth(0);
    if (stretch) {
        w->preferredWidth = 0;
        w->setMaximumWidth(QWIDGETSIZE_MAX);
        w->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    } else {
        w->preferredWidth = std::max(pane.width, 0);
        // Caps the pane at its own width, while the zero minimum lets a narrow frame squeeze it: a
        // width of 36 can shrink but not grow.
        w->setMaximumWidth(w->preferredWidth);
        w->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    }
    w->setFrameShape((pane.style & SBPS_NOBORDERS) ? QFrame::NoFrame : QFrame::StyledPanel);
    w->setFrameShadow((pane.style & SBPS_POPOUT) ? QFrame::Raised : QFrame::Sunken);
    w->textShown = !(pane.style & SBPS_DISABLED);
    // QStatusBar keeps a stretch per widget: re-add to change it.
    sb->removeWidget(w);
    // Inserting at the pane's own index keeps the order on screen equal to that of m_panes;
    // appending would move a changed pane to the end.
    sb->insertWidget(static_cast<int>(index), w, stretch ? 1 : 0);
    // removeWidget hides the widget, so it has to be shown again.
    w->show();
    w->update();
}

// The first pane with the id wins, so with ID_SEPARATOR this finds the first separator only.
int CStatusBar::CommandToIndex(UINT id) const
{
    for (size_t i = 0; i < m_panes.size(); ++i)
        if (m_panes[i].id == id) return static_cast<int>(i);
    return -1;
}

// A bad index answers ID_SEPARATOR, the same as a real separator pane, so check the index against
// GetCount where the difference matters.
UINT CStatusBar::GetItemID(int index) const
{
    return index >= 0 && index < GetCount() ? m_panes[static_cast<size_t>(index)].id : ID_SEPARATOR;
}

// Changes the id without loading its string: the old text stays until SetPaneText is called.
void CStatusBar::SetPaneInfo(int index, UINT id, UINT style, int width)
{
    if (index < 0 || index >= GetCount()) return;
    Pane& pane = m_panes[static_cast<size_t>(index)];
    pane.id = id;
    pane.style = style;
    pane.width = width;
    ApplyPaneLayout(static_cast<size_t>(index));
}

void CStatusBar::GetPaneInfo(int index, UINT& id, UINT& style, int& width) const
{
    // The results are set before the index check, so a caller passing a bad index reads a
    // separator of width 0 rather than leftover values.
    id = ID_SEPARATOR;
    style = 0;
    width = 0;
    if (index < 0 || index >= GetCount()) return;
    const Pane& pane = m_panes[static_cast<size_t>(index)];
    id = pane.id;
    style = pane.style;
    width = pane.width;
}

UINT CStatusBar::GetPaneStyle(int index) const
{
    return index >= 0 && index < GetCount() ? m_panes[static_cast<size_t>(index)].style : 0;
}

void CStatusBar::SetPaneStyle(int index, UINT style)
{
    // An unchanged style returns early, which matters because command updates set styles
    // repeatedly and each ApplyPaneLayout takes the widget out of the bar and puts it back.
    if (index < 0 || index >= GetCount() || m_panes[static_cast<size_t>(index)].style == style) return;
    m_panes[static_cast<size_t>(index)].style = style;
    ApplyPaneLayout(static_cast<size_t>(index));
}

BOOL CStatusBar::SetPaneText(int index, LPCSTR text, BOOL update)
{
    QWidget* w = GetPaneWidget(index);
    if (!w) return FALSE;
    const QString t = QString::fromUtf8(text ? text : "");
    // Setting the same text again schedules no repaint, so repeated updates do not make the pane
    // flicker.
    if (PaneOf(w)->text != t) {
        PaneOf(w)->text = t;
        w->update();
    }
    // Paints at once even when the text is unchanged; a hidden pane is left alone.
    if (update && !w->isHidden()) w->repaint();
    return TRUE;
}

CString CStatusBar::GetPaneText(int index) const
{
    QWidget* w = GetPaneWidget(index);
    return w ? CString(PaneOf(w)->text.toUtf8().constData()) : CString();
}

void CStatusBar::GetItemRect(int index, LPRECT rect) const
{
    if (!rect) return;
    *rect = CRect();
    QWidget* w = GetPaneWidget(index);
    QStatusBar* sb = GetStatusBarCtrl();
    if (!w || !sb) return;
    // Layout changes are normally carried out later, so both the frame and the status bar are laid
    // out now; otherwise the rectangle could date from before the last pane change. It is in the
    // status bar's coordinates, and stays empty for a bad index.
    if (m_pDockSite) m_pDockSite->RecalcLayout();
    if (sb->layout()) sb->layout()->activate();
    *rect = AfxFromQRect(w->geometry());
}

void CStatusBar::SetPaneDrawer(int index, PaneDrawer drawer)
{
    if (QWidget* w = GetPaneWidget(index)) {
        // An empty drawer removes the owner's drawing and leaves the text alone.
        PaneOf(w)->drawer = std::move(drawer);
        w->update();
    }
}

void CStatusBar::InvalidatePane(int index, BOOL update)
{
    QWidget* w = GetPaneWidget(index);
    if (!w) return;
    if (update && !w->isHidden()) w->repaint();
    else w->update();
}

void CStatusBar::OnUpdateCmdUI(CFrameWnd* target, BOOL)
{
    for (int i = 0; i < GetCount(); ++i) {
        const UINT id = m_panes[static_cast<size_t>(i)].id;
        // Separators carry no command, so their text and style change only through direct calls.
        if (id == ID_SEPARATOR) continue;
        StatusCmdUI ui(this, i);
        ui.m_nID = id;
        ui.m_nIndex = static_cast<UINT>(i);
        // The bar itself is asked first, and the target only when the bar did not handle the id,
        // so a handler in a derived bar takes precedence over the frame's.
        if (!ui.DoUpdate(this, FALSE)) ui.DoUpdate(target, FALSE);
    }
}
