// The chart bar's layer, star-limit and field commands, its date, display-mode and click-mode commands,
// and the flags it writes into the frame's chart toolbars.
#include "BarCorVel.h"

#include <cstdlib>

#include <QDateTime>

#include "ChartCommandIds.h"
#include "CmdTarget.h"
#include "DlgDate.h"
#include "DlgMode.h"
#include "FwClock.h"
#include "FwNumbers.h"

namespace {

// Turns menu and toolbar commands into text statements for the chart engine and writes the bar's
// state back into menu checks and toolbar flags. A command sends its settings through Doit and
// then "Show Velar" to redraw. The update handlers and UpdateToolBars ask the engine nothing: they
// read members such as m_bStarName, m_strProjection and m_strCoordinate, which the layer toggles
// do not write themselves. The date dialog is modeless and shares the bar's time members by
// address, while the mode dialog is modal and works on copies.
constexpr double kMagnitudeStep = 0.2;

// Letter case is ignored, so "zenithal" matches "Zenithal".
BOOL Same(const CString& a, const char* b) { return a.CompareNoCase(b) == 0; }

}  // namespace

// The order is shared with m_bDeepSkyKind: entry k names the kind whose flag is m_bDeepSkyKind[k].
// The words go into statements as they stand, so entry 3 with part "Mark" gives
// "DeepSky.GlobularCluster.Mark.Visible". The loops count to 10 by hand, so a new kind means
// changing them as well.
const char* const CBarCorVel::kDeepSkyKinds[10] = {"Messier",         "NGC",           "IC",
                                                   "GlobularCluster", "OpenCluster",   "PlanetaryNebula",
                                                   "DiffuseNebula",   "SupernovaRemnant", "Compound",
                                                   "Galaxy"};

// ---- the toolbars

void CBarCorVel::SetToolBars(CBarSet* set, CBarView* view, CBarObj* obj, CBarMacro* macro, CBarTool* tool)
{
    // Only the pointers are kept, and each may be null, so code that uses them tests first.
    m_pBarSet = set;
    m_pBarView = view;
    m_pBarObj = obj;
    m_pBarMacro = macro;
    m_pBarTool = tool;
}

void CBarCorVel::UpdateToolBars()
{
    // The toolbars' buttons work while the chart shows.
    const int shown = IsShown() ? 1 : 0;
    // The enable flags are written before the HasChart test below, so they are brought up to date
    // even when there is no chart to read layers from.
    if (m_pBarSet) m_pBarSet->m_nEnable = shown;
    if (m_pBarView) m_pBarView->m_nEnable = shown;
    if (m_pBarObj) m_pBarObj->m_nEnable = shown;
    if (m_pBarMacro) m_pBarMacro->m_nEnable = shown;
    // This bar also needs a live window; a CBarTool object whose window is not there stays
    // disabled.
    if (m_pBarTool) m_pBarTool->m_nEnable = shown && ::IsWindow(m_pBarTool);
    if (!HasChart()) return;
    if (m_pBarObj) {
        m_pBarObj->SetDayLight(m_bSkyLight);
        m_pBarObj->SetConstellationLine(m_bConstellationLine);
        m_pBarObj->SetConstellationPict(m_bConstellationBoundary);
        m_pBarObj->SetConstellationName(m_bConstellationName);
        m_pBarObj->SetStarName(m_bStarName);
        m_pBarObj->SetPlanetName(m_bPlanetName);
        m_pBarObj->SetNebula(m_bDeepSkyMark);
        m_pBarObj->SetNebulaName(m_bDeepSkyName);
        m_pBarObj->SetMilkyWay(m_bMilkyWay);
        m_pBarObj->SetHRZGrid(m_bAltAzimuthGrid);
        m_pBarObj->SetEQTGrid(m_bEquatorialGrid);
        m_pBarObj->SetViewCircle(m_bFieldOfView);
        m_pBarObj->SetPhotoField(m_bAngleOfField);
        m_pBarObj->SetMosaicField(m_bMosaicOfField);
    }
    if (m_pBarSet) {
        // The mode is picked from coordinate and projection together. Horizon with Planisphere
        // gives MODE_PLANISPHERE, but Horizon with Gnomonic matches no branch and stays
        // MODE_OTHER. OnUpdateCorVelMode tests the same three pairs and the OnCorVelMode commands
        // set them, so a change to one pair has to be made in all three places.
        const BOOL horizon = Same(m_strCoordinate, "Horizon");
        int mode = CBarSet::MODE_OTHER;
        if (horizon && Same(m_strProjection, "Planisphere")) mode = CBarSet::MODE_PLANISPHERE;
        else if (Same(m_strCoordinate, "EquatorialDateMean") && Same(m_strProjection, "Zenithal"))
            mode = CBarSet::MODE_EQUATORIAL;
        else if (horizon && Same(m_strProjection, "Zenithal")) mode = CBarSet::MODE_HORIZON;
        m_pBarSet->SetMode(mode);
    }
    if (m_pBarView) {
        int mirror = 0;
        // Codes are 0 for no flip, 1 for both, 2 for horizontal only and 3 for vertical only. Both
        // must be tested first, or a chart flipped both ways would be reported as 2.
        if (m_bFlipHorizontal && m_bFlipVertical) mirror = 1;
        else if (m_bFlipHorizontal) mirror = 2;
        else if (m_bFlipVertical) mirror = 3;
        m_pBarView->SetMirror(mirror);
        m_pBarView->SetLookHRZ(m_bLookHRZ);
    }
}

