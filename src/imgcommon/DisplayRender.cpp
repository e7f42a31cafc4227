#include "DisplayRender.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include "App.h"
#include "Dc.h"
#include "Gamma.h"
#include "MemoryDIB.h"
#include "RowClones.h"
#include "VelImage.h"
#include "WorkPool.h"

namespace {

// Rows handed to the workers between two progress steps.
constexpr int kBandRows = 64;
// Rows a worker takes at a time; a grab never spans two bands.
constexpr int kGrabRows = 8;
static_assert(kBandRows % kGrabRows == 0);
// Areas below this many pixels render on the calling thread: waking the workers costs more.
constexpr long long kParallelPixels = 1 << 16;

struct PlaneLevels {
    float lo, hi, k;    // single-precision snapshot for the direct mapping
    double low, range;  // the image's own levels for the gamma mapping
    // The gamma mapping's t in single precision: (v - offset) x scale + 0.5 lies within band of the
    // double-precision t, so where it is farther than band from every whole number both truncate alike.
    bool fast = false;
    float offset = 0, scale = 0, band = 0;
};

PlaneLevels MakeLevels(double low, double high, double range)
{
    PlaneLevels l;
    l.low = low;
    l.range = range;
    l.lo = static_cast<float>(low);
    l.hi = static_cast<float>(high);
    l.k = static_cast<float>(255.0 / range);
    // Where t can still be a step between two entries (1 .. 256), |v - low| x 255 / range is below 256, and
    // the single-precision steps (rounding low, the difference, the scale, the product and the sum) each
    // add at most 2^-24 of |low| x scale or of 256; the band takes eight times that.
    const double scale = 255.0 / range;
    const double band = (scale * std::fabs(low) + 1024.0) * std::ldexp(1.0, -21) + std::ldexp(1.0, -20);
    if (range > 0.0 && std::isfinite(scale) && std::isfinite(band) && band < 0.01 && std::fabs(low) < 1e30) {
        l.fast = true;
        l.offset = static_cast<float>(low);
        l.scale = static_cast<float>(scale);
        l.band = static_cast<float>(band);
    }
    return l;
}

// Samples mapped a chunk at a time into byte buffers, so the mapping loops vectorise.
constexpr int kChunk = 256;

// Display values: 0 at or below the lower level (and for NaN), 255 at or above the upper level, else the
// truncated (v - lo) x k.
SKYDECK_ROW_CLONES void MapDirect(const float* src, int n, const PlaneLevels& l, BYTE* out)
{
    const float lo = l.lo, hi = l.hi, k = l.k;
#pragma omp simd
    for (int i = 0; i < n; ++i) {
        const float v = src[i];
        float d = (v - lo) * k;
        d = d < 255.0f ? d : 255.0f;
        d = v >= hi ? 255.0f : d;
        d = v > lo ? d : 0.0f;
        out[i] = static_cast<BYTE>(static_cast<int>(d));
    }
}

// A gamma-table entry: t = (v - lower level) / level range x 255 + 0.5 in double, held inside 0..255.
[[gnu::always_inline]] inline BYTE IndexOne(float v, double low, double range)
{
    double t = (v - low) / range * 255.0 + 0.5;
    t = t > 0.0 ? t : 0.0;
    t = t < 255.0 ? t : 255.0;
    return static_cast<BYTE>(static_cast<int>(t));
}

typedef float Floats8 __attribute__((vector_size(32)));
typedef float Floats8U __attribute__((vector_size(32), aligned(4), may_alias));
typedef int Ints8 __attribute__((vector_size(32)));

// Gamma-table entries, eight at a time in single precision; a group with a t near a step (or where the
// single-precision value cannot be trusted) is done in double precision.
SKYDECK_ROW_CLONES void MapIndex(const float* src, int n, const PlaneLevels& l, BYTE* out)
{
    int i = 0;
    if (l.fast) {
        const float offset = l.offset, scale = l.scale, band = l.band, upper = 1.0f - band;
        for (; i + 8 <= n; i += 8) {
            const Floats8 s = *reinterpret_cast<const Floats8U*>(src + i);
            Floats8 t = (s - offset) * scale + 0.5f;
            // Held inside 0.5 .. 255.5 (NaN: 0.5): a t below 0.5 is entry 0 and one above 255.5 entry 255
            // whatever the rounding, and every held value truncates to its floor.
            t = t > 0.5f ? t : 0.5f;
            t = t < 255.5f ? t : 255.5f;
            const Ints8 whole = __builtin_convertvector(t, Ints8);
            const Floats8 fraction = t - __builtin_convertvector(whole, Floats8);
            const Ints8 near = (fraction <= band) | (fraction >= upper);
            int any = 0;
            for (int j = 0; j < 8; ++j) any |= near[j];
            if (any) {
                for (int j = 0; j < 8; ++j) out[i + j] = IndexOne(src[i + j], l.low, l.range);
                continue;
            }
            for (int j = 0; j < 8; ++j) out[i + j] = static_cast<BYTE>(whole[j]);
        }
    }
    for (; i < n; ++i) out[i] = IndexOne(src[i], l.low, l.range);
}

// 32-bit pixels through the gamma: out[i] keeps its fourth byte and takes lut32[0][entry of in[0][i]], ORed
// with lut32[1] and lut32[2] of in[1] and in[2] for colour (lut holds the same curves as bytes). Returns how
// many pixels it did (the caller does the rest).
using GammaPixelsFn = int (*)(const float* const* in, bool colour, int n, const PlaneLevels* levels,
                              const BYTE (*lut)[256], const std::uint32_t (*lut32)[256], std::uint32_t* out);

#if defined(__x86_64__) && defined(__GNUC__) && !defined(__SANITIZE_THREAD__)
// Pixel j in double precision, for the vector routines' entries near a step.
[[gnu::always_inline]] inline void ExactPixel(const float* const* in, int planes, const PlaneLevels* levels,
                                              const std::uint32_t (*lut32)[256], int j, std::uint32_t* out)
{
    std::uint32_t exact = out[j] & 0xFF000000u;
    for (int p = 0; p < planes; ++p) exact |= lut32[p][IndexOne(in[p][j], levels[p].low, levels[p].range)];
    out[j] = exact;
}

// Eight entries at a time as MapIndex finds them, the eight pixels' curve values gathered from the tables;
// a group with an entry near a step is done in double precision. Does a multiple of eight pixels.
__attribute__((target("avx2"))) int GammaPixelsAvx2(const float* const* in, bool colour, int n,
                                                    const PlaneLevels* levels, const BYTE (*)[256],
                                                    const std::uint32_t (*lut32)[256], std::uint32_t* out)
{
    const int planes = colour ? 3 : 1;
    for (int p = 0; p < planes; ++p)
        if (!levels[p].fast) return 0;
    __m256 offset[3], scale[3], band[3], upper[3];
    for (int p = 0; p < planes; ++p) {
        offset[p] = _mm256_set1_ps(levels[p].offset);
        scale[p] = _mm256_set1_ps(levels[p].scale);
        band[p] = _mm256_set1_ps(levels[p].band);
        upper[p] = _mm256_set1_ps(1.0f - levels[p].band);
    }
    const __m256 half = _mm256_set1_ps(0.5f), last = _mm256_set1_ps(255.5f);
    const __m256i keep = _mm256_set1_epi32(static_cast<int>(0xFF000000u));
    int i = 0;
    for (; i + 8 <= n; i += 8) {
        __m256i pixel = _mm256_setzero_si256();
        int sure = 0xFF;
        for (int p = 0; p < planes; ++p) {
            const __m256 s = _mm256_loadu_ps(in[p] + i);
            __m256 t = _mm256_add_ps(_mm256_mul_ps(_mm256_sub_ps(s, offset[p]), scale[p]), half);
            // Held inside 0.5 .. 255.5 as in MapIndex; max takes its second operand for NaN.
            t = _mm256_min_ps(_mm256_max_ps(t, half), last);
            const __m256i whole = _mm256_cvttps_epi32(t);
            const __m256 fraction = _mm256_sub_ps(t, _mm256_cvtepi32_ps(whole));
            sure &= _mm256_movemask_ps(_mm256_and_ps(_mm256_cmp_ps(fraction, band[p], _CMP_GT_OQ),
                                                     _mm256_cmp_ps(fraction, upper[p], _CMP_LT_OQ)));
            pixel = _mm256_or_si256(pixel, _mm256_i32gather_epi32(reinterpret_cast<const int*>(lut32[p]), whole, 4));
        }
        if (sure != 0xFF) {
            for (int j = i; j < i + 8; ++j) ExactPixel(in, planes, levels, lut32, j, out);
            continue;
        }
        auto* o = reinterpret_cast<__m256i*>(out + i);
        _mm256_storeu_si256(o, _mm256_or_si256(_mm256_and_si256(_mm256_loadu_si256(o), keep), pixel));
    }
    return i;
}

// The compiler's AVX-512 headers pass undefined registers as the unused source of unmasked operations.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#define SKYDECK_AVX512 __attribute__((target("avx512f,avx512bw,avx512vbmi")))

struct Avx512Setup {
    __m512 offset[3], scale[3], band[3], upper[3];
    __m512i table[3][4];  // table[b]: the curve of pixel byte b (blue, green, red), a quarter per register
};

// Pixels i .. i + 15 (only those in live unless All).
template <bool Colour, bool All>
[[gnu::always_inline]] SKYDECK_AVX512 inline void Avx512Pixels(const Avx512Setup& k, const float* const* in, int i,
                                                              __mmask16 live, const PlaneLevels* levels,
                                                              const std::uint32_t (*lut32)[256], std::uint32_t* out)
{
    constexpr int planes = Colour ? 3 : 1;
    constexpr __mmask64 kBlue = 0x1111111111111111ull, kGreen = kBlue << 1, kRed = kBlue << 2;
    const __m512 half = _mm512_set1_ps(0.5f), last = _mm512_set1_ps(255.5f);
    __m512i whole[3];
    __mmask16 sure = live;
#pragma GCC unroll 3
    for (int p = 0; p < planes; ++p) {
        const __m512 s = All ? _mm512_loadu_ps(in[p] + i) : _mm512_maskz_loadu_ps(live, in[p] + i);
        __m512 t = _mm512_add_ps(_mm512_mul_ps(_mm512_sub_ps(s, k.offset[p]), k.scale[p]), half);
        // Held inside 0.5 .. 255.5 as in MapIndex; max takes its second operand for NaN.
        t = _mm512_min_ps(_mm512_max_ps(t, half), last);
        whole[p] = _mm512_cvttps_epi32(t);
        const __m512 fraction = _mm512_sub_ps(t, _mm512_cvtepi32_ps(whole[p]));
        sure = _mm512_mask_cmp_ps_mask(sure, fraction, k.band[p], _CMP_GT_OQ);
        sure = _mm512_mask_cmp_ps_mask(sure, fraction, k.upper[p], _CMP_LT_OQ);
    }
    const __m512i blue = Colour ? whole[2] : whole[0], green = Colour ? whole[1] : whole[0];
    const __m512i index =
        _mm512_ternarylogic_epi32(_mm512_slli_epi32(whole[0], 16), _mm512_slli_epi32(green, 8), blue, 0xFE);
    // Entries 128 .. 255 come from the upper half of a curve.
    const __mmask64 upperHalf = _mm512_movepi8_mask(index), lowerHalf = ~upperHalf;
    // The curve values of the bytes in mask (zero elsewhere).
#define SKYDECK_LOOK(mask, curve)                                                                  \
    _mm512_or_si512(_mm512_maskz_permutex2var_epi8((mask) & lowerHalf, curve[0], index, curve[1]), \
                    _mm512_maskz_permutex2var_epi8((mask) & upperHalf, curve[2], index, curve[3]))
    const __m512i pixel = _mm512_ternarylogic_epi32(SKYDECK_LOOK(kBlue, k.table[0]), SKYDECK_LOOK(kGreen, k.table[1]),
                                                    SKYDECK_LOOK(kRed, k.table[2]), 0xFE);
#undef SKYDECK_LOOK
    const __m512i keep = _mm512_set1_epi32(static_cast<int>(0xFF000000u));
    if constexpr (All) {
        const __m512i old = _mm512_loadu_si512(out + i);
        _mm512_storeu_si512(out + i, _mm512_ternarylogic_epi32(old, keep, pixel, 0xEA));  // old & keep | pixel
    } else {
        const __m512i old = _mm512_maskz_loadu_epi32(live, out + i);
        _mm512_mask_storeu_epi32(out + i, live, _mm512_ternarylogic_epi32(old, keep, pixel, 0xEA));
    }
    for (unsigned unsure = live & ~sure; unsure; unsure &= unsure - 1)
        ExactPixel(in, planes, levels, lut32, i + __builtin_ctz(unsure), out);
}

template <bool Colour>
SKYDECK_AVX512 int Avx512Row(const float* const* in, int n, const PlaneLevels* levels, const BYTE (*lut)[256],
                             const std::uint32_t (*lut32)[256], std::uint32_t* out)
{
    constexpr int planes = Colour ? 3 : 1;
    for (int p = 0; p < planes; ++p)
        if (!levels[p].fast) return 0;
    Avx512Setup k;
    for (int p = 0; p < planes; ++p) {
        k.offset[p] = _mm512_set1_ps(levels[p].offset);
        k.scale[p] = _mm512_set1_ps(levels[p].scale);
        k.band[p] = _mm512_set1_ps(levels[p].band);
        k.upper[p] = _mm512_set1_ps(1.0f - levels[p].band);
    }
    for (int b = 0; b < 3; ++b)
        for (int q = 0; q < 4; ++q) k.table[b][q] = _mm512_loadu_si512(lut[2 - b] + 64 * q);
    int i = 0;
    for (; i + 16 <= n; i += 16) Avx512Pixels<Colour, true>(k, in, i, 0xFFFF, levels, lut32, out);
    if (i < n) Avx512Pixels<Colour, false>(k, in, i, static_cast<__mmask16>((1u << (n - i)) - 1), levels, lut32, out);
    return n;
}

// Sixteen pixels at a time, every pixel: the entries as MapIndex finds them, placed in the pixel's bytes (red
// in byte 2, green in 1, blue in 0; a grey image's one entry in all three) and looked up 64 bytes at once in
// the byte curves, each 256-byte curve held in four registers. Entries near a step are redone in double
// precision, pixel by pixel.
int GammaPixelsAvx512(const float* const* in, bool colour, int n, const PlaneLevels* levels, const BYTE (*lut)[256],
                      const std::uint32_t (*lut32)[256], std::uint32_t* out)
{
    return colour ? Avx512Row<true>(in, n, levels, lut, lut32, out) : Avx512Row<false>(in, n, levels, lut, lut32, out);
}
#pragma GCC diagnostic pop

GammaPixelsFn PickGammaPixels(bool widest)
{
    if (widest && __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
        __builtin_cpu_supports("avx512vbmi"))
        return &GammaPixelsAvx512;
    return __builtin_cpu_supports("avx2") ? &GammaPixelsAvx2 : nullptr;
}
#else
GammaPixelsFn PickGammaPixels(bool)
{
    return nullptr;
}
#endif

const GammaPixelsFn g_wideGammaPixels = PickGammaPixels(false);
const GammaPixelsFn g_widestGammaPixels = PickGammaPixels(true);
std::atomic<GammaPixelsFn> g_gammaPixels{g_widestGammaPixels};

struct RowJob {
    const CVelImage* image;
    CMemoryDIB* bitmap;
    int x0, x1;            // bitmap columns
    const int* columns;    // the image column of each bitmap column; null: the same column
    bool colour;
    PlaneLevels levels[3];
    BYTE lut[3][256];               // gamma entries + 0.5, truncated and held inside 0..255
    std::uint32_t lut32[3][256];    // the same in place in a 32-bit pixel; a grey image's [0] holds all three
};

// Bitmap row outY from image row y.
template <int Bits, bool Colour, bool Gamma, bool Sampled>
void RenderRow(const RowJob& job, int outY, int y)
{
    const float* planes[3] = {job.image->GetRowAdr(y, 0), nullptr, nullptr};
    if constexpr (Colour) {
        planes[1] = job.image->GetRowAdr(y, 1);
        planes[2] = job.image->GetRowAdr(y, 2);
    }
    const int n = job.x1 - job.x0;
    BYTE value[3][kChunk];
    [[maybe_unused]] float gathered[Colour ? 3 : 1][Sampled ? kChunk : 1];
    for (int c0 = 0; c0 < n; c0 += kChunk) {
        int m = std::min(kChunk, n - c0);
        int x = job.x0 + c0;  // bitmap column
        const int* column = Sampled ? job.columns + x : nullptr;
        const float* in[3] = {};
        for (int p = 0; p < (Colour ? 3 : 1); ++p) {
            in[p] = planes[p] + x;
            if constexpr (Sampled) {
                for (int i = 0; i < m; ++i) gathered[p][i] = planes[p][column[i]];
                in[p] = gathered[p];
            }
        }
        if constexpr (Bits == 32 && Gamma) {
            if (const GammaPixelsFn wide = g_gammaPixels.load(std::memory_order_relaxed)) {
                auto* out = reinterpret_cast<std::uint32_t*>(job.bitmap->GetImageAdr32(x, outY));
                const int done = wide(in, Colour, m, job.levels, job.lut, job.lut32, out);
                for (int p = 0; p < (Colour ? 3 : 1); ++p) in[p] += done;
                m -= done;
                x += done;
                if constexpr (Sampled) column += done;
            }
        }
        for (int p = 0; p < (Colour ? 3 : 1); ++p) {
            if constexpr (Gamma)
                MapIndex(in[p], m, job.levels[p], value[p]);
            else
                MapDirect(in[p], m, job.levels[p], value[p]);
        }
        if constexpr (Bits == 32) {
            // Blue, green, red; the fourth byte keeps what it held.
            auto* out = reinterpret_cast<std::uint32_t*>(job.bitmap->GetImageAdr32(x, outY));
            if constexpr (Gamma && Colour) {
                for (int i = 0; i < m; ++i)
                    out[i] = (out[i] & 0xFF000000u) | job.lut32[0][value[0][i]] | job.lut32[1][value[1][i]] |
                             job.lut32[2][value[2][i]];
            } else if constexpr (Gamma) {
                for (int i = 0; i < m; ++i) out[i] = (out[i] & 0xFF000000u) | job.lut32[0][value[0][i]];
            } else {
                const BYTE* r = value[0];
                const BYTE* g = Colour ? value[1] : value[0];
                const BYTE* b = Colour ? value[2] : value[0];
#pragma omp simd
                for (int i = 0; i < m; ++i)
                    out[i] = (out[i] & 0xFF000000u) | (std::uint32_t{r[i]} << 16) | (std::uint32_t{g[i]} << 8) | b[i];
            }
            continue;
        }
        if constexpr (Gamma) {
            // A grey image looks its one value up in all three curves, so the gamma can tint it.
            const BYTE* index1 = Colour ? value[1] : value[0];
            const BYTE* index2 = Colour ? value[2] : value[0];
            for (int i = 0; i < m; ++i) {
                value[1][i] = job.lut[1][index1[i]];
                value[2][i] = job.lut[2][index2[i]];
            }
            for (int i = 0; i < m; ++i) value[0][i] = job.lut[0][value[0][i]];
        }
        const BYTE* r = value[0];
        const BYTE* g = Colour || Gamma ? value[1] : value[0];
        const BYTE* b = Colour || Gamma ? value[2] : value[0];
        if constexpr (Bits == 8) {
            BYTE* out = job.bitmap->GetImageAdr8(x, outY);
            for (int i = 0; i < m; ++i)
                out[i] = static_cast<BYTE>(Colour ? (r[i] >> 5) + 8 * (g[i] >> 5) + 64 * (b[i] >> 6) : r[i]);
        } else if constexpr (Bits == 16) {
            WORD* out = job.bitmap->GetImageAdr16(x, outY);
            for (int i = 0; i < m; ++i) {
                const int sx = Sampled ? column[i] : x + i;
                const int lift = ((sx + y) & 1) == 0 ? 4 : 0;  // 2 x 2 ordered dither over the image's pixels
                const int rr = std::min(r[i] + lift, 255), gg = std::min(g[i] + lift, 255),
                          bb = std::min(b[i] + lift, 255);
                out[i] = static_cast<WORD>(((rr & 0xF8) << 7) | ((gg & 0xF8) << 2) | (bb >> 3));
            }
        } else {
            BYTE* out = job.bitmap->GetImageAdr24(x, outY);
            for (int i = 0; i < m; ++i) {
                out[3 * i] = b[i];
                out[3 * i + 1] = g[i];
                out[3 * i + 2] = r[i];
            }
        }
    }
}

using RowFn = void (*)(const RowJob&, int, int);

template <int Bits, bool Sampled>
RowFn PickRow(bool colour, bool gamma)
{
    if constexpr (Bits == 8) {
        return colour ? &RenderRow<8, true, false, Sampled> : &RenderRow<8, false, false, Sampled>;
    } else {
        if (colour) return gamma ? &RenderRow<Bits, true, true, Sampled> : &RenderRow<Bits, true, false, Sampled>;
        return gamma ? &RenderRow<Bits, false, true, Sampled> : &RenderRow<Bits, false, false, Sampled>;
    }
}

template <bool Sampled>
RowFn PickRow(int bits, bool colour, bool gamma)
{
    switch (bits) {
    case 8: return PickRow<8, Sampled>(colour, gamma);
    case 16: return PickRow<16, Sampled>(colour, gamma);
    case 24: return PickRow<24, Sampled>(colour, gamma);
    case 32: return PickRow<32, Sampled>(colour, gamma);
    default: return nullptr;
    }
}

// Renders `rows` rows of `width` pixels through grab(first, count) (rows counted from 0), band by band,
// with one progress step per band sent in order from the calling thread (a step does nothing when no
// progress is shown). The rows go to the work pool in small grabs, so no band waits for a thread to start
// and the render never waits for a worker the machine has not run: the calling thread takes rows too and,
// after each of its grabs and at the end, reports each band whose rows are all done. An Esc seen by the
// progress step is ignored: a display render always completes.
template <typename GrabFn>
void RenderRows(CVelImage& image, int rows, int width, int threads, GrabFn&& grab)
{
    constexpr int bandRows = kBandRows;
    const int bands = (rows + bandRows - 1) / bandRows;
    const auto bandSize = [&](int band) { return std::min(bandRows, rows - band * bandRows); };
    const auto report = [&](int band) { image.ShowProgress(bandSize(band)); };

    threads = threads > 0 ? std::min(threads, PoolThreads()) : PoolThreads();
    if (static_cast<long long>(rows) * width < kParallelPixels || threads < 2) {
        for (int band = 0; band < bands; ++band) {
            grab(band * bandRows, bandSize(band));
            report(band);
        }
        return;
    }

    const std::unique_ptr<std::atomic<int>[]> done(new std::atomic<int>[bands]);
    for (int band = 0; band < bands; ++band) done[band].store(0, std::memory_order_relaxed);
    int reported = 0;  // calling thread only
    const auto reportFinished = [&] {
        while (reported < bands && done[reported].load(std::memory_order_acquire) == bandSize(reported))
            report(reported++);
        return true;
    };
    PoolRun(
        rows, kGrabRows, threads,
        [&](int first, int count, int) {
            grab(first, count);
            done[first / bandRows].fetch_add(count, std::memory_order_release);
        },
        [&](int) { return reportFinished(); });
    reportFinished();  // every grab is done once the run returns
}

// The levels and curves of a render, and the row function for the bitmap's depth (null for other depths).
template <bool Sampled>
RowFn PrepareJob(CVelImage& image, CMemoryDIB& bitmap, const RenderOptions& options, RowJob& job)
{
    job.image = &image;
    job.bitmap = &bitmap;
    job.colour = image.GetDimension() >= 3 && image.GetPlanes() >= 3;
    for (int p = 0; p < (job.colour ? 3 : 1); ++p)
        job.levels[p] = MakeLevels(image.GetLevelMin(p), image.GetLevelMax(p), image.GetLevelRange(p));
    const int bits = bitmap.GetBitCount();
    const bool gamma = bits > 8 && options.gamma && options.gamma->Enable() == 1;
    if (gamma) {
        for (int c = 0; c < 3; ++c)
            for (int i = 0; i < 256; ++i)
                job.lut[c][i] =
                    static_cast<BYTE>(std::clamp(static_cast<int>(options.gamma->GetTable(c)[i] + 0.5), 0, 255));
        for (int i = 0; i < 256; ++i) {
            const std::uint32_t r = std::uint32_t{job.lut[0][i]} << 16, g = std::uint32_t{job.lut[1][i]} << 8,
                                b = job.lut[2][i];
            job.lut32[0][i] = job.colour ? r : r | g | b;
            job.lut32[1][i] = g;
            job.lut32[2][i] = b;
        }
    }
    return PickRow<Sampled>(bits, job.colour, gamma);
}

// The progress display and wait cursor around a render of `rows` rows.
class RenderProgress {
public:
    RenderProgress(CVelImage& image, const RenderOptions& options, int rows)
        : m_image(image), m_outer(image.SaveProgress())
    {
        if (options.showProgress) m_wait.emplace();
        image.ShowProgressInit(options.showProgress, options.caption ? options.caption : "", std::max(rows, 0));
    }
    // A run the image was in before (a batch drawn row by row as it goes) goes on, and still ends itself.
    ~RenderProgress()
    {
        m_image.ShowProgressEnd(nullptr);
        m_image.RestoreProgress(m_outer);
    }
    RenderProgress(const RenderProgress&) = delete;
    RenderProgress& operator=(const RenderProgress&) = delete;

private:
    CVelImage& m_image;
    CVelImage::ProgressState m_outer;
    std::optional<CWaitCursor> m_wait;
};

}  // namespace

