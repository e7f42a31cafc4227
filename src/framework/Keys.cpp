/*
 * Answers Windows-style calls for key state, mouse capture and cursors on top of Qt. An
 * application-wide event filter copies the modifiers and Esc into one mutex-guarded KeyStates and
 * then offers the event to the pre-translate route. GetKeyState and GetAsyncKeyState read that
 * record, so a worker thread can poll a key while the UI thread handles events. Capture and the
 * current cursor are plain globals for the UI thread, and cursor handles are made once and kept in
 * caches.
 */
#include "Keys.h"

#include <QApplication>
#include <QCursor>
#include <QFile>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPixmap>
#include <QPointer>
#include <QWidget>
#include <map>
#include <mutex>
#include <set>

#include "FwCheck.h"
#include "Resources.h"
#include "UiInbox.h"
#include "Wnd.h"
#include "WndInternal.h"

// What a cursor handle points at. The caches that make handles never delete them, so a handle can
// be kept and compared for as long as the process runs.
struct HCURSOR__ {
    QCursor cursor;
};

namespace {

// Key state shared with workers, which may ask for Esc or Shift.
struct KeyStates {
    std::mutex mutex;
    std::set<int> latched;             // pressed since the last GetAsyncKeyState query
    bool escDown = false;
    Qt::KeyboardModifiers modifiers;   // at the last input event
    std::map<int, bool> testDown;      // set by tests, wins over the real state
};
KeyStates& States()
{
    // Never freed, so a worker that still polls a key while static objects are destroyed finds the
    // mutex and the sets intact.
    static KeyStates* s = new KeyStates;
    return *s;
}

class KeyFilter final : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* receiver, QEvent* e) override
    {
        switch (e->type()) {
        case QEvent::KeyPress:
        case QEvent::KeyRelease: {
            auto* k = static_cast<QKeyEvent*>(e);
            {
                KeyStates& s = States();
                std::lock_guard<std::mutex> lock(s.mutex);
                s.modifiers = k->modifiers();
                if (k->key() == Qt::Key_Escape) {
                    const bool press = e->type() == QEvent::KeyPress;
                    if (press) s.latched.insert(static_cast<int>(VK_ESCAPE));
                    // A held key may repeat as pairs of release and press, so repeats leave
                    // escDown alone; a repeated press still latches above.
                    if (!k->isAutoRepeat()) s.escDown = press;
                }
            }
            // Offered after the lock is released: a handler that asks for a key state takes the
            // same mutex, which is not recursive.
            return fw::OfferPreTranslate(receiver, e);
        }
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::MouseMove: {
            KeyStates& s = States();
            std::lock_guard<std::mutex> lock(s.mutex);
            s.modifiers = static_cast<QInputEvent*>(e)->modifiers();
        }
            return fw::OfferPreTranslate(receiver, e);
        default:
            return false;
        }
    }
};

// The filter is a child of the application and dies with it; the QPointer then reads null, so a
// later application gets a filter of its own.
QPointer<KeyFilter>& Filter()
{
    static QPointer<KeyFilter> filter;
    return filter;
}

// Qt's modifier flags do not tell left from right, so the sided codes answer like the plain one.
bool ModifierDown(int vk, Qt::KeyboardModifiers m)
{
    switch (vk) {
    case VK_SHIFT:
    case VK_LSHIFT:
    case VK_RSHIFT:
        return m.testFlag(Qt::ShiftModifier);
    case VK_CONTROL:
    case VK_LCONTROL:
    case VK_RCONTROL:
        return m.testFlag(Qt::ControlModifier);
    case VK_MENU:
    case VK_LMENU:
    case VK_RMENU:
        return m.testFlag(Qt::AltModifier);
    default:
        return false;
    }
}

bool ButtonDown(int vk, Qt::MouseButtons b)
{
    return (vk == VK_LBUTTON && b.testFlag(Qt::LeftButton)) || (vk == VK_RBUTTON && b.testFlag(Qt::RightButton)) ||
           (vk == VK_MBUTTON && b.testFlag(Qt::MiddleButton));
}

