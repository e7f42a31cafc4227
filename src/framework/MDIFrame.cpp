/*
 * Implements the frame windows: a plain frame, an MDI main frame around a QMdiArea, and child
 * frames that each adopt a QMdiSubWindow. LoadFrame makes the window, and its creation leads
 * through OnCreateClient to the view; InitialUpdateFrame then chooses the active view, fills the
 * views and shows the frame. Commands go to the active child, the active view, the frame and last
 * the application. CMDIFrameWnd keeps its own active child and lists the children in m_order, the
 * most recently active ones towards the front. Frames delete themselves once their window is gone,
 * so they must be made with new and not touched after DestroyWindow.
 */
#include "MDIFrame.h"

#include <QApplication>
#include <QCloseEvent>
#include <QLayout>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QVBoxLayout>
#include <algorithm>

#include "App.h"
#include "DocManager.h"
#include "DocTemplate.h"
#include "IconStrip.h"
#include "Document.h"
#include "Resources.h"
#include "SysColors.h"
#include "SystemMetrics.h"

namespace {

// Closing a sub-window from its close box goes through the frame (which asks the document).
class CloseToFrame final : public QObject {
public:
    // The sub-window is the filter's parent, so the filter lives exactly as long as the object it
    // watches.
    CloseToFrame(CWnd* frame, QObject* owner) : QObject(owner), m_frame(frame) {}
    bool eventFilter(QObject*, QEvent* e) override
    {
        // Once the frame's window is gone nobody is left to ask, and the close event goes on to
        // Qt.
        if (e->type() != QEvent::Close || !IsWindow(m_frame)) return false;
        e->ignore();
        ::SendMessage(m_frame, WM_CLOSE, 0, 0);
        // Keeps Qt from closing the sub-window itself. Whether it goes is decided in OnClose,
        // where the document can refuse.
        return true;
    }

private:
    CWnd* m_frame;
};

// Makes the layout on first use and returns the same one afterwards, so a caller may also call it
// just to make sure that there is one.
QVBoxLayout* PaneLayout(QWidget* host)
{
    auto* layout = qobject_cast<QVBoxLayout*>(host->layout());
    if (!layout) {
        layout = new QVBoxLayout(host);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);
    }
    return layout;
}

// Searches all depths below root, so views inside splitters or nested panes are found too; root
// itself is not looked at. A null root gives an empty list.
std::vector<CView*> ViewsIn(QWidget* root)
{
    std::vector<CView*> views;
    if (!root) return views;
    for (QWidget* w : root->findChildren<QWidget*>())
        if (auto* v = dynamic_cast<CView*>(CWnd::FromWidget(w))) views.push_back(v);
    return views;
}

}  // namespace

CFrameWnd* AfxGetParentFrame(const CWnd* wnd)
{
    // Starts at the parent, so a frame passed in gets the frame around it and not itself.
    for (CWnd* p = wnd ? wnd->GetParent() : nullptr; p; p = p->GetParent())
        if (auto* frame = dynamic_cast<CFrameWnd*>(p)) return frame;
    return nullptr;
}

// --- CFrameWnd

IMPLEMENT_DYNCREATE(CFrameWnd, CWnd)

BEGIN_MESSAGE_MAP(CFrameWnd, CWnd)
    ON_WM_CREATE()
    ON_WM_CLOSE()
    ON_WM_DESTROY()
    ON_WM_DROPFILES()
    ON_COMMAND_RANGE(ID_VIEW_TOOLBAR, ID_VIEW_STATUS_BAR, OnBarCheck)
    ON_UPDATE_COMMAND_UI_RANGE(ID_VIEW_TOOLBAR, ID_VIEW_STATUS_BAR, OnUpdateControlBarMenu)
END_MESSAGE_MAP()

CFrameWnd::CFrameWnd() = default;
CFrameWnd::~CFrameWnd() = default;

