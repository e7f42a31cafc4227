// The top-level frame's Qt side: the QMainWindow that holds its menu bar, bars and client area, the menu
// bar built from the frame's CMenu, accelerators, docking, stored bar layouts, the message line and
// dropped files.
#include <QAction>
#include <QDockWidget>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QEvent>
#include <QFile>
#include <QKeySequence>
#include <QLayout>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QStatusBar>
#include <QStatusTipEvent>
#include <QToolBar>
#include <QUrl>
#include <QVBoxLayout>
#include <QWindow>
#include <algorithm>

#include "App.h"
#include "DocManager.h"
#include "FrameInternal.h"
#include "Keys.h"
#include "MDIFrame.h"
#include "PaletteMessages.h"
#include "Profile.h"
#include "Resources.h"
#include "SizingControlBar.h"
#include "StatusBar.h"
#include "ToolBar.h"
#include "FwCheck.h"
#include "UiInbox.h"
#include "WndInternal.h"

namespace {

constexpr UINT kFirstRecentFile = 57616;  // ID_FILE_MRU_FILE1
constexpr UINT kLastRecentFile = 57631;
// The order counts: when DockControlBar has to choose a side, it takes the first one here that bar
// and frame both allow, so top comes before bottom, left and right.
constexpr UINT kSides[] = {AFX_IDW_DOCKBAR_TOP, AFX_IDW_DOCKBAR_BOTTOM, AFX_IDW_DOCKBAR_LEFT, AFX_IDW_DOCKBAR_RIGHT};

// Returns 0 for an id that is no dock side. DockControlBar and LoadBarState rely on that to tell a
// side's id from a bar's id.
DWORD SideAlign(UINT side)
{
    switch (side) {
    case AFX_IDW_DOCKBAR_TOP: return CBRS_ALIGN_TOP;
    case AFX_IDW_DOCKBAR_BOTTOM: return CBRS_ALIGN_BOTTOM;
    case AFX_IDW_DOCKBAR_LEFT: return CBRS_ALIGN_LEFT;
    case AFX_IDW_DOCKBAR_RIGHT: return CBRS_ALIGN_RIGHT;
    default: return 0;
    }
}

Qt::ToolBarArea SideArea(UINT side)
{
    switch (side) {
    case AFX_IDW_DOCKBAR_BOTTOM: return Qt::BottomToolBarArea;
    case AFX_IDW_DOCKBAR_LEFT: return Qt::LeftToolBarArea;
    case AFX_IDW_DOCKBAR_RIGHT: return Qt::RightToolBarArea;
    default: return Qt::TopToolBarArea;
    }
}

// An id that is no side falls to the right here, while SideArea sends it to the top.
Qt::DockWidgetArea SideDockArea(UINT side)
{
    switch (side) {
    case AFX_IDW_DOCKBAR_BOTTOM: return Qt::BottomDockWidgetArea;
    case AFX_IDW_DOCKBAR_LEFT: return Qt::LeftDockWidgetArea;
    case AFX_IDW_DOCKBAR_TOP: return Qt::TopDockWidgetArea;
    default: return Qt::RightDockWidgetArea;
    }
}

// A toolbar outside the host's layout reports no area and is counted as top.
UINT SideOfArea(Qt::ToolBarArea a)
{
    switch (a) {
    case Qt::BottomToolBarArea: return AFX_IDW_DOCKBAR_BOTTOM;
    case Qt::LeftToolBarArea: return AFX_IDW_DOCKBAR_LEFT;
    case Qt::RightToolBarArea: return AFX_IDW_DOCKBAR_RIGHT;
    default: return AFX_IDW_DOCKBAR_TOP;
    }
}

UINT SideOfDockArea(Qt::DockWidgetArea a)
{
    switch (a) {
    case Qt::BottomDockWidgetArea: return AFX_IDW_DOCKBAR_BOTTOM;
    case Qt::LeftDockWidgetArea: return AFX_IDW_DOCKBAR_LEFT;
    case Qt::TopDockWidgetArea: return AFX_IDW_DOCKBAR_TOP;
    default: return AFX_IDW_DOCKBAR_RIGHT;
    }
}

// Status tips of menu items and toolbar buttons go to the frame's message line, never to Qt's own status
// message (which would hide the panes).
class StatusTipFilter final : public QObject {
public:
    StatusTipFilter(CFrameWnd* frame, QObject* parent) : QObject(parent), m_frame(frame) {}
    bool eventFilter(QObject*, QEvent* e) override
    {
        if (e->type() != QEvent::StatusTip) return false;
        // The event is swallowed even when the frame is gone, so Qt's status bar still does not
        // show the tip.
        if (!::IsWindow(m_frame)) return true;
        const QString tip = static_cast<QStatusTipEvent*>(e)->tip();
        // Qt sends an empty tip when the pointer leaves an item; the idle prompt then comes back.
        if (tip.isEmpty()) m_frame->SetMessageText(AFX_IDS_IDLEMESSAGE);
        else m_frame->SetMessageText(tip.toUtf8().constData());
        return true;
    }

private:
    // Not owned. The filter can outlast the frame, so the pointer is tested with IsWindow before
    // use.
    CFrameWnd* m_frame;
};

// Files dragged onto a frame that accepts them.
class DropFilter final : public QObject {
public:
    DropFilter(CFrameWnd* frame, QObject* parent) : QObject(parent), m_frame(frame) {}
    bool eventFilter(QObject*, QEvent* e) override
    {
        if (e->type() == QEvent::DragEnter || e->type() == QEvent::DragMove) {
            // Qt derives the drag enter and drag move events from QDropEvent, so one cast serves
            // both.
            auto* d = static_cast<QDropEvent*>(e);
            // A dragged web link also carries a URL, but not one of a local file; the proposed
            // action is then left unaccepted.
            if (HasLocalFiles(d->mimeData())) d->acceptProposedAction();
            return true;
        }
        if (e->type() != QEvent::Drop) return false;
        auto* d = static_cast<QDropEvent*>(e);
        if (!HasLocalFiles(d->mimeData()) || !::IsWindow(m_frame)) return true;
        // On the heap, because the message carries it as a handle and the receiver takes it over;
        // DragFinish deletes it.
        auto* drop = new CDropFiles;
        for (const QUrl& url : d->mimeData()->urls())
            if (url.isLocalFile()) drop->files.emplace_back(url.toLocalFile().toUtf8().constData());
        d->acceptProposedAction();
        // The receiver ends the drop with DragFinish; one that forgets it would leak the list.
        m_frame->SendMessage(WM_DROPFILES, reinterpret_cast<WPARAM>(drop), 0);
        return true;
    }

private:
    static bool HasLocalFiles(const QMimeData* data)
    {
        if (!data || !data->hasUrls()) return false;
        for (const QUrl& url : data->urls())
            if (url.isLocalFile()) return true;
        return false;
    }
    CFrameWnd* m_frame;
};

// A window manager keeps a floating bar above its frame only when it learns of the frame first: a bar that
// floats before the frame's window is shown is shown again right after the frame's window, so that the
// window manager meets it as the frame's own.
constexpr const char* kShowAgainAfterFrame = "showAgainAfterFrame";
class ShowAgainAfterFrame final : public QObject {
public:
    // The dock is the parent, so this object goes with its bar if the frame is never shown. The
    // property tells FloatControlBar that a helper is already waiting, so floating the bar again
    // adds no second one.
    ShowAgainAfterFrame(QWidget* top, QDockWidget* dock) : QObject(dock), m_top(top), m_dock(dock)
    {
        top->installEventFilter(this);
        dock->setProperty(kShowAgainAfterFrame, true);
    }
    bool eventFilter(QObject* watched, QEvent* e) override
    {
        if (watched != m_top || e->type() != QEvent::Show) return false;
        // One showing is enough: the filter comes off and the property is cleared, so a later
        // float may install a new helper.
        m_top->removeEventFilter(this);
        m_dock->setProperty(kShowAgainAfterFrame, false);
        // After the frame's window has gone to the window system, not from inside its showing.
        QMetaObject::invokeMethod(
            m_dock,
            [dock = m_dock] {
                // The call runs later from the event queue. By then the bar may have been docked
                // or hidden, and showing it again would undo that.
                if (!dock->isFloating() || dock->isHidden()) return;
                dock->hide();
                dock->show();
            },
            Qt::QueuedConnection);
        // The object is still inside its own event handler, so it must not be deleted on the spot.
        deleteLater();
        return false;
    }

private:
    QWidget* m_top;
    QDockWidget* m_dock;
};

// Applies what the update handlers asked to one menu item of the CMenu model.
class MenuCmdUI final : public CCmdUI {};

// Asks the update handlers about the commands in menu and its submenus and stores the answers in
// the CMenu model. No QMenu is touched: PopupOpening calls Fill afterwards to carry the new states
// over.
void UpdateItems(CMenu& menu, CFrameWnd* frame)
{
    for (int i = 0; i < menu.GetMenuItemCount(); ++i) {
        if (CMenu* sub = menu.GetSubMenu(i)) {
            UpdateItems(*sub, frame);
            continue;
        }
        const UINT id = menu.GetMenuItemID(i);
        // Recent-file ids are left out because AddRecentFiles asks about them while it creates
        // their actions.
        if (id == 0 || id == static_cast<UINT>(-1) || (id >= kFirstRecentFile && id <= kLastRecentFile)) continue;
        MenuCmdUI ui;
        ui.m_nID = id;
        ui.m_nIndex = static_cast<UINT>(i);
        ui.DoUpdate(frame, frame->m_bAutoMenuEnable);
        // Only what is flagged as changed is written back; the rest of the item keeps the state it
        // has in the model.
        if (ui.m_bEnableChanged)
            menu.EnableMenuItem(static_cast<UINT>(i), MF_BYPOSITION | (ui.m_bEnabled ? MF_ENABLED : MF_GRAYED));
        if (ui.m_bCheckChanged)
            menu.CheckMenuItem(static_cast<UINT>(i), MF_BYPOSITION | (ui.m_nCheck ? MF_CHECKED : MF_UNCHECKED));
        if (ui.m_bTextChanged) menu.ModifyMenu(static_cast<UINT>(i), MF_BYPOSITION | MF_STRING, id, ui.m_strText);
    }
}

// The text up to the first newline of a string resource: "Opens a file\nOpen" gives "Opens a
// file". An id without a string gives an empty result.
QString PromptOf(UINT id)
{
    CString s;
    if (!LoadString(id, s)) return QString();
    const int nl = s.Find('\n');
    return QString::fromUtf8((nl < 0 ? s : s.Left(nl)).GetString());
}

}  // namespace

