// Filters on a 4096 x 4096 mono image, the three transforms and the three restorations, each on one
// thread and on all cores, beside single-precision FFTW (FFTW_MEASURE, one thread) as the yardstick:
// fftw_ms is FFTW's time for the same transforms (for a restoration: the transforms it runs), ratio our
// time / FFTW's. The machine may be shared, so compare cases of one run, with several repetitions
// (--benchmark_repetitions=5 --benchmark_enable_random_interleaving=true).
#include <benchmark/benchmark.h>
#include <fftw3.h>
#include <omp.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <functional>
#include <random>
#include <vector>

#include "Fft2D.h"
#include "FftMixed.h"
#include "FftReal.h"
#include "ImgFilter.h"
#include "ImgFilterBlur.h"
#include "ImgFilterMisc.h"
#include "ImgFilterSharp.h"
#include "ImgLucy.h"
#include "ImgMem.h"
#include "ImgWiener.h"
#include "../BenchReport.h"

namespace {

CVelImage& Source()
{
    static CVelImage image = [] {
        CVelImage img(-32, 4096, 4096, 1, 1.0, 0.0, 1, nullptr, nullptr);
        std::mt19937 rng(1);
        std::uniform_real_distribution<float> dist(0.0f, 1000.0f);
        for (int y = 0; y < 4096; ++y) {
            float* row = img.GetRowAdr(y, 0);
            for (int x = 0; x < 4096; ++x) row[x] = dist(rng);
        }
        img.CImage::SetLevel(0, 0.0, 1000.0);
        return img;
    }();
    return image;
}

template <typename Op, typename Fn>
void RunFilter(benchmark::State& state, Fn fn)
{
    Op dst;
    dst.CopyImage(Source());
    for (auto _ : state) fn(dst, Source());
}

void BM_Mean3(benchmark::State& s) { RunFilter<CImgFilterBlur>(s, [](auto& d, auto& src) { d.MeanFilter(2.0, 1.0, &src, nullptr, 0); }); }
// A full 7 x 7 box: the user kernel (the disc mean of half-size 3 is not a square).
void BM_Mean7(benchmark::State& s)
{
    static const std::vector<double> box(49, 1.0 / 49.0);
    RunFilter<CImgFilterMisc>(s, [](auto& d, auto& src) { d.Custom(3, box.data(), &src, nullptr, 0); });
}
void BM_Gaussian(benchmark::State& s) { RunFilter<CImgFilterBlur>(s, [](auto& d, auto& src) { d.GaussianFilter(1.5, &src, nullptr, 0); }); }
void BM_UnsharpMask(benchmark::State& s) { RunFilter<CImgFilterSharp>(s, [](auto& d, auto& src) { d.UnSharpMask(1.5, 1.0, 0.0, &src, nullptr, 0); }); }
void BM_BkgSmooth(benchmark::State& s) { RunFilter<CImgFilterMisc>(s, [](auto& d, auto& src) { d.BkgSmooth(500.0, 1, 1.0, &src, nullptr, 0); }); }
// The noise cut as the plate-matching worker runs it: size 1, cool and hot, on a 1024 x 1024 frame of
// sky noise with a sprinkling of hot and cool samples.
void BM_NoiseCut1024(benchmark::State& state)
{
    static const CVelImage frame = [] {
        CVelImage img(-32, 1024, 1024, 1, 1.0, 0.0, 1, nullptr, nullptr);
        std::mt19937 rng(7);
        std::normal_distribution<float> sky(1000.0f, 30.0f);
        std::uniform_int_distribution<int> pick(0, 199);
        for (int y = 0; y < 1024; ++y) {
            float* row = img.GetRowAdr(y, 0);
            for (int x = 0; x < 1024; ++x) {
                const int k = pick(rng);
                row[x] = k == 0 ? 4000.0f : k == 1 ? 100.0f : sky(rng);
            }
        }
        img.CImage::SetLevel(0, 0.0, 4000.0);
        return img;
    }();
    CImgFilterMisc dst;
    dst.CopyImage(frame);
    for (auto _ : state) dst.NoiseCut(1.0, 1, 0.5, 1, 0.5, &frame, nullptr, 0);
}
BENCHMARK(BM_Mean3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Mean7)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Gaussian)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_UnsharpMask)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BkgSmooth)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NoiseCut1024)->Unit(benchmark::kMillisecond);

double Seconds(const std::function<void()>& fn, int reps)
{
    fn();
    const auto t0 = std::chrono::steady_clock::now();
    for (int i = 0; i < reps; ++i) fn();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count() / reps;
}

// Our transforms on `threads` threads for the life of the object; all cores again afterwards.
struct Threads {
    explicit Threads(int n) { omp_set_num_threads(n); }
    ~Threads() { omp_set_num_threads(omp_get_num_procs()); }
};

