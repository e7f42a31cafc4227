/*
 * Enables the tool buttons through m_nEnable and shows the search and day's-data buttons as
 * pressed from their flags.
 */
#include "BarTool.h"

#include "ChartCommandIds.h"
#include "CmdTarget.h"
#include "MDIFrame.h"

IMPLEMENT_DYNAMIC(CBarTool, CVelToolBar)

BEGIN_MESSAGE_MAP(CBarTool, CVelToolBar)
    ON_UPDATE_COMMAND_UI(ID_CORVEL_TOOL_FIND, OnUpdateToolFind)
    ON_UPDATE_COMMAND_UI(ID_CORVEL_TOOL_TODAY, OnUpdateToolToday)
    ON_UPDATE_COMMAND_UI(ID_CORVEL_TOOL_INIT, OnUpdateToolInit)
END_MESSAGE_MAP()

BOOL CBarTool::Create(CFrameWnd* frame)
{
    // m_nEnable starts at 0 and is set only after creation succeeds, so a failed bar keeps its
    // buttons disabled.
    if (!CreateFrameBar(frame, IDR_BARTOOL, IDS_TITLE)) return FALSE;
    m_nEnable = 1;
    return TRUE;
}

void CBarTool::OnUpdateToolFind(CCmdUI* ui)
{
    ui->Enable(m_nEnable);
    ui->SetCheck(m_nFind ? 1 : 0);
}

void CBarTool::OnUpdateToolToday(CCmdUI* ui)
{
    ui->Enable(m_nEnable);
    ui->SetCheck(m_nToday ? 1 : 0);
}

void CBarTool::OnUpdateToolInit(CCmdUI* ui) { ui->Enable(m_nEnable); }