BOOL CFrameWnd::LoadFrame(UINT resourceId, DWORD style, CWnd* parent, CCreateContext* context)
{
    CString strings;
    if (LoadString(resourceId, strings)) {
        // The title is the first line of the resource string: "Editor\nDoc" gives "Editor".
        // Without a string m_strTitle keeps what it had.
        const int nl = strings.Find('\n');
        m_strTitle = nl < 0 ? strings : strings.Left(nl);
    }
    m_frameStyle = style;
    // A top-level frame takes the menu and accelerators of its resource id, when they exist.
    if (!(style & WS_CHILD)) {
        auto menu = std::make_unique<CMenu>();
        if (menu->LoadMenu(resourceId)) m_menu = std::move(menu);
    }
    const CRect rect(0, 0, 800, 600);
    // The FWS_ bits are taken out because they are the framework's own and no window styles;
    // m_frameStyle keeps them for the title functions. The context goes along as the creation
    // parameter that OnCreate picks up.
    if (!CreateEx(0, nullptr, m_strTitle, style & ~(FWS_ADDTOTITLE | FWS_PREFIXTITLE), rect, parent, 0, context))
        return FALSE;
    if (!(style & WS_CHILD)) {
        LoadAccelTable(resourceId);
        if (m_menu) BuildMenuBar();
        // The frame's icon of the same id; the first such frame's icon also becomes the program's, which
        // windows without one of their own show, unless the program has one already.
        const QIcon icon = AfxLoadFrameIcon(resourceId);
        if (!icon.isNull() && GetWidget()) {
            GetWidget()->window()->setWindowIcon(icon);
            if (qobject_cast<QApplication*>(QCoreApplication::instance()) && QApplication::windowIcon().isNull())
                QApplication::setWindowIcon(icon);
        }
    }
    return TRUE;
}

int CFrameWnd::OnCreate(LPCREATESTRUCT cs)
{
    auto* context = static_cast<CCreateContext*>(cs ? cs->lpCreateParams : nullptr);
    // -1 is the WM_CREATE answer that makes the creation fail, so a view that cannot be made
    // brings the frame down with it.
    return OnCreateClient(cs, context) ? 0 : -1;
}

BOOL CFrameWnd::OnCreateClient(LPCREATESTRUCT, CCreateContext* context)
{
    // No context or no view class is no error: the frame simply starts without a view.
    if (context && context->m_pNewViewClass) return CreateView(context) != nullptr;
    return TRUE;
}

CWnd* CFrameWnd::CreateView(CCreateContext* context, UINT id)
{
    if (!context || !context->m_pNewViewClass) return nullptr;
    CObject* object = context->m_pNewViewClass->CreateObject();
    auto* view = dynamic_cast<CView*>(object);
    // The class made nothing, or an object that is no view; deleting null does no harm, so both
    // cases end here.
    if (!view) {
        delete object;
        return nullptr;
    }
    if (!view->Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE, CRect(0, 0, 0, 0), this, id, context)) {
        // A view whose window never came to be is still ours to delete.
        if (!view->GetSafeHwnd()) delete view;
        return nullptr;
    }
    return view;
}

// The widget that panes are put into: the central widget when the frame has a bar host, else the
// frame's own widget, which gets its layout here so that callers can add to it at once.
QWidget* CFrameWnd::GetClientHost()
{
    if (QMainWindow* host = GetBarHost()) return host->centralWidget();
    QWidget* w = GetWidget();
    if (w) PaneLayout(w);
    return w;
}

void CFrameWnd::SetActiveView(CView* view, BOOL notify)
{
    CView* old = m_pViewActive;
    if (old == view) return;
    // Set before the notifications, so a handler that asks for the active view already gets the
    // new one. A null view leaves the frame with none.
    m_pViewActive = view;
    if (!notify) return;
    if (old) old->OnActivateView(FALSE, view, old);
    if (view) view->OnActivateView(TRUE, view, old);
}

CDocument* CFrameWnd::GetActiveDocument() { return m_pViewActive ? m_pViewActive->GetDocument() : nullptr; }

void CFrameWnd::InitialUpdateFrame(CDocument* doc, BOOL makeVisible)
{
    CView* view = nullptr;
    // Chooses a view only when none is active. Otherwise the local view stays null, and the
    // activation calls below are skipped for a view that is active already.
    if (!m_pViewActive) {
        const std::vector<CView*> views = ViewsIn(GetWidget());
        // Prefers the view with the first pane's id, then the first one found; a frame without
        // views ends up with null.
        auto first = std::find_if(views.begin(), views.end(),
                                  [](CView* v) { return v->GetDlgCtrlID() == static_cast<int>(AFX_IDW_PANE_FIRST); });
        view = first != views.end() ? *first : (views.empty() ? nullptr : views.front());
        // Silent here, because the view has not had its initial update; its OnActivateView follows
        // once the frame shows.
        SetActiveView(view, FALSE);
    }
    if (makeVisible) {
        // Comes before ActivateFrame so that the views have their content when the frame first
        // appears.
        for (CView* v : ViewsIn(GetWidget())) v->OnInitialUpdate();
        if (view) view->OnActivateFrame(0, this);
        ActivateFrame(-1);
        if (view) view->OnActivateView(TRUE, view, view);
    }
    if (doc) doc->UpdateFrameCounts();
    OnUpdateFrameTitle(TRUE);
}

