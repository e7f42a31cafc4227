#include "Wnd.h"
#include "Gallery.h"

#include <QAbstractButton>
#include <QApplication>
#include <QBasicTimer>
#include <QCloseEvent>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPointer>
#include <QResizeEvent>
#include <QScreen>
#include <QTimerEvent>
#include <QWheelEvent>
#include <QWidget>
#include <QWindow>
#include <algorithm>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <unordered_map>

#include "App.h"
#include "Font.h"
#include "FwCheck.h"
#include "FwClock.h"
#include "Keys.h"
#include "UiInbox.h"
#include "OwnerDraw.h"
#include "WndInternal.h"

IMPLEMENT_DYNAMIC(CWnd, CCmdTarget)

namespace fw {

namespace {

// Every live window with the serial of its current incarnation. Workers ask, and a freed address may be
// reused by a new window, so deliveries made later compare the serial too. Never destroyed (workers may
// ask during exit).
struct LiveSet {
    std::mutex mutex;
    std::unordered_map<const CWnd*, std::uint64_t> windows;
    std::uint64_t nextSerial = 1;
};
LiveSet& Live()
{
    static LiveSet* set = new LiveSet;
    return *set;
}

// Widget -> window, UI thread only.
std::unordered_map<const QWidget*, CWnd*>& WidgetMap()
{
    static auto* map = new std::unordered_map<const QWidget*, CWnd*>;
    return *map;
}

struct CurrentMessage {
    CWnd* wnd;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    std::thread::id sender;
    CurrentMessage* previous;
    bool defaulted = false;
};
thread_local CurrentMessage* t_current = nullptr;

QPointer<QWidget>& CursorTarget()
{
    static QPointer<QWidget> target;
    return target;
}

// A framework widget that has not been shown keeps Qt's resize event pending until it is; the program
// expects WM_SIZE as soon as the size changes, so it is delivered now.
void DeliverPendingResize(QWidget* w, const QSize& oldSize)
{
    if (!w || w->isVisible() || !w->testAttribute(Qt::WA_PendingResizeEvent)) return;
    w->setAttribute(Qt::WA_PendingResizeEvent, false);
    QResizeEvent ev(w->size(), oldSize);
    QCoreApplication::sendEvent(w, &ev);
}

LPARAM PointParam(const QPoint& p) { return MAKELPARAM(static_cast<WORD>(p.x()), static_cast<WORD>(p.y())); }

UINT MouseMessage(QEvent::Type type, Qt::MouseButton button)
{
    const bool left = button == Qt::LeftButton, right = button == Qt::RightButton;
    switch (type) {
    case QEvent::MouseButtonPress:
        return left ? WM_LBUTTONDOWN : right ? WM_RBUTTONDOWN : WM_MBUTTONDOWN;
    case QEvent::MouseButtonRelease:
        return left ? WM_LBUTTONUP : right ? WM_RBUTTONUP : WM_MBUTTONUP;
    case QEvent::MouseButtonDblClick:
        return left ? WM_LBUTTONDBLCLK : right ? WM_RBUTTONDBLCLK : WM_MBUTTONDOWN;
    default:
        return WM_MOUSEMOVE;
    }
}

LPARAM KeyParam(const QKeyEvent* k, bool release, bool alt)
{
    DWORD l = 1;  // repeat count
    if (alt) l |= 1u << 29;
    if (k->isAutoRepeat() || release) l |= 1u << 30;
    if (release) l |= 1u << 31;
    return static_cast<LPARAM>(l);
}

bool IsAltDown(const QKeyEvent* k) { return k->modifiers().testFlag(Qt::AltModifier) || k->key() == Qt::Key_Alt; }

CWnd* NearestWindow(QWidget* w)
{
    for (; w; w = w->parentWidget())
        if (CWnd* c = CWnd::FromWidget(w)) return c;
    return nullptr;
}

}  // namespace

LRESULT CallWnd(CWnd* wnd, UINT message, WPARAM wParam, LPARAM lParam, std::thread::id sender)
{
    return CallWndEx(wnd, message, wParam, lParam, nullptr, sender);
}

LRESULT CallWndEx(CWnd* wnd, UINT message, WPARAM wParam, LPARAM lParam, bool* defaulted, std::thread::id sender)
{
    CurrentMessage cur{wnd, message, wParam, lParam, sender, t_current};
    t_current = &cur;
    struct Restore {
        CurrentMessage* cur;
        bool* defaulted;
        ~Restore()
        {
            t_current = cur->previous;
            if (defaulted) *defaulted = cur->defaulted;
        }
    } restore{&cur, defaulted};
    return wnd->WindowProc(message, wParam, lParam);
}

std::thread::id CurrentMessageSenderThread() { return t_current ? t_current->sender : std::this_thread::get_id(); }

std::uint64_t WindowSerial(HWND hwnd)
{
    if (!hwnd) return 0;
    LiveSet& live = Live();
    std::lock_guard<std::mutex> lock(live.mutex);
    auto it = live.windows.find(hwnd);
    return it == live.windows.end() ? 0 : it->second;
}

bool IsLiveWindow(HWND hwnd, std::uint64_t serial) { return serial != 0 && WindowSerial(hwnd) == serial; }

QWidget* SetCursorTarget() { return CursorTarget().data(); }

void NoteCursorSet(QWidget* widget)
{
    if (CWnd* w = CWnd::FromWidget(widget)) w->State()->cursorSet = true;
}

UINT MouseKeyFlags(Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers)
{
    UINT f = 0;
    if (buttons & Qt::LeftButton) f |= MK_LBUTTON;
    if (buttons & Qt::RightButton) f |= MK_RBUTTON;
    if (buttons & Qt::MiddleButton) f |= MK_MBUTTON;
    if (modifiers & Qt::ShiftModifier) f |= MK_SHIFT;
    if (modifiers & Qt::ControlModifier) f |= MK_CONTROL;
    return f;
}

namespace {

// A message the window's map handles, whose handler did not ask for the default handling: for a
// pass-through widget (an adopted control, a dialog) only such messages hide the event from Qt.
thread_local int t_translating = 0;

bool DeliverPassThrough(CWnd* w, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (!w->FindMessageEntry(message, 0, 0)) return false;
    bool defaulted = false;
    ++t_translating;
    CallWndEx(w, message, wParam, lParam, &defaulted);
    --t_translating;
    return !defaulted;
}

bool TranslateMouse(CWnd* w, QWidget* widget, QMouseEvent* m, bool passThrough)
{
    const UINT message = MouseMessage(m->type(), m->button());
    const UINT flags = MouseKeyFlags(m->buttons(), m->modifiers());
    const LPARAM where = PointParam(m->position().toPoint());
    if (passThrough) return DeliverPassThrough(w, message, flags, where);
    if (m->type() == QEvent::MouseMove || m->type() == QEvent::MouseButtonPress) {
        QPointer<QWidget> previous = CursorTarget();
        CursorTarget() = widget;
        CallWnd(w, WM_SETCURSOR, reinterpret_cast<WPARAM>(w), MAKELPARAM(HTCLIENT, message));
        CursorTarget() = previous;
        if (!IsWindow(w) || w->GetWidget() != widget) return true;
    }
    CallWnd(w, message, flags, where);
    m->accept();
    return true;
}

bool TranslateKey(CWnd* w, QKeyEvent* k, bool passThrough)
{
    const bool release = k->type() == QEvent::KeyRelease;
    const bool alt = IsAltDown(k);
    const UINT message = alt ? (release ? WM_SYSKEYUP : WM_SYSKEYDOWN) : (release ? WM_KEYUP : WM_KEYDOWN);
    const UINT vk = AfxVkFromQtKey(k->key(), k->modifiers());
    if (!vk) return false;
    if (passThrough) return DeliverPassThrough(w, message, vk, KeyParam(k, release, alt));
    const bool handled = w->FindMessageEntry(message, 0, 0) != nullptr;
    CallWnd(w, message, vk, KeyParam(k, release, alt));
    // Keys the window has no handler for go on to its parents (a dialog's Esc and Enter).
    if (!handled) return false;
    k->accept();
    return true;
}

}  // namespace

// Set on a window's widget once it has been on screen.
constexpr const char* kWasShownProperty = "fwWasShown";

bool InTranslatedEvent() { return t_translating > 0; }

void WidgetGone(CWnd* wnd)
{
    if (!wnd || !IsWindow(wnd)) return;
    CallWnd(wnd, WM_DESTROY, 0, 0);
    if (!IsWindow(wnd)) return;
    wnd->ReleaseWindow(true);
    wnd->PostNcDestroy();
}

bool TranslateEvent(CWnd* w, QWidget* widget, QEvent* e, bool passThrough)
{
    if (e->type() == QEvent::Show || e->type() == QEvent::ShowToParent) widget->setProperty(kWasShownProperty, true);
    switch (e->type()) {
    case QEvent::Paint:
        if (passThrough) {
            if (fw::IsPaintingItself(widget)) return false;
            if (fw::PaintOwnerDrawnButton(w, widget)) return true;
            if (w->FindMessageEntry(WM_PAINT, 0, 0)) return DeliverPassThrough(w, WM_PAINT, 0, 0);
            if (w->FindMessageEntry(WM_NCPAINT, 0, 0)) {
                fw::PaintThenFrame(w, widget, e);
                return true;
            }
            return false;
        }
        CallWnd(w, WM_PAINT, 0, 0);
        return true;
    case QEvent::Resize: {
        const UINT kind = widget->isMaximized() ? SIZE_MAXIMIZED : widget->isMinimized() ? SIZE_MINIMIZED : SIZE_RESTORED;
        CallWnd(w, WM_SIZE, kind, MAKELPARAM(static_cast<WORD>(widget->width()), static_cast<WORD>(widget->height())));
        return false;
    }
    case QEvent::Close:
        if (passThrough) return false;
        // The window decides: the default handling destroys it.
        e->ignore();
        CallWnd(w, WM_CLOSE, 0, 0);
        return true;
    case QEvent::ShowToParent:
    case QEvent::HideToParent:
        CallWnd(w, WM_SHOWWINDOW, e->type() == QEvent::ShowToParent ? TRUE : FALSE, 0);
        return false;
    case QEvent::FocusIn:
        CallWnd(w, WM_SETFOCUS, 0, 0);
        return false;
    case QEvent::FocusOut:
        CallWnd(w, WM_KILLFOCUS, 0, 0);
        return false;
    case QEvent::EnabledChange:
        CallWnd(w, WM_ENABLE, widget->isEnabled() ? TRUE : FALSE, 0);
        return false;
    case QEvent::Timer: {
        const int qtId = static_cast<QTimerEvent*>(e)->timerId();
        for (auto& [id, entry] : w->State()->timers) {
            if (entry.timer->timerId() != qtId) continue;
            const UINT_PTR timerId = id;
            if (entry.fn)
                entry.fn(w, WM_TIMER, timerId, GetTickCount());
            else
                CallWnd(w, WM_TIMER, timerId, 0);
            return true;
        }
        return false;
    }
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
        return TranslateMouse(w, widget, static_cast<QMouseEvent*>(e), passThrough);
    case QEvent::Wheel: {
        auto* wh = static_cast<QWheelEvent*>(e);
        const UINT flags = MouseKeyFlags(wh->buttons(), wh->modifiers());
        const short delta = static_cast<short>(wh->angleDelta().y());
        const WPARAM wp = MAKEWPARAM(static_cast<WORD>(flags), static_cast<WORD>(delta));
        const LPARAM lp = PointParam(wh->globalPosition().toPoint());
        if (passThrough) return DeliverPassThrough(w, WM_MOUSEWHEEL, wp, lp);
        CallWnd(w, WM_MOUSEWHEEL, wp, lp);
        e->accept();
        return true;
    }
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
        return TranslateKey(w, static_cast<QKeyEvent*>(e), passThrough);
    default:
        return false;
    }
}

// The widget of a framework window: turns the Qt events the program handles into WM_ messages.
class WndWidget final : public QWidget {
public:
    WndWidget(CWnd* owner, QWidget* parent, Qt::WindowFlags flags) : QWidget(parent, flags), m_owner(owner)
    {
        setMouseTracking(true);
    }
    ~WndWidget() override
    {
        // Deleted from outside (its parent went away): the window ends with it.
        if (CWnd* owner = m_owner) {
            m_owner = nullptr;
            CallWnd(owner, WM_DESTROY, 0, 0);
            owner->ReleaseWindow(true);
            owner->PostNcDestroy();
        }
    }
    void Detach() { m_owner = nullptr; }

protected:
    bool event(QEvent* e) override
    {
        if (m_owner && TranslateEvent(m_owner, this, e, false)) return true;
        return QWidget::event(e);
    }

private:
    CWnd* m_owner;
};

// Sees the events of an adopted widget for its window.
class AdoptFilter final : public QObject {
public:
    explicit AdoptFilter(CWnd* owner) : m_owner(owner) {}
    bool eventFilter(QObject* watched, QEvent* e) override
    {
        auto* widget = qobject_cast<QWidget*>(watched);
        if (!widget || !m_owner || m_owner->GetWidget() != widget) return false;
        return TranslateEvent(m_owner, widget, e, true);
    }

private:
    CWnd* m_owner;
};

bool OfferPreTranslate(QObject* receiver, QEvent* e)
{
    auto* window = qobject_cast<QWindow*>(receiver);
    if (!window) return false;
    QWidget* top = nullptr;
    for (QWidget* t : QApplication::topLevelWidgets())
        if (t->windowHandle() == window) top = t;
    if (!top) return false;

    MSG msg{};
    QWidget* target = nullptr;
    switch (e->type()) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease: {
        auto* k = static_cast<QKeyEvent*>(e);
        const bool release = e->type() == QEvent::KeyRelease;
        const bool alt = IsAltDown(k);
        msg.message = alt ? (release ? WM_SYSKEYUP : WM_SYSKEYDOWN) : (release ? WM_KEYUP : WM_KEYDOWN);
        msg.wParam = AfxVkFromQtKey(k->key(), k->modifiers());
        if (!msg.wParam) return false;
        msg.lParam = KeyParam(k, release, alt);
        target = qobject_cast<QWidget*>(window->focusObject());
        if (!target) target = top;
        break;
    }
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove: {
        auto* m = static_cast<QMouseEvent*>(e);
        target = QWidget::mouseGrabber();
        if (!target) target = top->childAt(m->position().toPoint());
        if (!target) target = top;
        msg.message = MouseMessage(e->type(), m->button());
        msg.wParam = MouseKeyFlags(m->buttons(), m->modifiers());
        msg.pt = AfxFromQPoint(m->globalPosition().toPoint());
        break;
    }
    default:
        return false;
    }
    CWnd* wnd = NearestWindow(target);
    if (!wnd) return false;
    // While a modal window stands, the windows it blocks take nothing through it: a question put over the main
    // window (whose nearest window of ours is the frame) must not run the frame's accelerators and open a
    // dialog in front of itself.
    if (QWidget* modal = QApplication::activeModalWidget(); modal && wnd->GetWidget()) {
        bool above = false;
        for (QWidget* p = wnd->GetWidget()->window(); p && !above; p = p->parentWidget()) above = p == modal;
        if (!above) return false;
    }
    msg.hwnd = wnd;
    msg.time = GetTickCount();
    if (msg.message >= WM_MOUSEMOVE && msg.message <= WM_MBUTTONUP) {
        QWidget* ww = wnd->GetWidget();
        msg.lParam = PointParam(ww ? ww->mapFromGlobal(QPoint(msg.pt.x, msg.pt.y)) : QPoint());
    }
    for (CWnd* w = wnd; w && IsWindow(w); w = w->GetParent()) {
        if (w->PreTranslateMessage(&msg)) return true;
        QWidget* ww = w->GetWidget();
        if (!ww || ww->isWindow()) break;
    }
    return false;
}

}  // namespace fw