// The menu bar side of a frame (a friend of CFrameWnd).
class CFrameBarsAccess {
public:
    // Builds the Qt menu anew from the model, submenus included. It runs when the menu bar is
    // built and again at each opening of a popup, so changes made to actions directly are lost;
    // lasting ones belong in the CMenu.
    static void Fill(CFrameWnd* frame, QMenu* qmenu, const CMenu& menu)
    {
        qmenu->clear();
        for (const CMenu::Item& it : menu.Items()) {
            if (it.flags & MF_SEPARATOR) {
                qmenu->addSeparator();
            } else if (it.popup) {
                QMenu* sub = qmenu->addMenu(QString::fromUtf8(it.text.GetString()));
                sub->menuAction()->setEnabled(!(it.flags & (MF_GRAYED | MF_DISABLED)));  // a greyed submenu stays shut
                Fill(frame, sub, *it.popup);
            } else if (it.id >= kFirstRecentFile && it.id <= kLastRecentFile) {
                AddRecentFiles(frame, qmenu, it);
            } else {
                QAction* a = qmenu->addAction(QString::fromUtf8(it.text.GetString()));
                const UINT id = it.id;
                a->setData(id);
                a->setEnabled(!(it.flags & (MF_GRAYED | MF_DISABLED)));
                // Checkable only while checked, since a style may draw an empty box beside a
                // checkable item that is off. The next Fill decides again.
                a->setCheckable((it.flags & MF_CHECKED) != 0);
                a->setChecked((it.flags & MF_CHECKED) != 0);
                a->setStatusTip(PromptOf(id));
                if (const QIcon* icon = frame->GetMenuImage(id)) a->setIcon(*icon);
                // The connection ends with qmenu, but the frame is held as a bare pointer, so it
                // is tested before the command runs.
                QObject::connect(a, &QAction::triggered, qmenu, [frame, id] {
                    if (::IsWindow(frame)) fw::RunFrameCommand(frame, id, 0);
                });
            }
        }
    }

