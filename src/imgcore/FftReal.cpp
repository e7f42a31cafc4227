#include "FftReal.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <new>
#include <vector>

#include "FftLines.h"
#include "FftRadix2.h"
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

// cos and sin of 2 pi k / w for k = 0..w / 2, made once per length (static like the rest of the state).
const std::vector<double>& SplitTable(int w)
{
    static std::vector<double> table;
    static int length = 0;
    if (length != w) {
        table.resize(w + 2);
        for (int k = 0; k <= w / 2; ++k) {
            table[2 * k] = std::cos(6.283185307179586 * k / w);
            table[2 * k + 1] = std::sin(6.283185307179586 * k / w);
        }
        length = w;
    }
    return table;
}

int CheckSize(int log2Width, int log2Height)
{
    if (log2Width < 0 || log2Height < 0) return 1;
    if ((1 << std::min(log2Width, 30)) > kFftRealMaxLength || (1 << std::min(log2Height, 30)) > kFftRealMaxLength)
        return 7;
    return 0;
}

// Per-thread work lines of a transform: two lines of kFftBatch x length floats for each thread, made
// before the passes so that nothing is allocated while the threads run.
struct LineWork {
    int threads = 1;
    size_t perThread = 0;
    std::unique_ptr<float[]> lines;  // every value is written before it is read

    // Throws std::bad_alloc when the memory cannot be had.
    void Make(int width, int height, int length)
    {
        // Small grids run on the calling thread: waking the workers costs more than the lines.
        threads = static_cast<long long>(width) * height >= 65536 ? FftThreads() : 1;
        perThread = 2 * static_cast<size_t>(kFftBatch) * std::max(length, 1);
        lines = std::make_unique_for_overwrite<float[]>(perThread * threads);
    }
    float* Re(int thread) { return lines.get() + perThread * thread; }
    float* Im(int thread) { return Re(thread) + perThread / 2; }
};

// Columns of the half spectrum (cols complex values per row, H rows): a radix-2 transform of each column,
// unitary. false when the plan cannot be had (the spectrum is then untouched).
bool ColumnPass(float* spec, int cols, int height, bool inverse, LineWork& work)
{
    if (height == 1) return true;
    auto plan = GetRadix2Plan(height);
    if (!plan) return false;
    FftRunLines(cols, kFftBatch, work.threads, [&](int x0, int nb, int thread) {
        float* re = work.Re(thread);
        float* im = work.Im(thread);
        for (int k = 0; k < height; ++k) {
            const float* s = spec + 2 * (static_cast<size_t>(k) * cols + x0);
            const int r = plan->reverse[k] * nb;
            for (int b = 0; b < nb; ++b) re[r + b] = s[2 * b], im[r + b] = s[2 * b + 1];
        }
        Radix2Butterflies(*plan, re, im, nb, inverse);
        const float scale = plan->scale;
        for (int k = 0; k < height; ++k) {
            float* d = spec + 2 * (static_cast<size_t>(k) * cols + x0);
            for (int b = 0; b < nb; ++b) d[2 * b] = re[k * nb + b] / scale, d[2 * b + 1] = im[k * nb + b] / scale;
        }
    });
    return true;
}

}  // namespace

