/*
 * Computes complex Fourier transforms of general length by mixed radices and builds 2-D transforms
 * and a real convolution on them. CFftMixed::Init factors the length and tabulates the twiddles;
 * Transform then runs one pass per factor, swapping between the caller's data and work arrays. The
 * 2-D routines gather lines into batches of 16 lanes in a thread's slice of the plan's work
 * memory, transform them and scatter them back. One pass must finish before the next starts, since
 * each column crosses every row. The plan must have been initialised for the width and height the
 * routines are given.
 */
#include "FftMixed.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

#include "FftLines.h"
#include "FftVec.h"
#include "Geometry.h"
#include "LaneSort.h"
#include "VelImage.h"

namespace {

// One pass of radix ip over l1 groups of ido elements: cc(i, j, k) -> ch(i, k, j), the outputs with
// j >= 1 turned by exp(sign i arg) of their twiddle.
struct Pass {
    // ip is the radix, l1 the product of the radices already done and ido what is left, so ip x
    // ido x l1 is the length; nb is the number of lines side by side. For length 12 with factors 3
    // and 4 the first pass has ido 4 and l1 1, the second ido 1 and l1 3.
    int ip, ido, l1, nb;
    float sign;
    const float* tc;  // (ip - 1) x ido
    const float* ts;
    const float* ccr;
    const float* cci;
    float* chr;
    float* chi;

    // The nb values of one element lie next to each other. Input runs over i, then j, then k,
    // output over i, then k, then j; this exchange leaves the final result in natural order
    // without a reordering step, but it needs separate input and output arrays.
    const float* InR(int i, int j, int k) const { return ccr + static_cast<size_t>(i + ido * (j + ip * k)) * nb; }
    const float* InI(int i, int j, int k) const { return cci + static_cast<size_t>(i + ido * (j + ip * k)) * nb; }
    float* OutR(int i, int k, int j) const { return chr + static_cast<size_t>(i + ido * (k + l1 * j)) * nb; }
    float* OutI(int i, int k, int j) const { return chi + static_cast<size_t>(i + ido * (k + l1 * j)) * nb; }

    // Multiplies the nb values of output j at element i by its twiddle.
    void Twiddle(float* __restrict r, float* __restrict m, int j, int i) const
    {
        // At i = 0 the angle is zero and the factor 1, so nothing needs doing; in the last pass
        // ido is 1 and no output is turned at all.
        if (i == 0) return;
        const float c = tc[(j - 1) * ido + i], s = sign * ts[(j - 1) * ido + i];
        for (int b = 0; b < nb; ++b) {
            const float xr = r[b], xi = m[b];
            r[b] = xr * c - xi * s;
            m[b] = xr * s + xi * c;
        }
    }

    void Radix2(int i, int k) const
    {
        const float *a0r = InR(i, 0, k), *a0i = InI(i, 0, k), *a1r = InR(i, 1, k), *a1i = InI(i, 1, k);
        float *y0r = OutR(i, k, 0), *y0i = OutI(i, k, 0), *y1r = OutR(i, k, 1), *y1i = OutI(i, k, 1);
        for (int b = 0; b < nb; ++b) {
            const float ar = a0r[b], ai = a0i[b], br = a1r[b], bi = a1i[b];
            y0r[b] = ar + br;
            y0i[b] = ai + bi;
            y1r[b] = ar - br;
            y1i[b] = ai - bi;
        }
        Twiddle(y1r, y1i, 1, i);
    }

    void Radix3(int i, int k) const
    {
        // Cosine and sine of 120 degrees. Outputs 1 and 2 share the same products and differ only
        // in the sign of the sine part.
        const float taur = -0.5f, taui = sign * 0.866025403784439f;
        const float *a0r = InR(i, 0, k), *a0i = InI(i, 0, k), *a1r = InR(i, 1, k), *a1i = InI(i, 1, k);
        const float *a2r = InR(i, 2, k), *a2i = InI(i, 2, k);
        float *y0r = OutR(i, k, 0), *y0i = OutI(i, k, 0), *y1r = OutR(i, k, 1), *y1i = OutI(i, k, 1);
        float *y2r = OutR(i, k, 2), *y2i = OutI(i, k, 2);
        for (int b = 0; b < nb; ++b) {
            const float tr2 = a1r[b] + a2r[b], ti2 = a1i[b] + a2i[b];
            const float cr2 = a0r[b] + taur * tr2, ci2 = a0i[b] + taur * ti2;
            y0r[b] = a0r[b] + tr2;
            y0i[b] = a0i[b] + ti2;
            const float cr3 = taui * (a1r[b] - a2r[b]), ci3 = taui * (a1i[b] - a2i[b]);
            y1r[b] = cr2 - ci3;
            y1i[b] = ci2 + cr3;
            y2r[b] = cr2 + ci3;
            y2i[b] = ci2 - cr3;
        }
        Twiddle(y1r, y1i, 1, i);
        Twiddle(y2r, y2i, 2, i);
    }

