// Vector helpers of the transforms' line batches (not exported): lines are transformed L at a time side
// by side, element k of lane b at re[k x L + b] and im[k x L + b], so that every butterfly runs over a
// fixed run of L values. These helpers move lines of interleaved complex values (real part first) in and
// out of that layout four lines by four values at a time.
#pragma once

#include <cstddef>

namespace fftvec {

// Four lanes of floats as one value: one vector register where the machine has them, four scalars where
// it does not. may_alias: the lanes live in float arrays.
typedef float Vec __attribute__((vector_size(16), may_alias));
// The same, anywhere in memory (rows of a grid are not aligned).
typedef float VecU __attribute__((vector_size(16), aligned(4), may_alias));

[[gnu::always_inline]] inline Vec* V(float* p) { return reinterpret_cast<Vec*>(p); }
[[gnu::always_inline]] inline const Vec* V(const float* p) { return reinterpret_cast<const Vec*>(p); }
[[gnu::always_inline]] inline Vec LoadU(const float* p) { return *reinterpret_cast<const VecU*>(p); }
[[gnu::always_inline]] inline void StoreU(float* p, Vec v) { *reinterpret_cast<VecU*>(p) = v; }
[[gnu::always_inline]] inline Vec Evens(Vec a, Vec b) { return __builtin_shufflevector(a, b, 0, 2, 4, 6); }
[[gnu::always_inline]] inline Vec Odds(Vec a, Vec b) { return __builtin_shufflevector(a, b, 1, 3, 5, 7); }
[[gnu::always_inline]] inline Vec LowPairs(Vec a, Vec b) { return __builtin_shufflevector(a, b, 0, 4, 1, 5); }
[[gnu::always_inline]] inline Vec HighPairs(Vec a, Vec b) { return __builtin_shufflevector(a, b, 2, 6, 3, 7); }
[[gnu::always_inline]] inline void Transpose4(Vec& a, Vec& b, Vec& c, Vec& d)
{
    const Vec t0 = LowPairs(a, b), t1 = HighPairs(a, b), t2 = LowPairs(c, d), t3 = HighPairs(c, d);
    a = __builtin_shufflevector(t0, t2, 0, 1, 4, 5);
    b = __builtin_shufflevector(t0, t2, 2, 3, 6, 7);
    c = __builtin_shufflevector(t1, t3, 0, 1, 4, 5);
    d = __builtin_shufflevector(t1, t3, 2, 3, 6, 7);
}

// nb lines of `count` complex values (line b at src + b x stride floats) into L lanes: value k of line b
// to re/im[order[k] x L + b] (order none: k). Lanes from nb on are set to 0. re and im are 16-byte aligned.
template <int L>
[[gnu::always_inline]] inline void LinesToLanes(const float* src, size_t stride, int count, const int* order, int nb,
                                                float* re, float* im)
{
    static_assert(L % 4 == 0);
    auto at = [&](int k) { return static_cast<size_t>(order ? order[k] : k) * L; };
    int k0 = 0;
    if (nb == L) {
        // four lines at a time along their whole length, so that few lines are read at once (lines a
        // power of two apart share cache sets)
        const int end = count & ~3;
        for (int g = 0; g < L; g += 4)
            for (k0 = 0; k0 < end; k0 += 4) {
                Vec r[4], i[4];
                for (int q = 0; q < 4; ++q) {
                    const float* p = src + (g + q) * stride + 2 * k0;
                    __builtin_prefetch(p + 64);
                    const Vec a = LoadU(p), c = LoadU(p + 4);
                    r[q] = Evens(a, c), i[q] = Odds(a, c);
                }
                Transpose4(r[0], r[1], r[2], r[3]);
                Transpose4(i[0], i[1], i[2], i[3]);
                for (int j = 0; j < 4; ++j) {
                    *V(re + at(k0 + j) + g) = r[j];
                    *V(im + at(k0 + j) + g) = i[j];
                }
            }
    }
    for (int b = 0; b < nb; ++b)
        for (int k = k0; k < count; ++k) {
            re[at(k) + b] = src[b * stride + 2 * k];
            im[at(k) + b] = src[b * stride + 2 * k + 1];
        }
    for (int b = nb; b < L; ++b)
        for (int k = 0; k < count; ++k) re[at(k) + b] = im[at(k) + b] = 0.0f;
}

// The way back: value k of lane b (re/im[k x L + b]) times scale to line b, for the first nb lanes.
template <int L>
[[gnu::always_inline]] inline void LanesToLines(const float* re, const float* im, int count, int nb, float* dst,
                                                size_t stride, float scale)
{
    static_assert(L % 4 == 0);
    int k0 = 0;
    if (nb == L) {
        const int end = count & ~3;
        for (int g = 0; g < L; g += 4)
            for (k0 = 0; k0 < end; k0 += 4) {
                Vec r[4], i[4];
                for (int j = 0; j < 4; ++j)
                    r[j] = *V(re + (k0 + j) * L + g) * scale, i[j] = *V(im + (k0 + j) * L + g) * scale;
                Transpose4(r[0], r[1], r[2], r[3]);
                Transpose4(i[0], i[1], i[2], i[3]);
                for (int q = 0; q < 4; ++q) {
                    float* p = dst + (g + q) * stride + 2 * k0;
                    StoreU(p, LowPairs(r[q], i[q]));
                    StoreU(p + 4, HighPairs(r[q], i[q]));
                }
            }
    }
    for (int b = 0; b < nb; ++b)
        for (int k = k0; k < count; ++k) {
            dst[b * stride + 2 * k] = re[k * L + b] * scale;
            dst[b * stride + 2 * k + 1] = im[k * L + b] * scale;
        }
}

// nb lines of `count` real values (line b at src + b x stride floats) into L lanes: value k of line b to
// re[k x L + b], and im[k x L + b] set to 0. Lanes from nb on are set to 0. re and im are 16-byte aligned.
template <int L>
[[gnu::always_inline]] inline void RealLinesToLanes(const float* src, size_t stride, int count, int nb, float* re,
                                                    float* im)
{
    static_assert(L % 4 == 0);
    int k0 = 0;
    if (nb == L) {
        const int end = count & ~3;
        for (int g = 0; g < L; g += 4)
            for (k0 = 0; k0 < end; k0 += 4) {
                Vec r[4];
                for (int q = 0; q < 4; ++q) r[q] = LoadU(src + (g + q) * stride + k0);
                Transpose4(r[0], r[1], r[2], r[3]);
                for (int j = 0; j < 4; ++j) *V(re + (k0 + j) * L + g) = r[j];
            }
    }
    for (int b = 0; b < nb; ++b)
        for (int k = k0; k < count; ++k) re[k * L + b] = src[b * stride + k];
    for (int b = nb; b < L; ++b)
        for (int k = k0; k < count; ++k) re[k * L + b] = 0.0f;
    for (size_t i = 0; i < static_cast<size_t>(count) * L; ++i) im[i] = 0.0f;
}

// The real parts of the first nb lanes to lines: value k of lane b (re[k x L + b]) to dst[b x stride + k].
template <int L>
[[gnu::always_inline]] inline void LanesToRealLines(const float* re, int count, int nb, float* dst, size_t stride)
{
    static_assert(L % 4 == 0);
    int k0 = 0;
    if (nb == L) {
        const int end = count & ~3;
        for (int g = 0; g < L; g += 4)
            for (k0 = 0; k0 < end; k0 += 4) {
                Vec r[4];
                for (int j = 0; j < 4; ++j) r[j] = *V(re + (k0 + j) * L + g);
                Transpose4(r[0], r[1], r[2], r[3]);
                for (int q = 0; q < 4; ++q) StoreU(dst + (g + q) * stride + k0, r[q]);
            }
    }
    for (int b = 0; b < nb; ++b)
        for (int k = k0; k < count; ++k) dst[b * stride + k] = re[k * L + b];
}

// nb neighbouring complex values (a run of a grid row) into element k of L lanes (re/im + k x L); lanes
// from nb on are set to 0.
template <int L>
[[gnu::always_inline]] inline void RunToLanes(const float* src, int nb, float* re, float* im)
{
    if (nb == L) {
        for (int v = 0; v < L / 4; ++v) {
            const Vec a = LoadU(src + 8 * v), c = LoadU(src + 8 * v + 4);
            V(re)[v] = Evens(a, c), V(im)[v] = Odds(a, c);
        }
        return;
    }
    for (int b = 0; b < nb; ++b) re[b] = src[2 * b], im[b] = src[2 * b + 1];
    for (int b = nb; b < L; ++b) re[b] = im[b] = 0.0f;
}

// The way back: the first nb lanes of element k, times scale, to a run of a grid row.
template <int L>
[[gnu::always_inline]] inline void LanesToRun(const float* re, const float* im, int nb, float* dst, float scale)
{
    if (nb == L) {
        for (int v = 0; v < L / 4; ++v) {
            const Vec r = V(re)[v] * scale, i = V(im)[v] * scale;
            StoreU(dst + 8 * v, LowPairs(r, i));
            StoreU(dst + 8 * v + 4, HighPairs(r, i));
        }
        return;
    }
    for (int b = 0; b < nb; ++b) dst[2 * b] = re[b] * scale, dst[2 * b + 1] = im[b] * scale;
}

}  // namespace fftvec
