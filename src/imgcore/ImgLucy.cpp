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
#include "LucyLoops.h"
#include "MsgBox.h"
#include "VmImage.h"

using namespace lucyloops;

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

// n floats of a plane's work block.
struct Grid {
    float* p = nullptr;
    size_t n = 0;
    float* data() const { return p; }
    float* begin() const { return p; }
    float* end() const { return p + n; }
    float& operator[](size_t i) const { return p[i]; }
    void swap(Grid& other) noexcept { std::swap(p, other.p), std::swap(n, other.n); }
};

// Everything one plane needs; the grids are W x H floats, the spectra W x H complex values, all in one block
// of the image store: a block that a restoration released is taken again by the next plane or the next
// restoration (fresh memory costs far more to touch the first time than memory already in use).
struct LucyPlane {
    int w = 0, h = 0, W = 0, H = 0, ox = 0, oy = 0;
    size_t n = 0;
    double gain = 1.0, noise = 0.0, v = 0.0, background = 0.0;
    CVmImage block;
    Grid data, weight, psf, norm, model, blurred, lastDir, lastBlur, work, dir, dirBlur, saved;
    float lastC = 0.0f;  // the last step is lastDir x lastC, its blurred form lastBlur x lastC
    Grid psfSpectrum, spectrum;
    unsigned char* mask = nullptr;  // the weights, 0 or 1, in the memory of the weight grid
    std::vector<double> sums;  // per-block partial sums of the element loops
    CFftMixed2D plan;

    // The grids, not zeroed except for those read before they are written all over.
    bool Allocate()
    {
        constexpr int kGrids = 12, kSpectra = 2;
        if (!ImgRestoreAllowed(2 * n) || !block.Alloc(W, H, kGrids + 2 * kSpectra, sizeof(float), false)) return false;
        float* next = reinterpret_cast<float*>(block.GetData());
        for (Grid* g : {&data, &weight, &psf, &norm, &model, &blurred, &lastDir, &lastBlur, &work, &dir, &dirBlur, &saved,
                        &psfSpectrum, &spectrum}) {
            g->p = next;
            g->n = g == &psfSpectrum || g == &spectrum ? 2 * n : n;
            next += g->n;
        }
        mask = reinterpret_cast<unsigned char*>(weight.data());
        // Zeroed on every thread (first touches of fresh memory are spread too): the PSF, and where the
        // grid is larger than the image, the data, weights and model around it.
        const bool margin = W != w || H != h;
        FftParallelFor(n, kParallelGrid, [&](size_t begin, size_t end) {
            std::fill(psf.begin() + begin, psf.begin() + end, 0.0f);
            if (!margin) return;
            std::fill(data.begin() + begin, data.begin() + end, 0.0f);
            std::fill(model.begin() + begin, model.begin() + end, 0.0f);
            std::fill(mask + begin, mask + end, static_cast<unsigned char>(0));
        });
        try {
            sums.assign(4 * FftBlockCount(n), 0.0);
        } catch (const std::bad_alloc&) {
            return false;
        }
        return plan.Init(W, H) != 0;
    }

    // The convolution by the PSF (by its mirror image when conjugate) of the rows that rowsIn gives, each
    // row of the result handed to rowsOut or, without it, written to out. false on Esc.
    bool Convolve(const FftRowsIn& rowsIn, const FftRowsOut& rowsOut, float* out, bool conjugate, CVelImage* progress,
                  int from, int to)
    {
        return Fft2DConvolve(plan, psfSpectrum.data(), conjugate, spectrum.data(), W, H, rowsIn, rowsOut, out, progress,
                             from, to) != 0;
    }

    // out = in convolved by the PSF (by its mirror image when conjugate); out may be in. false on Esc.
    bool Blur(const float* in, float* out, bool conjugate, CVelImage* progress, int from, int to)
    {
        const size_t w = static_cast<size_t>(W);
        return Convolve([&](int y0, int, float*) { return in + y0 * w; }, nullptr, out, conjugate, progress, from, to);
    }