    // The recent-file placeholder stands for the list's entries; with an empty list it shows, greyed.
    static void AddRecentFiles(CFrameWnd* frame, QMenu* qmenu, const CMenu::Item& placeholder)
    {
        if (placeholder.id != kFirstRecentFile) return;  // later entries of an old list are not the resource's
        const std::vector<CString> texts = AfxGetDocManager().RecentFileMenuTexts();
        if (texts.empty()) {
            QAction* a = qmenu->addAction(QString::fromUtf8(placeholder.text.GetString()));
            a->setData(placeholder.id);
            a->setEnabled(false);
            return;
        }
        // The id range includes both ends: 57631 - 57616 is 15, so i runs from 0 to 15 and at most
        // 16 entries appear. Further ones would run into ids outside the range.
        for (size_t i = 0; i < texts.size() && i <= kLastRecentFile - kFirstRecentFile; ++i) {
            const UINT id = kFirstRecentFile + static_cast<UINT>(i);
            QAction* a = qmenu->addAction(QString::fromUtf8(texts[i].GetString()));
            a->setData(id);
            MenuCmdUI ui;
            ui.m_nID = id;
            ui.DoUpdate(frame, frame->m_bAutoMenuEnable);
            // An entry stays enabled unless the update pass disabled it.
            a->setEnabled(!ui.m_bEnableChanged || ui.m_bEnabled);
            QObject::connect(a, &QAction::triggered, qmenu, [frame, id] {
                if (::IsWindow(frame)) fw::RunFrameCommand(frame, id, 0);
            });
        }
    }

    // Runs just before a top-level popup shows. m_menuLoopDepth counts open popups: when the user
    // moves along the bar and one opens before the other has closed, the enter and exit messages
    // are still sent once for the whole visit.
    static void PopupOpening(CFrameWnd* frame, QMenu* qmenu, int position)
    {
        // Looked up by position at each opening, because the frame's menu may have changed since
        // the bar was built; with no popup there, nothing is counted.
        CMenu* popup = frame->m_menu ? frame->m_menu->GetSubMenu(position) : nullptr;
        if (!popup) return;
        if (frame->m_menuLoopDepth++ == 0) frame->SendMessage(WM_ENTERMENULOOP, FALSE, 0);
        // The model has to be updated before Fill copies it, or the popup would show the states of
        // its last opening. Both calls go down into submenus, which have no opening handler of
        // their own.
        UpdateItems(*popup, frame);
        Fill(frame, qmenu, *popup);
    }

    static void PopupClosed(CFrameWnd* frame)
    {
        // A depth of 0 means the opening was not counted, as when PopupOpening found no popup.
        // Otherwise only the last popup to close goes on to send the exit message.
        if (frame->m_menuLoopDepth == 0 || --frame->m_menuLoopDepth > 0) return;
        frame->SendMessage(WM_EXITMENULOOP, FALSE, 0);
        frame->SetMessageText(AFX_IDS_IDLEMESSAGE);
    }
};

namespace fw {

// The common way for menu items, recent files and accelerators to run a command. The update
// handlers are asked again here, so a command that was disabled after the menu was filled, or one
// reached by key, is still refused.
void RunFrameCommand(CFrameWnd* frame, unsigned id, int code)
{
    if (!frame || !::IsWindow(frame)) return;
    MenuCmdUI ui;
    ui.m_nID = id;
    ui.DoUpdate(frame, frame->m_bAutoMenuEnable);
    if (ui.m_bEnableChanged && !ui.m_bEnabled) return;  // a disabled command does nothing
    // The id goes in the low word and code in the high word: 0 from a menu, 1 from an accelerator.
    frame->SendMessage(WM_COMMAND, MAKEWPARAM(static_cast<WORD>(id), static_cast<WORD>(code)), 0);
    // The command may have closed the frame, so it is tested again before its bars are refreshed.
    if (::IsWindow(frame)) frame->OnIdleUpdateCmdUI();
}

}  // namespace fw

// Answers three questions: index 0xFFFFFFFF gives the number of files, a null buffer or zero size
// gives the path's length without the NUL, and anything else copies the path and returns the bytes
// copied, again without the NUL. A null drop or an index past the end gives 0.
UINT DragQueryFile(HDROP drop, UINT index, LPSTR buffer, UINT size)
{
    if (!drop) return 0;
    if (index == 0xFFFFFFFFu) return static_cast<UINT>(drop->files.size());
    if (index >= drop->files.size()) return 0;
    const CString& path = drop->files[index];
    const UINT length = static_cast<UINT>(path.GetLength());
    if (!buffer || size == 0) return length;
    // One byte is kept for the NUL: a path of 20 bytes and a buffer of 10 copy 9 bytes.
    const UINT n = std::min(length, size - 1);
    std::copy_n(path.GetString(), n, buffer);
    buffer[n] = '\0';
    return n;
}

// The handle is dead after this call. Null does no harm, since deleting a null pointer does
// nothing.
void DragFinish(HDROP drop) { delete drop; }

// --- the bar host

