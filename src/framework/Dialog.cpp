#include "Dialog.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QDialog>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>

#include "App.h"
#include "ControlsInternal.h"
#include "DialogTemplates.h"
#include "FwCheck.h"
#include "OwnerDraw.h"
#include "UiInbox.h"
#include "WndInternal.h"

IMPLEMENT_DYNAMIC(CDialog, CWnd)

namespace fw {

// The widget of a dialog: a QDialog whose closing is decided by the program's window, never by Qt.
class DialogWidget final : public QDialog {
public:
    DialogWidget(CDialog* owner, QWidget* parent) : QDialog(parent), m_owner(owner) {}
    ~DialogWidget() override
    {
        // Deleted from outside (its parent went): the window ends with it.
        if (Owner()) fw::WidgetGone(m_owner);
    }
    void EndLoop(int result) { QDialog::done(result); }
    // The window's incarnation: the C++ object may be gone before this widget is deleted.
    void Bind() { m_serial = fw::WindowSerial(m_owner); }

protected:
    bool event(QEvent* e) override
    {
        if (CDialog* o = Owner(); o && fw::TranslateEvent(o, this, e, true)) return true;
        return QDialog::event(e);
    }
    void accept() override { Command(IDOK); }
    void reject() override { Command(IDCANCEL); }
    void done(int r) override { Command(r == QDialog::Accepted ? IDOK : IDCANCEL); }
    void closeEvent(QCloseEvent* e) override
    {
        e->ignore();
        if (CDialog* o = Owner()) ::SendMessage(o, WM_CLOSE, 0, 0);
    }
    void keyPressEvent(QKeyEvent* e) override
    {
        CDialog* o = Owner();
        // Control with Enter still presses the default button (whose handler may read the Control key);
        // other keys with Control or Alt are not the dialog's.
        const bool enter = e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter;
        const Qt::KeyboardModifiers foreign = enter ? Qt::AltModifier : (Qt::ControlModifier | Qt::AltModifier);
        if (!o || e->modifiers() & foreign) {
            QWidget::keyPressEvent(e);
            return;
        }
        switch (e->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
            o->PressDefault();
            break;
        case Qt::Key_Escape:
            Command(IDCANCEL);
            break;
        default:
            QWidget::keyPressEvent(e);
            return;
        }
        e->accept();
    }

private:
    CDialog* Owner() const
    {
        return fw::IsLiveWindow(m_owner, m_serial) && m_owner->GetWidget() == this ? m_owner : nullptr;
    }
    void Command(int id)
    {
        CDialog* o = Owner();
        if (!o) return;
        CWnd* button = o->GetDlgItem(id);
        ::SendMessage(o, WM_COMMAND, MAKEWPARAM(static_cast<WORD>(id), BN_CLICKED), reinterpret_cast<LPARAM>(button));
    }

    CDialog* m_owner;
    std::uint64_t m_serial = 0;
};

// The widget of a template whose root is a plain QWidget, created as a child form.
class FormWidget final : public QWidget {
public:
    FormWidget(CDialog* owner, QWidget* parent) : QWidget(parent), m_owner(owner) {}
    ~FormWidget() override
    {
        if (Owner()) fw::WidgetGone(m_owner);
    }
    void Bind() { m_serial = fw::WindowSerial(m_owner); }

protected:
    bool event(QEvent* e) override
    {
        if (CDialog* o = Owner(); o && fw::TranslateEvent(o, this, e, true)) return true;
        return QWidget::event(e);
    }

private:
    CDialog* Owner() const
    {
        return fw::IsLiveWindow(m_owner, m_serial) && m_owner->GetWidget() == this ? m_owner : nullptr;
    }
    CDialog* m_owner;
    std::uint64_t m_serial = 0;
};

}  // namespace fw

BEGIN_MESSAGE_MAP(CDialog, CWnd)
    ON_COMMAND(IDOK, OnOK)
    ON_COMMAND(IDCANCEL, OnCancel)
    ON_COMMAND(ID_HELP, OnHelp)
END_MESSAGE_MAP()

CDialog::CDialog() = default;

