#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <new>
#include <string>

#include "App.h"
#include "FwException.h"
#include "Bitran.h"
#include "CatFrameSource.h"
#include "Bmp.h"
#include "Fits.h"
#include "ImageRows.h"
#include "ImgioStrings.h"
#include "Jpeg.h"
#include "Png.h"
#include "Sbig.h"
#include "Tiff.h"
#include "VelClipboard.h"
#include "VelImage.h"
#include "VelImageIO.h"
#include "WorkPool.h"

namespace {

// A reused image must not carry cards, camera fields or read-with fields of its last file into the next.
void ResetImage(CVelImage* image)
{
    image->Empty();
    image->GetFitsHeader().RemoveAll();
    image->SetOwnLevel(0);
    image->SetSaveableFormat(0);
    image->SetSaveableFile(0);
    image->SetOrgFileName("");
    image->SetOrgFileFormat("");
    image->SetOrgBitsPixel(0);
    image->SetOrgPlanes(0);
    image->SetCameraMaker("");
    image->SetCameraModel("");
    image->SetExposureShutterSpeed("");
    image->SetExposureFNumber("");
}

std::string WithSlashes(const char* path)
{
    std::string p = path ? path : "";
    std::replace(p.begin(), p.end(), '\\', '/');
    return p;
}

// A Bitran frame names its own dark and flat frames. Only a regular file directly in the light frame's own
// folder is opened: a name reaching elsewhere (an absolute path, "..", a subfolder) or a device or pipe that
// could block the read is refused.
bool IsBesideFrame(const char* framePath, const char* calibrationPath)
{
    const std::string frame = WithSlashes(framePath);
    const std::string calibration = WithSlashes(calibrationPath);
    const auto slash = frame.rfind('/');
    const std::string folder = slash == std::string::npos ? std::string() : frame.substr(0, slash + 1);
    if (calibration.compare(0, folder.size(), folder) != 0) return false;
    const std::string name = calibration.substr(folder.size());
    if (name.empty() || name == "." || name == ".." || name.find('/') != std::string::npos) return false;
    struct stat st {};
    return ::stat(calibration.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// The last frame of the controller's active camera. 4 without a controller.
int ReadCcd(CVelImage* image, CCatFrameSource* cat, HWND window)
{
    if (!cat) return 4;
    return cat->ReadActiveFrame(image, window, IoLoadString(IDS_IO_FROM_CAMERA), IoLoadString(IDS_IO_CONVERTING));
}

}  // namespace

int CVelImageIO::ReadFile(CVelImage* image, CString path, CReadParam* param, int bits, int* autoLevel)
{
    if (!image || !param) return 0;
    image->Init();
    if (!ReadImageFile(image, path, param)) return 0;
    if (!ChangeBits(image, bits)) {
        ReportFileError(6, "");
        return 0;
    }
    if (autoLevel) *autoLevel = GetAutoLevel();
    return 1;
}

int CVelImageIO::ReadImageFile(CVelImage* image, const char* path, CReadParam* param)
{
    if (!image || !param) return 0;
    ResetImage(image);
    HWND window = AfxGetMainWnd();
    const CString reading = IoLoadString(IDS_IO_READING);
    int code = 12;
    try {
        switch (param->GetFileType()) {
        case IMGFILE_BMP:
        case IMGFILE_DIB: code = CBmp::Read(image, path, window, reading); break;
        case IMGFILE_FITS: code = CFits::Read(image, path, 1, window, reading); break;
        case IMGFILE_FITS_UNSIGNED: code = CFits::Read(image, path, 0, window, reading); break;
        case IMGFILE_SBIG: code = CSbig::Read(image, path, window, reading); break;
        case IMGFILE_TIFF: code = CTiff::Read(image, path, window, reading); break;
        case IMGFILE_JPEG: code = CJpeg::Read(image, path, window, reading); break;
        case IMGFILE_PNG: code = CPng::Read(image, path, window, reading); break;
        case IMGFILE_CLIPBOARD: code = CVelClipboard::Read(image, window, IoLoadString(IDS_IO_FROM_CLIPBOARD)); break;
        case IMGFILE_BITRAN: {
            CBitranParam bitran;
            code = CBitran::Read(image, path, &bitran, window, reading);
            if (code) break;
            if (!bitran.GetDrkFileName().IsEmpty())
                BitranDarkClb(image, bitran.GetDrkFileName(), bitran.GetDrkConvert());
            int flatCorrected = 0;
            if (!bitran.GetFltFileName().IsEmpty())
                flatCorrected = BitranFlatClb(image, bitran.GetFltFileName(), bitran.GetFltConvert(),
                                              bitran.GetFdkFileName(), bitran.GetFdkConvert());
            code = CBitran::Conversion(image, &bitran, window, IoLoadString(IDS_IO_CONVERTING));
            if (!code && flatCorrected && GetAutoLevel()) image->SetOwnLevel(0);
            break;
        }
        case IMGFILE_CCD: code = ReadCcd(image, param->GetpCat(), window); break;
        default: code = 12; break;
        }
    } catch (CMemoryException* e) {
        e->Delete();
        code = 6;
    } catch (const std::bad_alloc&) {
        code = 6;
    }
    if (code == 0) return 1;
    if (code != 22) ReportFileError(code, path);
    return 0;
}

int CVelImageIO::ChangeBits(CVelImage* image, int bits) { return ConvertImageBits(image, bits); }

// Subtracts the dark frame that a Bitran frame names. 1 when it was subtracted; 0 when it could not be,
// after telling the user why (a frame left uncalibrated must not pass for a calibrated one).
int CVelImageIO::BitranDarkClb(CVelImage* image, const char* darkPath, int darkConvert)
{
    HWND window = AfxGetMainWnd();
    if (!IsBesideFrame(image->GetOrgFileName(), darkPath)) {
        ReportFileError(3, darkPath);
        return 0;
    }
    std::unique_ptr<CVelImage> dark(new (std::nothrow) CVelImage);
    if (!dark) {
        ReportFileError(6, darkPath);
        return 0;
    }
    const CString text = IoLoadString(IDS_IO_READING_DARK);
    if (const int code = CBitran::Read(dark.get(), darkPath, window, text)) {
        ReportFileError(code, darkPath);
        return 0;
    }
    if (const int code = CBitran::DlkFltCorrection(image, darkConvert, window, text)) {
        ReportFileError(code, darkPath);
        return 0;
    }
    // The calibration works on float samples.
    if (!ChangeBits(image, -32) || !ChangeBits(dark.get(), -32)) {
        ReportFileError(6, darkPath);
        return 0;
    }
    image->SetProgressHandle(window);
    if (!image->DarkClbrtn(dark.get(), 1)) {
        ReportFileError(11, darkPath);  // smaller than the frame it should calibrate
        return 0;
    }
    return 1;
}

// Divides by the flat frame that a Bitran frame names, after the flat's own dark was subtracted. 1 when
// the image was flat-corrected; 0 when it was not, after telling the user why.
int CVelImageIO::BitranFlatClb(CVelImage* image, const char* flatPath, int flatConvert, const char* flatDarkPath,
                                int flatDarkConvert)
{
    HWND window = AfxGetMainWnd();
    if (!IsBesideFrame(image->GetOrgFileName(), flatPath)) {
        ReportFileError(3, flatPath);
        return 0;
    }
    std::unique_ptr<CVelImage> flat(new (std::nothrow) CVelImage);
    if (!flat) {
        ReportFileError(6, flatPath);
        return 0;
    }
    const CString text = IoLoadString(IDS_IO_READING_FLAT);
    if (const int code = CBitran::Read(flat.get(), flatPath, window, text)) {
        ReportFileError(code, flatPath);
        return 0;
    }
    if (const int code = CBitran::DlkFltCorrection(image, flatConvert, window, text)) {
        ReportFileError(code, flatPath);
        return 0;
    }
    // A flat whose dark cannot be subtracted would calibrate wrongly: it is left out (and reported).
    if (flatDarkPath && *flatDarkPath && !BitranDarkClb(flat.get(), flatDarkPath, flatDarkConvert)) return 0;
    if (!ChangeBits(image, -32) || !ChangeBits(flat.get(), -32)) {
        ReportFileError(6, flatPath);
        return 0;
    }
    image->SetProgressHandle(window);
    if (!image->FlatClbrtn(flat.get(), 1)) {
        ReportFileError(11, flatPath);
        return 0;
    }
    return 1;
}