    // Two layers of radix-2 sums, inputs 0 and 2 and inputs 1 and 3 first. The only root besides 1
    // and -1 is i or -i, which swaps real and imaginary parts, so no sine or cosine constants are
    // needed.
    void Radix4(int i, int k) const
    {
        const float *a0r = InR(i, 0, k), *a0i = InI(i, 0, k), *a1r = InR(i, 1, k), *a1i = InI(i, 1, k);
        const float *a2r = InR(i, 2, k), *a2i = InI(i, 2, k), *a3r = InR(i, 3, k), *a3i = InI(i, 3, k);
        float *y0r = OutR(i, k, 0), *y0i = OutI(i, k, 0), *y1r = OutR(i, k, 1), *y1i = OutI(i, k, 1);
        float *y2r = OutR(i, k, 2), *y2i = OutI(i, k, 2), *y3r = OutR(i, k, 3), *y3i = OutI(i, k, 3);
        const float sg = sign;
        for (int b = 0; b < nb; ++b) {
            const float t1r = a0r[b] - a2r[b], t1i = a0i[b] - a2i[b];
            const float t2r = a0r[b] + a2r[b], t2i = a0i[b] + a2i[b];
            const float t3r = a1r[b] + a3r[b], t3i = a1i[b] + a3i[b];
            const float t4r = a1r[b] - a3r[b], t4i = a1i[b] - a3i[b];
            // omega x t4 with omega = sign i
            const float ur = -sg * t4i, ui = sg * t4r;
            y0r[b] = t2r + t3r;
            y0i[b] = t2i + t3i;
            y2r[b] = t2r - t3r;
            y2i[b] = t2i - t3i;
            y1r[b] = t1r + ur;
            y1i[b] = t1i + ui;
            y3r[b] = t1r - ur;
            y3i[b] = t1i - ui;
        }
        Twiddle(y1r, y1i, 1, i);
        Twiddle(y2r, y2i, 2, i);
        Twiddle(y3r, y3i, 3, i);
    }

    void Radix5(int i, int k) const
    {
        // Cosine and sine of 72 degrees (tr11, ti11) and of 144 degrees (tr12, ti12). Inputs 1 and
        // 4, like 2 and 3, have equal cosines and opposite sines. For output 2 the angle of input
        // 2 is 288 degrees, whose sine is that of 72 negated, hence the minus in c4r.
        const float tr11 = 0.309016994374947f, ti11 = sign * 0.951056516295154f;
        const float tr12 = -0.809016994374947f, ti12 = sign * 0.587785252292473f;
        const float* ar[5];
        const float* ai[5];
        float* yr[5];
        float* yi[5];
        for (int j = 0; j < 5; ++j) {
            ar[j] = InR(i, j, k), ai[j] = InI(i, j, k);
            yr[j] = OutR(i, k, j), yi[j] = OutI(i, k, j);
        }
        for (int b = 0; b < nb; ++b) {
            const float s14r = ar[1][b] + ar[4][b], s14i = ai[1][b] + ai[4][b];
            const float d14r = ar[1][b] - ar[4][b], d14i = ai[1][b] - ai[4][b];
            const float s23r = ar[2][b] + ar[3][b], s23i = ai[2][b] + ai[3][b];
            const float d23r = ar[2][b] - ar[3][b], d23i = ai[2][b] - ai[3][b];
            const float cr2 = ar[0][b] + tr11 * s14r + tr12 * s23r, ci2 = ai[0][b] + tr11 * s14i + tr12 * s23i;
            const float cr3 = ar[0][b] + tr12 * s14r + tr11 * s23r, ci3 = ai[0][b] + tr12 * s14i + tr11 * s23i;
            const float c5r = ti11 * d14r + ti12 * d23r, c5i = ti11 * d14i + ti12 * d23i;
            const float c4r = ti12 * d14r - ti11 * d23r, c4i = ti12 * d14i - ti11 * d23i;
            yr[0][b] = ar[0][b] + s14r + s23r;
            yi[0][b] = ai[0][b] + s14i + s23i;
            // i x c = (-c.im, c.re)
            yr[1][b] = cr2 - c5i, yi[1][b] = ci2 + c5r;
            yr[4][b] = cr2 + c5i, yi[4][b] = ci2 - c5r;
            yr[2][b] = cr3 - c4i, yi[2][b] = ci3 + c4r;
            yr[3][b] = cr3 + c4i, yi[3][b] = ci3 - c4r;
        }
        for (int j = 1; j < 5; ++j) Twiddle(yr[j], yi[j], j, i);
    }

