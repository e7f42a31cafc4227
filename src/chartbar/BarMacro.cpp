/*
 * Enables the macro buttons and the macro dialog's button together from one public flag,
 * m_nEnable, which starts at 1.
 */
#include "BarMacro.h"

#include "ChartCommandIds.h"
#include "CmdTarget.h"
#include "MDIFrame.h"

IMPLEMENT_DYNAMIC(CBarMacro, CVelToolBar)

BEGIN_MESSAGE_MAP(CBarMacro, CVelToolBar)
    ON_UPDATE_COMMAND_UI_RANGE(ID_CORVEL_MACRO_01, ID_CORVEL_MACRO_03, OnUpdateMacro)
    ON_UPDATE_COMMAND_UI(ID_CORVEL_DLG_MACRO, OnUpdateMacro)
END_MESSAGE_MAP()

BOOL CBarMacro::Create(CFrameWnd* frame) { return CreateFrameBar(frame, IDR_BARMACRO, IDS_TITLE); }

void CBarMacro::OnUpdateMacro(CCmdUI* ui) { ui->Enable(m_nEnable); }
