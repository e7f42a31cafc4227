// The display and statistics paths of the float image on 4096 x 4096 mono and 3-plane images. Each case
// reports milliseconds and the image data read per second; the "Plain" cases are single-threaded loops
// doing the same work, the floor to beat. The display bitmaps also print memcpy of their output bytes
// (ref_ms) and their ratio to it, the core count and the memory they added.
#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "GlobalMem.h"
#include "ImgAutoLevel.h"
#include "VelImage.h"
#include "../BenchReport.h"
#include "../BenchSky.h"

namespace {

// Sets the image class's own operations beside hand-written loops over the same pixels. The cases
// take their image from Image, which builds and fills one per plane count on first request, so
// whatever one case changes in an image is still there for the next. Inside the timed loop,
// results go to DoNotOptimize so that the compiler cannot drop the work, and Report then turns the
// iteration count into bytes read. The bitmap case also times a memcpy of equal size and tracks
// its own best time.
constexpr int kSize = 4096;

// The images are made as the automatic-level class (which adds nothing to CVelImage), so that the level
// case can use them as that class.
CImgAutoLevel* Image(int planes)
{
    static std::unique_ptr<CImgAutoLevel> images[4];
    auto& slot = images[planes];
    if (!slot) {
        slot = std::make_unique<CImgAutoLevel>();
        // The assignment goes through the base reference because the temporary is a plain
        // CVelImage; it replaces the base part of the default-made object in the slot.
        static_cast<CVelImage&>(*slot) = CVelImage(-32, kSize, kSize, planes, 1.0, 0.0, 1, nullptr, nullptr);
        FillBenchSky(*slot, kSize, planes);
    }
    return slot.get();
}

void Report(benchmark::State& state, int planes)
{
    // One pass over three planes reads 201,326,592 bytes, so 11 iterations would already overflow
    // a 32-bit int; the product therefore starts from a 64-bit count.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kSize * kSize * planes * 4);
}

// ---------------------------------------------------------------------------------------------- min/max

void BM_CalcMinMax(benchmark::State& state)
{
    CVelImage* image = Image(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        image->CalcMinMax();
        benchmark::DoNotOptimize(image->GetMaxPixel(0));
    }
    Report(state, static_cast<int>(state.range(0)));
}

void BM_PlainMinMax(benchmark::State& state)
{
    const int planes = static_cast<int>(state.range(0));
    CVelImage* image = Image(planes);
    for (auto _ : state) {
        for (int p = 0; p < planes; ++p) {
            // Both extremes start from the plane's first sample, not from a fixed limit, so any
            // range of values works and the positions start at 0, 0.
            float lo = *image->GetRowAdr(0, p), hi = lo;
            int lx = 0, ly = 0, hx = 0, hy = 0;
            for (int y = 0; y < kSize; ++y) {
                const float* row = image->GetRowAdr(y, p);
                for (int x = 0; x < kSize; ++x) {
                    // The tests include equality, so among equal samples the last one in scan
                    // order gives the position: in a row of 5, 3, 3 the minimum is reported at x =
                    // 2.
                    if (row[x] <= lo) lo = row[x], lx = x, ly = y;
                    if (row[x] >= hi) hi = row[x], hx = x, hy = y;
                }
            }
            benchmark::DoNotOptimize(lo + hi + lx + ly + hx + hy);
        }
    }
    Report(state, planes);
}

// ---------------------------------------------------------------------------------------------- histogram

void BM_Histogram(benchmark::State& state)
{
    CVelImage* image = Image(static_cast<int>(state.range(0)));
    std::vector<int> bins(256);
    for (auto _ : state) {
        image->GetHistGram(bins.data(), 256, 1000.0, 1600.0, -1, nullptr, 0, 0);
        benchmark::DoNotOptimize(bins.data());
    }
    Report(state, static_cast<int>(state.range(0)));
}

void BM_PlainHistogram(benchmark::State& state)
{
    const int planes = static_cast<int>(state.range(0));
    CVelImage* image = Image(planes);
    std::vector<int> bins(256);
    const double lo = 1000.0, hi = 1600.0;
    double m[3], r[3];
    // The level minimum and range of each plane are read once, before the timing. The arrays hold
    // three planes, and the colour branch divides by the ranges, so these must not be zero.
    for (int p = 0; p < planes; ++p) m[p] = image->GetLevelMin(p), r[p] = image->GetLevelRange(p);
    for (auto _ : state) {
        std::fill(bins.begin(), bins.end(), 0);
        for (int y = 0; y < kSize; ++y) {
            if (planes == 1) {
                const float* row = image->GetRowAdr(y, 0);
                for (int x = 0; x < kSize; ++x) {
                    const double s = row[x];
                    if (s < lo || s > hi) continue;
                    // A sample of 1300 gives 256 * 300 / 600 = 128. The upper limit itself, 1600,
                    // gives 256, one past the last bin, and std::min puts it into bin 255.
                    bins[std::min(static_cast<int>(256 * (s - lo) / (hi - lo)), 255)]++;
                }
            } else {
                const float* rp = image->GetRowAdr(y, 0);
                const float* gp = image->GetRowAdr(y, 1);
                const float* bp = image->GetRowAdr(y, 2);
                // The limits are moved onto the 0 to 255 scale of plane 0, because the grey value
                // below is formed on that scale. With a level minimum of 1000 and a range of 600,
                // the limits 1000 and 1600 become 0 and 255.
                const double d = (lo - m[0]) / r[0] * 255, f = (hi - m[0]) / r[0] * 255;
                for (int x = 0; x < kSize; ++x) {
                    // Each plane is scaled by its own level before weighting. The weights add up
                    // to 1, so three planes at the top of their levels give 255.
                    const double e = 0.299 * ((rp[x] - m[0]) / r[0] * 255) + 0.587 * ((gp[x] - m[1]) / r[1] * 255) +
                                     0.114 * ((bp[x] - m[2]) / r[2] * 255);
                    if (e < d || e > f) continue;
                    bins[std::min(static_cast<int>((e - d) / (f - d) * 256), 255)]++;
                }
            }
        }
        benchmark::DoNotOptimize(bins.data());
    }
    Report(state, planes);
}

// ---------------------------------------------------------------------------------------------- auto level

void BM_AutoLevel(benchmark::State& state)
{
    CImgAutoLevel* image = Image(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        image->Do(1.0, 3.0, 0, nullptr);
        benchmark::DoNotOptimize(image->GetLevelMin(0));
    }
    Report(state, static_cast<int>(state.range(0)));
}

void BM_PlainAutoLevel(benchmark::State& state)
{
    const int planes = static_cast<int>(state.range(0));
    CVelImage* image = Image(planes);
    double m[3], r[3];
    for (int p = 0; p < planes; ++p) m[p] = image->GetLevelMin(p), r[p] = image->GetLevelRange(p);
    for (auto _ : state) {
        double s = 0, q = 0;
        for (int y = 0; y < kSize; ++y) {
            if (planes == 1) {
                const float* row = image->GetRowAdr(y, 0);
                // The sample is widened to double before squaring, so the sum of squares does not
                // take on float rounding.
                for (int x = 0; x < kSize; ++x) s += row[x], q += static_cast<double>(row[x]) * row[x];
            } else {
                const float* rp = image->GetRowAdr(y, 0);
                const float* gp = image->GetRowAdr(y, 1);
                const float* bp = image->GetRowAdr(y, 2);
                for (int x = 0; x < kSize; ++x) {
                    const double e = 0.299 * ((rp[x] - m[0]) / r[0] * 255) + 0.587 * ((gp[x] - m[1]) / r[1] * 255) +
                                     0.114 * ((bp[x] - m[2]) / r[2] * 255);
                    // Takes the grey value back from 0 to 255 onto plane 0's own scale, so the
                    // sums are in sample units as in the mono branch: with m[0] = 1000 and r[0] =
                    // 600, 127.5 becomes 1300.
                    const double v = e * r[0] / 255 + m[0];
                    s += v, q += v * v;
                }
            }
        }
        const double n = static_cast<double>(kSize) * kSize;
        // The standard deviation comes from the two sums in a single pass, as the root of the mean
        // square less the squared mean. For the samples 1 and 3, s = 4 and q = 10, so 10 / 2 - 2 *
        // 2 = 1 and the root is 1.
        benchmark::DoNotOptimize(std::sqrt(q / n - (s / n) * (s / n)));
    }
    Report(state, planes);
}

// ---------------------------------------------------------------------------------------------- display bitmaps

// memcpy of as many bytes as a bitmap of the given depth holds, between buffers already touched.
double MemcpyMs(int bits)
{
    // Rows are rounded up to a multiple of 4 bytes: 15 bytes would become 16. A row of 4096 pixels
    // needs no padding, so 24 bits take 12288 bytes a row and 50,331,648 in all.
    const size_t bytes = static_cast<size_t>((kSize * bits / 8 + 3) & ~3) * kSize;
    std::vector<unsigned char> from(bytes, 1), to(bytes, 0);
    return benchreport::BestMs([&] { std::memcpy(to.data(), from.data(), bytes); benchmark::DoNotOptimize(to.data()); }, 5);
}

// Beside its reference: memcpy of its output bytes (ratio below 2: at least half memcpy's speed).
void BM_GetDib(benchmark::State& state)
{
    const int planes = static_cast<int>(state.range(0));
    const int bits = static_cast<int>(state.range(1));
    CVelImage* image = Image(planes);
    // The reference runs before StartPeak, so its two buffers are already freed when the memory
    // measurement begins.
    const double reference = MemcpyMs(bits);
    const long startKb = benchreport::StartPeak();
    // Larger than any real time, so the first iteration always replaces it.
    double best = 1e300;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        HGLOBAL dib = image->GetDib(bits);
        benchmark::DoNotOptimize(dib);
        best = std::min(best, std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
        // The caller owns the handle GetDib returns. It is freed in every iteration, or the
        // bitmaps would pile up, and after the clock is read, so best leaves the release out.
        GlobalFree(dib);
    }
    Report(state, planes);
    benchreport::Beside(state, best, reference);
    benchreport::Report(state, startKb, static_cast<double>((kSize * bits / 8 + 3) & ~3) * kSize);
}

// Straight channel mapping into a bottom-up bitmap, one thread (no palette reduction).
void BM_PlainDib(benchmark::State& state)
{
    const int planes = static_cast<int>(state.range(0));
    const int bits = static_cast<int>(state.range(1));
    CVelImage* image = Image(planes);
    const int stride = (kSize * bits / 8 + 3) & ~3;
    std::vector<unsigned char> out(static_cast<size_t>(stride) * kSize);
    for (auto _ : state) {
        for (int y = 0; y < kSize; ++y) {
            // Bottom-up order: image row 0 goes to the last row of the buffer, at stride * 4095.
            unsigned char* o = out.data() + static_cast<size_t>(stride) * (kSize - 1 - y);
            for (int p = 0; p < planes; ++p) {
                const float* row = image->GetRowAdr(y, p);
                const double lo = image->GetLevelMin(p), hi = image->GetLevelMax(p), r = image->GetLevelRange(p);
                const int step = bits / 8;
                // For three planes at 24 bits, planes 0, 1 and 2 go to bytes 2, 1 and 0 of the
                // pixel, the blue, green, red order of a Windows bitmap.
                const int offset = bits == 8 ? 0 : (planes == 1 ? 0 : 2 - p);
                for (int x = 0; x < kSize; ++x) {
                    const double s = row[x];
                    // The first two tests keep the result within 0 to 255 and catch samples before
                    // the division when lo equals hi. With levels 1000 to 1600, a sample of 1300
                    // gives 127.5, cut to 127.
                    const int v = s <= lo ? 0 : (s >= hi ? 255 : static_cast<int>((s - lo) / r * 255));
                    o[x * step + offset] = static_cast<unsigned char>(v);
                }
            }
        }
        benchmark::DoNotOptimize(out.data());
    }
    Report(state, planes);
}

// ---------------------------------------------------------------------------------------------- resampling

void BM_Resample(benchmark::State& state)
{
    CVelImage* image = Image(1);
    image->SetDefaultCenter();
    CVelImage dest(-32, kSize, kSize, 1, 1.0, 0.0, 1, nullptr, nullptr);
    // 3 degrees in radians, about 0.05236.
    const double angle = 3.0 * 0.017453292522222223;
    const double s = std::sin(angle), c = std::cos(angle);
    for (auto _ : state) {
#pragma omp parallel for schedule(dynamic, 16)
        for (int y = 0; y < kSize; ++y) {
            // Each row of dest belongs to the one thread that holds its y, so no two threads write
            // the same pixel. Rows are handed out 16 at a time as threads become free.
            float* out = dest.GetRowAdr(y, 0);
            for (int x = 0; x < kSize; ++x) out[x] = image->GetPixelGrayRaw(x, y, 2.5, -1.5, s, c, 1.0, 0, 0.0f, 0);
        }
        benchmark::DoNotOptimize(dest.GetRowAdr(0, 0));
    }
    Report(state, 1);
}

void BM_PlainResample(benchmark::State& state)
{
    CVelImage* image = Image(1);
    std::vector<float> dest(static_cast<size_t>(kSize) * kSize);
    const double angle = 3.0 * 0.017453292522222223;
    const double sn = std::sin(angle), cs = std::cos(angle);
    const double cx = kSize / 2, cy = kSize / 2;
    // One pointer serves the whole plane, which relies on the rows lying back to back, kSize
    // floats apart.
    const float* src = image->GetRowAdr(0, 0);
    for (auto _ : state) {
        for (int y = 0; y < kSize; ++y)
            for (int x = 0; x < kSize; ++x) {
                // Works backwards from the output pixel to its place in the source: the shift of
                // 2.5, -1.5 is taken off first, then the offset from the centre is rotated. Output
                // pixel 2050, 2046 gives u = v = -0.5 and lands near 2047.47, 2047.53.
                const double u = x - cx - 2.5, v = y - cy + 1.5;
                const double sx = cx + (cs * u + sn * v), sy = cy + (cs * v - sn * u);
                float value = 0.0f;
                // The upper bound leaves room for the neighbours at ix + 1 and iy + 1: 4094.9
                // reads columns 4094 and 4095. Positions outside keep the value 0, and as none
                // that pass are negative, the casts round down.
                if (sx >= 0 && sx < kSize - 1 && sy >= 0 && sy < kSize - 1) {
                    const int ix = static_cast<int>(sx), iy = static_cast<int>(sy);
                    const double fx = sx - ix, fy = sy - iy;
                    const float* r0 = src + static_cast<size_t>(iy) * kSize + ix;
                    const float* r1 = r0 + kSize;
                    // Blends along x in both rows, then between the rows. With fx = 0.25, fy = 0.5
                    // and rows 10, 20 and 30, 40, the rows give 12.5 and 32.5, and the result is
                    // 22.5.
                    value = static_cast<float>((fx * r0[1] + (1 - fx) * r0[0]) * (1 - fy) +
                                               fy * (fx * r1[1] + (1 - fx) * r1[0]));
                }
                dest[static_cast<size_t>(y) * kSize + x] = value;
            }
        benchmark::DoNotOptimize(dest.data());
    }
    Report(state, 1);
}

}  // namespace

// UseRealTime bases iteration counts and rates on wall time. By default the library goes by the
// calling thread's CPU time, which would miss work on other threads, such as the OpenMP team in
// BM_Resample.
BENCHMARK(BM_CalcMinMax)->Arg(1)->Arg(3)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PlainMinMax)->Arg(1)->Arg(3)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Histogram)->Arg(1)->Arg(3)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PlainHistogram)->Arg(1)->Arg(3)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_AutoLevel)->Arg(1)->Arg(3)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PlainAutoLevel)->Arg(1)->Arg(3)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_GetDib)->Args({1, 8})->Args({1, 24})->Args({3, 8})->Args({3, 24})->Unit(benchmark::kMillisecond)->UseRealTime();
// Three planes at 8 bits have no plain case: the loop would write every plane to the same byte,
// and the last would win.
BENCHMARK(BM_PlainDib)->Args({1, 8})->Args({1, 24})->Args({3, 24})->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Resample)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PlainResample)->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char** argv)
{
    // Must come before QGuiApplication, which picks its platform plugin when constructed. The
    // offscreen plugin lets the run work without a display; a value already set by the user is
    // kept.
    if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
