#include "GuideDlgStrings.h"

#include "Resources.h"

namespace {

// This library's res/ folder joins the resource search when the library is loaded.
const bool g_registered = [] {
    CResourceRegistry::Instance().RegisterLibrary("guidedlg");
    return true;
}();

}  // namespace

CString GuideDlgString(UINT id)
{
    (void)g_registered;
    return AfxLoadString(id);
}