// ---- layers, star limit, fields

void CBarCorVel::ObjToggle(const CString& name, BOOL show)
{
    // The present state comes from the engine and not from a cached flag, so the toggle is right
    // even if the flags are behind. If "Star.Name" is visible, "Star.Name.Visible = FALSE" is
    // sent. With show FALSE nothing is redrawn and the caller has to send "Show Velar".
    const BOOL visible = CorVelBool("? " + name + ".Visible");
    if (!m_pCorVel) return;
    m_pCorVel->Doit(name + ".Visible = " + (visible ? "FALSE" : "TRUE"));
    if (show) m_pCorVel->Doit("Show Velar");
}

void CBarCorVel::ConstellationToggle(const CString& path)
{
    if (!m_pCorVel) return;
    // Here TRUE counts only as written.
    const BOOL visible = m_pCorVel->Doit("? " + path + ".Visible") == "TRUE";
    // Any reply other than TRUE, an empty one included, leads to the layer being shown. Setting
    // and redraw travel in one statement.
    m_pCorVel->Doit(path + ".Visible = " + (visible ? "FALSE" : "TRUE") + " ; Show Velar");
}

void CBarCorVel::DeepSkyToggle(const CString& part, BOOL visible)
{
    // The visible argument is the state before the command, taken by the callers from a cached
    // flag; the opposite is sent.
    if (!m_pCorVel) return;
    if (visible) {
        m_pCorVel->Doit("DeepSky." + part + ".Visible = FALSE");
    } else {
        // The part is switched on as a whole first and the unwanted kinds are then hidden one by
        // one; in the other order the general statement would come after the exceptions. With
        // m_bDeepSkyKind[2] FALSE and part "Mark", the loop sends "DeepSky.IC.Mark.Visible =
        // FALSE".
        m_pCorVel->Doit("DeepSky." + part + ".Visible = TRUE");
        for (int k = 0; k < 10; ++k)
            if (!m_bDeepSkyKind[k]) m_pCorVel->Doit(CString("DeepSky.") + kDeepSkyKinds[k] + "." + part + ".Visible = FALSE");
    }
    m_pCorVel->Doit("Show Velar");
}

void CBarCorVel::OnSelNbl()
{
    // Every kind starts as wanted, and stays so if there is no chart or no part is visible at all.
    for (BOOL& kind : m_bDeepSkyKind) kind = TRUE;
    if (!m_pCorVel) return;
    static const char* const kParts[] = {"Mark", "Name", "Number", "Magnitude"};
    BOOL any = FALSE;
    for (const char* part : kParts)
        if (m_pCorVel->Doit(CString("? DeepSky.") + part + ".Visible") == "TRUE") any = TRUE;
    // With all four parts off the kinds are not queried, so hiding the deep sky altogether does
    // not mark each kind as unwanted and leave DeepSkyToggle nothing to show later.
    if (!any) return;
    for (int k = 0; k < 10; ++k) {
        // One visible part is enough to keep a kind: if only its Name shows, the flag is TRUE and
        // the remaining parts are not asked for.
        BOOL on = FALSE;
        for (const char* part : kParts)
            if (m_pCorVel->Doit(CString("? DeepSky.") + kDeepSkyKinds[k] + "." + part + ".Visible") == "TRUE") {
                on = TRUE;
                break;
            }
        m_bDeepSkyKind[k] = on;
    }
}