CDialog::CDialog(UINT templateId, CWnd* parent) : m_nIDTemplate(templateId), m_pParentWnd(parent) {}

CDialog::~CDialog()
{
    if (m_hWnd) DestroyWindow();
    m_controls.clear();
}

LONG GetDialogBaseUnits() { return static_cast<LONG>(MAKELONG(6, 12)); }

void CDialog::MapDialogRect(LPRECT rect) const
{
    if (!rect) return;
    const LONG units = GetDialogBaseUnits();
    const int bx = LOWORD(static_cast<DWORD>(units)), by = HIWORD(static_cast<DWORD>(units));
    rect->left = MulDiv(rect->left, bx, 4);
    rect->right = MulDiv(rect->right, bx, 4);
    rect->top = MulDiv(rect->top, by, 8);
    rect->bottom = MulDiv(rect->bottom, by, 8);
}

void CDialog::WrapControls(QWidget* root) { fw::WrapTemplateControls(root, m_controls); }

namespace {

void FocusFirstControl(QWidget* top);

// The control a group's letter moves to: the next one of the tab order that can take the focus now, as a
// static text's letter does (Qt's own choice, among the group's children only, falls on the one last focused).
class GroupBoxMnemonic : public QObject {
public:
    GroupBoxMnemonic(QGroupBox* group, QWidget* root) : QObject(group), m_root(root) {}

protected:
    bool eventFilter(QObject* watched, QEvent* e) override
    {
        if (e->type() != QEvent::Shortcut) return false;
        auto* group = static_cast<QWidget*>(watched);
        for (QWidget* next = group->nextInFocusChain(); next && next != group; next = next->nextInFocusChain()) {
            if (!m_root || !m_root->isAncestorOf(next)) break;
            if (qobject_cast<QLabel*>(next) || qobject_cast<QGroupBox*>(next)) continue;
            if (!(next->focusPolicy() & Qt::TabFocus) || !next->isEnabled() || !next->isVisibleTo(m_root)) continue;
            // A row of option buttons is entered at the one chosen, as the tab key enters it.
            if (auto* radio = qobject_cast<QRadioButton*>(next); radio && !radio->isChecked())
                for (QWidget* w = radio; qobject_cast<QRadioButton*>(w) && w->parentWidget() == radio->parentWidget();
                     w = w->nextInFocusChain())
                    if (static_cast<QRadioButton*>(w)->isChecked() && w->isEnabled()) {
                        next = w;
                        break;
                    }
            next->setFocus(Qt::ShortcutFocusReason);
            break;
        }
        return true;
    }

private:
    QPointer<QWidget> m_root;
};

// A label's mnemonic ("幅(&W)") moves the focus to the next control of the tab order, as a static text's
// does on Windows: a label that names no buddy of its own gets that control as its buddy, so the letter is
// underlined and works instead of showing its ampersand.
// A group's letter is taken by GroupBoxMnemonic.
void BuddyMnemonicLabels(QWidget* root)
{
    for (QGroupBox* group : root->findChildren<QGroupBox*>())
        if (!group->isCheckable() && group->title().contains('&')) group->installEventFilter(new GroupBoxMnemonic(group, root));
    for (QLabel* label : root->findChildren<QLabel*>()) {
        if (label->buddy() || label->textFormat() == Qt::RichText) continue;
        const QString text = label->text();
        const qsizetype amp = text.indexOf('&');
        if (amp < 0 || amp + 1 >= text.size() || text.count("&&") * 2 == text.count('&')) continue;
        for (QWidget* next = label->nextInFocusChain(); next && next != label; next = next->nextInFocusChain()) {
            if (!root->isAncestorOf(next)) break;
            if (qobject_cast<QLabel*>(next) || !(next->focusPolicy() & Qt::TabFocus)) continue;
            label->setBuddy(next);
            break;
        }
    }
}

}  // namespace