namespace {

// The palette messages of a top-level frame (Palette.h): the application's colours changed, or the
// frame's window became active.
class PaletteFilter final : public QObject {
public:
    PaletteFilter(CWnd* frame, QObject* owner) : QObject(owner), m_frame(frame) {}
    bool eventFilter(QObject* watched, QEvent* e) override
    {
        // The filter only watches: it returns false on each path, so the widget still handles its
        // own events.
        if (!IsWindow(m_frame)) return false;
        if (e->type() == QEvent::ApplicationPaletteChange || e->type() == QEvent::PaletteChange) {
            ::SendMessage(m_frame, WM_PALETTECHANGED, 0, 0);
        } else if (e->type() == QEvent::ActivationChange) {
            // The event comes when the window gains activation and when it loses it; only the gain
            // is passed on.
            if (auto* w = qobject_cast<QWidget*>(watched); w && w->isActiveWindow())
                ::SendMessage(m_frame, WM_QUERYNEWPALETTE, 0, 0);
        }
        return false;
    }

private:
    CWnd* m_frame;
};

}  // namespace

// Creates the host on first use and returns the same one afterwards. It is null for a frame
// without a widget or one that is not a top-level window, and the menu, docking and layout methods
// take that as nothing to do.
QMainWindow* CFrameWnd::GetBarHost()
{
    QWidget* w = GetWidget();
    if (!w || !w->isWindow()) return nullptr;
    if (m_barHost) return m_barHost;
    auto* layout = new QVBoxLayout(w);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_barHost = new QMainWindow(w);
    m_barHost->setWindowFlags(Qt::Widget);  // QMainWindow makes itself a window; here it is the frame's inside
    m_barHost->setDockOptions(QMainWindow::AnimatedDocks | QMainWindow::AllowNestedDocks);
    auto* central = new QWidget(m_barHost);
    auto* centralLayout = new QVBoxLayout(central);
    centralLayout->setContentsMargins(0, 0, 0, 0);
    centralLayout->setSpacing(0);
    m_barHost->setCentralWidget(central);
    // Each filter is a child of the widget it watches, so the two are destroyed together and need
    // no other cleanup.
    m_barHost->installEventFilter(new StatusTipFilter(this, m_barHost));
    w->installEventFilter(new PaletteFilter(this, w));
    layout->addWidget(m_barHost);
    // Qt does not show a child added to a parent that is already visible, so it is shown by hand.
    if (w->isVisible()) m_barHost->show();
    return m_barHost;
}

CMenu* CFrameWnd::GetMenu() { return m_menu ? m_menu.get() : nullptr; }

void CFrameWnd::DrawMenuBar() { BuildMenuBar(); }

// Replaces the whole menu bar with one made from m_menu. Popups refresh themselves when they open,
// but a change to the top-level items is seen only after this has run.
void CFrameWnd::BuildMenuBar()
{
    QMainWindow* host = GetBarHost();
    if (!host) return;
    if (!m_menu) {
        host->setMenuBar(nullptr);
        return;
    }
    auto* bar = new QMenuBar(host);
    for (int i = 0; i < m_menu->GetMenuItemCount(); ++i) {
        CString text;
        m_menu->GetMenuString(static_cast<UINT>(i), text, MF_BYPOSITION);
        if (m_menu->GetSubMenu(i)) {
            QMenu* qmenu = bar->addMenu(QString::fromUtf8(text.GetString()));
            // qmenu is the context object, so the connection goes when the old bar is destroyed. i
            // is captured by value and used as the position in m_menu at opening time.
            QObject::connect(qmenu, &QMenu::aboutToShow, qmenu,
                             [this, qmenu, i] { CFrameBarsAccess::PopupOpening(this, qmenu, i); });
            QObject::connect(qmenu, &QMenu::aboutToHide, qmenu, [this] { CFrameBarsAccess::PopupClosed(this); });
            // Filled once now, so the menu bar shows its items before any popup opened.
            CFrameBarsAccess::Fill(this, qmenu, *m_menu->GetSubMenu(i));
        } else if (const UINT id = m_menu->GetMenuItemID(i); id && id != static_cast<UINT>(-1)) {
            // A top-level item without a popup runs its command straight from the bar;
            // RunFrameCommand checks at the click whether it is enabled.
            QAction* a = bar->addAction(QString::fromUtf8(text.GetString()));
            QObject::connect(a, &QAction::triggered, bar, [this, id] { fw::RunFrameCommand(this, id, 0); });
        }
    }
    // The host takes ownership of the new bar and disposes of the one it replaces.
    host->setMenuBar(bar);
}

// --- accelerators

namespace {

// Reads text such as "Ctrl+Shift+F5": known modifier names are taken off the front one by one, and
// what remains must name a key. False when Qt does not know the key or it has no virtual-key code.
bool ParseAccel(const QString& keys, UINT& vk, bool& ctrl, bool& alt, bool& shift)
{
    QString rest = keys;
    ctrl = alt = shift = false;
    bool keypad = false;
    for (;;) {
        // The search starts at index 1 so that a leading plus counts as the key. "Ctrl++" is cut
        // at index 4, which leaves "+"; the next search finds nothing and the loop ends.
        const int plus = rest.indexOf(QLatin1Char('+'), 1);
        if (plus < 0) break;
        const QString mod = rest.left(plus).toLower();
        if (mod == QLatin1String("ctrl")) ctrl = true;
        else if (mod == QLatin1String("alt")) alt = true;
        else if (mod == QLatin1String("shift")) shift = true;
        else if (mod == QLatin1String("num")) keypad = true;
        else break;
        rest = rest.mid(plus + 1);
    }
    int key = 0;
    if (rest == QLatin1String("+")) {
        key = Qt::Key_Plus;  // '+' separates the parts of a key sequence, so it is named here
    } else {
        const QKeySequence seq = QKeySequence::fromString(rest, QKeySequence::PortableText);
        if (seq.isEmpty()) return false;
        key = seq[0].key();
    }
    // Qt gives a digit the same key code on the main row and on the keypad and tells them apart by
    // this modifier, which is why the "num" prefix is passed on.
    vk = AfxVkFromQtKey(key, keypad ? Qt::KeypadModifier : Qt::NoModifier);
    return vk != 0;
}

}  // namespace

