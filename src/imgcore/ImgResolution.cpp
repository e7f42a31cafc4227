/*
 * Resamples by walking the destination grid and reading the source at the scaled position. Both
 * public methods lead to one routine, which owns the checks, the resize and the progress. The
 * linear case leaves interpolation to the image's own sampler; the cubic case weights four rows
 * and four columns here, with the row weights worked out once per output row.
 */
#include "ImgResolution.h"

#include <algorithm>
#include <cmath>

#include "ImgOpSupport.h"

namespace {

constexpr UINT IDS_RESOLUTION = 6110;

// Cubic convolution kernel with a = -1.
inline double CubicWeight(double t)
{
    // The four weights around any position add up to 1, so flat areas keep their value without
    // normalising. Halfway between samples they are -0.125, 0.625, 0.625, -0.125.
    t = std::fabs(t);
    if (t < 1.0) return 1.0 - 2.0 * t * t + t * t * t;
    if (t < 2.0) return 4.0 - 8.0 * t + 5.0 * t * t - t * t * t;
    return 0.0;
}

// Mirrors an index into 0..size - 1 (the edge sample is repeated: -1 reads 1, size reads size - 1).
inline int Mirror(int u, int size)
{
    if (u < 0) u = -u;
    if (u > size - 1) u = (size - 1) - (u - size);
    // For size 1, index 2 is mirrored to -1 and only the clamp brings it back to 0.
    return std::clamp(u, 0, size - 1);  // images narrower than the kernel
}

}  // namespace

int CImgResolution::ByLinear(const CVelImage* source, int width, int height, int final)
{
    return Resample(source, width, height, final, 0);
}

int CImgResolution::ByCubic(const CVelImage* source, int width, int height, int final)
{
    return Resample(source, width, height, final, 1);
}

int CImgResolution::Resample(const CVelImage* source, int width, int height, int final, int cubic)
{
    if (!source || source->IsEmpty() || width < 1 || height < 1) return 0;
    // Resizing clears this image, so a source that is this image has to be copied beforehand.
    const CVelImage copy = source == this ? CVelImage(*source) : CVelImage();
    const CVelImage* from = source == this ? &copy : source;
    // The positions scale by the source's own size (the destination arrives as its copy), so no read can
    // leave the source.
    const int w0 = from->GetWidth();
    const int h0 = from->GetHeight();
    InitStdPt();
    if (!imgop::ResizeImage(*this, width, height, final)) return 0;
    const int planes = std::min(GetPlanes(), from->GetPlanes());
    ShowProgressInit(final, IDS_RESOLUTION, height * planes);
    for (int p = 0; p < planes; ++p) {
        const float* data = from->GetRowAdr(0, p);
        ForEachRow(0, height, [&](int j) {
            float* out = GetRowAdr(j, p);
            // The position stays below h0 even for the last row. Doubling 100 rows, row 3 reads at
            // 1.5.
            const double gy = static_cast<double>(j) * h0 / height;
            if (!cubic) {
                for (int k = 0; k < width; ++k)
                    out[k] = from->GetPixelGrayRaw(static_cast<double>(k) * w0 / width, gy, p);
                return;
            }
            const int fy = static_cast<int>(std::floor(gy));
            double wy[4];
            const float* rows[4];
            for (int r = 0; r < 4; ++r) {
                wy[r] = CubicWeight(fy - 1 + r - gy);
                // Relies on a plane's rows lying one after another, w0 samples apart with no
                // padding.
                rows[r] = data + static_cast<std::ptrdiff_t>(Mirror(fy - 1 + r, h0)) * w0;
            }
            for (int k = 0; k < width; ++k) {
                const double gx = static_cast<double>(k) * w0 / width;
                const int fx = static_cast<int>(std::floor(gx));
                double sum = 0.0;
                for (int c = 0; c < 4; ++c) {
                    const double wx = CubicWeight(fx - 1 + c - gx);
                    // At a whole position three of the four weights are exactly 0, so the sample
                    // passes through unchanged and the column sums are saved.
                    if (wx == 0.0) continue;
                    const int col = Mirror(fx - 1 + c, w0);
                    double column = 0.0;
                    for (int r = 0; r < 4; ++r) column += wy[r] * rows[r][col];
                    sum += wx * column;
                }
                out[k] = static_cast<float>(sum);
            }
        });
    }
    ShowProgressEnd(nullptr);
    return 1;
}
