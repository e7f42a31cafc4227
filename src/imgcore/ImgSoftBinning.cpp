/*
 * Shrinks an image by summing blocks of binX by binY samples into one. The object is resized
 * first, its level bounds are then optionally scaled, and each output row finally gathers its own
 * source rows, so output rows do not depend on each other.
 */
#include "ImgSoftBinning.h"

#include <algorithm>

#include "ImgOpSupport.h"

namespace {
constexpr UINT IDS_SOFT_BINNING = 6132;
}

int CImgSoftBinning::Do(int binX, int binY, int keepPartial, int scaleLevels, const CVelImage* source, int final)
{
    if (!source || source->IsEmpty() || binX < 1 || binY < 1) return 0;
    // In-place use needs this copy, taken before the resize below replaces the samples still to be
    // read.
    const CVelImage copy = source == this ? CVelImage(*source) : CVelImage();
    const CVelImage* from = source == this ? &copy : source;
    const int sw = from->GetWidth();
    const int sh = from->GetHeight();
    // With sw 10 and binX 4 this gives 3 columns with keepPartial, 2 without.
    const int width = keepPartial ? (sw + binX - 1) / binX : sw / binX;
    const int height = keepPartial ? (sh + binY - 1) / binY : sh / binY;
    if (width < 1 || height < 1) return 0;
    InitStdPt();
    if (!imgop::ResizeImage(*this, width, height, final)) return 0;
    const int planes = std::min(GetPlanes(), from->GetPlanes());
    if (scaleLevels) {
        const double factor = static_cast<double>(binX) * binY;
        for (int p = 0; p < planes; ++p)
            CImage::SetLevel(p, GetLevelMin(p) * factor, GetLevelMax(p) * factor);
    }
    ShowProgressInit(final, IDS_SOFT_BINNING, height * planes);
    for (int p = 0; p < planes; ++p) {
        ForEachRow(0, height, [&](int j) {
            float* out = GetRowAdr(j, p);
            // Sums build up in out over the source rows, so they must start from zero.
            std::fill(out, out + width, 0.0f);
            const int rowEnd = std::min(binY * (j + 1), sh);
            for (int r = binY * j; r < rowEnd; ++r) {
                const float* in = from->GetRowAdr(r, p);
                for (int i = 0; i < width; ++i) {
                    // Cuts a partial edge block: for sw 10 and binX 4 the third block sums columns
                    // 8 and 9 only.
                    const int colEnd = std::min(binX * (i + 1), sw);
                    float sum = out[i];
                    for (int c = binX * i; c < colEnd; ++c) sum += in[c];
                    out[i] = sum;
                }
            }
        });
    }
    ShowProgressEnd(nullptr);
    return 1;
}
