/*
 * Asks a question with four possible answers and sizes the dialog to the message. OnInitDialog
 * measures and wraps the text with MeasureAndWrap, sets the label's minimum size and then lets the
 * dialog adjust. The button handlers store the answer in m_nResult before ending the dialog;
 * callers need that member, because No, No to all and Cancel give the same DoModal result.
 */
#include "DlgYesNoAll.h"

#include <QApplication>
#include <QLabel>
#include <QStyle>

#include "App.h"
#include "DialogTemplates.h"
#include "Gallery.h"
#include "MsgBox.h"
#include "ui_1022_DlgYesNoAll.h"

AFX_DIALOG_TEMPLATE(1022, Dlg1022)

BEGIN_MESSAGE_MAP(CDlgYesNoAll, CDialog)
    ON_BN_CLICKED(IDYES, OnYes)
    ON_BN_CLICKED(IDNO, OnNo)
    ON_BN_CLICKED(IDC_NO_TO_ALL, OnNoToAll)
END_MESSAGE_MAP()

CDlgYesNoAll::CDlgYesNoAll(CWnd* parent, const CString& message, int) : CDialog(IDD, parent), m_strMessage(message) {}

// Works on whole code points, so a multi-byte character is never split. With maxWidth 10 and five
// characters of width 4, "abcde" becomes "ab", "cd" and "e" on separate lines, and the width
// returned is 20, the sum over all lines rather than the longest line.
CDlgYesNoAll::Wrapped CDlgYesNoAll::MeasureAndWrap(const CString& text, int maxWidth,
                                                    const std::function<int(char32_t)>& width)
{
    Wrapped out{CString(), 0};
    QString wrapped;
    int line = 0;
    for (const char32_t c : QString::fromUtf8(text.GetString()).toUcs4()) {
        const int w = width(c);
        if (line + w > maxWidth) {
            wrapped += QLatin1Char('\n');
            line = 0;
        }
        line += w;
        out.width += w;
        wrapped += QString::fromUcs4(&c, 1);
    }
    out.text = wrapped.toUtf8().constData();
    return out;
}

BOOL CDlgYesNoAll::OnInitDialog()
{
    CDialog::OnInitDialog();
    SetWindowText(AfxGetAppName());  // titled as the program's message boxes are
    if (auto* icon = qobject_cast<QLabel*>(GetDlgItem(IDC_ICON)->GetWidget())) {
        const QIcon exclamation = QApplication::style()->standardIcon(QStyle::SP_MessageBoxWarning);
        icon->setPixmap(exclamation.pixmap(32, 32));
    }
    auto* label = qobject_cast<QLabel*>(GetDlgItem(IDC_MESSAGE)->GetWidget());
    const QFontMetrics metrics(label->font());
    // A negative leading is treated as 0, so the subtraction below never widens a character.
    const int leading = metrics.leading() > 0 ? metrics.leading() : 0;
    const Wrapped wrapped = MeasureAndWrap(m_strMessage, kMaxLineWidth, [&](char32_t c) {
        return metrics.horizontalAdvance(QString::fromUcs4(&c, 1)) - leading;
    });
    const int staticWidth = label->minimumWidth();
    const int lineHeight = metrics.height();
    // Compared with the label's designed width: a shorter message keeps that width and is shown
    // without wrapping.
    if (wrapped.width > staticWidth) {
        // The static grows to the message, up to one full line; beyond that it takes a second line.
        if (wrapped.width <= kMaxLineWidth) {
            label->setMinimumWidth(wrapped.width);
        } else {
            label->setMinimumWidth(kMaxLineWidth);
            // Room for two lines is reserved: a message measuring 900 pixels gets a label 600 wide
            // and two lines high.
            label->setMinimumHeight(2 * lineHeight);
        }
        label->setText(QString::fromUtf8(wrapped.text.GetString()));
    } else {
        label->setText(QString::fromUtf8(m_strMessage.GetString()));
    }
    // Must follow the label changes, since the dialog takes its size from the label's new
    // minimums.
    GetWidget()->adjustSize();
    if (!m_bNoToAll) GetDlgItem(IDC_NO_TO_ALL)->EnableWindow(FALSE);
    return TRUE;
}

void CDlgYesNoAll::OnYes()
{
    m_nResult = IDYES;
    EndDialog(IDOK);
}

void CDlgYesNoAll::OnNo()
{
    m_nResult = IDNO;
    EndDialog(IDCANCEL);
}

void CDlgYesNoAll::OnNoToAll()
{
    m_nResult = IDC_NO_TO_ALL;
    EndDialog(IDCANCEL);
}

// m_nResult starts as IDYES, so cancelling has to record its own answer; otherwise a dismissed
// dialog would read as Yes.
void CDlgYesNoAll::OnCancel()
{
    m_nResult = IDCANCEL;
    EndDialog(IDCANCEL);
}

// Shows the question with a sample message; the answer is not used.
AFX_GALLERY_WINDOW("shell", CDlgYesNoAll::IDD, CDlgYesNoAll, AFX_GALLERY_ONE_LOOK, []() {
    CDlgYesNoAll dialog(nullptr, "'M42.fts' への変更を保存しますか?");
    dialog.DoModal();
    return std::unique_ptr<CWnd>();
})
