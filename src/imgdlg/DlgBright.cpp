/*
 * Adjusts brightness and contrast about the image's mean grey. The mean is measured once at
 * opening and passed to each run, so it stays fixed while the preview rewrites the image.
 */
#include "DlgBright.h"

#include "DialogTemplates.h"
#include "ImgBright.h"
#include "ImgDlgGallery.h"
#include "NumericDDX.h"
#include "VelImage.h"
#include "ui_8012_DlgBright.h"

AFX_DIALOG_TEMPLATE(8012, Dlg8012)

namespace {

constexpr UINT kBrightChars = 7;
// Positions are the value plus 100: -100 sits at 0, 0 at the middle 100 and 100 at 200.
const CTrackedValue kBright{1102, 1103, 1104, -100.0, 100.0, 1.0, 1.0, 100.0};
const CTrackedValue kContrast{1105, 1106, 1107, -100.0, 100.0, 1.0, 1.0, 100.0};

}  // namespace

CDlgBright::CDlgBright(CWnd* parent) : CPicValueDialog(IDD, parent)
{
    AddValue(kBright, &m_dBright, TRUE);
    AddValue(kContrast, &m_dContrast, TRUE);
}

void CDlgBright::UpdateRegistry(BOOL save, const char*) { CPicPreviewDialog::UpdateRegistry(save, "DlgBright"); }

void CDlgBright::DoDataExchange(CDataExchange* dx)
{
    CPicPreviewDialog::DoDataExchange(dx);
    DDX_Double(dx, kBright.editId, m_dBright, TRUE, kBrightChars);
    DDX_Double(dx, kContrast.editId, m_dContrast, TRUE, kBrightChars);
}

BOOL CDlgBright::OnInitDialog()
{
    CPicValueDialog::OnInitDialog();
    m_dAvrGray = 0.0;
    if (m_pImage && !m_pImage->IsEmpty()) {
        // A colour image uses the plain average of its three plane means, so 60, 90 and 120 give
        // 90.
        if (m_pImage->IsColor())
            m_dAvrGray = (m_pImage->GetAvrGray256f(0) + m_pImage->GetAvrGray256f(1) + m_pImage->GetAvrGray256f(2)) / 3.0;
        else
            m_dAvrGray = m_pImage->GetAvrGray256f(0);
    }
    // Cleared after the base opening and before WriteControls, so the controls show zeros.
    m_dBright = m_dContrast = 0.0;
    InitTrackbars(0, 200, 100);
    WriteControls();
    m_nBandFactor = 50;
    return TRUE;
}

BOOL CDlgBright::ImageProc(CRect* rect, BOOL final)
{
    ImgApply<CImgBright>(*m_pImage, [&](CImgBright& op) {
        op.Do(m_dBright, m_dContrast, m_dAvrGray, m_pUndo, rect, final);
    });
    return TRUE;
}

IMGDLG_GALLERY(CDlgBright, 3)
