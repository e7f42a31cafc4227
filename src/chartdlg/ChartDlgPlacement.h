// Window placements of the chart dialogs, stored under a section and value named by string ids.
#pragma once

#include "WinTypes.h"

class CWnd;

void ChartDlgRestorePlacement(CWnd* wnd, UINT sectionId, UINT valueId);
void ChartDlgStorePlacement(CWnd* wnd, UINT sectionId, UINT valueId);
