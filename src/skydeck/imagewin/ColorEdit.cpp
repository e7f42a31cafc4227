#include "ColorEdit.h"

#include "Dc.h"
#include "OwnerDraw.h"
#include "SysColors.h"

BEGIN_MESSAGE_MAP(CColorEdit, CEdit)
    ON_WM_CTLCOLOR()
END_MESSAGE_MAP()

BOOL CColorEdit::Attach(UINT id, CWnd* parent, int sysColour)
{
    m_nSysColour = sysColour;
    m_BackColour = GetSysColor(sysColour);
    m_TextColour = GetSysColor(COLOR_WINDOWTEXT);
    m_Brush.DeleteObject();
    m_Brush.CreateSolidBrush(m_BackColour);
    if (!SubclassDlgItem(id, parent)) return FALSE;
    AfxApplyControlColors(this);
    return TRUE;
}

void CColorEdit::SetTextColour(COLORREF colour, BOOL repaint)
{
    m_TextColour = colour;
    if (repaint && GetWidget()) {
        AfxApplyControlColors(this);
        Invalidate(TRUE);
    }
}

CBrush* CColorEdit::OnCtlColor(CDC* dc, CWnd* control, UINT kind)
{
    (void)control;
    (void)kind;
    const COLORREF back = GetSysColor(m_nSysColour);
    if (back != m_BackColour || !m_Brush.IsCreated()) {
        m_BackColour = back;
        m_Brush.DeleteObject();
        m_Brush.CreateSolidBrush(back);
    }
    dc->SetTextColor(m_TextColour);
    dc->SetBkColor(m_BackColour);
    return &m_Brush;
}
