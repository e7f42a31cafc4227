// The doors through which the night reaches the program, the ones an observer has: the menu bar's items and
// the keys, the toolbars' buttons, a window's close button, and the file dialogs shown and filled in.
#include "NightScenario.h"
#include "SysColors.h"

#include <QAction>
#include <QComboBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QTimer>

#include "MDIFrame.h"
#include "Menu.h"
#include "ToolBar.h"

namespace night {

namespace {

// The item of command id in menu or its submenus, with the submenus on the way to it (outermost first).
QAction* FindItem(QMenu* menu, UINT id, std::vector<QMenu*>& way)
{
    for (QAction* a : menu->actions()) {
        if (QMenu* sub = a->menu()) {
            way.push_back(sub);
            if (QAction* inner = FindItem(sub, id, way)) return inner;
            way.pop_back();
        } else if (!a->isSeparator() && a->data().toUInt() == id) {
            return a;
        }
    }
    return nullptr;
}

// A modal window that came up after the ones that were up when the wait began.
struct ModalWait {
    std::function<bool(QWidget*)> match;
    std::function<void(QWidget*)> step;
    std::set<QWidget*> before;
    int looksLeft = 0;  // counted as AfxTestWhenModal counts them
    bool mustCome = true;
};

void PollNewModal(const std::shared_ptr<ModalWait>& wait)
{
    QWidget* modal = QApplication::activeModalWidget();
    if (modal && modal->isVisible() && !wait->before.count(modal) && wait->match(modal)) {
        auto step = std::move(wait->step);
        step(modal);
        return;
    }
    if (--wait->looksLeft <= 0) {
        if (wait->mustCome) ADD_FAILURE() << "the dialog the night waited for never came";
        return;
    }
    QTimer::singleShot(AfxTestModalPollMs, [wait] { PollNewModal(wait); });
}

}  // namespace

bool Night::Menu(UINT id)
{
    QMainWindow* host = frame ? frame->GetBarHost() : nullptr;
    if (!host || !host->menuBar()) {
        ADD_FAILURE() << "no menu bar";
        return false;
    }
    for (QAction* top : host->menuBar()->actions()) {
        QMenu* menu = top->menu();
        if (!menu) continue;
        // The popup opens (its items are updated as it does); the observer then opens each submenu on the way
        // to the item, which a greyed one would not let through, and the popups close again when the item is
        // chosen. Each popup's items are looked at only once it is open.
        std::vector<QMenu*> opened{menu};
        emit menu->aboutToShow();
        std::vector<QMenu*> way;
        QAction* item = FindItem(menu, id, way);
        QStringList path{menu->title()};
        std::string greyed;
        for (size_t depth = 0; item && depth < way.size(); ++depth) {
            QMenu* sub = way[depth];
            path << sub->title();
            if (!sub->menuAction()->isEnabled() || !sub->isEnabled()) {
                greyed = path.join(" > ").toStdString();
                break;
            }
            opened.push_back(sub);
            emit sub->aboutToShow();
            // (an opening popup may refill itself: the way on from here is looked up again)
            std::vector<QMenu*> rest;
            item = FindItem(sub, id, rest);
            way.resize(depth + 1);
            way.insert(way.end(), rest.begin(), rest.end());
        }
        if (item && greyed.empty()) {
            path << item->text();
            if (!item->isEnabled()) greyed = path.join(" > ").toStdString();
        }
        for (auto m = opened.rbegin(); m != opened.rend(); ++m) emit (*m)->aboutToHide();
        if (!item && greyed.empty()) continue;
        if (!greyed.empty()) {
            ADD_FAILURE() << "the menu item " << greyed << " is greyed";
            return false;
        }
        menuPaths.push_back(path.join(" > ").toStdString());
        item->trigger();
        Pump();
        return true;
    }
    ADD_FAILURE() << "no menu holds the command " << id;
    return false;
}

void Night::SwitchStylesWhileWorking(const std::function<bool()>& ready, const std::function<void()>& held)
{
    constexpr UINT kRed = CMainFrame::ID_RED_STYLE, kBlack = CMainFrame::ID_BLACK_STYLE;
    const struct {
        UINT command;
        bool on;  // a night style in force after it
    } switches[] = {{kBlack, true}, {kRed, true}, {kRed, false}, {kRed, true}, {kBlack, true}, {kBlack, false}};
    for (const auto& sw : switches) {
        SCOPED_TRACE(testing::Message() << "style command " << sw.command << (sw.on ? " on" : " off"));
        EXPECT_TRUE(WaitUntil([&] {
            Pump(1);
            return ready();
        }, 60000)) << "the moment for the switch never came";
        ASSERT_TRUE(Menu(sw.command));
        EXPECT_EQ(AfxSysColorsChanged() == TRUE, sw.on);
        held();
        if (HasFatalFailure()) return;
    }
}

void Night::MenuDialog(UINT id, std::function<void(CWnd*)> step)
{
    bool ran = false;
    AfxTestWhenModal([&](CWnd* d) {
        ran = true;
        step(d);
    });
    Menu(id);
    EXPECT_TRUE(ran) << "the menu command " << id << " opened no dialog";
}

// A key pressed and let go with its modifiers, as the window system brings it, through the window to its
// focused widget.
void Night::LetGo(QWidget* widget, int key, Qt::KeyboardModifiers modifiers)
{
    QTest::keyRelease(widget, static_cast<Qt::Key>(key), modifiers);
    Qt::KeyboardModifiers held = modifiers;
    for (const auto& [modifier, modifierKey] : {std::pair{Qt::ControlModifier, Qt::Key_Control},
                                                std::pair{Qt::ShiftModifier, Qt::Key_Shift},
                                                std::pair{Qt::AltModifier, Qt::Key_Alt}})
        if (held.testFlag(modifier)) {
            held &= ~modifier;
            QTest::keyRelease(widget, modifierKey, held);
        }
    // The hand goes to the mouse: the program reads the keys held at the last input event.
    const QPoint middle = widget->rect().center();
    QMouseEvent move(QEvent::MouseMove, QPointF(middle), QPointF(widget->mapToGlobal(middle)), Qt::NoButton, Qt::NoButton,
                     held);
    QCoreApplication::sendEvent(widget, &move);
}

static void PressKey(QWindow* window, int key, Qt::KeyboardModifiers modifiers)
{
    QTest::keyClick(window, static_cast<Qt::Key>(key), modifiers);
}

void Night::Key(int key, Qt::KeyboardModifiers modifiers)
{
    PressKey(frame->GetWidget()->windowHandle(), key, modifiers);
    Pump();
}

void Night::KeyIn(QWidget* widget, int key, Qt::KeyboardModifiers modifiers)
{
    // The window comes to the front with the widget focused; the key goes to the window, which hands it to
    // the focused widget after the program's own look at it (its shortcuts and dialog keys).
    QWidget* top = widget->window();
    top->activateWindow();
    widget->setFocus(Qt::OtherFocusReason);
    QWindow* window = top->windowHandle();
    if (!window) {
        ADD_FAILURE() << "no window for the key";
        return;
    }
    PressKey(window, key, modifiers);
    Pump();
}

void Night::KeyDialog(int key, Qt::KeyboardModifiers modifiers, std::function<void(CWnd*)> step)
{
    bool ran = false;
    AfxTestWhenModal([&](CWnd* d) {
        ran = true;
        // The dialog came up on the key's press; the observer lets go of the keys before going on in it.
        LetGo(d->GetWidget(), key, modifiers);
        step(d);
    });
    Key(key, modifiers);
    EXPECT_TRUE(ran) << "the key " << key << " opened no dialog";
}

bool Night::ToolButton(CToolBar& bar, UINT id)
{
    // The bars follow the program's state in its idle pass.
    Pump();
    QAction* button = bar.GetButtonAction(bar.CommandToIndex(id));
    if (!button) {
        ADD_FAILURE() << "the toolbar has no button " << id;
        return false;
    }
    if (!button->isEnabled()) {
        ADD_FAILURE() << "the toolbar button " << id << " is greyed";
        return false;
    }
    button->trigger();
    Pump();
    return true;
}

bool Night::ContextMenu(CWnd* window, CPoint at, UINT id)
{
    bool offered = false, enabled = false;
    AfxSetPopupMenuResponder([&](const AfxPopupMenuCall& call) -> UINT {
        for (const AfxPopupMenuCall::Entry& e : call.entries)
            if (e.id == id) {
                offered = true;
                enabled = e.enabled != FALSE;
            }
        return offered && enabled ? id : 0;
    });
    QTest::mouseClick(window->GetWidget(), Qt::RightButton, Qt::NoModifier, QPoint(at.x, at.y));
    Pump();
    AfxSetPopupMenuResponder({});
    EXPECT_TRUE(offered) << "the context menu holds the command " << id;
    EXPECT_TRUE(enabled) << "the context menu's item " << id << " is greyed";
    return offered && enabled;
}

void Night::CloseWindow(CWnd* window)
{
    ASSERT_TRUE(window && window->GetWidget());
    QWidget* top = window->GetWidget()->window();
    top->close();  // its close button
    Pump();
    EXPECT_FALSE(top->isVisible()) << "the close button closes " << top->windowTitle().toStdString();
}

void Night::WhenNewModal(std::function<bool(QWidget*)> match, std::function<void(QWidget*)> step, int timeoutMs,
                         bool mustCome)
{
    auto wait = std::make_shared<ModalWait>();
    wait->mustCome = mustCome;
    wait->match = std::move(match);
    wait->step = std::move(step);
    wait->looksLeft = AfxTestModalPolls(timeoutMs);
    if (QWidget* up = QApplication::activeModalWidget()) wait->before.insert(up);
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible() && w->isModal()) wait->before.insert(w);
    QTimer::singleShot(0, [wait] { PollNewModal(wait); });
}

