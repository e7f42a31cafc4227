#include "ImageRows.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <new>

#include "Fits.h"
#include "FwException.h"
#include "ImgioStrings.h"
#include "ReadParam.h"
#include "VelImage.h"
#include "VelImageIO.h"
#include "WorkPool.h"

namespace {

constexpr int kRowsOutside = 11;  // CFits: the range does not lie inside the image, or no such layout
constexpr int kNoMemory = 6;

// A float image's BSCALE and BZERO applied to its samples (an integer image keeps them beside its samples).
void ApplyFloatScaling(CVelImage* image)
{
    const float bzero = static_cast<float>(image->GetBzero());
    const float bscale = static_cast<float>(image->GetBscale());
    if (!(std::fabs(bzero) > 1e-6f || std::fabs(bscale - 1.0f) > 1e-6f)) return;
    // the store is one block, planes after one another
    const std::int64_t n = std::int64_t(image->GetWidth()) * image->GetHeight() * image->GetPlanes();
    // pieces of 64K samples on all threads
    constexpr std::int64_t kPiece = 1 << 16;
    const auto scale = [&](auto* v) {
        PoolRun(static_cast<int>((n + kPiece - 1) / kPiece), 1, PoolThreads(), [&](int k, int, int) {
            const std::int64_t end = std::min(n, (k + 1) * kPiece);
#pragma omp simd
            for (std::int64_t i = k * kPiece; i < end; ++i) v[i] = bzero + bscale * v[i];
        });
    };
    if (image->GetBitsPixel() == -32) {
        scale(image->GetRowAdr(0, 0));
    } else if (image->GetBitsPixel() == -64) {
        scale(static_cast<double*>(image->CImage::GetImageAdr(0, 0, 0)));
    } else {
        return;  // integer targets keep BSCALE and BZERO beside their samples
    }
    image->SetBscale(1.0);
    image->SetBzero(0.0);
}

}  // namespace

int ConvertImageBits(CVelImage* image, int bits)
{
    if (!image->CImage::ChangeBits(bits, image->GetSigned(), 1, image->GetProgressHandle(),
                                   IoLoadString(IDS_IO_CHANGING_BITS)))
        return 0;
    ApplyFloatScaling(image);
    return 1;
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
        if (!image->CImage::ChangeBits(&raw, bits, raw.GetSigned(), 1)) return kNoMemory;
    } catch (CMemoryException* e) {
        e->Delete();
        return kNoMemory;
    } catch (const std::bad_alloc&) {
        return kNoMemory;
    }
    ApplyFloatScaling(image);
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