void CBarCorVel::OnCorVelObjMagUp()
{
    if (!m_pCorVel) return;
    CString s;
    // The engine does the sum on its own value, so no limit is read or kept here: a minimum of 6.0
    // becomes 6.2 with "+= 0.200000". The two update calls follow the statement so that they run
    // on the new limit.
    s.Format("Star.AutoMagnitudeLimit.Minimum += %f", kMagnitudeStep);
    m_pCorVel->Doit(s);
    m_pCorVel->Doit("Show Velar");
    UpdateStarMag();
    UpdateCorVel();
}

void CBarCorVel::OnCorVelObjMagDown()
{
    if (!m_pCorVel) return;
    CString s;
    // The counterpart of OnCorVelObjMagUp with the same step, so one press of each cancels out.
    s.Format("Star.AutoMagnitudeLimit.Minimum -= %f", kMagnitudeStep);
    m_pCorVel->Doit(s);
    m_pCorVel->Doit("Show Velar");
    UpdateStarMag();
    UpdateCorVel();
}

void CBarCorVel::OnCorVelObjShowDaylight() { ObjToggle("SkyLight", TRUE); }
void CBarCorVel::OnCorVelObjShowConsline() { ConstellationToggle("Constellation.Line"); }
void CBarCorVel::OnCorVelObjShowConspict() { ConstellationToggle("Constellation.Boundary"); }
void CBarCorVel::OnCorVelObjShowConsname() { ConstellationToggle("Constellation.JapaneseName"); }
void CBarCorVel::OnCorVelObjShowStarname() { ObjToggle("Star.Name", TRUE); }
void CBarCorVel::OnCorVelObjShowPlanetname() { ObjToggle("Solar.Planet.Name", TRUE); }
// Unlike ObjToggle, the two deep-sky commands pass a cached flag as the present state.
void CBarCorVel::OnCorVelObjShowNebula() { DeepSkyToggle("Mark", m_bDeepSkyMark); }
void CBarCorVel::OnCorVelObjShowNebulaname() { DeepSkyToggle("Number", m_bDeepSkyName); }
void CBarCorVel::OnCorVelObjShowHrzgrid() { ObjToggle("CoordinatesLine.AltAzimuthGrid", TRUE); }
void CBarCorVel::OnCorVelObjShowEqtgrid() { ObjToggle("CoordinatesLine.EquatorialGrid", TRUE); }
void CBarCorVel::OnCorVelObjShowViewcircle() { ObjToggle("FieldOfView", TRUE); }
void CBarCorVel::OnCorVelObjShowPhotofield() { ObjToggle("AngleOfField", TRUE); }
void CBarCorVel::OnCorVelObjCenterPhotofield() { ToCenter("AngleOfField"); }
void CBarCorVel::OnCorVelObjShowMosaicfield() { ObjToggle("MosaicOfField", TRUE); }
void CBarCorVel::OnCorVelObjCenterMosaicfield() { ToCenter("MosaicOfField"); }

void CBarCorVel::OnCorVelObjShowMilkyway()
{
    ObjToggle("Milkyway", TRUE);
    ObjToggle("MagellanicCloud", TRUE);
}

void CBarCorVel::OnUpdateCorVelObjMag(CCmdUI* ui) { ui->SetCheck(0); }

void CBarCorVel::OnUpdateCorVelObjShow(CCmdUI* ui)
{
    // One handler serves all the layer items and tells them apart by command ID; an ID not listed
    // is left untouched.
    switch (ui->m_nID) {
    case ID_CORVEL_SHOW_DAYLIGHT:
        // Daylight can be chosen only in the Horizon coordinate with one of three projections:
        // Horizon with Gnomonic enables it, EquatorialDateMean with Zenithal greys it. The check
        // mark is set either way.
        ui->Enable(Same(m_strCoordinate, "Horizon") &&
                   (Same(m_strProjection, "Zenithal") || Same(m_strProjection, "Gnomonic") ||
                    Same(m_strProjection, "Planisphere")));
        ui->SetCheck(m_bSkyLight);
        break;
    case ID_CORVEL_SHOW_CONSLINE: ui->SetCheck(m_bConstellationLine); break;
    case ID_CORVEL_SHOW_CONSPICT: ui->SetCheck(m_bConstellationBoundary); break;
    case ID_CORVEL_SHOW_CONSNAME: ui->SetCheck(m_bConstellationName); break;
    case ID_CORVEL_SHOW_STARNAME: ui->SetCheck(m_bStarName); break;
    case ID_CORVEL_SHOW_PLANETNAME: ui->SetCheck(m_bPlanetName); break;
    case ID_CORVEL_SHOW_NEBULA: ui->SetCheck(m_bDeepSkyMark); break;
    case ID_CORVEL_SHOW_NEBULANAME: ui->SetCheck(m_bDeepSkyName); break;
    case ID_CORVEL_SHOW_MILKYWAY: ui->SetCheck(m_bMilkyWay); break;
    case ID_CORVEL_SHOW_HRZGRID: ui->SetCheck(m_bAltAzimuthGrid); break;
    case ID_CORVEL_SHOW_EQTGRID: ui->SetCheck(m_bEquatorialGrid); break;
    case ID_CORVEL_SHOW_VIEWCIRCLE: ui->SetCheck(m_bFieldOfView); break;
    case ID_CORVEL_SHOW_PHOTOFIELD: ui->SetCheck(m_bAngleOfField); break;
    case ID_CORVEL_SHOW_MOSAICFIELD: ui->SetCheck(m_bMosaicOfField); break;
    // A field can be centred only while it is shown.
    case ID_CORVEL_CENTER_PHOTOFIELD: ui->Enable(m_bAngleOfField); break;
    case ID_CORVEL_CENTER_MOSAICFIELD: ui->Enable(m_bMosaicOfField); break;
    default: break;
    }
}

