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
constexpr int kRowsOutside = 11;  // CFits::ReadRows: the range does not lie inside the image
}

int ConvertImageBits(CVelImage* image, int bits)
{
    if (!image->CImage::ChangeBits(bits, image->GetSigned(), 1, image->GetProgressHandle(),
                                   IoLoadString(IDS_IO_CHANGING_BITS)))
        return 0;
    const float bzero = static_cast<float>(image->GetBzero());
    const float bscale = static_cast<float>(image->GetBscale());
    if (std::fabs(bzero) > 1e-6f || std::fabs(bscale - 1.0f) > 1e-6f) {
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
            return 1;  // integer targets keep BSCALE and BZERO beside their samples
        }
        image->SetBscale(1.0);
        image->SetBzero(0.0);
    }
    return 1;
}

BOOL CanReadImageRows(const CReadParam* param)
{
    if (!param) return FALSE;
    const int type = param->GetFileType();
    return type == IMGFILE_FITS || type == IMGFILE_FITS_UNSIGNED;
}

int ReadImageRows(CVelImage* image, const char* path, const CReadParam* param, int bits, int first, int count,
                  int* height)
{
    if (!image || !CanReadImageRows(param)) return 0;
    const int signedInts = param->GetFileType() == IMGFILE_FITS ? 1 : 0;
    int code = 0;
    try {
        code = CFits::ReadRows(image, path, signedInts, first, count, height);
    } catch (CMemoryException* e) {
        e->Delete();
        code = 6;
    } catch (const std::bad_alloc&) {
        code = 6;
    }
    if (code == kRowsOutside) return 0;
    if (code) {
        CVelImageIO::ReportFileError(code, path);
        return 0;
    }
    if (!ConvertImageBits(image, bits)) {
        CVelImageIO::ReportFileError(6, "");
        return 0;
    }
    return 1;
}
