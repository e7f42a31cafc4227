#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "ImgMatching.h"
#include "matching/MatchingProfile.h"
#include "matching/MatchingStars.h"
#include "VelImage.h"

namespace {

struct Place {
    double x, y;
    double amplitude = 4000.0;  // ADU at the profile's highest
};

// A sky of 1000 ADU with noise of 10 on a picture of side px, each star of places drawn by profile (its
// light at r px from its centre, 1 at its highest) times its amplitude, and short cosmic-ray tracks of 1 - 6
// pixels of 500 - 20,000 ADU.
template <typename Profile>
CVelImage Field(int side, const std::vector<Place>& places, Profile profile, int hits, double reach, unsigned seed = 11)
{
    CVelImage image(-32, side, side, 1, 1.0, 0.0, 1, nullptr, nullptr);
    std::mt19937 random(seed);
    std::normal_distribution<double> noise(0.0, 10.0);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x) image.GetRowAdr(y, 0)[x] = static_cast<float>(1000.0 + noise(random));
    for (const Place& p : places)
        for (int y = std::max(0, static_cast<int>(p.y - reach)); y <= std::min(side - 1, static_cast<int>(p.y + reach) + 1); ++y)
            for (int x = std::max(0, static_cast<int>(p.x - reach)); x <= std::min(side - 1, static_cast<int>(p.x + reach) + 1); ++x) {
                // (the pixel's light gathered over its square, 4 x 4 points)
                double light = 0.0;
                for (int k = 0; k < 16; ++k)
                    light += profile(std::hypot(x - 0.375 + 0.25 * (k % 4) - p.x, y - 0.375 + 0.25 * (k / 4) - p.y));
                image.GetRowAdr(y, 0)[x] += static_cast<float>(p.amplitude * light / 16.0);
            }
    for (int i = 0; i < hits; ++i) {
        double x = unit(random) * side, y = unit(random) * side;
        const int length = 1 + static_cast<int>(unit(random) * 6);
        const double a = unit(random) * 2.0 * M_PI, level = 500.0 * std::pow(40.0, unit(random));
        for (int s = 0; s < length; ++s, x += std::cos(a), y += std::sin(a))
            if (x >= 0 && y >= 0 && x < side && y < side) image.GetRowAdr(static_cast<int>(y), 0)[static_cast<int>(x)] += static_cast<float>(level);
    }
    return image;
}

// Places on a grid of step px, each moved by a fraction of a pixel, within margin of the picture's edge.
std::vector<Place> Grid(int side, int step, int margin)
{
    std::vector<Place> places;
    int k = 0;
    for (int y = margin; y < side - margin; y += step)
        for (int x = margin; x < side - margin; x += step, ++k)
            places.push_back({x + 0.13 * (k % 7), y + 0.11 * (k % 9), 400.0 * (1 + k % 10)});
    return places;
}

}  // namespace

// Out-of-focus stars (rings of 6 - 12 px radius) are measured wide and found on blocks of their width,
// the cosmic hits beside them not widening the profile, and a frame of them moved by a fraction of a
// pixel is placed within a tenth of a pixel of its place; stars in focus (gaussian, FWHM 2 - 4.5 px) stay
// on the picture's own pixels.
TEST(MatchingProfile, StarsOfAnyWidthAreFoundOnTheirOwnProfileAndHitsAreNot)
{
    const std::vector<Place> places = Grid(600, 60, 40);
    constexpr double kDx = 5.4, kDy = -3.7;
    std::vector<Place> moved;
    for (const Place& p : places) moved.push_back({p.x - kDx, p.y - kDy, p.amplitude});
    for (const double outer : {6.0, 9.0, 12.0}) {
        const double inner = 0.45 * outer, soft = 1.0;
        const auto ring = [&](double r) { return 0.5 * (std::erf((r - inner) / soft) - std::erf((r - outer) / soft)); };
        const CVelImage ref = Field(600, places, ring, 150, outer + 4.0, 11);
        const matching::StarProfile profile = matching::MeasureProfile(ref, 0, matching::NoiseOf(ref, 0));
        EXPECT_GE(profile.bin, 2) << "rings of " << outer << " px, measured " << profile.size;
        const CVelImage frame = Field(600, moved, ring, 150, outer + 4.0, 12);
        double x = 0.0, y = 0.0;
        MatchOutcome why = MatchOutcome::kNotPlaced;
        ASSERT_EQ(CImgMatching::Match(ref, &frame, x, y, 20, 1, nullptr, &why), 1) << "rings of " << outer << " px";
        EXPECT_LE(std::hypot(x - kDx, y - kDy), 0.1) << "rings of " << outer << " px: placed at " << x << ", " << y;
    }
    for (const double fwhm : {2.0, 3.0, 4.5}) {
        const double sigma = fwhm / 2.3548;
        const CVelImage image = Field(600, places, [&](double r) { return std::exp(-r * r / (2.0 * sigma * sigma)); }, 150,
                                      5.0 * sigma + 1.0, 11);
        EXPECT_EQ(matching::MeasureProfile(image, 0, matching::NoiseOf(image, 0)).bin, 1) << "FWHM " << fwhm;
    }
}

