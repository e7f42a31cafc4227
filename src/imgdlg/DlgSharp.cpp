/*
 * Runs a sharpening dialog whose edits show one parameter set at a time out of four. A changed
 * number arrives in ValueChanged, which stores the shown numbers in the current channel's set;
 * picking a channel or resetting goes the other way, from the set into the edits. ImageProc picks
 * one of three filters and hands it either the shown numbers or the sets of the three colours. The
 * preview amount depends on the radius, so it is worked out before StartPreView.
 */
#include "DlgSharp.h"

#include <algorithm>
#include <cmath>

#include "Controls.h"
#include "DataExchange.h"
#include "Dc.h"
#include "DialogTemplates.h"
#include "Gallery.h"
#include "ImgDlgGallery.h"
#include "ImgDlgStrings.h"
#include "ImgFilterSharp.h"
#include "ui_8070_DlgSharp.h"

AFX_DIALOG_TEMPLATE(8070, Dlg8070)

namespace {

constexpr int kFilterId = 1592;
constexpr UINT kFilterStrings[] = {8199, 8200, 8201};
const int kThresholdControls[] = {1030, 1600, 1601, 1603};
const int kChannelControls[] = {1006, 1007, 1008, 1009, 1010};
const char* const kSetNames[] = {"RGB", "R", "G", "B"};

}  // namespace

BEGIN_MESSAGE_MAP(CDlgSharp, CFilterDialog)
    ON_CBN_SELCHANGE(kFilterId, OnSelchangeFilter)
    ON_BN_CLICKED(1007, OnChannel)
    ON_BN_CLICKED(1008, OnChannel)
    ON_BN_CLICKED(1009, OnChannel)
    ON_BN_CLICKED(1010, OnChannel)
    ON_BN_CLICKED(1011, OnReset)
END_MESSAGE_MAP()

CDlgSharp::CDlgSharp(CWnd* parent) : CFilterDialog(IDD, parent)
{
    AddValue(&m_dRadius, {1020, 1597, 1598, 0.1, 50.0, 0.1, 10.0, 0.0}, FALSE, true, 1, 500, 100);
    AddValue(&m_dWeight, {1593, 1594, 1595, 0.0, 5.0, 0.1, 100.0, 0.0}, FALSE, true, 0, 200);
    AddValue(&m_dThreshold, {1600, 1601, 1603, 0.0, 100.0, 0.1, 1.0, 0.0}, FALSE, true, 0, 100);
}

bool CDlgSharp::Colour() const { return m_pImage && m_pImage->GetPlanes() == 3; }

void CDlgSharp::UpdateRegistry(BOOL save, const char*)
{
    const char* section = "DlgSharp";
    CFilterDialog::UpdateRegistry(save, section);
    UpdateReg(section, "Channel", 0, m_nChannel, CRegistry::integer, save);
    UpdateReg(section, "Filter", 0, m_nFilter, CRegistry::integer, save);
    // The set's suffix completes the key: k = 0 gives SizeRGB, k = 2 gives SizeG.
    for (int k = 0; k < 4; ++k) {
        UpdateReg(section, CString("Size") + kSetNames[k], 0.1, m_Set[k].radius, save);
        UpdateReg(section, CString("Weight") + kSetNames[k], 0.0, m_Set[k].weight, save);
        UpdateReg(section, CString("Threshold") + kSetNames[k], 0.0, m_Set[k].threshold, save);
    }
}

void CDlgSharp::DoDataExchange(CDataExchange* dx)
{
    CFilterDialog::DoDataExchange(dx);
    DDX_CBIndex(dx, kFilterId, m_nFilter);
    DDX_Radio(dx, 1007, m_nChannel);
}

void CDlgSharp::UpdateParam(BOOL store)
{
    // m_nChannel starts at -1, and a radio group with no button checked also reads as -1; both
    // fall to set 0.
    ParamSet& set = m_Set[std::clamp(m_nChannel, 0, 3)];
    if (store)
        set = {m_dRadius, m_dWeight, m_dThreshold};
    else
        m_dRadius = set.radius, m_dWeight = set.weight, m_dThreshold = set.threshold;
}

void CDlgSharp::CalcPreviewAmount()
{
    // The amount falls with the square of the radius: 10 gives 2500 / 100 = 25, 50 gives 1, and 7
    // or less stays at the limit of 50. A radius of zero takes the branch that does not divide.
    m_nBandFactor = m_dRadius > 0 ? static_cast<int>(std::clamp(std::trunc(2500.0 / (m_dRadius * m_dRadius)), 1.0, 50.0))
                                  : 50;
}