BOOL CDialog::BuildDialog(CWnd* parent, bool modal)
{
    FW_UI_ONLY("CDialog::BuildDialog");
    if (m_hWnd) return FALSE;
    const fw::DialogTemplate* tpl = AfxFindDialogTemplate(m_nIDTemplate);
    if (!tpl) return FALSE;
    m_controls.clear();
    if (!parent || !::IsWindow(parent)) parent = AfxGetMainWnd();
    if (parent == this || !::IsWindow(parent)) parent = nullptr;
    QWidget* parentWidget = parent ? parent->GetWidget() : nullptr;

    const bool childForm = !tpl->dialogRoot && !modal && parentWidget;
    QWidget* w = childForm ? static_cast<QWidget*>(new fw::FormWidget(this, parentWidget))
                           : new fw::DialogWidget(this, parentWidget ? parentWidget->window() : nullptr);
    tpl->setup(w);
    // A template without a caption (a splash window) is a frameless window; "topmost" keeps it above.
    if (!childForm && (w->property("frameless").toBool() || w->property("topmost").toBool())) {
        Qt::WindowFlags flags = w->windowFlags();
        if (w->property("frameless").toBool()) flags |= Qt::FramelessWindowHint;
        if (w->property("topmost").toBool()) flags |= Qt::WindowStaysOnTopHint;
        w->setWindowFlags(flags);
    }
    m_showAfterInit = !modal && !w->isHidden();
    if (!w->isHidden()) w->hide();
    if (!AdoptWidget(w, 0, false)) {
        delete w;
        return FALSE;
    }
    if (auto* d = dynamic_cast<fw::DialogWidget*>(w)) d->Bind();
    if (auto* f = dynamic_cast<fw::FormWidget*>(w)) f->Bind();
    if (!childForm) SetOwner(parent);
    m_modal = modal;
    m_ended = false;
    m_result = -1;
    m_defId = 0;
    WrapControls(w);
    BuddyMnemonicLabels(w);
    // Modality is set before initialisation: a dialog that restores its placement there is shown early,
    // and Qt ignores a modality set on a visible window.
    if (modal) w->setWindowModality(w->parentWidget() ? Qt::WindowModal : Qt::ApplicationModal);
    // Nonzero: the dialog leaves the focus to the framework, which gives it to the first control in tab
    // order and selects the text of an edit there, so typing replaces it.
    const LRESULT focusFirst = SendMessage(WM_INITDIALOG, 0, 0);
    if (m_hWnd && focusFirst && !childForm) FocusFirstControl(w);
    if (m_hWnd) AfxApplyControlColors(this);
    return m_hWnd ? TRUE : FALSE;
}

INT_PTR CDialog::DoModal()
{
    FW_UI_ONLY("CDialog::DoModal");
    if (m_hWnd) return -1;
    if (!BuildDialog(m_pParentWnd, true)) return -1;
    if (!m_ended && m_hWnd) {
        auto* dlg = static_cast<fw::DialogWidget*>(GetWidget());
        if (dlg->isVisible()) dlg->hide();  // exec shows it again, modal
        dlg->setWindowModality(dlg->parentWidget() ? Qt::WindowModal : Qt::ApplicationModal);
        m_inLoop = true;
        AfxSuspendWaitCursor();
        QPointer<QDialog> guard(dlg);
        dlg->exec();
        AfxResumeWaitCursor();
        m_inLoop = false;
    }
    const int result = m_result;
    if (m_hWnd) DestroyWindow();
    m_modal = false;
    return result;
}

BOOL CDialog::Create(UINT templateId, CWnd* parent)
{
    FW_UI_ONLY("CDialog::Create");
    if (m_hWnd) return FALSE;
    m_nIDTemplate = templateId;
    m_pParentWnd = parent;
    if (!BuildDialog(parent, false)) return FALSE;
    if (m_showAfterInit && m_hWnd && !m_ended) ShowWindow(SW_SHOW);
    return m_hWnd ? TRUE : FALSE;
}

LRESULT CDialog::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_INITDIALOG:
        return OnInitDialog();
    case WM_CLOSE:
        // The close box of a dialog is its Cancel.
        SendMessage(WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(IDCANCEL)));
        return 0;
    default:
        return CWnd::DefWindowProc(message, wParam, lParam);
    }
}

BOOL CDialog::OnInitDialog()
{
    UpdateData(FALSE);
    return TRUE;
}

