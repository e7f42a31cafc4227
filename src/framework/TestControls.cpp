/*
 * Finds a dialog's control by id and drives its Qt widget so that the signals of a user's action
 * are sent. The helpers share one lookup and then cast to the widget types they can handle. Modal
 * dialogs are reached by a chain of single-shot timers, which runs inside the dialog's own event
 * loop.
 */
#include "TestControls.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QTimer>
#include <memory>

#include "UpDownWidget.h"

namespace {

// Null for a missing window, a missing control or a disabled one alike. The casts in the helpers
// then fail too, which is how they come to return FALSE.
QWidget* ControlOf(CWnd* dialog, int id)
{
    CWnd* item = dialog && ::IsWindow(dialog) ? dialog->GetDlgItem(id) : nullptr;
    QWidget* w = item ? item->GetWidget() : nullptr;
    return w && w->isEnabled() ? w : nullptr;
}

}  // namespace

BOOL AfxTestClick(CWnd* dialog, int id)
{
    auto* b = qobject_cast<QAbstractButton*>(ControlOf(dialog, id));
    if (!b) return FALSE;
    b->click();
    return TRUE;
}

BOOL AfxTestSetText(CWnd* dialog, int id, LPCSTR text)
{
    QWidget* w = ControlOf(dialog, id);
    const QString t = QString::fromUtf8(text ? text : "");
    QLineEdit* edit = qobject_cast<QLineEdit*>(w);
    // A combo box that is not editable has no line edit, so it ends at the FALSE below.
    if (auto* combo = qobject_cast<QComboBox*>(w)) edit = combo->lineEdit();
    if (edit) {
        if (edit->isReadOnly()) return FALSE;
        // Through the edit's own editing, so it reports a user's edit.
        edit->selectAll();
        if (t.isEmpty())
            edit->del();
        else
            edit->insert(t);
        return TRUE;
    }
    if (auto* plain = qobject_cast<QPlainTextEdit*>(w)) {
        if (plain->isReadOnly()) return FALSE;
        plain->selectAll();
        plain->insertPlainText(t);
        return TRUE;
    }
    return FALSE;
}

CString AfxTestText(CWnd* dialog, int id)
{
    CString text;
    dialog->GetDlgItemText(id, text);
    return text;
}

BOOL AfxTestSelect(CWnd* dialog, int id, int index)
{
    QWidget* w = ControlOf(dialog, id);
    if (auto* combo = qobject_cast<QComboBox*>(w)) {
        if (index < 0 || index >= combo->count()) return FALSE;
        combo->setCurrentIndex(index);
        // setCurrentIndex does not emit activated, which Qt keeps for a user's choice, so both
        // signals are sent by hand.
        emit combo->activated(index);
        emit combo->textActivated(combo->itemText(index));
        return TRUE;
    }
    if (auto* list = qobject_cast<QListWidget*>(w)) {
        if (index < 0 || index >= list->count() || list->selectionMode() == QAbstractItemView::NoSelection) return FALSE;
        list->setCurrentRow(index, QItemSelectionModel::ClearAndSelect);
        return TRUE;
    }
    return FALSE;
}

BOOL AfxTestSpin(CWnd* dialog, int id, int delta)
{
    auto* spin = dynamic_cast<CUpDownWidget*>(ControlOf(dialog, id));
    if (!spin) return FALSE;
    // Each step is ended before the next, so a delta of -3 is three separate presses of the down
    // arrow.
    for (int i = 0; i < std::abs(delta); ++i) {
        spin->Step(delta > 0);
        spin->EndStep();
    }
    return TRUE;
}

BOOL AfxTestCheck(CWnd* dialog, int id, int check)
{
    auto* b = qobject_cast<QAbstractButton*>(ControlOf(dialog, id));
    if (!b || !b->isCheckable()) return FALSE;
    // 1 for checked, 2 for partly checked, 0 for unchecked.
    auto state = [b]() {
        if (auto* cb = qobject_cast<QCheckBox*>(b)) return cb->checkState() == Qt::Checked ? 1 : cb->checkState() == Qt::PartiallyChecked ? 2 : 0;
        return b->isChecked() ? 1 : 0;
    };
    // A three-state box goes from 0 to 2 to 1, so reaching 1 from 0 takes two clicks. The limit
    // ends the loop where clicks cannot reach the state, as with a lone radio button that is
    // already on and asked for 0.
    for (int i = 0; i < 3 && state() != check; ++i) b->click();
    return state() == check;
}

namespace {

struct ModalWaiter {
    std::function<void(CWnd*)> step;
    int looksLeft = 0;
};

void PollModal(const std::shared_ptr<ModalWaiter>& waiter)
{
    QWidget* modal = QApplication::activeModalWidget();
    CWnd* wnd = modal ? CWnd::FromWidget(modal) : nullptr;
    if (wnd && modal->isVisible()) {
        // Taken out of the waiter before it runs, and no new timer is set on this path, so the
        // step runs once.
        auto step = std::move(waiter->step);
        step(wnd);
        return;
    }
    // The default 10000 ms allows 10000 / 5 + 1 = 2001 looks; after the last one the step is
    // dropped without being called.
    if (--waiter->looksLeft <= 0) return;
    QTimer::singleShot(AfxTestModalPollMs, [waiter]() { PollModal(waiter); });
}

}  // namespace

void AfxTestWhenModal(std::function<void(CWnd* dialog)> step, int timeoutMs)
{
    auto waiter = std::make_shared<ModalWaiter>();
    waiter->step = std::move(step);
    waiter->looksLeft = AfxTestModalPolls(timeoutMs);
    // Even the first look waits for the event loop, so the caller can go on to open the dialog
    // after this returns.
    QTimer::singleShot(0, [waiter]() { PollModal(waiter); });
}