using fw::CallWnd;

const CWnd CWnd::wndTop;
const CWnd CWnd::wndBottom;
const CWnd CWnd::wndTopMost;
const CWnd CWnd::wndNoTopMost;

CWnd::CWnd() : m_state(std::make_unique<fw::WndState>()) {}

CWnd::~CWnd()
{
    fw::ForgetLender(this);
    if (m_hWnd) {
        // The derived parts are gone: only the base's handling runs.
        CallWnd(this, WM_DESTROY, 0, 0);
        ReleaseWindow(false);
    }
}

QWidget* CWnd::GetWidget() const { return m_hWnd ? m_state->widget.data() : nullptr; }

CWnd* CWnd::FromWidget(const QWidget* w)
{
    if (!w) return nullptr;
    auto& map = fw::WidgetMap();
    auto it = map.find(w);
    return it == map.end() ? nullptr : it->second;
}

BOOL CWnd::Create(LPCSTR className, LPCSTR windowName, DWORD style, const RECT& rect, CWnd* parent, UINT id,
                  void* context)
{
    return CreateEx(0, className, windowName, style, rect, parent, id, context);
}

BOOL CWnd::PreCreateWindow(CREATESTRUCT&) { return TRUE; }

BOOL CWnd::CreateEx(DWORD exStyle, LPCSTR className, LPCSTR windowName, DWORD style, const RECT& rect,
                    CWnd* parent, UINT id, LPVOID param)
{
    FW_UI_ONLY("CWnd::CreateEx");
    if (m_hWnd) return FALSE;
    // A registered class name (the outside slider classes, the hosted controls) makes that widget.
    if (className && *className && fw::HasControlClass(className)) {
        if (!AfxCreateControl(this, className, windowName, style, rect, parent, id)) return FALSE;
        if (parent && parent->GetWidget()) fw::ChildWindowCreated(parent->GetWidget(), GetWidget());
        return TRUE;
    }
    const CRect r(rect);
    CREATESTRUCT cs{param,     nullptr,   nullptr,    parent,   r.Height(), r.Width(),
                    r.top,     r.left,    static_cast<LONG>(style), windowName, className, exStyle};
    if (!PreCreateWindow(cs)) return FALSE;
    style = static_cast<DWORD>(cs.style);
    QWidget* parentWidget = cs.hwndParent && ::IsWindow(cs.hwndParent) ? cs.hwndParent->GetWidget() : nullptr;
    const bool child = (style & WS_CHILD) != 0;
    if (child && !parentWidget) return FALSE;

    Qt::WindowFlags flags = child ? Qt::Widget : Qt::Window;
    if (!child) {
        if (cs.dwExStyle & WS_EX_TOOLWINDOW) flags = Qt::Tool;
        if ((style & WS_POPUP) && (style & WS_CAPTION) != WS_CAPTION) flags |= Qt::FramelessWindowHint;
        if (cs.dwExStyle & WS_EX_TOPMOST) flags |= Qt::WindowStaysOnTopHint;
    }
    auto* widget = new fw::WndWidget(this, parentWidget, flags);
    m_state->widget = widget;
    m_state->style = style & ~(WS_VISIBLE | WS_DISABLED);
    m_state->exStyle = cs.dwExStyle;
    m_state->text.Empty();
    m_nID = child ? id : 0;
    {
        fw::LiveSet& live = fw::Live();
        std::lock_guard<std::mutex> lock(live.mutex);
        m_state->serial = live.nextSerial++;
        live.windows[this] = m_state->serial;
    }
    fw::WidgetMap()[widget] = this;
    m_hWnd = this;

    const QSize oldSize = widget->size();
    widget->setGeometry(AfxToQRect(CRect(cs.x, cs.y, cs.x + cs.cx, cs.y + cs.cy)));
    if (windowName) SetWindowText(windowName);
    if (style & WS_DISABLED) widget->setEnabled(false);

    if (CallWnd(this, WM_CREATE, 0, reinterpret_cast<LPARAM>(&cs)) == -1) {
        DestroyWindow();
        return FALSE;
    }
    if (!m_hWnd) return FALSE;
    fw::DeliverPendingResize(widget, oldSize);
    if ((style & WS_VISIBLE) && m_hWnd) widget->show();
    if (m_hWnd && parentWidget && child) fw::ChildWindowCreated(parentWidget, widget);
    return m_hWnd ? TRUE : FALSE;
}