// Down state: at the last input event, or with `now` as the system reports it (UI thread).
bool IsDown(int vk, bool now)
{
    KeyStates& s = States();
    Qt::KeyboardModifiers mods;
    {
        std::lock_guard<std::mutex> lock(s.mutex);
        auto it = s.testDown.find(vk);
        if (it != s.testDown.end()) return it->second;
        // Esc comes from the filter's record even when the state of this moment is asked for,
        // since Qt has no query for an ordinary key.
        if (vk == static_cast<int>(VK_ESCAPE)) return s.escDown;
        mods = s.modifiers;
    }
    // Qt's live queries belong to the UI thread. A worker gets the modifiers of the last input
    // event, and mouse buttons read as up.
    const bool ui = fw::IsUiThread();
    if (ui && now) mods = QGuiApplication::queryKeyboardModifiers();
    if (ModifierDown(vk, mods)) return true;
    return ui && ButtonDown(vk, QGuiApplication::mouseButtons());
}

// As a SHORT this is -32768, so both a test for a negative value and a test of bit 15 see the key
// as down.
constexpr SHORT kDown = static_cast<SHORT>(0x8000);

// the capture
CWnd* g_capture = nullptr;
// True only when SetCapture grabbed the mouse itself, so that ReleaseCapture undoes no grab but
// its own.
bool g_grabbed = false;

HCURSOR__* Standard(Qt::CursorShape shape)
{
    static std::map<int, HCURSOR__*>* cursors = new std::map<int, HCURSOR__*>;
    auto& c = (*cursors)[static_cast<int>(shape)];
    if (!c) c = new HCURSOR__{QCursor(shape)};
    return c;
}

HCURSOR g_currentCursor = nullptr;

}  // namespace

SHORT GetKeyState(int vk) { return IsDown(vk, false) ? kDown : 0; }

SHORT GetAsyncKeyState(int vk)
{
    SHORT r = IsDown(vk, true) ? kDown : 0;
    KeyStates& s = States();
    std::lock_guard<std::mutex> lock(s.mutex);
    // Reports a press that came and went between two polls: Esc tapped and released gives 1 here,
    // and 0 on the next query because erase has taken the latch. While Esc is still held the first
    // query has bit 15 and bit 0 both set.
    if (s.latched.erase(vk)) r = static_cast<SHORT>(r | 1);
    return r;
}