void CBarCorVel::OnUpdateCorVelObjAdf(CCmdUI* ui)
{
    ui->Enable(IsShown());
    ui->SetCheck(0);
}

void CBarCorVel::OnUpdateCorVelObjSat(CCmdUI* ui)
{
    ui->Enable(IsShown() && !Same(m_strProjection, "SolarSystem") && !Same(m_strProjection, "SolarSystemOverLook"));
}

// ---- date, display mode, click meaning

void CBarCorVel::OnCorVelSetDate()
{
    // The command is a toggle, and IsWindow decides its direction, because the pointer can be set
    // while no dialog is open.
    if (m_pDlgDate && ::IsWindow(m_pDlgDate)) {
        m_pDlgDate->DestroyWindow();
        if (m_pBarSet) m_pBarSet->SetDate(0);
        return;
    }
    if (!m_pDlgDate) m_pDlgDate = new CDlgDate(this);
    m_pDlgDate->SetRealTime(m_pRealTime);
    m_pDlgDate->SetOwnCommand(ID_CORVEL_SET_DATE);
    if (m_pBarSet) m_pBarSet->SetDate(1);
    m_pDlgDate->SetstcDate(&m_wndStatus);
    // The dialog receives the addresses of the bar's own members, so the bar must outlive it, and
    // code that changes them while it is open has to call InitControls, as OnCorVelSetNow and
    // SetSiteZone do.
    m_pDlgDate->SetTimeSys(&m_nTimeSys, &m_dTimeSysZone);
    m_pDlgDate->SetBarDate(m_pBarSet ? m_pBarSet->GetDate() : nullptr);
    // A modeless window is made hidden: it shows once made.
    if (m_pDlgDate->Create(m_pCorVel)) m_pDlgDate->ShowWindow(SW_SHOW);
}

LRESULT CBarCorVel::OnReceiveDlgClose(WPARAM, LPARAM)
{
    // A close message that arrives after the window has gone does nothing.
    if (m_pDlgDate && ::IsWindow(m_pDlgDate)) m_pDlgDate->DestroyWindow();
    return 0;
}

void CBarCorVel::OnCorVelSetNow()
{
    if (!m_pCorVel) return;
    const double zone = FwAtof(m_pCorVel->Doit("? Time.Timezone"));
    // The zone is added to a UTC time, so the date and time fields read as local time at the
    // chart's site whatever zone the computer is set to. With zone 9, 12:00:00 UTC reads 21:00:00;
    // zone 5.5 adds 19800 seconds. The date rolls over with the hours.
    const QDateTime now = QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(AfxGetUnixTime() * 1000.0), Qt::UTC)
                              .addSecs(static_cast<qint64>(zone * 3600.0));
    CString s;
    s.Format("Time = LST(%d,%d,%d,%d,%d,%d, %f);Show Velar", now.date().year(), now.date().month(), now.date().day(),
             now.time().hour(), now.time().minute(), now.time().second(), zone);
    m_pCorVel->Doit(s);
    // The flag belongs to whoever lent the pointer, which may be null.
    if (m_pRealTime) *m_pRealTime = 1;
    m_nTimeSys = 0;
    m_dTimeSysZone = zone;
    if (m_pDlgDate && ::IsWindow(m_pDlgDate)) m_pDlgDate->InitControls();
}

