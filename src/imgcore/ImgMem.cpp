#include "ImgMem.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <functional>

#include "RestoreReport.h"
#include "FftLines.h"
#include "FftReal.h"
#include "ImgLucy.h"
#include "ImgStrings.h"
#include "MsgBox.h"

namespace {

constexpr UINT IDS_MEM_NO_MEMORY = 6150;
constexpr UINT IDS_MEM_CANCELLED = 6151;
constexpr UINT IDS_MEM_PREPARING = 6158;
constexpr UINT IDS_MEM_PREPARING_PLANE = 6159;
constexpr UINT IDS_MEM_PASS = 6160;
constexpr UINT IDS_MEM_PASS_PLANE = 6161;
constexpr UINT IDS_MEM_SETUP = 6162;
constexpr UINT IDS_MEM_SETUP_PLANE = 6163;

constexpr int kMemPsfSize = 63;  // the Gaussian's centre (31.5, 31.5) lies between four elements
constexpr int kMemPsfHalf = 31;

// Result codes of a plane; a code may carry notes in its higher digits (56: limited step and floor).
enum Code { kOk = 0, kBadSize = 1, kConvolution = 3, kLimited = 5, kFloor = 6, kMemory = 7, kCancelled = 8 };

constexpr double kFloorValue = 1e-10;

// Grids below this are not worth waking the worker threads for.
constexpr size_t kMemParallelGrid = 65536;

// Sums of k per-element terms over n elements: terms(begin, end, t) writes the k terms of each element i
// of a block to t[(i - begin) x k + j]; the terms are made on all threads into `store` (n x k values), then
// added up on the calling thread in element order. The line searches react strongly to the last bits of
// their sums, so the sums keep the order of a plain loop: the result is the same on any number of threads
// and the same as a serial run.
void OrderedSums(size_t n, int k, double* out, std::vector<double>& store,
                 const std::function<void(size_t, size_t, double*)>& terms)
{
    double* t = store.data();
    FftParallelFor(n, kMemParallelGrid,
                   [&](size_t begin, size_t end) { terms(begin, end, t + begin * static_cast<size_t>(k)); });
    std::fill_n(out, k, 0.0);
    for (size_t i = 0; i < n; ++i)
        for (int j = 0; j < k; ++j) out[j] += t[i * k + j];
}

using Report = CRestoreReport;

// The grids of one plane (W x H each) and the convolution with the PSF or its square.
struct MemPlane {
    int W = 0, H = 0;
    size_t N = 0;
    std::vector<float> data, weight, model;
    std::vector<float> gradient, newton, curvature, blurredDir, curvatureDir, direction, temp;
    std::vector<float> store;
    std::vector<double> terms;  // per-element terms of the sums (3 x N)
    const float* psf = nullptr;
    const float* psfSquared = nullptr;
    Report* report = nullptr;

    bool Allocate()
    {
        for (std::vector<float>* g : {&data, &weight, &model, &gradient, &newton, &curvature, &blurredDir,
                                      &curvatureDir, &direction, &temp})
            if (!ImgRestoreAlloc(*g, N)) return false;
        try {
            terms.assign(3 * N, 0.0);
        } catch (const std::bad_alloc&) {
            return false;
        }
        return ImgRestoreAlloc(store, 2 * (static_cast<size_t>(W) / 2 + 1) * H);
    }

    // Turns a grid about element (0, 0): element (x, y) trades places with (-x, -y) modulo the size.
    void Flip(float* grid) const
    {
        for (int y = 0; y < H; ++y) {
            const int fy = (H - y) % H;
            for (int x = 0; x < W; ++x) {
                const int fx = (W - x) % W;
                const size_t i = static_cast<size_t>(y) * W + x, j = static_cast<size_t>(fy) * W + fx;
                if (j > i) std::swap(grid[i], grid[j]);
            }
        }
    }

    // The transpose of Convolve: the correlation with the kernel. The 63 x 63 kernel's centre lies half a
    // pixel off its middle element, so convolution and correlation differ by a pixel; gradients need the
    // exact transpose, or the model drifts away from the data. in is used as work (turned in place).
    int Correlate(float* out, float* in, const float* kernel, int status, int from, int to)
    {
        Flip(in);
        const int code = Convolve(out, in, kernel, status, from, to);
        if (code == kOk) Flip(out);
        return code;
    }