void CFrameWnd::ActivateFrame(int cmdShow)
{
    ShowWindow(cmdShow == -1 ? SW_SHOW : cmdShow);
    if (QWidget* w = GetWidget()) {
        w->raise();
        // Only a top-level window can be activated; an embedded frame is just raised among its
        // siblings.
        if (w->isWindow()) w->activateWindow();
    }
}

void CFrameWnd::OnUpdateFrameTitle(BOOL addToTitle)
{
    if ((m_frameStyle & FWS_ADDTOTITLE) && addToTitle) {
        CDocument* doc = GetActiveDocument();
        UpdateFrameTitleForDocument(doc ? doc->GetTitle().GetString() : nullptr);
    } else {
        SetWindowText(m_strTitle);
    }
}

void CFrameWnd::UpdateFrameTitleForDocument(LPCSTR documentName)
{
    if (!documentName || !*documentName) {
        SetWindowText(m_strTitle);
        return;
    }
    CString name(documentName);
    // With the title "Editor", the document "Plan" and m_nWindow 2, the text is "Plan:2 - Editor"
    // under FWS_PREFIXTITLE and "Editor - Plan:2" without it. An empty frame title leaves "Plan:2"
    // alone, and a window number of 0 adds no suffix.
    if (m_nWindow > 0) name.AppendFormat(":%d", m_nWindow);
    if (m_strTitle.IsEmpty()) SetWindowText(name);
    else if (m_frameStyle & FWS_PREFIXTITLE) SetWindowText(name + " - " + m_strTitle);
    else SetWindowText(m_strTitle + " - " + name);
}

BOOL CFrameWnd::IsZoomed() const { return GetWidget() && GetWidget()->isMaximized(); }
BOOL CFrameWnd::IsIconic() const { return GetWidget() && GetWidget()->isMinimized(); }

BOOL CFrameWnd::OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo)
{
    // The view goes first, so its handler wins over one of the frame or the application for the
    // same command.
    if (m_pViewActive && m_pViewActive->OnCmdMsg(nID, nCode, pExtra, pHandlerInfo)) return TRUE;
    if (CWnd::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo)) return TRUE;
    // A child frame leaves the application to its main frame, which comes before it on the route.
    if (dynamic_cast<CMDIChildWnd*>(this)) return FALSE;
    CWinApp* app = AfxGetApp();
    return app && app->OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
}

void CFrameWnd::OnClose()
{
    CDocument* doc = GetActiveDocument();
    // The document can refuse, and then nothing has been touched yet.
    if (doc && !doc->CanCloseFrame(this)) return;
    CWinApp* app = AfxGetApp();
    if (app && app->m_pMainWnd == this) {
        // All documents are asked before the first one is closed, so cancelling leaves the whole
        // program as it was.
        if (!AfxGetDocManager().SaveAllModified()) return;
        AfxGetDocManager().CloseAllDocuments(FALSE);
    } else if (doc && doc->m_bAutoDelete) {
        bool otherFrame = false;
        for (POSITION pos = doc->GetFirstViewPosition(); pos;) {
            CView* v = doc->GetNextView(pos);
            if (v->GetParentFrame() != this) otherFrame = true;
        }
        if (!otherFrame) {
            doc->OnCloseDocument();  // destroys this frame too
            // The frame is deleted by now; going on to DestroyWindow would use a dead object.
            return;
        }
        // Another frame still shows the document, so it stays open and is only told that this
        // frame leaves.
        doc->PreCloseFrame(this);
    }
    DestroyWindow();
}

void CFrameWnd::OnDestroy() { Default(); }

void CFrameWnd::PostNcDestroy() { delete this; }