BOOL CWnd::AdoptWidget(QWidget* widget, UINT id, bool filter)
{
    FW_UI_ONLY("CWnd::AdoptWidget");
    if (m_hWnd || !widget || FromWidget(widget)) return FALSE;
    m_state->widget = widget;
    m_state->style = (widget->isWindow() ? 0 : WS_CHILD) | WS_TABSTOP;
    m_state->exStyle = 0;
    m_state->text.Empty();
    m_state->adopted = filter;
    m_state->control = filter;
    m_nID = widget->isWindow() ? 0 : id;
    {
        fw::LiveSet& live = fw::Live();
        std::lock_guard<std::mutex> lock(live.mutex);
        m_state->serial = live.nextSerial++;
        live.windows[this] = m_state->serial;
    }
    fw::WidgetMap()[widget] = this;
    m_hWnd = this;
    if (filter) {
        m_state->filter = std::make_unique<fw::AdoptFilter>(this);
        widget->installEventFilter(m_state->filter.get());
        const std::uint64_t serial = m_state->serial;
        // Deleted by its owner (the dialog went): the window ends with it.
        m_state->destroyedConn = QObject::connect(widget, &QObject::destroyed, [this, serial]() {
            if (!fw::IsLiveWindow(this, serial)) return;
            CallWnd(this, WM_DESTROY, 0, 0);
            if (!fw::IsLiveWindow(this, serial)) return;
            ReleaseWindow(true);
            PostNcDestroy();
        });
    }
    return TRUE;
}

