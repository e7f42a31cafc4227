// The dialog templates of the search and today's data.
#include "DialogTemplates.h"
#include "ui_15000_FindDlg.h"
#include "ui_15010_DlgBelowHorizon.h"
#include "ui_15020_DlgToday.h"

AFX_DIALOG_TEMPLATE(15000, Dlg15000)
AFX_DIALOG_TEMPLATE(15010, Dlg15010)
AFX_DIALOG_TEMPLATE(15020, Dlg15020)