// --- CMDIFrameWnd

IMPLEMENT_DYNCREATE(CMDIFrameWnd, CFrameWnd)

CMDIFrameWnd::CMDIFrameWnd() = default;
CMDIFrameWnd::~CMDIFrameWnd() = default;

BOOL CMDIFrameWnd::OnCreateClient(LPCREATESTRUCT cs, CCreateContext* context)
{
    m_area = new QMdiArea;
    // The area scrolls only if the frame was created with a scroll bar style; either of the two
    // turns on both directions.
    const bool scroll = cs && (static_cast<DWORD>(cs->style) & (WS_HSCROLL | WS_VSCROLL));
    const Qt::ScrollBarPolicy policy = scroll ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff;
    m_area->setHorizontalScrollBarPolicy(policy);
    m_area->setVerticalScrollBarPolicy(policy);
    AfxApplyWorkspaceColor(m_area);
    PaneLayout(GetClientHost())->addWidget(m_area);
    // With the area as context object the connection ends when the area is destroyed.
    QObject::connect(m_area, &QMdiArea::subWindowActivated, m_area, [this](QMdiSubWindow* sub) {
        // Qt also reports "none" when the main window loses activation: the framework keeps its own.
        if (auto* child = dynamic_cast<CMDIChildWnd*>(CWnd::FromWidget(sub))) Activate(child);
    });
    // Comes last, so the area is already in the layout when the base adds a view the context asks
    // for.
    return CFrameWnd::OnCreateClient(cs, context);
}

// Never null: without an active child the main frame stands for itself.
CFrameWnd* CMDIFrameWnd::GetActiveFrame() { return m_pActive ? static_cast<CFrameWnd*>(m_pActive) : this; }

CDocument* CMDIFrameWnd::GetActiveDocument()
{
    return m_pActive ? m_pActive->GetActiveDocument() : CFrameWnd::GetActiveDocument();
}

void CMDIFrameWnd::ChildCreated(CMDIChildWnd* child)
{
    // A new child joins at the back and moves to the front only when it is activated. Adding it
    // twice has no effect.
    if (std::find(m_order.begin(), m_order.end(), child) == m_order.end()) m_order.push_back(child);
}

void CMDIFrameWnd::Activate(CMDIChildWnd* child)
{
    // Also ends the round trip through Qt: setActiveSubWindow below emits subWindowActivated,
    // which calls Activate again with the child that is active by then.
    if (!child || child == m_pActive) return;
    CMDIChildWnd* old = m_pActive;
    m_pActive = child;
    // Moves the child to the front of the order: activating C in A, B, C gives C, A, B. ChildGone
    // and MDINext rely on this.
    m_order.erase(std::remove(m_order.begin(), m_order.end(), child), m_order.end());
    m_order.insert(m_order.begin(), child);
    if (old) old->OnMDIActivate(FALSE, child, old);
    child->OnMDIActivate(TRUE, child, old);
    // Asks Qt only when its active sub-window differs, as it does when the activation came from
    // the program and not from a click.
    if (m_area && child->GetSubWindow() && m_area->activeSubWindow() != child->GetSubWindow())
        m_area->setActiveSubWindow(child->GetSubWindow());
    OnUpdateFrameTitle(TRUE);
}

void CMDIFrameWnd::ChildGone(CMDIChildWnd* child)
{
    // Taken out first, so the search for a successor below cannot pick the child that is going.
    m_order.erase(std::remove(m_order.begin(), m_order.end(), child), m_order.end());
    if (m_pActive != child) return;
    // Cleared before the successor is activated; otherwise Activate would see the leaving child as
    // the old one and deactivate it a second time.
    m_pActive = nullptr;
    child->OnMDIActivate(FALSE, nullptr, child);
    // As Windows does: the most recently active child that shows takes over.
    for (CMDIChildWnd* next : m_order) {
        QMdiSubWindow* sub = next->GetSubWindow();
        if (sub && !sub->isHidden()) {
            Activate(next);
            // Must leave the loop at once: Activate has rearranged m_order, and the loop's
            // iterators are no longer valid.
            return;
        }
    }
    // No child is left to show, so the title falls back to the program's own.
    OnUpdateFrameTitle(TRUE);
}

void CMDIFrameWnd::MDIActivate(CWnd* child) { Activate(dynamic_cast<CMDIChildWnd*>(child)); }

