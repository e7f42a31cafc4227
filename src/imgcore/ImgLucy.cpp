#include "ImgLucy.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <new>

#include "RestoreReport.h"
#include "FftLines.h"
#include "FftMixed.h"
#include "HugePages.h"
#include "ImgStrings.h"
#include "LaneSort.h"
#include "MsgBox.h"

namespace {

size_t g_allocLimit = 0;
std::atomic<size_t> g_passes{0};

constexpr UINT IDS_NO_MEMORY = 6148;
constexpr UINT IDS_CANCELLED = 6149;
constexpr UINT IDS_PREPARING = 6154;
constexpr UINT IDS_PREPARING_PLANE = 6155;
constexpr UINT IDS_PASS = 6156;
constexpr UINT IDS_PASS_PLANE = 6157;

constexpr int kPsfSize = 64;   // the Gaussian is made on 64 x 64, centre (32, 32)
constexpr int kMinGrid = 64;   // small images are restored centred on at least 64 x 64
constexpr size_t kParallelGrid = 65536;  // grids below this are not worth waking the worker threads for

enum PlaneResult { kDone = 0, kNoMemory = 1, kStopped = 2 };

using Report = CRestoreReport;

typedef double Doubles4 __attribute__((vector_size(32)));
typedef float Floats4 __attribute__((vector_size(16), aligned(4), may_alias));

// The sums of one Newton step of the line search over elements begin .. end - 1: s of a (wb / t)^2 and t of
// wb (a / t - 1) over the weighted elements with t != 0. Four interleaved partial sums in vector code,
// added in a fixed order, so the result does not depend on the machine or the thread count.
SKYDECK_ROW_CLONES void NewtonSums(const float* weight, const float* data, const float* blurred, const float* dirBlur,
                                   size_t begin, size_t end, double vv, double bg, double c, double* part)
{
    Doubles4 s4 = {}, t4 = {};
    const Doubles4 zero = {}, one = {1.0, 1.0, 1.0, 1.0};
    size_t i = begin;
    for (; i + 4 <= end; i += 4) {
        const Doubles4 wi = __builtin_convertvector(*reinterpret_cast<const Floats4*>(weight + i), Doubles4);
        const Doubles4 di = __builtin_convertvector(*reinterpret_cast<const Floats4*>(data + i), Doubles4);
        const Doubles4 bi = __builtin_convertvector(*reinterpret_cast<const Floats4*>(blurred + i), Doubles4);
        const Doubles4 ri = __builtin_convertvector(*reinterpret_cast<const Floats4*>(dirBlur + i), Doubles4);
        const Doubles4 a = vv + wi * (bg + di);
        const Doubles4 tt = vv + wi * (bg + bi + c * ri);
        const auto use = (wi > 0.0) & (tt != 0.0);
        const Doubles4 safe = use ? tt : one;
        const Doubles4 wb = wi * ri;
        const Doubles4 q = wb / safe;
        s4 += use ? a * q * q : zero;
        t4 += use ? wb * (a / safe - one) : zero;
    }
    double s = (s4[0] + s4[1]) + (s4[2] + s4[3]), t = (t4[0] + t4[1]) + (t4[2] + t4[3]);
    for (; i < end; ++i) {
        const double wi = weight[i];
        if (wi <= 0.0) continue;
        const double a = vv + wi * (bg + data[i]);
        const double tt = vv + wi * (bg + blurred[i] + c * dirBlur[i]);
        if (tt == 0.0) continue;
        const double wb = wi * dirBlur[i];
        s += a * (wb / tt) * (wb / tt);
        t += wb * (a / tt - 1.0);
    }
    part[0] = s, part[1] = t;
}

// Everything one plane needs; the grids are W x H floats, the spectra W x H complex values.
struct LucyPlane {
    int w = 0, h = 0, W = 0, H = 0, ox = 0, oy = 0;
    size_t n = 0;
    double gain = 1.0, noise = 0.0, v = 0.0, background = 0.0;
    std::vector<float> data, weight, psf, norm, model, blurred, prevStep, prevBlur, work, dir, dirBlur, saved;
    std::vector<float> psfSpectrum, spectrum;
    std::vector<double> sums;  // per-block partial sums of the element loops
    CFftMixed2D plan;

