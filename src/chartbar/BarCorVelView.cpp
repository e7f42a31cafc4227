// The chart bar's view commands: the view-range box and dialog, the preset angles, the viewing directions
// and the mirror states.
#include "BarCorVel.h"

#include <cstdlib>

#include "ChartCommandIds.h"
#include "CmdTarget.h"
#include "ViewDlg.h"
#include "FwNumbers.h"

namespace {

// The comparison ignores letter case, so "horizon" and "Horizon" count as the same name.
BOOL Same(const CString& a, const char* b) { return a.CompareNoCase(b) == 0; }

// Gives the angle in degrees behind a preset command. Another id gives 0, which
// OnUpdateCorVelViewPreset finds within any maximum that is not negative.
double PresetAngle(UINT id)
{
    switch (id) {
    case ID_CORVEL_VIEW_120: return 120;
    case ID_CORVEL_VIEW_90: return 90;
    case ID_CORVEL_VIEW_60: return 60;
    case ID_CORVEL_VIEW_30: return 30;
    case ID_CORVEL_VIEW_10: return 10;
    case ID_CORVEL_VIEW_5: return 5;
    case ID_CORVEL_VIEW_1: return 1;
    default: return 0;
    }
}

}  // namespace

// Records the angle even without a chart, so the member and the star limit still follow the
// command. UpdateCorVel is not called here; the preset handlers call it afterwards.
void CBarCorVel::ViewAngle(double angle)
{
    m_dViewAngle = angle;
    if (m_pCorVel) {
        CString s;
        // %f writes six decimals, so 120 is sent as "View.Angle = 120.000000".
        s.Format("View.Angle = %f", angle);
        m_pCorVel->Doit(s);
        m_pCorVel->Doit("Show Velar");
    }
    UpdateStarMag();
}

// center is pasted into the statement as it stands, so it must already be a complete chart
// expression such as "Hrz(270, 0)". The levelled-horizon flag is cleared first, even when there is
// no chart.
void CBarCorVel::ViewLook(const CString& center, BOOL straight)
{
    m_bLookHRZ = FALSE;
    if (!m_pCorVel) return;
    m_pCorVel->Doit("View.Center = " + center);
    m_pCorVel->Doit(CString("View.StraightTheHorizon = ") + (straight ? "TRUE" : "FALSE"));
    m_pCorVel->Doit("Show Velar");
}

// Both flips are sent each time, so the new state replaces the old one whatever it was. The
// members that tick the mirror commands are not written here.
void CBarCorVel::ViewMirror(BOOL horizontal, BOOL vertical)
{
    if (!m_pCorVel) return;
    m_pCorVel->Doit(CString("View.Flip.Horizontal = ") + (horizontal ? "TRUE" : "FALSE"));
    m_pCorVel->Doit(CString("View.Flip.Vertical = ") + (vertical ? "TRUE" : "FALSE"));
    m_pCorVel->Doit("Show Velar");
}

void CBarCorVel::OnCorVelZoomStep()
{
    if (!m_pBarView || !::IsWindow(&m_pBarView->GetCombo())) return;
    CComboBox& combo = m_pBarView->GetCombo();
    const int index = combo.GetCurSel();
    // CComboBox reports no selection as a negative index, for which there is no text to read.
    if (index < 0) return;
    CString text;
    combo.GetLBText(index, text);
    // An entry is a number followed by its unit, so the angle is read from the front of the text.
    // Zero and negative results are dropped.
    const double angle = FwAtof(text);
    if (angle <= 0.0) return;
    // Without zoom or a chart nothing is sent, yet the chosen angle is still recorded below.
    if (m_bZoom && m_pCorVel) {
        CString s;
        s.Format("View.Angle = %f; Show Velar", angle);
        m_pCorVel->Doit(s);
    }
    m_dViewAngle = angle;
    UpdateStarMag();
    UpdateCorVel();
}

void CBarCorVel::OnCorVelViewView()
{
    // DialogIn and DialogOut form a pair around the modal dialog; Cancel must reach DialogOut too,
    // so do not return early between them.
    DialogIn();
    CViewDlg dlg(m_pCorVel, this);
    if (dlg.DoModal() == IDOK) {
        m_dViewAngle = dlg.m_dAngle;
        UpdateStarMag();
        UpdateCorVel();
    }
    DialogOut();
}

void CBarCorVel::OnCorVelView120()
{
    // UpdateCorVel comes last, once ViewAngle has stored the angle and sent it. The other presets
    // keep this order.
    ViewAngle(120);
    UpdateCorVel();
}

void CBarCorVel::OnCorVelView90()
{
    ViewAngle(90);
    UpdateCorVel();
}

void CBarCorVel::OnCorVelView60()
{
    ViewAngle(60);
    UpdateCorVel();
}

void CBarCorVel::OnCorVelView30()
{
    ViewAngle(30);
    UpdateCorVel();
}

void CBarCorVel::OnCorVelView10()
{
    ViewAngle(10);
    UpdateCorVel();
}

