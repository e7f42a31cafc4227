#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <random>
#include <vector>

#include "Fft2D.h"
#include "FftMixed.h"
#include "FftReal.h"

namespace {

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
        fft.Data()[0] = 1.0f;
        ASSERT_EQ(fft.Transform(0), 1);
        const float expected = 1.0f / std::sqrt(static_cast<float>(w * h));
        for (int i = 0; i < w * h; ++i) {
            ASSERT_NEAR(fft.Data()[2 * i], expected, 1e-6) << w << "x" << h << " element " << i;
            ASSERT_NEAR(fft.Data()[2 * i + 1], 0.0f, 1e-6);
        }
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

TEST(FftMixed, FactorOrderAndAgreementWithDirectTransform)
{
    struct Case {
        int n;
        std::vector<int> factors;
    };
    const Case cases[] = {{60, {3, 4, 5}}, {14, {2, 7}}, {12, {3, 4}}, {1000, {2, 4, 5, 5, 5}},
                          {4096, {4, 4, 4, 4, 4, 4}}, {22, {2, 11}}, {9, {3, 3}}, {7, {7}}};
    for (const auto& c : cases) {
        CFftMixed fft;
        ASSERT_EQ(fft.Init(c.n), 1);
        EXPECT_EQ(fft.GetFactors(), c.factors) << "n = " << c.n;
        if (c.n > 1000) continue;
        const auto input = RandomSamples(2 * static_cast<size_t>(c.n), c.n);
        for (int sign : {-1, 1}) {
            auto data = input;
            sign < 0 ? fft.Forward(data.data()) : fft.Backward(data.data());
            const auto expected = Dft(input, sign);
            for (int k = 0; k < c.n; ++k) {
                ASSERT_NEAR(data[2 * k], expected[k].real(), 2e-4 * std::sqrt(c.n)) << c.n << " k " << k;
                ASSERT_NEAR(data[2 * k + 1], expected[k].imag(), 2e-4 * std::sqrt(c.n)) << c.n << " k " << k;
            }
        }
    }
}

TEST(FftMixed, ConstantImageGivesItsValueAtTheOriginAndBack)
{
    const int w = 30, h = 20;
    CFftMixed2D plan;
    ASSERT_EQ(plan.Init(w, h), 1);
    std::vector<float> image(w * h, 3.5f), spectrum(2 * w * h), back(w * h);
    ASSERT_EQ(Fft2DForward(plan, image.data(), spectrum.data(), w, h, nullptr, 0, 100), 1);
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
        std::vector<float> spectrum(2 * (w / 2 + 1) * h), back(w * h);
        ASSERT_EQ(FftReal2DForward(input.data(), spectrum.data(), lw, lh), 0);
        // unitary: the DC term is the sum / sqrt(W H)
        double sum = 0.0;
        for (float v : input) sum += v;
        EXPECT_NEAR(spectrum[0], sum / std::sqrt(static_cast<double>(w) * h), 1e-4);
        ASSERT_EQ(FftReal2DInverse(spectrum.data(), back.data(), lw, lh), 0);
        for (size_t i = 0; i < input.size(); ++i) ASSERT_NEAR(back[i], input[i], 1e-5) << w << "x" << h;
    }
    std::vector<float> big(4);
    EXPECT_EQ(FftReal2DForward(big.data(), big.data(), 10, 1), 7) << "1024 is beyond the tables";
}

TEST(FftReal, ConvolvePsfStatusAndKnownAnswers)
{
    const int w = 16, h = 8;
    const auto input = RandomSamples(w * h, 5);
    std::vector<float> result(w * h);
    std::vector<float> delta(3 * 3, 0.0f);
    delta[4] = 1.0f;
    ASSERT_EQ(ConvolvePsf(nullptr, nullptr, nullptr, nullptr, 0, 0, 0, 0, -1, nullptr, 0, 0), 0);
    ASSERT_EQ(ConvolvePsf(result.data(), input.data(), delta.data(), nullptr, w, h, 1, 1, 1, nullptr, 0, 100), 0);
    for (int i = 0; i < w * h; ++i) ASSERT_NEAR(result[i], input[i], 1e-5);

    // The stored spectrum is reused whatever kernel comes next.
    std::vector<float> shift(3 * 3, 0.0f);
    shift[5] = 1.0f;
    ASSERT_EQ(ConvolvePsf(result.data(), input.data(), shift.data(), nullptr, w, h, 1, 1, 2, nullptr, 0, 100), 0);
    EXPECT_NEAR(result[7], input[7], 1e-5);

    // After a reset: a kernel one column right of centre moves the input one column right (circularly).
    ConvolvePsf(nullptr, nullptr, nullptr, nullptr, 0, 0, 0, 0, -1, nullptr, 0, 0);
    ASSERT_EQ(ConvolvePsf(result.data(), input.data(), shift.data(), nullptr, w, h, 1, 1, 1, nullptr, 0, 100), 0);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) ASSERT_NEAR(result[y * w + x], input[y * w + (x + w - 1) % w], 1e-5);

    ConvolvePsf(nullptr, nullptr, nullptr, nullptr, 0, 0, 0, 0, -1, nullptr, 0, 0);
    EXPECT_EQ(ConvolvePsf(result.data(), input.data(), delta.data(), nullptr, 12, 8, 1, 1, 1, nullptr, 0, 100), 1);
    EXPECT_EQ(ConvolvePsf(result.data(), input.data(), delta.data(), nullptr, 1024, 8, 1, 1, 1, nullptr, 0, 100), 7);
    EXPECT_EQ(ConvolvePsf(result.data(), input.data(), delta.data(), nullptr, w, h, 1, 1, 5, nullptr, 0, 100), 1);
}
