#include "FftReal.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <mutex>
#include <new>
#include <vector>

#include "FftLines.h"
#include "FftVec.h"
#include "VelImage.h"

namespace {

struct RealState {
    int width = 0;
    int height = 0;
    int kernelRuns = 0;      // kernel spectra still to make (1 after a reset, 2 when the first run had status 3)
    bool fresh = true;       // no run since the last reset
    std::vector<float> ownSpectrum;
    std::vector<float> work;  // input spectrum of a run
};

RealState& State()
{
    static RealState state;
    return state;
}

// Lines are transformed kLanes at a time, side by side: element k of lane b at re[k x kLanes + b], so that
// every butterfly runs over a short fixed-length run that the compiler turns into vector operations.
constexpr int kLanes = 8;
constexpr int kMaxLog2 = 9;  // 512

// Samples of the grid below which a thread is not worth waking (the line pool costs tens of microseconds a
// pass, and a thread does about this much in that time).

// The tables of a complex line of n = 2^log2n values, made once per length and kept.
struct LineTables {
    int n = 1;
    std::vector<int> reverse;  // where element k goes before the butterflies (bit reversal)
    bool leadingRadix2 = false;  // an odd number of radix-2 stages: the first runs alone
    // The radix-4 passes (two radix-2 stages each), in order: for stage sizes 2m and 4m, and j < m,
    // w(2m)^j and w(4m)^j with w(N) = exp(-2 pi i / N), as four floats per j.
    std::vector<int> passSize;
    std::vector<std::vector<float>> passTwiddles;
};

LineTables MakeLineTables(int log2n)
{
    LineTables t;
    t.n = 1 << log2n;
    t.reverse.resize(t.n);
    for (int k = 0; k < t.n; ++k) {
        int r = 0;
        for (int b = 0; b < log2n; ++b)
            if (k & (1 << b)) r |= 1 << (log2n - 1 - b);
        t.reverse[k] = r;
    }
    t.leadingRadix2 = log2n % 2 == 1;
    for (int m = t.leadingRadix2 ? 2 : 1; 4 * m <= t.n; m *= 4) {
        std::vector<float> tw(4 * static_cast<size_t>(m));
        for (int j = 0; j < m; ++j) {
            const double a1 = M_PI * j / m, a2 = M_PI * j / (2.0 * m);
            tw[4 * j] = static_cast<float>(std::cos(a1));
            tw[4 * j + 1] = static_cast<float>(-std::sin(a1));
            tw[4 * j + 2] = static_cast<float>(std::cos(a2));
            tw[4 * j + 3] = static_cast<float>(-std::sin(a2));
        }
        t.passSize.push_back(m);
        t.passTwiddles.push_back(std::move(tw));
    }
    return t;
}

// cos and sin of 2 pi k / w for k = 0..w / 4: the twiddles that split a row of w real samples, seen as
// w / 2 complex values, into its half spectrum.
std::vector<float> MakeSplitTable(int w)
{
    std::vector<float> table(2 * static_cast<size_t>(w / 4 + 1));
    for (int k = 0; k <= w / 4; ++k) {
        table[2 * k] = static_cast<float>(std::cos(6.283185307179586 * k / w));
        table[2 * k + 1] = static_cast<float>(std::sin(6.283185307179586 * k / w));
    }
    return table;
}

// The transforms' own memory, kept between calls: the tables of every length used so far and the work
// lines of each thread. One transform at a time holds it (a second caller waits for the mutex).
struct Shared {
    std::mutex mutex;
    std::array<std::unique_ptr<LineTables>, kMaxLog2 + 1> lines;
    std::array<std::unique_ptr<std::vector<float>>, kMaxLog2 + 1> split;  // by log2 of the row length
    std::unique_ptr<float[]> work;
    size_t workSize = 0;