// Goes through the accel.txt files in search order. The first one with the wanted header decides
// the result, whether its table is good or damaged, and m_accels is replaced only when END is
// reached, so a failure keeps the table already in force.
BOOL CFrameWnd::LoadAccelTable(UINT resourceId)
{
    const QString header = QStringLiteral("ACCEL %1").arg(resourceId);
    for (const CString& prefix : CResourceRegistry::Instance().SearchOrder()) {
        QFile file(QString::fromUtf8((prefix + "accel.txt").GetString()));
        if (!file.open(QIODevice::ReadOnly)) continue;
        const QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
        for (int i = 0; i < lines.size(); ++i) {
            if (lines[i].trimmed() != header) continue;
            std::vector<Accel> table;
            // Shares i with the outer loop and starts on the line after the header. Each way out
            // of this loop leads to a return, so the outer loop never resumes from the moved
            // index.
            for (++i; i < lines.size(); ++i) {
                const QString line = lines[i].simplified();
                if (line.isEmpty() || line.startsWith(QLatin1Char('#'))) continue;
                if (line == QLatin1String("END")) {
                    m_accels = std::move(table);
                    return TRUE;
                }
                // The last space parts the keys from the id: "Ctrl+S 57603" gives the keys
                // "Ctrl+S" and the id 57603. simplified() has already turned tabs and runs of
                // blanks into single spaces.
                const int space = line.lastIndexOf(QLatin1Char(' '));
                Accel a{};
                bool ok = false;
                a.id = line.mid(space + 1).toUInt(&ok);
                // One bad line rejects the whole table, including a line that has an id but no
                // keys.
                if (space <= 0 || !ok || !ParseAccel(line.left(space), a.vk, a.ctrl, a.alt, a.shift)) return FALSE;
                table.push_back(a);
            }
            return FALSE;  // no END: a damaged table loads nothing
        }
    }
    return FALSE;
}

UINT CFrameWnd::AcceleratorCommand(const MSG* msg) const
{
    // Keys pressed with Alt arrive as WM_SYSKEYDOWN, so both messages are needed for Alt entries
    // to match.
    if (!msg || (msg->message != WM_KEYDOWN && msg->message != WM_SYSKEYDOWN)) return 0;
    // GetKeyState returns a negative value while the key is down. The three states must equal the
    // entry exactly: with only Ctrl+S in the table, Ctrl+Shift+S finds nothing.
    const bool ctrl = GetKeyState(VK_CONTROL) < 0;
    const bool alt = GetKeyState(VK_MENU) < 0;
    const bool shift = GetKeyState(VK_SHIFT) < 0;
    for (const Accel& a : m_accels)
        if (a.vk == msg->wParam && a.ctrl == ctrl && a.alt == alt && a.shift == shift) return a.id;
    return 0;
}

BOOL CFrameWnd::TranslateAccelerator(const MSG* msg)
{
    const UINT id = AcceleratorCommand(msg);
    if (!id) return FALSE;
    fw::RunFrameCommand(this, id, 1);
    // The key counts as used even when RunFrameCommand refused a disabled command, so it does not
    // go on to the focused window as typing.
    return TRUE;
}

BOOL CFrameWnd::PreTranslateMessage(MSG* pMsg)
{
    // Only the top-level frame translates, so a key reaches the main frame's table once.
    if (!m_accels.empty() && GetWidget() && GetWidget()->isWindow() && TranslateAccelerator(pMsg)) return TRUE;
    return CWnd::PreTranslateMessage(pMsg);
}

// Gathers menu pictures from a toolbar resource. Calls add up: a second toolbar adds its ids, and
// an id already present takes the newer icon. Popups pick the pictures up at their next Fill.
BOOL CFrameWnd::LoadMenuImages(UINT toolbarResourceId)
{
    QMainWindow* host = GetBarHost();
    if (!host) return FALSE;
    CToolBar scratch;
    // A toolbar that is never shown reads the resource; its images are kept by id.
    if (!scratch.CreateEx(this, TBSTYLE_FLAT, WS_CHILD, CRect(), 0xFFFF) || !scratch.LoadToolBar(toolbarResourceId)) {
        scratch.DestroyWindow();
        return FALSE;
    }
    // The map keeps its own QIcon copies, which share their image data, so the icons outlive the
    // scratch toolbar destroyed below.
    for (int i = 0; i < scratch.GetCount(); ++i)
        if (QAction* a = scratch.GetButtonAction(i); a && !a->icon().isNull()) m_menuImages[scratch.GetItemID(i)] = a->icon();
    scratch.DestroyWindow();
    return TRUE;
}

// The result points into m_menuImages and is null for an id without a picture; Fill copies the
// icon at once instead of keeping the pointer.
const QIcon* CFrameWnd::GetMenuImage(UINT id) const
{
    auto it = m_menuImages.find(id);
    return it == m_menuImages.end() ? nullptr : &it->second;
}

// --- bars

void CFrameWnd::AddControlBar(CControlBar* bar)
{
    // A bar is listed once however often it is added; a duplicate would be updated twice and saved
    // twice.
    if (std::find(m_listControlBars.begin(), m_listControlBars.end(), bar) == m_listControlBars.end())
        m_listControlBars.push_back(bar);
}

void CFrameWnd::RemoveControlBar(CControlBar* bar)
{
    m_listControlBars.erase(std::remove(m_listControlBars.begin(), m_listControlBars.end(), bar),
                            m_listControlBars.end());
    // The row lists hold bare pointers, so a bar left there would be used by the next RelayoutSide
    // after it is gone. A row may end up empty, which RelayoutSide allows for.
    for (auto& side : m_rows)
        for (auto& row : side.second) row.erase(std::remove(row.begin(), row.end(), bar), row.end());
}

// Looks among the bars that have a window first, then among the dock sides, so the id of an
// enabled side is found as well.
CControlBar* CFrameWnd::GetControlBar(UINT id) const
{
    for (CControlBar* bar : m_listControlBars)
        if (static_cast<UINT>(bar->GetDlgCtrlID()) == id && bar->GetSafeHwnd()) return bar;
    auto it = m_dockBars.find(id);
    return it == m_dockBars.end() ? nullptr : it->second.get();
}