CMDIChildWnd* CMDIFrameWnd::MDIGetActive(BOOL* maximized) const
{
    if (maximized) *maximized = m_pActive && m_pActive->GetSubWindow() && m_pActive->GetSubWindow()->isMaximized();
    return m_pActive;
}

void CMDIFrameWnd::MDINext()
{
    // A copy of the visible children in order, because Activate changes m_order while the result
    // is still needed.
    std::vector<CMDIChildWnd*> shown;
    for (CMDIChildWnd* c : m_order)
        if (c->GetSubWindow() && !c->GetSubWindow()->isHidden()) shown.push_back(c);
    // With fewer than two visible children, or when the active one is not at the front, there is
    // nothing to step to; but if no child is active, the first visible one becomes so.
    if (shown.size() < 2 || shown.front() != m_pActive) {
        if (!shown.empty() && !m_pActive) Activate(shown.front());
        return;
    }
    CMDIChildWnd* current = shown.front();
    Activate(shown[1]);
    // Sends the child just left to the back, so repeated calls visit every child: A, B, C becomes
    // B, A, C on activation and then B, C, A. Without this step the next call would return to A.
    m_order.erase(std::remove(m_order.begin(), m_order.end(), current), m_order.end());
    m_order.push_back(current);  // to the back of the stack
}

void CMDIFrameWnd::MDIPrev()
{
    // Takes the last visible child, which reverses MDINext: from B, C, A it activates A and the
    // order is A, B, C again. The return right after Activate matters here too, since m_order has
    // changed under the iterator.
    for (auto it = m_order.rbegin(); it != m_order.rend(); ++it) {
        if (*it != m_pActive && (*it)->GetSubWindow() && !(*it)->GetSubWindow()->isHidden()) {
            Activate(*it);
            return;
        }
    }
}

void CMDIFrameWnd::MDIMaximize(CWnd* child)
{
    if (auto* c = dynamic_cast<CMDIChildWnd*>(child)) c->MDIMaximize();
}

void CMDIFrameWnd::MDIRestore(CWnd* child)
{
    if (auto* c = dynamic_cast<CMDIChildWnd*>(child)) c->MDIRestore();
}

void CMDIFrameWnd::MDITile()
{
    if (m_area) m_area->tileSubWindows();
}

void CMDIFrameWnd::MDICascade()
{
    if (m_area) m_area->cascadeSubWindows();
}

void CMDIFrameWnd::OnUpdateFrameTitle(BOOL addToTitle)
{
    const CString title = m_strTitle.IsEmpty() ? CString(AfxGetAppName()) : m_strTitle;
    // The document comes from the active child, so without a child, or with addToTitle FALSE, the
    // title stands alone.
    CDocument* doc = addToTitle && m_pActive ? m_pActive->GetActiveDocument() : nullptr;
    if (!doc) {
        SetWindowText(title);
        return;
    }
    CString name = doc->GetTitle();
    // The number is the child's, not the main frame's; m_pActive cannot be null here because doc
    // came from it.
    if (m_pActive->m_nWindow > 0) name.AppendFormat(":%d", m_pActive->m_nWindow);
    SetWindowText(title + " - " + name);
}

BOOL CMDIFrameWnd::OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo)
{
    // A child returns FALSE without asking the application, so the command reaches the application
    // once, at the end of the main frame's own route.
    if (m_pActive && m_pActive->OnCmdMsg(nID, nCode, pExtra, pHandlerInfo)) return TRUE;
    return CFrameWnd::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
}

CRect CMDIFrameWnd::GetMDIClientRect() const
{
    if (!m_area) return CRect();
    if (m_area->isVisible()) return AfxFromQRect(m_area->viewport()->rect());
    // A frame not shown yet has laid out nothing: its layouts are run from the top down, so that the
    // children made before it shows (files of the command line) are sized for the area it will have.
    std::vector<QWidget*> chain;
    for (QWidget* w = m_area->parentWidget(); w; w = w->isWindow() ? nullptr : w->parentWidget()) chain.push_back(w);
    // From the outermost widget inwards: a layout can only share out the size its parent has
    // already received. Each is invalidated first so that it does not reuse sizes computed
    // earlier.
    for (auto it = chain.rbegin(); it != chain.rend(); ++it)
        if (QLayout* layout = (*it)->layout()) {
            layout->invalidate();
            layout->activate();
        }
    const QRect inner = m_area->contentsRect();
    return CRect(0, 0, inner.width(), inner.height());
}