    int Convolve(float* out, const float* in, const float* kernel, int status, int from, int to)
    {
        const int code = ConvolvePsf(out, in, kernel, store.data(), W, H, kMemPsfHalf, kMemPsfHalf, status,
                                     report->Image(), from, to);
        switch (code) {
        case 0:
            return kOk;
        case 1:
            return kBadSize;
        case 7:
            return kMemory;
        case 8:
            return kCancelled;
        default:
            return kConvolution;
        }
    }
};

#define MEM_STEP(position)                              \
    do {                                                \
        if (!report.At(position)) return kCancelled;    \
    } while (0)
#define MEM_CALL(expression)                            \
    do {                                                \
        if (const int code_ = (expression)) return code_; \
    } while (0)

// The restoration proper. measures in: rms step, max step, rms residual tolerances and the iteration limit;
// out: the final values of the three measures and the passes made. The result (in counts) is left in
// model.
int MemCore(MemPlane& g, double noiseVariance, double measures[4], int planeNumber)
{
    Report& report = *g.report;
    const size_t N = g.N;
    float* y = g.data.data();
    const float* w = g.weight.data();
    float* f = g.model.data();
    float* q = g.gradient.data();
    float* d = g.newton.data();
    float* c = g.curvature.data();
    float* b = g.blurredDir.data();
    float* h = g.curvatureDir.data();
    float* l = g.direction.data();
    float* t = g.temp.data();
    if (!(noiseVariance > 0.0)) return kBadSize;

    // ---- setup
    MEM_STEP(2);
    long long nd = 0;
    double flux = 0.0;
    bool allWeights = true;
    for (size_t i = 0; i < N; ++i) {
        if (w[i] != 0.0f) {
            ++nd;
            flux += y[i];
        } else {
            allWeights = false;
        }
    }
    if (nd == 0 || !(flux > 0.0)) {
        // Nothing positive to fit: the data are returned as they are.
        std::copy_n(y, N, f);
        return kOk;
    }
    const double K = static_cast<double>(nd) / flux;
    const double s = noiseVariance * K;
    std::fill_n(f, N, 1.0f);
    MEM_STEP(5);
    MEM_STEP(7);
    MEM_STEP(12);
    // Diagonal curvature: the weights correlated with the squared PSF (its spectrum is kept for this run
    // only; the next run keeps the PSF's).
    std::copy_n(w, N, t);
    MEM_CALL(g.Correlate(c, t, g.psfSquared, 3, 15, 35));
    for (size_t i = 0; i < N; ++i) c[i] = static_cast<float>(c[i] / s);
    MEM_STEP(40);
    MEM_CALL(g.Convolve(t, f, g.psf, 1, 42, 62));
    double chi2 = 0.0;
    for (size_t i = 0; i < N; ++i) {
        y[i] = static_cast<float>(K * y[i] - t[i]);  // the residual, stored over the data
        t[i] = w[i] * y[i];
        chi2 += static_cast<double>(t[i]) * y[i];
    }
    MEM_STEP(65);
    MEM_CALL(g.Correlate(q, t, g.psf, 1, 67, 87));
    long long zeros = 0;
    for (size_t i = 0; i < N; ++i) {
        q[i] = static_cast<float>(-q[i] / s);
        if (q[i] == 0.0f) ++zeros;
    }
    MEM_STEP(90);
    const double nu = allWeights ? static_cast<double>(N) : static_cast<double>(N) - static_cast<double>(zeros);
    chi2 /= s * s;
    MEM_STEP(95);
    double lambda = 1e-10, lambda0 = 1e-10;
    MEM_STEP(100);

    // ---- main iterations
    const double tolRms = measures[0], tolMax = measures[1], tolResidual = measures[2];
    const int limit = static_cast<int>(measures[3]);
    double m = 0.0, prevA = 0.0;
    double rmsStep = 0.0, maxStep = 0.0, rmsResidual = 0.0;
    bool limited = false;
    int k = 0;
    for (k = 1;; ++k) {
        report.Begin(PlaneText(IDS_MEM_PASS, IDS_MEM_PASS_PLANE, planeNumber, k));
        MEM_STEP(0);
        FftParallelFor(N, kMemParallelGrid, [&](size_t begin, size_t end) {
            for (size_t i = begin; i < end; ++i) {
                const double fi = f[i];
                d[i] = static_cast<float>((q[i] + lambda * std::log(fi)) / (lambda / fi + c[i]));
            }
        });
        MEM_STEP(5);
        if (k == 1) {
            std::copy_n(d, N, l);
        } else {
            double sum[3];
            OrderedSums(N, 3, sum, g.terms, [&](size_t begin, size_t end, double* t) {
                for (size_t i = begin; i < end; ++i, t += 3) {
                    t[0] = static_cast<double>(l[i]) * d[i] / f[i];
                    t[1] = static_cast<double>(d[i]) * h[i];
                    t[2] = static_cast<double>(l[i]) * l[i] / f[i];
                }
            });
            const double ld = sum[0], dh = sum[1], l2 = sum[2];
            const double bottom = lambda * l2 + m;
            double beta = bottom != 0.0 ? -(lambda * ld + dh / s) / bottom : 0.0;
            if (!std::isfinite(beta)) beta = 0.0;
            FftParallelFor(N, kMemParallelGrid, [&](size_t begin, size_t end) {
                for (size_t i = begin; i < end; ++i) l[i] = static_cast<float>(beta * l[i] + d[i]);
            });
        }
        MEM_STEP(10);
        MEM_STEP(25);
        double g1 = 0.0, lnf = 0.0;
        auto blurDirection = [&](int from, int to) -> int {
            MEM_CALL(g.Convolve(b, l, g.psf, 1, from, to));
            double sum[3];
            OrderedSums(N, 3, sum, g.terms, [&](size_t begin, size_t end, double* t) {
                for (size_t i = begin; i < end; ++i, t += 3) {
                    t[0] = static_cast<double>(w[i]) * b[i] * b[i];
                    t[1] = static_cast<double>(l[i]) * q[i];
                    t[2] = static_cast<double>(l[i]) * std::log(static_cast<double>(f[i]));
                }
            });
            g1 = sum[1], lnf = sum[2];
            m = sum[0] / s;
            return kOk;
        };
        MEM_CALL(blurDirection(25, 45));
        MEM_STEP(50);
        if (!(m > 0.0)) {
            // No direction left to move in: the model fits as well as it can.
            rmsStep = maxStep = rmsResidual = 0.0;
            break;
        }
        const double a0 = -(g1 + lambda * lnf) / m;
        std::atomic<bool> anyLimited{false};
        FftParallelFor(N, kMemParallelGrid, [&](size_t begin, size_t end) {
            bool hit = false;
            for (size_t i = begin; i < end; ++i)
                if (f[i] + a0 * l[i] < 0.1 * f[i]) {
                    l[i] = static_cast<float>(-0.5 * f[i] / a0);
                    hit = true;
                }
            if (hit) anyLimited.store(true, std::memory_order_relaxed);
        });
        limited = anyLimited.load(std::memory_order_relaxed);
        MEM_STEP(55);
        if (limited) MEM_CALL(blurDirection(55, 70));
        MEM_STEP(70);
        MEM_STEP(75);
        FftParallelFor(N, kMemParallelGrid, [&](size_t begin, size_t end) {
            for (size_t i = begin; i < end; ++i) t[i] = w[i] * b[i];
        });
        MEM_CALL(g.Correlate(h, t, g.psf, 1, 75, 95));
        double minD = 0.0, maxD = 0.0;
        for (size_t i = 0; i < N; ++i) {
            const double di = -static_cast<double>(l[i]) / f[i];
            minD = std::min(minD, di);
            maxD = std::max(maxD, di);
        }
        const double low = minD < 0.0 ? 1.0 / minD : -1e30;
        const double high = maxD > 0.0 ? 1.0 / maxD : 1e30;

        // Line search on a, with the Lagrange parameter re-estimated on the way.
        const double lambdaBefore = lambda;
        double estimate = lambda0;
        auto chiAt = [&](double a) { return chi2 + a * (2.0 * g1 / s) + a * a * (m / s); };
        auto search = [&](double a, bool afterRestart, int& passes) {
            double gp = 1.0;
            for (int j = 1;; ++j) {
                double sum[2];
                OrderedSums(N, 2, sum, g.terms, [&](size_t begin, size_t end, double* t) {
                    for (size_t i = begin; i < end; ++i, t += 2) {
                        const double fa = f[i] + a * l[i];
                        t[0] = -std::log(std::max(fa, kFloorValue)) * l[i];
                        t[1] = j <= 6 ? static_cast<double>(l[i]) * l[i] / std::max(fa, kFloorValue) : 0.0;
                    }
                });
                const double el = sum[0], l2 = sum[1];
                const double G = (a * m + g1 - lambda * el) / nu;
                if (j <= 6) gp = (m + lambda * l2) / nu;
                const double previous = a;
                a -= G / gp;
                if (a <= low)
                    a = 0.99 * low + 0.01 * previous;
                else if (a >= high)
                    a = 0.99 * high + 0.01 * previous;
                const double chiA = chiAt(a);
                if (j <= 5 && chiA > 0.0) {
                    const double deviation = std::sqrt(chiA / static_cast<double>(nd));
                    if (!afterRestart) {
                        double sum2[2];
                        OrderedSums(N, 2, sum2, g.terms, [&](size_t begin, size_t end, double* t) {
                            for (size_t i = begin; i < end; ++i, t += 2) {
                                const double fa = std::max(f[i] + a * l[i], kFloorValue);
                                const double qa = q[i] + h[i] * a / s;
                                const double e = -std::log(fa);
                                t[0] = qa * qa * fa;
                                t[1] = e * e * fa;
                            }
                        });
                        const double top = sum2[0], bottom = sum2[1];
                        estimate = bottom > 0.0 ? std::sqrt(top / bottom) : 0.0;
                        lambda = estimate / deviation;
                    } else {
                        lambda = lambda0 / deviation;
                    }
                }
                passes = j;
                const bool moving = std::fabs(G) >= 1e-7 && std::fabs(a - previous) >= 1e-4 * std::fabs(a);
                if (!(j < 10 && (j < 2 || moving))) return a;
            }
        };
        int passes = 0;
        double a = search(prevA > low && prevA < high ? prevA : 0.0, false, passes);
        bool restarted = false;
        if (a > 0.0 || std::fabs(a - a0) > 0.5 * std::fabs(a0) || passes >= 10 || !std::isfinite(a)) {
            lambda = lambdaBefore;
            a = search(0.0, true, passes);
            restarted = true;
        }
        if (!std::isfinite(a)) a = 0.0;

        // Update the model, chi-square and gradient.
        FftParallelFor(N, kMemParallelGrid, [&](size_t begin, size_t end) {
            for (size_t i = begin; i < end; ++i) {
                f[i] = static_cast<float>(std::max(f[i] + a * l[i], kFloorValue));
                q[i] = static_cast<float>(q[i] + (a / s) * h[i]);
            }
        });
        chi2 = chiAt(a);
        if (!restarted) lambda0 = estimate;
        prevA = a;
        MEM_STEP(95);

        double l2 = 0.0, lmax = 0.0;
        for (size_t i = 0; i < N; ++i) {
            l2 += static_cast<double>(l[i]) * l[i];
            lmax = std::max(lmax, std::fabs(static_cast<double>(l[i])));
        }
        rmsStep = std::sqrt(l2 / nu) * std::fabs(a) / K;
        maxStep = lmax * std::fabs(a) / K;
        rmsResidual = std::fabs(a) * std::sqrt(m * s / static_cast<double>(nd)) / s;
        MEM_STEP(100);
        if (rmsStep <= tolRms || maxStep <= tolMax || rmsResidual <= tolResidual) break;
        if (limit > 0 && k >= limit) break;
    }
    measures[0] = rmsStep;
    measures[1] = maxStep;
    measures[2] = rmsResidual;
    measures[3] = k;
    float smallest = f[0];
    for (size_t i = 0; i < N; ++i) {
        smallest = std::min(smallest, f[i]);
        f[i] = static_cast<float>(f[i] / K);
    }
    int code = limited ? kLimited : kOk;
    if (smallest <= kFloorValue) code = code * 10 + kFloor;
    return code;
}

#undef MEM_STEP
#undef MEM_CALL

// One plane of w x h samples (input) restored into output. progress: none for a silent run.
int RestorePlane(const float* input, float* output, int w, int h, const std::vector<float>& psf,
                 const std::vector<float>& psfSquared, double noiseVariance, int iterations, int planeNumber,
                 CVelImage* progress)
{
    Report report(progress);
    report.Begin(PlaneText(IDS_MEM_PREPARING, IDS_MEM_PREPARING_PLANE, planeNumber, 0));
    ConvolvePsf(nullptr, nullptr, nullptr, nullptr, 0, 0, 0, 0, -1, nullptr, 0, 0);
    MemPlane g;
    g.W = 1, g.H = 1;
    while (g.W < w) g.W *= 2;
    while (g.H < h) g.H *= 2;
    if (g.W > kFftRealMaxLength || g.H > kFftRealMaxLength) {
        report.End();
        return kMemory;
    }
    g.N = static_cast<size_t>(g.W) * g.H;
    g.psf = psf.data();
    g.psfSquared = psfSquared.data();
    g.report = &report;
    if (!g.Allocate()) {
        report.End();
        return kMemory;
    }
    const int ox = (g.W - w) / 2, oy = (g.H - h) / 2;
    for (int y = 0; y < h; ++y)
        std::copy_n(input + static_cast<size_t>(y) * w, w, g.data.begin() + static_cast<size_t>(y + oy) * g.W + ox);
    std::fill(g.weight.begin(), g.weight.end(), 1.0f);
    report.Begin(PlaneText(IDS_MEM_SETUP, IDS_MEM_SETUP_PLANE, planeNumber, 0));
    double measures[4] = {0.5, 1.0, 0.05, static_cast<double>(iterations)};
    const int code = MemCore(g, noiseVariance, measures, planeNumber);
    report.End();
    // Codes 5 and 6 are notes: the model is usable.
    if (code % 10 == kOk || code % 10 == kLimited || code % 10 == kFloor)
        for (int y = 0; y < h; ++y)
            std::copy_n(g.model.begin() + static_cast<size_t>(y + oy) * g.W + ox, w,
                        output + static_cast<size_t>(y) * w);
    return code;
}

}  // namespace