void RenderUseWideVectorsForTest(bool use, bool widest)
{
    g_gammaPixels.store(use ? (widest ? g_widestGammaPixels : g_wideGammaPixels) : nullptr);
}

CRect RenderArea(const CRect* rect, int width, int height)
{
    if (!rect) return CRect(0, 0, width, height);
    return CRect(std::clamp<int>(rect->left, 0, std::max(width - 1, 0)),
                 std::clamp<int>(rect->top, 0, std::max(height - 1, 0)),
                 std::clamp<int>(rect->right, 0, width), std::clamp<int>(rect->bottom, 0, height));
}

void RenderDisplay(CVelImage& image, CMemoryDIB& bitmap, const CRect* rect, const RenderOptions& options)
{
    if (bitmap.IsEmpty() || image.IsEmpty()) return;
    const int width = std::min(bitmap.GetWidth(), image.GetWidth());
    const int height = std::min(bitmap.GetHeight(), image.GetHeight());
    const CRect area = RenderArea(rect, width, height);
    RenderProgress progress(image, options, area.Height());

    RowJob job{};
    const RowFn row = PrepareJob<false>(image, bitmap, options, job);
    job.x0 = area.left;
    job.x1 = area.right;
    job.columns = nullptr;
    if (!row || area.Width() <= 0 || area.Height() <= 0) return;
    const int top = area.top;
    RenderRows(image, area.Height(), area.Width(), options.threads, [&](int first, int count) {
        for (int r = first; r < first + count; ++r) row(job, top + r, top + r);
    });
}

