/*
 * Turns an image by quarter turns, a half turn or a free angle. The first two only rearrange
 * samples; the free angle reads the source back from every destination pixel, so no holes appear.
 * Where the source is this image, a copy is read instead, since the destination is resized or
 * overwritten meanwhile. All three drop the reference points once their input checks pass, and the
 * free turn then sets a default centre.
 */
#include "ImgRotate.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "ImgOpSupport.h"

namespace {
constexpr UINT IDS_ROTATE = 6112;
}

int CImgRotate::Do90(int direction, const CVelImage* source, int final)
{
    if (!source || source->IsEmpty()) return 0;
    const CVelImage copy = source == this ? CVelImage(*source) : CVelImage();
    const CVelImage* from = source == this ? &copy : source;
    const int sw = from->GetWidth();
    const int sh = from->GetHeight();
    InitStdPt();
    // Width and height change places.
    if (!imgop::ResizeImage(*this, sh, sw, final)) return 0;
    const int planes = std::min(GetPlanes(), from->GetPlanes());
    // The samples move unscaled, so the source's display levels must come along to keep its
    // appearance.
    for (int p = 0; p < planes; ++p) CImage::SetLevel(p, from->GetLevelMin(p), from->GetLevelMax(p));
    const int width = sh;
    const int height = sw;
    ShowProgressInit(final, IDS_ROTATE, height * planes);
    for (int p = 0; p < planes; ++p) {
        const float* data = from->GetRowAdr(0, p);
        ForEachRow(0, height, [&](int y) {
            float* out = GetRowAdr(y, p);
            // Nonzero turns clockwise: the top left pixel comes from the source's bottom left.
            // Zero turns the other way, taking it from the top right.
            if (direction) {
                // (x, y) <- (y, sh - 1 - x)
                for (int x = 0; x < width; ++x) out[x] = data[static_cast<std::ptrdiff_t>(sh - 1 - x) * sw + y];
            } else {
                // (x, y) <- (sw - 1 - y, x)
                for (int x = 0; x < width; ++x) out[x] = data[static_cast<std::ptrdiff_t>(x) * sw + (sw - 1 - y)];
            }
        });
    }
    ShowProgressEnd(nullptr);
    return 1;
}

int CImgRotate::Do180(const CVelImage* source, int final)
{
    // Nothing is resized here, so the two images must already agree in size.
    if (!source || source->IsEmpty() || IsEmpty() || source->GetWidth() != GetWidth() ||
        source->GetHeight() != GetHeight())
        return 0;
    // Without the copy, the lower half would read rows the upper half had already replaced.
    const CVelImage copy = source == this ? CVelImage(*source) : CVelImage();
    const CVelImage* from = source == this ? &copy : source;
    const int width = GetWidth();
    const int height = GetHeight();
    const int planes = std::min(GetPlanes(), from->GetPlanes());
    InitStdPt();
    ShowProgressInit(final, IDS_ROTATE, height * planes);
    for (int p = 0; p < planes; ++p) {
        ForEachRow(0, height, [&](int y) {
            const float* in = from->GetRowAdr(height - 1 - y, p);
            float* out = GetRowAdr(y, p);
            for (int x = 0; x < width; ++x) out[x] = in[width - 1 - x];
        });
    }
    ShowProgressEnd(nullptr);
    return 1;
}

int CImgRotate::Do(double angle, const double* fill, CVelImage* source, int expand, int final)
{
    // A zero angle counts as success before anything is checked or changed.
    if (angle == 0.0) return 1;
    if (!source || source->IsEmpty() || IsEmpty()) return 0;
    CVelImage copy = source == this ? CVelImage(*source) : CVelImage();
    CVelImage* from = source == this ? &copy : source;
    InitStdPt();
    SetDefaultCenter();
    const double radians = angle * imgop::kDegToRad;
    const double s = std::sin(radians);
    const double c = std::cos(radians);
    if (expand) {
        const int w = GetWidth();
        const int h = GetHeight();
        // Corner pixels relative to the centre, with y pointing up. An odd size is symmetric: 101
        // gives -50 and 50.
        const int cornerX[4] = {-w / 2, w - w / 2 - 1, -w / 2, w - w / 2 - 1};
        const int cornerY[4] = {h / 2, h / 2, h / 2 - h + 1, h / 2 - h + 1};
        int minX = 0, maxX = 0, minY = 0, maxY = 0;
        for (int i = 0; i < 4; ++i) {
            // The extremes of the turned corners give the new canvas. A 101 x 101 image at 45
            // degrees spans -70 to 71 both ways, so it becomes 142 x 142.
            const int X = static_cast<int>(std::ceil(cornerX[i] * c - cornerY[i] * s));
            const int Y = static_cast<int>(std::ceil(cornerY[i] * c + cornerX[i] * s));
            minX = std::min(minX, X);
            maxX = std::max(maxX, X);
            minY = std::min(minY, Y);
            maxY = std::max(maxY, Y);
        }
        if (!imgop::ResizeImage(*this, maxX - minX + 1, maxY - minY + 1, final)) return 0;
    }
    const int width = GetWidth();
    const int height = GetHeight();
    // Half the size difference centres the source on the canvas: 142 against 101 gives 20.5.
    const double dx = (width - from->GetWidth()) * 0.5;
    const double dy = (height - from->GetHeight()) * 0.5;
    // The sampler turns about the source's reference centre, so that is set to the default for the
    // run and put back at the end. This is why source is not const. The failing return of the
    // resize comes before this change and needs no restoring.
    const CfPoint savedCentre = from->GetStdCtr();
    from->SetDefaultCenter();
    const int planes = std::min(GetPlanes(), from->GetPlanes());
    ShowProgressInit(final, IDS_ROTATE, height * planes);
    for (int p = 0; p < planes; ++p) {
        // The fill is a raw sample value, not display units; without a fill array uncovered pixels
        // become 0.
        const float value = fill ? static_cast<float>(fill[p]) : 0.0f;
        ForEachRow(0, height, [&](int y) {
            float* out = GetRowAdr(y, p);
            for (int x = 0; x < width; ++x) out[x] = from->GetPixelGrayRaw(x, y, dx, dy, s, c, 1.0, p, value, 0);
        });
    }
    ShowProgressEnd(nullptr);
    from->SetStdCtr(savedCentre);
    return 1;
}