    // Any odd radix: the outputs in pairs k, ip - k from the sums and differences of mirrored inputs.
    void General(int i, int k, const std::vector<float>& cs, const std::vector<float>& sn) const
    {
        for (int j = 0; j < ip; ++j) {
            float* yr = OutR(i, k, j);
            float* yi = OutI(i, k, j);
            const float* a0r = InR(i, 0, k);
            const float* a0i = InI(i, 0, k);
            for (int b = 0; b < nb; ++b) yr[b] = a0r[b], yi[b] = a0i[b];
        }
        const int half = (ip - 1) / 2;
        for (int q = 1; q <= half; ++q) {
            const float *pr = InR(i, q, k), *pi = InI(i, q, k), *mr = InR(i, ip - q, k), *mi = InI(i, ip - q, k);
            float* y0r = OutR(i, k, 0);
            float* y0i = OutI(i, k, 0);
            for (int b = 0; b < nb; ++b) y0r[b] += pr[b] + mr[b], y0i[b] += pi[b] + mi[b];
            for (int m = 1; m <= half; ++m) {
                // Angles repeat after ip steps, so ip table entries are enough: for ip = 7, q = 3
                // and m = 3 give 9 % 7 = 2. Output ip - m has the same cosine and the opposite
                // sine, so one set of products serves both outputs.
                const int idx = (q * m) % ip;
                const float c = cs[idx], s = sign * sn[idx];
                float *ypr = OutR(i, k, m), *ypi = OutI(i, k, m), *ymr = OutR(i, k, ip - m), *ymi = OutI(i, k, ip - m);
                for (int b = 0; b < nb; ++b) {
                    const float sr = c * (pr[b] + mr[b]), si = c * (pi[b] + mi[b]);
                    const float dr = s * (pr[b] - mr[b]), di = s * (pi[b] - mi[b]);
                    ypr[b] += sr - di;
                    ypi[b] += si + dr;
                    ymr[b] += sr + di;
                    ymi[b] += si - dr;
                }
            }
        }
        for (int j = 1; j < ip; ++j) Twiddle(OutR(i, k, j), OutI(i, k, j), j, i);
    }
};

// Batches of kVecBatch lines run in vector code: every element of a batch is two vectors of eight lanes,
// and the twiddles are applied as the outputs are stored. Same arithmetic as Pass.
constexpr int kVecBatch = 16;
// aligned(4) allows loads from any float address and may_alias lets float arrays be read through
// this type; without them the casts in VecStage would promise 32-byte alignment and break the
// aliasing rules.
typedef float Lane8 __attribute__((vector_size(32), aligned(4), may_alias));

struct VecPass {
    int ip, ido, l1;
    float sign;
    const float* tc;
    const float* ts;
    const float* ccr;
    const float* cci;
    float* chr;
    float* chi;
};

// The bare IP-point transform of one vector, without twiddles. Radix and direction are template
// arguments, so the branches are settled at compile time. Transform picks this code or Pass by
// batch size, so a change to the arithmetic here belongs in Radix2 to Radix5 as well.
template <int IP, bool Inverse>
[[gnu::always_inline]] inline void Butterfly(const Lane8* xr, const Lane8* xi, Lane8* yr, Lane8* yi)
{
    constexpr float sg = Inverse ? 1.0f : -1.0f;  // the transform's sign
    if constexpr (IP == 2) {
        yr[0] = xr[0] + xr[1], yi[0] = xi[0] + xi[1];
        yr[1] = xr[0] - xr[1], yi[1] = xi[0] - xi[1];
    } else if constexpr (IP == 3) {
        constexpr float taur = -0.5f, taui = sg * 0.866025403784439f;
        const Lane8 tr2 = xr[1] + xr[2], ti2 = xi[1] + xi[2];
        const Lane8 cr2 = xr[0] + taur * tr2, ci2 = xi[0] + taur * ti2;
        yr[0] = xr[0] + tr2, yi[0] = xi[0] + ti2;
        const Lane8 cr3 = taui * (xr[1] - xr[2]), ci3 = taui * (xi[1] - xi[2]);
        yr[1] = cr2 - ci3, yi[1] = ci2 + cr3;
        yr[2] = cr2 + ci3, yi[2] = ci2 - cr3;
    } else if constexpr (IP == 4) {
        const Lane8 t1r = xr[0] - xr[2], t1i = xi[0] - xi[2];
        const Lane8 t2r = xr[0] + xr[2], t2i = xi[0] + xi[2];
        const Lane8 t3r = xr[1] + xr[3], t3i = xi[1] + xi[3];
        const Lane8 t4r = xr[1] - xr[3], t4i = xi[1] - xi[3];
        const Lane8 ur = -sg * t4i, ui = sg * t4r;
        yr[0] = t2r + t3r, yi[0] = t2i + t3i;
        yr[2] = t2r - t3r, yi[2] = t2i - t3i;
        yr[1] = t1r + ur, yi[1] = t1i + ui;
        yr[3] = t1r - ur, yi[3] = t1i - ui;
    } else {
        static_assert(IP == 5);
        constexpr float tr11 = 0.309016994374947f, ti11 = sg * 0.951056516295154f;
        constexpr float tr12 = -0.809016994374947f, ti12 = sg * 0.587785252292473f;
        const Lane8 s14r = xr[1] + xr[4], s14i = xi[1] + xi[4];
        const Lane8 d14r = xr[1] - xr[4], d14i = xi[1] - xi[4];
        const Lane8 s23r = xr[2] + xr[3], s23i = xi[2] + xi[3];
        const Lane8 d23r = xr[2] - xr[3], d23i = xi[2] - xi[3];
        const Lane8 cr2 = xr[0] + tr11 * s14r + tr12 * s23r, ci2 = xi[0] + tr11 * s14i + tr12 * s23i;
        const Lane8 cr3 = xr[0] + tr12 * s14r + tr11 * s23r, ci3 = xi[0] + tr12 * s14i + tr11 * s23i;
        const Lane8 c5r = ti11 * d14r + ti12 * d23r, c5i = ti11 * d14i + ti12 * d23i;
        const Lane8 c4r = ti12 * d14r - ti11 * d23r, c4i = ti12 * d14i - ti11 * d23i;
        yr[0] = xr[0] + s14r + s23r, yi[0] = xi[0] + s14i + s23i;
        yr[1] = cr2 - c5i, yi[1] = ci2 + c5r;
        yr[4] = cr2 + c5i, yi[4] = ci2 - c5r;
        yr[2] = cr3 - c4i, yi[2] = ci3 + c4r;
        yr[3] = cr3 + c4i, yi[3] = ci3 - c4r;
    }
}

// One pass of radix IP over a batch of kVecBatch lines.
template <int IP, bool Inverse>
[[gnu::always_inline]] inline void VecStage(const VecPass& p)
{
    constexpr int L = kVecBatch / 8;
    const int ido = p.ido, l1 = p.l1;
    const size_t inStride = static_cast<size_t>(ido) * L;        // from input j to j + 1
    const size_t outStride = static_cast<size_t>(ido) * l1 * L;  // from output j to j + 1
    const Lane8* ccr = reinterpret_cast<const Lane8*>(p.ccr);
    const Lane8* cci = reinterpret_cast<const Lane8*>(p.cci);
    Lane8* chr = reinterpret_cast<Lane8*>(p.chr);
    Lane8* chi = reinterpret_cast<Lane8*>(p.chi);
    for (int k = 0; k < l1; ++k)
        for (int i = 0; i < ido; ++i) {
            const size_t in = static_cast<size_t>(i + ido * IP * k) * L;
            const size_t out = static_cast<size_t>(i + ido * k) * L;
            // Loaded once per element and used for both of its vectors; index 0 stays unset and is
            // not read, as output 0 has no twiddle. The twiddle's sign comes from p.sign and the
            // butterfly's from Inverse, so the two must agree; Transform derives both from one
            // argument.
            float c[IP], s[IP];
            for (int j = 1; j < IP; ++j) c[j] = p.tc[(j - 1) * ido + i], s[j] = p.sign * p.ts[(j - 1) * ido + i];
            for (int v = 0; v < L; ++v) {
                Lane8 xr[IP], xi[IP], yr[IP], yi[IP];
                for (int j = 0; j < IP; ++j) xr[j] = ccr[in + j * inStride + v], xi[j] = cci[in + j * inStride + v];
                Butterfly<IP, Inverse>(xr, xi, yr, yi);
                chr[out + v] = yr[0], chi[out + v] = yi[0];
                for (int j = 1; j < IP; ++j) {
                    Lane8 r = yr[j], m = yi[j];
                    if (i != 0) r = yr[j] * c[j] - yi[j] * s[j], m = yr[j] * s[j] + yi[j] * c[j];
                    chr[out + j * outStride + v] = r, chi[out + j * outStride + v] = m;
                }
            }
        }
}

// Turns the run-time radix into a template argument. False means nothing was written, and
// Transform then runs Pass::General on the same input.
template <bool Inverse>
[[gnu::always_inline]] inline bool VecStageOf(const VecPass& p)
{
    switch (p.ip) {
    case 2:
        VecStage<2, Inverse>(p);
        return true;
    case 3:
        VecStage<3, Inverse>(p);
        return true;
    case 4:
        VecStage<4, Inverse>(p);
        return true;
    case 5:
        VecStage<5, Inverse>(p);
        return true;
    default:
        return false;
    }
}

}  // namespace

