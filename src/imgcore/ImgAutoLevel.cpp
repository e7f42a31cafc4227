#include "ImgAutoLevel.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "WorkPool.h"

void CImgAutoLevel::GetAvrStd(int left, int top, int right, int bottom, double& mean, double& deviation, int raw,
                              int plane) const
{
    mean = deviation = 0.0;
    if (right <= left || bottom <= top) return;
    const int rows = bottom - top;
    const int n = right - left;
    // Per-row sums added in row order afterwards: the same result with any number of threads.
    std::vector<double> sums(static_cast<size_t>(rows)), squares(static_cast<size_t>(rows));
    const bool bright = !raw && IsColor() && GetPlanes() >= 3;
    const int p = std::clamp(plane, 0, GetPlanes() - 1);
    double m[3] = {0, 0, 0}, r[3] = {1, 1, 1};
    for (int i = 0; i < (bright ? 3 : 1); ++i) m[i] = GetLevelMin(i), r[i] = GetLevelRange(i);
    PoolFor(0, rows, 16, [&](int i) {
        const int y = top + i;
        double s = 0.0, q = 0.0;
        if (!bright) {
            const float* row = GetRowAdr(y, raw ? p : 0) + left;
            if (raw) {
#pragma omp simd reduction(+ : s, q)
                for (int x = 0; x < n; ++x) {
                    const double v = row[x];
                    s += v;
                    q += v * v;
                }
            } else {
                // Mono brightness: the display value of plane 0 taken back to its raw scale.
#pragma omp simd reduction(+ : s, q)
                for (int x = 0; x < n; ++x) {
                    const double v = (row[x] - m[0]) / r[0] * 255.0 * r[0] / 255.0 + m[0];
                    s += v;
                    q += v * v;
                }
            }
        } else {
            const float* rp = GetRowAdr(y, 0) + left;
            const float* gp = GetRowAdr(y, 1) + left;
            const float* bp = GetRowAdr(y, 2) + left;
#pragma omp simd reduction(+ : s, q)
            for (int x = 0; x < n; ++x) {
                const double e = 0.299 * ((rp[x] - m[0]) / r[0] * 255.0) + 0.587 * ((gp[x] - m[1]) / r[1] * 255.0) +
                                 0.114 * ((bp[x] - m[2]) / r[2] * 255.0);
                const double v = e * r[0] / 255.0 + m[0];
                s += v;
                q += v * v;
            }
        }
        sums[static_cast<size_t>(i)] = s;
        squares[static_cast<size_t>(i)] = q;
    });
    double s = 0.0, q = 0.0;
    for (int i = 0; i < rows; ++i) s += sums[static_cast<size_t>(i)], q += squares[static_cast<size_t>(i)];
    const double count = static_cast<double>(n) * rows;
    mean = s / count;
    // Rounding can leave the difference a hair below zero for a flat area.
    deviation = std::sqrt(std::max(q / count - mean * mean, 0.0));
}

void CImgAutoLevel::Do(double lowFactor, double highFactor, int perPlane, const CRect* rect)
{
    if (IsEmpty()) return;
    int left, top, right, bottom;
    NormalizeRect(rect, left, top, right, bottom);
    if (right <= left || bottom <= top) return;
    double mean, deviation;
    if (IsColor() && perPlane) {
        for (int p = 0; p < GetPlanes(); ++p) {
            GetAvrStd(left, top, right, bottom, mean, deviation, 1, p);
            if (deviation > 0.0) SetLevel(p, mean - lowFactor * deviation, mean + highFactor * deviation);
        }
        return;
    }
    GetAvrStd(left, top, right, bottom, mean, deviation, IsColor() ? 0 : 1, 0);
    if (deviation > 0.0) SetLevel(-1, mean - lowFactor * deviation, mean + highFactor * deviation);
}

int CImgAutoLevel::Get(double& lowFactor, double& highFactor, const CRect* rect) const
{
    if (IsEmpty()) return 0;
    int left, top, right, bottom;
    NormalizeRect(rect, left, top, right, bottom);
    if (right <= left || bottom <= top) return 0;
    double mean, deviation;
    GetAvrStd(left, top, right, bottom, mean, deviation, IsColor() ? 0 : 1, 0);
    if (!(deviation > 0.0)) return 0;
    const double lo = GetLevelMin(0), hi = GetLevelMax(0);
    lowFactor = lo < mean ? (mean - lo) / deviation : 3.0;
    highFactor = hi > mean ? (hi - mean) / deviation : 3.0;
    return 1;
}