std::vector<int> StretchSamples(int first, int span, int n)
{
    std::vector<int> samples;
    if (n < 1 || span < 1) return samples;
    const double ratio = static_cast<double>(span) / n;
    const auto step = static_cast<std::uint64_t>(static_cast<int>(65536 * ratio));
    std::uint64_t at = static_cast<std::uint64_t>(static_cast<int>(std::ceil(0.5 * ratio * 65536)) - 1);
    samples.resize(static_cast<size_t>(n));
    for (int k = 0; k < n; ++k, at += step) samples[k] = first + static_cast<int>(at >> 16);
    return samples;
}

void RenderDisplaySampled(CVelImage& image, CMemoryDIB& bitmap, const std::vector<int>& columns,
                          const std::vector<int>& rows, const CRect* imageRect, const RenderOptions& options)
{
    if (bitmap.IsEmpty() || image.IsEmpty()) return;
    CRect want(0, 0, image.GetWidth(), image.GetHeight());
    if (imageRect) {
        CRect r = *imageRect;
        r.NormalizeRect();
        if (!want.IntersectRect(&want, &r)) want.SetRectEmpty();
    }
    // Samples do not decrease, so the bitmap pixels showing want form one block.
    const auto span = [](const std::vector<int>& samples, int lo, int hi, int limit) {
        const auto end = samples.begin() + std::min<std::ptrdiff_t>(samples.size(), limit);
        const auto a = std::lower_bound(samples.begin(), end, lo);
        const auto b = std::lower_bound(a, end, hi);
        return std::pair<int, int>(static_cast<int>(a - samples.begin()), static_cast<int>(b - samples.begin()));
    };
    const auto [i0, i1] = span(columns, want.left, want.right, bitmap.GetWidth());
    const std::pair<int, int> rowSpan = span(rows, want.top, want.bottom, bitmap.GetHeight());
    const int j0 = rowSpan.first, j1 = rowSpan.second;  // plain names: the row lambda captures j0
    const int height = want.IsRectEmpty() ? 0 : j1 - j0;
    RenderProgress progress(image, options, height);

    RowJob job{};
    const RowFn row = PrepareJob<true>(image, bitmap, options, job);
    job.x0 = i0;
    job.x1 = i1;
    job.columns = columns.data();
    if (!row || i1 <= i0 || height <= 0) return;
    const size_t rowBytes = static_cast<size_t>(i1 - i0) * bitmap.GetBitCount() / 8;
    const int bytesAt = i0 * bitmap.GetBitCount() / 8;
    RenderRows(image, height, i1 - i0, options.threads, [&](int first, int count) {
        for (int r = first; r < first + count; ++r) {
            const int j = j0 + r;
            // A row showing the same image row as the one above (a zoom above 1) is a copy of it.
            if (r > first && rows[j] == rows[j - 1])
                std::memcpy(bitmap.GetImageAdr8(0, j) + bytesAt, bitmap.GetImageAdr8(0, j - 1) + bytesAt, rowBytes);
            else
                row(job, j, rows[j]);
        }
    });
}
