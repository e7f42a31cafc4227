#include "DlgMosaic.h"

#include <cmath>

#include "Cat.h"
#include "Controls.h"
#include "DataExchange.h"
#include "DialogTemplates.h"
#include "Gallery.h"
#include "Resources.h"
#include "ui_1768_DlgMosaic.h"

AFX_REGISTER_RESOURCES("guidedlg")
AFX_DIALOG_TEMPLATE(1768, Dlg1768)

namespace {
constexpr const char* kMosaicSection = "DlgMosaic";
// The frame-count fields with their spins and labels, and the size fields with theirs.
constexpr UINT kFrameControls[] = {218, 219, 220, 221, 222, 312};
constexpr UINT kSizeControls[] = {245, 246, 247, 248, 249, 313};
}  // namespace

BEGIN_MESSAGE_MAP(CDlgMosaic, CPicDialog)
    ON_BN_CLICKED(IDC_MOS_RD_NUMBER, OnMosRdNumber)
    ON_BN_CLICKED(IDC_MOS_RD_SIZE, OnMosRdNumber)
END_MESSAGE_MAP()

CDlgMosaic::CDlgMosaic(CWnd* parent) : CPicDialog(IDD, parent) {}

CDlgMosaic::CDlgMosaic(CWnd* parent, CCat* cat) : CPicDialog(IDD, parent), m_pCat(cat) {}

void CDlgMosaic::UpdateRegistry(BOOL save, const char* section)
{
    if (!section) section = kMosaicSection;
    CPicDialog::UpdateRegistry(save, section);
    UpdateReg(section, "RAh", 0, m_Centre.raH, CRegistry::integer, save);
    UpdateReg(section, "RAm", 0, m_Centre.raM, CRegistry::integer, save);
    UpdateReg(section, "RAs", 0, m_Centre.raS, CRegistry::integer, save);
    UpdateReg(section, "Decd", 0, m_Centre.decD, CRegistry::integer, save);
    UpdateReg(section, "Decm", 0.0, m_Centre.decM, save);
    // Older settings have no sign of their own: there negative degrees carry it.
    int negative = m_Centre.decNegative ? 1 : 0;
    UpdateReg(section, "DecNegative", 0, negative, CRegistry::flag, save);
    if (!save) m_Centre.decNegative = negative != 0 || m_Centre.decD < 0;
    UpdateReg(section, "Method", 0, m_nMethod, CRegistry::integer, save);
    UpdateReg(section, "Nx", 1, m_nX, CRegistry::integer, save);
    UpdateReg(section, "Ny", 1, m_nY, CRegistry::integer, save);
    UpdateReg(section, "MinX", 1.0, m_dMinX, save);
    UpdateReg(section, "MinY", 1.0, m_dMinY, save);
    UpdateReg(section, "OverlapX", 0.0, m_dOverlapX, save);
    UpdateReg(section, "OverlapY", 0.0, m_dOverlapY, save);
}

void CDlgMosaic::DoDataExchange(CDataExchange* dx)
{
    CPicDialog::DoDataExchange(dx);
    DDX_Text(dx, IDC_MOS_EDT_RAH, m_Centre.raH);
    DDX_Text(dx, IDC_MOS_EDT_RAM, m_Centre.raM);
    DDX_Text(dx, IDC_MOS_EDT_RAS, m_Centre.raS);
    // The degrees keep the sign beside them: "-0" for a declination just south of the equator.
    if (dx->m_bSaveAndValidate) {
        CString text;
        GetDlgItemText(IDC_MOS_EDT_DECD, text);
        MosaicReadDegreeText(text, &m_Centre);
    } else {
        SetDlgItemText(IDC_MOS_EDT_DECD, MosaicDegreeText(m_Centre));
    }
    DDX_Text(dx, IDC_MOS_EDT_DECM, m_Centre.decM);
    DDX_Radio(dx, IDC_MOS_RD_NUMBER, m_nMethod);
    DDX_Text(dx, IDC_MOS_EDT_NX, m_nX);
    DDX_Text(dx, IDC_MOS_EDT_NY, m_nY);
    // The sizes show to a thousandth of an arcminute at most: a size worked out from the camera's field
    // would otherwise run to fifteen digits, more than the fields hold.
    if (dx->m_bSaveAndValidate) {
        DDX_Text(dx, IDC_MOS_EDT_MINX, m_dMinX);
        DDX_Text(dx, IDC_MOS_EDT_MINY, m_dMinY);
    } else {
        SetDlgItemText(IDC_MOS_EDT_MINX, MosaicSizeText(m_dMinX));
        SetDlgItemText(IDC_MOS_EDT_MINY, MosaicSizeText(m_dMinY));
    }
    DDX_Text(dx, IDC_MOS_EDT_OVERLAPX, m_dOverlapX);
    DDX_Text(dx, IDC_MOS_EDT_OVERLAPY, m_dOverlapY);
}

BOOL CDlgMosaic::OnInitDialog()
{
    CPicDialog::OnInitDialog();
    double ra = 0.0, dec = 0.0;
    if (m_pCat && m_pCat->TelGetPos(&ra, &dec)) {
        m_Centre = MosaicCentreFromPosition(ra, dec);
        // The mount's minutes to a ten-thousandth (well under an arcsecond), so the field shows them whole.
        m_Centre.decM = std::round(m_Centre.decM * 1e4) / 1e4;
    }
    UpdateData(FALSE);
    ApplyMethod();
    return TRUE;
}

void CDlgMosaic::ApplyMethod()
{
    for (UINT id : kFrameControls)
        if (CWnd* w = GetDlgItem(id)) w->EnableWindow(m_nMethod == 0);
    for (UINT id : kSizeControls)
        if (CWnd* w = GetDlgItem(id)) w->EnableWindow(m_nMethod == 1);
}

bool CDlgMosaic::FrameArcmin(double* width, double* height) const
{
    double w = 0.0, h = 0.0;
    if (!m_pCat || !m_pCat->CcdGetChipAngle(0, &w, &h) || w <= 0.0 || h <= 0.0) return false;
    *width = w * 60.0;
    *height = h * 60.0;
    return true;
}

void CDlgMosaic::DeriveLayout(int method)
{
    double w = 0.0, h = 0.0;
    if (!FrameArcmin(&w, &h)) return;
    if (method == 0) {
        m_dMinX = MosaicSizeFromFrames(m_nX, w, m_dOverlapX);
        m_dMinY = MosaicSizeFromFrames(m_nY, h, m_dOverlapY);
    } else {
        m_nX = MosaicFramesFromSize(m_dMinX, w, m_dOverlapX);
        m_nY = MosaicFramesFromSize(m_dMinY, h, m_dOverlapY);
    }
}

void CDlgMosaic::OnMosRdNumber()
{
    const int before = m_nMethod;
    if (!UpdateData(TRUE)) return;
    // The newly chosen fields start from the layout entered under the other method.
    if (m_nMethod != before) {
        DeriveLayout(before);
        UpdateData(FALSE);
    }
    ApplyMethod();
}

void CDlgMosaic::OnOK()
{
    if (!UpdateData(TRUE)) return;
    // The stored layout of the other method agrees with the chosen one.
    DeriveLayout(m_nMethod);
    UpdateData(FALSE);
    CPicDialog::OnOK();
}

AFX_GALLERY_DIALOG("guidedlg", CDlgMosaic)