CRect CMDIFrameWnd::GetDefaultChildRect() const
{
    // As the system places a child made without a size: down a staircase of caption steps from the
    // area's top-left corner, as tall as the area less the whole staircase, so every step lies inside.
    const CRect client = GetMDIClientRect();
    // Example: a caption of 23 and a frame of 8 give a spacing of 30. An area of 900 by 600 then
    // has 600 / 90 = 6 steps and children of 720 by 420; the last step starts at 180 and ends at
    // 180 + 420 = 600, the bottom edge. The lower bound of 1 keeps the division below from
    // dividing by zero.
    const int spacing = std::max(1, GetSystemMetrics(SM_CYCAPTION) + GetSystemMetrics(SM_CYFRAME) - 1);
    const int steps = std::max(0, client.Height() / (3 * spacing));
    // The new child is not in m_order yet, so the first one gets step 0. With 6 steps the
    // positions run from 0 to 6, and the eighth child starts again at the corner.
    const int n = static_cast<int>(m_order.size()) % (steps + 1);
    const int width = std::max(client.Width() - steps * spacing, spacing);
    const int height = std::max(client.Height() - steps * spacing, spacing);
    return CRect(CPoint(n * spacing, n * spacing), CSize(width, height));
}

// --- CMDIChildWnd

IMPLEMENT_DYNCREATE(CMDIChildWnd, CFrameWnd)

BEGIN_MESSAGE_MAP(CMDIChildWnd, CFrameWnd)
    ON_WM_DESTROY()
END_MESSAGE_MAP()

CMDIChildWnd::CMDIChildWnd() = default;
CMDIChildWnd::~CMDIChildWnd() = default;

BOOL CMDIChildWnd::LoadFrame(UINT resourceId, DWORD style, CWnd* parent, CCreateContext* context)
{
    // Without a parent the program's main window serves, provided it is an MDI frame; anything
    // else gives null and fails below.
    auto* mdi = dynamic_cast<CMDIFrameWnd*>(parent ? parent : AfxGetMainWnd());
    CString strings;
    if (LoadString(resourceId, strings)) {
        const int nl = strings.Find('\n');
        m_strTitle = nl < 0 ? strings : strings.Left(nl);
    }
    CREATESTRUCT cs{context, nullptr, nullptr, mdi, 0, 0, 0, 0, static_cast<LONG>(style | WS_CHILD), m_strTitle,
                    nullptr, 0};
    // PreCreateWindow may change cs, so the style and size are read from it only afterwards. On
    // failure the frame deletes itself, and the caller must drop its pointer when FALSE comes
    // back.
    if (!mdi || !mdi->GetMdiArea() || !PreCreateWindow(cs)) {
        delete this;  // no window came to be: nothing else will delete the frame
        return FALSE;
    }
    m_frameStyle = static_cast<DWORD>(cs.style);

    auto* sub = new QMdiSubWindow;
    // The framework decides when the sub-window goes; Qt must not delete it on a close.
    sub->setAttribute(Qt::WA_DeleteOnClose, false);
    m_host = new QWidget;
    PaneLayout(m_host);
    sub->setWidget(m_host);
    mdi->GetMdiArea()->addSubWindow(sub);
    // Stays hidden until ActivateFrame shows it, so the view can be created and filled first.
    sub->hide();
    // A size set in cs wins over the default staircase place, but both dimensions must be given.
    if (cs.cx > 0 && cs.cy > 0) sub->resize(cs.cx, cs.cy);
    else sub->setGeometry(AfxToQRect(mdi->GetDefaultChildRect()));
    sub->setWindowTitle(QString::fromUtf8(m_strTitle.GetString()));
    const QIcon icon = AfxLoadFrameIcon(resourceId);
    if (!icon.isNull()) sub->setWindowIcon(icon);
    if (!AdoptWidget(sub, 0, true)) {
        // The adoption failed, so the sub-window still has to be deleted here along with the
        // frame.
        delete sub;
        delete this;
        return FALSE;
    }
    sub->installEventFilter(new CloseToFrame(this, sub));
    m_pMDIFrame = mdi;
    // Registered before WM_CREATE, so that if the creation fails OnDestroy finds the main frame
    // and takes the child out of its list again.
    mdi->ChildCreated(this);
    // The message is handled before SendMessage returns, so cs may live on the stack; it carries
    // the context to OnCreate.
    if (SendMessage(WM_CREATE, 0, reinterpret_cast<LPARAM>(&cs)) == -1) {
        DestroyWindow();  // deletes this frame
        return FALSE;
    }
    return TRUE;
}