    bool Allocate()
    {
        for (std::vector<float>* g : {&data, &weight, &psf, &norm, &model, &blurred, &prevStep, &prevBlur, &work, &dir,
                                      &dirBlur, &saved})
            if (!ImgRestoreAlloc(*g, n)) return false;
        if (!ImgRestoreAlloc(psfSpectrum, 2 * n) || !ImgRestoreAlloc(spectrum, 2 * n)) return false;
        try {
            sums.assign(2 * FftBlockCount(n), 0.0);
        } catch (const std::bad_alloc&) {
            return false;
        }
        return plan.Init(W, H) != 0;
    }

    // out = inverse transform of (spectrum of in x PSF spectrum, conjugated when asked). false on Esc.
    bool Blur(const float* in, float* out, bool conjugate, CVelImage* progress, int from, int to)
    {
        const int mid = from + (to - from) / 2;
        if (!Fft2DForward(plan, in, spectrum.data(), W, H, progress, from, mid)) return false;
        float* s = spectrum.data();
        const float* p = psfSpectrum.data();
        const float sign = conjugate ? -1.0f : 1.0f;
        FftParallelFor(n, kParallelGrid, [&](size_t begin, size_t end) {
            for (size_t i = begin; i < end; ++i) {
                const float ar = s[2 * i], ai = s[2 * i + 1], br = p[2 * i], bi = sign * p[2 * i + 1];
                s[2 * i] = ar * br - ai * bi;
                s[2 * i + 1] = ar * bi + ai * br;
            }
        });
        return Fft2DInverse(plan, s, out, W, H, progress, mid, to) != 0;
    }

    // The sums of the element loops run block by block and add the blocks in order, so a restoration
    // gives the same result on any number of threads.
    double ChiSquare()
    {
        const double g = gain, n2 = noise * noise, bg = background;
        double total[2];  // the sum and the count of weighted samples
        FftParallelSums(n, kParallelGrid, 2, total, sums, [&](size_t begin, size_t end, double* part) {
            double sum = 0.0, count = 0.0;
            for (size_t i = begin; i < end; ++i) {
                const double wi = weight[i];
                if (wi <= 0.0) continue;
                count += 1.0;
                const double denominator = n2 + g * wi * (bg + blurred[i]);
                if (denominator == 0.0) continue;
                const double r = g * wi * (blurred[i] - data[i]);
                sum += r * r / denominator;
            }
            part[0] = sum, part[1] = count;
        });
        return total[0] / std::max(total[1] - 1.0, 1.0);
    }

    // The smallest (upper) or largest (lower) -model / dir over the elements whose dir is below (above)
    // zero; fallback when there is none.
    double StepBound(bool upper, double fallback)
    {
        const size_t blocks = FftBlockCount(n);
        FftParallelFor(n, kParallelGrid, [&](size_t begin, size_t end) {
            double bound = 0.0;
            bool any = false;
            for (size_t i = begin; i < end; ++i)
                if (upper ? dir[i] < 0.0f : dir[i] > 0.0f) {
                    const double q = -static_cast<double>(model[i]) / dir[i];
                    bound = !any ? q : upper ? std::min(bound, q) : std::max(bound, q);
                    any = true;
                }
            double* out = sums.data() + 2 * (begin / kFftRangeBlock);
            out[0] = bound, out[1] = any ? 1.0 : 0.0;
        });
        double bound = fallback;
        bool any = false;
        for (size_t b = 0; b < blocks; ++b) {
            if (sums[2 * b + 1] == 0.0) continue;
            const double q = sums[2 * b];
            bound = !any ? q : upper ? std::min(bound, q) : std::max(bound, q);
            any = true;
        }
        return bound;
    }

