#include "LucyLoops.h"

#include <cmath>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include "RowClones.h"

// Built without contraction into fused multiply-adds (the file's compile options): the wider units have
// them, and a fused operation rounds once where the plain form rounds twice.

namespace lucyloops {

namespace {

typedef double Doubles4 __attribute__((vector_size(32)));
typedef double Doubles8 __attribute__((vector_size(64)));
typedef float Floats4 __attribute__((vector_size(16)));
typedef float Floats8 __attribute__((vector_size(32)));
typedef int Mask8 __attribute__((vector_size(32)));

[[gnu::always_inline]] inline void Load(Floats8& v, const float* p)
{
    __builtin_memcpy(&v, p, sizeof v);
}

[[gnu::always_inline]] inline void Store(float* p, const Floats8& v)
{
    __builtin_memcpy(p, &v, sizeof v);
}

// The double-precision loops for each vector unit: AVX2 and the plain processor with four doubles to a
// vector, the 512-bit unit with eight (its divider takes twice the values per step). Whole namespaces are
// built for a unit, so that vector comparisons in every function and lambda there use its instructions.
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__)
#define LUCY_UNITS 1
#pragma GCC push_options
#pragma GCC target("avx2")
namespace avx2 {
using D = Doubles4;
[[gnu::always_inline]] inline void WidenBytes(Doubles4& v, const unsigned char* p)
{
    int bytes;
    __builtin_memcpy(&bytes, p, sizeof bytes);
    v = _mm256_cvtepi32_pd(_mm_cvtepu8_epi32(_mm_cvtsi32_si128(bytes)));
}
#include "LucyLoopsBody.inc"
}  // namespace avx2
#pragma GCC pop_options
#pragma GCC push_options
#pragma GCC target("arch=x86-64-v4")
namespace wide {
using D = Doubles8;
using avx2::WidenBytes;  // for the steps of four
[[gnu::always_inline]] inline void WidenBytes(Doubles8& v, const unsigned char* p)
{
    typedef int Ints8 __attribute__((vector_size(32)));
    const __m256i ints = _mm256_cvtepu8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p)));
    v = __builtin_convertvector((Ints8)ints, Doubles8);
}
#include "LucyLoopsBody.inc"
}  // namespace wide
#pragma GCC pop_options
#endif

namespace plain {
using D = Doubles4;
[[gnu::always_inline]] inline void WidenBytes(Doubles4& v, const unsigned char* p)
{
    v = Doubles4{static_cast<double>(p[0]), static_cast<double>(p[1]), static_cast<double>(p[2]),
                 static_cast<double>(p[3])};
}
#include "LucyLoopsBody.inc"
}  // namespace plain

// 2: the 512-bit unit with its full set of lane operations, 1: AVX2, 0: neither.
int Unit()
{
#ifdef LUCY_UNITS
    static const int unit = __builtin_cpu_supports("x86-64-v4") ? 2 : __builtin_cpu_supports("avx2") ? 1 : 0;
    return unit;
#else
    return 0;
#endif
}

}  // namespace

#ifdef LUCY_UNITS
#define LUCY_RUN(name, ...)                                            \
    do {                                                               \
        if (Unit() == 2) return wide::name(__VA_ARGS__);               \
        if (Unit() == 1) return avx2::name(__VA_ARGS__);               \
        plain::name(__VA_ARGS__);                                      \
    } while (false)
#else
#define LUCY_RUN(name, ...) plain::name(__VA_ARGS__)
#endif

void NewtonSums(const unsigned char* weight, const float* data, const float* blurred, const float* dirBlur, size_t begin,
                size_t end, double vv, double bg, double c, double* part)
{
    LUCY_RUN(NewtonSums, weight, data, blurred, dirBlur, begin, end, vv, bg, c, part);
}

void RatioRows(const unsigned char* weight, const float* data, const float* blurred, size_t begin, size_t end, double offset,
               float* out)
{
    LUCY_RUN(RatioRows, weight, data, blurred, begin, end, offset, out);
}

void ChiSquareSums(const unsigned char* weight, const float* data, const float* blurred, size_t begin, size_t end, double g,
                   double n2, double bg, double* part)
{
    LUCY_RUN(ChiSquareSums, weight, data, blurred, begin, end, g, n2, bg, part);
}

void BlockBounds(const float* model, const float* dir, size_t begin, size_t end, double* out)
{
    LUCY_RUN(BlockBounds, model, dir, begin, end, out);
}