QWidget* CWnd::ReleaseWidget()
{
    FW_UI_ONLY("CWnd::ReleaseWidget");
    QWidget* widget = GetWidget();
    if (!widget || !m_state->adopted) return nullptr;
    QObject::disconnect(m_state->destroyedConn);
    if (m_state->filter) widget->removeEventFilter(m_state->filter.get());
    m_state->filter.reset();
    m_state->adopted = false;
    m_state->control = false;
    fw::WidgetMap().erase(widget);
    m_state->widget = nullptr;
    ReleaseWindow(true);
    return widget;
}

void CWnd::ReleaseWindow(bool widgetGone)
{
    // The application's main window is gone: nothing may reach it through the application afterwards (the
    // idle work runs once more before the event loop ends).
    if (CWinApp* app = AfxGetApp(); app && app->m_pMainWnd == this) app->m_pMainWnd = nullptr;
    QObject::disconnect(m_state->destroyedConn);
    m_state->filter.reset();
    m_state->adopted = false;
    m_state->control = false;
    m_state->font = nullptr;
    m_state->currentFont.reset();
    QWidget* widget = m_state->widget;
    for (auto& entry : m_state->timers) entry.second.timer->stop();
    m_state->timers.clear();
    fw::ForgetCaptureOf(this);
    {
        fw::LiveSet& live = fw::Live();
        std::lock_guard<std::mutex> lock(live.mutex);
        live.windows.erase(this);
    }
    m_hWnd = nullptr;
    m_state->serial = 0;
    m_state->widget = nullptr;
    if (!widget) return;
    fw::WidgetMap().erase(widget);
    if (widgetGone) return;
    if (auto* own = dynamic_cast<fw::WndWidget*>(widget)) own->Detach();
    widget->hide();
    // A handler of this very widget (or of a widget inside it) may still be on the stack: Qt deletes it
    // once control is back in the event loop.
    widget->deleteLater();
}

BOOL CWnd::DestroyWindow()
{
    if (!m_hWnd) return FALSE;
    FW_UI_ONLY("CWnd::DestroyWindow");
    CallWnd(this, WM_DESTROY, 0, 0);
    if (!m_hWnd) return TRUE;  // the handler destroyed it already
    // Child and owned windows go after the parent's WM_DESTROY, each with its own.
    if (QWidget* widget = m_state->widget) {
        std::vector<QPointer<QWidget>> children;
        for (QWidget* c : widget->findChildren<QWidget*>())
            if (FromWidget(c)) children.emplace_back(c);
        for (auto& c : children) {
            if (!c) continue;
            CWnd* wnd = FromWidget(c);
            if (wnd && wnd->m_hWnd) wnd->DestroyWindow();
        }
    }
    if (!m_hWnd) return TRUE;
    ReleaseWindow(false);
    PostNcDestroy();
    return TRUE;
}

void CWnd::PostNcDestroy() {}

LRESULT CWnd::SendMessage(UINT message, WPARAM wParam, LPARAM lParam)
{
    return ::SendMessage(m_hWnd, message, wParam, lParam);
}

BOOL CWnd::PostMessage(UINT message, WPARAM wParam, LPARAM lParam)
{
    return ::PostMessage(m_hWnd, message, wParam, lParam);
}

LRESULT CWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    LRESULT result = 0;
    if (!OnWndMsg(message, wParam, lParam, &result)) result = DefWindowProc(message, wParam, lParam);
    return result;
}

BOOL CWnd::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult)
{
    LRESULT result = 0;
    BOOL handled = FALSE;
    if (message == WM_COMMAND) {
        handled = OnCommand(wParam, lParam);
    } else if (message == WM_NOTIFY) {
        handled = OnNotify(wParam, lParam, &result);
    } else if (const AFX_MSGMAP_ENTRY* e = FindMessageEntry(message, 0, 0)) {
        result = e->pfn(this, 0, wParam, lParam);
        handled = TRUE;
    }
    if (pResult) *pResult = result;
    return handled;
}

BOOL CWnd::OnCommand(WPARAM wParam, LPARAM lParam)
{
    // Without a control, the high word only says where the command came from (1: an accelerator).
    const int code = lParam ? static_cast<short>(HIWORD(wParam)) : static_cast<int>(CN_COMMAND);
    return OnCmdMsg(LOWORD(wParam), code, nullptr, nullptr);
}