    // Model step along dir (blurred form dirBlur) with the "turbo" combination and a Newton line search.
    bool AcceleratedStep(bool turbo, CVelImage* progress)
    {
        if (!Blur(dir.data(), dirBlur.data(), false, progress, 40, 90)) return false;
        const double vv = v, g = gain, bg = background;
        double beta = 0.0;
        if (turbo) {
            double tb[2];
            FftParallelSums(n, kParallelGrid, 2, tb, sums, [&](size_t begin, size_t end, double* part) {
                double top = 0.0, bottom = 0.0;
                for (size_t i = begin; i < end; ++i) {
                    const double c = vv + data[i], e = vv + model[i], gw = g * weight[i];
                    if (e == 0.0) continue;
                    top += c * gw * dirBlur[i] * prevBlur[i] / (e * e);
                    bottom += prevBlur[i] * prevBlur[i] * gw * c / (e * e);
                }
                part[0] = top, part[1] = bottom;
            });
            const double top = tb[0], bottom = tb[1];
            beta = bottom != 0.0 ? top / bottom : 0.0;
            if (!std::isfinite(beta)) beta = 0.0;
            const float b = static_cast<float>(beta);
            FftParallelFor(n, kParallelGrid, [&](size_t begin, size_t end) {
                std::copy(dir.begin() + begin, dir.begin() + end, saved.begin() + begin);
                for (size_t i = begin; i < end; ++i) {
                    dir[i] -= b * prevStep[i];
                    work[i] = dirBlur[i];  // the blurred direction before the combination
                    dirBlur[i] -= b * prevBlur[i];
                }
            });
        }
        FftParallelFor(n, kParallelGrid, [&](size_t begin, size_t end) {
            for (size_t i = begin; i < end; ++i)
                if (model[i] < 0.0f) {
                    model[i] = 0.0f;
                    dir[i] = 0.0f;
                    if (turbo) saved[i] = 0.0f;
                }
        });
        double cmax = StepBound(true, 100.0), cmin = 1.0;
        if (cmax >= 1.0) {
            if (turbo) cmin = StepBound(false, -100.0);
        } else if (turbo) {
            dir.swap(saved);
            dirBlur.swap(work);
            cmax = StepBound(true, 100.0);
        }
        // Newton's method for the step length over the image area (outside it the weights are 0).
        double c = 1.0;
        for (int it = 0; it < 20; ++it) {
            double st[2];
            FftParallelSums(n, kParallelGrid, 2, st, sums, [&](size_t begin, size_t end, double* part) {
                NewtonSums(weight.data(), data.data(), blurred.data(), dirBlur.data(), begin, end, vv, bg, c, part);
            });
            const double s = st[0], t = st[1];
            if (!(s > 0.0)) break;
            double dc = t / s;
            if (c + dc >= cmax)
                dc = (cmax - c) / 2.0;
            else if (c + dc <= cmin)
                dc = (cmin - c) / 2.0;
            c += dc;
            if (std::fabs(dc) <= 0.01) break;
        }
        const float cf = static_cast<float>(c);
        FftParallelFor(n, kParallelGrid, [&](size_t begin, size_t end) {
            for (size_t i = begin; i < end; ++i) {
                dir[i] *= cf;
                dirBlur[i] *= cf;
                model[i] += dir[i];
                blurred[i] += dirBlur[i];
                prevStep[i] = dir[i];
                prevBlur[i] = dirBlur[i];
            }
        });
        return true;
    }
};

// One plane of w x h samples in counts, restored in place. progress: none for a silent run.
int RestorePlane(float* samples, int w, int h, const std::vector<float>& gauss, double gain, double noise,
                 int iterations, int planeNumber, CVelImage* progress)
{
    LucyPlane lp;
    lp.w = w, lp.h = h;
    lp.W = std::max(w, kMinGrid), lp.H = std::max(h, kMinGrid);
    lp.ox = (lp.W - w) / 2, lp.oy = (lp.H - h) / 2;
    lp.n = static_cast<size_t>(lp.W) * lp.H;
    lp.gain = gain, lp.noise = noise;
    lp.v = noise * noise / gain;
    const int W = lp.W;
    Report report(progress);
    report.Begin(PlaneText(IDS_PREPARING, IDS_PREPARING_PLANE, planeNumber, 0));
    auto stopped = [&] {
        report.End();
        return kStopped;
    };
    if (!lp.Allocate()) {
        report.End();
        return kNoMemory;
    }

    // Data, weights (bad pixels far below the read-out noise carry none) and the flat initial model.
    const double badLevel = -5.0 * std::sqrt(lp.v / gain);
    double sum = 0.0, weights = 0.0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const size_t i = static_cast<size_t>(y + lp.oy) * W + x + lp.ox;
            const float d = samples[static_cast<size_t>(y) * w + x];
            lp.data[i] = d;
            lp.weight[i] = d < badLevel ? 0.0f : 1.0f;
            sum += lp.weight[i] * d;
            weights += lp.weight[i];
        }
    if (weights <= 0.0) {
        // Every sample is masked: there is nothing to restore from, and the plane is left as it is.
        report.End();
        return kDone;
    }
    double mean = sum / weights;
    if (mean < 0.0) mean = 1.0;
    for (int y = 0; y < h; ++y)
        std::fill_n(lp.model.begin() + static_cast<size_t>(y + lp.oy) * W + lp.ox, w, static_cast<float>(mean));

