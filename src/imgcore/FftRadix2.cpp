/*
 * Builds the tables for a power-of-two transform once per length, then runs the butterfly stages
 * over batches of lines. GetRadix2Plan hands out one shared plan per length from a locked map.
 * Radix2Butterflies reads that plan and works in place: a batch of kFftBatch lines takes the
 * vector radix-4 path, other sizes take the plain radix-2 stages. Neither path reorders or scales,
 * so the caller has to place the elements by the plan's reverse table first and apply the scale
 * itself.
 */
#include "FftRadix2.h"

#include <cmath>
#include <map>
#include <mutex>
#include <new>

#include "LaneSort.h"

namespace {

// Expects n to be a power of two, which GetRadix2Plan checks. The full-circle table comes first
// because both the radix-2 and the radix-4 twiddles are copied out of it.
std::shared_ptr<Radix2Plan> MakePlan(int n)
{
    auto plan = std::make_shared<Radix2Plan>();
    plan->n = n;
    while ((1 << plan->log2n) < n) ++plan->log2n;
    plan->reverse.resize(n);
    // Mirrors the log2n low bits of k: for n = 8, k = 3 (011) gives 6 (110), and k = 6 gives 3
    // back.
    for (int k = 0; k < n; ++k) {
        int r = 0;
        for (int b = 0; b < plan->log2n; ++b)
            if (k & (1 << b)) r |= 1 << (plan->log2n - 1 - b);
        plan->reverse[k] = r;
    }
    // The line's table by the quarter-wave symmetry from k = 0..n/4.
    plan->cosTable.assign(n, 1.0f);
    plan->sinTable.assign(n, 0.0f);
    const float t = static_cast<float>(6.283185308 / n);
    if (n >= 4) {
        const int q = n / 4, h = n / 2;
        // For n = 8, k = 1 fills entries 1, 3, 5 and 7, while k = 0 fills 0 and 4.
        for (int k = 0; k <= q; ++k) {
            const float c = static_cast<float>(std::cos(static_cast<double>(k) * t));
            const float s = static_cast<float>(std::sin(static_cast<double>(k) * t));
            // table[k] = (cos, -sin) of angle k t
            plan->cosTable[k] = c, plan->sinTable[k] = -s;
            plan->cosTable[h - k] = -c, plan->sinTable[h - k] = -s;
            if (k > 0) plan->cosTable[h + k] = -c, plan->sinTable[h + k] = s;
            // Skipping k = 0 matters here, since n - 0 would index one past the end of the table.
            if (k > 0) plan->cosTable[n - k] = c, plan->sinTable[n - k] = s;
        }
    } else if (n == 2) {
        // With n = 2 there is no quarter to mirror, so only the half-turn entry is set; n = 1
        // keeps the assigned (1, 0).
        plan->cosTable[1] = -1.0f;
    }
    for (int m = 1; m < n; m *= 2)
        for (int j = 0; j < m; ++j) {
            // The product is formed in 64 bits because j * n can exceed an int for long lines. For
            // n = 8, stage m = 2 takes entries 0 and 2.
            const int index = static_cast<int>((static_cast<long long>(j) * n / (2 * m)) % n);
            plan->stageCos.push_back(plan->cosTable[index]);
            plan->stageSin.push_back(plan->sinTable[index]);
        }
    plan->scale = static_cast<float>(std::sqrt(static_cast<double>(n)));
    plan->leadingRadix2 = plan->log2n % 2 == 1;
    // For n = 8 the lone radix-2 stage leaves one pass with m = 2; for n = 16 there are passes
    // with m = 1 and m = 4.
    for (int m = plan->leadingRadix2 ? 2 : 1; 4 * m <= n; m *= 4) {
        plan->quadSize.push_back(m);
        plan->quadOffset.push_back(plan->quadTwiddles.size());
        const int stride = n / (4 * m);
        for (int j = 0; j < m; ++j)
            for (int q = 1; q <= 3; ++q) {
                // The index needs no wrap: q * j * stride is at most 3 (m - 1) n / (4m), which
                // stays below n.
                plan->quadTwiddles.push_back(plan->cosTable[q * j * stride]);
                plan->quadTwiddles.push_back(plan->sinTable[q * j * stride]);
            }
    }
    return plan;
}

}  // namespace

std::shared_ptr<const Radix2Plan> GetRadix2Plan(int n)
{
    static std::mutex mutex;
    static std::map<int, std::shared_ptr<Radix2Plan>> plans;
    // The n < 1 test is needed as well, since 0 passes the bit test; 12 fails it because 12 & 11
    // is 8.
    if (n < 1 || (n & (n - 1))) return nullptr;
    // Held while a plan is being made, so threads asking for the same new length build it once,
    // and requests for other lengths wait too.
    std::lock_guard<std::mutex> lock(mutex);
    auto it = plans.find(n);
    if (it != plans.end()) return it->second;
    try {
        auto plan = MakePlan(n);
        plans[n] = plan;
        return plan;
    } catch (const std::bad_alloc&) {
        // No entry is left in the map on this path, so a later call for the same length tries
        // again.
        return nullptr;
    }
}

