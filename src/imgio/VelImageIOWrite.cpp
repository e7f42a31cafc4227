/*
 * Writes an image to a file of the chosen format or to the clipboard. WriteImageFile picks the
 * writer; each file writer settles its options, either from what the image remembers of its origin
 * or from a dialog whose answers are kept in the registry section "IO". The TIFF, JPEG, PNG, FITS
 * and SBIG writers then convert into a temporary image where the target needs it, so the caller's
 * pixels are not replaced. A nonzero code from the format class is reported and gives 0. After
 * success the FITS, TIFF, JPEG, PNG and BMP writers store the new origin with RecordFile, from
 * which a later save without a dialog starts.
 */
#include <algorithm>
#include <cmath>
#include <memory>
#include <new>

#include "App.h"
#include "Bmp.h"
#include "DlgChangeBits.h"
#include "DlgSaveBmp.h"
#include "DlgSaveFits.h"
#include "DlgSaveJpeg.h"
#include "DlgSavePng.h"
#include "DlgSaveSbig.h"
#include "DlgSaveTiff.h"
#include "FitsSixteenBit.h"
#include "FwException.h"
#include "Fits.h"
#include "ImgioStrings.h"
#include "Jpeg.h"
#include "MsgBox.h"
#include "Png.h"
#include "Registry.h"
#include "Sbig.h"
#include "Tiff.h"
#include "VelClipboard.h"
#include "VelImage.h"
#include "VelImageIO.h"

