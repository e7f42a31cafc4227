/*
 * Builds a cylindrical map of a planet's disc by working backwards from the map pixels. Each pixel
 * inside the centred 2:1 map area becomes a longitude and latitude, then a point on the oblate
 * body, which is rotated into the viewer's frame and projected straight onto the source picture.
 * Points behind the limb or off the source read 0. The optional grid is drawn last, over the
 * finished map.
 */
#include "ImgExpansion.h"

#include <algorithm>
#include <cmath>

#include "ImgOpSupport.h"

namespace {
constexpr UINT IDS_EXPANSION = 6140;
constexpr double kLimbTolerance = 1e-9;
}

void MulMatrix(const double a[9], const double b[9], double out[9])
{
    // The product is collected in a local array, so out may be the same array as a or b.
    double r[9];
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) r[i * 3 + j] = a[i * 3] * b[j] + a[i * 3 + 1] * b[3 + j] + a[i * 3 + 2] * b[6 + j];
    std::copy(r, r + 9, out);
}

void RotateDc(const double vector[3], const double matrix[9], double out[3])
{
    // Collected locally for the same reason: out may be the input vector.
    double r[3];
    for (int i = 0; i < 3; ++i)
        r[i] = matrix[i * 3] * vector[0] + matrix[i * 3 + 1] * vector[1] + matrix[i * 3 + 2] * vector[2];
    std::copy(r, r + 3, out);
}

void CImgExpansion::Do(const CVelImage* source, double centreX, double centreY, double radius, double latitude,
                       double roll, double polarRatio, int grid, const CRect* rect, int final)
{
    if (!source || source->IsEmpty() || IsEmpty()) return;
    const int W = GetWidth();
    const int H = GetHeight();
    int mapW, mapH, mapLeft, mapTop;
    // The largest 2:1 rectangle is centred on the canvas. A canvas of 800 x 300 gives a map of 600
    // x 300 starting at column 100; one of 800 x 600 gives 800 x 400 starting at row 100.
    if (H < W / 2) {
        mapW = 2 * H;
        mapH = H;
        mapLeft = (W - 2 * H) / 2;
        mapTop = 0;
    } else {
        mapW = W;
        mapH = W / 2;
        mapLeft = 0;
        mapTop = (H - W / 2) / 2;
    }
    if (mapW < 1 || mapH < 1) return;
    const int planes = std::min(GetPlanes(), source->GetPlanes());
    // Samples are carried over raw, so the map takes the source's levels to be displayed alike.
    for (int p = 0; p < planes; ++p) CImage::SetLevel(p, source->GetLevelMin(p), source->GetLevelMax(p));
    const double lat = latitude * imgop::kDegToRad;
    const double rol = roll * imgop::kDegToRad;
    const double ry[9] = {std::cos(lat), 0, -std::sin(lat), 0, 1, 0, std::sin(lat), 0, std::cos(lat)};
    const double rx[9] = {1, 0, 0, 0, std::cos(rol), std::sin(rol), 0, -std::sin(rol), std::cos(rol)};
    double R[9];
    // The order matters: with rx on the left, a vector is tilted by the latitude first and then
    // rolled in the image plane.
    MulMatrix(rx, ry, R);
    const int sw = source->GetWidth();
    const int sh = source->GetHeight();
    int left, top, right, bottom;
    NormalizeRect(rect, left, top, right, bottom);
    const float outsideMap = static_cast<float>(GetLevelMin(0));
    ShowProgressInit(final, IDS_EXPANSION, (bottom - top) * planes);
    for (int p = 0; p < planes; ++p) {
        ForEachRow(top, bottom, [&](int y) {
            float* out = GetRowAdr(y, p);
            // The top of the map is latitude +90 and values fall downwards; with H and mapH both
            // 180, row 0 is +90, row 90 is 0 and row 179 is -89.
            const double phi = (y - H * 0.5) / mapH * -180.0 * imgop::kDegToRad;
            for (int x = left; x < right; ++x) {
                if (x < mapLeft || x >= mapLeft + mapW || y < mapTop || y >= mapTop + mapH) {
                    out[x] = outsideMap;
                    continue;
                }
                const double lambda = (x - W * 0.5) / mapW * 360.0 * imgop::kDegToRad;
                // Flattening shrinks only the polar axis, and it does so before the rotation,
                // while that axis is still the third component.
                const double v[3] = {std::cos(phi) * std::cos(lambda), std::cos(phi) * std::sin(lambda),
                                     std::sin(phi) * polarRatio};
                double w[3];
                RotateDc(v, R, w);
                if (w[2] == 1.0 || w[2] == -1.0) w[0] = w[1] = 0.0;
                // The degree factor is a hair above pi / 180, so points on the limb (longitude +-90, the
                // poles at latitude 0) come out a few 1e-12 behind it; they are seen, not the far side.
                if (w[0] < -kLimbTolerance) {
                    out[x] = 0.0f;
                    continue;
                }
                // After the rotation w[0] points to the viewer, w[1] right and w[2] up. Depth
                // plays no part in the position because the view is parallel; image rows grow
                // downwards, hence the minus sign.
                const double px = centreX + radius * w[1];
                const double py = centreY - radius * w[2];
                // Written as a negated range test so that a position that is not a number is
                // rejected too.
                if (!(px >= 0.0 && px <= sw - 1 && py >= 0.0 && py <= sh - 1)) {
                    out[x] = 0.0f;
                    continue;
                }
                out[x] = source->GetPixelGrayRaw(px, py, p);
            }
        });
    }
    if (grid) {
        for (int p = 0; p < planes; ++p) {
            const float line = static_cast<float>(GetLevelMin(p) + GetLevelRange(p));
            for (int k = 0; k <= 6; ++k) {
                // Scaling by mapH - 1 keeps the last line on the map: for mapH = 180, k = 1 gives
                // row 29 and k = 6 gives row 179.
                const int row = static_cast<int>((mapH - 1) * 3.0 * k / 18.0 + mapTop);
                if (row < top || row >= bottom) continue;
                float* out = GetRowAdr(row, p);
                std::fill(out + left, out + right, line);
            }
            for (int k = 0; k <= 12; ++k) {
                const int column = static_cast<int>((mapW - 1) * 3.0 * k / 36.0 + mapLeft);
                if (column < left || column >= right) continue;
                for (int row = std::max(mapTop, top); row < std::min(mapTop + mapH, bottom); ++row)
                    GetRowAdr(row, p)[column] = line;
            }
        }
    }
    ShowProgressEnd(nullptr);
}
