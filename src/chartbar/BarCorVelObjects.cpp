// The chart's object settings commands: each opens its settings dialog on the bar's engine, modal over the
// bar (the comet and minor-planet list without a parent window).
#include "BarCorVel.h"
#include "CmdTarget.h"
#include "CometDialog.h"
#include "DlgASat.h"
#include "DlgCons.h"
#include "DlgEtc.h"
#include "DlgGrid.h"
#include "DlgMw.h"
#include "DlgNbl.h"
#include "DlgPlanet.h"
#include "DlgSat.h"
#include "DlgStar.h"
#include "DlgSun.h"
#include "DlgVcircle.h"
#include "MiscDlg.h"

namespace {

// Opens the settings dialogs modally on the bar's chart engine, each between DialogIn and
// DialogOut. RunSettings serves the dialog classes that share one constructor form and returns the
// DoModal result, which most commands ignore. The star and nebula commands act on IDOK, because
// the bar keeps values that those dialogs can change.
template <class Dialog>
INT_PTR RunSettings(CCorVelEx* chart, CWnd* bar)
{
    Dialog dialog(chart, nullptr, bar);
    return dialog.DoModal();
}

}  // namespace

void CBarCorVel::OnCorVelObjStar()
{
    DialogIn();
    // The dialog writes through this address, so the variable is declared before the dialog and
    // outlives it. It stays 0 unless the dialog sets it.
    int extended = 0;
    CDlgStar dialog(m_pCorVel, nullptr, this);
    dialog.SetExtDataInfoPtr(&extended);
    if (dialog.DoModal() == IDOK) {
        // Extended star data asks where its catalogue files are, as at start-up.
        if (extended) SetEngineCatalogs(TRUE);
        // Cancelling skips the refresh.
        UpdateStarMag();
        UpdateCorVel();
    }
    DialogOut();
}

void CBarCorVel::OnCorVelObjNebula()
{
    DialogIn();
    // After OK the wanted kinds are read back from the engine, so that DeepSkyToggle later hides
    // the right ones.
    if (RunSettings<CDlgNbl>(m_pCorVel, this) == IDOK) OnSelNbl();
    DialogOut();
}

void CBarCorVel::OnCorVelObjCons() { DialogIn(); RunSettings<CDlgCons>(m_pCorVel, this); DialogOut(); }
void CBarCorVel::OnCorVelObjMilkyway() { DialogIn(); RunSettings<CDlgMw>(m_pCorVel, this); DialogOut(); }
void CBarCorVel::OnCorVelObjSun() { DialogIn(); RunSettings<CDlgSun>(m_pCorVel, this); DialogOut(); }
void CBarCorVel::OnCorVelObjPlanet() { DialogIn(); RunSettings<CDlgPlanet>(m_pCorVel, this); DialogOut(); }
void CBarCorVel::OnCorVelObjSat() { DialogIn(); RunSettings<CDlgSat>(m_pCorVel, this); DialogOut(); }
void CBarCorVel::OnCorVelObjEtc() { DialogIn(); RunSettings<CDlgEtc>(m_pCorVel, this); DialogOut(); }
void CBarCorVel::OnCorVelObjAdf() { DialogIn(); RunSettings<CMiscDlg>(m_pCorVel, this); DialogOut(); }
void CBarCorVel::OnCorVelObjASat() { DialogIn(); RunSettings<CDlgASat>(m_pCorVel, this); DialogOut(); }
void CBarCorVel::OnCorVelObjGrid() { DialogIn(); RunSettings<CDlgGrid>(m_pCorVel, this); DialogOut(); }
void CBarCorVel::OnCorVelObjViewcircle() { DialogIn(); RunSettings<CDlgVcircle>(m_pCorVel, this); DialogOut(); }

void CBarCorVel::OnCorVelObjComet()
{
    DialogIn();
    // The first argument is the only difference between the two list commands: 1 here for comets,
    // 0 for minor planets.
    CCometDialog dialog(1, m_pCorVel, nullptr, nullptr);
    dialog.DoModal();
    DialogOut();
}

void CBarCorVel::OnCorVelObjAsteroid()
{
    DialogIn();
    CCometDialog dialog(0, m_pCorVel, nullptr, nullptr);
    dialog.DoModal();
    DialogOut();
}