// Returns 0 only when memory runs out. Lengths up to 1 succeed without factors, and Transform then
// leaves its data alone, which is the right result for a single value.
int CFftMixed::Init(int n)
{
    m_nLength = n;
    m_Factors.clear();
    m_Cos.clear();
    m_Sin.clear();
    m_StageOffset.clear();
    m_RadixCos.clear();
    m_RadixSin.clear();
    if (n <= 1) return 1;
    try {
        // Trial order 3, 4, 2, 5, then 7, 9, 11, ...
        int rest = n, ntry = 0, j = 0;
        // Fours go before twos, so at most one 2 is left over, and it moves to the front. For n =
        // 24, 3 leaves 8, 4 leaves 2, and the 2 is inserted first, giving 2, 3, 4.
        const int tries[4] = {3, 4, 2, 5};
        while (rest > 1) {
            // Composite trials such as 9 never divide, since their smaller factors are gone by
            // then. A prime length above 5 ends up as a single General pass, whose cost grows with
            // the square of n.
            ntry = j < 4 ? tries[j] : ntry + 2;
            ++j;
            while (rest % ntry == 0) {
                rest /= ntry;
                if (ntry == 2 && !m_Factors.empty())
                    m_Factors.insert(m_Factors.begin(), 2);
                else
                    m_Factors.push_back(ntry);
            }
        }
        const float argh = 6.2831855f / static_cast<float>(n);
        int l1 = 1;
        for (int ip : m_Factors) {
            const int l2 = l1 * ip, ido = n / l2;
            // Where this pass's twiddles start; each pass adds (ip - 1) x ido of them. For n = 12
            // with factors 3 and 4, the first adds 2 x 4 = 8 and the second starts at 8 with 3 x 1
            // = 3.
            m_StageOffset.push_back(static_cast<int>(m_Cos.size()));
            // Added for every factor, left empty for radices up to 5, so that the index of a pass
            // fits both m_Factors and these tables.
            m_RadixCos.emplace_back();
            m_RadixSin.emplace_back();
            if (ip > 5) {
                m_RadixCos.back().resize(ip);
                m_RadixSin.back().resize(ip);
                for (int q = 0; q < ip; ++q) {
                    const double a = 6.283185307179586 * q / ip;
                    m_RadixCos.back()[q] = static_cast<float>(std::cos(a));
                    m_RadixSin.back()[q] = static_cast<float>(std::sin(a));
                }
            }
            for (int jj = 1; jj < ip; ++jj) {
                // The angle is 2 pi x jj x l1 x i / n. In the first pass of n = 12, jj = 2 and i =
                // 3 give 6 / 12 of a turn, so the cosine is -1 and the sine about 0.
                const float argld = static_cast<float>(jj * l1) * argh;
                float fi = 0.0f;
                for (int i = 0; i < ido; ++i) {
                    const float arg = fi * argld;
                    m_Cos.push_back(static_cast<float>(std::cos(static_cast<double>(arg))));
                    m_Sin.push_back(static_cast<float>(std::sin(static_cast<double>(arg))));
                    fi += 1.0f;
                }
            }
            l1 = l2;
        }
    } catch (const std::bad_alloc&) {
        // Without factors a later Transform runs no pass and leaves its data as it is, rather than
        // reading half-built tables.
        m_Factors.clear();
        m_StageOffset.clear();
        m_RadixCos.clear();
        m_RadixSin.clear();
        return 0;
    }
    return 1;
}