CStatusBar* CFrameWnd::GetMessageBar() const
{
    return dynamic_cast<CStatusBar*>(GetControlBar(AFX_IDW_STATUS_BAR));
}

// Makes one dock bar for each allowed side and keeps those that exist. A later call with fewer
// sides removes none, but it narrows the sides DockControlBar may choose by itself.
void CFrameWnd::EnableDocking(DWORD dockStyle)
{
    m_dwDockStyle = dockStyle & CBRS_ALIGN_ANY;
    for (UINT side : kSides)
        if ((m_dwDockStyle & SideAlign(side)) && !m_dockBars.count(side))
            m_dockBars[side] = std::make_unique<CDockBar>(side);
}

void CFrameWnd::RecalcLayout(BOOL)
{
    // Uses m_barHost directly rather than GetBarHost, so a layout request alone does not create
    // the host.
    if (!m_barHost) return;
    if (QLayout* l = m_barHost->layout()) {
        l->invalidate();
        // Lays out at once instead of at the next turn of the event loop; DockControlBar reads bar
        // rectangles right after this.
        l->activate();
    }
}

// Makes one side of the host match m_rows: its toolbars are all taken out, then added again row by
// row with a break between rows. Rows {A, B} and {C} give A and B side by side and C on the next
// line. Bars that are not toolbars are passed over.
void CFrameWnd::RelayoutSide(UINT side)
{
    QMainWindow* host = GetBarHost();
    if (!host) return;
    const Qt::ToolBarArea area = SideArea(side);
    // Taking a toolbar out of the layout hides it: each keeps the shown state it had.
    std::map<QToolBar*, bool> shown;
    for (const auto& row : m_rows[side])
        for (CControlBar* bar : row)
            if (auto* tb = qobject_cast<QToolBar*>(bar->GetBarWidget())) {
                // isHidden, not isVisible: in a frame not yet shown no bar is visible, and
                // isVisible would make them all stay hidden afterwards.
                shown[tb] = !tb->isHidden();
                host->removeToolBar(tb);
            }
    // Cleared only once a row has placed a toolbar, so rows left empty by removals bring no break
    // of their own.
    bool firstRow = true;
    for (const auto& row : m_rows[side]) {
        bool any = false;
        for (CControlBar* bar : row) {
            auto* tb = qobject_cast<QToolBar*>(bar->GetBarWidget());
            if (!tb) continue;
            if (!any && !firstRow) host->addToolBarBreak(area);
            host->addToolBar(area, tb);
            tb->setVisible(shown[tb]);
            any = true;
        }
        if (any) firstRow = false;
    }
    RecalcLayout();
}

// Puts bar right behind after, or in a new last row of that side when after is null or not found
// there.
void CFrameWnd::DockInRow(CControlBar* bar, UINT side, CControlBar* after)
{
    // Taken out of all sides first, so that a bar is in one row at most; otherwise moving it would
    // leave a second entry on its old side.
    for (auto& s : m_rows)
        for (auto& row : s.second) row.erase(std::remove(row.begin(), row.end(), bar), row.end());
    auto& rows = m_rows[side];
    bool placed = false;
    if (after) {
        for (auto& row : rows) {
            auto it = std::find(row.begin(), row.end(), after);
            if (it != row.end()) {
                row.insert(it + 1, bar);
                placed = true;
                break;
            }
        }
    }
    if (!placed) rows.push_back({bar});
    // Qt appends toolbars to an area's last row, so the whole side is laid out again in row order.
    RelayoutSide(side);
}

// A dockBarId that names no side, such as 0, means the first side that bar and frame both allow.
// rect matters only for toolbars, where it picks the neighbour to dock behind.
void CFrameWnd::DockControlBar(CControlBar* bar, UINT dockBarId, LPCRECT rect)
{
    QMainWindow* host = GetBarHost();
    if (!host || !bar || !bar->GetBarWidget()) return;
    UINT side = dockBarId;
    if (!SideAlign(side)) {
        side = 0;
        for (UINT s : kSides)
            if ((bar->m_dwDockStyle & m_dwDockStyle & SideAlign(s)) && !side) side = s;
        if (!side) return;  // neither the bar nor the frame allows a side
    }
    // Qt places dock widgets itself: they do not go into m_rows, and this branch ends without
    // DockInRow.
    if (auto* dock = qobject_cast<QDockWidget*>(bar->GetBarWidget())) {
        dock->setFloating(false);
        host->addDockWidget(SideDockArea(side), dock);
        // A resizable bar takes the size it keeps for that side.
        if (auto* sizing = dynamic_cast<CSizingControlBar*>(bar)) {
            // At the left and right the kept width is applied, at the top and bottom the kept
            // height; the other dimension follows from the host.
            const bool vertical = side == AFX_IDW_DOCKBAR_LEFT || side == AFX_IDW_DOCKBAR_RIGHT;
            host->resizeDocks({dock}, {vertical ? int(sizing->m_szVert.cx) : int(sizing->m_szHorz.cy)},
                              vertical ? Qt::Horizontal : Qt::Vertical);
        }
        return;
    }
    auto* tb = qobject_cast<QToolBar*>(bar->GetBarWidget());
    if (!tb) return;
    if (tb->isWindow() && !tb->isFloating()) {  // floated by FloatControlBar: back into the layout
        tb->setWindowFlags(Qt::Widget);
        tb->setParent(host);
    }
    CControlBar* after = nullptr;
    if (rect) {
        // The bar whose rectangle holds the point 1 pixel left of rect's corner; with no usable geometry
        // (a frame never laid out) the last bar docked on that side.
        RecalcLayout();
        // With rect's corner at (200, 30) the probe is (199, 30), which a bar spanning x from 100
        // to 200 on that line contains.
        const CPoint probe(rect->left - 1, rect->top);
        for (const auto& row : m_rows[side])
            for (CControlBar* b : row) {
                CRect r;
                b->GetWindowRect(&r);
                if (!r.IsRectEmpty() && r.PtInRect(probe)) after = b;
            }
        if (!after && !m_rows[side].empty() && !m_rows[side].back().empty()) after = m_rows[side].back().back();
    }
    // Without rect, after is still null here and the bar starts a row of its own.
    DockInRow(bar, side, after);
}

