/*
 * Draws contours into the document's image from the undo image, with a live preview. An edit, the
 * check box or the spin updates the step and the range flag, then StartPreView leads to ImageProc,
 * which hands both to the contour filter. The first preview waits for the first paint.
 */
#include "DlgContour.h"

#include <algorithm>

#include "Controls.h"
#include "CtrlNotify.h"
#include "Dc.h"
#include "DialogTemplates.h"
#include "ImgDlgGallery.h"
#include "ImgFilterMisc.h"
#include "NumericDDX.h"
#include "VelImage.h"
#include "ui_8066_DlgContour.h"

AFX_DIALOG_TEMPLATE(8066, Dlg8066)

namespace {

constexpr int kStepId = 1582;
constexpr int kStepSpinId = 1583;
constexpr int kOutOfLevelId = 1581;
constexpr int kStepMin = 1;
constexpr int kStepMax = 256;
constexpr UINT kContourChars = 7;

}  // namespace

BEGIN_MESSAGE_MAP(CDlgContour, CPicValueDialog)
    ON_EN_CHANGE(kStepId, OnChanged)
    ON_BN_CLICKED(kOutOfLevelId, OnChanged)
    ON_NOTIFY(UDN_DELTAPOS, kStepSpinId, OnSpinStep)
    ON_WM_PAINT()
END_MESSAGE_MAP()

CDlgContour::CDlgContour(CWnd* parent) : CPicValueDialog(IDD, parent) {}

void CDlgContour::UpdateRegistry(BOOL save, const char*)
{
    const char* section = "DlgContour";
    CPicPreviewDialog::UpdateRegistry(save, section);
    UpdateReg(section, "Step", 10, m_nStep, CRegistry::integer, save);
    UpdateReg(section, "DrawOutOfLevel", 0, m_bOutOfLevel, CRegistry::flag, save);
}

void CDlgContour::DoDataExchange(CDataExchange* dx)
{
    CPicPreviewDialog::DoDataExchange(dx);
    DDX_Int(dx, kStepId, m_nStep, FALSE, kContourChars);
    DDX_Check(dx, kOutOfLevelId, m_bOutOfLevel);
}

BOOL CDlgContour::OnInitDialog()
{
    CPicValueDialog::OnInitDialog();
    WriteControls();
    m_nBandFactor = 40;
    return TRUE;
}

void CDlgContour::OnChanged()
{
    // Text written by the code also raises EN_CHANGE and must not start a preview.
    if (m_bWriting) return;
    UpdateData(TRUE);
    StartPreView();
}

void CDlgContour::OnSpinStep(NMHDR* header, LRESULT* result)
{
    UpdateData(TRUE);
    // Only the sign of the delta counts: zero or less adds 1, more takes 1 away. At 256 a further
    // step up gives 257 and is clamped back.
    m_nStep += reinterpret_cast<NMUPDOWN*>(header)->iDelta <= 0 ? 1 : -1;
    m_nStep = std::clamp(m_nStep, kStepMin, kStepMax);
    WriteControls();
    StartPreView();
    *result = 0;
}

void CDlgContour::OnPaint()
{
    // The paint DC must be created on every call, because it validates the window; otherwise
    // Windows would keep sending WM_PAINT.
    CPaintDC dc(this);
    if (m_bFirstPaint) {
        m_bFirstPaint = FALSE;
        StartPreView();
    }
}

BOOL CDlgContour::ImageProc(CRect* rect, BOOL final)
{
    ImgApply<CImgFilterMisc>(*m_pImage, [&](CImgFilterMisc& op) {
        op.ContourFilter(m_nStep, m_bOutOfLevel, m_pUndo, rect, final);
    });
    return TRUE;
}

IMGDLG_GALLERY(CDlgContour, 1)