// ---------------------------------------------------------------------------------------------- rank filters

// The rank filters, each beside its reference: one thread, per pixel a std::nth_element over the mask's
// samples (interior pixels only, the mask read in place).
struct RankCase {
    const char* name;
    int half;
    bool corners;   // the mask keeps the corners of its square
    int rank;       // -1: the median, -2: the largest
    std::function<void(const CVelImage&)> run;
};

// One destination per filter class, made (and first touched) once.
template <typename Op>
Op& Dest(const CVelImage& source)
{
    static Op op = [&] {
        Op d;
        d.CopyImage(source);
        return d;
    }();
    return op;
}

const std::vector<RankCase>& RankCases()
{
    static const std::vector<RankCase> cases = {
        {"median3x3", 1, true, -1, [](const CVelImage& src) { Dest<CImgFilter>(src).MedianFilter(1, &src, nullptr, 0); }},
        {"median5x5", 2, true, -1, [](const CVelImage& src) { Dest<CImgFilterBlur>(src).MedianFilter(2.9, &src, nullptr, 0); }},
        {"median5x5disc", 2, false, -1, [](const CVelImage& src) { Dest<CImgFilter>(src).MedianFilter(2, &src, nullptr, 0); }},
        {"minimum5x5", 2, true, 0, [](const CVelImage& src) { Dest<CImgFilterMisc>(src).MinMaxFilter(2.9, 0, &src, nullptr, 0); }},
        {"maximum5x5", 2, true, -2, [](const CVelImage& src) { Dest<CImgFilterMisc>(src).MinMaxFilter(2.9, 24, &src, nullptr, 0); }},
    };
    return cases;
}

double RankReferenceMs(int index)
{
    static std::vector<double> cache(RankCases().size(), 0.0);
    if (cache[static_cast<size_t>(index)] > 0) return cache[static_cast<size_t>(index)];
    const RankCase& c = RankCases()[static_cast<size_t>(index)];
    const CVelImage& src = Source();
    const int n = 4096, h = c.half;
    std::vector<float> out(static_cast<size_t>(n) * n);
    const double ms = benchreport::BestMs(
        [&] {
            float buf[25];
            for (int y = h; y < n - h; ++y) {
                const float* rows[5];
                for (int i = 0; i <= 2 * h; ++i) rows[i] = src.GetRowAdr(y - h + i, 0);
                for (int x = h; x < n - h; ++x) {
                    int m = 0;
                    for (int i = 0; i <= 2 * h; ++i)
                        for (int d = -h; d <= h; ++d)
                            if (c.corners || !((i == 0 || i == 2 * h) && (d == -h || d == h))) buf[m++] = rows[i][x + d];
                    const int k = c.rank == -1 ? m / 2 : (c.rank == -2 ? m - 1 : c.rank);
                    std::nth_element(buf, buf + k, buf + m);
                    out[static_cast<size_t>(y) * n + x] = buf[k];
                }
            }
            benchmark::DoNotOptimize(out.data());
        },
        2);
    return cache[static_cast<size_t>(index)] = ms;
}

// range(0): the case, range(1): threads.
void BM_Rank(benchmark::State& state)
{
    const int index = static_cast<int>(state.range(0));
    const RankCase& c = RankCases()[static_cast<size_t>(index)];
    state.SetLabel(c.name);
    const double reference = RankReferenceMs(index);
    Threads threads(static_cast<int>(state.range(1)));
    c.run(Source());
    const long startKb = benchreport::StartPeak();
    double best = 1e300;
    for (auto _ : state) best = std::min(best, benchreport::BestMs([&] { c.run(Source()); }, 1));
    state.counters["threads"] = static_cast<double>(state.range(1));
    benchreport::Beside(state, best, reference);
    state.counters["speedup"] = reference / best;
    benchreport::Report(state, startKb, 4.0 * 4096 * 4096);
}

// FFTW's time for one complex n x n forward transform, in place.
double FftwComplexSeconds(int n, int reps)
{
    std::vector<fftwf_complex> buf(static_cast<size_t>(n) * n);
    fftwf_plan plan = fftwf_plan_dft_2d(n, n, buf.data(), buf.data(), FFTW_FORWARD, FFTW_MEASURE);
    for (auto& c : buf) c[0] = 1.0f, c[1] = 0.0f;
    const double t = Seconds([&] { fftwf_execute(plan); }, reps);
    fftwf_destroy_plan(plan);
    return t;
}

