/*
 * Checks modal, modeless and child dialogs through CNotesDlg, whose notes, shown and destroyed
 * members record what a window went through. A modal test first hands a callback to
 * AfxTestWhenModal and then calls DoModal, because DoModal does not return while the dialog is
 * open. The callback acts on the open dialog and ends it with EndDialog; the checks on the result
 * and counters follow the return. Modeless tests call Create, ShowWindow and DestroyWindow
 * themselves, so they can check between the steps.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <QWidget>

#include "DialogTestSupport.h"
#include "MsgBox.h"
#include "TestControls.h"

namespace {

// Ends itself inside OnInitDialog when asked to.
class CInitDlg : public CNotesDlg {
public:
    int endInInit = 0;
    BOOL OnInitDialog() override
    {
        CNotesDlg::OnInitDialog();
        // Zero stands for "do not end", so this field cannot ask for a result of 0.
        if (endInInit) EndDialog(endInInit);
        return TRUE;
    }
};

// Restores a stored placement while initialising, which shows the window before the modal loop starts.
class CPlacedDlg : public CNotesDlg {
public:
    BOOL OnInitDialog() override
    {
        CNotesDlg::OnInitDialog();
        WINDOWPLACEMENT wp;
        GetWindowPlacement(&wp);
        // RECT holds edges, not a size: the window becomes 340 - 40 = 300 wide and 240 - 40 = 200
        // high.
        wp.rcNormalPosition = RECT{40, 40, 340, 240};
        SetWindowPlacement(&wp);
        return TRUE;
    }
};

class CApplyDlg : public CNotesDlg {
public:
    // The 9 differs from IDOK (1) and IDCANCEL (2), so this result proves that button 1009 was the
    // one pressed.
    void OnApply() { EndDialog(9); }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CApplyDlg, CNotesDlg)
    ON_BN_CLICKED(1009, OnApply)
END_MESSAGE_MAP()

QWidget* Widget(CWnd* dlg, int id) { return dlg->GetDlgItem(id)->GetWidget(); }

}  // namespace

TEST(Dialog, ModalReturnsWhatEndDialogWasGiven)
{
    CNotesDlg dlg;
    bool wasUp = false;
    AfxTestWhenModal([&](CWnd* w) {
        // Read while the dialog is open, because the window is gone once DoModal has returned.
        wasUp = w == &dlg && dlg.IsWindowVisible();
        static_cast<CDialog*>(w)->EndDialog(77);  // a "No to all" kind of result
    });
    EXPECT_EQ(dlg.DoModal(), 77);
    EXPECT_TRUE(wasUp);
    EXPECT_EQ(dlg.destroyed, 1) << "OnDestroy runs when a modal dialog ends";
    EXPECT_FALSE(::IsWindow(&dlg));
}

TEST(Dialog, StaysModalWhenItsPlacementIsRestoredDuringInit)
{
    CPlacedDlg dlg;
    QWidget* modal = nullptr;
    AfxTestWhenModal([&](CWnd* w) {
        // The pointer is stored here and later compared with null, since no modal widget is left
        // after DoModal.
        modal = QApplication::activeModalWidget();
        static_cast<CDialog*>(w)->EndDialog(IDOK);
    });
    EXPECT_EQ(dlg.DoModal(), IDOK);
    EXPECT_NE(modal, nullptr) << "the dialog ran without modality";
}

TEST(Dialog, EndDialogInsideOnInitDialogNeverShows)
{
    CInitDlg dlg;
    // Has to be set before DoModal, which runs OnInitDialog. No callback is registered to end this
    // dialog, so DoModal must come back by itself.
    dlg.endInInit = 42;
    EXPECT_EQ(dlg.DoModal(), 42);
    EXPECT_EQ(dlg.shown, 0);
    EXPECT_EQ(dlg.destroyed, 1);
}

TEST(Dialog, EnterEscAndTheCloseBoxAreCommands)
{
    struct Case {
        const char* what;
        std::function<void(CDialog*)> act;
        INT_PTR result;
    };
    // The keys go to the edit 1001, not to the dialog, so they must travel from the focused
    // control to the dialog. In the SetDefID case the same Enter gives 9 instead of IDOK, because
    // button 1009 became the default.
    const Case cases[] = {
        {"Enter in an edit presses the default button",
         [](CDialog* d) { QTest::keyClick(Widget(d, 1001), Qt::Key_Return); }, IDOK},
        {"Enter after SetDefID", [](CDialog* d) { d->SetDefID(1009); QTest::keyClick(Widget(d, 1001), Qt::Key_Return); }, 9},
        {"Esc", [](CDialog* d) { QTest::keyClick(Widget(d, 1001), Qt::Key_Escape); }, IDCANCEL},
        {"the close box", [](CDialog* d) { d->GetWidget()->close(); }, IDCANCEL},
        {"the Cancel button", [](CDialog* d) { AfxTestClick(d, IDCANCEL); }, IDCANCEL},
    };
    for (const Case& c : cases) {
        // A fresh dialog for each case keeps the destroyed count at exactly 1.
        CApplyDlg dlg;
        AfxTestWhenModal([&](CWnd* w) {
            auto* d = static_cast<CDialog*>(w);
            c.act(d);
            // An action that fails to close the dialog would leave DoModal waiting and hang the
            // test. The failure is recorded and the dialog is ended with -1, which matches none of
            // the expected results.
            if (::IsWindow(d) && d->IsWindowVisible()) {
                ADD_FAILURE() << c.what << ": the dialog is still open";
                d->EndDialog(-1);
            }
        });
        EXPECT_EQ(dlg.DoModal(), c.result) << c.what;
        EXPECT_EQ(dlg.destroyed, 1) << c.what;
    }
}

TEST(Dialog, ModelessHidesOnOkAndCanBeCreatedAgain)
{
    CNotesDlg dlg;
    ASSERT_TRUE(dlg.Create(IDD_FWTEST));
    EXPECT_FALSE(dlg.IsWindowVisible()) << "created hidden";
    EXPECT_EQ(dlg.GetOwner(), nullptr) << "no main window in this test";
    dlg.ShowWindow(SW_SHOW);
    // This text is read back after two hide and show rounds, which shows that the controls outlive
    // the hiding.
    AfxTestSetText(&dlg, 1001, "kept");
    ASSERT_TRUE(AfxTestClick(&dlg, IDOK));
    EXPECT_TRUE(::IsWindow(&dlg)) << "OK hides a modeless dialog, it does not destroy it";
    EXPECT_FALSE(dlg.IsWindowVisible());
    dlg.ShowWindow(SW_SHOW);
    QTest::keyClick(Widget(&dlg, 1001), Qt::Key_Escape);
    EXPECT_FALSE(dlg.IsWindowVisible());
    CString text;
    dlg.GetDlgItemText(1001, text);
    EXPECT_EQ(text, "kept");
    EXPECT_EQ(dlg.destroyed, 0);

    EXPECT_TRUE(dlg.DestroyWindow());
    EXPECT_EQ(dlg.destroyed, 1);
    ASSERT_TRUE(dlg.Create(IDD_FWTEST)) << "the object makes a new window";
    dlg.GetDlgItemText(1001, text);
    EXPECT_TRUE(text.IsEmpty());
    AfxTestClick(&dlg, 1009);
    // ASSERT rather than EXPECT, because back() on an empty vector is undefined.
    ASSERT_FALSE(dlg.notes.empty());
    EXPECT_EQ(dlg.notes.back(), (Note{WM_COMMAND, 1009, BN_CLICKED, 0})) << "the new controls notify";
    dlg.DestroyWindow();
}

TEST(Dialog, ChildFormNotifiesItsOwnWindow)
{
    CNotesDlg dlg;
    ASSERT_TRUE(dlg.Create(IDD_FWTEST));
    CNotesDlg form(IDD_FWFORM);
    ASSERT_TRUE(form.Create(IDD_FWFORM, &dlg));
    EXPECT_EQ(form.GetParent(), &dlg);
    EXPECT_EQ(dlg.GetDlgItem(1100), nullptr) << "a child form's controls are its own";
    // Drops what was recorded during creation, so that the counts below come from the click alone.
    dlg.notes.clear();
    AfxTestClick(&form, 1101);
    EXPECT_EQ(form.notes.size(), 1u);
    EXPECT_TRUE(dlg.notes.empty());
    dlg.DestroyWindow();
    EXPECT_FALSE(::IsWindow(&form)) << "the form goes with its parent";
}

namespace {

// Fills the first edit while initialising; focusOn names a control it gives the focus itself (returning
// FALSE), 0 to leave the focus to the framework.
class CFirstEditDlg : public CNotesDlg {
public:
    int focusOn = 0;
    BOOL OnInitDialog() override
    {
        CNotesDlg::OnInitDialog();
        SetDlgItemText(1001, "test.fts");
        if (!focusOn) return TRUE;
        GotoDlgCtrl(GetDlgItem(focusOn));
        return FALSE;
    }
};

}  // namespace

TEST(Dialog, FirstEditHasItsTextSelectedSoTypingReplacesIt)
{
    CFirstEditDlg dlg;
    QString typed;
    QWidget* focus = nullptr;
    AfxTestWhenModal([&](CWnd* w) {
        auto* d = static_cast<CDialog*>(w);
        focus = d->GetWidget()->focusWidget();
        // With "test.fts" selected, the first key replaces it and the result is "M42.fts". Without
        // the selection the old text would still be part of the result.
        QTest::keyClicks(Widget(d, 1001), "M42.fts");
        typed = qobject_cast<QLineEdit*>(Widget(d, 1001))->text();
        d->EndDialog(IDOK);
    });
    dlg.DoModal();
    EXPECT_EQ(typed, QStringLiteral("M42.fts")) << "typing was added to the text instead of replacing it";
    EXPECT_NE(focus, nullptr);
    EXPECT_EQ(focus ? focus->objectName() : QString(), QStringLiteral("id1001"));
}

TEST(Dialog, FocusTheDialogGaveItselfStays)
{
    CFirstEditDlg dlg;
    dlg.focusOn = 1005;
    // Both strings are copied inside the callback, so the checks after DoModal need no widget.
    QString focus;
    QString text;
    AfxTestWhenModal([&](CWnd* w) {
        auto* d = static_cast<CDialog*>(w);
        focus = d->GetWidget()->focusWidget() ? d->GetWidget()->focusWidget()->objectName() : QString();
        text = qobject_cast<QLineEdit*>(Widget(d, 1001))->selectedText();
        d->EndDialog(IDOK);
    });
    dlg.DoModal();
    EXPECT_EQ(focus, QStringLiteral("id1005"));
    EXPECT_TRUE(text.isEmpty()) << "the edit without the focus had its text selected";
}
