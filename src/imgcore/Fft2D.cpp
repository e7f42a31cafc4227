/*
 * Holds a plane of interleaved real and imaginary floats and provides the steps of a Wiener
 * deconvolution on it. Create sizes and clears the plane, and Transform works in place, forward
 * for direction 0 and inverse otherwise. SetGaussianPsf writes a spatial blur kernel, which has to
 * be transformed before WienerDivide can use it as the divisor of a transformed image. All methods
 * share m_Data, stored row by row.
 */
#include "Fft2D.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <new>

#include "FftLines.h"
#include "FftRadix2.h"
#include "FftVec.h"

namespace {

int Log2Ceil(int v)
{
    int e = 0;
    while ((1LL << e) < v) ++e;
    return e;
}

}  // namespace

int CFft2D::Create(int width, int height)
{
    // A rejected size returns before anything changes, so an earlier plane stays usable; a failed
    // allocation below leaves the object empty instead.
    if (width < 1 || height < 1 || width > (1 << 20) || height > (1 << 20)) return 0;
    m_nWidthLog2 = Log2Ceil(width);
    m_nHeightLog2 = Log2Ceil(height);
    // Both sides round up to powers of two for the radix-2 passes: 300 x 200 becomes 512 x 256, or
    // 262,144 floats.
    const int w = 1 << m_nWidthLog2, h = 1 << m_nHeightLog2;
    try {
        m_Data.assign(2 * static_cast<size_t>(w) * h, 0.0f);
    } catch (const std::bad_alloc&) {
        m_Data.clear();
        m_nWidth = m_nHeight = 0;
        return 0;
    }
    m_nWidth = w;
    m_nHeight = h;
    return 1;
}

int CFft2D::Transform(int direction)
{
    if (m_Data.empty()) return 0;
    const bool inverse = direction != 0;
    const int w = m_nWidth, h = m_nHeight;
    auto rowPlan = GetRadix2Plan(w);
    auto colPlan = GetRadix2Plan(h);
    if (!rowPlan || !colPlan) return 0;
    // Small planes run on fewer threads, the smallest on the calling thread alone.
    const int threads = TransformThreads(static_cast<long long>(w) * h);
    // Every batch fills all kFftBatch lanes (lanes past the last line are zero), so the butterflies always
    // run in vector code; each thread's lines start on a 64-byte boundary.
    constexpr int L = kFftBatch;
    const size_t perThread = 2 * static_cast<size_t>(L) * std::max(w, h);
    std::unique_ptr<float[]> scratch;  // every value is written before it is read
    try {
        // The size covers the longer side, so the row and column passes can share the buffer. The
        // 16 spare floats are 64 bytes, room for the alignment step below. A failure here leaves
        // the plane untouched.
        scratch = std::make_unique_for_overwrite<float[]>(perThread * threads + 16);
    } catch (const std::bad_alloc&) {
        return 0;
    }
    float* lanes = scratch.get();
    while (reinterpret_cast<std::uintptr_t>(lanes) % 64) ++lanes;
    float* data = m_Data.data();

    // Rows: a batch of rows is gathered into split real and imaginary lines in bit-reversed order.
    {
        const Radix2Plan& plan = *rowPlan;
        const float scale = 1.0f / plan.scale;
        PoolRun(h, L, threads, [&](int y0, int nb, int thread) {
            float* re = lanes + perThread * thread;
            float* im = re + static_cast<size_t>(L) * w;
            float* rows = data + 2 * static_cast<size_t>(y0) * w;
            fftvec::LinesToLanes<L>(rows, 2 * static_cast<size_t>(w), w, plan.reverse.data(), nb, re, im);
            Radix2Butterflies(plan, re, im, L, inverse);
            fftvec::LanesToLines<L>(re, im, w, nb, rows, 2 * static_cast<size_t>(w), scale);
        });
    }
    // Columns: a block of neighbouring columns at a time, so every row is read in one contiguous run.
    {
        const Radix2Plan& plan = *colPlan;
        const float scale = 1.0f / plan.scale;
        PoolRun(w, L, threads, [&](int x0, int nb, int thread) {
            float* re = lanes + perThread * thread;
            float* im = re + static_cast<size_t>(L) * h;
            for (int k = 0; k < h; ++k) {
                // Row k goes to its bit-reversed line while being gathered, so the butterflies
                // leave their output in natural order and the write-back below uses k directly.
                const size_t r = static_cast<size_t>(plan.reverse[k]) * L;
                fftvec::RunToLanes<L>(data + 2 * (static_cast<size_t>(k) * w + x0), nb, re + r, im + r);
            }
            Radix2Butterflies(plan, re, im, L, inverse);
            for (int k = 0; k < h; ++k) {
                const size_t r = static_cast<size_t>(k) * L;
                fftvec::LanesToRun<L>(re + r, im + r, nb, data + 2 * (static_cast<size_t>(k) * w + x0), scale);
            }
        });
    }
    return 1;
}

