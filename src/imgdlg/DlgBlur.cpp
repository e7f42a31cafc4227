/*
 * Runs one of four blur filters with a size and a weight that can differ per colour plane. m_dSize
 * and m_dWeight are the working copy of the pair that m_nChannel selects in m_Pair. An edited
 * value is clamped and goes through Changed, which stores it, refreshes the controls and starts
 * the preview; choosing a channel goes the other way, from m_Pair into the controls. While code
 * writes the edits, m_bInit is set so that their change notices are ignored.
 */
#include "DlgBlur.h"

#include <algorithm>
#include <cmath>

#include "Controls.h"
#include "CtrlNotify.h"
#include "DataExchange.h"
#include "DialogTemplates.h"
#include "Gallery.h"
#include "ImgDlgGallery.h"
#include "ImgDlgStrings.h"
#include "ImgDlgValues.h"
#include "ImgFilterBlur.h"
#include "NumericDDX.h"
#include "Dc.h"
#include "TrackedValue.h"
#include "VelImage.h"
#include "ui_8069_DlgBlur.h"

AFX_DIALOG_TEMPLATE(8069, Dlg8069)

namespace {

constexpr int kFilterId = 1575;
constexpr int kChannelFirstId = 1015;
constexpr int kResetId = 1019;
constexpr UINT kFilterStrings[] = {8192, 8193, 8194, 8195};
constexpr UINT kBlurChars = 7;
// Trackbar positions are the size times 10, so 0.1 to 50 fills the range 1 to 500 set in
// OnInitDialog.
const CTrackedValue kSize{1589, 1590, 1591, 0.1, 50.0, 0.1, 10.0, 0.0};
// Positions are the weight times 100 on a trackbar ending at 200, so it reaches 2.0; weights up to
// 5.0 come from the edit or the spin.
const CTrackedValue kWeight{1582, 1583, 1585, 0.0, 5.0, 0.1, 100.0, 0.0};
const int kWeightControls[] = {1026, 1582, 1583, 1585};
const int kChannelControls[] = {1014, 1015, 1016, 1017, 1018};
// Indexed like m_Pair and m_nChannel; the names become part of the stored keys, such as "SizeRGB"
// and "WeightR".
const char* const kPairNames[] = {"RGB", "R", "G", "B"};

}  // namespace

BEGIN_MESSAGE_MAP(CDlgBlur, CPicPreviewDialog)
    ON_WM_PAINT()
    ON_WM_HSCROLL()
    ON_EN_CHANGE(1589, OnChangeSize)
    ON_EN_CHANGE(1582, OnChangeWeight)
    ON_NOTIFY(UDN_DELTAPOS, 1590, OnDeltaposSize)
    ON_NOTIFY(UDN_DELTAPOS, 1583, OnDeltaposWeight)
    ON_BN_CLICKED(1015, OnChannel)
    ON_BN_CLICKED(1016, OnChannel)
    ON_BN_CLICKED(1017, OnChannel)
    ON_BN_CLICKED(1018, OnChannel)
    ON_CBN_SELCHANGE(kFilterId, OnSelchangeFilter)
    ON_BN_CLICKED(kResetId, OnReset)
    ON_BN_CLICKED(CPicPreviewDialog::kPreviewCheckId, OnChkPreviewBlur)
END_MESSAGE_MAP()

CDlgBlur::CDlgBlur(CWnd* parent) : CPicPreviewDialog(IDD, parent) {}

int CDlgBlur::PreviewAmount(double size)
{
    // Written as a negation so that NaN is caught along with zero and negative sizes. Otherwise
    // size 5 gives 100, held to 50; size 10 gives 25; size 30 gives 2.77, cut to 2.
    if (!(size > 0)) return 50;
    return static_cast<int>(std::clamp(std::trunc(2500.0 / (size * size)), 1.0, 50.0));
}

bool CDlgBlur::Colour() const { return m_pImage && m_pImage->GetPlanes() == 3; }