UINT AfxVkFromQtKey(int key, Qt::KeyboardModifiers modifiers)
{
    // Tells the digit rows apart: Key_5 gives 0x65 (VK_NUMPAD0 + 5) with the keypad flag and '5'
    // (0x35) without it.
    const bool keypad = modifiers.testFlag(Qt::KeypadModifier);
    if (key >= Qt::Key_A && key <= Qt::Key_Z) return static_cast<UINT>('A' + (key - Qt::Key_A));
    if (key >= Qt::Key_0 && key <= Qt::Key_9)
        return keypad ? VK_NUMPAD0 + static_cast<UINT>(key - Qt::Key_0) : static_cast<UINT>('0' + (key - Qt::Key_0));
    if (key >= Qt::Key_F1 && key <= Qt::Key_F24) return VK_F1 + static_cast<UINT>(key - Qt::Key_F1);
    switch (key) {
    case Qt::Key_Left: return VK_LEFT;
    case Qt::Key_Up: return VK_UP;
    case Qt::Key_Right: return VK_RIGHT;
    case Qt::Key_Down: return VK_DOWN;
    case Qt::Key_PageUp: return VK_PRIOR;
    case Qt::Key_PageDown: return VK_NEXT;
    case Qt::Key_Home: return VK_HOME;
    case Qt::Key_End: return VK_END;
    case Qt::Key_Insert: return VK_INSERT;
    case Qt::Key_Delete: return VK_DELETE;
    case Qt::Key_Backspace: return VK_BACK;
    case Qt::Key_Tab:
    // Qt reports Shift+Tab as Key_Backtab; callers tell it from Tab by the Shift state.
    case Qt::Key_Backtab: return VK_TAB;
    case Qt::Key_Return:
    case Qt::Key_Enter: return VK_RETURN;
    case Qt::Key_Escape: return VK_ESCAPE;
    case Qt::Key_Space: return VK_SPACE;
    case Qt::Key_Shift: return VK_SHIFT;
    case Qt::Key_Control: return VK_CONTROL;
    case Qt::Key_Alt: return VK_MENU;
    case Qt::Key_Pause: return VK_PAUSE;
    case Qt::Key_CapsLock: return VK_CAPITAL;
    case Qt::Key_NumLock: return VK_NUMLOCK;
    case Qt::Key_ScrollLock: return VK_SCROLL;
    case Qt::Key_Print: return VK_SNAPSHOT;
    case Qt::Key_Help: return VK_HELP;
    case Qt::Key_Clear: return VK_CLEAR;
    case Qt::Key_Plus: return keypad ? VK_ADD : VK_OEM_PLUS;
    case Qt::Key_Equal: return VK_OEM_PLUS;
    case Qt::Key_Minus: return keypad ? VK_SUBTRACT : VK_OEM_MINUS;
    // Away from the keypad the asterisk is Shift+8 on a US keyboard, so the code is that of the
    // key, not of the character.
    case Qt::Key_Asterisk: return keypad ? VK_MULTIPLY : static_cast<UINT>('8');
    case Qt::Key_Slash: return keypad ? VK_DIVIDE : VK_OEM_2;
    case Qt::Key_Period: return keypad ? VK_DECIMAL : VK_OEM_PERIOD;
    case Qt::Key_Comma: return VK_OEM_COMMA;
    case Qt::Key_Semicolon: return VK_OEM_1;
    case Qt::Key_QuoteLeft: return VK_OEM_3;
    case Qt::Key_BracketLeft: return VK_OEM_4;
    case Qt::Key_Backslash: return VK_OEM_5;
    case Qt::Key_BracketRight: return VK_OEM_6;
    case Qt::Key_Apostrophe: return VK_OEM_7;
    default: return 0;
    }
}

void AfxInstallKeyFilter()
{
    FW_CHECK(QCoreApplication::instance(), "AfxInstallKeyFilter needs the application");
    if (Filter()) return;
    Filter() = new KeyFilter(QCoreApplication::instance());
    QCoreApplication::instance()->installEventFilter(Filter());
}

// Marks vk as pressed for its next GetAsyncKeyState without making it read as down.
void fw::LatchKeyPress(int vk)
{
    KeyStates& s = States();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.latched.insert(vk);
}

// Setting a key up stores an entry of its own instead of removing one, so the key reads as up even
// while it is really held.
void AfxTestSetKeyState(int vk, BOOL down)
{
    KeyStates& s = States();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.testDown[vk] = down != FALSE;
    if (down) s.latched.insert(vk);
}

void AfxTestClearKeyStates()
{
    KeyStates& s = States();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.testDown.clear();
    s.latched.clear();
    s.escDown = false;
}

// --- capture

CWnd* CWnd::SetCapture()
{
    FW_UI_ONLY("CWnd::SetCapture");
    CWnd* previous = g_capture;
    // Without a window handle the request changes nothing and the present holder keeps the
    // capture.
    if (previous == this || !m_hWnd) return previous;
    // Done while g_capture still names the old holder, because its widget is the one that must let
    // go of the mouse.
    ReleaseCapture();
    g_capture = this;
    // Qt grabs the mouse by itself while a button is held; a capture begun without a press grabs here.
    QWidget* w = GetWidget();
    if (w && w->isVisible() && QGuiApplication::mouseButtons() == Qt::NoButton) {
        w->grabMouse();
        g_grabbed = true;
    }
    return previous;
}

CWnd* GetCapture()
{
    FW_UI_ONLY("GetCapture");
    return g_capture;
}

BOOL ReleaseCapture()
{
    FW_UI_ONLY("ReleaseCapture");
    if (g_capture && g_grabbed)
        if (QWidget* w = g_capture->GetWidget()) w->releaseMouse();
    g_capture = nullptr;
    g_grabbed = false;
    return TRUE;
}

// Keeps g_capture from pointing at a window that no longer exists; a capture held by another
// window stays.
void fw::ForgetCaptureOf(CWnd* wnd)
{
    if (g_capture == wnd) ReleaseCapture();
}

