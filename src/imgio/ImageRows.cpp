#include "ImageRows.h"

#include <cmath>
#include <new>

#include "Fits.h"
#include "FwException.h"
#include "ReadParam.h"
#include "VelImage.h"
#include "VelImageIO.h"

namespace {

constexpr int kRowsOutside = 11;  // CFits: the range does not lie inside the image, or no such layout
constexpr int kNoMemory = 6;

// A float target's samples become the physical values: BSCALE and BZERO, rounded to single precision, are
// applied as zero + scale x sample unless both are within 1e-6 of 1 and 0 (an integer target keeps them
// beside its samples). source is converted into image as ChangeBits mode 1 does, scaled row by row as each
// row is converted.
int ConvertScaled(CVelImage* image, const CImage* source, int bits, int isSigned)
{
    const float bzero = static_cast<float>(source->GetBzero());
    const float bscale = static_cast<float>(source->GetBscale());
    const bool scaled = std::fabs(bzero) > 1e-6f || std::fabs(bscale - 1.0f) > 1e-6f;
    if (scaled && (bits == -32 || bits == -64)) return image->CImage::ChangeBitsScaled(source, bits, isSigned, bscale, bzero);
    return image->CImage::ChangeBits(source, bits, isSigned, 1);
}

}  // namespace

int ConvertImageBits(CVelImage* image, int bits)
{
    return ConvertScaled(image, image, bits, image->GetSigned()) ? 1 : 0;
}

BOOL CanReadImageRows(const CReadParam* param)
{
    if (!param) return FALSE;
    const int type = param->GetFileType();
    return type == IMGFILE_FITS || type == IMGFILE_FITS_UNSIGNED;
}

int CImageRowReader::Open(const char* path, const CReadParam* param)
{
    Close();
    if (!CanReadImageRows(param)) return kRowsOutside;
    return m_Fits.Open(path, param->GetFileType() == IMGFILE_FITS ? 1 : 0);
}

int CImageRowReader::Read(CVelImage* image, int bits, int first, int count)
{
    if (!image) return kRowsOutside;
    try {
        CImage raw;
        if (const int code = m_Fits.Read(&raw, first, count)) return code;
        // converted as ConvertImageBits converts in place, into the image's own store when it fits (a
        // store that does not fit goes first, so the old band and the new are never held together)
        const CVmImage* store = image->GetVmImage();
        const int bytes = (bits < 0 ? -bits : bits) / 8;
        if (store && (store->GetWidth() != raw.GetWidth() || store->GetHeight() != raw.GetHeight() ||
                      store->GetPlanes() != raw.GetPlanes() || store->GetBytesPerSample() != bytes))
            image->Empty();
        if (!ConvertScaled(image, &raw, bits, raw.GetSigned())) return kNoMemory;
    } catch (CMemoryException* e) {
        e->Delete();
        return kNoMemory;
    } catch (const std::bad_alloc&) {
        return kNoMemory;
    }
    return 0;
}

int ReadImageRows(CVelImage* image, const char* path, const CReadParam* param, int bits, int first, int count,
                  int* height)
{
    if (!image || !CanReadImageRows(param) || first < 0 || count < 1) return 0;
    CImageRowReader reader;
    int code = 0;
    try {
        code = reader.Open(path, param);
    } catch (CMemoryException* e) {
        e->Delete();
        code = kNoMemory;
    } catch (const std::bad_alloc&) {
        code = kNoMemory;
    }
    if (!code) {
        if (height) *height = reader.GetHeight();
        code = reader.Read(image, bits, first, count);
    }
    if (code == kRowsOutside) return 0;
    if (code) {
        CVelImageIO::ReportFileError(code, path);
        return 0;
    }
    return 1;
}
