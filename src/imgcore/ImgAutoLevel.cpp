#include "ImgAutoLevel.h"

#include <algorithm>
#include <cmath>
#include <vector>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include "WorkPool.h"

namespace {

// The sum and the sum of squares of a row, in four running lanes (element x in lane x % 4, the last
// n % 4 elements in lane 0) added up lane by lane at the end: the order the plain x86-64 vector loop
// has always used, so the levels stay the same to the last bit on every processor.
void Lanes(const float* row, int from, int n, double* s, double* q)
{
    for (int x = from; x < (n & ~3); x += 4) {
        for (int k = 0; k < 4; ++k) {
            const double v = row[x + k];
            const double vv = v * v;
            s[k] += v;
            q[k] += vv;
        }
    }
    for (int x = n & ~3; x < n; ++x) {
        const double v = row[x];
        const double vv = v * v;
        s[0] += v;
        q[0] += vv;
    }
}

#if defined(__x86_64__) && defined(__GNUC__)
// The four lanes in one register: the same additions in half the steps.
__attribute__((target("avx2"))) int LanesAvx2(const float* row, int n, double* s, double* q)
{
    __m256d sum = _mm256_setzero_pd(), squares = _mm256_setzero_pd();
    int x = 0;
    for (; x + 4 <= n; x += 4) {
        const __m256d v = _mm256_cvtps_pd(_mm_loadu_ps(row + x));
        sum = _mm256_add_pd(sum, v);
        squares = _mm256_add_pd(squares, _mm256_mul_pd(v, v));
    }
    _mm256_storeu_pd(s, sum);
    _mm256_storeu_pd(q, squares);
    return x;
}

using LanesFn = int (*)(const float*, int, double*, double*);
const LanesFn kLanesWide = [] {
    __builtin_cpu_init();  // this runs while the library loads, perhaps before the processor was asked
    return __builtin_cpu_supports("avx2") ? &LanesAvx2 : nullptr;
}();
#endif

void RowSums(const float* row, int n, double& sum, double& squares)
{
    double s[4] = {0.0, 0.0, 0.0, 0.0}, q[4] = {0.0, 0.0, 0.0, 0.0};
    int from = 0;
#if defined(__x86_64__) && defined(__GNUC__)
    if (kLanesWide) from = kLanesWide(row, n, s, q);
#endif
    Lanes(row, from, n, s, q);
    sum = 0.0 + s[0] + s[1] + s[2] + s[3];
    squares = 0.0 + q[0] + q[1] + q[2] + q[3];
}

}  // namespace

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
                RowSums(row, n, s, q);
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