QMdiSubWindow* CMDIChildWnd::GetSubWindow() const { return qobject_cast<QMdiSubWindow*>(GetWidget()); }

QWidget* CMDIChildWnd::GetClientHost() { return m_host; }

void CMDIChildWnd::MDIActivate()
{
    if (m_pMDIFrame) m_pMDIFrame->MDIActivate(this);
}

void CMDIChildWnd::MDIMaximize()
{
    if (QMdiSubWindow* sub = GetSubWindow()) sub->showMaximized();
}

void CMDIChildWnd::MDIRestore()
{
    if (QMdiSubWindow* sub = GetSubWindow()) sub->showNormal();
}

void CMDIChildWnd::ActivateFrame(int cmdShow)
{
    QMdiSubWindow* sub = GetSubWindow();
    if (!sub || !m_pMDIFrame) return;
    BOOL maximized = FALSE;
    // Read before anything is shown, since showing a sub-window can itself change the active
    // child.
    CMDIChildWnd* active = m_pMDIFrame->MDIGetActive(&maximized);
    if (cmdShow == SW_HIDE) {
        sub->hide();
        return;
    }
    // A frame opened with the default show command over a maximized child comes up maximized too.
    // With -1 in the other cases plain show() keeps the state the sub-window has.
    if (cmdShow == SW_SHOWMAXIMIZED || (cmdShow == -1 && maximized && active != this)) sub->showMaximized();
    else if (cmdShow == SW_MINIMIZE || cmdShow == SW_SHOWMINIMIZED) sub->showMinimized();
    else if (cmdShow == SW_RESTORE || cmdShow == SW_SHOWNORMAL) sub->showNormal();
    else sub->show();
    m_pMDIFrame->MDIActivate(this);
}

void CMDIChildWnd::OnUpdateFrameTitle(BOOL addToTitle)
{
    CDocument* doc = GetActiveDocument();
    CString text = m_strTitle;
    if (addToTitle && (m_frameStyle & FWS_ADDTOTITLE) && doc) {
        text = doc->GetTitle();
        if (m_nWindow > 0) text.AppendFormat(":%d", m_nWindow);
    }
    SetWindowText(text);
    if (QMdiSubWindow* sub = GetSubWindow()) sub->setWindowTitle(QString::fromUtf8(text.GetString()));
    // The main frame's title names the active child's document, so it needs refreshing only when
    // this child is the active one.
    if (m_pMDIFrame && m_pMDIFrame->MDIGetActive() == this) m_pMDIFrame->OnUpdateFrameTitle(TRUE);
}

void CMDIChildWnd::OnMDIActivate(BOOL activate, CWnd*, CWnd*)
{
    if (CView* view = GetActiveView()) view->OnActivateView(activate, view, view);
}

CRect CMDIChildWnd::GetDecorationInsets() const
{
    QMdiSubWindow* sub = GetSubWindow();
    if (!sub || !m_host) return CRect();
    // Brings the inner widget's geometry up to date, also for a sub-window that has not been
    // shown.
    if (sub->layout()) sub->layout()->activate();
    const QRect inner = m_host->geometry();
    // The four members are border widths, not corners: a sub-window of 400 by 300 with the inner
    // widget at (4, 30) and 392 by 266 in size gives 4, 30, 4, 4.
    return CRect(inner.left(), inner.top(), sub->width() - inner.left() - inner.width(),
                 sub->height() - inner.top() - inner.height());
}

void CMDIChildWnd::OnDestroy()
{
    // The main frame hands the activation on while this object is still whole; clearing the
    // pointer afterwards keeps later title updates and activations away from it.
    if (m_pMDIFrame) m_pMDIFrame->ChildGone(this);
    m_pMDIFrame = nullptr;
    CFrameWnd::OnDestroy();
}