void TurboSums(const float* data, const float* model, const unsigned char* weight, const float* dirBlur,
               const float* lastBlur, float lastC, size_t begin, size_t end, double vv, double g, double* part)
{
    LUCY_RUN(TurboSums, data, model, weight, dirBlur, lastBlur, lastC, begin, end, vv, g, part);
}

// The float loops move memory more than they compute: eight floats at a time on AVX2 is enough.

SKYDECK_ROW_CLONES void DirectionRows(const float* model, const float* norm, const float* correction, size_t begin,
                                      size_t end, float* dir)
{
    correction -= begin;
    size_t i = begin;
    for (; i + 8 <= end; i += 8) {
        Floats8 m, c, d;
        Load(m, model + i), Load(c, correction + i), Load(d, norm + i);
        Store(dir + i, m * (c / d) - m);
    }
    for (; i < end; ++i) dir[i] = model[i] * (correction[i] / norm[i]) - model[i];
}

// Whether any lane is set.
[[gnu::always_inline]] inline bool Any(const Mask8& mask)
{
    int any = 0;
    for (int l = 0; l < 8; ++l) any |= mask[l];
    return any != 0;
}

// The clips are written only where a model is below zero (rarely), so the grids are mostly only read.
SKYDECK_ROW_CLONES void ClipModel(float* model, float* dir, size_t begin, size_t end)
{
    const Floats8 zero = {};
    size_t i = begin;
    for (; i + 8 <= end; i += 8) {
        Floats8 m, d;
        Load(m, model + i), Load(d, dir + i);
        const Mask8 clip = m < 0.0f;
        if (!Any(clip)) continue;
        Store(model + i, clip ? zero : m);
        Store(dir + i, clip ? zero : d);
    }
    for (; i < end; ++i) {
        if (!(model[i] < 0.0f)) continue;
        model[i] = 0.0f;
        dir[i] = 0.0f;
    }
}

namespace {

SKYDECK_ROW_CLONES void Combine(float* model, float* dir, const float* dirBlur, const float* lastDir,
                                const float* lastBlur, float lastC, float* combined, float* combinedBlur, float b,
                                size_t begin, size_t end)
{
    const Floats8 zero = {};
    size_t i = begin;
    for (; i + 8 <= end; i += 8) {
        Floats8 m, d, ps, pb, db;
        Load(m, model + i), Load(d, dir + i), Load(ps, lastDir + i), Load(pb, lastBlur + i), Load(db, dirBlur + i);
        ps *= lastC, pb *= lastC;  // the last step and its blurred form
        const Mask8 clip = m < 0.0f;
        Store(combined + i, clip ? zero : d - b * ps);
        Store(combinedBlur + i, db - b * pb);
        if (!Any(clip)) continue;
        Store(dir + i, clip ? zero : d);
        Store(model + i, clip ? zero : m);
    }
    for (; i < end; ++i) {
        const bool clip = model[i] < 0.0f;
        const float d = dir[i];
        const float step = lastDir[i] * lastC, blurStep = lastBlur[i] * lastC;
        combined[i] = clip ? 0.0f : d - b * step;
        combinedBlur[i] = dirBlur[i] - b * blurStep;
        if (!clip) continue;
        dir[i] = 0.0f;
        model[i] = 0.0f;
    }
}

}  // namespace

void CombineAndClip(float* model, float* dir, const float* dirBlur, const float* lastDir, const float* lastBlur,
                    float lastC, float* combined, float* combinedBlur, float b, size_t begin, size_t end,
                    double* out)
{
    Combine(model, dir, dirBlur, lastDir, lastBlur, lastC, combined, combinedBlur, b, begin, end);
    BlockBounds(model, combined, begin, end, out);
}

SKYDECK_ROW_CLONES void TakeStep(const float* dir, const float* dirBlur, float* model, float* blurred, float c,
                                 size_t begin, size_t end)
{
    size_t i = begin;
    for (; i + 8 <= end; i += 8) {
        Floats8 d, db, m, bl;
        Load(d, dir + i), Load(db, dirBlur + i), Load(m, model + i), Load(bl, blurred + i);
        const Floats8 step = d * c, blurStep = db * c;
        Store(model + i, m + step);
        Store(blurred + i, bl + blurStep);
    }
    for (; i < end; ++i) {
        const float step = dir[i] * c, blurStep = dirBlur[i] * c;
        model[i] += step;
        blurred[i] += blurStep;
    }
}

}  // namespace lucyloops
