// The kit's sample template: one themed control of each kind, drawn by the window gallery in both looks
// and driven by the kit's tests.
#include "DialogTemplates.h"
#include "ui_24900_VelSample.h"

AFX_DIALOG_TEMPLATE(24900, Dlg24900)