namespace {

constexpr const char* kIoWriteSection = "IO";

// Depths a writer without its dialog takes from the bits an image was read with. An image read from another
// format may remember a depth the target cannot hold (24 from a JPEG, 1 or 4 from a bitmap, 0 when it never
// came from a file); such a depth becomes the nearest one the format holds.
int FitsBitsFor(int readBits)
{
    switch (readBits) {
    case 8: case 16: case 32: case -32: case -64: return readBits;
    case 1: case 2: case 4: case 24: return 8;  // 8 bits per colour
    // 0 ends here too, so an image that never came from a file is written as floats and needs no
    // range test.
    default: return -32;
    }
}

int TiffBitsFor(int readBits)
{
    switch (readBits) {
    case 8: case 16: case -32: return readBits;
    case 1: case 2: case 4: case 24: return 8;
    default: return -32;  // 32-bit integers and doubles keep their values as floats
    }
}

int PngDepthFor(int readBits)
{
    // Only 16 keeps its depth. An image read as 32-bit integers or floats gets 8, and
    // DisplayWriterMode then sends it through the display levels.
    return readBits == 16 ? 16 : 8;
}

int BmpBitsFor(int readBits)
{
    // Everything but 8 becomes a colour bitmap, so an image read from a 1-bit or 4-bit bitmap is
    // written with 24 bits.
    return readBits == 8 ? 8 : 24;
}

// Returns 1 when the planes' values fit into bits, and also when a range cannot be had. The
// callers take 1 as leave to convert without asking the user.
int ImageRangesFit(const CImage& image, int bits, int flag)
{
    // Planes the image does not have keep the range 0..0, so the arrays can be handed over whole.
    double minima[CImage::kMaxPlanes] = {0, 0, 0};
    double maxima[CImage::kMaxPlanes] = {0, 0, 0};
    // The second bound keeps an image with more planes than kMaxPlanes from running past the
    // arrays.
    for (int p = 0; p < image.GetPlanes() && p < CImage::kMaxPlanes; ++p)
        if (!image.GetMinMax(p, &minima[p], &maxima[p])) return 1;
    return image.IsBitsChangeableRaw(bits, minima, maxima, flag);
}

// The conversion mode of the display-format writers (TIFF, PNG): through the display levels (2), except
// that data read as 16-bit integers and still within 0..65535 go into a 16-bit file as they are (0), so a
// 16-bit file saved back is the file that was read, and that a float image goes into a 16-bit file as its
// values, rounded and clipped to 0..65535 (0): a 16-bit file holds data, not the picture on the screen.
int DisplayWriterMode(const CImage& image, int bits)
{
    // The float test comes before the range test, so a float image with a value of 70000 still
    // gets 0 and is clipped to 65535. An integer image read with 16 bits whose values now reach
    // 70000 fails the range test and gets 2.
    if (bits != 16) return 2;
    if (image.GetBitsPixel() < 0) return 0;
    if (image.GetOrgBitsPixel() == 16 && ImageRangesFit(image, 16, 0)) return 0;
    return 2;
}

// Whether a FITS target of bits is written signed: only 16-bit targets have a choice (FitsSixteenBitSigned).
int FitsTargetSigned(const CImage& image, int bits)
{
    return bits == 16 ? FitsSixteenBitSigned(image) : 1;
}

// The image converted for writing, or the image itself when its bits already are the target's. Null
// when the conversion fails (no memory).
CImage* ConvertForWrite(CImage* image, int bits, int isSigned, int mode, std::unique_ptr<CImage>* temporary)
{
    // Signedness counts only for integers deeper than 8 bits: a signed 16-bit image for an
    // unsigned 16-bit target is converted although the depth is the same. The result is either the
    // caller's image or the one owned by *temporary, so the caller must keep temporary alive while
    // it uses the result and must not delete the result.
    if (image->GetBitsPixel() == bits && (bits < 0 || bits == 8 || image->GetSigned() == isSigned)) return image;
    HWND window = AfxGetMainWnd();
    const CString caption = IoLoadString(IDS_IO_CHANGING_BITS);
    try {
        // ChangeBits takes every field from the image and makes a store of its own, so nothing is copied
        temporary->reset(new CImage);
    } catch (CMemoryException* e) {
        // The framework throws its memory exception as a pointer, which the catcher has to
        // release; the standard one below is an object and needs nothing.
        e->Delete();
        return nullptr;
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
    // After a failure *temporary still owns the unfinished image, which goes when the caller's
    // pointer does.
    if (!(*temporary)->ChangeBits(image, bits, isSigned, mode, window, caption)) return nullptr;
    return temporary->get();
}

// Called only after the format class has returned 0, so a failed save leaves the old origin in
// place. It is given the caller's image, not the temporary, since the temporary is gone when the
// writer returns.
void RecordFile(CImage* image, const char* path, const char* format, int bits, int planes)
{
    image->SetSaveableFormat(1);
    image->SetSaveableFile(1);
    image->SetOrgFileName(path);
    image->SetOrgFileFormat(format);
    image->SetOrgBitsPixel(bits);
    image->SetOrgPlanes(planes);
}

// The conversion mode when the image's range does not fit the target (with the dialog only): a stored
// "SaveFitsLevelExpansion" of 0 or more, else the user's answer to the level-overflow question (0 clip,
// 3 compress), remembered in "ChangeBitsMode". -1 when the user cancels.
int OverflowMode()
{
    // -1 is both the start value and the default, so a missing entry leads to the question.
    int stored = -1;
    CRegistry::Read(kIoWriteSection, "SaveFitsLevelExpansion", -1, &stored, CRegistry::integer);
    if (stored >= 0) return stored;
    CDlgChangeBits dlg;
    int answer = 0;
    CRegistry::Read(kIoWriteSection, "ChangeBitsMode", 0, &answer, CRegistry::integer);
    dlg.m_nAnswer = answer;
    if (dlg.DoModal() != IDOK) return -1;
    // The registry keeps the dialog's answer (0 or 1), not the mode returned below. Answer 1
    // becomes mode 3 and any other answer mode 0, so the two numbers must not be mixed up when the
    // entry is read back.
    CRegistry::Write(kIoWriteSection, "ChangeBitsMode", dlg.m_nAnswer, CRegistry::integer);
    return dlg.m_nAnswer == 1 ? 3 : 0;
}

CString ExtensionOf(const char* path)
{
    // The result has no dot: "a.st7" gives "st7", and a path without a dot gives an empty string.
    const CString text = path;
    const int dot = text.ReverseFind('.');
    return dot < 0 ? CString() : text.Mid(dot + 1);
}

}  // namespace

int CVelImageIO::WriteImageFile(CVelImage* image, const char* path, int withDialog, int type)
{
    if (!image || !path) return 0;
    // An explicit type wins over the name; GetFileType is asked only for kTypeOfName. The
    // clipboard case uses neither the path nor withDialog.
    switch (type == kTypeOfName ? GetFileType(path) : type) {
    case IMGFILE_BMP:
    case IMGFILE_DIB: return WriteBmpFile(image, path, withDialog);
    case IMGFILE_FITS: return WriteFitsFile(image, path, withDialog);
    case IMGFILE_SBIG: return WriteSbigFile(image, path, withDialog);
    case IMGFILE_TIFF: return WriteTiffFile(image, path, withDialog);
    case IMGFILE_JPEG: return WriteJpegFile(image, path, withDialog);
    case IMGFILE_PNG: return WritePngFile(image, path, withDialog);
    case IMGFILE_CLIPBOARD: return WriteClipboard(image);
    case IMGFILE_BITRAN: ReportFileError(17, path); return 0;
    default: ReportFileError(12, path); return 0;
    }
}

int CVelImageIO::WriteFitsFile(CImage* image, const char* path, int withDialog)
{
    int bits = FitsBitsFor(image->GetOrgBitsPixel());
    if (withDialog) {
        CDlgSaveFits dlg;
        // Without a stored choice the dialog starts at the depth the image has now, whereas a save
        // without the dialog starts from the depth it was read with.
        CRegistry::Read(kIoWriteSection, "SaveFitsBitsPixel", image->GetBitsPixel(), &dlg.m_nBitsPixel,
                        CRegistry::integer);
        if (dlg.DoModal() != IDOK) return 0;
        bits = dlg.m_nBitsPixel;
        CRegistry::Write(kIoWriteSection, "SaveFitsBitsPixel", bits, CRegistry::integer);
    }
    CWaitCursor wait;
    std::unique_ptr<CImage> temporary;
    CImage* target = image;
    // For -32 no conversion runs and the image itself goes to the writer.
    if (bits != -32) {
        int mode = 0;
        // Only a save with the dialog may ask about values out of range; without it mode stays 0
        // and they are clipped. Doubles (-64) are left out of the question. Cancelling here
        // returns before CFits::Write is called, so no file is touched.
        if (withDialog && bits != -64 && !ImageRangesFit(*image, bits, 1)) {
            mode = OverflowMode();
            if (mode < 0) return 0;
        }
        target = ConvertForWrite(image, bits, FitsTargetSigned(*image, bits), mode, &temporary);
        if (!target) {
            ReportFileError(6, "");
            return 0;
        }
    }
    const int code = CFits::Write(target, path, AfxGetMainWnd(), IoLoadString(IDS_IO_SAVING));
    if (code) {
        ReportFileError(code, path);
        return 0;
    }
    // The depth comes from target, so it is the one handed to CFits::Write, while the record
    // itself goes into the caller's image.
    RecordFile(image, path, IoLoadString(IDS_IO_FORMAT_FITS), target->GetBitsPixel(), target->GetPlanes());
    return 1;
}

int CVelImageIO::WriteTiffFile(CVelImage* image, const char* path, int withDialog)
{
    int bits = TiffBitsFor(image->GetOrgBitsPixel());
    const CString format = image->GetOrgFileFormat();
    // Compression and byte order are read back from the format string that RecordFile stored, so a
    // TIFF saved again without the dialog keeps both.
    int compression = CTiff::GetCompressionType(format);
    int byteOrder = CTiff::GetByteOrderType(format);
    if (withDialog) {
        CDlgSaveTiff dlg;
        CRegistry::Read(kIoWriteSection, "SaveTiffBitsPixel", 8, &dlg.m_nBitsPixel, CRegistry::integer);
        CRegistry::Read(kIoWriteSection, "SaveTiffCompress", 0, &dlg.m_nCompress, CRegistry::integer);
        CRegistry::Read(kIoWriteSection, "SaveTiffByteOrder", 0, &dlg.m_nByteOrder, CRegistry::integer);
        if (dlg.DoModal() != IDOK) return 0;
        bits = dlg.m_nBitsPixel;
        compression = dlg.m_nCompress;
        byteOrder = dlg.m_nByteOrder;
        CRegistry::Write(kIoWriteSection, "SaveTiffBitsPixel", bits, CRegistry::integer);
        CRegistry::Write(kIoWriteSection, "SaveTiffCompress", compression, CRegistry::integer);
        CRegistry::Write(kIoWriteSection, "SaveTiffByteOrder", byteOrder, CRegistry::integer);
    }
    CWaitCursor wait;
    std::unique_ptr<CImage> temporary;
    CImage* target = image;
    // Equal depths skip the conversion. Otherwise the target is unsigned and DisplayWriterMode
    // decides between the values and the display levels.
    if (bits != image->GetBitsPixel()) {
        target = ConvertForWrite(image, bits, 0, DisplayWriterMode(*image, bits), &temporary);
        if (!target) {
            ReportFileError(6, "");
            return 0;
        }
    }
    const int code = CTiff::Write(target, path, compression, byteOrder, AfxGetMainWnd(), IoLoadString(IDS_IO_SAVING));
    if (code) {
        ReportFileError(code, path);
        return 0;
    }
    // CTiff::Write takes the dialog's index, but the format string is built from the TIFF tag
    // values: index 0 is 1 (none), 1 is 5 (LZW) and 2 is 32773 (PackBits). An index outside 0..2
    // is recorded as uncompressed. The byte order marks are "MM" (0x4D4D) and "II" (0x4949).
    static const int kCompressionTags[] = {1, 5, 32773};
    const int tag = kCompressionTags[compression >= 0 && compression <= 2 ? compression : 0];
    RecordFile(image, path, CTiff::GetFileFormatString(tag, byteOrder == 1 ? 0x4D4D : 0x4949), bits,
               image->GetPlanes());
    return 1;
}

int CVelImageIO::WriteSbigFile(CVelImage* image, const char* path, int withDialog)
{
    // The four checks below refuse with a message of their own before any option is asked or any
    // pixel converted. The type has to be known first, because the extension and writability
    // checks depend on it.
    int type = CSbig::GetSbigType(image);
    if (type == 0) {
        AfxMessageBox(IDS_IO_SBIG_NOT_SBIG);
        return 0;
    }
    if (!CSbig::IsSbigType(type, ExtensionOf(path))) {
        AfxMessageBox(IDS_IO_SBIG_WRONG_TYPE);
        return 0;
    }
    if (!CSbig::IsWritable(image, type)) {
        AfxMessageBox(IDS_IO_SBIG_CHANGED);
        return 0;
    }
    if (image->GetDimension() > 2) {
        AfxMessageBox(IDS_IO_SBIG_COLOR);
        return 0;
    }
    // The compression bit is cleared first, so that only the image's origin or the dialog's answer
    // can set it again. With the dialog requested, type 1 is not asked about and stays
    // uncompressed.
    type &= ~kSbigTypeCompressed;
    if (!withDialog) {
        if (CSbig::GetSbigCompression(image->GetOrgFileFormat())) type |= kSbigTypeCompressed;
    } else if (type != 1) {
        CDlgSaveSbig dlg;
        dlg.m_strCameraName = CDlgSaveSbig::CameraName(type);
        CRegistry::Read(kIoWriteSection, "SaveSbigCompression", 0, &dlg.m_nCompression, CRegistry::flag);
        if (dlg.DoModal() != IDOK) return 0;
        CRegistry::Write(kIoWriteSection, "SaveSbigCompression", dlg.m_nCompression, CRegistry::flag);
        if (dlg.m_nCompression) type |= kSbigTypeCompressed;
    }
    const int bits = (type & kSbigType8Bit) ? 8 : 16;
    CWaitCursor wait;
    std::unique_ptr<CImage> temporary;
    CImage* target = image;
    // 16-bit data must be unsigned to go out unconverted; a signed 16-bit image takes the
    // conversion even though its depth matches.
    const bool asItIs = (bits == 8 && image->GetBitsPixel() == 8) ||
                        (bits == 16 && image->GetBitsPixel() == 16 && !image->GetSigned());
    if (!asItIs) {
        int mode = 0;
        if (withDialog && !ImageRangesFit(*image, bits, 0)) {
            mode = OverflowMode();
            if (mode < 0) return 0;
        }
        target = ConvertForWrite(image, bits, 0, mode, &temporary);
        if (!target) {
            ReportFileError(6, path);
            return 0;
        }
    }
    const int code = CSbig::Write(target, path, type, AfxGetMainWnd(), IoLoadString(IDS_IO_SAVING));
    if (code) {
        ReportFileError(code, path);
        return 0;
    }
    // RecordFile is not called here, so the image keeps the origin it had before the save.
    return 1;
}

int CVelImageIO::WriteJpegFile(CVelImage* image, const char* path, int withDialog)
{
    int quality = 7;
    // The quality comes from the registry even without the dialog, so a quiet save uses the last
    // one chosen, or 7. The progressive flag follows the image's origin instead, unless the dialog
    // is shown.
    CRegistry::Read(kIoWriteSection, "SaveJpegQuality", 7, &quality, CRegistry::integer);
    int progressive = CJpeg::GetProgressiveMode(image->GetOrgFileFormat());
    if (withDialog) {
        CDlgSaveJpeg dlg;
        dlg.m_nQuality = quality;
        CRegistry::Read(kIoWriteSection, "SaveJpegProgressive", 0, &dlg.m_nProgressive, CRegistry::flag);
        if (dlg.DoModal() != IDOK) return 0;
        quality = dlg.m_nQuality;
        progressive = dlg.m_nProgressive;
        CRegistry::Write(kIoWriteSection, "SaveJpegQuality", quality, CRegistry::integer);
        CRegistry::Write(kIoWriteSection, "SaveJpegProgressive", progressive, CRegistry::flag);
    }
    CWaitCursor wait;
    std::unique_ptr<CImage> temporary;
    CImage* target = image;
    if (image->GetBitsPixel() != 8) {
        target = ConvertForWrite(image, 8, 0, 2, &temporary);
        if (!target) {
            ReportFileError(6, "");
            return 0;
        }
    }
    // The dialog's scale is a tenth of the writer's: the default 7 is passed as 70.
    const int code = CJpeg::Write(target, path, quality * 10, progressive, AfxGetMainWnd(), IoLoadString(IDS_IO_SAVING));
    if (code) {
        ReportFileError(code, path);
        return 0;
    }
    // A JPEG is recorded with 24 bits, which FitsBitsFor, TiffBitsFor and PngDepthFor turn into 8
    // at a later quiet save.
    RecordFile(image, path, IoLoadString(progressive ? IDS_IO_FORMAT_JPEG_PROGRESSIVE : IDS_IO_FORMAT_JPEG), 24, 0);
    return 1;
}

int CVelImageIO::WritePngFile(CVelImage* image, const char* path, int withDialog)
{
    int compression = 5;
    CRegistry::Read(kIoWriteSection, "SavePngCompression", 5, &compression, CRegistry::integer);
    int interlace = CPng::GetInterlaceMode(image->GetOrgFileFormat());
    int depth = PngDepthFor(image->GetOrgBitsPixel());
    if (withDialog) {
        CDlgSavePng dlg;
        dlg.m_nCompression = compression;
        CRegistry::Read(kIoWriteSection, "SavePngInterlace", 0, &dlg.m_nInterlace, CRegistry::flag);
        CRegistry::Read(kIoWriteSection, "SavePngBitDepth", 0, &dlg.m_nBitDepth, CRegistry::integer);
        if (dlg.DoModal() != IDOK) return 0;
        compression = dlg.m_nCompression;
        interlace = dlg.m_nInterlace;
        // m_nBitDepth is a choice, not a depth: 1 means 16 bits and anything else 8. The registry
        // stores the choice, so it must be mapped again after reading.
        depth = dlg.m_nBitDepth == 1 ? 16 : 8;
        CRegistry::Write(kIoWriteSection, "SavePngCompression", compression, CRegistry::integer);
        CRegistry::Write(kIoWriteSection, "SavePngInterlace", interlace, CRegistry::flag);
        CRegistry::Write(kIoWriteSection, "SavePngBitDepth", dlg.m_nBitDepth, CRegistry::integer);
    }
    CWaitCursor wait;
    std::unique_ptr<CImage> temporary;
    CImage* target = image;
    if (depth != image->GetBitsPixel()) {
        target = ConvertForWrite(image, depth, 0, DisplayWriterMode(*image, depth), &temporary);
        if (!target) {
            ReportFileError(6, "");
            return 0;
        }
    }
    // The stored compression counts from 1 and the writer's from 0, so the default 5 is passed as
    // 4.
    const int code = CPng::Write(target, path, compression - 1, interlace, depth, AfxGetMainWnd(),
                                 IoLoadString(IDS_IO_SAVING));
    if (code) {
        ReportFileError(code, path);
        return 0;
    }
    RecordFile(image, path, IoLoadString(IDS_IO_FORMAT_PNG), image->GetOrgBitsPixel(), image->GetOrgPlanes());
    return 1;
}

int CVelImageIO::WriteBmpFile(CVelImage* image, const char* path, int withDialog)
{
    int bits = BmpBitsFor(image->GetOrgBitsPixel());
    if (withDialog) {
        CDlgSaveBmp dlg;
        CRegistry::Read(kIoWriteSection, "SaveBmpBits", 24, &dlg.m_nBitsPixel, CRegistry::integer);
        if (dlg.DoModal() != IDOK) return 0;
        bits = dlg.m_nBitsPixel;
        CRegistry::Write(kIoWriteSection, "SaveBmpBits", bits, CRegistry::integer);
    }
    CWaitCursor wait;
    // No temporary is made for a bitmap: CBmp::Write gets the image as it is, together with the
    // wanted depth.
    const int code = CBmp::Write(image, path, bits, AfxGetMainWnd(), IoLoadString(IDS_IO_SAVING));
    if (code) {
        ReportFileError(code, path);
        return 0;
    }
    RecordFile(image, path, IoLoadString(IDS_IO_FORMAT_BMP), bits, 0);
    return 1;
}

int CVelImageIO::WriteClipboard(CVelImage* image)
{
    // The clipboard gets the image along with a 24-bit DIB of it. The origin fields stay as they
    // were, since no file was written.
    HDIB dib = image->GetDib(24);
    const int code = CVelClipboard::Write(image, dib, AfxGetMainWnd(), IoLoadString(IDS_IO_TO_CLIPBOARD));
    if (code) {
        ReportFileError(code, "Clipboard");
        return 0;
    }
    return 1;
}