// range(0): size, range(1): threads for our transform
void BM_Fft2D(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    Threads threads(static_cast<int>(state.range(1)));
    CFft2D fft;
    fft.Create(n, n);
    const double theirs = FftwComplexSeconds(n, 3);
    const double ours = Seconds([&] { fft.Transform(0); }, 3);
    for (auto _ : state) fft.Transform(0);
    state.counters["fftw_ms"] = theirs * 1e3;
    state.counters["ratio"] = ours / theirs;
}

void BM_FftMixed(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    Threads threads(static_cast<int>(state.range(1)));
    CFftMixed2D plan;
    plan.Init(n, n);
    std::vector<float> in(static_cast<size_t>(n) * n, 1.0f), out(2 * in.size());
    const double theirs = FftwComplexSeconds(n, 3);
    const double ours = Seconds([&] { Fft2DForward(plan, in.data(), out.data(), n, n, nullptr, 0, 100); }, 3);
    for (auto _ : state) Fft2DForward(plan, in.data(), out.data(), n, n, nullptr, 0, 100);
    state.counters["fftw_ms"] = theirs * 1e3;
    state.counters["ratio"] = ours / theirs;
}

void BM_FftReal(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    Threads threads(static_cast<int>(state.range(1)));
    int lg = 0;
    while ((1 << lg) < n) ++lg;
    std::vector<float> in(static_cast<size_t>(n) * n, 1.0f), spec(2 * (n / 2 + 1) * n);
    std::vector<float> fin(in.size());
    std::vector<fftwf_complex> fout(spec.size() / 2);
    fftwf_plan fp = fftwf_plan_dft_r2c_2d(n, n, fin.data(), fout.data(), FFTW_MEASURE);
    const double theirs = Seconds([&] { fftwf_execute(fp); }, 20);
    const double ours = Seconds([&] { FftReal2DForward(in.data(), spec.data(), lg, lg); }, 20);
    for (auto _ : state) FftReal2DForward(in.data(), spec.data(), lg, lg);
    state.counters["fftw_ms"] = theirs * 1e3;
    state.counters["ratio"] = ours / theirs;
    fftwf_destroy_plan(fp);
}

// One convolution of the maximum-entropy restoration (a real forward and inverse transform, the kernel
// spectrum kept) against FFTW's real forward and inverse pair.
void BM_ConvolvePsf512(benchmark::State& state)
{
    const int n = 512;
    Threads threads(static_cast<int>(state.range(0)));
    std::vector<float> in(static_cast<size_t>(n) * n, 1.0f), out(in.size()), kernel(63 * 63, 1.0f / (63 * 63));
    std::vector<float> store(2 * (n / 2 + 1) * n);
    ConvolvePsf(nullptr, nullptr, nullptr, nullptr, 0, 0, 0, 0, -1, nullptr, 0, 0);
    ConvolvePsf(out.data(), in.data(), kernel.data(), store.data(), n, n, 31, 31, 1, nullptr, 0, 100);
    std::vector<float> fin(in.size());
    std::vector<fftwf_complex> fspec(store.size() / 2);
    fftwf_plan forward = fftwf_plan_dft_r2c_2d(n, n, fin.data(), fspec.data(), FFTW_MEASURE);
    fftwf_plan inverse = fftwf_plan_dft_c2r_2d(n, n, fspec.data(), fin.data(), FFTW_MEASURE);
    const double theirs = Seconds([&] { fftwf_execute(forward), fftwf_execute(inverse); }, 20);
    for (auto _ : state) ConvolvePsf(out.data(), in.data(), kernel.data(), store.data(), n, n, 31, 31, 1, nullptr, 0, 100);
    state.counters["fftw_ms"] = theirs * 1e3;
    fftwf_destroy_plan(forward);
    fftwf_destroy_plan(inverse);
}

const int kAllCores = omp_get_num_procs();

BENCHMARK(BM_Fft2D)->ArgsProduct({{512, 1024, 2048}, {1, kAllCores}})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FftMixed)->ArgsProduct({{1000, 1024, 4096}, {1, kAllCores}})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FftReal)->ArgsProduct({{256, 512}, {1, kAllCores}})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Rank)->ArgsProduct({{0, 1, 2, 3, 4}, {1, kAllCores}})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ConvolvePsf512)->Arg(1)->Arg(kAllCores)->Unit(benchmark::kMillisecond);

// range(0): threads. fftw_ms: FFTW's time for the three complex 2048 x 2048 transforms of one run (the
// PSF's, the plane's forward and its inverse).
void BM_Wiener2048(benchmark::State& state)
{
    Threads threads(static_cast<int>(state.range(0)));
    CImgWiener img;
    img.CopyImage(CVelImage(-32, 2048, 2048, 1, 1.0, 0.0, 1, nullptr, nullptr));
    img.CImage::SetLevel(0, 0.0, 1.0);
    for (auto _ : state) img.Do(1.5, 0.001, nullptr, 0);
    state.counters["fftw_ms"] = 3 * FftwComplexSeconds(2048, 2) * 1e3;
}
BENCHMARK(BM_Wiener2048)->Arg(1)->Arg(kAllCores)->Unit(benchmark::kMillisecond);

