/*
 * Looks up the library's texts and builds captions from them. The folder is registered during
 * static initialisation, ahead of ordinary lookups.
 */
#include "ImgStrings.h"

#include "Resources.h"

namespace {

// This library's res/ folder joins the resource search when the library is loaded.
const bool g_registered = [] {
    CResourceRegistry::Instance().RegisterLibrary("imgcore");
    return true;
}();

}  // namespace

CString ImgLoadString(UINT id)
{
    (void)g_registered;
    return AfxLoadString(id);
}

CString PlaneText(UINT plain, UINT withPlane, int planeNumber, int pass)
{
    CString text;
    // Plane numbers count from 1; 0 or less selects the plain text, and a pass of 0 or less is
    // left out.
    if (planeNumber > 0) {
        if (pass > 0)
            text.Format(ImgLoadString(withPlane), planeNumber, pass);
        else
            text.Format(ImgLoadString(withPlane), planeNumber);
    } else if (pass > 0) {
        text.Format(ImgLoadString(plain), pass);
    } else {
        text = ImgLoadString(plain);
    }
    return text;
}
