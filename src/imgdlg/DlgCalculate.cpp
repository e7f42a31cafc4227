/*
 * Applies one arithmetic operation with a constant to the image. The combo's index is what gets
 * stored, while the calculation uses the code attached to the chosen entry, which TakeOperation
 * copies into m_nOperationCode. That copy has to be refreshed whenever the selection changes,
 * because both CheckValue and ImageProc rely on it.
 */
#include "DlgCalculate.h"

#include <algorithm>

#include "Controls.h"
#include "CtrlNotify.h"
#include "DialogTemplates.h"
#include "ImgCalculation.h"
#include "ImgDlgGallery.h"
#include "ImgDlgStrings.h"
#include "MsgBox.h"
#include "NumericDDX.h"
#include "VelImage.h"
#include "ui_8008_DlgCalculate.h"

AFX_DIALOG_TEMPLATE(8008, Dlg8008)

namespace {

constexpr int kValueId = 1072;
constexpr int kOperationId = 1073;
constexpr int kCutMinusId = 1181;
constexpr UINT kCalculateChars = 7;
constexpr UINT IDS_DIVIDE_BY_ZERO = 8105;
constexpr int kSubtract = 1;
constexpr int kDivide = 3;
// The entries of the operation combo: text and code.
constexpr struct {
    UINT text;
    int code;
} kOperations[] = {{8106, 0}, {8107, 1}, {8108, 2}, {8109, 3}};

}  // namespace

BEGIN_MESSAGE_MAP(CDlgCalculate, CPicDialog)
    ON_CBN_SELCHANGE(kOperationId, OnSelChangeOperation)
END_MESSAGE_MAP()

CDlgCalculate::CDlgCalculate(CWnd* parent) : CPicDialog(IDD, parent) {}

void CDlgCalculate::UpdateRegistry(BOOL save, const char*)
{
    const char* section = "DlgCalculate";
    CPicDialog::UpdateRegistry(save, section);
    UpdateReg(section, "Value", 0.0, m_dValue, save);
    // Changing this key's spelling would orphan the settings already stored under it.
    UpdateReg(section, "Operater", 0, m_nOperation, CRegistry::integer, save);
    UpdateReg(section, "CutMinus", 1, m_bCutMinus, CRegistry::flag, save);
}

void CDlgCalculate::DoDataExchange(CDataExchange* dx)
{
    CPicDialog::DoDataExchange(dx);
    DDX_Double(dx, kValueId, m_dValue, TRUE, kCalculateChars);
    auto* combo = dynamic_cast<CComboBox*>(GetDlgItem(kOperationId));
    // An empty combo is skipped, so m_nOperation keeps the stored index until OnInitDialog has
    // filled the list.
    if (combo && combo->GetCount() > 0) DDX_CBIndex(dx, kOperationId, m_nOperation);
    DDX_Check(dx, kCutMinusId, m_bCutMinus);
}

BOOL CDlgCalculate::OnInitDialog()
{
    CPicDialog::OnInitDialog();
    if (auto* combo = dynamic_cast<CComboBox*>(GetDlgItem(kOperationId))) {
        combo->ResetContent();
        for (const auto& op : kOperations) {
            const int index = combo->AddString(ImgDlgString(op.text));
            // The code is attached at the index AddString returns, so it stays with its text
            // wherever the combo places the entry.
            combo->SetItemData(index, static_cast<DWORD_PTR>(op.code));
        }
        // A stored index that no longer names an entry chooses addition.
        if (m_nOperation < 0 || m_nOperation >= combo->GetCount()) m_nOperation = 0;
        combo->SetCurSel(m_nOperation);
    }
    // Needs the selection made above, since it reads the code from the combo and not from
    // m_nOperation.
    TakeOperation();
    UpdateData(FALSE);
    return TRUE;
}

void CDlgCalculate::TakeOperation()
{
    auto* combo = dynamic_cast<CComboBox*>(GetDlgItem(kOperationId));
    // Without a selection the previous code stays in force.
    if (combo && combo->GetCurSel() >= 0) m_nOperationCode = static_cast<int>(combo->GetItemData(combo->GetCurSel()));
    if (CWnd* cut = GetDlgItem(kCutMinusId)) cut->EnableWindow(m_nOperationCode == kSubtract);
}

void CDlgCalculate::OnSelChangeOperation()
{
    UpdateData(TRUE);
    TakeOperation();
}

BOOL CDlgCalculate::CheckValue()
{
    UpdateData(TRUE);
    // Only an exact zero is refused, and only for division; the other operations accept it.
    if (m_nOperationCode == kDivide && m_dValue == 0.0) {
        AfxMessageBox(ImgDlgString(IDS_DIVIDE_BY_ZERO), MB_OK | MB_ICONEXCLAMATION);
        return FALSE;
    }
    return TRUE;
}

BOOL CDlgCalculate::ImageProc(CRect* rect, BOOL final)
{
    ImgApply<CImgCalculation>(*m_pImage, [&](CImgCalculation& op) {
        // The cut flag is passed for every operation, even when its check box is disabled.
        op.Do(m_dValue, m_nOperationCode, m_bCutMinus, m_pUndo, rect, final);
    });
    return TRUE;
}

IMGDLG_GALLERY(CDlgCalculate, 1)