void CDlgBlur::UpdateRegistry(BOOL save, const char*)
{
    const char* section = "DlgBlur";
    CPicPreviewDialog::UpdateRegistry(save, section);
    UpdateReg(section, "Channel", 0, m_nChannel, CRegistry::integer, save);
    UpdateReg(section, "Filter", 0, m_nFilter, CRegistry::integer, save);
    for (int k = 0; k < 4; ++k) {
        UpdateReg(section, CString("Size") + kPairNames[k], 0.1, m_Pair[k].size, save);
        UpdateReg(section, CString("Weight") + kPairNames[k], 0.0, m_Pair[k].weight, save);
    }
}

void CDlgBlur::DoDataExchange(CDataExchange* dx)
{
    CPicPreviewDialog::DoDataExchange(dx);
    DDX_CBIndex(dx, kFilterId, m_nFilter);
    DDX_Radio(dx, kChannelFirstId, m_nChannel);
    DDX_Double(dx, kSize.editId, m_dSize, FALSE, kBlurChars);
    DDX_Double(dx, kWeight.editId, m_dWeight, FALSE, kBlurChars);
}

BOOL CDlgBlur::ImageProc(CRect* rect, BOOL final)
{
    if (!m_pImage || !m_pUndo || m_nFilter < 0 || m_nFilter > 3) return FALSE;
    // A channel other than 0 does not limit the filter to that plane: all three planes are
    // filtered, each with its own pair. Channel 0 uses the working pair for the whole image.
    const bool perPlane = Colour() && m_nChannel != 0;
    const double sizes[3] = {m_Pair[1].size, m_Pair[2].size, m_Pair[3].size};
    const double weights[3] = {m_Pair[1].weight, m_Pair[2].weight, m_Pair[3].weight};
    ImgApply<CImgFilterBlur>(*m_pImage, [&](CImgFilterBlur& op) {
        switch (m_nFilter) {
        case 0:
            perPlane ? op.MeanFilter(sizes, weights, m_pUndo, rect, final)
                     : op.MeanFilter(m_dSize, m_dWeight, m_pUndo, rect, final);
            break;
        case 1:
            perPlane ? op.MeanWithoutEdgeFilter(sizes, weights, m_pUndo, rect, final)
                     : op.MeanWithoutEdgeFilter(m_dSize, m_dWeight, m_pUndo, rect, final);
            break;
        case 2:
            // Median and Gaussian take no weight, which is why EnableControls turns the weight
            // controls off for them.
            perPlane ? op.MedianFilter(sizes, m_pUndo, rect, final) : op.MedianFilter(m_dSize, m_pUndo, rect, final);
            break;
        default:
            perPlane ? op.GaussianFilter(sizes, m_pUndo, rect, final)
                     : op.GaussianFilter(m_dSize, m_pUndo, rect, final);
            break;
        }
    });
    return TRUE;
}

BOOL CDlgBlur::OnInitDialog()
{
    // The base fills the edits one by one: their change handling waits until all of them hold values.
    m_bInit = true;
    CPicPreviewDialog::OnInitDialog();
    m_bInit = false;
    auto* combo = static_cast<CComboBox*>(GetDlgItem(kFilterId));
    combo->ResetContent();
    for (UINT id : kFilterStrings) combo->AddString(ImgDlgString(id));
    m_nFilter = std::clamp(m_nFilter, 0, 3);
    // The stored channel is used as an index into m_Pair, so it must be within 0 to 3 before Load
    // runs.
    m_nChannel = std::clamp(m_nChannel, 0, 3);
    // These positions are provisional: Load then fetches the selected channel's pair and
    // MoveSliders places both sliders by it.
    kSize.InitTrackbar(this, 1, 500, 100, m_dSize);
    kWeight.InitTrackbar(this, 0, 200, 0, m_dWeight);
    if (!Colour()) m_nChannel = 0;
    EnableControls();
    Load();
    m_bInit = true;
    UpdateData(FALSE);
    MoveSliders();
    m_bInit = false;
    m_nBandFactor = 50;
    return TRUE;
}

void CDlgBlur::OnPaint()
{
    // The paint context is needed even though nothing is drawn: it validates the window, and
    // without it Windows would keep sending paint messages.
    CPaintDC dc(this);
    if (m_bFirstPaint) {
        m_bFirstPaint = FALSE;
        StartPreView();
    }
}