void CBarCorVel::SetSiteZone(double zone)
{
    // The displayed zone follows the site only if it was still the site's own. With both at 9, a
    // new site zone of 10 moves both; a displayed zone of 0 would stay 0. The comparison needs the
    // old m_dTimeZone, so it must come before the assignment below.
    if (m_nTimeSys == 0 && m_dTimeSysZone == m_dTimeZone) m_dTimeSysZone = zone;
    m_dTimeZone = zone;
    if (m_pDlgDate && ::IsWindow(m_pDlgDate)) m_pDlgDate->InitControls();
}

void CBarCorVel::OnCorVelSetMode()
{
    DialogIn();
    CDlgMode dlg(m_pCorVel, nullptr, this);
    // The dialog edits copies, so cancelling leaves the members as they were.
    CString projection = m_strProjection;
    CString coordinate = m_strCoordinate;
    dlg.SetViewModeInfoPtr(&projection, &coordinate);
    if (dlg.DoModal() == IDOK) {
        m_strProjection = projection;
        m_strCoordinate = coordinate;
        ViewMode(projection, coordinate);
        UpdateCorVel();
    }
    // DialogOut pairs with DialogIn after OK and Cancel alike; an early return added between them
    // would break the pair.
    DialogOut();
}

void CBarCorVel::ViewMode(const CString& projection, const CString& coordinate)
{
    if (!m_pCorVel) return;
    m_pCorVel->Doit("View.Projection = " + projection);
    m_pCorVel->Doit("View.Coordinate = " + coordinate);
    SetScrollbarRange(projection, coordinate);
    // Only an angle above the maximum is changed: 120 with a maximum of 90 sends "View.Angle =
    // 90.000000". The redraw comes last, so projection, coordinate and angle appear together.
    if (m_dViewAngleMax < m_dViewAngle) {
        CString s;
        s.Format("View.Angle = %f", m_dViewAngleMax);
        m_pCorVel->Doit(s);
    }
    m_pCorVel->Doit("Show Velar");
}

void CBarCorVel::OnCorVelModeHrz()
{
    if (m_pBarSet) m_pBarSet->SetMode(CBarSet::MODE_HORIZON);
    ViewMode("Zenithal", "Horizon");
}

void CBarCorVel::OnCorVelModeEqt()
{
    if (m_pBarSet) m_pBarSet->SetMode(CBarSet::MODE_EQUATORIAL);
    ViewMode("Zenithal", "EquatorialDateMean");
}

void CBarCorVel::OnCorVelModePlns()
{
    if (m_pBarSet) m_pBarSet->SetMode(CBarSet::MODE_PLANISPHERE);
    ViewMode("Planisphere", "Horizon");
}

void CBarCorVel::OnCorVelCurNormal()
{
    // SetCur takes 1 for normal and 0 for measuring, and the two check handlers at the end read
    // the same value back through GetCur.
    if (m_pBarSet) m_pBarSet->SetCur(1);
    m_Cursor.SetMode(m_pCorVel, CChartCursor::MODE_NORMAL);
}

void CBarCorVel::OnCorVelCurMeasure()
{
    if (m_pBarSet) m_pBarSet->SetCur(0);
    m_Cursor.SetMode(m_pCorVel, CChartCursor::MODE_MEASURE);
}

void CBarCorVel::OnUpdateCorVelSetDate(CCmdUI* ui) { ui->SetCheck(m_pDlgDate && ::IsWindow(m_pDlgDate)); }

void CBarCorVel::OnUpdateCorVelSetMode(CCmdUI* ui)
{
    ui->Enable(IsShown());
    ui->SetCheck(0);
}

void CBarCorVel::OnUpdateCorVelMode(CCmdUI* ui)
{
    // At most one of the three items is checked, and none is when the chart uses another pairing.
    BOOL on = FALSE;
    switch (ui->m_nID) {
    case ID_CORVEL_MODE_HRZ: on = Same(m_strProjection, "Zenithal") && Same(m_strCoordinate, "Horizon"); break;
    case ID_CORVEL_MODE_EQT:
        on = Same(m_strProjection, "Zenithal") && Same(m_strCoordinate, "EquatorialDateMean");
        break;
    case ID_CORVEL_MODE_PLNS: on = Same(m_strProjection, "Planisphere") && Same(m_strCoordinate, "Horizon"); break;
    default: break;
    }
    ui->SetCheck(on);
}

// Without the toolbar, normal counts as the current click mode and measuring as off.
void CBarCorVel::OnUpdateCorVelCurNormal(CCmdUI* ui) { ui->SetCheck(m_pBarSet ? m_pBarSet->GetCur() : 1); }

void CBarCorVel::OnUpdateCorVelCurMeasure(CCmdUI* ui) { ui->SetCheck(m_pBarSet ? !m_pBarSet->GetCur() : 0); }
