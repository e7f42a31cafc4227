/*
 * Shows the measured count, median and mean as texts and, on a button click, stores the median or
 * the mean as "Sigma" for the restoration dialogs. The caller fills the strings before DoModal.
 * Applying a value does not close the dialog, so a second click simply overwrites the first
 * choice.
 */
#include "DlgPsf.h"

#include "DataExchange.h"
#include "DialogTemplates.h"
#include "Gallery.h"
#include "ImgDlgStrings.h"
#include "MsgBox.h"
#include "NumericDDX.h"
#include "Registry.h"
#include "ui_8059_DlgPsf.h"

AFX_DIALOG_TEMPLATE(8059, Dlg8059)

namespace {

constexpr UINT IDS_PSF_SET = 8167;
constexpr const char* kPsfSection = "DlgPsf";
// Registry sections that receive "Sigma"; each must match the section name its dialog reads.
const char* const kRestorations[] = {"DlgWienerFilter", "DlgLucyMethod", "DlgMem", "DlgDeconv"};

}  // namespace

BEGIN_MESSAGE_MAP(CDlgPsf, CDialog)
    ON_WM_DESTROY()
    ON_BN_CLICKED(1476, OnApplyMedian)
    ON_BN_CLICKED(1478, OnApplyMean)
END_MESSAGE_MAP()

CDlgPsf::CDlgPsf(CWnd* parent) : CDialog(IDD, parent) {}

void CDlgPsf::DoDataExchange(CDataExchange* dx)
{
    CDialog::DoDataExchange(dx);
    DDX_Text(dx, 1479, m_strCount);
    DDX_Text(dx, 1031, m_strMedian);
    DDX_Text(dx, 1032, m_strMean);
}

BOOL CDlgPsf::OnInitDialog()
{
    CDialog::OnInitDialog();
    CRegistry::Read(kPsfSection, "Position", this);
    return TRUE;
}

void CDlgPsf::OnDestroy()
{
    // The window still exists during WM_DESTROY, so its position can be saved, whichever way the
    // dialog was closed.
    CRegistry::Write(kPsfSection, "Position", this);
    CDialog::OnDestroy();
}

void CDlgPsf::UpdatePsfRegistry(const CString& value)
{
    // The restoration dialogs read "Sigma" as a double: it is written as one, never as a text.
    const double sigma = NumericTextToDouble(value);
    for (const char* section : kRestorations) CRegistry::Write(section, "Sigma", sigma);
    CString text;
    // The resource text must have exactly one string placeholder, since a character pointer is
    // passed.
    text.Format(ImgDlgString(IDS_PSF_SET), value.GetString());
    AfxMessageBox(text, MB_ICONINFORMATION);
}

void CDlgPsf::OnApplyMedian() { UpdatePsfRegistry(m_strMedian); }

void CDlgPsf::OnApplyMean() { UpdatePsfRegistry(m_strMean); }

AFX_GALLERY_WINDOW("imgdlg", CDlgPsf::IDD, CDlgPsf, AFX_GALLERY_ONE_LOOK, []() {
    CDlgPsf dialog;
    dialog.m_strCount = "12";
    dialog.m_strMedian = "1.234";
    dialog.m_strMean = "1.305";
    dialog.DoModal();
    return std::unique_ptr<CWnd>();
})