void CDialog::OnOK()
{
    if (!UpdateData(TRUE)) return;
    EndDialog(IDOK);
}

void CDialog::OnCancel() { EndDialog(IDCANCEL); }

void CDialog::OnHelp() {}

void CDialog::EndDialog(int result)
{
    FW_UI_ONLY("CDialog::EndDialog");
    m_result = result;
    m_ended = true;
    if (!m_hWnd) return;
    if (m_modal) {
        if (m_inLoop) {
            static_cast<fw::DialogWidget*>(GetWidget())->EndLoop(result);
        } else if (auto* adopted = qobject_cast<QDialog*>(GetWidget());
                   adopted && !dynamic_cast<fw::DialogWidget*>(adopted) && adopted->isVisible()) {
            // A common dialog run as this window: its own loop ends.
            adopted->done(result == IDOK ? QDialog::Accepted : QDialog::Rejected);
        }
        return;
    }
    ShowWindow(SW_HIDE);
}

void CDialog::PressDefault()
{
    QWidget* w = GetWidget();
    if (!w) return;
    UINT id = m_defId;
    if (!id)
        for (QPushButton* b : w->findChildren<QPushButton*>())
            if (b->isDefault() && b->window() == w) id = fw::IdFromObjectName(b->objectName());
    if (!id) id = IDOK;
    CWnd* control = GetDlgItem(static_cast<int>(id));
    // A disabled default button does nothing, as on Windows.
    if (control && control->GetWidget() && !control->GetWidget()->isEnabled()) return;
    SendMessage(WM_COMMAND, MAKEWPARAM(static_cast<WORD>(id), BN_CLICKED), reinterpret_cast<LPARAM>(control));
}

void CDialog::GotoDlgCtrl(CWnd* control)
{
    if (!control || !control->GetWidget()) return;
    control->SetFocus();
    if (auto* edit = qobject_cast<QLineEdit*>(control->GetWidget())) edit->selectAll();
}

namespace {

bool Tabbable(QWidget* w, QWidget* top)
{
    return w != top && !w->isWindow() && w->window() == top && (w->focusPolicy() & Qt::TabFocus) && w->isEnabled() &&
           w->isVisibleTo(top);
}

void FocusFirstControl(QWidget* top)
{
    for (QWidget* w = top->nextInFocusChain(); w && w != top; w = w->nextInFocusChain()) {
        if (!Tabbable(w, top)) continue;
        if (auto* combo = qobject_cast<QComboBox*>(w->focusProxy() ? w->focusProxy() : w); combo && combo->lineEdit())
            w = combo->lineEdit();
        w->setFocus(Qt::TabFocusReason);
        if (auto* edit = qobject_cast<QLineEdit*>(w)) edit->selectAll();
        return;
    }
}

void MoveFocus(QWidget* top, bool forward)
{
    if (!top) return;
    QWidget* start = top->focusWidget() ? top->focusWidget() : top;
    QWidget* w = start;
    do {
        w = forward ? w->nextInFocusChain() : w->previousInFocusChain();
        if (Tabbable(w, top)) {
            w->setFocus(forward ? Qt::TabFocusReason : Qt::BacktabFocusReason);
            if (auto* edit = qobject_cast<QLineEdit*>(w)) edit->selectAll();
            return;
        }
    } while (w && w != start);
}

}  // namespace

void CDialog::NextDlgCtrl() const { MoveFocus(GetWidget(), true); }
void CDialog::PrevDlgCtrl() const { MoveFocus(GetWidget(), false); }

void CDialog::SetDefID(UINT id)
{
    m_defId = id;
    QWidget* w = GetWidget();
    if (!w) return;
    for (QPushButton* b : w->findChildren<QPushButton*>()) b->setDefault(fw::IdFromObjectName(b->objectName()) == id);
}

DWORD CDialog::GetDefID() const
{
    UINT id = m_defId;
    if (!id)
        if (QWidget* w = GetWidget())
            for (QPushButton* b : w->findChildren<QPushButton*>())
                if (b->isDefault()) id = fw::IdFromObjectName(b->objectName());
    return id ? MAKELONG(static_cast<WORD>(id), DC_HASDEFID) : 0;
}