// A star field blurred by a Gaussian on a sky of 100 counts (the restorations work in counts).
CVelImage StarField(int n, double sigma)
{
    CVelImage img(-32, n, n, 1, 1.0, 0.0, 1, nullptr, nullptr);
    std::mt19937 rng(2);
    std::uniform_int_distribution<int> pos(0, n - 1);
    std::uniform_real_distribution<float> noise(-3.0f, 3.0f);
    for (int y = 0; y < n; ++y) {
        float* row = img.GetRowAdr(y, 0);
        for (int x = 0; x < n; ++x) row[x] = 100.0f + noise(rng);
    }
    const int r = static_cast<int>(3 * sigma + 1);
    for (int star = 0; star < n / 4; ++star) {
        const int cx = pos(rng), cy = pos(rng);
        for (int y = std::max(cy - r, 0); y <= std::min(cy + r, n - 1); ++y)
            for (int x = std::max(cx - r, 0); x <= std::min(cx + r, n - 1); ++x)
                img.GetRowAdr(y, 0)[x] +=
                    static_cast<float>(2000.0 * std::exp(-((x - cx) * (x - cx) + (y - cy) * (y - cy)) / (2 * sigma * sigma)));
    }
    img.CImage::SetLevel(0, 0.0, 2000.0);
    return img;
}

// 20 passes on 1024 x 1024, PSF 15 x 15 (sigma 2.5). A gain of 1000 keeps chi-square far above 1, so the
// early stop never ends the run; passes prints the passes of a run. range(0): threads. transforms_ms:
// the time of the transforms the run performs (5 to set up and 4 a pass, forward and inverse in pairs on
// the same plan), timed alone in the same run; ratio: the run's time / that.
void BM_Lucy1024(benchmark::State& state)
{
    Threads threads(static_cast<int>(state.range(0)));
    const CVelImage source = StarField(1024, 2.5);
    CImgLucy img;
    const long startKb = benchreport::StartPeak();
    double best = 1e300;
    size_t passes = 0;
    // The first run of the process also pays for touching its fresh work memory (first_ms); the runs after it
    // take the memory the first released (best of two).
    double first = 0.0;
    for (auto _ : state) {
        for (int run = 0; run < 3; ++run) {
            state.PauseTiming();
            img.CopyImage(source);
            const size_t before = ImgLucyPassCount();
            state.ResumeTiming();
            const double ms = benchreport::BestMs([&] { img.Do(2.5, 1000.0, 0.01, 20, nullptr, 0); }, 1);
            if (run == 0) first = ms;
            else best = std::min(best, ms);
            passes = ImgLucyPassCount() - before;
        }
    }
    CFftMixed2D plan;
    plan.Init(1024, 1024);
    std::vector<float> grid(static_cast<size_t>(1024) * 1024, 1.0f), spectrum(2 * grid.size());
    const double pairMs = benchreport::BestMs(
        [&] {
            Fft2DForward(plan, grid.data(), spectrum.data(), 1024, 1024, nullptr, 0, 100);
            Fft2DInverse(plan, spectrum.data(), grid.data(), 1024, 1024, nullptr, 0, 100);
        },
        5);
    const double transformsMs = pairMs * (5.0 + 4.0 * static_cast<double>(passes)) / 2.0;
    state.counters["passes"] = static_cast<double>(passes);
    state.counters["first_ms"] = first;
    state.counters["transforms_ms"] = transformsMs;
    state.counters["ratio"] = best / transformsMs;
    state.counters["fftw_ms"] = (5 + 4 * static_cast<double>(passes)) * FftwComplexSeconds(1024, 5) * 1e3;
    benchreport::Report(state, startKb, 4.0 * 1024 * 1024);
}
BENCHMARK(BM_Lucy1024)->Arg(1)->Arg(kAllCores)->Unit(benchmark::kMillisecond)->Iterations(1);

// Up to 20 passes on 512 x 512 (the largest area the transform holds). range(0): threads. The transforms
// it runs are measured by BM_ConvolvePsf512.
void BM_Mem512(benchmark::State& state)
{
    Threads threads(static_cast<int>(state.range(0)));
    const CVelImage source = StarField(512, 1.5);
    CImgMem img;
    for (auto _ : state) {
        state.PauseTiming();
        img.CopyImage(source);
        state.ResumeTiming();
        img.Do(1.5, 1.0, 20, nullptr, 0);
    }
}
BENCHMARK(BM_Mem512)->Arg(1)->Arg(kAllCores)->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace

BENCHMARK_MAIN();