std::vector<float> CImgMem::MakeGauss(double sigma, int width, int height)
{
    return ImgRestoreGaussPsf(sigma, width, height);
}

int CImgMem::Do(double sigma, double noise, int iterations, const CRect* rect, int final)
{
    if (IsEmpty() || !(sigma > 0.0) || !(noise > 0.0) || iterations < 1) return 0;
    int left = 0, top = 0, right = GetWidth(), bottom = GetHeight();
    // A rectangle of the image's own size stands for the whole image, wherever it lies.
    if (rect && (rect->Width() != GetWidth() || rect->Height() != GetHeight()))
        NormalizeRect(rect, left, top, right, bottom);
    const int width = right - left, height = bottom - top;
    if (width <= 0 || height <= 0) return 0;
    const int planes = GetPlanes();
    const size_t area = static_cast<size_t>(width) * height;

    // Input and output of the area, plane after plane; written back only when every plane is done.
    std::vector<float> input, output, psfSquared;
    if (!ImgRestoreAlloc(input, area * planes) || !ImgRestoreAlloc(output, area * planes)) return 0;
    const std::vector<float> psf = MakeGauss(sigma, kMemPsfSize, kMemPsfSize);
    if (psf.empty() || !ImgRestoreAlloc(psfSquared, psf.size())) return 0;
    for (size_t i = 0; i < psf.size(); ++i) psfSquared[i] = psf[i] * psf[i];
    for (int p = 0; p < planes; ++p)
        for (int y = 0; y < height; ++y)
            std::copy_n(GetImageAdr(left, top + y, p, 1, nullptr), width,
                        input.data() + p * area + static_cast<size_t>(y) * width);
    CVelImage* progress = final ? this : nullptr;
    for (int p = 0; p < planes; ++p) {
        const int code = RestorePlane(input.data() + p * area, output.data() + p * area, width, height, psf,
                                      psfSquared, noise * noise, iterations, planes > 1 ? p + 1 : 0, progress);
        for (int rest = code; rest > 0; rest /= 10) {
            const int digit = rest % 10;
            if (digit == kCancelled) {
                AfxMessageBox(static_cast<const char*>(ImgLoadString(IDS_MEM_CANCELLED)), MB_OK | MB_ICONINFORMATION);
                return 0;
            }
            if (digit == 1 || digit == 2 || digit == 3 || digit == 4 || digit == kMemory) {
                AfxMessageBox(static_cast<const char*>(ImgLoadString(IDS_MEM_NO_MEMORY)), MB_OK);
                return 0;
            }
        }
    }
    for (int p = 0; p < planes; ++p)
        for (int y = 0; y < height; ++y)
            std::copy_n(output.data() + p * area + static_cast<size_t>(y) * width, width,
                        GetImageAdr(left, top + y, p, 0, nullptr));
    return 1;
}
