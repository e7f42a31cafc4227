/*
 * Chooses the highlight level, edge strength and plane masks for digital development and previews
 * the result. The highlight can come from the edit, its spin button or the histogram's thumb; all
 * three end in HighlightChanged, which brings the other displays into line and restarts the
 * preview. ImageProc then passes the members to the filter. m_Axis translates between levels and
 * thumb positions, so it must be set up before a thumb is placed by value.
 */
#include "DlgDigitalDvlp.h"

#include <cmath>

#include "Controls.h"
#include "CtrlNotify.h"
#include "DataExchange.h"
#include "DialogTemplates.h"
#include "ImgDlgGallery.h"
#include "ImgFilterSpecial.h"
#include "NumericDDX.h"
#include "SliderCtl.h"
#include "VelImage.h"
#include "ui_8003_DlgDigitalDvlp.h"

AFX_DIALOG_TEMPLATE(8003, Dlg8003)

namespace {

constexpr int kHighlightId = 1011;
constexpr int kHighlightSpinId = 1058;
constexpr UINT kDvlpChars = 7;
const CTrackedValue kEdge{1009, 1056, 1057, 0.0, 2.0, 0.1, 100.0, 0.0};
// The first radio button of each row (R, G, B); a row's four buttons are r, g, b, s.
constexpr int kMaskRows[3] = {1063, 1066, 1069};
constexpr int kMaskButtons[12] = {1063, 1064, 1065, 1084, 1066, 1067, 1068, 1085, 1069, 1070, 1071, 1086};
// The mask group, its labels: disabled with the buttons for a one-plane picture.
constexpr int kMaskFrame[8] = {1072, 1073, 1074, 1075, 1076, 1077, 1078, 1101};

}  // namespace

BEGIN_MESSAGE_MAP(CDlgDigitalDvlp, CPicHstDialog)
    ON_EN_CHANGE(kHighlightId, OnChangeHighlight)
    ON_NOTIFY(UDN_DELTAPOS, kHighlightSpinId, OnSpinHighlight)
    ON_BN_CLICKED(1063, OnMask)
    ON_BN_CLICKED(1064, OnMask)
    ON_BN_CLICKED(1065, OnMask)
    ON_BN_CLICKED(1084, OnMask)
    ON_BN_CLICKED(1066, OnMask)
    ON_BN_CLICKED(1067, OnMask)
    ON_BN_CLICKED(1068, OnMask)
    ON_BN_CLICKED(1085, OnMask)
    ON_BN_CLICKED(1069, OnMask)
    ON_BN_CLICKED(1070, OnMask)
    ON_BN_CLICKED(1071, OnMask)
    ON_BN_CLICKED(1086, OnMask)
END_MESSAGE_MAP()

CDlgDigitalDvlp::CDlgDigitalDvlp(CWnd* parent) : CPicHstDialog(IDD, parent, {1060, 1059, 1172, 1173})
{
    // The base class works on the edge strength through this pointer, so the message map here has
    // no entries for its controls.
    AddValue(kEdge, &m_dEdge, FALSE);
}

void CDlgDigitalDvlp::UpdateRegistry(BOOL save, const char*)
{
    CPicPreviewDialog::UpdateRegistry(save, "DlgDigitalDvlp");
}

void CDlgDigitalDvlp::DoDataExchange(CDataExchange* dx)
{
    CPicHstDialog::DoDataExchange(dx);
    DDX_Double(dx, kHighlightId, m_dHighlight, TRUE, kDvlpChars);
    DDX_Double(dx, kEdge.editId, m_dEdge, FALSE, kDvlpChars);
    // Turns each row of four buttons into an index from 0 to 3. The row's first button must start
    // a radio group, or the rows would run into each other.
    for (int row = 0; row < 3; ++row) DDX_Radio(dx, kMaskRows[row], m_nMask[row]);
}

BOOL CDlgDigitalDvlp::OnInitDialog()
{
    CPicHstDialog::OnInitDialog();
    InitHistogram();
    if (m_pImage && !m_pImage->IsColor()) {
        for (int id : kMaskFrame)
            if (CWnd* item = GetDlgItem(id)) item->EnableWindow(FALSE);
        for (int id : kMaskButtons)
            if (CWnd* item = GetDlgItem(id)) item->EnableWindow(FALSE);
    }
    if (m_pImage) {
        // NaN marks a highlight the caller did not set. It has to be replaced before the axis is
        // worked out from it.
        if (std::isnan(m_dHighlight)) m_dHighlight = m_pImage->GetLevelMax(0);
        m_Axis.low = m_pImage->GetLevelMin(0);
        // For example, a low end of 100 and a highlight of 600 give 100 + 2 * 500 = 1100, with 600
        // halfway.
        m_Axis.high = m_Axis.low + 2.0 * (m_dHighlight - m_Axis.low);  // the highlight starts in the middle
    }
    // Only one level is chosen here, so the first thumb is hidden and ThumbMoved answers to thumb
    // 2 alone.
    CustomShowSlider1(Slider(), FALSE, 0);
    CustomShowSlider2(Slider(), TRUE, 0);
    CustomSetSliderPos2(Slider(), m_Axis.bins, FALSE);
    InitTrackbars(0, 200, 50);
    WriteControls();
    m_nBandFactor = 50;
    return TRUE;
}

void CDlgDigitalDvlp::ShowThumbs() { CustomSetSliderPos2(Slider(), m_Axis.ValueToPos(m_dHighlight), FALSE); }

void CDlgDigitalDvlp::HistogramPainted()
{
    // Only the first painting of the histogram starts a preview; later repaints must not start the
    // work again.
    if (!m_bFirstPaint) return;
    m_bFirstPaint = FALSE;
    StartPreView();
}

void CDlgDigitalDvlp::HighlightChanged()
{
    WriteControls();
    // Widening comes before the thumb is placed, since its position is computed from the axis.
    Widen(m_dHighlight, FALSE);
    ShowThumbs();
    StartPreView();
}

void CDlgDigitalDvlp::OnChangeHighlight()
{
    // Text set by the program raises EN_CHANGE too; it must not be taken for typing and start
    // another round.
    if (m_bWriting) return;
    UpdateData(TRUE);
    HighlightChanged();
}

void CDlgDigitalDvlp::OnSpinHighlight(NMHDR* header, LRESULT* result)
{
    UpdateData(TRUE);
    // A delta of zero or less adds 1, a positive one takes 1 away: from 600, a delta of -1 leads
    // to 601.
    m_dHighlight += reinterpret_cast<NMUPDOWN*>(header)->iDelta <= 0 ? 1.0 : -1.0;
    HighlightChanged();
    *result = 0;
}

void CDlgDigitalDvlp::ThumbMoved(int thumb, int position)
{
    if (thumb != 2) return;
    m_dHighlight = m_Axis.PosToValue(position);
    HighlightChanged();
}

void CDlgDigitalDvlp::OnMask()
{
    UpdateData(TRUE);
    StartPreView();
}

BOOL CDlgDigitalDvlp::ImageProc(CRect* rect, BOOL final)
{
    // The filter is given m_pUndo as well as the target, so no copy is made beforehand as in the
    // other dialogs that work from it.
    ImgApply<CImgFilterSpecial>(*m_pImage, [&](CImgFilterSpecial& op) {
        op.DigitalDvlp(m_dHighlight, m_dEdge, m_pUndo, m_nMask, rect, final);
    });
    return TRUE;
}

IMGDLG_GALLERY_SAMPLES(CDlgDigitalDvlp, 3)