    // The PSF centred in the grid, then rolled so that its peak sits at element (0, 0).
    const int px = (W - kPsfSize) / 2, py = (lp.H - kPsfSize) / 2;
    for (int y = 0; y < kPsfSize; ++y)
        for (int x = 0; x < kPsfSize; ++x) {
            const int gx = ((x + px) % W + W) % W, gy = ((y + py) % lp.H + lp.H) % lp.H;
            lp.psf[static_cast<size_t>(gy) * W + gx] += std::max(gauss[static_cast<size_t>(y) * kPsfSize + x], 0.0f);
        }
    if (!report.At(5)) return stopped();
    const size_t peak = static_cast<size_t>(std::max_element(lp.psf.begin(), lp.psf.end()) - lp.psf.begin());
    {
        const int peakX = static_cast<int>(peak % W), peakY = static_cast<int>(peak / W);
        for (int y = 0; y < lp.H; ++y)
            for (int x = 0; x < W; ++x)
                lp.work[static_cast<size_t>((y - peakY + lp.H) % lp.H) * W + (x - peakX + W) % W] =
                    lp.psf[static_cast<size_t>(y) * W + x];
        lp.psf.swap(lp.work);
    }
    if (!report.At(10)) return stopped();
    if (!Fft2DForward(lp.plan, lp.psf.data(), lp.psfSpectrum.data(), W, lp.H, progress, 10, 25)) return stopped();
    {
        // Scaled so that the PSF sums to 1: element (0, 0) is the sum over W x H.
        const float dcr = lp.psfSpectrum[0], dci = lp.psfSpectrum[1];
        const float d2 = dcr * dcr + dci * dci;
        if (d2 > 0.0f) {
            float* s = lp.psfSpectrum.data();
            for (size_t i = 0; i < lp.n; ++i) {
                const float ar = s[2 * i], ai = s[2 * i + 1];
                s[2 * i] = (ar * dcr + ai * dci) / d2;
                s[2 * i + 1] = (ai * dcr - ar * dci) / d2;
            }
        }
    }
    if (!report.At(30)) return stopped();
    if (!lp.Blur(lp.weight.data(), lp.norm.data(), true, progress, 30, 60)) return stopped();
    const float normMax = *std::max_element(lp.norm.begin(), lp.norm.end());
    for (size_t i = 0; i < lp.n; ++i)
        if (lp.norm[i] < 0.001f * normMax) {
            lp.norm[i] = 1.0f;
            lp.model[i] = 0.0f;
        }
    if (!lp.Blur(lp.model.data(), lp.blurred.data(), false, progress, 60, 90)) return stopped();
    double chi2 = lp.ChiSquare();
    if (!report.At(100)) return stopped();

    const double vv = lp.v, bg = lp.background;
    for (int k = 1; k <= iterations; ++k) {
        report.Begin(PlaneText(IDS_PASS, IDS_PASS_PLANE, planeNumber, k));
        if (!report.At(0)) return stopped();
        float* work = lp.work.data();
        FftParallelFor(lp.n, kParallelGrid, [&](size_t begin, size_t end) {
            for (size_t i = begin; i < end; ++i) {
                double denominator = lp.blurred[i] + bg + vv;
                if (denominator == 0.0) denominator = 1.0;
                work[i] = static_cast<float>(lp.weight[i] * (lp.data[i] + bg + vv) / denominator);
            }
        });
        if (!lp.Blur(work, work, true, progress, 0, 40)) return stopped();
        FftParallelFor(lp.n, kParallelGrid, [&](size_t begin, size_t end) {
            for (size_t i = begin; i < end; ++i) lp.dir[i] = lp.model[i] * (work[i] / lp.norm[i]) - lp.model[i];
        });
        if (!lp.AcceleratedStep(k >= 2, progress)) return stopped();
        chi2 = lp.ChiSquare();
        g_passes.fetch_add(1, std::memory_order_relaxed);
        if (!report.At(100)) return stopped();
        if (chi2 <= 1.0) break;
    }
    for (int y = 0; y < h; ++y)
        std::copy_n(lp.model.begin() + static_cast<size_t>(y + lp.oy) * W + lp.ox, w,
                    samples + static_cast<size_t>(y) * w);
    report.End();
    return kDone;
}

}  // namespace

