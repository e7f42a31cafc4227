// Readers that map a destination pixel through a shift, a rotation and a scale about the reference
// centre and read the source there: bilinear, or the nearest pixel, or the fill value outside.
#include <algorithm>

#include "VelImage.h"

void CVelImage::MapToSource(int x, int y, double dx, double dy, double sine, double cosine, double scale,
                            double& sx, double& sy) const
{
    if (cosine == 1.0 && sine == 0.0 && scale == 1.0) {
        sx = x - dx;
        sy = y - dy;
        return;
    }
    const double cx = m_StdPt[2].fx;
    const double cy = m_StdPt[2].fy;
    if (cosine == 1.0 && sine == 0.0) {
        sx = cx + scale * (x - cx - dx);
        sy = cy + scale * (y - cy - dy);
        return;
    }
    const double u = x - cx - dx;
    const double v = y - cy - dy;
    sx = cx + scale * (cosine * u + sine * v);
    sy = cy + scale * (cosine * v - sine * u);
}

namespace {

inline bool Inside(double sx, double sy, int width, int height)
{
    return sx >= 0.0 && sx < width && sy >= 0.0 && sy < height;
}

inline void Report(int* outside, double* sourceX, double* sourceY, int isOutside, double sx, double sy)
{
    if (outside) *outside = isOutside;
    if (sourceX) *sourceX = sx;
    if (sourceY) *sourceY = sy;
}

}  // namespace

float CVelImage::GetPixelGray256f(int x, int y, double dx, double dy, double sine, double cosine, double scale,
                                  int plane, float fill, int nearest, int* outside, double* sourceX,
                                  double* sourceY) const
{
    double sx, sy;
    MapToSource(x, y, dx, dy, sine, cosine, scale, sx, sy);
    const int width = GetWidth();
    const int height = GetHeight();
    if (!PlaneData(0) || !Inside(sx, sy, width, height)) {
        Report(outside, sourceX, sourceY, 1, sx, sy);
        return fill;
    }
    Report(outside, sourceX, sourceY, 0, sx, sy);
    const bool bright = IsColor() && plane < 0;
    if (!IsColor()) plane = 0;
    if (nearest) {
        const int px = std::min(static_cast<int>(sx + 0.5), width - 1);
        const int py = std::min(static_cast<int>(sy + 0.5), height - 1);
        return bright ? GetPixelBright256f(px, py) : GetPixelGray256f(px, py, plane);
    }
    return bright ? GetPixelBright256f(sx, sy) : GetPixelGray256f(sx, sy, plane);
}

float CVelImage::GetPixelGray256f(int x, int y, int dx, int dy, double sine, double cosine, double scale,
                                  int plane, float fill, int nearest, int* outside, double* sourceX,
                                  double* sourceY) const
{
    return GetPixelGray256f(x, y, static_cast<double>(dx), static_cast<double>(dy), sine, cosine, scale, plane,
                            fill, nearest, outside, sourceX, sourceY);
}

float CVelImage::GetPixelGrayRaw(int x, int y, double dx, double dy, double sine, double cosine, double scale,
                                 int plane, float fill, int nearest, int* outside, double* sourceX,
                                 double* sourceY) const
{
    double sx, sy;
    MapToSource(x, y, dx, dy, sine, cosine, scale, sx, sy);
    const int width = GetWidth();
    const int height = GetHeight();
    const bool bright = IsColor() && plane < 0;
    if (!IsColor()) plane = 0;
    if (nearest) {
        // The nearest pixel is chosen first and must itself lie inside.
        const int px = static_cast<int>(sx + 0.5);
        const int py = static_cast<int>(sy + 0.5);
        if (!PlaneData(0) || px < 0 || px >= width || py < 0 || py >= height) {
            Report(outside, sourceX, sourceY, 1, sx, sy);
            return fill;
        }
        Report(outside, sourceX, sourceY, 0, sx, sy);
        if (bright)
            return CalcBright(GetPixelGrayRaw(px, py, 0), GetPixelGrayRaw(px, py, 1), GetPixelGrayRaw(px, py, 2));
        return GetPixelGrayRaw(px, py, plane);
    }
    if (!PlaneData(0) || !Inside(sx, sy, width, height)) {
        Report(outside, sourceX, sourceY, 1, sx, sy);
        return fill;
    }
    Report(outside, sourceX, sourceY, 0, sx, sy);
    if (bright) return CalcBright(Bilinear(sx, sy, 0), Bilinear(sx, sy, 1), Bilinear(sx, sy, 2));
    return Bilinear(sx, sy, plane);
}

