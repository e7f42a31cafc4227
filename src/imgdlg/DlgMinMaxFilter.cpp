/*
 * Replaces pixels by a value of chosen rank from their neighbourhood: the first, the last or the
 * N-th. The size decides how many ranks there are, so each change of it refreshes the range text
 * before the preview starts. RankIndex turns kind and N into the index that ImageProc passes to
 * the filter.
 */
#include "DlgMinMaxFilter.h"

#include <algorithm>

#include "Controls.h"
#include "CtrlNotify.h"
#include "DataExchange.h"
#include "DialogTemplates.h"
#include "Gallery.h"
#include "ImgDlgGallery.h"
#include "ImgFilterMisc.h"
#include "NumericDDX.h"
#include "ui_8060_DlgMinMaxFilter.h"

AFX_DIALOG_TEMPLATE(8060, Dlg8060)

namespace {

constexpr int kNId = 1500, kNSpinId = 1501, kRangeTextId = 1503;

}  // namespace

BEGIN_MESSAGE_MAP(CDlgMinMaxFilter, CFilterDialog)
    ON_BN_CLICKED(1497, OnKind)
    ON_BN_CLICKED(1498, OnKind)
    ON_BN_CLICKED(1499, OnKind)
    ON_EN_CHANGE(kNId, OnChangeN)
    ON_NOTIFY(UDN_DELTAPOS, kNSpinId, OnDeltaposN)
END_MESSAGE_MAP()

CDlgMinMaxFilter::CDlgMinMaxFilter(CWnd* parent) : CFilterDialog(IDD, parent)
{
    AddValue(&m_dSize, {1040, 1041, 1042, 1.0, 10.0, 0.5, 2.0, -2.0}, TRUE, false, 0, 18);
}

void CDlgMinMaxFilter::UpdateRegistry(BOOL save, const char*)
{
    const char* section = "DlgMinMaxFilter";
    CFilterDialog::UpdateRegistry(save, section);
    UpdateReg(section, "Type", 0, m_nType, CRegistry::integer, save);
    UpdateReg(section, "N", 0, m_nN, CRegistry::integer, save);
    UpdateReg(section, "Size", 1.0, m_dSize, save);
}

void CDlgMinMaxFilter::DoDataExchange(CDataExchange* dx)
{
    CFilterDialog::DoDataExchange(dx);
    DDX_Radio(dx, 1497, m_nType);
    DDX_Int(dx, kNId, m_nN, FALSE, 7);
}

int CDlgMinMaxFilter::PreviewAmount(double radius)
{
    // Larger radii get a smaller amount: 40 below 2, then 80 divided by the radius, so 4 gives 20,
    // and never less than 5.
    return radius < 2.0 ? 40 : std::max(5, static_cast<int>(80.0 / radius));
}

int CDlgMinMaxFilter::RankIndex() const
{
    // Ranks count from 1, the filter's index from 0. With nine ranks the kinds give 0, 8 or N - 1.
    // The clamp covers an N of 0, the default setting, and an N left too large after the size was
    // reduced.
    const int nmax = CImgFilterMisc::GetMinMaxFilterNmax(m_dSize);
    const int rank = m_nType == 0 ? 1 : m_nType == 1 ? nmax : m_nN;
    return std::clamp(rank - 1, 0, std::max(nmax - 1, 0));
}

BOOL CDlgMinMaxFilter::ImageProc(CRect* rect, BOOL final)
{
    if (!m_pImage || !m_pUndo) return FALSE;
    const int index = RankIndex();
    // Reads from the undo image, so successive previews do not build on each other.
    ImgApply<CImgFilterMisc>(*m_pImage, [&](CImgFilterMisc& op) { op.MinMaxFilter(m_dSize, index, m_pUndo, rect, final); });
    return TRUE;
}

BOOL CDlgMinMaxFilter::OnInitDialog()
{
    CFilterDialog::OnInitDialog();
    Refresh();
    m_nBandFactor = PreviewAmount(m_dSize);
    return TRUE;
}

void CDlgMinMaxFilter::Refresh()
{
    CString text;
    text.Format("1-%d", CImgFilterMisc::GetMinMaxFilterNmax(m_dSize));
    SetDlgItemText(kRangeTextId, text);
    // N counts only for kind 2.
    for (int id : {kNId, kNSpinId, kRangeTextId}) GetDlgItem(id)->EnableWindow(m_nType == 2);
}

void CDlgMinMaxFilter::ValueChanged(int, Change)
{
    Refresh();
    m_nBandFactor = PreviewAmount(m_dSize);
    StartPreView();
}

void CDlgMinMaxFilter::OnKind()
{
    UpdateData(TRUE);
    Refresh();
    StartPreView();
}

void CDlgMinMaxFilter::OnChangeN()
{
    // Ignores changes the dialog itself writes into the edit.
    if (m_bWriting) return;
    UpdateData(TRUE);
    Refresh();
    StartPreView();
}

void CDlgMinMaxFilter::OnDeltaposN(NMHDR* header, LRESULT* result)
{
    UpdateData(TRUE);
    const int nmax = CImgFilterMisc::GetMinMaxFilterNmax(m_dSize);
    m_nN += reinterpret_cast<NMUPDOWN*>(header)->iDelta <= 0 ? 1 : -1;
    // The upper limit is at least 1, so the clamp's bounds stay in order even if no rank is
    // reported.
    m_nN = std::clamp(m_nN, 1, std::max(nmax, 1));
    Show();
    Refresh();
    StartPreView();
    *result = 0;
}

IMGDLG_GALLERY(CDlgMinMaxFilter, 1)
