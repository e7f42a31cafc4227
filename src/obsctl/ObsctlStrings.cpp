/*
 * Registers the "obsctl" resources and looks their texts up by id.
 */
#include "ObsctlStrings.h"

#include "Resources.h"

AFX_REGISTER_RESOURCES("obsctl")

CString ObsctlString(UINT id)
{
    return AfxLoadString(id);
}