void CBarCorVel::OnCorVelView5()
{
    ViewAngle(5);
    UpdateCorVel();
}

void CBarCorVel::OnCorVelView1()
{
    ViewAngle(1);
    UpdateCorVel();
}


void CBarCorVel::OnCorVelViewLookHrz()
{
    if (ReleaseTrack()) ViewLook("Hrz(*, *)", TRUE);
    // The horizon button stays off until the next idle pass reads the chart again.
    if (m_pBarView) m_pBarView->SetLookHRZ(TRUE);
}

void CBarCorVel::OnCorVelViewLookEast()
{
    // Azimuth counts from south through west: south is 0, west 90, north 180 and east 270. If
    // ReleaseTrack fails, the view stays as it is.
    if (ReleaseTrack()) ViewLook("Hrz(270, 0)", TRUE);
}

void CBarCorVel::OnCorVelViewLookWest()
{
    if (ReleaseTrack()) ViewLook("Hrz(90, 0)", TRUE);
}

void CBarCorVel::OnCorVelViewLookSouth()
{
    if (ReleaseTrack()) ViewLook("Hrz(0, 0)", TRUE);
}

void CBarCorVel::OnCorVelViewLookNorth()
{
    if (ReleaseTrack()) ViewLook("Hrz(180, 0)", TRUE);
}

void CBarCorVel::OnCorVelViewLookZenith()
{
    // Altitude 90 is the zenith, where no horizon is in line to be levelled, so straightening is
    // turned off.
    if (ReleaseTrack()) ViewLook("Hrz(*, 90)", FALSE);
}

void CBarCorVel::OnCorVelViewMirrorNormal() { ViewMirror(FALSE, FALSE); }
// Flipping both axes equals a half turn, which is why this state needs no rotation command.
void CBarCorVel::OnCorVelViewMirror180() { ViewMirror(TRUE, TRUE); }
void CBarCorVel::OnCorVelViewMirrorMirror() { ViewMirror(TRUE, FALSE); }
void CBarCorVel::OnCorVelViewMirrorFlip() { ViewMirror(FALSE, TRUE); }

void CBarCorVel::OnUpdateZoom(CCmdUI* ui)
{
    ui->Enable(IsShown() && m_bZoom);
    ui->SetCheck(0);
}

void CBarCorVel::OnUpdateCorVelZoomStep(CCmdUI* ui)
{
    OnUpdateZoom(ui);
    // An open list is left alone, since OnUpdateAngle may rebuild it while the user is choosing.
    if (!m_pBarView || m_pBarView->GetDroppedState() || !m_bZoom) return;
    // Update handlers run again and again, so the box is touched only when the angle differs from
    // the one last shown.
    if (m_dViewAngle != m_dLastAngleShown) {
        m_pBarView->OnUpdateAngle(m_dViewAngle, m_dViewAngleMax);
        m_dLastAngleShown = m_dViewAngle;
    }
}

void CBarCorVel::OnUpdateCorVelViewPreset(CCmdUI* ui)
{
    // A preset wider than the chart's maximum is disabled: with a maximum of 100, 120 is off while
    // 90 and below stay available.
    ui->Enable(IsShown() && m_bZoom && m_dViewAngleMax >= PresetAngle(ui->m_nID));
}

void CBarCorVel::OnUpdateCorVelViewLookHrz(CCmdUI* ui)
{
    ui->Enable(IsShown() && Same(m_strProjection, "Zenithal") && Same(m_strCoordinate, "Horizon") && !m_bLookHRZ);
    ui->SetCheck(m_bLookHRZ);
}

void CBarCorVel::OnUpdateLook(CCmdUI* ui)
{
    ui->Enable(IsShown() && (Same(m_strCoordinate, "Horizon") || Same(m_strProjection, "CelestialGlobe")));
    ui->SetCheck(0);
}

void CBarCorVel::OnUpdateCorVelViewLookZenith(CCmdUI* ui)
{
    ui->Enable(IsShown() && ((Same(m_strCoordinate, "Horizon") && !Same(m_strProjection, "Planisphere")) ||
                             Same(m_strProjection, "CelestialGlobe")));
    ui->SetCheck(0);
}

// The two flip flags select exactly one of the four states, so one button is ticked at a time.
void CBarCorVel::OnUpdateCorVelViewMirror(CCmdUI* ui)
{
    OnUpdateZoom(ui);
    const BOOL h = m_bFlipHorizontal, v = m_bFlipVertical;
    switch (ui->m_nID) {
    case ID_CORVEL_MIRROR_NORMAL: ui->SetCheck(!h && !v); break;
    case ID_CORVEL_MIRROR_180: ui->SetCheck(h && v); break;
    case ID_CORVEL_MIRROR_MIRROR: ui->SetCheck(h && !v); break;
    case ID_CORVEL_MIRROR_FLIP: ui->SetCheck(!h && v); break;
    default: break;
    }
}
