/*
 * Puts the abort question on screen, presses one of its buttons and checks the result code, the
 * transfer flag and the value kept in the registry. Each question is a new dialog, so the registry
 * is what carries the last answer from one to the next.
 */
#include <gtest/gtest.h>

#include <QLabel>

#include "DlgCcdAbort.h"
#include "Registry.h"
#include "TestControls.h"

namespace {

struct Answer {
    const char* what;
    int button;
    INT_PTR result;
    BOOL transfer;
};

// Runs the question, presses one button by id, and returns what the caller reads.
INT_PTR Ask(int button, BOOL* transfer, CString* caption = nullptr)
{
    // Built anew for each question, so it starts from the stored answer.
    CDlgCcdAbort dlg;
    AfxTestWhenModal([&](CWnd* d) {
        if (caption) d->GetWindowText(*caption);
        EXPECT_TRUE(AfxTestClick(d, button)) << button;
    });
    // The flag is read after DoModal, when the button has settled it.
    const INT_PTR result = dlg.DoModal();
    *transfer = dlg.m_bTransfer;
    return result;
}

TEST(DlgCcdAbort, EachButtonGivesItsAnswerAndTheLastStopIsRemembered)
{
    BOOL transfer = FALSE;
    CString caption;
    // A fresh registry: transfer.
    EXPECT_EQ(CRegistry::Read("DlgCcdAbort", "Transfer", 1), 1);

    // The order matters, since each Cancel must return the answer stored by the stop before it:
    // FALSE after the first row, TRUE after the third.
    const Answer answers[] = {
        {"stop without transfer", 1, IDOK, FALSE},
        {"cancel keeps the stored answer", 2, IDCANCEL, FALSE},
        {"stop and transfer", CDlgCcdAbort::IDC_ABO_BTN_READ, IDOK, TRUE},
        {"cancel again", 2, IDCANCEL, TRUE},
    };
    for (const Answer& a : answers) {
        EXPECT_EQ(Ask(a.button, &transfer, &caption), a.result) << a.what;
        EXPECT_EQ(transfer, a.transfer) << a.what;
        EXPECT_EQ(CRegistry::Read("DlgCcdAbort", "Transfer", 1), a.transfer ? 1 : 0) << a.what;
    }
    EXPECT_EQ(caption, CString("撮像の中止"));
}

TEST(DlgCcdAbort, ShowsTheQuestionAndItsThreeButtons)
{
    CDlgCcdAbort dlg;
    AfxTestWhenModal([](CWnd* d) {
        CString text;
        d->GetDlgItemText(CDlgCcdAbort::IDC_ABO_BTN_READ, text);
        EXPECT_EQ(text, CString("中止 && 画像転送(&R)"));
        d->GetDlgItemText(IDOK, text);
        EXPECT_EQ(text, CString("転送せず中止(&Q)"));
        d->GetDlgItemText(IDCANCEL, text);
        EXPECT_EQ(text, CString("ｷｬﾝｾﾙ"));
        const auto labels = d->GetWidget()->findChildren<QLabel*>();
        // Asserted because the next line indexes the list.
        ASSERT_EQ(labels.size(), 1);
        EXPECT_EQ(labels[0]->text(), QString("撮像を中止します。\n\n露出途中の画像は転送しますか？"));
        AfxTestClick(d, IDCANCEL);
    });
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
}

}  // namespace