// Lets a bar float with its corner at point. A dock widget floats by Qt's own means, while a
// toolbar leaves m_rows and becomes a separate window; DockControlBar recognises that window state
// when it brings the toolbar back.
void CFrameWnd::FloatControlBar(CControlBar* bar, CPoint point, DWORD)
{
    QMainWindow* host = GetBarHost();
    if (!host || !bar) return;
    if (auto* dock = qobject_cast<QDockWidget*>(bar->GetBarWidget())) {
        // A dock widget the host does not hold yet is added first, so that it floats as one of the
        // host's own.
        if (host->dockWidgetArea(dock) == Qt::NoDockWidgetArea) host->addDockWidget(Qt::RightDockWidgetArea, dock);
        dock->setFloating(true);
        dock->move(point.x, point.y);
        // A floating bar stays above its frame, also when it floats before the frame is first shown.
        if (QWidget* top = host->window(); top && top != dock) {
            // winId() forces the native windows into being. Before that windowHandle() may be
            // null, and there would be nothing to set the transient parent on.
            top->winId();
            dock->winId();
            if (dock->windowHandle() && top->windowHandle()) dock->windowHandle()->setTransientParent(top->windowHandle());
            if (!top->isVisible() && !dock->property(kShowAgainAfterFrame).toBool()) new ShowAgainAfterFrame(top, dock);
        }
        // Applied last, so a resizable bar takes the size it keeps for floating and not the one it
        // had while docked.
        if (auto* sizing = dynamic_cast<CSizingControlBar*>(bar))
            dock->resize(sizing->m_szFloat.cx, sizing->m_szFloat.cy);
        return;
    }
    if (auto* tb = qobject_cast<QToolBar*>(bar->GetBarWidget())) {
        // Qt floats a toolbar only by dragging: a floated toolbar is a tool window of the frame.
        for (auto& s : m_rows)
            for (auto& row : s.second) row.erase(std::remove(row.begin(), row.end(), bar), row.end());
        // The host's layout must let go of the toolbar before it gets its new window flags.
        host->removeToolBar(tb);
        tb->setParent(host, Qt::Tool);
        tb->move(point.x, point.y);
        // Changing a widget's parent hides it, so the toolbar has to be shown again.
        tb->show();
    }
}

void CFrameWnd::ShowControlBar(CControlBar* bar, BOOL show, BOOL)
{
    if (bar && bar->GetBarWidget()) bar->GetBarWidget()->setVisible(show != FALSE);
}

// Toggles a bar from its menu command; the command id and the bar's control id are the same
// number, here and in OnUpdateControlBarMenu.
void CFrameWnd::OnBarCheck(UINT id)
{
    if (CControlBar* bar = GetControlBar(id)) {
        ShowControlBar(bar, !bar->IsVisible(), FALSE);
        RecalcLayout();
    }
}

void CFrameWnd::OnUpdateControlBarMenu(CCmdUI* ui)
{
    CControlBar* bar = GetControlBar(ui->m_nID);
    if (!bar || !bar->GetSafeHwnd()) {
        // Without such a bar in this frame the question is passed on, so another handler can still
        // answer for the id.
        ui->ContinueRouting();
        return;
    }
    ui->Enable(TRUE);
    ui->SetCheck(bar->IsVisible() ? 1 : 0);
}

void CFrameWnd::OnIdleUpdateCmdUI()
{
    // Works on a copy, since an update handler that adds or removes a bar would upset a loop over
    // the member list.
    const std::vector<CControlBar*> bars = m_listControlBars;
    for (CControlBar* bar : bars)
        if (bar->GetSafeHwnd() && bar->IsVisible()) bar->OnUpdateCmdUI(this, m_bAutoMenuEnable);
}

// --- stored layouts

void CFrameWnd::SaveBarState(LPCSTR profileName) const
{
    // GetBarHost is not const because it may create the host, hence the cast.
    auto* self = const_cast<CFrameWnd*>(this);
    QMainWindow* host = self->GetBarHost();
    if (!host || !profileName) return;
    CAppProfile& profile = AfxGetAppProfile();
    // Qt's own record of the layout, tagged with a version number that LoadBarState must present
    // again. The two text entries built below name the bars and their order beside it.
    const QByteArray state = host->saveState(fw::kBarStateVersion);
    QStringList bars;
    std::map<UINT, std::vector<std::pair<QPoint, UINT>>> sides;
    for (CControlBar* bar : m_listControlBars) {
        QWidget* w = bar->GetBarWidget();
        if (!w || !bar->GetSafeHwnd()) continue;
        const UINT id = static_cast<UINT>(bar->GetDlgCtrlID());
        // The fields are id, shown, floating, x and y: a shown bar 100 docked at (0, 24) is
        // written as "100,1,0,0,24".
        bars << QStringLiteral("%1,%2,%3,%4,%5")
                    .arg(id)
                    .arg(bar->IsVisible() ? 1 : 0)
                    .arg(bar->IsFloating() ? 1 : 0)
                    .arg(w->x())
                    .arg(w->y());
        // A floating bar belongs to no side, so only its own entry is kept.
        if (bar->IsFloating()) continue;
        // A bar that is neither a toolbar nor a dock widget, such as the status bar, also gets no
        // side entry.
        if (auto* tb = qobject_cast<QToolBar*>(w)) sides[SideOfArea(host->toolBarArea(tb))].push_back({w->pos(), id});
        else if (auto* dock = qobject_cast<QDockWidget*>(w)) sides[SideOfDockArea(host->dockWidgetArea(dock))].push_back({w->pos(), id});
    }
    QStringList sideTexts;
    for (auto& [side, list] : sides) {
        // At the left and right the rows run downwards: x tells the rows apart and y gives the
        // order within one. At the top and bottom it is the other way round.
        const bool vertical = side == AFX_IDW_DOCKBAR_LEFT || side == AFX_IDW_DOCKBAR_RIGHT;
        std::sort(list.begin(), list.end(), [vertical](const auto& a, const auto& b) {
            const int ra = vertical ? a.first.x() : a.first.y(), rb = vertical ? b.first.x() : b.first.y();
            const int pa = vertical ? a.first.y() : a.first.x(), pb = vertical ? b.first.y() : b.first.x();
            return ra != rb ? ra < rb : pa < pb;
        });
        QStringList ids;
        int row = list.empty() ? 0 : (vertical ? list.front().first.x() : list.front().first.y());
        for (const auto& [pos, id] : list) {
            const int r = vertical ? pos.x() : pos.y();
            // A 0 marks the start of a new row. On the top side, bars 10 at (0, 0), 11 at (80, 0)
            // and 12 at (0, 30) are written as "10,11,0,12".
            if (r != row) ids << QStringLiteral("0");
            row = r;
            ids << QString::number(id);
        }
        sideTexts << QStringLiteral("%1:%2").arg(side).arg(ids.join(QLatin1Char(',')));
    }
    profile.WriteProfileBinary(profileName, fw::kBarStateEntry, reinterpret_cast<const BYTE*>(state.constData()),
                               static_cast<UINT>(state.size()));
    profile.WriteProfileString(profileName, fw::kBarStateBarsEntry, bars.join(QLatin1Char(';')).toUtf8().constData());
    profile.WriteProfileString(profileName, fw::kBarStateSidesEntry, sideTexts.join(QLatin1Char(';')).toUtf8().constData());
}

