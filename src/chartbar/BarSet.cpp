/*
 * Ticks and enables the settings buttons from flags kept in the bar. The setters in the header
 * change a flag, and the next update pass shows it through the handlers here. The date, site and
 * click-mode buttons are enabled at all times, while the mode buttons depend on m_nEnable.
 */
#include "BarSet.h"

#include "ChartCommandIds.h"
#include "CmdTarget.h"
#include "MDIFrame.h"

IMPLEMENT_DYNAMIC(CBarSet, CVelToolBar)

BEGIN_MESSAGE_MAP(CBarSet, CVelToolBar)
    ON_UPDATE_COMMAND_UI(ID_CORVEL_SET_DATE, OnUpdateSetDate)
    ON_UPDATE_COMMAND_UI(ID_CORVEL_SET_NOW, OnUpdateSetNow)
    ON_UPDATE_COMMAND_UI(ID_CORVEL_SET_OBS, OnUpdateSetObs)
    ON_UPDATE_COMMAND_UI(ID_CORVEL_CUR_NORMAL, OnUpdateCurNormal)
    ON_UPDATE_COMMAND_UI(ID_CORVEL_CUR_MEASURE, OnUpdateCurMeasure)
    ON_UPDATE_COMMAND_UI(ID_CORVEL_MODE_HRZ, OnUpdateModeHRZ)
    ON_UPDATE_COMMAND_UI(ID_CORVEL_MODE_EQT, OnUpdateModeEQT)
    ON_UPDATE_COMMAND_UI(ID_CORVEL_MODE_PLNS, OnUpdateModePLNS)
END_MESSAGE_MAP()

BOOL CBarSet::Create(CFrameWnd* frame) { return CreateFrameBar(frame, IDR_BARSET, IDS_TITLE); }

void CBarSet::OnUpdateSetDate(CCmdUI* ui)
{
    ui->Enable(TRUE);
    ui->SetCheck(m_nDate ? 1 : 0);
}

void CBarSet::OnUpdateSetNow(CCmdUI* ui) { ui->Enable(TRUE); }

void CBarSet::OnUpdateSetObs(CCmdUI* ui)
{
    ui->Enable(TRUE);
    ui->SetCheck(m_nObs ? 1 : 0);
}

void CBarSet::OnUpdateCurNormal(CCmdUI* ui)
{
    ui->Enable(TRUE);
    // One flag serves both click-mode buttons: 1 ticks this one and 0 ticks the measuring one.
    ui->SetCheck(m_nCur ? 1 : 0);
}

void CBarSet::OnUpdateCurMeasure(CCmdUI* ui)
{
    ui->Enable(TRUE);
    ui->SetCheck(m_nCur ? 0 : 1);
}

void CBarSet::OnUpdateModeHRZ(CCmdUI* ui)
{
    ui->Enable(m_nEnable);
    // MODE_OTHER matches none of the three mode buttons, so all of them are then unticked.
    ui->SetCheck(m_nMode == MODE_HORIZON);
}

void CBarSet::OnUpdateModeEQT(CCmdUI* ui)
{
    ui->Enable(m_nEnable);
    ui->SetCheck(m_nMode == MODE_EQUATORIAL);
}

void CBarSet::OnUpdateModePLNS(CCmdUI* ui)
{
    ui->Enable(m_nEnable);
    ui->SetCheck(m_nMode == MODE_PLANISPHERE);
}
