/*
 * Loads a registry section and value name from string resources and reads or writes the window's
 * placement under them; with a null window or an empty name either call does nothing.
 */
#include "ChartDlgPlacement.h"

#include "FwString.h"
#include "Registry.h"
#include "Resources.h"
#include "Wnd.h"

AFX_REGISTER_RESOURCES("chartdlg")

void ChartDlgRestorePlacement(CWnd* wnd, UINT sectionId, UINT valueId)
{
    const CString section = AfxLoadString(sectionId), value = AfxLoadString(valueId);
    if (wnd && !section.IsEmpty() && !value.IsEmpty()) CRegistry::Read(section, value, wnd);
}

void ChartDlgStorePlacement(CWnd* wnd, UINT sectionId, UINT valueId)
{
    const CString section = AfxLoadString(sectionId), value = AfxLoadString(valueId);
    if (wnd && !section.IsEmpty() && !value.IsEmpty()) CRegistry::Write(section, value, wnd);
}