// Checks the stored layout against the bars of this frame before it moves anything, so a FALSE
// result leaves the bars arranged as they were.
BOOL CFrameWnd::LoadBarState(LPCSTR profileName)
{
    QMainWindow* host = GetBarHost();
    if (!host || !profileName) return FALSE;
    CDockState stored;
    stored.LoadState(profileName);
    BYTE* data = nullptr;
    UINT bytes = 0;
    if (!AfxGetAppProfile().GetProfileBinary(profileName, fw::kBarStateEntry, &data, &bytes)) return FALSE;
    // QByteArray copies the bytes, so the buffer received from the profile can be freed straight
    // away.
    const QByteArray state(reinterpret_cast<const char*>(data), static_cast<int>(bytes));
    delete[] data;
    // Every bar the layout names must exist here, or the layout belongs to another set of bars.
    std::vector<const CControlBarInfo*> barInfos;
    for (INT_PTR i = 0; i < stored.m_arrBarInfo.GetSize(); ++i) {
        const auto* info = static_cast<const CControlBarInfo*>(stored.m_arrBarInfo[i]);
        // An entry stands either for a bar, which must exist, or for one of the four sides, which
        // need not have a dock bar here.
        if (!GetControlBar(info->m_nBarID) && !SideAlign(info->m_nBarID)) return FALSE;
        for (INT_PTR j = 0; j < info->m_arrBarID.GetSize(); ++j) {
            // The array stores ids as pointer values. 0 is the row mark and names no bar.
            const UINT id = static_cast<UINT>(reinterpret_cast<UINT_PTR>(info->m_arrBarID[j]));
            if (id && !GetControlBar(id)) return FALSE;
        }
        if (!SideAlign(info->m_nBarID)) barInfos.push_back(info);
    }
    // A record that names sides but no bar is treated as no layout at all.
    if (barInfos.empty()) return FALSE;
    const QByteArray before = host->saveState(fw::kBarStateVersion);
    // Qt refuses a state saved under a different version number, so raising the number makes old
    // layouts fail here.
    if (!host->restoreState(state, fw::kBarStateVersion)) {
        host->restoreState(before, fw::kBarStateVersion);  // a damaged layout leaves the current one
        return FALSE;
    }
    // Bars Qt does not lay out (the status bar) keep their shown state here.
    for (const CControlBarInfo* info : barInfos) {
        CControlBar* bar = GetControlBar(info->m_nBarID);
        if (bar && qobject_cast<QStatusBar*>(bar->GetBarWidget())) ShowControlBar(bar, info->m_bVisible, FALSE);
    }
    // The rows described the arrangement before the restore, and Qt has now placed the toolbars
    // itself.
    m_rows.clear();
    RecalcLayout();
    return TRUE;
}

// --- message line and drops

void CFrameWnd::SetMessageText(LPCSTR text)
{
    // Without a status bar the text is dropped silently.
    if (CStatusBar* bar = GetMessageBar()) bar->SetPaneText(0, text, TRUE);
}

void CFrameWnd::SetMessageText(UINT id)
{
    // An id without a string gives empty text, which blanks the message pane.
    SetMessageText(PromptOf(id).toUtf8().constData());
}

void CFrameWnd::DragAcceptFiles(BOOL accept)
{
    QWidget* w = GetWidget();
    if (!w) return;
    w->setAcceptDrops(accept != FALSE);
    static const char* const kFilter = "fwDropFilter";
    // The filter is remembered in a property of the widget, so repeated calls install just one and
    // a later call with FALSE can find it.
    auto* existing = w->property(kFilter).value<QObject*>();
    if (accept && !existing) {
        auto* filter = new DropFilter(this, w);
        w->installEventFilter(filter);
        w->setProperty(kFilter, QVariant::fromValue<QObject*>(filter));
    } else if (!accept && existing) {
        w->removeEventFilter(existing);
        delete existing;
        // Cleared together with the delete, so that the next call does not take the dead filter
        // for a live one.
        w->setProperty(kFilter, QVariant());
    }
}

// Receives the list made by DropFilter and, as its new owner, has to free it.
void CFrameWnd::OnDropFiles(HDROP drop)
{
    const UINT count = DragQueryFile(drop, 0xFFFFFFFFu, nullptr, 0);
    std::vector<CString> files;
    for (UINT i = 0; i < count; ++i) files.push_back(drop->files[i]);
    // The paths are copied by now, so the list is released before any document opens and cannot
    // leak through whatever happens while opening.
    DragFinish(drop);
    ActivateFrame(-1);
    for (const CString& f : files) AfxGetDocManager().OpenDocumentFile(f);
}
