// The image input and output layer: file types by name, reading every format into float images, writing
// images in seven formats, and the file-error report shared by both.
//
// Results: 1 on success, 0 on failure. Every failure but a cancelled read has been shown to the user with
// FileioMsgBox (main window, the application's name, the path) before 0 comes back.
#pragma once

#include "FwObject.h"
#include "FwString.h"
#include "ReadParam.h"
#include "WinTypes.h"

class CImage;
class CVelImage;

// How a file is read or written (stored and passed as an int).
enum ImageFileType : int {
    IMGFILE_NONE = 0,
    IMGFILE_BMP = 1,
    IMGFILE_DIB = 2,             // read and written like BMP
    IMGFILE_FITS = 3,            // integer samples read as signed
    IMGFILE_SBIG = 4,
    IMGFILE_TIFF = 5,
    IMGFILE_JPEG = 6,
    // 7: counted as saveable; no reader, no writer, never produced by the name rules
    IMGFILE_BITRAN = 8,          // read only
    IMGFILE_PNG = 9,
    IMGFILE_FITS_UNSIGNED = 10,  // 16/32-bit integers read as unsigned; only set by a caller
    IMGFILE_CLIPBOARD = 11,      // the pseudo file name "CLIPBOARD:"
    IMGFILE_CCD = 12,            // the pseudo file name "CCD:": the active camera's last frame
};

class CVelImageIO : public CObject {
public:
    ~CVelImageIO() override;

    // ---- file types
    // By name, letter case ignored: "CLIPBOARD:" 11, "CCD:" 12, else by the text after the last '.':
    // BMP 1, DIB 2, FIT/FITS/FTS 3, an SBIG extension 4, TIF/TIFF 5, JPG/JPEG 6, PNG 9, CCD/DRK/FLT/FDK 8,
    // anything else (or no '.') 0.
    static int GetFileType(const char* name);
    // 1 for types 1, 3, 4, 5, 6, 7 and 9, else 0.
    static int IsFileFormatSaveable(int type);

    // ---- reading
    // Reads path into image as 32-bit floats with BSCALE and BZERO folded into the samples (bits: every
    // caller passes -32); *autoLevel receives GetAutoLevel() on success.
    static int ReadFile(CVelImage* image, CString path, CReadParam* param, int bits, int* autoLevel);
    // ReadFile without the file-error box: *errorCode receives the file-error code (0 on success), and for
    // an image refused as too large for memory (code 6) the width and height its file claims, when known.
    static int ReadFileQuiet(CVelImage* image, CString path, CReadParam* param, int bits, int* autoLevel,
                             int* errorCode, int* refusedWidth = nullptr, int* refusedHeight = nullptr);
    // Reads path into image in the file's own sample format, by the file type of param.
    static int ReadImageFile(CVelImage* image, const char* path, CReadParam* param);
    // "General"/"AutoLevelOnOpen" (default 1): whether images without own levels get automatic ones.
    static int GetAutoLevel();

    // ---- writing
    // Writes image under path in the format its name gives (BMP and DIB, FITS, SBIG, TIFF, JPEG, PNG, the
    // clipboard), or in the file type given (a temporary whose name must not look like an image file's).
    // Without the dialog the settings come from what the image remembers of the file it was read from (a
    // depth the target cannot hold becomes one it can) and from the registry.
    static int WriteImageFile(CVelImage* image, const char* path, int withDialog, int type = kTypeOfName);
    // The same write without the settings dialog and without the file-error box: a failure is left to the
    // caller, which receives its file-error code in *errorCode (0 on success). For writes that must not wait
    // for the user, such as frames arriving while a camera series runs.
    static int WriteImageFileQuiet(CVelImage* image, const char* path, int* errorCode, int type = kTypeOfName);
    static constexpr int kTypeOfName = -1;

    // ---- file dialogs (registry section "IO" remembers folders and filter indexes)
    // The open dialog; buffer receives "folder\0name\0[name\0...]\0". mode 10 opens FITS as unsigned;
    // withType offers one filter per type and *type receives the type of the chosen filter.
    static int GetOpenImageFileName(char* buffer, int length, int mode, int withType, int* type);
    // The save dialog; path gives the proposed name and folder and receives the chosen path, always
    // terminated within length bytes. preselect 0 leaves the file-type list without a selection.
    static int GetSaveImageFileName(char* path, int length, int preselect);
    // 0-based index of the first filter with a pattern "*.<extension>" (letter case ignored), -1 if none.
    static int GetFilterIndex(const char* filter, const char* extension);
    // The raw-file dialog for path; on OK param receives the sample layout.
    static int GetLoadRawParam(const char* path, CReadParam* param);

    // ---- paths ('/' separates folders; a backslash is taken as a separator as well)
    static int IsFileExist(const char* path);
    static int IsDirectoryExist(const char* path);
    static CString GetPathName(const char* path);      // the folder, without a trailing separator
    static CString GetBaseFileName(const char* path);  // name without extension
    static CString GetFileName(const char* path);      // name with extension
    static CString GetExtension(const char* path);     // ".ext", empty when none
    static CString SetExtension(const char* path, const char* extension);
    static CString GetParentDirectroy(const char* path);
    // Creates path and its missing parents; 0 when it fails or the folder already exists.
    static int CreateDirectoryA(const char* path);
    // Deletes the folder with everything in it. Refuses an empty path and the root; symbolic links inside
    // are removed as links, never followed.
    static int DeleteDirectory(const char* path);
    // 0 when name holds a double quote, *, /, :, <, >, ?, a backslash or |.
    static int IsValidFileName(const char* name);

    // ---- errors
    // FileioMsgBox(main window, code, application name, path, MB_ICONEXCLAMATION).
    static void ReportFileError(int code, const char* path);

private:
    CVelImageIO() = default;

    static int IsSbigType(const CString& extension);
    static int ChangeBits(CVelImage* image, int bits);
    static int BitranDarkClb(CVelImage* image, const char* darkPath, int darkConvert);
    static int BitranFlatClb(CVelImage* image, const char* flatPath, int flatConvert, const char* flatDarkPath,
                             int flatDarkConvert);

    static int WriteFitsFile(CImage* image, const char* path, int withDialog);
    static int WriteTiffFile(CVelImage* image, const char* path, int withDialog);
    static int WriteSbigFile(CVelImage* image, const char* path, int withDialog);
    static int WriteJpegFile(CVelImage* image, const char* path, int withDialog);
    static int WritePngFile(CVelImage* image, const char* path, int withDialog);
    static int WriteBmpFile(CVelImage* image, const char* path, int withDialog);
    static int WriteClipboard(CVelImage* image);
};
