#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "Registry.h"
#include "SimStarSky.h"
#include "Tessel2Detect.h"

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
    // A dark frame is the bias only.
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

namespace {

// A frame of the simulated sky as a camera reads it: 512 x 512 pixels of 9 um at 800 mm, around M42.
struct SkyShot {
    std::vector<std::uint16_t> samples;
    std::vector<float> values;
    int width = 512, height = 512;

    SkyShot(double exposureSec, bool dark, const SimSkyLook& look, unsigned seed = 7)
    {
        SimSkyPointing p;
        p.raDeg = 83.8;
        p.decDeg = -5.4;
        p.focalMm = 800.0;
        const double pixel[2] = {9.0, 9.0};
        CSimSkyFrame frame;
        frame.Prepare(p, width, height, pixel, exposureSec, look, seed);
        samples.resize(static_cast<size_t>(width) * height);
        frame.Render(0, 0, width, height, 1, dark, samples.data());
        values.assign(samples.begin(), samples.end());
    }
    int Stars() const { return static_cast<int>(Tessel2DetectStars(values, width, height, nullptr).size()); }
    double Median() const
    {
        std::vector<float> v = values;
        std::nth_element(v.begin(), v.begin() + v.size() / 2, v.end());
        return v[v.size() / 2];
    }
    // The spread of the samples about their median, from the median absolute deviation (stars do not move it).
    double Spread() const
    {
        const double m = Median();
        std::vector<float> d;
        for (float v : values) d.push_back(static_cast<float>(std::abs(v - m)));
        std::nth_element(d.begin(), d.begin() + d.size() / 2, d.end());
        return 1.4826 * d[d.size() / 2];
    }
    std::uint16_t Brightest() const { return *std::max_element(samples.begin(), samples.end()); }
};

struct SimSkySettingsReset {
    ~SimSkySettingsReset() { CRegistry::DeleteSection(1, kSimSkySection); }
};

}  // namespace

// The night sky's background and its noise grow with the exposure; the bias and the read noise do not. Lights
// of a second (focus) and of a minute show their stars, a dark none.
TEST(SimStarSky, BackgroundAndNoiseFollowTheExposureAndDarksHaveNoStars)
{
    const SimSkyLook look;
    struct Case {
        double seconds;
        bool dark;
    };
    for (const Case c : {Case{1.0, false}, Case{2.0, false}, Case{60.0, false}, Case{60.0, true}, Case{1.0, true}}) {
        SCOPED_TRACE(std::to_string(c.seconds) + (c.dark ? " s dark" : " s light"));
        const SkyShot shot(c.seconds, c.dark, look);
        const double light = c.dark ? 0.0 : look.skyPerSecond * c.seconds;
        EXPECT_NEAR(shot.Median(), look.background + light, 1.0 + 0.1 * std::sqrt(light + 36.0));
        EXPECT_NEAR(shot.Spread(), std::sqrt(look.noise * look.noise + light), 0.15 * std::sqrt(look.noise * look.noise + light));
        if (c.dark) EXPECT_EQ(shot.Stars(), 0);
        else EXPECT_GE(shot.Stars(), 5);
    }
}

// With the flat panel lit (the settings file, as a user switches the panel on) the chip sees an even field:
// no star, the panel's light over the exposure, the light's own noise.
TEST(SimStarSky, FlatPanelGivesAnEvenFieldWithoutStars)
{
    SimSkySettingsReset reset;
    ASSERT_TRUE(CRegistry::Write(kSimSkySection, "FlatPanel", 1));
    const SimSkyLook look = SimSkyGetLook();
    ASSERT_TRUE(look.flatPanel);
    const SkyShot flat(2.0, false, look);
    EXPECT_EQ(flat.Stars(), 0);
    const double level = look.background + 2.0 * look.panelPerSecond;
    EXPECT_NEAR(flat.Median(), level, 3.0);
    EXPECT_LT(flat.Brightest(), level + 8.0 * std::sqrt(2.0 * look.panelPerSecond + 36.0)) << "nothing stands out";
    ASSERT_TRUE(CRegistry::Write(kSimSkySection, "FlatPanel", 0));
    EXPECT_GE(SkyShot(2.0, false, SimSkyGetLook()).Stars(), 5) << "the panel off, the stars are back";
}

// A focus run as a user makes it: the focuser's blur written into the settings file between frames short
// enough for the field's stars not to saturate (0.1 s on M42, whose Trapezium fills the chip's middle), the
// view zoomed onto the middle of the chip. Every frame shows stars, none saturates, and the brightest sample
// is highest at best focus, inside the run. This holds on the built-in minimum and on the converted
// catalogue alike.
TEST(SimStarSky, FocusRunPeaksAtBestFocusWithStarsInEveryFrame)
{
    SimSkySettingsReset reset;
    const double defocus[] = {12.0, 8.0, 5.0, 2.0, 0.0, 2.0, 5.0, 8.0, 12.0};
    std::vector<int> brightest;
    for (double d : defocus) {
        ASSERT_TRUE(CRegistry::Write(kSimSkySection, "Defocus", d));
        const SimSkyLook look = SimSkyGetLook();
        ASSERT_EQ(look.defocusArcsec, d);
        const SkyShot shot(0.1, false, look, static_cast<unsigned>(brightest.size() + 1));
        EXPECT_GE(shot.Stars(), 5) << "defocus " << d;
        EXPECT_LT(shot.Brightest(), 65535) << "defocus " << d << ": a saturated star shows no focus";
        std::uint16_t peak = 0;
        for (int y = 192; y < 320; ++y)
            for (int x = 192; x < 320; ++x) peak = std::max(peak, shot.samples[static_cast<size_t>(y) * 512 + x]);
        EXPECT_LT(peak, 65535) << "defocus " << d;
        brightest.push_back(static_cast<int>(peak - shot.Median()));
    }
    std::string trace;
    for (int b : brightest) trace += std::to_string(b) + " ";
    SCOPED_TRACE(trace);
    const auto best = std::max_element(brightest.begin(), brightest.end()) - brightest.begin();
    EXPECT_GT(best, 0);
    EXPECT_LT(best, static_cast<long>(brightest.size()) - 1);
    EXPECT_LT(brightest.front(), 0.5 * brightest[static_cast<size_t>(best)]);
    EXPECT_LT(brightest.back(), 0.5 * brightest[static_cast<size_t>(best)]);
    // Seeing from the settings widens the stars the same way.
    ASSERT_TRUE(CRegistry::Write(kSimSkySection, "Seeing", 5.5));
    EXPECT_EQ(SimSkyGetLook().seeingArcsec, 5.5);
}