float CVelImage::GetPixelGrayRaw(int x, int y, int dx, int dy, double sine, double cosine, double scale,
                                 int plane, float fill, int nearest, int* outside, double* sourceX,
                                 double* sourceY) const
{
    return GetPixelGrayRaw(x, y, static_cast<double>(dx), static_cast<double>(dy), sine, cosine, scale, plane,
                           fill, nearest, outside, sourceX, sourceY);
}

template <class Sample>
void CVelImage::GetPixelRgbWith(Sample sample, int x, int y, double dx, double dy, double sine, double cosine,
                                double scale, float& red, float& green, float& blue, float fill, int* outside,
                                double* sourceX, double* sourceY) const
{
    double sx, sy;
    MapToSource(x, y, dx, dy, sine, cosine, scale, sx, sy);
    if (!PlaneData(0) || !Inside(sx, sy, GetWidth(), GetHeight())) {
        Report(outside, sourceX, sourceY, 1, sx, sy);
        red = green = blue = fill;
        return;
    }
    Report(outside, sourceX, sourceY, 0, sx, sy);
    if (!IsColor()) {
        red = green = blue = sample(sx, sy, 0);
        return;
    }
    red = sample(sx, sy, 0);
    green = sample(sx, sy, 1);
    blue = sample(sx, sy, 2);
}

void CVelImage::GetPixelRgb256f(int x, int y, double dx, double dy, double sine, double cosine, double scale,
                                float& red, float& green, float& blue, float fill, int* outside, double* sourceX,
                                double* sourceY) const
{
    GetPixelRgbWith([this](double sx, double sy, int plane) { return GetPixelGray256f(sx, sy, plane); }, x, y, dx,
                    dy, sine, cosine, scale, red, green, blue, fill, outside, sourceX, sourceY);
}

void CVelImage::GetPixelRgb256f(int x, int y, int dx, int dy, double sine, double cosine, double scale,
                                float& red, float& green, float& blue, float fill, int* outside, double* sourceX,
                                double* sourceY) const
{
    GetPixelRgb256f(x, y, static_cast<double>(dx), static_cast<double>(dy), sine, cosine, scale, red, green, blue,
                    fill, outside, sourceX, sourceY);
}

void CVelImage::GetPixelRgbRaw(int x, int y, double dx, double dy, double sine, double cosine, double scale,
                               float& red, float& green, float& blue, float fill, int* outside, double* sourceX,
                               double* sourceY) const
{
    GetPixelRgbWith([this](double sx, double sy, int plane) { return Bilinear(sx, sy, plane); }, x, y, dx, dy, sine,
                    cosine, scale, red, green, blue, fill, outside, sourceX, sourceY);
}

void CVelImage::GetPixelRgbRaw(int x, int y, int dx, int dy, double sine, double cosine, double scale,
                               float& red, float& green, float& blue, float fill, int* outside, double* sourceX,
                               double* sourceY) const
{
    GetPixelRgbRaw(x, y, static_cast<double>(dx), static_cast<double>(dy), sine, cosine, scale, red, green, blue,
                   fill, outside, sourceX, sourceY);
}

float CVelImage::GetPixelL(int x, int y, double dx, double dy, double sine, double cosine, double scale,
                           float fill) const
{
    double sx, sy;
    MapToSource(x, y, dx, dy, sine, cosine, scale, sx, sy);
    if (!PlaneData(0) || !Inside(sx, sy, GetWidth(), GetHeight())) return fill;
    return Bilinear(sx, sy, 0);
}

void CVelImage::GetPixelAb(int x, int y, double dx, double dy, double sine, double cosine, double scale, float& a,
                           float& b, float fill) const
{
    double sx, sy;
    MapToSource(x, y, dx, dy, sine, cosine, scale, sx, sy);
    if (!PlaneData(0) || GetPlanes() < 2 || !Inside(sx, sy, GetWidth(), GetHeight())) {
        a = b = fill;
        return;
    }
    a = Bilinear(sx, sy, 0);
    b = Bilinear(sx, sy, 1);
}
