/*
 * Turns a star size, a threshold and a radius into the arguments of the star sharpening filter.
 * The size is not passed on as it stands: RankPosition converts it to a position among the samples
 * that the radius takes in. Edits to the radius also change the preview amount.
 */
#include "DlgStarSharp.h"

#include <algorithm>

#include "DataExchange.h"
#include "DialogTemplates.h"
#include "Gallery.h"
#include "ImgDlgGallery.h"
#include "ImgFilterSpecial.h"
#include "ui_8062_DlgStarSharp.h"

AFX_DIALOG_TEMPLATE(8062, Dlg8062)

namespace {

// The place of m_dRadius in the constructor's AddValue calls; reordering those calls means
// changing this.
constexpr int kRadiusIndex = 2;

}  // namespace

BEGIN_MESSAGE_MAP(CDlgStarSharp, CFilterDialog)
    ON_BN_CLICKED(1559, OnChoice)
END_MESSAGE_MAP()

CDlgStarSharp::CDlgStarSharp(CWnd* parent) : CFilterDialog(IDD, parent)
{
    AddValue(&m_dN, {1520, 1521, 1555, 0.1, 1.0, 0.05, 20.0, -2.0}, FALSE, false, 0, 18);
    AddValue(&m_dThreshold, {1515, 1516, 1554, 0.0, 40.0, 1.0, 1.0, 0.0}, FALSE, false, 0, 40);
    AddValue(&m_dRadius, {1517, 1518, 1556, 1.0, 40.0, 0.5, 2.0, -2.0}, FALSE, false, 2, 40);
}

void CDlgStarSharp::UpdateRegistry(BOOL save, const char*)
{
    const char* section = "DlgStarSharpFilter";
    CFilterDialog::UpdateRegistry(save, section);
    UpdateReg(section, "R", 1.0, m_dRadius, save);
    UpdateReg(section, "LeaveCenter", 1, m_bLeaveCenter, CRegistry::flag, save);
    UpdateReg(section, "N", 0.2, m_dN, save);
    UpdateReg(section, "Threshold", 1.0, m_dThreshold, save);
    UpdateReg(section, "RangeN", 0.6, m_dRangeN, save);
}

void CDlgStarSharp::DoDataExchange(CDataExchange* dx)
{
    CFilterDialog::DoDataExchange(dx);
    DDX_Check(dx, 1559, m_bLeaveCenter);
}

BOOL CDlgStarSharp::OnInitDialog()
{
    CFilterDialog::OnInitDialog();
    m_nBandFactor = 10;
    return TRUE;
}

// Counts half steps above radius 1. Radius 2.5 gives p = 3 and 10; radius 4 gives p = 6 and 10 / 2
// = 5; radius 40 gives p = 78, where 10 / 26 is 0 and is raised to 1. The early return also keeps
// p / 3 from being zero.
int CDlgStarSharp::PreviewAmount(double radius)
{
    const int p = static_cast<int>((radius - 1.0) * 2.0);
    if (p <= 3) return 10;
    return std::max(1, 10 / (p / 3));
}

void CDlgStarSharp::ValueChanged(int index, Change how)
{
    // The radius trackbar leaves the amount; the radius edit and spin set it.
    if (index == kRadiusIndex && how != Change::Slider) m_nBandFactor = PreviewAmount(m_dRadius);
    StartPreView();
}

double CDlgStarSharp::RankPosition() const
{
    const int nmax = CImgFilterSpecial::GetStarSharpFilterNum(m_dRadius);
    // The last factor is 1 / 0.9, which stretches sizes 0.1 to 1 over 0 to 1. With nmax = 25, size
    // 0.2 and range 0.6, this gives 24 * 0.1 * 0.6 / 0.9 = 1.6.
    const double g = (nmax - 1) * (m_dN - 0.1) * m_dRangeN * 1.1111111111111112;
    // The inner max keeps the upper bound from falling below the lower one when nmax is 0, which
    // std::clamp does not allow.
    return std::clamp(g, 0.0, std::max(nmax - 1.0, 0.0));
}

BOOL CDlgStarSharp::ImageProc(CRect* rect, BOOL final)
{
    if (!m_pImage || !m_pUndo) return FALSE;
    const double position = RankPosition();
    ImgApply<CImgFilterSpecial>(*m_pImage, [&](CImgFilterSpecial& op) {
        op.StarSharpFilter(m_dRadius, position, m_dThreshold * 0.01, m_bLeaveCenter, m_pUndo, rect, final);
    });
    return TRUE;
}

IMGDLG_GALLERY(CDlgStarSharp, 1)