BOOL CWnd::OnNotify(WPARAM, LPARAM lParam, LRESULT* pResult)
{
    auto* hdr = reinterpret_cast<NMHDR*>(lParam);
    if (!hdr) return FALSE;
    const AFX_MSGMAP_ENTRY* e = FindMessageEntry(WM_NOTIFY, hdr->code, static_cast<UINT>(hdr->idFrom));
    if (!e) return FALSE;
    LRESULT local = 0;
    e->pfn(this, static_cast<UINT>(hdr->idFrom), reinterpret_cast<WPARAM>(pResult ? pResult : &local), lParam);
    return TRUE;
}

LRESULT CWnd::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_CLOSE:
        DestroyWindow();
        return 0;
    case WM_SETTEXT:
        SetWindowText(reinterpret_cast<LPCSTR>(lParam));
        return TRUE;
    case WM_GETTEXT: {
        if (wParam == 0 || !lParam) return 0;
        return GetWindowText(reinterpret_cast<LPSTR>(lParam), static_cast<int>(wParam));
    }
    case WM_GETTEXTLENGTH:
        return GetWindowTextLength();
    case WM_SETFONT:
        SetFont(reinterpret_cast<CFont*>(wParam), static_cast<BOOL>(lParam));
        return 0;
    case WM_GETFONT:
        return reinterpret_cast<LRESULT>(GetFont());
    case WM_SETCURSOR: {
        // The parent may decide first; otherwise the window's normal cursor.
        CWnd* parent = GetParent();
        if (parent && (GetStyle() & WS_CHILD) && CallWnd(parent, WM_SETCURSOR, wParam, lParam)) return TRUE;
        if (m_state->cursorSet && m_state->widget) {
            m_state->widget->unsetCursor();
            m_state->cursorSet = false;
        }
        return FALSE;
    }
    case WM_MOUSEWHEEL: {
        CWnd* parent = GetParent();
        return parent && (GetStyle() & WS_CHILD) ? CallWnd(parent, message, wParam, lParam) : 0;
    }
    default:
        return 0;
    }
}

BOOL CWnd::PreTranslateMessage(MSG*) { return FALSE; }

LRESULT CWnd::Default()
{
    fw::CurrentMessage* cur = fw::t_current;
    if (!cur || cur->wnd != this) return 0;
    cur->defaulted = true;
    return DefWindowProc(cur->message, cur->wParam, cur->lParam);
}

// --- base handlers: the default handling of each message

int CWnd::OnCreate(LPCREATESTRUCT) { return static_cast<int>(Default()); }
void CWnd::OnDestroy() { Default(); }
void CWnd::OnClose() { Default(); }
void CWnd::OnPaint() { Default(); }
void CWnd::OnSize(UINT, int, int) { Default(); }
void CWnd::OnTimer(UINT_PTR) { Default(); }
void CWnd::OnMouseMove(UINT, CPoint) { Default(); }
void CWnd::OnLButtonDown(UINT, CPoint) { Default(); }
void CWnd::OnLButtonUp(UINT, CPoint) { Default(); }
void CWnd::OnLButtonDblClk(UINT, CPoint) { Default(); }
void CWnd::OnRButtonDown(UINT, CPoint) { Default(); }
void CWnd::OnRButtonUp(UINT, CPoint) { Default(); }
void CWnd::OnRButtonDblClk(UINT, CPoint) { Default(); }
void CWnd::OnMButtonDown(UINT, CPoint) { Default(); }
void CWnd::OnMButtonUp(UINT, CPoint) { Default(); }
BOOL CWnd::OnMouseWheel(UINT, short, CPoint) { return static_cast<BOOL>(Default()); }
void CWnd::OnKeyDown(UINT, UINT, UINT) { Default(); }
void CWnd::OnKeyUp(UINT, UINT, UINT) { Default(); }
void CWnd::OnSysKeyDown(UINT, UINT, UINT) { Default(); }
void CWnd::OnSysKeyUp(UINT, UINT, UINT) { Default(); }
BOOL CWnd::OnSetCursor(CWnd*, UINT, UINT) { return static_cast<BOOL>(Default()); }
void CWnd::OnShowWindow(BOOL, UINT) { Default(); }
void CWnd::OnHScroll(UINT, UINT, CScrollBar*) { Default(); }
void CWnd::OnVScroll(UINT, UINT, CScrollBar*) { Default(); }
void CWnd::OnSetFocus(CWnd*) { Default(); }
void CWnd::OnKillFocus(CWnd*) { Default(); }
void CWnd::OnEnable(BOOL) { Default(); }

// --- timers

UINT_PTR CWnd::SetTimer(UINT_PTR id, UINT elapseMs, TIMERPROC fn)
{
    FW_UI_ONLY("CWnd::SetTimer");
    QWidget* w = GetWidget();
    if (!w) return 0;
    fw::TimerEntry& entry = m_state->timers[id];
    if (!entry.timer) entry.timer = std::make_unique<QBasicTimer>();
    entry.fn = fn;
    entry.timer->start(static_cast<int>(std::max<UINT>(elapseMs, 1)), Qt::PreciseTimer, w);
    return id ? id : 1;
}

BOOL CWnd::KillTimer(UINT_PTR id)
{
    FW_UI_ONLY("CWnd::KillTimer");
    auto it = m_state->timers.find(id);
    if (it == m_state->timers.end()) return FALSE;
    it->second.timer->stop();
    m_state->timers.erase(it);
    return TRUE;
}

BOOL AfxTestFireTimer(CWnd* wnd, UINT_PTR id)
{
    if (!::IsWindow(wnd)) return FALSE;
    auto& timers = wnd->State()->timers;
    auto it = timers.find(id);
    if (it == timers.end()) return FALSE;
    if (TIMERPROC fn = it->second.fn)
        fn(wnd, WM_TIMER, id, GetTickCount());
    else
        CallWnd(wnd, WM_TIMER, id, 0);
    return TRUE;
}

// --- state

BOOL CWnd::ShowWindow(int cmd)
{
    FW_UI_ONLY("CWnd::ShowWindow");
    QWidget* w = GetWidget();
    if (!w) return FALSE;
    const BOOL wasVisible = !w->isHidden();
    const bool top = w->isWindow();
    switch (cmd) {
    case SW_HIDE:
        w->hide();
        break;
    case SW_SHOWMAXIMIZED:
        top ? w->showMaximized() : w->show();
        break;
    case SW_MINIMIZE:
    case SW_SHOWMINIMIZED:
    case SW_SHOWMINNOACTIVE:
        top ? w->showMinimized() : w->show();
        break;
    case SW_SHOWNORMAL:
    case SW_RESTORE:
        top ? w->showNormal() : w->show();
        break;
    case SW_SHOWNA:
    case SW_SHOWNOACTIVATE: {
        const bool before = w->testAttribute(Qt::WA_ShowWithoutActivating);
        w->setAttribute(Qt::WA_ShowWithoutActivating, true);
        w->show();
        w->setAttribute(Qt::WA_ShowWithoutActivating, before);
        break;
    }
    default:
        w->show();
        break;
    }
    return wasVisible;
}

