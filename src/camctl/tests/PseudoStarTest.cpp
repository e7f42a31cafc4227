/*
 * Exercises a synthetic star drawn into an image: where it is placed, what profile it adds and
 * what shifts it. Peak, width and step size come from the registry, so a test that changes them
 * builds StarSettings before its CPseudoStar. Render places and draws the star, Move or a camera
 * pulse shifts it, and after Reload the next Render starts from the centre again. Render(nullptr)
 * draws into the last image, which therefore has to stay alive between the calls.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "CcdSbigTestFixture.h"
#include "PseudoStar.h"
#include "Registry.h"
#include "VelImage.h"

namespace {

// Writes the star's settings and puts the defaults back afterwards, so tests do not leak into each other.
struct StarSettings {
    StarSettings(double peak, double sigma, double move)
    {
        CRegistry::Write("AutoGuide", "PseudoStarPeak", peak);
        CRegistry::Write("AutoGuide", "PseudoStarSigma", sigma);
        CRegistry::Write("AutoGuide", "PseudoStarMove", move);
    }
    ~StarSettings()
    {
        CRegistry::Write("AutoGuide", "PseudoStarPeak", CPseudoStar::kDefaultPeak);
        CRegistry::Write("AutoGuide", "PseudoStarSigma", CPseudoStar::kDefaultSigmaPixels);
        CRegistry::Write("AutoGuide", "PseudoStarMove", CPseudoStar::kDefaultMovePixels);
    }
};

// A non-zero base lets a test tell adding from overwriting: base 10 and peak 1000 must give 1010
// at the star's centre.
CVelImage Frame(int w, int h, int planes, float base)
{
    CVelImage image(-32, w, h, planes, 1.0, 0.0, 0, nullptr, nullptr);
    for (int p = 0; p < planes; ++p)
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) *image.GetImageAdr(x, y, p) = base;
    return image;
}

float Sample(CVelImage& image, int x, int y, int plane = 0)
{
    return *image.GetImageAdr(x, y, plane);
}

}  // namespace

TEST(PseudoStar, FirstDrawingAfterReloadLandsNearTheFrameCentre)
{
    CPseudoStar star;  // registry empty or at defaults
    EXPECT_EQ(star.GetPeak(), 5000.0);
    EXPECT_EQ(star.GetSigma(), 2.5);
    EXPECT_EQ(star.GetMove(), 0.5);
    // The centre of pixels 0 to 100 is 50, and the first drawing already adds a step of 0 to 0.5
    // per axis, hence a range instead of one value.
    for (int run = 0; run < 5; ++run) {
        CVelImage frame = Frame(101, 101, 1, 0.0f);
        star.Reload();
        star.Render(&frame);
        EXPECT_GE(star.GetX(), 50.0);
        EXPECT_LE(star.GetX(), 50.5);
        EXPECT_GE(star.GetY(), 50.0);
        EXPECT_LE(star.GetY(), 50.5);
    }
    // Later drawings take steps of at most the move size on each axis.
    CVelImage frame = Frame(101, 101, 1, 0.0f);
    for (int step = 0; step < 20; ++step) {
        const double x = star.GetX(), y = star.GetY();
        star.Render(&frame);
        // The step may go either way, so its size is compared, with a little slack for rounding in
        // the subtraction.
        EXPECT_LE(std::fabs(star.GetX() - x), 0.5 + 1e-12);
        EXPECT_LE(std::fabs(star.GetY() - y), 0.5 + 1e-12);
    }
}

TEST(PseudoStar, ProfileIsAddedToEveryPlane)
{
    StarSettings settings(1000.0, 2.0, 0.0);
    CPseudoStar star;
    CVelImage frame = Frame(11, 11, 3, 10.0f);
    star.Render(&frame);
    ASSERT_EQ(star.GetX(), 5.0);
    ASSERT_EQ(star.GetY(), 5.0);
    for (int p = 0; p < 3; ++p) {
        // The profile is peak * exp(-r^2 / sigma^2), without the usual factor 2. With sigma 2,
        // pixel (7, 7) has r^2 = 4 + 4 = 8 and gets exp(-8 / 4).
        EXPECT_EQ(Sample(frame, 5, 5, p), 1010.0f);
        EXPECT_EQ(Sample(frame, 6, 5, p), static_cast<float>(10.0 + 1000.0 * std::exp(-1.0 / 4.0)));
        EXPECT_EQ(Sample(frame, 5, 4, p), static_cast<float>(10.0 + 1000.0 * std::exp(-1.0 / 4.0)));
        EXPECT_EQ(Sample(frame, 7, 7, p), static_cast<float>(10.0 + 1000.0 * std::exp(-8.0 / 4.0)));
    }
}

TEST(PseudoStar, MoveShiftsTheStarUntilTheNextReload)
{
    StarSettings settings(100.0, 1.0, 0.0);
    CPseudoStar star;
    star.Render(nullptr);  // never drawn: nothing to draw into, nothing moves
    EXPECT_EQ(star.GetX(), 0.0);

    CVelImage frame = Frame(11, 11, 1, 0.0f);
    star.Render(&frame);
    star.Move(1.5, -1.0);
    star.Render(nullptr);  // the last image again; with move 0 the star stays where it was put
    EXPECT_EQ(star.GetX(), 6.5);
    EXPECT_EQ(star.GetY(), 4.0);
    // Render adds to what is there: 100 is left from the first drawing at (5, 5), and the star at
    // (6.5, 4) adds exp(-(1.5^2 + 1^2)).
    EXPECT_EQ(Sample(frame, 5, 5), static_cast<float>(100.0 + 100.0 * std::exp(-2.25 - 1.0)));

    star.Reload();
    star.Render(nullptr);
    EXPECT_EQ(star.GetX(), 5.0);
    EXPECT_EQ(star.GetY(), 5.0);
}

TEST(PseudoStar, ProfileWithoutWidthFallsBackToTheDefault)
{
    StarSettings settings(100.0, 0.0, 0.0);
    CPseudoStar star;
    EXPECT_EQ(star.GetSigma(), CPseudoStar::kDefaultSigmaPixels);
    CVelImage frame = Frame(5, 5, 1, 0.0f);
    star.Render(&frame);
    EXPECT_EQ(Sample(frame, 2, 2), 100.0f);
}

TEST_F(SbigCameraTest, RelayPulsesAndTiltsMoveThePseudoStar)
{
    StarSettings settings(100.0, 1.0, 0.0);
    CPseudoStar star;
    auto camera = OpenCamera(CSbigSimCameraSpec::ST7());
    camera->SetPseudoStar(&star);
    CVelImage frame = Frame(11, 11, 1, 0.0f);
    star.Render(&frame);

    ASSERT_EQ(camera->ActivateRelay(0.5, 0.0, 0.0, 0.25), 1);
    // Both pulses act at 3 px/s: 0.5 s in the first argument gives +1.5 in X, 0.25 s in the fourth
    // gives -0.75 in Y.
    EXPECT_DOUBLE_EQ(star.GetX(), 5.0 + 1.5);
    EXPECT_DOUBLE_EQ(star.GetY(), 5.0 - 0.75);

    // The next guide cycle reloads the star, which undoes the pulse.
    star.Reload();
    star.Render(nullptr);
    EXPECT_EQ(star.GetX(), 5.0);

    camera->SetCameraOption2(1);
    ASSERT_EQ(camera->AOTipTilt(2148, 2048), 1);
    EXPECT_GT(star.GetX(), 5.0);
    EXPECT_EQ(star.GetY(), 5.0);
    // The star is a local of this test, so the camera must let go of the pointer.
    camera->SetPseudoStar(nullptr);
}
