/*
 * Lets the user type a 5 by 5 filter kernel and applies it to the undo image with a live preview.
 * The cells and a divisor are the settings, and Weights joins them only when ImageProc runs, so
 * the typed numbers stay as entered. With normalising on, the divisor follows the sum of the cells
 * and its edit is read-only. Each handler reads the controls, brings sum and scale up to date,
 * shows them and starts a preview. Kernels are kept in the registry and in parameter files under
 * the same cell names.
 */
#include "DlgCustom.h"

#include "Controls.h"
#include "DataExchange.h"
#include "Dc.h"
#include "DialogTemplates.h"
#include "Gallery.h"
#include "ImgDlgParamFile.h"
#include "ImgDlgGallery.h"
#include "ImgDlgStrings.h"
#include "ImgFilterMisc.h"
#include "MsgBox.h"
#include "NumericDDX.h"
#include "VelImage.h"
#include "ui_8083_DlgCustom.h"

AFX_DIALOG_TEMPLATE(8083, Dlg8083)

namespace {

constexpr int kFirstCellId = 1700;
constexpr int kLastCellId = 1724;
constexpr int kScaleId = 1729;
constexpr int kSumId = 1038;
constexpr int kNormalizeId = 1730;
constexpr int kInitializeId = 1731;
constexpr int kLoadId = 1725;
constexpr int kSaveId = 1726;
constexpr UINT kCustomChars = 7;
constexpr UINT IDS_DIVIDE_BY_ZERO = 8105;
constexpr UINT IDS_FILTER_FILTER = 8221;
constexpr const char* kCustomSection = "DlgCustom";
constexpr const char* kFileId = "CustomFilter";
constexpr const char* kFileVersion = "4.0";

}  // namespace

int CDlgCustom::s_nFileCount = 1;

BEGIN_MESSAGE_MAP(CDlgCustom, CPicPreviewDialog)
    ON_WM_PAINT()
    // Every cell's change, by a range of ids.
    {WM_COMMAND, EN_CHANGE, kFirstCellId, kLastCellId, &::fw::ThunkCommand<&ThisClass::OnChangeWeight>},
    ON_EN_CHANGE(kScaleId, OnChangeScale)
    ON_BN_CLICKED(kNormalizeId, OnNormalize)
    ON_BN_CLICKED(kInitializeId, OnInitialize)
    ON_BN_CLICKED(kSaveId, OnSave)
    ON_BN_CLICKED(kLoadId, OnLoad)
END_MESSAGE_MAP()

CDlgCustom::CDlgCustom(CWnd* parent) : CPicPreviewDialog(IDD, parent) { BuiltIn(); }

void CDlgCustom::BuiltIn()
{
    // The neutral kernel: 1 in the centre cell, index 2 * 5 + 2 = 12, and 0 elsewhere, so each
    // pixel keeps its own value.
    m_Kernel.fill(0.0);
    m_Kernel[2 * kSide + 2] = 1.0;
    m_dScale = 1.0;
    m_dSum = 1.0;
    m_bNormalize = FALSE;
}

// The column comes first in the name: row 1, column 3 gives "A003001". Registry and files both use
// these names, so a change would orphan stored kernels.
CString CDlgCustom::CellName(int row, int column)
{
    CString name;
    name.Format("A%03d%03d", column, row);
    return name;
}

void CDlgCustom::UpdateRegistry(BOOL save, const char*)
{
    CPicPreviewDialog::UpdateRegistry(save, kCustomSection);
    for (int r = 0; r < kSide; ++r)
        for (int c = 0; c < kSide; ++c) UpdateReg(kCustomSection, CellName(r, c), 0.0, m_Kernel[r * kSide + c], save);
    UpdateReg(kCustomSection, "Scale", 1.0, m_dScale, save);
    UpdateReg(kCustomSection, "Regularize", 0, m_bNormalize, CRegistry::flag, save);
}

void CDlgCustom::DoDataExchange(CDataExchange* dx)
{
    CPicPreviewDialog::DoDataExchange(dx);
    // The edit ids run row by row like the array, so the centre cell is 1700 + 12 = 1712.
    for (int i = 0; i < kSide * kSide; ++i) DDX_Double(dx, kFirstCellId + i, m_Kernel[i], TRUE, kCustomChars);
    DDX_Double(dx, kScaleId, m_dScale, TRUE, kCustomChars);
    DDX_Check(dx, kNormalizeId, m_bNormalize);
    // The sum is derived and only shown, never read back from its control.
    if (!dx->m_bSaveAndValidate) {
        CString sum;
        sum.Format("%f", m_dSum);
        SetDlgItemText(kSumId, StripZero(sum));
    }
}

// Returns the kernel divided by the scale: 25 cells of 1 with a scale of 25 give 0.04 each. A
// scale of 0, which a normalised kernel with cells adding up to 0 produces, leaves the weights
// undivided.
std::array<double, CDlgCustom::kSide * CDlgCustom::kSide> CDlgCustom::Weights() const
{
    std::array<double, kSide * kSide> weights = m_Kernel;
    if (m_dScale != 0.0 && m_dScale != 1.0)
        for (double& w : weights) w /= m_dScale;
    return weights;
}

