#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "SimStarSky.h"

namespace {

struct PointingReset {
    ~PointingReset()
    {
        SimSkySetPointing(nullptr);
        SimSkySetFlat(false);
    }
};

}  // namespace

TEST(SimStarSky, StarsAreTheSameEveryTimeAndLieInTheCap)
{
    const auto a = SimSkyStars(56.75, 24.1, 1.0, 12.0);
    const auto b = SimSkyStars(56.75, 24.1, 1.0, 12.0);
    ASSERT_EQ(a.size(), b.size());
    ASSERT_GT(a.size(), 200u) << "a one-degree field holds enough stars to be matched";
    for (size_t i = 0; i < a.size(); ++i) {
        EXPECT_EQ(a[i].ra, b[i].ra);
        EXPECT_LE(a[i].mag, 12.0);
        double xi = 0, eta = 0;
        ASSERT_TRUE(SimSkyProject(56.75, 24.1, a[i].ra, a[i].dec, &xi, &eta));
        EXPECT_LE(std::hypot(xi, eta), 1.02);
    }
    EXPECT_TRUE(std::is_sorted(a.begin(), a.end(), [](auto& x, auto& y) { return x.mag < y.mag; }));
    // Across zero right ascension and at the pole the cells wrap without gaps or doubles.
    for (const auto& [ra, dec] : {std::pair{0.2, 10.0}, std::pair{359.8, -30.0}, std::pair{120.0, 89.7}}) {
        const auto s = SimSkyStars(ra, dec, 0.5, 13.0);
        EXPECT_GT(s.size(), 300u) << ra << " " << dec;
    }
}

TEST(SimStarSky, ProjectionRoundTrips)
{
    for (const auto& [ra0, dec0] : {std::pair{10.0, 0.0}, std::pair{350.0, 60.0}, std::pair{200.0, -89.0}}) {
        double ra = 0, dec = 0, xi = 0, eta = 0;
        SimSkyDeproject(ra0, dec0, 0.3, -0.2, &ra, &dec);
        ASSERT_TRUE(SimSkyProject(ra0, dec0, ra, dec, &xi, &eta));
        EXPECT_NEAR(xi, 0.3, 1e-9);
        EXPECT_NEAR(eta, -0.2, 1e-9);
    }
}

TEST(SimStarSky, FrameDrawsStarsWhereTheCatalogueSaysWithBinningAndDark)
{
    SimSkyPointing p;
    p.raDeg = 83.8;
    p.decDeg = -5.4;
    p.focalMm = 1000.0;
    const double pixel[2] = {9.0, 9.0};
    SimSkyLook look;
    look.noise = 0.0;
    CSimSkyFrame frame;
    frame.Prepare(p, 512, 512, pixel, 1.0, look, 1);
    ASSERT_FALSE(frame.Stars().empty());
    // The brightest placed star well inside the chip shows as a local peak at its place.
    auto inside = [](const CSimSkyFrame::Placed& s) { return s.x > 20 && s.y > 20 && s.x < 490 && s.y < 490; };
    const CSimSkyFrame::Placed* best = nullptr;
    for (const auto& s : frame.Stars())
        if (inside(s) && (!best || s.peak > best->peak)) best = &s;
    ASSERT_NE(best, nullptr);
    std::vector<std::uint16_t> img(512 * 512);
    frame.Render(0, 0, 512, 512, 1, false, img.data());
    const int cx = static_cast<int>(std::lround(best->x)), cy = static_cast<int>(std::lround(best->y));
    EXPECT_GT(img[cy * 512 + cx], look.background + 0.5 * std::min(best->peak, 60000.0));
    // 2 x 2 binning sums the four pixels; a sub-window gives the same samples as the full frame.
    std::vector<std::uint16_t> binned(256 * 256);
    frame.Render(0, 0, 256, 256, 2, false, binned.data());
    const int bx = cx / 2, by = cy / 2;
    const double sum = double(img[2 * by * 512 + 2 * bx]) + img[2 * by * 512 + 2 * bx + 1] + img[(2 * by + 1) * 512 + 2 * bx] +
                       img[(2 * by + 1) * 512 + 2 * bx + 1];
    EXPECT_NEAR(binned[by * 256 + bx], std::min(sum, 65535.0), 4.0);
    std::vector<std::uint16_t> part(20 * 10);
    frame.Render(cx - 10, cy - 5, cx + 10, cy + 5, 1, false, part.data());
    EXPECT_EQ(part[5 * 20 + 10], img[cy * 512 + cx]);
    // A dark frame is background only.
    std::vector<std::uint16_t> dark(512);
    frame.RenderRow(cy, 0, 512, 1, true, dark.data());
    EXPECT_TRUE(std::all_of(dark.begin(), dark.end(), [&](auto v) { return v == look.background; }));
}

TEST(SimStarSky, ActiveOnlyWithAPointingAndWithoutTheFlatSwitch)
{
    PointingReset reset;
    EXPECT_FALSE(SimSkyActive(nullptr));
    SimSkyPointing p;
    p.raDeg = 10;
    SimSkySetPointing(&p);
    SimSkyPointing got;
    EXPECT_TRUE(SimSkyActive(&got));
    EXPECT_EQ(got.raDeg, 10);
    SimSkySetFlat(true);
    EXPECT_FALSE(SimSkyActive(nullptr));
    EXPECT_TRUE(SimSkyGetPointing(nullptr));
}

// A star out of focus spreads the same light wider: its peak falls with the square of the width, and the
// light summed over the star stays.
TEST(SimStarSky, WiderSeeingLowersThePeakAndKeepsTheLight)
{
    SimSkyPointing p;
    p.raDeg = 83.8;
    p.decDeg = -5.4;
    p.focalMm = 1000.0;
    const double pixel[2] = {9.0, 9.0};
    auto brightest = [&](double seeing) {
        SimSkyLook look;
        look.noise = 0.0;
        look.seeingArcsec = seeing;
        CSimSkyFrame frame;
        frame.Prepare(p, 512, 512, pixel, 0.01, look, 1);
        const CSimSkyFrame::Placed* best = nullptr;
        for (const auto& s : frame.Stars())
            if (s.x > 40 && s.y > 40 && s.x < 470 && s.y < 470 && (!best || s.peak > best->peak)) best = &s;
        EXPECT_NE(best, nullptr);
        return best ? best->peak : 0.0;
    };
    const double sharp = brightest(3.0), wide = brightest(6.0);
    ASSERT_GT(sharp, 0.0);
    EXPECT_NEAR(wide / sharp, 0.25, 0.01);
}