void CFft2D::SetGaussianPsf(double x)
{
    const int w = m_nWidth, h = m_nHeight;
    const int threads = TransformThreads(static_cast<long long>(w) * h);
    PoolRun(h, kFftBatch, threads, [&](int first, int count, int) {
        for (int j = first; j < first + count; ++j) {
            // Distances wrap around, which puts the kernel's peak at element (0, 0) and avoids
            // shifting the filtered image. With h = 8, rows 0 to 4 stay as they are and rows 5 to
            // 7 count as -3 to -1.
            const double b = j <= h / 2 ? j : j - h;
            for (int k = 0; k < w; ++k) {
                const double a = k <= w / 2 ? k : k - w;
                float* e = m_Data.data() + 2 * (static_cast<size_t>(j) * w + k);
                // The factor does not depend on x, so the peak is constant and the kernel's sum
                // grows with x. x must not be zero, since the origin would then compute 0 / 0.
                e[0] = static_cast<float>(std::exp(-(a * a + b * b) / (2.0 * x * x)) * 159.15507752443827);
                e[1] = 0.0f;
            }
        }
    });
}

void CFft2D::GetPowerRange(double& minimum, double& maximum) const
{
    minimum = maximum = 0.0;
    const size_t n = m_Data.size() / 2;
    for (size_t i = 0; i < n; ++i) {
        const double p = static_cast<double>(m_Data[2 * i]) * m_Data[2 * i] +
                         static_cast<double>(m_Data[2 * i + 1]) * m_Data[2 * i + 1];
        // The first element seeds both bounds; otherwise the minimum would stay at its initial 0.
        // An empty plane reports 0 for both.
        if (i == 0 || p < minimum) minimum = p;
        if (i == 0 || p > maximum) maximum = p;
    }
}

void CFft2D::WienerDivide(const CFft2D& psf, double k)
{
    // Sizes are compared by element count alone, so both planes need the same width and height for
    // the frequencies to match. Elements past the shorter plane keep their values.
    const size_t n = std::min(m_Data.size(), psf.m_Data.size()) / 2;
    float* g = m_Data.data();
    const float* p = psf.m_Data.data();
    FftParallelFor(n, 65536, [&](size_t begin, size_t end) {
        for (size_t i = begin; i < end; ++i) {
            // Both parts are copied first because the real result overwrites g[2 * i] before the
            // imaginary one is computed.
            const double gr = g[2 * i], gi = g[2 * i + 1];
            const double pr = p[2 * i], pi = p[2 * i + 1];
            // This multiplies by the conjugate of the kernel and divides by its power plus k. For
            // 4 + 2i over 2 + 0i, k = 0 gives 2 + 1i and k = 4 gives 1 + 0.5i. A positive k also
            // keeps d above zero where the kernel vanishes.
            const double d = pr * pr + pi * pi + k;
            g[2 * i] = static_cast<float>((gr * pr + gi * pi) / d);
            g[2 * i + 1] = static_cast<float>((gi * pr - gr * pi) / d);
        }
    });
}