BOOL CWnd::IsWindowVisible() const
{
    FW_UI_ONLY("CWnd::IsWindowVisible");
    QWidget* w = GetWidget();
    return w && w->isVisible();
}

BOOL CWnd::EnableWindow(BOOL enable)
{
    FW_UI_ONLY("CWnd::EnableWindow");
    QWidget* w = GetWidget();
    if (!w) return FALSE;
    const BOOL wasDisabled = w->testAttribute(Qt::WA_ForceDisabled);
    w->setEnabled(enable != FALSE);
    return wasDisabled;
}

BOOL CWnd::IsWindowEnabled() const
{
    FW_UI_ONLY("CWnd::IsWindowEnabled");
    QWidget* w = GetWidget();
    return w && !w->testAttribute(Qt::WA_ForceDisabled);
}

void CWnd::SetWindowText(LPCSTR text)
{
    FW_UI_ONLY("CWnd::SetWindowText");
    QWidget* w = GetWidget();
    if (!w) return;
    const QString t = QString::fromUtf8(text ? text : "");
    if (auto* edit = qobject_cast<QLineEdit*>(w)) {
        // Windows reports a rewrite with the same text as a change too.
        if (edit->text() == t)
            fw::NotifyTextRewritten(edit);
        else
            edit->setText(t);
    } else if (auto* plain = qobject_cast<QPlainTextEdit*>(w)) {
        plain->setPlainText(t);
    } else if (auto* combo = qobject_cast<QComboBox*>(w)) {
        if (combo->isEditable()) combo->setEditText(t);
    } else if (auto* button = qobject_cast<QAbstractButton*>(w))
        button->setText(t);
    else if (auto* label = qobject_cast<QLabel*>(w))
        label->setText(t);
    else if (auto* group = qobject_cast<QGroupBox*>(w))
        group->setTitle(t);
    else if (w->isWindow())
        w->setWindowTitle(t);
    else
        m_state->text = text ? text : "";
}

void CWnd::GetWindowText(CString& text) const
{
    FW_UI_ONLY("CWnd::GetWindowText");
    QWidget* w = GetWidget();
    QString t;
    if (!w) {
        text.Empty();
        return;
    }
    if (auto* edit = qobject_cast<QLineEdit*>(w))
        t = edit->text();
    else if (auto* plain = qobject_cast<QPlainTextEdit*>(w))
        t = plain->toPlainText();
    else if (auto* combo = qobject_cast<QComboBox*>(w))
        t = combo->currentText();
    else if (auto* button = qobject_cast<QAbstractButton*>(w))
        t = button->text();
    else if (auto* label = qobject_cast<QLabel*>(w))
        t = label->text();
    else if (auto* group = qobject_cast<QGroupBox*>(w))
        t = group->title();
    else if (w->isWindow())
        t = w->windowTitle();
    else {
        text = m_state->text;
        return;
    }
    text = CString(t.toUtf8().toStdString());
}

int CWnd::GetWindowText(LPSTR buffer, int maxCount) const
{
    if (!buffer || maxCount <= 0) return 0;
    CString t;
    GetWindowText(t);
    int n = std::min(t.GetLength(), maxCount - 1);
    // Never cut a character in half.
    while (n > 0 && n < t.GetLength() && (static_cast<unsigned char>(t[n]) & 0xC0) == 0x80) --n;
    std::memcpy(buffer, t.GetString(), static_cast<size_t>(n));
    buffer[n] = '\0';
    return n;
}

int CWnd::GetWindowTextLength() const
{
    CString t;
    GetWindowText(t);
    return t.GetLength();
}

DWORD CWnd::GetStyle() const
{
    DWORD s = m_state->style;
    if (QWidget* w = GetWidget()) {
        if (!w->isHidden()) s |= WS_VISIBLE;
        if (w->testAttribute(Qt::WA_ForceDisabled)) s |= WS_DISABLED;
        if (w->isWindow() && w->isMaximized()) s |= WS_MAXIMIZE;
        if (w->isWindow() && w->isMinimized()) s |= WS_MINIMIZE;
    }
    return s;
}

DWORD CWnd::GetExStyle() const { return m_state->exStyle; }

BOOL CWnd::ModifyStyle(DWORD remove, DWORD add, UINT)
{
    FW_UI_ONLY("CWnd::ModifyStyle");
    const DWORD before = GetStyle();
    const DWORD after = (before & ~remove) | add;
    if (before == after) return FALSE;
    m_state->style = after & ~(WS_VISIBLE | WS_DISABLED | WS_MAXIMIZE | WS_MINIMIZE);
    if (QWidget* w = GetWidget()) {
        if ((before ^ after) & WS_VISIBLE) w->setVisible((after & WS_VISIBLE) != 0);
        if ((before ^ after) & WS_DISABLED) w->setEnabled((after & WS_DISABLED) == 0);
    }
    return TRUE;
}

// --- geometry

void CWnd::GetClientRect(LPRECT rect) const
{
    FW_UI_ONLY("CWnd::GetClientRect");
    if (!rect) return;
    QWidget* w = GetWidget();
    *rect = w ? CRect(0, 0, w->width(), w->height()) : CRect();
}

void CWnd::GetWindowRect(LPRECT rect) const
{
    FW_UI_ONLY("CWnd::GetWindowRect");
    if (!rect) return;
    QWidget* w = GetWidget();
    if (!w) {
        *rect = CRect();
        return;
    }
    *rect = w->isWindow() ? AfxFromQRect(w->frameGeometry()) : AfxFromQRect(QRect(w->mapToGlobal(QPoint(0, 0)), w->size()));
}

void CWnd::ClientToScreen(LPPOINT point) const
{
    QWidget* w = GetWidget();
    if (!w || !point) return;
    const QPoint p = w->mapToGlobal(QPoint(point->x, point->y));
    point->x = p.x();
    point->y = p.y();
}

void CWnd::ClientToScreen(LPRECT rect) const
{
    if (!rect) return;
    ClientToScreen(reinterpret_cast<LPPOINT>(&rect->left));
    ClientToScreen(reinterpret_cast<LPPOINT>(&rect->right));
}