// The four arrays hold n x nb floats each, element k of line b at k x nb + b. sign is -1 forward
// and 1 backward. No scale is applied, so both directions in turn give n times the input. The plan
// is only read, so threads can share it if each brings its own arrays.
SKYDECK_ROW_CLONES void CFftMixed::Transform(float* re, float* im, float* workRe, float* workIm, int nb, int sign) const
{
    const int n = m_nLength;
    if (n <= 1) return;
    float* inR = re;
    float* inI = im;
    float* outR = workRe;
    float* outI = workIm;
    int l1 = 1;
    for (size_t s = 0; s < m_Factors.size(); ++s) {
        const int ip = m_Factors[s];
        const int l2 = l1 * ip, ido = n / l2;
        Pass pass{ip, ido, l1, nb, static_cast<float>(sign), m_Cos.data() + m_StageOffset[s],
                  m_Sin.data() + m_StageOffset[s], inR, inI, outR, outI};
        const std::vector<float>& cs = m_RadixCos[s];
        const std::vector<float>& sn = m_RadixSin[s];
        const VecPass vec{ip, ido, l1, static_cast<float>(sign), pass.tc, pass.ts, inR, inI, outR, outI};
        // Vector code takes only batches of exactly kVecBatch lines and radices up to 5; the
        // single line of Forward and Backward goes through the loops below. The choice is made per
        // pass, so one transform can mix both.
        const bool done = nb == kVecBatch && (sign > 0 ? VecStageOf<true>(vec) : VecStageOf<false>(vec));
        if (!done)
            for (int k = 0; k < l1; ++k)
                for (int i = 0; i < ido; ++i) {
                    switch (ip) {
                    case 2:
                        pass.Radix2(i, k);
                        break;
                    case 3:
                        pass.Radix3(i, k);
                        break;
                    case 4:
                        pass.Radix4(i, k);
                        break;
                    case 5:
                        pass.Radix5(i, k);
                        break;
                    default:
                        pass.General(i, k, cs, sn);
                        break;
                    }
                }
        std::swap(inR, outR);
        std::swap(inI, outI);
        l1 = l2;
    }
    // After an odd number of passes the result lies in the work arrays and must be copied back. n
    // = 12 (3, 4) needs no copy, n = 30 (2, 3, 5) does.
    if (inR != re) {
        std::memcpy(re, inR, sizeof(float) * static_cast<size_t>(n) * nb);
        std::memcpy(im, inI, sizeof(float) * static_cast<size_t>(n) * nb);
    }
}

int CFftMixed::Forward(float* data) const
{
    const int n = m_nLength;
    std::vector<float> buf;
    try {
        buf.resize(4 * static_cast<size_t>(std::max(n, 1)));
    } catch (const std::bad_alloc&) {
        return 0;
    }
    for (int k = 0; k < n; ++k) buf[k] = data[2 * k], buf[n + k] = data[2 * k + 1];
    Transform(buf.data(), buf.data() + n, buf.data() + 2 * n, buf.data() + 3 * n, 1, -1);
    for (int k = 0; k < n; ++k) data[2 * k] = buf[k], data[2 * k + 1] = buf[n + k];
    return 1;
}

// Unscaled like Forward: the caller has to divide by n to get Forward's input back. On 0 the data
// is untouched.
int CFftMixed::Backward(float* data) const
{
    const int n = m_nLength;
    std::vector<float> buf;
    try {
        buf.resize(4 * static_cast<size_t>(std::max(n, 1)));
    } catch (const std::bad_alloc&) {
        return 0;
    }
    for (int k = 0; k < n; ++k) buf[k] = data[2 * k], buf[n + k] = data[2 * k + 1];
    Transform(buf.data(), buf.data() + n, buf.data() + 2 * n, buf.data() + 3 * n, 1, 1);
    for (int k = 0; k < n; ++k) data[2 * k] = buf[k], data[2 * k + 1] = buf[n + k];
    return 1;
}

// ---------------------------------------------------------------------------------------------- 2-D

namespace {
constexpr int kBatch = 16;
}