BOOL CDlgSharp::ImageProc(CRect* rect, BOOL final)
{
    if (!m_pImage || !m_pUndo || m_nFilter < 0 || m_nFilter > 2) return FALSE;
    // A channel above 0 can be current while the image is not colour; the filters then get the
    // single shown numbers.
    const bool perPlane = Colour() && m_nChannel >= 1 && m_nChannel <= 3;
    // Sets 1 to 3 become elements 0 to 2, since set 0 belongs to all planes together.
    const double radii[3] = {m_Set[1].radius, m_Set[2].radius, m_Set[3].radius};
    const double weights[3] = {m_Set[1].weight, m_Set[2].weight, m_Set[3].weight};
    const double t = m_dThreshold * 0.01;
    const double thresholds[3] = {t, t, t};
    ImgApply<CImgFilterSharp>(*m_pImage, [&](CImgFilterSharp& op) {
        switch (m_nFilter) {
        case 0:
            perPlane ? op.SharpFilter(radii, weights, m_pUndo, rect, final)
                     : op.SharpFilter(m_dRadius, m_dWeight, m_pUndo, rect, final);
            break;
        case 1:
            perPlane ? op.SharpEdgeFilter(radii, weights, m_pUndo, rect, final)
                     : op.SharpEdgeFilter(m_dRadius, m_dWeight, m_pUndo, rect, final);
            break;
        default:
            perPlane ? op.UnSharpMask(radii, weights, thresholds, m_pUndo, rect, final)
                     : op.UnSharpMask(m_dRadius, m_dWeight, t, m_pUndo, rect, final);
            break;
        }
    });
    return TRUE;
}

BOOL CDlgSharp::OnInitDialog()
{
    m_bWriting = TRUE;
    // Goes past CFilterDialog's OnInitDialog, which would place the sliders before the channel's
    // set is loaded. Its steps are repeated below, after UpdateParam.
    CPicPreviewDialog::OnInitDialog();
    m_bWriting = FALSE;
    // Both start at -1, so they are brought into range before they select a set and a combo entry.
    m_nFilter = std::clamp(m_nFilter, 0, 2);
    m_nChannel = std::clamp(m_nChannel, 0, 3);
    UpdateParam(FALSE);
    auto* combo = static_cast<CComboBox*>(GetDlgItem(kFilterId));
    combo->ResetContent();
    for (UINT id : kFilterStrings) combo->AddString(ImgDlgString(id));
    for (const Value& v : m_Values) v.track.InitTrackbar(this, v.low, v.high, v.ticks, *v.value);
    Show();
    MoveSliders();
    EnableControls();
    return TRUE;
}

void CDlgSharp::EnableControls()
{
    for (int id : kThresholdControls) GetDlgItem(id)->EnableWindow(m_nFilter == 2);
    for (int id : kChannelControls) GetDlgItem(id)->EnableWindow(Colour());
}

void CDlgSharp::ValueChanged(int, Change)
{
    // Stored before the preview starts, because the per-plane filters read their radius and weight
    // from m_Set.
    UpdateParam(TRUE);
    CalcPreviewAmount();
    StartPreView();
}

void CDlgSharp::OnSelchangeFilter()
{
    UpdateData(TRUE);
    UpdateParam(TRUE);
    EnableControls();
    if (m_bPreview) {
        CalcPreviewAmount();
        StartPreView();
    }
}

void CDlgSharp::OnChannel()
{
    // This changes m_nChannel and also reads edits that still show the old channel. Loading the
    // new set then overwrites those numbers; storing here instead would copy them into the wrong
    // set.
    UpdateData(TRUE);
    UpdateParam(FALSE);
    Show();
    MoveSliders();
    if (m_bPreview) {
        CalcPreviewAmount();
        StartPreView();
    }
}

void CDlgSharp::OnReset()
{
    // Resets the current channel alone; the other three sets keep their numbers.
    m_Set[std::clamp(m_nChannel, 0, 3)] = {0.1, 0.0, 0.0};
    UpdateParam(FALSE);
    Show();
    MoveSliders();
    if (m_bPreview) {
        CalcPreviewAmount();
        StartPreView();
    }
}

void CDlgSharp::FirstPreview()
{
    CalcPreviewAmount();
    StartPreView();
}

IMGDLG_GALLERY(CDlgSharp, 3)
