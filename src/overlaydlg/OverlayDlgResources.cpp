/*
 * Registers the resources of the overlay dialogs under the name "overlaydlg".
 */
#include "Resources.h"

AFX_REGISTER_RESOURCES("overlaydlg")