namespace {

// Eight lanes as one value (two or four narrower operations on plain processors); the lines need not be
// aligned.
typedef float Lane8 __attribute__((vector_size(32), aligned(4), may_alias));

// Vectors of every element of a batch of NB lines.
template <int NB, bool Inverse>
[[gnu::always_inline]] inline void QuadButterflies(const Radix2Plan& plan, float* reLines, float* imLines)
{
    constexpr int L = NB / 8;
    const int n = plan.n;
    Lane8* re = reinterpret_cast<Lane8*>(reLines);
    Lane8* im = reinterpret_cast<Lane8*>(imLines);
    if (plan.leadingRadix2)
        for (int s = 0; s < n; s += 2)
            for (int v = 0; v < L; ++v) {
                Lane8* ar = re + s * L + v;
                Lane8* ai = im + s * L + v;
                const Lane8 tr = ar[L], ti = ai[L];
                ar[L] = ar[0] - tr, ai[L] = ai[0] - ti;
                ar[0] += tr, ai[0] += ti;
            }
    const float sign = Inverse ? -1.0f : 1.0f;
    for (size_t p = 0; p < plan.quadSize.size(); ++p) {
        const int m = plan.quadSize[p];
        const float* tw = plan.quadTwiddles.data() + plan.quadOffset[p];
        // Distance between the four inputs of a butterfly, counted in Lane8 values rather than
        // floats.
        const int q = m * L;
        // Elements j, j + m, j + 2m and j + 3m of a group: the two radix-2 stages of sizes 2m and 4m
        // with the twiddles w^2j, w^j and w^3j (w the 4m-th root) on the last three.
        for (int s = 0; s < n; s += 4 * m)
            for (int j = 0; j < m; ++j) {
                Lane8* r = re + (s + j) * L;
                Lane8* i = im + (s + j) * L;
                const float* t = tw + 6 * j;
                const float w1r = t[0], w1i = sign * t[1], w2r = t[2], w2i = sign * t[3], w3r = t[4],
                            w3i = sign * t[5];
                for (int v = 0; v < L; ++v) {
                    const Lane8 a0r = r[v], a0i = i[v];
                    // Bit-reversed input puts the second radix-2 pair's elements at 2m and 3m, so
                    // the element at m takes w^2j and the one at 2m takes w^j. The one at 3m needs
                    // both factors, hence w^3j.
                    Lane8 c1r = r[q + v], c1i = i[q + v];
                    Lane8 c2r = r[2 * q + v], c2i = i[2 * q + v];
                    Lane8 c3r = r[3 * q + v], c3i = i[3 * q + v];
                    if (j != 0) {
                        const Lane8 x1r = c1r * w2r - c1i * w2i, x1i = c1r * w2i + c1i * w2r;
                        const Lane8 x2r = c2r * w1r - c2i * w1i, x2i = c2r * w1i + c2i * w1r;
                        const Lane8 x3r = c3r * w3r - c3i * w3i, x3i = c3r * w3i + c3i * w3r;
                        c1r = x1r, c1i = x1i, c2r = x2r, c2i = x2i, c3r = x3r, c3i = x3i;
                    }
                    const Lane8 b0r = a0r + c1r, b0i = a0i + c1i, b1r = a0r - c1r, b1i = a0i - c1i;
                    const Lane8 dr = c2r + c3r, di = c2i + c3i, er = c2r - c3r, ei = c2i - c3i;
                    r[v] = b0r + dr, i[v] = b0i + di;
                    r[2 * q + v] = b0r - dr, i[2 * q + v] = b0i - di;
                    // the second pair's twiddle carries a factor -i (forward) or +i (inverse)
                    if (Inverse) {
                        r[q + v] = b1r - ei, i[q + v] = b1i + er;
                        r[3 * q + v] = b1r + ei, i[3 * q + v] = b1i - er;
                    } else {
                        // Multiplying e by -i turns (er, ei) into (ei, -er), which is added for
                        // output j + m and subtracted for j + 3m.
                        r[q + v] = b1r + ei, i[q + v] = b1i - er;
                        r[3 * q + v] = b1r - ei, i[3 * q + v] = b1i + er;
                    }
                }
            }
    }
}

}  // namespace

// The two paths round differently, because radix 4 multiplies by w^3j once where radix 2 applies
// two twiddles in turn; the same line can therefore differ in its last bits with the batch size.
SKYDECK_ROW_CLONES void Radix2Butterflies(const Radix2Plan& plan, float* __restrict re, float* __restrict im, int nb,
                                          bool inverse)
{
    if (nb == kFftBatch) {
        inverse ? QuadButterflies<kFftBatch, true>(plan, re, im) : QuadButterflies<kFftBatch, false>(plan, re, im);
        return;
    }
    const int n = plan.n;
    const float* stageCos = plan.stageCos.data();
    const float* stageSin = plan.stageSin.data();
    const float sign = inverse ? -1.0f : 1.0f;
    int offset = 0;
    for (int m = 1; m < n; m *= 2) {
        const int step = m * nb;
        for (int s = 0; s < n; s += 2 * m) {
            for (int j = 0; j < m; ++j) {
                const float wr = stageCos[offset + j];
                const float wi = sign * stageSin[offset + j];
                float* __restrict ar = re + (s + j) * nb;
                float* __restrict ai = im + (s + j) * nb;
                float* __restrict br = ar + step;
                float* __restrict bi = ai + step;
                // The twiddle for j = 0 is 1, so the multiplication is left out; the first stage,
                // m = 1, consists of this case alone.
                if (j == 0) {
                    for (int b = 0; b < nb; ++b) {
                        const float tr = br[b], ti = bi[b];
                        br[b] = ar[b] - tr;
                        bi[b] = ai[b] - ti;
                        ar[b] += tr;
                        ai[b] += ti;
                    }
                    continue;
                }
                for (int b = 0; b < nb; ++b) {
                    const float tr = br[b] * wr - bi[b] * wi;
                    const float ti = br[b] * wi + bi[b] * wr;
                    br[b] = ar[b] - tr;
                    bi[b] = ai[b] - ti;
                    ar[b] += tr;
                    ai[b] += ti;
                }
            }
        }
        // Stage m owns m consecutive twiddles, so its run starts at m - 1: offsets 0, 1 and 3 for
        // n = 8.
        offset += m;
    }
}