// A frame turned up to a degree about its centre is checked against the reference's stars whose places it
// moves by up to 9 px at its corners (far beyond the few pixels where each is first looked for): its turn
// and its shift at its centre are found, and the stars agree.
TEST(MatchingProfile, AFrameTurnedUpToADegreeIsFoundTurnedByItsStars)
{
    constexpr int kSide = 1100;
    const std::vector<Place> places = Grid(kSide, 90, 30);
    const double sigma = 3.0 / 2.3548;
    std::vector<matching::PointStar> stars;
    for (const Place& p : places) stars.push_back({p.x, p.y, 4000.0, false, 0.02, sigma});
    for (const double degrees : {-1.0, -0.4, 0.75}) {
        const double turn = degrees * M_PI / 180.0, c = std::cos(turn), s = std::sin(turn), centre = kSide / 2.0;
        std::vector<Place> turned;
        for (const Place& p : places) {
            const double qx = p.x - centre, qy = p.y - centre;
            turned.push_back({centre + c * qx - s * qy, centre + s * qx + c * qy, p.amplitude});
        }
        const CVelImage frame = Field(kSide, turned, [&](double r) { return std::exp(-r * r / (2.0 * sigma * sigma)); }, 0,
                                      5.0 * sigma + 1.0);
        const std::vector<unsigned char> none;
        const matching::StarPicture picture{frame, 0, matching::NoiseOf(frame, 0), none};
        const matching::StarCheck check = matching::CheckStars(stars, picture, 0.0, 0.0, 1.0);
        EXPECT_TRUE(matching::Agree(check, false)) << degrees << " degrees: " << check.agreeing << " of " << check.compared;
        EXPECT_NEAR(check.turn, turn, 2e-4) << degrees << " degrees";
        // (the shift and the turn are fitted as a small turn's, to a few hundredths of a pixel at a degree)
        EXPECT_LE(std::hypot(check.dx, check.dy), 0.1) << degrees << " degrees";
    }
}

// Stars in one corner of a frame tell its turn little: an unturned frame of them (each seed its own noise)
// is fitted by its shift alone, placed at its centre within a few hundredths of a pixel, not by a turn of
// their scatter carried 700 px to the centre; a frame of them truly turned a fiftieth of a degree, a tenth
// or a whole one keeps its turn and its centre's shift.
TEST(MatchingProfile, StarsInOneCornerTellATurnOnlyWhereTheFrameIsTurned)
{
    constexpr int kSide = 1400;
    std::vector<Place> places;
    int k = 0;
    for (int y = 1000; y < 1340; y += 40)
        for (int x = 1000; x < 1340; x += 40, ++k) places.push_back({x + 0.13 * (k % 7), y + 0.11 * (k % 9), 600.0 * (1 + k % 5)});
    const double sigma = 2.6 / 2.3548;
    std::vector<matching::PointStar> stars;
    for (const Place& p : places) stars.push_back({p.x, p.y, p.amplitude, false, 0.03, sigma});
    const auto gaussian = [&](double r) { return std::exp(-r * r / (2.0 * sigma * sigma)); };
    for (const double degrees : {0.0, 0.02, 0.1, -1.0})
        for (unsigned seed = 21; seed <= (degrees == 0.0 ? 28u : 22u); ++seed) {
            const double turn = degrees * M_PI / 180.0, c = std::cos(turn), s = std::sin(turn), centre = (kSide - 1) / 2.0;
            std::vector<Place> turned;
            for (const Place& p : places) {
                const double qx = p.x - centre, qy = p.y - centre;
                turned.push_back({centre + c * qx - s * qy, centre + s * qx + c * qy, p.amplitude});
            }
            const CVelImage frame = Field(kSide, turned, gaussian, 0, 5.0 * sigma + 1.0, seed);
            const std::vector<unsigned char> none;
            const matching::StarPicture picture{frame, 0, matching::NoiseOf(frame, 0), none};
            const matching::StarCheck check = matching::CheckStars(stars, picture, 0.0, 0.0, 1.0);
            const std::string what = std::to_string(degrees) + " degrees, seed " + std::to_string(seed);
            EXPECT_TRUE(matching::Agree(check, false)) << what << ": " << check.agreeing << " of " << check.compared;
            if (degrees == 0.0) {
                EXPECT_EQ(check.turn, 0.0) << what;
            } else {
                EXPECT_NEAR(check.turn, turn, 0.1 * std::fabs(turn)) << what;
            }
            // (a turn fitted as a small turn's, to a few hundredths of a pixel at a degree, as above)
            EXPECT_LE(std::hypot(check.dx, check.dy), degrees == 0.0 ? 0.05 : 0.1) << what << ": " << check.dx << ", " << check.dy;
        }
}
