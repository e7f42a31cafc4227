/*
 * Holds the Fourier transforms to slow direct sums in double precision and to round trips, on
 * seeded random planes. Scaling differs by family and the tests convert for it: CFft2D and the
 * FftReal2D calls put 1 / sqrt(W H) on each direction, CFftMixed leaves lines unscaled, and
 * Fft2DForward carries the whole 1 / (W H) while Fft2DInverse adds nothing. Success is 1 for the
 * complex transforms but 0 for the real ones and ConvolvePsf. Further tests cover the line pool,
 * block sums, progress with Esc, and circular convolution through row callbacks.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <complex>
#include <random>
#include <thread>
#include <vector>

#include "Fft2D.h"
#include "FftLines.h"
#include "FftMixed.h"
#include "FftReal.h"
#include "Keys.h"
#include "RecordingWnd.h"
#include "VelImage.h"
#include "VelMessages.h"

namespace {

// Uniform values in [-1, 1), the same for the same n and seed, so a failure can be repeated.
// Callers that need n complex values ask for 2 n floats.
std::vector<float> RandomSamples(size_t n, unsigned seed)
{
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> dist(-1.0f, 1.0f);
    std::vector<float> v(n);
    for (auto& x : v) x = dist(rng);
    return v;
}

// Direct DFT of interleaved complex values.
std::vector<std::complex<double>> Dft(const std::vector<float>& data, int sign)
{
    // Taking j * k modulo n before the division keeps the angle within one turn, so large indices
    // cost no precision: with n = 4 and j = k = 3, 9 % 4 = 1 gives a quarter turn. The sum is not
    // divided by n; each caller applies the scale of the transform it checks.
    const size_t n = data.size() / 2;
    std::vector<std::complex<double>> out(n);
    for (size_t k = 0; k < n; ++k)
        for (size_t j = 0; j < n; ++j)
            out[k] += std::complex<double>(data[2 * j], data[2 * j + 1]) *
                      std::polar(1.0, sign * 2.0 * M_PI * static_cast<double>(j * k % n) / n);
    return out;
}

}  // namespace

TEST(Fft2D, CreatePadsToPowersOfTwo)
{
    struct Case {
        int w, h, W, H;
    };
    // Each side is rounded up on its own and a power of two stays as it is, 1 included: 100
    // becomes 128 and 3 becomes 4.
    for (const Case& c : {Case{100, 64, 128, 64}, Case{64, 64, 64, 64}, Case{1, 3, 1, 4}}) {
        CFft2D fft;
        ASSERT_EQ(fft.Create(c.w, c.h), 1);
        EXPECT_EQ(fft.GetWidth(), c.W);
        EXPECT_EQ(fft.GetHeight(), c.H);
    }
    CFft2D bad;
    EXPECT_EQ(bad.Create(0, 4), 0);
    EXPECT_EQ(bad.Transform(0), 0) << "a plane that was never made cannot be transformed";
}

TEST(Fft2D, DeltaGivesFlatSpectrumAndRoundTripReturnsInput)
{
    for (auto [w, h] : {std::pair{8, 4}, std::pair{64, 32}, std::pair{2, 128}}) {
        CFft2D fft;
        ASSERT_EQ(fft.Create(w, h), 1);
        // Only one float is set, so Create has to hand out a zeroed plane for this to be a unit
        // impulse. Each output element is then the bare scale factor, for 8 x 4 1 / sqrt(32),
        // about 0.177.
        fft.Data()[0] = 1.0f;
        ASSERT_EQ(fft.Transform(0), 1);
        const float expected = 1.0f / std::sqrt(static_cast<float>(w * h));
        for (int i = 0; i < w * h; ++i) {
            ASSERT_NEAR(fft.Data()[2 * i], expected, 1e-6) << w << "x" << h << " element " << i;
            ASSERT_NEAR(fft.Data()[2 * i + 1], 0.0f, 1e-6);
        }
        // Transform works in place. Forward and inverse each carry 1 / sqrt(w h), so the pair
        // returns the input without any scaling here.
        const auto input = RandomSamples(2 * static_cast<size_t>(w) * h, 7);
        std::copy(input.begin(), input.end(), fft.Data());
        ASSERT_EQ(fft.Transform(0), 1);
        ASSERT_EQ(fft.Transform(1), 1);
        for (size_t i = 0; i < input.size(); ++i) ASSERT_NEAR(fft.Data()[i], input[i], 2e-5);
    }
}

TEST(Fft2D, ForwardRowMatchesDirectTransform)
{
    CFft2D fft;
    ASSERT_EQ(fft.Create(32, 1), 1);
    const auto input = RandomSamples(64, 3);
    std::copy(input.begin(), input.end(), fft.Data());
    ASSERT_EQ(fft.Transform(0), 1);
    const auto expected = Dft(input, -1);
    for (int k = 0; k < 32; ++k) {
        EXPECT_NEAR(fft.Data()[2 * k], expected[k].real() / std::sqrt(32.0), 1e-5);
        EXPECT_NEAR(fft.Data()[2 * k + 1], expected[k].imag() / std::sqrt(32.0), 1e-5);
    }
}

// Direct 2-D DFT of a w x h plane of interleaved complex values, unitary along each axis.
static std::vector<std::complex<double>> Dft2D(const std::vector<float>& data, int w, int h, int sign)
{
    // The exponential splits into a row factor and a column factor, so lines can be summed first
    // along x and then along y. For 32 x 8 that takes 256 * (32 + 8) = 10240 terms in place of 256
    // * 256 = 65536. The scale of both axes is applied once, at the end.
    std::vector<std::complex<double>> rows(static_cast<size_t>(w) * h), out(rows.size());
    for (int y = 0; y < h; ++y) {
        const std::vector<float> row(data.begin() + 2 * y * w, data.begin() + 2 * (y + 1) * w);
        const auto t = Dft(row, sign);
        std::copy(t.begin(), t.end(), rows.begin() + y * w);
    }
    for (int x = 0; x < w; ++x)
        for (int v = 0; v < h; ++v) {
            std::complex<double> sum;
            for (int y = 0; y < h; ++y) sum += rows[y * w + x] * std::polar(1.0, sign * 2.0 * M_PI * (y * v % h) / h);
            out[v * w + x] = sum / std::sqrt(static_cast<double>(w) * h);
        }
    return out;
}

// Both directions against the direct transform on planes whose lines fill whole batches, part of one, or
// need a lone radix-2 stage (odd powers of two) along either axis.
TEST(Fft2D, PlaneMatchesDirectTransformBothWays)
{
    for (auto [w, h] : {std::pair{32, 8}, std::pair{16, 64}, std::pair{128, 2}, std::pair{4, 4}, std::pair{8, 32},
                        std::pair{2, 512}}) {
        const auto input = RandomSamples(2 * static_cast<size_t>(w) * h, w * h + 1);
        for (int direction : {0, 1}) {
            CFft2D fft;
            ASSERT_EQ(fft.Create(w, h), 1);
            std::copy(input.begin(), input.end(), fft.Data());
            ASSERT_EQ(fft.Transform(direction), 1);
            // Direction 0 has the negative exponent and 1 the positive one; the scale is the same
            // for both, so one reference function serves them.
            const auto expected = Dft2D(input, w, h, direction == 0 ? -1 : 1);
            for (int i = 0; i < w * h; ++i) {
                ASSERT_NEAR(fft.Data()[2 * i], expected[i].real(), 2e-5) << w << "x" << h << " element " << i;
                ASSERT_NEAR(fft.Data()[2 * i + 1], expected[i].imag(), 2e-5) << w << "x" << h << " element " << i;
            }
        }
    }
}

TEST(FftMixed, FactorOrderAndAgreementWithDirectTransform)
{
    struct Case {
        int n;
        std::vector<int> factors;
    };
    // The expected factors rise, with twos paired into radix 4 and at most one 2 left over: 1000 =
    // 2^3 * 5^3 gives 2, 4, 5, 5, 5, while 4096 = 2^12 gives six fours.
    const Case cases[] = {{60, {3, 4, 5}}, {14, {2, 7}}, {12, {3, 4}}, {1000, {2, 4, 5, 5, 5}},
                          {4096, {4, 4, 4, 4, 4, 4}}, {22, {2, 11}}, {9, {3, 3}}, {7, {7}}};
    for (const auto& c : cases) {
        CFftMixed fft;
        ASSERT_EQ(fft.Init(c.n), 1);
        EXPECT_EQ(fft.GetFactors(), c.factors) << "n = " << c.n;
        // The direct sum needs n * n terms, almost 17 million for 4096, so that length has only
        // its factors checked. 1000 itself still runs.
        if (c.n > 1000) continue;
        const auto input = RandomSamples(2 * static_cast<size_t>(c.n), c.n);
        for (int sign : {-1, 1}) {
            auto data = input;
            sign < 0 ? fft.Forward(data.data()) : fft.Backward(data.data());
            const auto expected = Dft(input, sign);
            for (int k = 0; k < c.n; ++k) {
                // Unscaled output of random input grows like sqrt(n), and the tolerance grows with
                // it: about 6.3e-3 for n = 1000.
                ASSERT_NEAR(data[2 * k], expected[k].real(), 2e-4 * std::sqrt(c.n)) << c.n << " k " << k;
                ASSERT_NEAR(data[2 * k + 1], expected[k].imag(), 2e-4 * std::sqrt(c.n)) << c.n << " k " << k;
            }
        }
    }
}

// The 2-D wrappers against the direct transform, on grids with every radix (2, 3, 4, 5 and a general one)
// and line counts that fill whole batches or part of one: forward from real samples, divided by W x H;
// inverse to the real parts, unscaled.
TEST(FftMixed, GridMatchesDirectTransformBothWays)
{
    for (auto [w, h] : {std::pair{30, 20}, std::pair{48, 7}, std::pair{16, 45}, std::pair{11, 32}}) {
        CFftMixed2D plan;
        ASSERT_EQ(plan.Init(w, h), 1);
        const size_t n = static_cast<size_t>(w) * h;
        const auto real = RandomSamples(n, w + 3 * h);
        std::vector<float> complexInput(2 * n, 0.0f), spectrum(2 * n), back(n);
        for (size_t i = 0; i < n; ++i) complexInput[2 * i] = real[i];
        ASSERT_EQ(Fft2DForward(plan, real.data(), spectrum.data(), w, h, nullptr, 0, 100), 1);
        // Dft2D has already divided by sqrt(n). Another division by root gives the 1 / n of the
        // forward wrapper, and a multiplication by root undoes the scale for the unscaled inverse.
        const double root = std::sqrt(static_cast<double>(n));
        auto expected = Dft2D(complexInput, w, h, -1);
        for (size_t i = 0; i < n; ++i) {
            ASSERT_NEAR(spectrum[2 * i], expected[i].real() / root, 2e-6) << w << "x" << h << " at " << i;
            ASSERT_NEAR(spectrum[2 * i + 1], expected[i].imag() / root, 2e-6) << w << "x" << h << " at " << i;
        }
        // Only the columns up to the middle (all a convolution reads): those alike to the bit, the rest
        // left as they were.
        std::vector<float> half(2 * n, -7.0f);
        // For real input the columns past the middle are conjugates of earlier ones, so w / 2 + 1
        // columns hold everything: 16 of 30, or 6 of 11.
        const int columns = w / 2 + 1;
        ASSERT_EQ(Fft2DForward(plan, real.data(), half.data(), w, h, nullptr, 0, 100, columns), 1);
        for (size_t i = 0; i < n; ++i) {
            // The forward result is a mean of samples in [-1, 1), so a computed value cannot be -7
            // and the filler shows any stray write. Exact equality means that the column limit may
            // skip work but not change the arithmetic.
            const bool made = static_cast<int>(i % static_cast<size_t>(w)) < columns;
            for (int part = 0; part < 2; ++part)
                ASSERT_EQ(half[2 * i + part], made ? spectrum[2 * i + part] : -7.0f) << w << "x" << h << " at " << i;
        }
        // Random frequencies have no conjugate symmetry, so the true inverse is complex; back has
        // room for the real parts only. The call gets a copy, which leaves freq intact for the
        // reference.
        const auto freq = RandomSamples(2 * n, w * h);
        auto work = freq;
        ASSERT_EQ(Fft2DInverse(plan, work.data(), back.data(), w, h, nullptr, 0, 100), 1);
        expected = Dft2D(freq, w, h, 1);
        for (size_t i = 0; i < n; ++i)
            ASSERT_NEAR(back[i], expected[i].real() * root, 2e-4) << w << "x" << h << " at " << i;
    }
}

TEST(FftMixed, ConstantImageGivesItsValueAtTheOriginAndBack)
{
    const int w = 30, h = 20;
    CFftMixed2D plan;
    ASSERT_EQ(plan.Init(w, h), 1);
    std::vector<float> image(w * h, 3.5f), spectrum(2 * w * h), back(w * h);
    ASSERT_EQ(Fft2DForward(plan, image.data(), spectrum.data(), w, h, nullptr, 0, 100), 1);
    // The origin holds the sum over w * h: 600 * 3.5 / 600 = 3.5, the mean of the image.
    EXPECT_NEAR(spectrum[0], 3.5f, 1e-5);
    for (int i = 1; i < w * h; ++i) {
        ASSERT_NEAR(spectrum[2 * i], 0.0f, 1e-5);
        ASSERT_NEAR(spectrum[2 * i + 1], 0.0f, 1e-5);
    }
    ASSERT_EQ(Fft2DInverse(plan, spectrum.data(), back.data(), w, h, nullptr, 0, 100), 1);
    for (float v : back) ASSERT_NEAR(v, 3.5f, 1e-4);

    const auto random = RandomSamples(w * h, 11);
    ASSERT_EQ(Fft2DForward(plan, random.data(), spectrum.data(), w, h, nullptr, 0, 100), 1);
    ASSERT_EQ(Fft2DInverse(plan, spectrum.data(), back.data(), w, h, nullptr, 0, 100), 1);
    for (int i = 0; i < w * h; ++i) ASSERT_NEAR(back[i], random[i], 1e-5);
}

TEST(FftReal, RoundTripAndLimits)
{
    for (auto [lw, lh] : {std::pair{3, 2}, std::pair{0, 3}, std::pair{6, 6}, std::pair{9, 1}}) {
        const int w = 1 << lw, h = 1 << lh;
        const auto input = RandomSamples(static_cast<size_t>(w) * h, w + h);
        // Sizes are passed as base-2 logarithms, and a spectrum row holds w / 2 + 1 complex
        // values: 5 for w = 8, and 1 for w = 1.
        std::vector<float> spectrum(2 * (w / 2 + 1) * h), back(w * h);
        ASSERT_EQ(FftReal2DForward(input.data(), spectrum.data(), lw, lh), 0);
        // unitary: the DC term is the sum / sqrt(W H)
        double sum = 0.0;
        for (float v : input) sum += v;
        EXPECT_NEAR(spectrum[0], sum / std::sqrt(static_cast<double>(w) * h), 1e-4);
        ASSERT_EQ(FftReal2DInverse(spectrum.data(), back.data(), lw, lh), 0);
        for (size_t i = 0; i < input.size(); ++i) ASSERT_NEAR(back[i], input[i], 1e-5) << w << "x" << h;
    }
    // A 1024 x 2 transform would read 2048 floats and this buffer has 4, so the size has to be
    // refused before any sample is touched.
    std::vector<float> big(4);
    EXPECT_EQ(FftReal2DForward(big.data(), big.data(), 10, 1), 7) << "1024 is beyond the tables";
}

// The half spectrum against a direct transform (rows, then columns, in double precision), on shapes that
// reach the special rows and columns: the first and last column, a row's middle value, a single row, odd
// and even powers of two, and grids big enough to be shared out among threads. The inverse brings the
// input back on the same shapes.
TEST(FftReal, ForwardMatchesDirectTransformAndInverseReturnsInput)
{
    for (auto [lw, lh] : {std::pair{1, 2}, std::pair{2, 1}, std::pair{3, 0}, std::pair{8, 7}, std::pair{6, 9}}) {
        const int w = 1 << lw, h = 1 << lh, cols = w / 2 + 1;
        const auto input = RandomSamples(static_cast<size_t>(w) * h, 3 * w + h);
        std::vector<float> spectrum(2 * static_cast<size_t>(cols) * h), back(input.size());
        ASSERT_EQ(FftReal2DForward(input.data(), spectrum.data(), lw, lh), 0);

        // One turn of roots is tabulated and indexed modulo n, which spares a sine and cosine per
        // term. For 256 x 128 the row pass alone has 128 * 129 * 256 terms, over four million.
        auto roots = [](int n) {
            std::vector<std::complex<double>> r(n);
            for (int j = 0; j < n; ++j) r[j] = std::polar(1.0, -2.0 * M_PI * j / n);
            return r;
        };
        const auto rowRoots = roots(w), columnRoots = roots(h);
        std::vector<std::complex<double>> rows(static_cast<size_t>(cols) * h);
        for (int y = 0; y < h; ++y)
            for (int k = 0; k < cols; ++k)
                for (int x = 0; x < w; ++x)
                    rows[y * cols + k] += static_cast<double>(input[y * w + x]) * rowRoots[x * k % w];
        const double scale = 1.0 / std::sqrt(static_cast<double>(w) * h);
        for (int k = 0; k < cols; ++k)
            for (int v = 0; v < h; ++v) {
                std::complex<double> sum;
                for (int y = 0; y < h; ++y) sum += rows[y * cols + k] * columnRoots[y * v % h];
                // Rows of the half spectrum are cols values apart, not w. With w = 64, cols is 33,
                // so column 2 of row 1 starts at float 2 * (33 + 2) = 70.
                const size_t at = 2 * (static_cast<size_t>(v) * cols + k);
                ASSERT_NEAR(spectrum[at], sum.real() * scale, 2e-5) << w << "x" << h << " at " << k << ", " << v;
                ASSERT_NEAR(spectrum[at + 1], sum.imag() * scale, 2e-5) << w << "x" << h << " at " << k << ", " << v;
            }

        ASSERT_EQ(FftReal2DInverse(spectrum.data(), back.data(), lw, lh), 0);
        for (size_t i = 0; i < input.size(); ++i)
            ASSERT_NEAR(back[i], input[i], 1e-5) << w << "x" << h << " at " << i;
    }
}

TEST(FftReal, ConvolvePsfStatusAndKnownAnswers)
{
    const int w = 16, h = 8;
    const auto input = RandomSamples(w * h, 5);
    std::vector<float> result(w * h);
    std::vector<float> delta(3 * 3, 0.0f);
    delta[4] = 1.0f;
    // ConvolvePsf keeps a kernel spectrum between calls, so the test starts from a reset. The
    // ninth argument selects the action, and for -1 no buffer or size is needed.
    ASSERT_EQ(ConvolvePsf(nullptr, nullptr, nullptr, nullptr, 0, 0, 0, 0, -1, nullptr, 0, 0), 0);
    ASSERT_EQ(ConvolvePsf(result.data(), input.data(), delta.data(), nullptr, w, h, 1, 1, 1, nullptr, 0, 100), 0);
    for (int i = 0; i < w * h; ++i) ASSERT_NEAR(result[i], input[i], 1e-5);

    // The stored spectrum is reused whatever kernel comes next.
    std::vector<float> shift(3 * 3, 0.0f);
    shift[5] = 1.0f;
    // Action 2 ignores the kernel it is given: element 7 still shows input[7], the answer of the
    // delta kernel, where the shift kernel would have brought input[6].
    ASSERT_EQ(ConvolvePsf(result.data(), input.data(), shift.data(), nullptr, w, h, 1, 1, 2, nullptr, 0, 100), 0);
    EXPECT_NEAR(result[7], input[7], 1e-5);

    // After a reset: a kernel one column right of centre moves the input one column right (circularly).
    ConvolvePsf(nullptr, nullptr, nullptr, nullptr, 0, 0, 0, 0, -1, nullptr, 0, 0);
    ASSERT_EQ(ConvolvePsf(result.data(), input.data(), shift.data(), nullptr, w, h, 1, 1, 1, nullptr, 0, 100), 0);
    // The shift wraps within the row: x = 0 reads column (0 + 16 - 1) % 16 = 15.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) ASSERT_NEAR(result[y * w + x], input[y * w + (x + w - 1) % w], 1e-5);

    ConvolvePsf(nullptr, nullptr, nullptr, nullptr, 0, 0, 0, 0, -1, nullptr, 0, 0);
    // 12 is no power of two and gives 1; 1024 is one, but too large, and gives 7. The last call
    // has a valid size and an unknown action, 5, which gives 1 as well. The buffers hold 16 x 8
    // samples, so the refusal of 1024 has to come before they are used.
    EXPECT_EQ(ConvolvePsf(result.data(), input.data(), delta.data(), nullptr, 12, 8, 1, 1, 1, nullptr, 0, 100), 1);
    EXPECT_EQ(ConvolvePsf(result.data(), input.data(), delta.data(), nullptr, 1024, 8, 1, 1, 1, nullptr, 0, 100), 7);
    EXPECT_EQ(ConvolvePsf(result.data(), input.data(), delta.data(), nullptr, w, h, 1, 1, 5, nullptr, 0, 100), 1);
}

TEST(FftLines, EveryLineOnceOnKnownThreadsAndStopOnRequest)
{
    struct Case {
        int total, batch, threads;
    };
    // The cases include fewer lines than threads, a total below one batch, and an uneven end: 100
    // lines in batches of 7 make 14 full ones and 2 lines over.
    for (const Case& c : {Case{1, 16, 8}, Case{100, 16, 8}, Case{100, 7, 3}, Case{1000, 16, 1}, Case{5, 16, 4}}) {
        std::vector<std::atomic<int>> seen(c.total);
        std::atomic<int> badThread{0};
        const auto caller = std::this_thread::get_id();
        bool reportOnCaller = true;
        int lastDone = 0;
        const bool ok = PoolRun(
            c.total, c.batch, c.threads,
            [&](int first, int count, int thread) {
                // This callback may run on several threads at once, so it only counts in atomics;
                // the assertions follow once PoolRun has returned.
                if (thread < 0 || thread >= c.threads || count < 1 || count > c.batch) ++badThread;
                for (int i = first; i < first + count; ++i) ++seen[i];
            },
            [&](int done) {
                // These captured variables are plain, which is sound only because reports come
                // from the calling thread, the very thing checked here.
                reportOnCaller = reportOnCaller && std::this_thread::get_id() == caller;
                EXPECT_GE(done, lastDone);
                EXPECT_LE(done, c.total);
                lastDone = done;
                return true;
            });
        EXPECT_TRUE(ok);
        EXPECT_EQ(badThread.load(), 0) << c.total << "/" << c.batch << "/" << c.threads;
        EXPECT_TRUE(reportOnCaller);
        for (int i = 0; i < c.total; ++i) ASSERT_EQ(seen[i].load(), 1) << "line " << i << " of " << c.total;
    }

    // A false report stops the pass: the lines already taken finish, nothing runs after the call returns.
    // The other threads hold their first line until the caller has reported, so the caller gets a line.
    std::atomic<int> lines{0};
    std::atomic<bool> reported{false};
    // Thread number 0 has to be the caller, since it alone is let past the wait: under another
    // number it would spin for a report that only it can make. Batches of one line give the stop
    // 4096 places to take effect.
    EXPECT_FALSE(PoolRun(
        4096, 1, 8,
        [&](int, int count, int thread) {
            while (thread != 0 && !reported) std::this_thread::yield();
            lines += count;
        },
        [&](int) {
            reported = true;
            return false;
        }));
    const int atReturn = lines.load();
    EXPECT_GE(atReturn, 1);
    EXPECT_LT(atReturn, 4096);
    // The pause gives a worker that had outlived the call time to raise the count.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(lines.load(), atReturn);
}

TEST(FftLines, SumsDoNotDependOnTheThreadCount)
{
    const size_t n = 5 * kFftRangeBlock + 123;
    const auto values = RandomSamples(n, 3);
    std::vector<double> scratch(2 * FftBlockCount(n));
    double one[2], all[2];
    // The sums are added to out without clearing it, so FftParallelSums has to pass in zeroed
    // slots.
    auto part = [&](size_t begin, size_t end, double* out) {
        for (size_t i = begin; i < end; ++i) out[0] += values[i], out[1] += std::fabs(values[i]);
    };
    FftParallelSums(n, n + 1, 2, one, scratch, part);  // on the calling thread alone
    FftParallelSums(n, 1, 2, all, scratch, part);
    // Floating-point addition depends on its order, so equality to the last bit needs the same
    // blocks, added up in the same order, however many threads share them.
    EXPECT_EQ(one[0], all[0]);
    EXPECT_EQ(one[1], all[1]);
    double plain = 0.0;
    for (float v : values) plain += std::fabs(v);
    // A plain running sum rounds differently, hence the relative tolerance. Absolute values do not
    // cancel, so the total is large enough for it to mean something.
    EXPECT_NEAR(all[1], plain, 1e-6 * plain);
}

// The wrappers report progress at rising positions ending at `to`, and Esc stops them (on a grid large
// enough for the worker threads).
TEST(FftMixed, ProgressFromTheCallerAndEscStops)
{
    const int w = 300, h = 256;
    CFftMixed2D plan;
    ASSERT_EQ(plan.Init(w, h), 1);
    const auto input = RandomSamples(static_cast<size_t>(w) * h, 4);
    std::vector<float> spectrum(2 * input.size()), back(input.size());

    CRecordingWnd wnd;
    wnd.CreateRecorder();
    std::vector<int> positions;
    // No position in this test goes beyond 200, so 1000 keeps Esc up until the limit is lowered to
    // 10 for the last pass.
    int escAt = 1000;
    wnd.SetHandler([&](UINT message, WPARAM code, LPARAM value) -> LRESULT {
        if (message != WM_STATUS_BAR_GAUGE || code != PROGRESS_POS) return 0;
        positions.push_back(static_cast<int>(value));
        if (value >= escAt) AfxTestSetKeyState(VK_ESCAPE, TRUE);
        return 0;
    });
    // This small image only carries the progress window; its size has nothing to do with the grid
    // being transformed.
    CVelImage image(-32, 4, 4, 1, 1.0, 0.0, 1, nullptr, nullptr);
    image.SetProgressHandle(&wnd);
    image.ShowProgressInit("fft");

    ASSERT_EQ(Fft2DForward(plan, input.data(), spectrum.data(), w, h, &image, 0, 100), 1);
    ASSERT_FALSE(positions.empty());
    EXPECT_EQ(positions.back(), 100);
    for (size_t i = 1; i < positions.size(); ++i) ASSERT_GT(positions[i], positions[i - 1]);

    positions.clear();
    // The range 100 to 200 continues the forward pass, so two passes can share one gauge.
    ASSERT_EQ(Fft2DInverse(plan, spectrum.data(), back.data(), w, h, &image, 100, 200), 1);
    EXPECT_EQ(positions.back(), 200);
    for (size_t i = 0; i < back.size(); ++i) ASSERT_NEAR(back[i], input[i], 1e-5);

    positions.clear();
    escAt = 10;
    EXPECT_EQ(Fft2DForward(plan, input.data(), spectrum.data(), w, h, &image, 0, 100), 0);
    EXPECT_LT(positions.back(), 100);
    // The key state outlives the transform, and a later test that polls Esc would stop if it
    // stayed down.
    AfxTestClearKeyStates();
    image.ShowProgressEnd();
    wnd.DestroyWindow();
}

TEST(FftMixed, ConvolutionOfRealGridsMatchesTheDirectSumsAndGivesTheRowsAsked)
{
    // Odd and even sizes (the rows go forward two at a time, the columns only half of them), the kernel
    // plain and conjugated (convolution and correlation), and only some rows given back.
    for (auto [w, h] : {std::pair{16, 12}, std::pair{15, 9}, std::pair{7, 13}, std::pair{30, 21}, std::pair{9, 1}})
        for (const bool conjugate : {false, true}) {
            CFftMixed2D plan;
            ASSERT_EQ(plan.Init(w, h), 1);
            const size_t n = static_cast<size_t>(w) * h;
            const auto input = RandomSamples(n, 7 * w + h), kernel = RandomSamples(n, w + 5 * h);
            std::vector<float> spectrum(2 * n), work(2 * n), out(n);
            ASSERT_EQ(Fft2DForward(plan, kernel.data(), spectrum.data(), w, h, nullptr, 0, 100), 1);
            // The input rows are contiguous, so the address of row y0 serves for any number of
            // rows and the float buffer on offer is not needed.
            const FftRowsIn rowsIn = [&](int y0, int, float*) -> const float* { return input.data() + static_cast<size_t>(y0) * w; };
            ASSERT_EQ(Fft2DConvolve(plan, spectrum.data(), conjugate, work.data(), w, h, rowsIn, nullptr, out.data(),
                                    nullptr, 0, 100),
                      1);
            double largest = 0.0;
            std::vector<double> direct(n, 0.0);
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x) {
                    double sum = 0.0;
                    for (int j = 0; j < h; ++j)
                        for (int i = 0; i < w; ++i) {
                            // Convolution reads the input at x - i and correlation at x + i, both
                            // wrapped. With w = 16, x = 2 and i = 5 these are columns 13 and 7.
                            // Adding w first keeps the left operand of % from going negative.
                            const int ix = conjugate ? (i + x) % w : (x - i + w) % w;
                            const int iy = conjugate ? (j + y) % h : (y - j + h) % h;
                            sum += static_cast<double>(input[static_cast<size_t>(iy) * w + ix]) * kernel[static_cast<size_t>(j) * w + i];
                        }
                    direct[static_cast<size_t>(y) * w + x] = sum;
                    largest = std::max(largest, std::fabs(sum));
                }
            // The result is the direct sum divided by n, so it is multiplied back: an unscaled
            // inverse of two unscaled spectra would be n times too large, and two factors of 1 /
            // n, one of them from the kernel spectrum, leave 1 / n.
            for (size_t i = 0; i < n; ++i)
                ASSERT_NEAR(out[i] * static_cast<double>(n), direct[i], 1e-5 * (largest + 1.0))
                    << w << "x" << h << (conjugate ? " conjugated" : "") << " at " << i;
            // Every third row wanted: those come back (others may), with the same values.
            std::vector<int> given(static_cast<size_t>(h), 0);
            const FftRowsOut rowsOut = [&](int y0, int nb, const float* rows) {
                for (int k = 0; k < nb; ++k) {
                    given[static_cast<size_t>(y0 + k)] = 1;
                    for (int x = 0; x < w; ++x)
                        ASSERT_FLOAT_EQ(rows[static_cast<size_t>(k) * w + x], out[static_cast<size_t>(y0 + k) * w + x]);
                }
            };
            // Wanted rows are asked for in groups, and one hit keeps the whole group. Rows 0 and 1
            // are given back because of row 1, while rows 2 and 3 may be left out.
            const FftRowsWanted wanted = [](int y0, int nb) {
                for (int y = y0; y < y0 + nb; ++y)
                    if (y % 3 == 1) return true;
                return false;
            };
            ASSERT_EQ(Fft2DConvolve(plan, spectrum.data(), conjugate, work.data(), w, h, rowsIn, rowsOut, nullptr,
                                    nullptr, 0, 100, wanted),
                      1);
            // A grid of height 1 has no wanted row, so this loop does not run for it.
            for (int y = 1; y < h; y += 3) EXPECT_TRUE(given[static_cast<size_t>(y)]) << w << "x" << h << " row " << y;
        }
}
