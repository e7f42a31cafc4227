/*
 * Looks a text up by id in the string tables, then among four built-in texts; an id found in
 * neither gives an empty string.
 */
#include "JpegStrings.h"

#include "Resources.h"

AFX_REGISTER_RESOURCES("jpegio")

CString JpegLoadString(UINT id)
{
    if (CString text = AfxLoadString(id); !text.IsEmpty()) return text;
    switch (id) {
    case IDS_JPEG_FORMAT: return "JPEG";
    case IDS_JPEG_FORMAT_PROGRESSIVE: return "JPEG (ﾌﾟﾛｸﾞﾚｯｼﾌﾞ)";
    case IDS_JPEG_FORMAT_EXIF: return "JPEG(Exif)";
    case IDS_JPEG_FORMAT_PROGRESSIVE_EXIF: return "JPEG(ﾌﾟﾛｸﾞﾚｯｼﾌﾞ,Exif)";
    default: return CString();
    }
}