    // Throws std::bad_alloc.
    const LineTables& Lines(int log2n)
    {
        if (!lines[log2n]) lines[log2n] = std::make_unique<LineTables>(MakeLineTables(log2n));
        return *lines[log2n];
    }
    const float* Split(int log2w)
    {
        if (!split[log2w]) split[log2w] = std::make_unique<std::vector<float>>(MakeSplitTable(1 << log2w));
        return split[log2w]->data();
    }
    float* Work(size_t size)
    {
        if (workSize < size) {
            work.reset();
            workSize = 0;
            work = std::make_unique_for_overwrite<float[]>(size);
            workSize = size;
        }
        return work.get();
    }
};

Shared& TheShared()
{
    static Shared shared;
    return shared;
}

// The work lines of one thread: a batch of lines (re, im) and the half spectra of a batch of rows (hre, him).
struct Lanes {
    float* re;
    float* im;
    float* hre;
    float* him;
};
constexpr size_t kLineFloats = static_cast<size_t>(kLanes) * ((1 << kMaxLog2) + 1);
constexpr size_t kThreadFloats = 4 * kLineFloats;
Lanes LanesOf(float* work, int thread)
{
    float* base = work + kThreadFloats * thread;
    return {base, base + kLineFloats, base + 2 * kLineFloats, base + 3 * kLineFloats};
}

using fftvec::V;
using fftvec::Vec;
constexpr int kVecs = kLanes / 4;

// Two radix-2 stages over four elements of every lane: sizes 2m (w1) and 4m (w2). With Trivial the
// twiddles are 1. Inverse conjugates them.
template <bool Inverse, bool Trivial>
inline void Radix4(Vec* __restrict r0, Vec* __restrict r1, Vec* __restrict r2, Vec* __restrict r3, Vec* __restrict i0,
                   Vec* __restrict i1, Vec* __restrict i2, Vec* __restrict i3, float w1r, float w1i, float w2r,
                   float w2i)
{
    for (int b = 0; b < kVecs; ++b) {
        Vec t1r = r1[b], t1i = i1[b], t3r = r3[b], t3i = i3[b];
        if (!Trivial) {
            const Vec ar = t1r * w1r - t1i * w1i, ai = t1r * w1i + t1i * w1r;
            const Vec cr = t3r * w1r - t3i * w1i, ci = t3r * w1i + t3i * w1r;
            t1r = ar, t1i = ai, t3r = cr, t3i = ci;
        }
        const Vec b0r = r0[b] + t1r, b0i = i0[b] + t1i, b1r = r0[b] - t1r, b1i = i0[b] - t1i;
        const Vec b2r = r2[b] + t3r, b2i = i2[b] + t3i, b3r = r2[b] - t3r, b3i = i2[b] - t3i;
        Vec ur = b2r, ui = b2i, pr = b3r, pi = b3i;
        if (!Trivial) {
            ur = b2r * w2r - b2i * w2i, ui = b2r * w2i + b2i * w2r;
            pr = b3r * w2r - b3i * w2i, pi = b3r * w2i + b3i * w2r;
        }
        r0[b] = b0r + ur, i0[b] = b0i + ui;
        r2[b] = b0r - ur, i2[b] = b0i - ui;
        // the second pair's twiddle is w2 times -i (forward) or +i (inverse)
        if (Inverse) {
            r1[b] = b1r - pi, i1[b] = b1i + pr;
            r3[b] = b1r + pi, i3[b] = b1i - pr;
        } else {
            r1[b] = b1r + pi, i1[b] = b1i - pr;
            r3[b] = b1r - pi, i3[b] = b1i + pr;
        }
    }
}

inline void Radix2(Vec* __restrict r0, Vec* __restrict r1, Vec* __restrict i0, Vec* __restrict i1)
{
    for (int b = 0; b < kVecs; ++b) {
        const Vec tr = r1[b], ti = i1[b];
        r1[b] = r0[b] - tr, i1[b] = i0[b] - ti;
        r0[b] += tr, i0[b] += ti;
    }
}

// In-order transform of kLanes lines already placed in bit-reversed order, not scaled.
template <bool Inverse>
void Butterflies(const LineTables& t, float* reLanes, float* imLanes)
{
    const int n = t.n;
    Vec* re = V(reLanes);
    Vec* im = V(imLanes);
    constexpr int L = kVecs;
    if (t.leadingRadix2)
        for (int s = 0; s < n; s += 2) Radix2(re + s * L, re + (s + 1) * L, im + s * L, im + (s + 1) * L);
    const float sign = Inverse ? -1.0f : 1.0f;
    for (size_t p = 0; p < t.passSize.size(); ++p) {
        const int m = t.passSize[p];
        const float* tw = t.passTwiddles[p].data();
        const int q = m * L;
        for (int s = 0; s < n; s += 4 * m) {
            Vec* r = re + s * L;
            Vec* i = im + s * L;
            Radix4<Inverse, true>(r, r + q, r + 2 * q, r + 3 * q, i, i + q, i + 2 * q, i + 3 * q, 1, 0, 1, 0);
            for (int j = 1; j < m; ++j) {
                r += L, i += L;
                Radix4<Inverse, false>(r, r + q, r + 2 * q, r + 3 * q, i, i + q, i + 2 * q, i + 3 * q, tw[4 * j],
                                       sign * tw[4 * j + 1], tw[4 * j + 2], sign * tw[4 * j + 3]);
            }
        }
    }
}

// The lines a pass hands each thread: one block per thread, so that the pool is woken once a pass.
int BlockOf(int batches, int threads) { return (batches + threads - 1) / threads; }

struct Grid {
    int w, h, m, cols;  // m = w / 2 complex values per row, cols = m + 1 per spectrum row
    int threads;
    float* work;
};

// One batch of rows: real samples -> half spectra of the rows, scaled by 1 / sqrt(w).
void ForwardRows(const Grid& g, const LineTables& t, const float* split, const float* input, float* spec, int y0,
                 int nb, Lanes l)
{
    constexpr int L = kLanes;
    const int m = g.m;
    const int* reverse = t.reverse.data();
    fftvec::LinesToLanes<kLanes>(input + static_cast<size_t>(y0) * g.w, g.w, m, reverse, nb, l.re, l.im);
    Butterflies<false>(t, l.re, l.im);

    // X(k) = E + w^k O with E, O the spectra of the even and the odd samples; X(m - k) follows from the
    // same E and O.
    const float scale = static_cast<float>(1.0 / std::sqrt(static_cast<double>(g.w)));
    const float half = 0.5f * scale;
    {
        const Vec* __restrict zr = V(l.re);
        const Vec* __restrict zi = V(l.im);
        Vec* __restrict xr = V(l.hre);
        Vec* __restrict xi = V(l.him);
        Vec* __restrict yr = V(l.hre + m * L);
        Vec* __restrict yi = V(l.him + m * L);
        for (int b = 0; b < kVecs; ++b) {
            xr[b] = (zr[b] + zi[b]) * scale, xi[b] = Vec{};
            yr[b] = (zr[b] - zi[b]) * scale, yi[b] = Vec{};
        }
    }
    Vec spare[2 * kVecs];
    for (int k = 1; 2 * k <= m; ++k) {
        const float c = split[2 * k], s = split[2 * k + 1];
        const Vec* __restrict ar = V(l.re + k * L);
        const Vec* __restrict ai = V(l.im + k * L);
        const Vec* __restrict br = V(l.re + (m - k) * L);
        const Vec* __restrict bi = V(l.im + (m - k) * L);
        Vec* __restrict xr = V(l.hre + k * L);
        Vec* __restrict xi = V(l.him + k * L);
        // the middle value is its own mirror: its second copy goes to a spare line
        Vec* __restrict yr = 2 * k == m ? spare : V(l.hre + (m - k) * L);
        Vec* __restrict yi = 2 * k == m ? spare + kVecs : V(l.him + (m - k) * L);
        for (int b = 0; b < kVecs; ++b) {
            const Vec er = (ar[b] + br[b]) * half, ei = (ai[b] - bi[b]) * half;
            const Vec orr = (ai[b] + bi[b]) * half, oi = (br[b] - ar[b]) * half;
            // T = w^k O with w^k = (c, -s)
            const Vec tr = c * orr + s * oi, ti = c * oi - s * orr;
            yr[b] = er - tr, yi[b] = ti - ei;
            xr[b] = er + tr, xi[b] = ei + ti;
        }
    }
    const size_t stride = 2 * static_cast<size_t>(g.cols);
    fftvec::LanesToLines<kLanes>(l.hre, l.him, m + 1, nb, spec + stride * y0, stride, 1.0f);
}

// One batch of rows: half spectra -> real samples, scaled by 1 / sqrt(w).
void InverseRows(const Grid& g, const LineTables& t, const float* split, const float* spec, float* output, int y0,
                 int nb, Lanes l)
{
    constexpr int L = kLanes;
    const int m = g.m;
    const int* reverse = t.reverse.data();
    const size_t stride = 2 * static_cast<size_t>(g.cols);
    fftvec::LinesToLanes<kLanes>(spec + stride * y0, stride, m + 1, nullptr, nb, l.hre, l.him);

    // Z(k) = E + i O with E = (X(k) + conj X(m - k)) / 2 and O = w^-k (X(k) - conj X(m - k)) / 2;
    // Z(m - k) = conj(E - i O).
    const float half = static_cast<float>(1.0 / std::sqrt(static_cast<double>(g.w)));
    {
        const Vec* __restrict ar = V(l.hre);
        const Vec* __restrict ai = V(l.him);
        const Vec* __restrict br = V(l.hre + m * L);
        const Vec* __restrict bi = V(l.him + m * L);
        Vec* __restrict zr = V(l.re + reverse[0] * L);
        Vec* __restrict zi = V(l.im + reverse[0] * L);
        for (int b = 0; b < kVecs; ++b) {
            const Vec er = (ar[b] + br[b]) * half, ei = (ai[b] - bi[b]) * half;
            const Vec dr = (ar[b] - br[b]) * half, di = (ai[b] + bi[b]) * half;
            zr[b] = er - di, zi[b] = ei + dr;
        }
    }
    Vec spare[2 * kVecs];
    for (int k = 1; 2 * k <= m; ++k) {
        const float c = split[2 * k], s = split[2 * k + 1];
        const Vec* __restrict ar = V(l.hre + k * L);
        const Vec* __restrict ai = V(l.him + k * L);
        const Vec* __restrict br = V(l.hre + (m - k) * L);
        const Vec* __restrict bi = V(l.him + (m - k) * L);
        Vec* __restrict zr = V(l.re + reverse[k] * L);
        Vec* __restrict zi = V(l.im + reverse[k] * L);
        // the middle value is its own mirror: its second copy goes to a spare line
        Vec* __restrict yr = 2 * k == m ? spare : V(l.re + reverse[m - k] * L);
        Vec* __restrict yi = 2 * k == m ? spare + kVecs : V(l.im + reverse[m - k] * L);
        for (int b = 0; b < kVecs; ++b) {
            const Vec er = (ar[b] + br[b]) * half, ei = (ai[b] - bi[b]) * half;
            const Vec dr = (ar[b] - br[b]) * half, di = (ai[b] + bi[b]) * half;
            // O = (c, s) D
            const Vec orr = c * dr - s * di, oi = c * di + s * dr;
            yr[b] = er + oi, yi[b] = orr - ei;
            zr[b] = er - oi, zi[b] = ei + orr;
        }
    }
    Butterflies<true>(t, l.re, l.im);
    fftvec::LanesToLines<kLanes>(l.re, l.im, m, nb, output + static_cast<size_t>(y0) * g.w, g.w, 1.0f);
}

// One batch of spectrum columns, transformed along the column and scaled by 1 / sqrt(h). For w >= 2 the
// columns of index 0 and m hold the spectra of real lines (real after a forward row pass, and giving
// real lines after an inverse one), so they travel together as one complex column in lane 0 of the
// first batch: lanes count the columns 1 .. m - 1 from the second lane on.
void ColumnBatch(const Grid& g, const LineTables& t, bool inverse, float* spec, int c0, int nb, Lanes l)
{
    constexpr int L = kLanes;
    const int h = g.h, m = g.m, cols = g.cols;
    const bool paired = g.w >= 2 && c0 == 0;
    const int* reverse = t.reverse.data();
    for (int k = 0; k < h; ++k) {
        const float* src = spec + 2 * (static_cast<size_t>(k) * cols + c0);
        float* __restrict re = l.re + reverse[k] * L;
        float* __restrict im = l.im + reverse[k] * L;
        fftvec::RunToLanes<L>(src, nb, re, im);
        if (paired) {
            const float* last = spec + 2 * (static_cast<size_t>(k) * cols + m);
            if (inverse)  // Z = C0 + i Cm
                re[0] = src[0] - last[1], im[0] = src[1] + last[0];
            else  // z = c0 + i cm
                im[0] = last[0];
        }
    }
    if (inverse)
        Butterflies<true>(t, l.re, l.im);
    else
        Butterflies<false>(t, l.re, l.im);
    const float scale = static_cast<float>(1.0 / std::sqrt(static_cast<double>(h)));
    for (int k = 0; k < h; ++k) {
        float* dst = spec + 2 * (static_cast<size_t>(k) * cols + c0);
        const float* __restrict re = l.re + k * L;
        const float* __restrict im = l.im + k * L;
        fftvec::LanesToRun<L>(re, im, nb, dst, scale);
    }
    if (!paired) return;
    const float half = 0.5f * scale;
    for (int k = 0; k < h; ++k) {
        float* first = spec + 2 * static_cast<size_t>(k) * cols;
        float* last = first + 2 * m;
        if (inverse) {
            first[0] = l.re[k * L] * scale, first[1] = 0.0f;
            last[0] = l.im[k * L] * scale, last[1] = 0.0f;
        } else {
            // C0 = (Z(k) + conj Z(-k)) / 2, Cm = (Z(k) - conj Z(-k)) / 2i
            const int j = (h - k) & (h - 1);
            const float zr = l.re[k * L], zi = l.im[k * L], cr = l.re[j * L], ci = l.im[j * L];
            first[0] = (zr + cr) * half, first[1] = (zi - ci) * half;
            last[0] = (zi + ci) * half, last[1] = (cr - zr) * half;
        }
    }
}

void ColumnPass(const Grid& g, const LineTables& t, bool inverse, float* spec)
{
    const int lanes = g.w >= 2 ? g.m : 1;
    const int batches = (lanes + kLanes - 1) / kLanes;
    const int threads = std::min(g.threads, batches);
    PoolRun(batches, BlockOf(batches, threads), threads, [&](int first, int count, int thread) {
        const Lanes l = LanesOf(g.work, thread);
        for (int i = first; i < first + count; ++i) {
            const int c0 = i * kLanes;
            ColumnBatch(g, t, inverse, spec, c0, std::min(kLanes, lanes - c0), l);
        }
    });
}

template <typename RowFn>
void RowPass(const Grid& g, RowFn&& rowFn)
{
    const int batches = (g.h + kLanes - 1) / kLanes;
    const int threads = std::min(g.threads, batches);
    PoolRun(batches, BlockOf(batches, threads), threads, [&](int first, int count, int thread) {
        const Lanes l = LanesOf(g.work, thread);
        for (int i = first; i < first + count; ++i) rowFn(i * kLanes, std::min(kLanes, g.h - i * kLanes), l);
    });
}

int CheckSize(int log2Width, int log2Height)
{
    if (log2Width < 0 || log2Height < 0) return 1;
    if (log2Width > kMaxLog2 || log2Height > kMaxLog2) return 7;
    static_assert(1 << kMaxLog2 == kFftRealMaxLength);
    return 0;
}

// Runs fn(grid, row tables, column tables, split table) with the tables and work lines made; 7 when the
// memory cannot be had.
template <typename Fn>
int WithGrid(int log2Width, int log2Height, Fn&& fn)
{
    if (const int bad = CheckSize(log2Width, log2Height)) return bad;
    Shared& shared = TheShared();
    std::lock_guard<std::mutex> lock(shared.mutex);
    Grid g;
    g.w = 1 << log2Width;
    g.h = 1 << log2Height;
    g.m = g.w / 2;
    g.cols = g.m + 1;
    // Small grids run on fewer threads, the smallest on the calling thread alone (a real grid is the work
    // of a complex one of half its width).
    g.threads = TransformThreads(static_cast<long long>(g.m) * g.h);
    try {
        g.work = shared.Work(kThreadFloats * g.threads);
        const LineTables& rows = shared.Lines(std::max(log2Width - 1, 0));
        const LineTables& columns = shared.Lines(log2Height);
        const float* split = log2Width >= 1 ? shared.Split(log2Width) : nullptr;
        fn(g, rows, columns, split);
    } catch (const std::bad_alloc&) {
        return 7;
    }
    return 0;
}

}  // namespace