bool ImgRestoreAlloc(std::vector<float>& buffer, size_t n)
{
    if (g_allocLimit && n > g_allocLimit) return false;
    try {
        if (buffer.capacity() < n) {
            // Fresh memory is faulted in page by page on the first write: a large grid asks for huge
            // pages before it is zeroed.
            std::vector<float> fresh;
            fresh.reserve(n);
            AdviseHugePages(fresh.data(), n * sizeof(float));
            buffer.swap(fresh);
        }
        buffer.assign(n, 0.0f);
    } catch (const std::bad_alloc&) {
        return false;
    } catch (const std::length_error&) {
        return false;
    }
    return true;
}

size_t ImgLucyPassCount()
{
    return g_passes.load(std::memory_order_relaxed);
}

void ImgRestoreSetAllocLimit(size_t floats)
{
    g_allocLimit = floats;
}

std::vector<float> ImgRestoreGaussPsf(double sigma, int width, int height)
{
    std::vector<float> psf;
    if (width < 1 || height < 1 || !ImgRestoreAlloc(psf, static_cast<size_t>(width) * height)) return {};
    const double cx = width / 2.0, cy = height / 2.0;
    double sum = 0.0;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const double r2 = (x - cx) * (x - cx) + (y - cy) * (y - cy);
            const double value = std::exp(-r2 / (2.0 * sigma * sigma)) / (6.28318 * sigma * sigma);
            psf[static_cast<size_t>(y) * width + x] = static_cast<float>(value);
            sum += value;
        }
    if (sum > 0.0)
        for (float& value : psf) value = static_cast<float>(value / sum);
    return psf;
}

std::vector<float> CImgLucy::MakeGauss(double sigma, int width, int height)
{
    return ImgRestoreGaussPsf(sigma, width, height);
}

int CImgLucy::Do(double sigma, double gain, double noise, int iterations, const CRect* rect, int final)
{
    if (IsEmpty() || !(sigma > 0.0) || !(gain > 0.0) || !(noise > 0.0) || iterations < 1) return 0;
    int left = 0, top = 0, right = GetWidth(), bottom = GetHeight();
    // A rectangle of the image's own size stands for the whole image, wherever it lies.
    if (rect && (rect->Width() != GetWidth() || rect->Height() != GetHeight()))
        NormalizeRect(rect, left, top, right, bottom);
    const int width = right - left, height = bottom - top;
    if (width <= 0 || height <= 0) return 0;
    const int planes = GetPlanes();
    const size_t area = static_cast<size_t>(width) * height;

    // The samples of the area, plane after plane; written back only when every plane is done.
    std::vector<float> buffer;
    if (!ImgRestoreAlloc(buffer, area * planes)) return 0;
    const std::vector<float> gauss = MakeGauss(sigma, kPsfSize, kPsfSize);
    if (gauss.empty()) return 0;
    for (int p = 0; p < planes; ++p)
        for (int y = 0; y < height; ++y) {
            const float* row = GetImageAdr(left, top + y, p, 1, nullptr);
            std::copy_n(row, width, buffer.data() + p * area + static_cast<size_t>(y) * width);
        }
    CVelImage* progress = final ? this : nullptr;
    for (int p = 0; p < planes; ++p) {
        const int result = RestorePlane(buffer.data() + p * area, width, height, gauss, gain, noise, iterations,
                                        planes > 1 ? p + 1 : 0, progress);
        if (result == kNoMemory) {
            AfxMessageBox(static_cast<const char*>(ImgLoadString(IDS_NO_MEMORY)), MB_OK);
            return 0;
        }
        if (result == kStopped) {
            AfxMessageBox(static_cast<const char*>(ImgLoadString(IDS_CANCELLED)), MB_OK | MB_ICONINFORMATION);
            return 0;
        }
    }
    for (int p = 0; p < planes; ++p)
        for (int y = 0; y < height; ++y) {
            float* row = GetImageAdr(left, top + y, p, 0, nullptr);
            std::copy_n(buffer.data() + p * area + static_cast<size_t>(y) * width, width, row);
        }
    return 1;
}