void CDlgBlur::EnableControls()
{
    const BOOL weight = m_nFilter == 0 || m_nFilter == 1;
    for (int id : kWeightControls) GetDlgItem(id)->EnableWindow(weight);
    for (int id : kChannelControls) GetDlgItem(id)->EnableWindow(Colour());
}

void CDlgBlur::MoveSliders()
{
    kSize.MoveTrackbar(this, m_dSize);
    kWeight.MoveTrackbar(this, m_dWeight);
}

void CDlgBlur::Changed()
{
    // Store comes before Load, or Load would bring back the old pair. Writing the controls
    // afterwards shows a clamped value, so a typed 80 turns into 50.
    Store();
    MoveSliders();
    Load();
    m_bInit = true;
    UpdateData(FALSE);
    m_bInit = false;
    m_nBandFactor = PreviewAmount(m_dSize);
    StartPreView();
}

void CDlgBlur::OnChangeSize()
{
    if (m_bInit) return;
    UpdateData(TRUE);
    m_dSize = ClampValue(m_dSize, kSize.minimum, kSize.maximum);
    Changed();
}

void CDlgBlur::OnChangeWeight()
{
    if (m_bInit) return;
    UpdateData(TRUE);
    m_dWeight = ClampValue(m_dWeight, kWeight.minimum, kWeight.maximum);
    Changed();
}

void CDlgBlur::OnDeltaposSize(NMHDR* header, LRESULT* result)
{
    UpdateData(TRUE);
    m_dSize = SpinValue(m_dSize, reinterpret_cast<NMUPDOWN*>(header)->iDelta, kSize.step, kSize.minimum, kSize.maximum);
    Changed();
    *result = 0;
}

void CDlgBlur::OnDeltaposWeight(NMHDR* header, LRESULT* result)
{
    UpdateData(TRUE);
    m_dWeight = SpinValue(m_dWeight, reinterpret_cast<NMUPDOWN*>(header)->iDelta, kWeight.step, kWeight.minimum,
                          kWeight.maximum);
    Changed();
    *result = 0;
}

void CDlgBlur::OnHScroll(UINT, UINT, CScrollBar* bar)
{
    // A scroll message without a control gives id 0, which matches neither trackbar and is
    // ignored.
    const int id = bar ? bar->GetDlgCtrlID() : 0;
    if (id == kSize.trackId) {
        m_dSize = ClampValue(kSize.FromTrackbar(this), kSize.minimum, kSize.maximum);
    } else if (id == kWeight.trackId) {
        m_dWeight = ClampValue(kWeight.FromTrackbar(this), kWeight.minimum, kWeight.maximum);
    } else {
        return;
    }
    Changed();
}

void CDlgBlur::ShowPair()
{
    Load();
    m_bInit = true;
    UpdateData(FALSE);
    m_bInit = false;
    MoveSliders();
    m_nBandFactor = PreviewAmount(m_dSize);
    StartPreView();
}

void CDlgBlur::OnChannel()
{
    // This changes m_nChannel while m_dSize and m_dWeight still belong to the previous channel.
    // Calling Store here would copy the old channel's values over the new one's pair, so ShowPair
    // only loads.
    UpdateData(TRUE);
    ShowPair();
}

void CDlgBlur::OnSelchangeFilter()
{
    UpdateData(TRUE);
    // The channel may stay as it is here, so storing the values just read from the edits hits the
    // right pair.
    Store();
    EnableControls();
    m_nBandFactor = PreviewAmount(m_dSize);
    StartPreView();
}

void CDlgBlur::OnReset()
{
    // Only the selected channel goes back to its defaults; the other three pairs keep their
    // values.
    m_Pair[m_nChannel] = {0.1, 0.0};
    ShowPair();
}

void CDlgBlur::OnChkPreviewBlur()
{
    UpdateData(TRUE);
    // The band factor must fit the current size before the base handler acts on the new check
    // state.
    if (m_bPreview) m_nBandFactor = PreviewAmount(m_dSize);
    OnChkPreview();
}

IMGDLG_GALLERY(CDlgBlur, 3)