// An impossible size is refused before anything changes. When a later step fails, the new size is
// already stored, so the return value, not the size, tells whether the plan is usable.
int CFftMixed2D::Init(int width, int height)
{
    if (width < 1 || height < 1) return 0;
    m_nWidth = width;
    m_nHeight = height;
    if (!m_Rows.Init(width) || !m_Columns.Init(height)) return 0;
    // RunLines uses no more threads than counted here, so that each thread index has its own slice
    // of m_Work.
    m_nThreads = PoolThreads();
    // Four arrays (real, imaginary and two of work) of kBatch lanes, as long as the longer side
    // because rows and columns share them: 640 x 480 needs 4 x 16 x 640 = 40960 floats per thread.
    m_nWorkPerThread = 4 * static_cast<size_t>(kBatch) * std::max(width, height);
    try {
        m_Work.assign(m_nWorkPerThread * m_nThreads, 0.0f);
    } catch (const std::bad_alloc&) {
        return 0;
    }
    return 1;
}

namespace {

// Runs fn(first, count, work) over the lines in one pass of the line scheduler (small grids on fewer
// threads: waking a worker costs more than a small share of the lines), reporting progress on the
// calling thread: position from + MulDiv(span, done, total), sent when it changes and once more at the
// end. 0 when Esc stopped it.
template <typename Fn>
int RunLines(CFftMixed2D& plan, int total, CVelImage* progress, int from, int span, int& last, Fn fn)
{
    const int threads =
        std::min(plan.GetThreads(), TransformThreads(static_cast<long long>(plan.GetWidth()) * plan.GetHeight()));
    auto report = [&](int done) {
        if (!progress) return true;
        const int pos = from + MulDiv(span, done, total);
        // The passes of one transform share last, so a position is not sent twice where one pass
        // ends and the next begins.
        if (pos == last) return true;
        last = pos;
        return progress->ShowProgress(pos) != 0;
    };
    if (!PoolRun(total, kBatch, threads, [&](int first, int count, int thread) { fn(first, count, plan.Work(thread)); },
                     report))
        return 0;
    return report(total) ? 1 : 0;
}

}  // namespace

// Every batch of lines fills all kBatch lanes (lanes past the last line are zero), so the line transforms
// always run in vector code.
static_assert(kBatch == kVecBatch);

// A negative columns means all of them; otherwise only the first ones go through the column pass.
// For real input the rest follow by symmetry, so width / 2 + 1 columns are enough for a kernel
// given to Fft2DConvolve.
int Fft2DForward(CFftMixed2D& plan, const float* input, float* output, int width, int height, CVelImage* progress,
                 int from, int to, int columns)
{
    columns = columns < 0 ? width : std::min(columns, width);
    constexpr int L = kBatch;
    const int half = (to - from) / 2;
    int last = from - 1;
    const size_t lineW = static_cast<size_t>(L) * width, lineH = static_cast<size_t>(L) * height;
    const CFftMixed& rows = plan.Rows();
    const CFftMixed& cols = plan.Columns();
    if (!RunLines(plan, height, progress, from, half, last, [&](int y0, int nb, float* work) {
            float *re = work, *im = work + lineW, *wr = work + 2 * lineW, *wi = work + 3 * lineW;
            fftvec::RealLinesToLanes<L>(input + static_cast<size_t>(y0) * width, width, width, nb, re, im);
            rows.Transform(re, im, wr, wi, L, -1);
            fftvec::LanesToLines<L>(re, im, columns, nb, output + 2 * static_cast<size_t>(y0) * width,
                                    2 * static_cast<size_t>(width), 1.0f);
        }))
        return 0;
    // The whole factor 1 / (width x height) is applied here, so Fft2DInverse applies none; a 4 x 4
    // plane gives 1 / 16. The product is taken in double because it could overflow an int.
    const float scale = 1.0f / static_cast<float>(static_cast<double>(width) * height);
    // A batch reads and writes only its columns x0 .. x0 + nb - 1, so batches can run at the same
    // time on one buffer. Taking neighbouring columns together also uses a stretch of each row
    // instead of a single value.
    return RunLines(plan, columns, progress, from + half, to - from - half, last, [&](int x0, int nb, float* work) {
        float *re = work, *im = work + lineH, *wr = work + 2 * lineH, *wi = work + 3 * lineH;
        for (int k = 0; k < height; ++k)
            fftvec::RunToLanes<L>(output + 2 * (static_cast<size_t>(k) * width + x0), nb, re + k * L, im + k * L);
        cols.Transform(re, im, wr, wi, L, -1);
        for (int k = 0; k < height; ++k)
            fftvec::LanesToRun<L>(re + k * L, im + k * L, nb, output + 2 * (static_cast<size_t>(k) * width + x0), scale);
    });
}

