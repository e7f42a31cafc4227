/*
 * Tells a file's type from its name and decides where a file error goes: into a message box or,
 * while a quiet call runs on this thread, into a variable of that call. The quiet variants point
 * t_quietError at a local code, run the ordinary read or write, and then put the former pointer
 * back. ReportFileError looks at that pointer, so the ordinary paths need no extra argument for
 * it.
 */
#include "VelImageIO.h"

#include <cctype>
#include <cstring>

#include "App.h"
#include "FileioMsg.h"
#include "Fits.h"
#include "MsgBox.h"
#include "ReadParam.h"
#include "Registry.h"

CVelImageIO::~CVelImageIO() = default;

namespace {

bool EqualsNoCase(const CString& a, const char* b)
{
    return a.CompareNoCase(b) == 0;
}

}  // namespace

int CVelImageIO::GetFileType(const char* name)
{
    if (!name) return IMGFILE_NONE;
    const CString text = name;
    // The pseudo names hold no '.', so they must be compared whole before the search for an
    // extension.
    if (EqualsNoCase(text, "CLIPBOARD:")) return IMGFILE_CLIPBOARD;
    if (EqualsNoCase(text, "CCD:")) return IMGFILE_CCD;
    const int dot = text.ReverseFind('.');
    if (dot < 0) return IMGFILE_NONE;
    const CString ext = text.Mid(dot + 1);
    if (EqualsNoCase(ext, "BMP")) return IMGFILE_BMP;
    if (EqualsNoCase(ext, "DIB")) return IMGFILE_DIB;
    if (EqualsNoCase(ext, "FIT") || EqualsNoCase(ext, "FITS") || EqualsNoCase(ext, "FTS")) return IMGFILE_FITS;
    if (IsSbigType(ext)) return IMGFILE_SBIG;
    if (EqualsNoCase(ext, "TIF") || EqualsNoCase(ext, "TIFF")) return IMGFILE_TIFF;
    if (EqualsNoCase(ext, "JPG") || EqualsNoCase(ext, "JPEG")) return IMGFILE_JPEG;
    if (EqualsNoCase(ext, "PNG")) return IMGFILE_PNG;
    // The extension CCD means a Bitran file; only the whole name "CCD:" with its colon means the
    // camera.
    if (EqualsNoCase(ext, "CCD") || EqualsNoCase(ext, "DRK") || EqualsNoCase(ext, "FLT") || EqualsNoCase(ext, "FDK"))
        return IMGFILE_BITRAN;
    return IMGFILE_NONE;
}

// "ST7", "sbig" and "001" pass, while "7a" fails at its letter. "2K" needs a test of its own
// because the digit loop would refuse the K.
int CVelImageIO::IsSbigType(const CString& extension)
{
    const int length = extension.GetLength();
    if (extension.Left(2).CompareNoCase("ST") == 0 && length >= 2) return 1;
    if (extension.Left(4).CompareNoCase("SBIG") == 0 && length >= 4) return 1;
    if (length == 2 && extension.CompareNoCase("2K") == 0) return 1;
    if (length == 1 && std::strchr("RrGgBb", extension[0])) return 1;
    // Without this an empty extension would run through the digit loop untested and count as SBIG.
    if (length < 1) return 0;
    for (int i = 0; i < length; ++i)
        if (!std::isdigit(static_cast<unsigned char>(extension[i]))) return 0;
    return 1;
}

int CVelImageIO::IsFileFormatSaveable(int type)
{
    switch (type) {
    case IMGFILE_BMP:
    case IMGFILE_FITS:
    case IMGFILE_SBIG:
    case IMGFILE_TIFF:
    case IMGFILE_JPEG:
    case 7:
    case IMGFILE_PNG:
        return 1;
    default:
        return 0;
    }
}

int CVelImageIO::GetAutoLevel()
{
    int value = 1;
    CRegistry::Read("General", "AutoLevelOnOpen", 1, &value, 0);
    return value;
}

namespace {
// Where a quiet write on this thread collects its error code instead of showing a box.
thread_local int* t_quietError = nullptr;
}  // namespace

int CVelImageIO::WriteImageFileQuiet(CVelImage* image, const char* path, int* errorCode, int type)
{
    int code = 0;
    // Kept so that a quiet call made inside another one hands the outer call its pointer back.
    int* const outer = t_quietError;
    t_quietError = &code;
    const int result = WriteImageFile(image, path, 0, type);
    t_quietError = outer;
    if (!result && code == 0) code = 10;  // failed without naming a cause: a write error
    if (errorCode) *errorCode = result ? 0 : code;
    return result;
}

int CVelImageIO::ReadFileQuiet(CVelImage* image, CString path, CReadParam* param, int bits, int* autoLevel,
                               int* errorCode, int* refusedWidth, int* refusedHeight)
{
    int code = 0;
    int* const outer = t_quietError;
    t_quietError = &code;
    const int result = ReadFile(image, path, param, bits, autoLevel);
    t_quietError = outer;
    if (!result && code == 0) code = 22;  // failed without naming a cause: nothing more to say
    // A read can succeed after an error was reported, for example when a Bitran frame's dark could
    // not be subtracted; the caller still receives 0 then.
    if (errorCode) *errorCode = result ? 0 : code;
    int w = 0, h = 0;
    // Code 6 can come from other formats as well; for those both sizes stay 0.
    if (!result && code == 6 && param &&
        (param->GetFileType() == IMGFILE_FITS || param->GetFileType() == IMGFILE_FITS_UNSIGNED))
        CFits::GetRefusedSize(&w, &h);
    if (refusedWidth) *refusedWidth = w;
    if (refusedHeight) *refusedHeight = h;
    return result;
}

void CVelImageIO::ReportFileError(int code, const char* path)
{
    if (t_quietError) {
        // The first code reported is kept, and later ones do not replace it.
        if (*t_quietError == 0) *t_quietError = code;
        return;
    }
    FileioMsgBox(AfxGetMainWnd(), code, AfxGetAppName(), path ? path : "", MB_ICONEXCLAMATION);
}