void Night::FillFileDialog(std::vector<QString> paths, std::function<void()> then)
{
    WhenNewModal([](QWidget* w) { return qobject_cast<QFileDialog*>(w) != nullptr; },
                 [this, paths, then](QWidget* w) {
                     auto* dialog = static_cast<QFileDialog*>(w);
                     auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
                     if (!name) {
                         ADD_FAILURE() << "the file dialog has no name field";
                         dialog->reject();
                         return;
                     }
                     fileDialogs.push_back(dialog->windowTitle());
                     if (!firstFileDialogShot) {
                         firstFileDialogShot = true;
                         Snap(dialog, "file_dialog", "ファイルの選択: " + dialog->windowTitle());
                     }
                     const auto type = [&](const QString& text) {
                         // A refusal of the dialog's own (a name it cannot find) fails the night.
                         WhenNewModal([](QWidget* m) { return qobject_cast<QMessageBox*>(m) != nullptr; },
                                      [](QWidget* m) {
                                          ADD_FAILURE() << "the file dialog says: "
                                                        << static_cast<QMessageBox*>(m)->text().toStdString();
                                          static_cast<QMessageBox*>(m)->reject();
                                      },
                                      3000, false);
                         name->setFocus();
                         name->setText(text);
                         QTest::keyClick(name, Qt::Key_Return);
                     };
                     // The file type of the name's extension, where the dialog offers types to choose.
                     const QString suffix = QFileInfo(paths[0]).suffix().toLower();
                     auto* types = dialog->findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
                     if (types && !suffix.isEmpty() && dialog->acceptMode() == QFileDialog::AcceptSave)
                         for (int i = 0; i < types->count(); ++i)
                             if (types->itemText(i).toLower().contains("*." + suffix)) {
                                 if (CWnd* w = CWnd::FromWidget(dialog)) AfxTestSelect(w, IDC_FILETYPE_COMBO, i);
                                 break;
                             }
                     if (paths.size() == 1) {
                         type(paths[0]);
                     } else {
                         // Several files: each in quotes.
                         QStringList quoted;
                         for (const QString& p : paths) quoted << "\"" + p + "\"";
                         type(quoted.join(' '));
                     }
                     if (dialog->isVisible()) {
                         ADD_FAILURE() << "the file dialog did not take " << paths.front().toStdString();
                         dialog->reject();
                     }
                     if (then) then();
                 });
}

}  // namespace night
