// The chart bar's commands that bring an object into view: the object search, the search bar, centring
// and keeping centred the clicked object, the day's data and the chart's re-initialisation. Every object
// put into a statement here is checked to be an object reference first; one that is not is not sent.
#include "BarCorVel.h"

#include "ChartBarLog.h"
#include "ChartQuote.h"
#include "CmdTarget.h"
#include "DlgToday.h"
#include "FindDlg.h"
#include "MsgBox.h"
#include "Resources.h"

namespace {

constexpr UINT IDS_NOT_AN_OBJECT = 2602;

// An object put into a statement must be a plain reference; the user is told of one that is not.
BOOL IsObjectRef(const CString& object)
{
    if (chart::ChartIsObjectRef(object.GetString())) return TRUE;
    qCWarning(chartBarLog) << "not sent: not an object reference:" << object.GetString();
    CString message;
    message.Format(AfxLoadString(IDS_NOT_AN_OBJECT), object.GetString());
    AfxMessageBox(message, MB_OK | MB_ICONINFORMATION);
    return FALSE;
}

}  // namespace

BOOL CBarCorVel::SelectClickObject(const CString& object)
{
    if (!m_pCorVel || object.IsEmpty() || !IsObjectRef(object)) return FALSE;
    m_pCorVel->Doit("ClickData.Object = " + object);
    OnCorVelClickData(object);
    m_pCorVel->Doit("Show Velar");
    return TRUE;
}

void CBarCorVel::OnCorVelToolFind()
{
    DialogIn();
    CFindDlg dlg(m_pCorVel, this);
    if (m_pBarTool) m_pBarTool->SetToolFind(1);
    dlg.DoModal();
    SelectClickObject(dlg.GetCorVelObject());
    if (m_pBarTool) m_pBarTool->SetToolFind(0);
    DialogOut();
}

void CBarCorVel::OnCorVelToolToday()
{
    CDlgToday dlg(m_pCorVel, this);
    dlg.DoModal();
}

void CBarCorVel::OnCorVelToolInit()
{
    if (!m_pCorVel) return;
    InitFullCorVel(FALSE);
    UpdateViewAngle();
    UpdateStarMag();
    UpdateCorVel();
}

void CBarCorVel::OnCorVelClickDataLook()
{
    if (!m_pCorVel || m_strClickObject.IsEmpty() || !IsObjectRef(m_strClickObject)) return;
    m_pCorVel->Doit("View.StraightTheHorizon = FALSE; View.Center.Track = FALSE; View.Center = " + m_strClickObject +
                    " ; show velar");
}

void CBarCorVel::OnCorVelClickDataTrack()
{
    if (!m_pCorVel) return;
    if (m_bCenterTrack) {
        m_pCorVel->Doit("view.center.track = false ; show velar");
        m_bCenterTrack = FALSE;
        return;
    }
    if (m_strClickObject.IsEmpty() || !IsObjectRef(m_strClickObject)) return;
    if (m_strClickObject.Left(8).CompareNoCase("Star.Xno") == 0) {
        // A star of an extension catalogue: the chart keeps its fixed position in the centre.
        const CString ra = m_pCorVel->Doit("? " + m_strClickObject + ".position.RA");
        const CString dec = m_pCorVel->Doit("? " + m_strClickObject + ".position.DEC");
        CString centre;
        centre.Format("Equatorial(%s,%s)", ra.GetString(), dec.GetString());
        if (!IsObjectRef(centre)) return;
        m_pCorVel->Doit("view.center = " + centre + " ; view.center.track = true ; show velar");
    } else {
        m_pCorVel->Doit("view.center = " + m_strClickObject + " ; view.center.track = true ; show velar");
    }
    m_bCenterTrack = TRUE;
}

void CBarCorVel::OnUpdateCorVelTool(CCmdUI* ui)
{
    ui->Enable(IsShown());
    ui->SetCheck(0);
}

void CBarCorVel::OnUpdateCorVelClickDataTrack(CCmdUI* ui) { ui->SetCheck(m_bCenterTrack); }

void CBarCorVel::OnBtnSearch()
{
    if (!::IsWindow(&m_wndSearch)) return;
    m_wndSearch.Search();
    const CString found = m_wndSearch.GetFoundObject();
    if (!found.IsEmpty()) SelectClickObject(found);
}