BOOL CDlgCustom::ImageProc(CRect* rect, BOOL final)
{
    if (!m_pImage || !m_pUndo) return FALSE;
    const auto weights = Weights();
    ImgApply<CImgFilterMisc>(*m_pImage, [&](CImgFilterMisc& op) { op.Custom(2, weights.data(), m_pUndo, rect, final); });
    return TRUE;
}

// Adds the cells as typed, before any division by the scale.
void CDlgCustom::Sum()
{
    m_dSum = 0.0;
    for (double w : m_Kernel) m_dSum += w;
}

void CDlgCustom::Show()
{
    // Filling 25 edits raises a change for each one; the flag stops those from being handled as
    // typing.
    m_bShowing = true;
    UpdateData(FALSE);
    if (auto* edit = dynamic_cast<CEdit*>(GetDlgItem(kScaleId))) edit->SetReadOnly(m_bNormalize);
    m_bShowing = false;
    m_dLastScale = m_dScale;
}

BOOL CDlgCustom::OnInitDialog()
{
    // The base fills the edits one by one: their change handling waits until all of them hold values.
    m_bShowing = true;
    CPicPreviewDialog::OnInitDialog();
    m_bShowing = false;
    // The sum is not stored, so it is worked out from the loaded cells before the first display.
    Sum();
    if (m_bNormalize) m_dScale = m_dSum;
    Show();
    return TRUE;
}

void CDlgCustom::OnPaint()
{
    // Created on each call to validate the window; only the first paint starts a preview.
    CPaintDC dc(this);
    if (m_bFirstPaint) {
        m_bFirstPaint = FALSE;
        StartPreView();
    }
}

void CDlgCustom::OnChangeWeight()
{
    if (m_bShowing) return;
    UpdateData(TRUE);
    Sum();
    if (m_bNormalize) m_dScale = m_dSum;
    Show();
    StartPreView();
}

void CDlgCustom::OnNormalize()
{
    UpdateData(TRUE);
    Sum();
    if (m_bNormalize) m_dScale = m_dSum;
    Show();
    StartPreView();
}

void CDlgCustom::OnChangeScale()
{
    // With normalising on, the scale is set from the sum and its edit is not a source.
    if (m_bShowing || m_bNormalize) return;
    UpdateData(TRUE);
    // Zero cannot divide, so it is reported and the last remembered scale is put back. Other
    // values are remembered for that purpose.
    if (m_dScale != 0.0) {
        m_dLastScale = m_dScale;
        StartPreView();
        return;
    }
    AfxMessageBox(ImgDlgString(IDS_DIVIDE_BY_ZERO), MB_OK);
    m_dScale = m_dLastScale;
    Show();
}

void CDlgCustom::OnInitialize()
{
    BuiltIn();
    Show();
    StartPreView();
}

void CDlgCustom::OnSave()
{
    CString path;
    if (!AskParamFile(TRUE, IDS_FILTER_FILTER, "filter%d.txt", s_nFileCount, path)) return;
    // Counted only once a file has been chosen, so a cancelled dialog suggests the same number
    // again. The counter is static and shared by all instances.
    ++s_nFileCount;
    SetParameterFile(path);
    SetParamFileProperty(kFileId, kFileVersion);
    int side = kSide;
    UpdateParam("ARRAY", "R", kSide, side, TRUE);
    for (int r = 0; r < kSide; ++r)
        for (int c = 0; c < kSide; ++c) UpdateParam("ARRAY", CellName(r, c), 0.0, m_Kernel[r * kSide + c], TRUE);
    UpdateParam("Scale", "Scale", 1.0, m_dScale, TRUE);
    UpdateParamBOOL("Scale", "Regularize", FALSE, m_bNormalize, TRUE);
}

void CDlgCustom::OnLoad()
{
    CString path;
    if (AskParamFile(FALSE, IDS_FILTER_FILTER, nullptr, 0, path)) {
        SetParameterFile(path);
        // The members are read only from a file whose id and version are accepted; otherwise the
        // present kernel stays.
        if (AcceptParamFile(*this, kFileId, kFileVersion)) {
            int side = kSide;
            UpdateParam("ARRAY", "R", kSide, side, FALSE);  // always 5
            for (int r = 0; r < kSide; ++r)
                for (int c = 0; c < kSide; ++c) UpdateParam("ARRAY", CellName(r, c), 0.0, m_Kernel[r * kSide + c], FALSE);
            UpdateParam("Scale", "Scale", 1.0, m_dScale, FALSE);
            UpdateParamBOOL("Scale", "Regularize", FALSE, m_bNormalize, FALSE);
        }
    }
    Sum();
    Show();
    StartPreView();
}

IMGDLG_GALLERY(CDlgCustom, 1)