// The row pass works in place, so spectrum does not survive the call, even when it is stopped part
// way. Only real parts reach output; the imaginary ones are dropped.
int Fft2DInverse(CFftMixed2D& plan, float* spectrum, float* output, int width, int height, CVelImage* progress,
                 int from, int to)
{
    constexpr int L = kBatch;
    const int half = (to - from) / 2;
    int last = from - 1;
    const size_t lineW = static_cast<size_t>(L) * width, lineH = static_cast<size_t>(L) * height;
    const CFftMixed& rows = plan.Rows();
    const CFftMixed& cols = plan.Columns();
    if (!RunLines(plan, height, progress, from, half, last, [&](int y0, int nb, float* work) {
            float *re = work, *im = work + lineW, *wr = work + 2 * lineW, *wi = work + 3 * lineW;
            float* lines = spectrum + 2 * static_cast<size_t>(y0) * width;
            fftvec::LinesToLanes<L>(lines, 2 * static_cast<size_t>(width), width, nullptr, nb, re, im);
            rows.Transform(re, im, wr, wi, L, 1);
            fftvec::LanesToLines<L>(re, im, width, nb, lines, 2 * static_cast<size_t>(width), 1.0f);
        }))
        return 0;
    return RunLines(plan, width, progress, from + half, to - from - half, last, [&](int x0, int nb, float* work) {
        float *re = work, *im = work + lineH, *wr = work + 2 * lineH, *wi = work + 3 * lineH;
        for (int k = 0; k < height; ++k)
            fftvec::RunToLanes<L>(spectrum + 2 * (static_cast<size_t>(k) * width + x0), nb, re + k * L, im + k * L);
        cols.Transform(re, im, wr, wi, L, 1);
        for (int k = 0; k < height; ++k) std::copy_n(re + k * L, nb, output + static_cast<size_t>(k) * width + x0);
    });
}

namespace {

// The `count` elements of the L lanes (element k at re/im + k x L) times the kernel's elements k x stride + 0 ..
// nb - 1 (interleaved complex; the imaginary parts negated when sign is -1), after scaling by scale, as the
// forward transform's scale and a separate product give them.
SKYDECK_ROW_CLONES void ScaleTimesKernel(float* re, float* im, const float* kernel, size_t stride, int count, int nb,
                                         float scale, float sign)
{
    for (int k = 0; k < count; ++k, re += kBatch, im += kBatch, kernel += stride) {
        // A full batch gets a loop with a constant count, which the compiler can vectorise more
        // easily. In a partial batch the lanes from nb on stay as they are, and the caller does
        // not store them.
        if (nb == kBatch) {
            for (int b = 0; b < kBatch; ++b) {
                // Both parts are read before either is written, since each result needs both. With
                // sign -1 the factor is the kernel's conjugate, which turns the convolution into a
                // correlation.
                const float ar = re[b] * scale, ai = im[b] * scale, br = kernel[2 * b], bi = sign * kernel[2 * b + 1];
                re[b] = ar * br - ai * bi;
                im[b] = ar * bi + ai * br;
            }
            continue;
        }
        for (int b = 0; b < nb; ++b) {
            const float ar = re[b] * scale, ai = im[b] * scale, br = kernel[2 * b], bi = sign * kernel[2 * b + 1];
            re[b] = ar * br - ai * bi;
            im[b] = ar * bi + ai * br;
        }
    }
}

}  // namespace

