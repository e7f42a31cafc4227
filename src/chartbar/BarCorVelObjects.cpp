#include "BarCorVel.h"
#include "CmdTarget.h"
#include "CometDialog.h"

void CBarCorVel::OnCorVelObjComet()
{
    DialogIn();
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

void CBarCorVel::OnUpdateCorVelObjAdf(CCmdUI* ui)
{
    ui->Enable(GetSafeHwnd() && IsWindowVisible());
    ui->SetCheck(0);
}