int FftReal2DForward(const float* input, float* spectrum, int log2Width, int log2Height)
{
    if (const int bad = CheckSize(log2Width, log2Height)) return bad;
    const int w = 1 << log2Width, h = 1 << log2Height;
    const int cols = w / 2 + 1;
    try {
        LineWork work;
        work.Make(w, h, std::max(w / 2, h));
        if (w == 1) {
            for (int y = 0; y < h; ++y) spectrum[2 * y] = input[y], spectrum[2 * y + 1] = 0.0f;
        } else {
            // Each row as w / 2 complex values (even samples real, odd imaginary), then split into the
            // half spectrum. Rows go through the butterflies a batch at a time, side by side.
            const int m = w / 2;
            auto plan = GetRadix2Plan(m);
            if (!plan) return 7;
            const double rowScale = 1.0 / std::sqrt(static_cast<double>(w));
            const std::vector<double>& split = SplitTable(w);
            const int* reverse = plan->reverse.data();
            FftRunLines(h, kFftBatch, work.threads, [&](int y0, int nb, int thread) {
                float* re = work.Re(thread);
                float* im = work.Im(thread);
                for (int b = 0; b < nb; ++b) {
                    const float* row = input + static_cast<size_t>(y0 + b) * w;
                    for (int k = 0; k < m; ++k) {
                        const int r = reverse[k] * nb + b;
                        re[r] = row[2 * k];
                        im[r] = row[2 * k + 1];
                    }
                }
                Radix2Butterflies(*plan, re, im, nb, false);
                for (int k = 0; k <= m; ++k) {
                    const int a = (k % m) * nb, c = ((m - k) % m) * nb;
                    const double wr = split[2 * k], wi = -split[2 * k + 1];
                    for (int b = 0; b < nb; ++b) {
                        const double zr = re[a + b], zi = im[a + b], cr = re[c + b], ci = -im[c + b];
                        const double er = 0.5 * (zr + cr), ei = 0.5 * (zi + ci);
                        // odd part: -i/2 (z - conj z')
                        const double dr = zr - cr, di = zi - ci;
                        const double orr = 0.5 * di, oi = -0.5 * dr;
                        float* out = spectrum + 2 * (static_cast<size_t>(y0 + b) * cols + k);
                        out[0] = static_cast<float>((er + wr * orr - wi * oi) * rowScale);
                        out[1] = static_cast<float>((ei + wr * oi + wi * orr) * rowScale);
                    }
                }
            });
        }
        if (!ColumnPass(spectrum, cols, h, false, work)) return 7;
    } catch (const std::bad_alloc&) {
        return 7;
    }
    return 0;
}

int FftReal2DInverse(float* spectrum, float* output, int log2Width, int log2Height)
{
    if (const int bad = CheckSize(log2Width, log2Height)) return bad;
    const int w = 1 << log2Width, h = 1 << log2Height;
    const int cols = w / 2 + 1;
    try {
        LineWork work;
        work.Make(w, h, std::max(w / 2, h));
        if (!ColumnPass(spectrum, cols, h, true, work)) return 7;
        if (w == 1) {
            for (int y = 0; y < h; ++y) output[y] = spectrum[2 * y];
            return 0;
        }
        const int m = w / 2;
        auto plan = GetRadix2Plan(m);
        if (!plan) return 7;
        const double rowScale = 2.0 / std::sqrt(static_cast<double>(w));
        const std::vector<double>& split = SplitTable(w);
        const int* reverse = plan->reverse.data();
        FftRunLines(h, kFftBatch, work.threads, [&](int y0, int nb, int thread) {
            float* re = work.Re(thread);
            float* im = work.Im(thread);
            for (int b = 0; b < nb; ++b) {
                const float* in = spectrum + 2 * static_cast<size_t>(y0 + b) * cols;
                for (int k = 0; k < m; ++k) {
                    const double xr = in[2 * k], xi = in[2 * k + 1];
                    const double cr = in[2 * (m - k)], ci = -in[2 * (m - k) + 1];
                    const double er = 0.5 * (xr + cr), ei = 0.5 * (xi + ci);
                    const double dr = 0.5 * (xr - cr), di = 0.5 * (xi - ci);
                    const double wr = split[2 * k], wi = split[2 * k + 1];
                    const double orr = wr * dr - wi * di, oi = wr * di + wi * dr;
                    // z = even + i odd
                    const int r = reverse[k] * nb + b;
                    re[r] = static_cast<float>(er - oi);
                    im[r] = static_cast<float>(ei + orr);
                }
            }
            Radix2Butterflies(*plan, re, im, nb, true);
            for (int b = 0; b < nb; ++b) {
                float* row = output + static_cast<size_t>(y0 + b) * w;
                for (int k = 0; k < m; ++k) {
                    row[2 * k] = static_cast<float>(re[k * nb + b] * rowScale);
                    row[2 * k + 1] = static_cast<float>(im[k * nb + b] * rowScale);
                }
            }
        });
    } catch (const std::bad_alloc&) {
        return 7;
    }
    return 0;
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