void CWnd::ScreenToClient(LPPOINT point) const
{
    QWidget* w = GetWidget();
    if (!w || !point) return;
    const QPoint p = w->mapFromGlobal(QPoint(point->x, point->y));
    point->x = p.x();
    point->y = p.y();
}

void CWnd::ScreenToClient(LPRECT rect) const
{
    if (!rect) return;
    ScreenToClient(reinterpret_cast<LPPOINT>(&rect->left));
    ScreenToClient(reinterpret_cast<LPPOINT>(&rect->right));
}

void CWnd::MoveWindow(int x, int y, int width, int height, BOOL repaint)
{
    SetWindowPos(nullptr, x, y, width, height, SWP_NOZORDER | SWP_NOACTIVATE | (repaint ? 0 : SWP_NOREDRAW));
}

void CWnd::MoveWindow(LPCRECT rect, BOOL repaint)
{
    if (rect) MoveWindow(rect->left, rect->top, rect->right - rect->left, rect->bottom - rect->top, repaint);
}

BOOL CWnd::SetWindowPos(const CWnd* insertAfter, int x, int y, int cx, int cy, UINT flags)
{
    FW_UI_ONLY("CWnd::SetWindowPos");
    QWidget* w = GetWidget();
    if (!w) return FALSE;
    const QSize oldSize = w->size();
    if (!(flags & SWP_NOMOVE)) w->move(x, y);
    if (!(flags & SWP_NOSIZE)) w->resize(std::max(cx, 0), std::max(cy, 0));
    if (!(flags & SWP_NOZORDER)) {
        if (insertAfter == HWND_TOPMOST || insertAfter == &wndTopMost ||
            insertAfter == HWND_NOTOPMOST || insertAfter == &wndNoTopMost) {
            const bool on = insertAfter == HWND_TOPMOST || insertAfter == &wndTopMost;
            if (w->isWindow() && w->windowFlags().testFlag(Qt::WindowStaysOnTopHint) != on) {
                const bool shown = !w->isHidden();
                w->setWindowFlag(Qt::WindowStaysOnTopHint, on);  // hides the window
                if (shown) w->show();
            }
            if (on) w->raise();
        } else if (insertAfter == HWND_TOP || insertAfter == &wndTop) {
            w->raise();
        } else if (insertAfter == HWND_BOTTOM || insertAfter == &wndBottom) {
            w->lower();
        } else if (QWidget* other = insertAfter->GetWidget(); other && other->parentWidget() == w->parentWidget()) {
            w->stackUnder(other);
        }
    }
    if (flags & SWP_SHOWWINDOW) ShowWindow((flags & SWP_NOACTIVATE) ? SW_SHOWNA : SW_SHOW);
    if (flags & SWP_HIDEWINDOW) w->hide();
    fw::DeliverPendingResize(w, oldSize);
    return TRUE;
}

BOOL CWnd::HasBeenShown() const
{
    const QWidget* w = GetWidget();
    return w && (w->isVisible() || w->property(fw::kWasShownProperty).toBool());
}

BOOL CWnd::GetWindowPlacement(WINDOWPLACEMENT* placement) const
{
    FW_UI_ONLY("CWnd::GetWindowPlacement");
    QWidget* w = GetWidget();
    if (!w || !placement) return FALSE;
    placement->flags = 0;
    placement->showCmd = w->isMinimized() ? SW_SHOWMINIMIZED : w->isMaximized() ? SW_SHOWMAXIMIZED : SW_SHOWNORMAL;
    const QRect normal = (w->isWindow() && (w->isMaximized() || w->isMinimized())) ? w->normalGeometry() : w->geometry();
    placement->rcNormalPosition = AfxFromQRect(normal);
    return TRUE;
}

BOOL CWnd::SetWindowPlacement(const WINDOWPLACEMENT* placement)
{
    FW_UI_ONLY("CWnd::SetWindowPlacement");
    QWidget* w = GetWidget();
    if (!w || !placement) return FALSE;
    QRect r = AfxToQRect(CRect(placement->rcNormalPosition));
    if (w->isWindow()) {
        r = AfxGalleryPlacement(r);
        // A placement stored at another size (the window's own from an earlier layout, another window's that
        // the window opens at) never cuts its controls: at least the size that holds them, as the window sets
        // it or its layout asks, or the extent of its controls with their margin.
        QSize least = w->minimumSize();
        if (least.isEmpty()) {
            if (QLayout* layout = w->layout()) {
                layout->activate();  // controls shown or hidden since count only once it is activated
                least = w->minimumSizeHint();
            } else if (const QRect controls = w->childrenRect(); !controls.isEmpty()) {
                least = QSize(controls.right() + 1 + std::max(0, controls.left()),
                              controls.bottom() + 1 + std::max(0, controls.top()));
            }
        }
        r.setSize(r.size().expandedTo(least));
        // A stored placement may come from a larger or another screen: keep the window on this one.
        r = AfxKeptOnScreen(r);
    }
    const QSize oldSize = w->size();
    w->setGeometry(r);
    switch (placement->showCmd) {
    case SW_HIDE:
        w->hide();
        break;
    case SW_SHOWMAXIMIZED:
        ShowWindow(SW_SHOWMAXIMIZED);
        break;
    case SW_SHOWMINIMIZED:
    case SW_MINIMIZE:
    case SW_SHOWMINNOACTIVE:
        ShowWindow(SW_SHOWMINIMIZED);
        break;
    default:
        ShowWindow(SW_SHOWNORMAL);
        break;
    }
    fw::DeliverPendingResize(w, oldSize);
    return TRUE;
}

void CWnd::CenterWindow(CWnd* alternateOwner)
{
    FW_UI_ONLY("CWnd::CenterWindow");
    QWidget* w = GetWidget();
    if (!w) return;
    CWnd* over = alternateOwner ? alternateOwner : GetOwner();
    QRect area;
    if (over && over->GetWidget()) {
        QWidget* o = over->GetWidget();
        area = QRect(o->mapToGlobal(QPoint(0, 0)), o->size());
    } else if (QScreen* screen = QGuiApplication::primaryScreen()) {
        area = screen->availableGeometry();
    }
    if (area.isEmpty()) return;
    QPoint topLeft = area.center() - QPoint(w->width() / 2, w->height() / 2);
    if (!w->isWindow() && w->parentWidget()) topLeft = w->parentWidget()->mapFromGlobal(topLeft);
    w->move(topLeft);
}

// --- relations

CWnd* CWnd::GetParent() const
{
    QWidget* w = GetWidget();
    return w ? fw::NearestWindow(w->parentWidget()) : nullptr;
}