    // The smallest -model / dir over the elements whose dir is below zero (upper) and the largest over those
    // whose dir is above zero (lower), from the per-block bounds; the fallbacks when there is none.
    void StepBounds(double& upper, double& lower) const
    {
        const size_t blocks = FftBlockCount(n);
        double up = HUGE_VAL, low = -HUGE_VAL;
        for (size_t b = 0; b < blocks; ++b) up = std::min(up, sums[4 * b + 2]), low = std::max(low, sums[4 * b + 3]);
        if (up != HUGE_VAL) upper = up;
        if (low != -HUGE_VAL) lower = low;
    }

    // The per-block bounds of StepBounds over the current dir and model.
    void FindStepBounds()
    {
        FftParallelFor(n, kParallelGrid, [&](size_t begin, size_t end) {
            BlockBounds(model.data(), dir.data(), begin, end, sums.data() + 4 * (begin / kFftRangeBlock) + 2);
        });
    }

    // Model step along dir (blurred form dirBlur) with the "turbo" combination and a Newton line search; chi2
    // receives chi-square of the new model.
    bool AcceleratedStep(bool turbo, CVelImage* progress, double& chi2)
    {
        if (!Blur(dir.data(), dirBlur.data(), false, progress, 40, 90)) return false;
        const double vv = v, g = gain, bg = background;
        double beta = 0.0;
        double first[4];  // the first Newton step's sums (and the sums of the bounds, not used)
        if (turbo) {
            double tb[2];
            FftParallelSums(n, kParallelGrid, 2, tb, sums, [&](size_t begin, size_t end, double* part) {
                TurboSums(data.data(), model.data(), mask, dirBlur.data(), lastBlur.data(), lastC, begin, end, vv, g,
                          part);
            });
            const double top = tb[0], bottom = tb[1];
            beta = bottom != 0.0 ? top / bottom : 0.0;
            if (!std::isfinite(beta)) beta = 0.0;
            const float b = static_cast<float>(beta);
            // The combination with the last step, the model clipped at zero, the step bounds and the first
            // Newton sums in one pass. The combined direction and its blurred form are written to saved and
            // work, which then trade places with dir and dirBlur: the direction before the combination
            // (clipped too) is kept in saved and its blurred form in work without being copied.
            FftParallelSums(n, kParallelGrid, 4, first, sums, [&](size_t begin, size_t end, double* part) {
                CombineAndClip(model.data(), dir.data(), dirBlur.data(), lastDir.data(), lastBlur.data(), lastC,
                               saved.data(), work.data(), b, begin, end, part + 2);
                NewtonSums(mask, data.data(), blurred.data(), work.data(), begin, end, vv, bg, 1.0, part);
            });
            dir.swap(saved);
            dirBlur.swap(work);
        } else {
            FftParallelSums(n, kParallelGrid, 4, first, sums, [&](size_t begin, size_t end, double* part) {
                ClipModel(model.data(), dir.data(), begin, end);
                BlockBounds(model.data(), dir.data(), begin, end, part + 2);
                NewtonSums(mask, data.data(), blurred.data(), dirBlur.data(), begin, end, vv, bg, 1.0, part);
            });
        }
        bool firstSums = true;  // first[0 .. 1] hold the sums of the first Newton step
        double cmax = 100.0, cmin = 1.0, lower = -100.0;
        StepBounds(cmax, lower);
        if (cmax >= 1.0) {
            if (turbo) cmin = lower;
        } else if (turbo) {
            dir.swap(saved);
            dirBlur.swap(work);
            FindStepBounds();
            cmax = 100.0;
            StepBounds(cmax, lower);
            firstSums = false;
        }
        // Newton's method for the step length over the image area (outside it the weights are 0).
        double c = 1.0;
        for (int it = 0; it < 20; ++it) {
            double st[2] = {first[0], first[1]};
            if (it > 0 || !firstSums)
                FftParallelSums(n, kParallelGrid, 2, st, sums, [&](size_t begin, size_t end, double* part) {
                    NewtonSums(mask, data.data(), blurred.data(), dirBlur.data(), begin, end, vv, bg, c, part);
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
        // The step taken and chi-square of the new model in the same pass; its direction becomes the last
        // step's (the grids trade places: the next pass writes its direction over the old last one).
        const float cf = static_cast<float>(c);
        const double n2 = noise * noise;
        double total[2];
        FftParallelSums(n, kParallelGrid, 2, total, sums, [&](size_t begin, size_t end, double* part) {
            TakeStep(dir.data(), dirBlur.data(), model.data(), blurred.data(), cf, begin, end);
            ChiSquareSums(mask, data.data(), blurred.data(), begin, end, g, n2, bg, part);
        });
        lastDir.swap(dir);
        lastBlur.swap(dirBlur);
        lastC = cf;
        chi2 = total[0] / std::max(total[1] - 1.0, 1.0);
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
            const float weight = d < badLevel ? 0.0f : 1.0f;
            lp.mask[i] = static_cast<unsigned char>(weight);
            sum += weight * d;
            weights += weight;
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

    // The PSF centred in the grid, then rolled so that its peak (the first largest value in the order of
    // the grid's elements) sits at element (0, 0). The grid is at least kPsfSize each way, so the PSF's
    // samples fall on distinct elements without wrapping, and the rest of the grid is zero: the peak is
    // the PSF's own, and each sample is written straight to its rolled place.
    const int px = (W - kPsfSize) / 2, py = (lp.H - kPsfSize) / 2;
    int peakX = 0, peakY = 0;
    float peakValue = 0.0f;
    for (int y = 0; y < kPsfSize; ++y)
        for (int x = 0; x < kPsfSize; ++x) {
            const float value = std::max(gauss[static_cast<size_t>(y) * kPsfSize + x], 0.0f);
            if (value > peakValue) peakValue = value, peakX = x + px, peakY = y + py;
        }
    // With no sample above zero the first largest element is element (0, 0) itself.
    if (!(peakValue > 0.0f)) peakX = peakY = 0;
    for (int y = 0; y < kPsfSize; ++y)
        for (int x = 0; x < kPsfSize; ++x) {
            const int gx = (x + px - peakX + W) % W, gy = (y + py - peakY + lp.H) % lp.H;
            lp.psf[static_cast<size_t>(gy) * W + gx] = std::max(gauss[static_cast<size_t>(y) * kPsfSize + x], 0.0f);
        }
    if (!report.At(5)) return stopped();
    if (!report.At(10)) return stopped();
    if (!Fft2DForward(lp.plan, lp.psf.data(), lp.psfSpectrum.data(), W, lp.H, progress, 10, 25)) return stopped();
    {
        // Scaled so that the PSF sums to 1: element (0, 0) is the sum over W x H.
        const float dcr = lp.psfSpectrum[0], dci = lp.psfSpectrum[1];
        const float d2 = dcr * dcr + dci * dci;
        if (d2 > 0.0f) {
            float* s = lp.psfSpectrum.data();
            FftParallelFor(lp.n, kParallelGrid, [&](size_t begin, size_t end) {
                for (size_t i = begin; i < end; ++i) {
                    const float ar = s[2 * i], ai = s[2 * i + 1];
                    s[2 * i] = (ar * dcr + ai * dci) / d2;
                    s[2 * i + 1] = (ai * dcr - ar * dci) / d2;
                }
            });
        }
    }
    if (!report.At(30)) return stopped();
    // The weights as floats for their convolution, in a grid not yet in use.
    FftParallelFor(lp.n, kParallelGrid, [&](size_t begin, size_t end) {
        for (size_t i = begin; i < end; ++i) lp.work[i] = lp.mask[i];
    });
    if (!lp.Blur(lp.work.data(), lp.norm.data(), true, progress, 30, 60)) return stopped();
    // The largest of the blocks' largest values is the largest value, whatever the order.
    FftParallelFor(lp.n, kParallelGrid, [&](size_t begin, size_t end) {
        lp.sums[begin / kFftRangeBlock] = *std::max_element(lp.norm.begin() + begin, lp.norm.begin() + end);
    });
    const float normMax = static_cast<float>(
        *std::max_element(lp.sums.begin(), lp.sums.begin() + static_cast<std::ptrdiff_t>(FftBlockCount(lp.n))));
    FftParallelFor(lp.n, kParallelGrid, [&](size_t begin, size_t end) {
        for (size_t i = begin; i < end; ++i)
            if (lp.norm[i] < 0.001f * normMax) {
                lp.norm[i] = 1.0f;
                lp.model[i] = 0.0f;
            }
    });
    if (!lp.Blur(lp.model.data(), lp.blurred.data(), false, progress, 60, 90)) return stopped();
    if (!report.At(100)) return stopped();

    const double vv = lp.v, bg = lp.background;
    double chi2 = 0.0;  // of the model after each pass
    for (int k = 1; k <= iterations; ++k) {
        report.Begin(PlaneText(IDS_PASS, IDS_PASS_PLANE, planeNumber, k));
        if (!report.At(0)) return stopped();
        // The ratio of the data to the blurred model, convolved by the mirrored PSF, gives the direction of
        // the step: both element loops run on the rows as the convolution takes and gives them.
        const size_t rowW = static_cast<size_t>(W);
        const bool cancelled = !lp.Convolve(
            [&](int y0, int nb, float* scratch) {
                RatioRows(lp.mask, lp.data.data(), lp.blurred.data(), y0 * rowW, (y0 + nb) * rowW, bg + vv,
                          scratch);
                return static_cast<const float*>(scratch);
            },
            [&](int y0, int nb, const float* rows) {
                DirectionRows(lp.model.data(), lp.norm.data(), rows, y0 * rowW, (y0 + nb) * rowW, lp.dir.data());
            },
            nullptr, true, progress, 0, 40);
        if (cancelled) return stopped();
        if (!lp.AcceleratedStep(k >= 2, progress, chi2)) return stopped();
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

bool ImgRestoreAllowed(size_t n)
{
    return !g_allocLimit || n <= g_allocLimit;
}

bool ImgRestoreAlloc(std::vector<float>& buffer, size_t n)
{
    if (!ImgRestoreAllowed(n)) return false;
    try {
        // Fresh memory is faulted in page by page on the first write: a large grid asks for huge pages
        // before it is zeroed.
        if (buffer.capacity() < n) buffer.clear();  // (nothing to keep)
        ReserveOnHugePages(buffer, n);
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
    // In the image store, so that a block released before is taken again; every sample is written below.
    CVmImage store;
    if (!ImgRestoreAllowed(area * planes) || !store.Alloc(width, height, planes, sizeof(float), false)) return 0;
    float* const buffer = reinterpret_cast<float*>(store.GetData());
    const std::vector<float> gauss = MakeGauss(sigma, kPsfSize, kPsfSize);
    if (gauss.empty()) return 0;
    for (int p = 0; p < planes; ++p)
        for (int y = 0; y < height; ++y) {
            const float* row = GetImageAdr(left, top + y, p, 1, nullptr);
            std::copy_n(row, width, buffer + p * area + static_cast<size_t>(y) * width);
        }
    CVelImage* progress = final ? this : nullptr;
    for (int p = 0; p < planes; ++p) {
        const int result = RestorePlane(buffer + p * area, width, height, gauss, gain, noise, iterations,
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
            std::copy_n(buffer + p * area + static_cast<size_t>(y) * width, width, row);
        }
    return 1;
}