// Three passes: rows forward into spectrum, columns forward, times the kernel and back, then rows
// backward into the result. spectrum is work memory for width x height complex values.
// kernelSpectrum has the same row layout, but only its columns 0 .. width / 2 are read. rowsIn and
// rowsOut run inside the pool's batches, so they must cope with calls from several threads at
// once. Returns 0 when stopped.
int Fft2DConvolve(CFftMixed2D& plan, const float* kernelSpectrum, bool conjugate, float* spectrum, int width, int height,
                  const FftRowsIn& rowsIn, const FftRowsOut& rowsOut, float* output, CVelImage* progress, int from,
                  int to, const FftRowsWanted& rowsWanted)
{
    constexpr int L = kBatch;
    const int third = (to - from) / 3;
    int last = from - 1;
    const size_t lineW = static_cast<size_t>(L) * width, lineH = static_cast<size_t>(L) * height;
    const size_t rowStride = 2 * static_cast<size_t>(width);
    const CFftMixed& rows = plan.Rows();
    const CFftMixed& cols = plan.Columns();
    // The work lines of a thread hold re, im and two lines of transform work; the rows in and out pass
    // through the transform work before and after the transform.
    // The rows forward two at a time: the even row of a pair as the real part of a lane, the odd row as
    // its imaginary part; the two real rows' spectra come apart by the symmetry of a real row's spectrum,
    // X(k) = (Z(k) + conj Z(W - k)) / 2 and Y(k) = (Z(k) - conj Z(W - k)) / 2i. (The lines' work holds the
    // 2 x kBatch rows in.)
    // The input and the kernel are real, so is their convolution: after the columns' backward transform
    // column W - v of every row is the conjugate of column v. Only columns 0 .. W / 2 go through the
    // column transforms (so only they are kept from the rows' forward transform); the rest are filled in
    // before the rows' backward transform.
    const int columns = width / 2 + 1;
    // The rows the last pass transforms back: all of them, or those wanted (the column pass stores only
    // those).
    std::vector<char> wanted(static_cast<size_t>(height), 1);
    // The selection counts only together with rowsOut; otherwise output is filled for every row.
    // Asking once per row here gives the column pass and the last pass the same answer.
    if (rowsOut && rowsWanted)
        for (int y = 0; y < height; ++y) wanted[static_cast<size_t>(y)] = rowsWanted(y, 1) ? 1 : 0;
    const int pairs = (height + 1) / 2;
    if (!RunLines(plan, pairs, progress, from, third, last, [&](int p0, int nb, float* work) {
            float *re = work, *im = work + lineW, *wr = work + 2 * lineW, *wi = work + 3 * lineW;
            // From pairs back to rows: height 5 makes 3 pairs, and a batch with p0 = 0 and nb = 3
            // has min(6, 5) = 5 rows, 3 even and 2 odd, so the last row has no partner.
            const int y0 = 2 * p0, count = std::min(2 * nb, height - y0);
            // rowsIn may fill the buffer or return rows kept elsewhere, so only in is read. At
            // most 32 rows are asked for, exactly what wr and wi hold together. They must be
            // unpacked before rows.Transform, which overwrites that memory.
            const float* in = rowsIn(y0, count, wr);
            const int even = (count + 1) / 2, odd = count / 2;
            fftvec::RealLinesToLanes<L>(in, 2 * static_cast<size_t>(width), width, even, re, im);
            for (int b = 0; b < odd; ++b) {
                const float* row = in + (2 * static_cast<size_t>(b) + 1) * width;
                for (int k = 0; k < width; ++k) im[static_cast<size_t>(k) * L + b] = row[k];
            }
            rows.Transform(re, im, wr, wi, L, -1);
            for (int b = 0; b < even; ++b) {
                float* x = spectrum + (y0 + 2 * b) * rowStride;
                float* y = b < odd ? x + rowStride : nullptr;
                for (int k = 0; k < columns; ++k) {
                    const size_t at = static_cast<size_t>(k) * L + b;
                    // Column 0 is its own mirror, as width - 0 would lie one past the end; for
                    // width 8 column 3 pairs with column 5.
                    const size_t mirror = static_cast<size_t>(k ? width - k : 0) * L + b;
                    const float zr = re[at], zi = im[at], mr = re[mirror], mi = im[mirror];
                    x[2 * k] = 0.5f * (zr + mr);
                    x[2 * k + 1] = 0.5f * (zi - mi);
                    if (y) {
                        // Dividing a + ib by 2i gives b / 2 - ia / 2, here with a = zr - mr and b
                        // = zi + mi.
                        y[2 * k] = 0.5f * (zi + mi);
                        y[2 * k + 1] = 0.5f * (mr - zr);
                    }
                }
            }
        }))
        return 0;
    const float scale = 1.0f / static_cast<float>(static_cast<double>(width) * height);
    const float sign = conjugate ? -1.0f : 1.0f;
    // Both column transforms and the product are done in one visit, while the batch is in the work
    // arrays, so the full 2-D spectrum is never written to memory as a whole.
    if (!RunLines(plan, columns, progress, from + third, third, last, [&](int x0, int nb, float* work) {
            float *re = work, *im = work + lineH, *wr = work + 2 * lineH, *wi = work + 3 * lineH;
            for (int k = 0; k < height; ++k)
                fftvec::RunToLanes<L>(spectrum + k * rowStride + 2 * x0, nb, re + k * L, im + k * L);
            cols.Transform(re, im, wr, wi, L, -1);
            ScaleTimesKernel(re, im, kernelSpectrum + 2 * x0, rowStride, height, nb, scale, sign);
            cols.Transform(re, im, wr, wi, L, 1);
            for (int k = 0; k < height; ++k)
                if (wanted[static_cast<size_t>(k)])
                    fftvec::LanesToRun<L>(re + k * L, im + k * L, nb, spectrum + k * rowStride + 2 * x0, 1.0f);
        }))
        return 0;
    return RunLines(plan, height, progress, from + 2 * third, to - from - 2 * third, last, [&](int y0, int nb, float* work) {
        // A batch without wanted rows is skipped whole; a mixed one still transforms all its
        // lanes, since the vector code works on full batches.
        if (std::none_of(wanted.begin() + y0, wanted.begin() + y0 + nb, [](char w) { return w != 0; })) return;
        float *re = work, *im = work + lineW, *wr = work + 2 * lineW, *wi = work + 3 * lineW;
        for (int k = 0; k < nb; ++k) {
            if (!wanted[static_cast<size_t>(y0 + k)]) continue;  // (its lane's values mean nothing)
            float* row = spectrum + (y0 + k) * rowStride;
            // For width 8, columns is 5, and columns 5, 6, 7 are taken from 3, 2, 1; for width 7
            // it is 4, and columns 4, 5, 6 come from 3, 2, 1.
            for (int v = columns; v < width; ++v) {
                row[2 * v] = row[2 * (width - v)];
                row[2 * v + 1] = -row[2 * (width - v) + 1];
            }
        }
        fftvec::LinesToLanes<L>(spectrum + y0 * rowStride, rowStride, width, nullptr, nb, re, im);
        rows.Transform(re, im, wr, wi, L, 1);
        if (!rowsOut) {
            fftvec::LanesToRealLines<L>(re, width, nb, output + y0 * static_cast<size_t>(width), width);
            return;
        }
        fftvec::LanesToRealLines<L>(re, width, nb, wr, width);
        // each run of wanted rows
        for (int k = 0; k < nb;) {
            if (!wanted[static_cast<size_t>(y0 + k)]) {
                ++k;
                continue;
            }
            int end = k + 1;
            while (end < nb && wanted[static_cast<size_t>(y0 + end)]) ++end;
            // The rows lie in the thread's work memory, which its next batch overwrites, so
            // rowsOut has to use or copy them before it returns. If rows 0 to 3 and 6 of a batch
            // are wanted, it is called for 4 rows and then for 1.
            rowsOut(y0 + k, end - k, wr + static_cast<size_t>(k) * width);
            k = end;
        }
    });
}