int FftReal2DForward(const float* input, float* spectrum, int log2Width, int log2Height)
{
    return WithGrid(log2Width, log2Height, [&](const Grid& g, const LineTables& rows, const LineTables& columns,
                                               const float* split) {
        if (g.w == 1) {
            for (int y = 0; y < g.h; ++y) spectrum[2 * y] = input[y], spectrum[2 * y + 1] = 0.0f;
        } else {
            RowPass(g, [&](int y0, int nb, Lanes l) { ForwardRows(g, rows, split, input, spectrum, y0, nb, l); });
        }
        ColumnPass(g, columns, false, spectrum);
    });
}

int FftReal2DInverse(float* spectrum, float* output, int log2Width, int log2Height)
{
    return WithGrid(log2Width, log2Height, [&](const Grid& g, const LineTables& rows, const LineTables& columns,
                                               const float* split) {
        ColumnPass(g, columns, true, spectrum);
        if (g.w == 1) {
            for (int y = 0; y < g.h; ++y) output[y] = spectrum[2 * y];
        } else {
            RowPass(g, [&](int y0, int nb, Lanes l) { InverseRows(g, rows, split, spectrum, output, y0, nb, l); });
        }
    });
}

int ConvolvePsf(float* result, const float* input, const float* kernel, float* spectrumStore, int width, int height,
                int halfWidth, int halfHeight, int status, CVelImage* progress, int from, int to)
{
    RealState& state = State();
    if (status < 0) {
        state.width = state.height = 0;
        state.kernelRuns = 1;
        state.fresh = true;
        return 0;
    }
    if (status < 1 || status > 3) return 1;
    if (state.fresh) {
        if (width < 1 || height < 1 || (width & (width - 1)) || (height & (height - 1))) return 1;
        if (width > kFftRealMaxLength || height > kFftRealMaxLength) return 7;
        state.width = width;
        state.height = height;
    } else if (width != state.width || height != state.height) {
        return 1;
    }
    int lw = 0, lh = 0;
    while ((1 << lw) < width) ++lw;
    while ((1 << lh) < height) ++lh;
    const int cols = width / 2 + 1;
    const size_t specSize = 2 * static_cast<size_t>(cols) * height;
    auto step = [&](int i) {
        return !progress || progress->ShowProgress(from + (to - from) * i / 6) ? 0 : 8;
    };
    try {
        if (!spectrumStore) {
            state.ownSpectrum.resize(specSize);
            spectrumStore = state.ownSpectrum.data();
        }
        state.work.resize(specSize);
        if (state.kernelRuns > 0) {
            std::vector<float> grid(static_cast<size_t>(width) * height, 0.0f);
            const int kw = 2 * halfWidth + 1;
            for (int j = -halfHeight; j <= halfHeight; ++j)
                for (int i = -halfWidth; i <= halfWidth; ++i) {
                    const int x = ((i % width) + width) % width, y = ((j % height) + height) % height;
                    grid[static_cast<size_t>(y) * width + x] += kernel[(j + halfHeight) * kw + i + halfWidth];
                }
            if (const int code = FftReal2DForward(grid.data(), spectrumStore, lw, lh)) return code;
            const float root = static_cast<float>(std::sqrt(static_cast<double>(width) * height));
            for (size_t i = 0; i < specSize; ++i) spectrumStore[i] *= root;
            if (state.fresh && status == 3)
                state.kernelRuns = 1;
            else
                state.kernelRuns = 0;
        }
        state.fresh = false;
        if (const int code = step(1)) return code;
        if (const int code = FftReal2DForward(input, state.work.data(), lw, lh)) return code;
        if (const int code = step(2)) return code;
        float* s = state.work.data();
        FftParallelFor(specSize / 2, 65536, [&](size_t begin, size_t end) {
            for (size_t i = 2 * begin; i < 2 * end; i += 2) {
                const float ar = s[i], ai = s[i + 1], br = spectrumStore[i], bi = spectrumStore[i + 1];
                s[i] = ar * br - ai * bi;
                s[i + 1] = ar * bi + ai * br;
            }
        });
        if (const int code = step(3)) return code;
        if (const int code = step(4)) return code;
        if (const int code = FftReal2DInverse(s, result, lw, lh)) return code;
        if (const int code = step(5)) return code;
        if (const int code = step(6)) return code;
    } catch (const std::bad_alloc&) {
        return 7;
    }
    return 0;
}