CWnd* CWnd::GetOwner() const { return m_pOwner ? m_pOwner : GetParent(); }

CWnd* CWnd::GetTopLevelParent() const
{
    CWnd* w = const_cast<CWnd*>(this);
    while (w && w->GetWidget() && !w->GetWidget()->isWindow()) w = w->GetParent();
    return w;
}

int CWnd::SetDlgCtrlID(int id)
{
    const int old = static_cast<int>(m_nID);
    m_nID = static_cast<UINT>(id);
    return old;
}

namespace {

CWnd* FindDlgItem(const QWidget* w, int id)
{
    for (QObject* o : w->children()) {
        auto* c = qobject_cast<QWidget*>(o);
        if (!c || c->isWindow()) continue;  // another window's controls are not ours
        CWnd* wnd = CWnd::FromWidget(c);
        if (wnd && wnd->GetDlgCtrlID() == id) return wnd;
    }
    for (QObject* o : w->children()) {
        auto* c = qobject_cast<QWidget*>(o);
        if (!c || c->isWindow()) continue;
        // A child window's own controls are its items, not ours.
        if (CWnd* owner = CWnd::FromWidget(c); owner && !owner->State()->control) continue;
        if (CWnd* found = FindDlgItem(c, id)) return found;
    }
    return nullptr;
}

}  // namespace

CWnd* CWnd::GetDlgItem(int id) const
{
    QWidget* w = GetWidget();
    return w ? FindDlgItem(w, id) : nullptr;
}

CWnd* fw::NotifyTarget(QWidget* control)
{
    for (QWidget* w = control ? control->parentWidget() : nullptr; w; w = w->parentWidget()) {
        CWnd* wnd = CWnd::FromWidget(w);
        if (wnd && !wnd->State()->control) return wnd;
        if (w->isWindow()) break;
    }
    return nullptr;
}

// --- focus and painting

CWnd* CWnd::SetFocus()
{
    FW_UI_ONLY("CWnd::SetFocus");
    CWnd* previous = GetFocus();
    if (QWidget* w = GetWidget()) w->setFocus(Qt::OtherFocusReason);
    return previous;
}

CWnd* CWnd::GetFocus()
{
    FW_UI_ONLY("CWnd::GetFocus");
    return fw::NearestWindow(QApplication::focusWidget());
}

void CWnd::Invalidate(BOOL)
{
    FW_UI_ONLY("CWnd::Invalidate");
    if (QWidget* w = GetWidget()) w->update();
}

void CWnd::InvalidateRect(LPCRECT rect, BOOL)
{
    FW_UI_ONLY("CWnd::InvalidateRect");
    QWidget* w = GetWidget();
    if (!w) return;
    if (rect)
        w->update(AfxToQRect(CRect(*rect)));
    else
        w->update();
}

void CWnd::UpdateWindow()
{
    FW_UI_ONLY("CWnd::UpdateWindow");
    if (QWidget* w = GetWidget()) w->repaint();
}

BOOL CWnd::RedrawWindow(LPCRECT rect, void*, UINT flags)
{
    FW_UI_ONLY("CWnd::RedrawWindow");
    QWidget* w = GetWidget();
    if (!w) return FALSE;
    const QRect r = rect ? AfxToQRect(CRect(*rect)) : w->rect();
    if (flags & RDW_UPDATENOW)
        w->repaint(r);
    else if (flags & RDW_INVALIDATE)
        w->update(r);
    return TRUE;
}

void CWnd::SetRedraw(BOOL redraw)
{
    FW_UI_ONLY("CWnd::SetRedraw");
    if (QWidget* w = GetWidget()) w->setUpdatesEnabled(redraw != FALSE);
}

// --- handles and delivery

BOOL IsWindow(HWND hwnd) { return fw::WindowSerial(hwnd) != 0; }

LRESULT SendMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (!hwnd) return 0;
    if (fw::IsUiThread()) return IsWindow(hwnd) ? CallWnd(hwnd, message, wParam, lParam) : 0;
    const std::uint64_t serial = fw::WindowSerial(hwnd);
    if (!serial) return 0;
    FW_CHECK(fw::WorkerLocksHeld() == 0, "SendMessage to a window while this thread holds a worker lock");
    const std::thread::id sender = std::this_thread::get_id();
    return fw::SendToUi([=]() -> LRESULT {
        // The window may have gone while the message waited.
        if (!fw::IsLiveWindow(hwnd, serial)) return 0;
        return CallWnd(hwnd, message, wParam, lParam, sender);
    });
}

namespace {

// A posted payload that is freed unless the message reaches its window.
struct OwnedPayload {
    void* payload = nullptr;
    void (*freePayload)(void*) = nullptr;
    ~OwnedPayload()
    {
        if (payload && freePayload) freePayload(payload);
    }
    void* Release() { return std::exchange(payload, nullptr); }
};

BOOL Post(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, std::shared_ptr<OwnedPayload> owned)
{
    const std::uint64_t serial = fw::WindowSerial(hwnd);
    if (!serial) return FALSE;
    const std::thread::id sender = std::this_thread::get_id();
    fw::PostToUi([=]() {
        if (!fw::IsLiveWindow(hwnd, serial)) return;  // dropped; an owned payload is freed with the item
        const LPARAM l = owned ? reinterpret_cast<LPARAM>(owned->Release()) : lParam;
        CallWnd(hwnd, message, wParam, l, sender);
    });
    return TRUE;
}

}  // namespace

BOOL PostMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    return Post(hwnd, message, wParam, lParam, nullptr);
}

BOOL fw::PostText(HWND hwnd, UINT message, WPARAM wParam, const char* text, LPARAM value)
{
    const std::uint64_t serial = fw::WindowSerial(hwnd);
    if (!serial) return FALSE;
    const std::thread::id sender = std::this_thread::get_id();
    const bool hasText = text != nullptr;
    fw::PostToUi([=, copy = std::string(hasText ? text : "")]() {
        if (!fw::IsLiveWindow(hwnd, serial)) return;
        CallWnd(hwnd, message, wParam, hasText ? reinterpret_cast<LPARAM>(copy.c_str()) : value, sender);
    });
    return TRUE;
}

BOOL fw::PostOwnedPayload(HWND hwnd, UINT message, WPARAM wParam, void* payload, void (*freePayload)(void*))
{
    auto owned = std::make_shared<OwnedPayload>();
    owned->payload = payload;
    owned->freePayload = freePayload;
    return Post(hwnd, message, wParam, 0, std::move(owned));
}