// --- cursors

HCURSOR AfxLoadStandardCursor(LPCSTR idc)
{
    // The number travels in the pointer's own value, so the pointer is never dereferenced.
    const auto n = reinterpret_cast<std::uintptr_t>(idc);
    switch (n) {
    case 32512: return Standard(Qt::ArrowCursor);
    case 32513: return Standard(Qt::IBeamCursor);
    case 32514: return Standard(Qt::WaitCursor);
    case 32515: return Standard(Qt::CrossCursor);
    case 32516: return Standard(Qt::UpArrowCursor);
    case 32642: return Standard(Qt::SizeFDiagCursor);
    case 32643: return Standard(Qt::SizeBDiagCursor);
    case 32644: return Standard(Qt::SizeHorCursor);
    case 32645: return Standard(Qt::SizeVerCursor);
    case 32646: return Standard(Qt::SizeAllCursor);
    case 32648: return Standard(Qt::ForbiddenCursor);
    case 32649: return Standard(Qt::PointingHandCursor);
    default: return nullptr;
    }
}

HCURSOR AfxLoadCursor(UINT resourceId)
{
    static std::mutex mutex;
    static auto* loaded = new std::map<UINT, HCURSOR__*>;
    // Held through the file reading too, so two threads asking for the same id end up with one
    // handle. Failures are not cached: a later call searches again.
    std::lock_guard<std::mutex> lock(mutex);
    if (auto it = loaded->find(resourceId); it != loaded->end()) return it->second;

    CString name;
    name.Format("cursors/%u.png", resourceId);
    const CString path = CResourceRegistry::Instance().FindFile(name);
    if (path.IsEmpty()) return nullptr;
    QPixmap pixmap(QString::fromUtf8(path.GetString()));
    if (pixmap.isNull()) return nullptr;
    // Hot spot from cursors.txt beside the folder: "id<TAB>x<TAB>y".
    int hx = 0, hy = 0;
    // With id 130 the name is "cursors/130.png", 15 characters; cutting them from
    // "res/cursors/130.png" leaves "res/", where cursors.txt lies. If the file or the id's line is
    // missing, the hot spot stays at the top-left corner.
    QFile spots(QString::fromUtf8((path.Left(path.GetLength() - name.GetLength()) + "cursors.txt").GetString()));
    if (spots.open(QIODevice::ReadOnly)) {
        while (!spots.atEnd()) {
            const QList<QByteArray> f = spots.readLine().trimmed().split('\t');
            if (f.size() == 3 && f[0].toUInt() == resourceId) {
                hx = f[1].toInt();
                hy = f[2].toInt();
                break;
            }
        }
    }
    auto* c = new HCURSOR__{QCursor(pixmap, hx, hy)};
    (*loaded)[resourceId] = c;
    return c;
}

HCURSOR LoadCursor(HINSTANCE, LPCSTR name)
{
    const auto n = reinterpret_cast<std::uintptr_t>(name);
    if (n > 0xFFFF) return nullptr;  // cursors are named by number only
    // Standard numbers come first, so a program cursor with one of those ids is not reached
    // through this call.
    if (HCURSOR standard = AfxLoadStandardCursor(name)) return standard;
    return AfxLoadCursor(static_cast<UINT>(n));
}

HCURSOR SetCursor(HCURSOR cursor)
{
    FW_UI_ONLY("SetCursor");
    const HCURSOR previous = g_currentCursor;
    // Remembered even when no widget is found below, so the next call still returns it as the
    // previous cursor.
    g_currentCursor = cursor;
    QWidget* target = fw::SetCursorTarget();
    if (!target) target = QApplication::widgetAt(QCursor::pos());
    if (target) {
        // A null handle hides the pointer, hence the blank cursor; AfxCursorShape reports null the
        // same way.
        target->setCursor(cursor ? cursor->cursor : QCursor(Qt::BlankCursor));
        fw::NoteCursorSet(target);
    }
    return previous;
}

Qt::CursorShape AfxCursorShape(HCURSOR cursor) { return cursor ? cursor->cursor.shape() : Qt::BlankCursor; }
