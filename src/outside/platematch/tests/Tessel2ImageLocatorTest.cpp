/*
 * Checks the plate matcher from its parts up to whole solutions: projection and fits against exact
 * points, star detection on a noisy frame, and Tessel2ImageLocator on rendered fields whose
 * centre, roll and scale are known. The locator tests share one path: a catalogue is made from a
 * fixed seed, the expected centre is moved off by a set offset, stars near it are added, and the
 * rendered image goes in as 16-bit samples. Locate then either fills the getters, which are
 * compared with the field drawn, or throws, and the exception type is the result under test.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>

#include "AngleMath.h"
#include "SyntheticSky.h"
#include "Tessel2Detect.h"
#include "Tessel2Geometry.h"
#include "Tessel2ImageLocator.h"

namespace {

// Separation on the sky in degrees; callers multiply by 3600 to set limits in arcseconds.
double Dist(double ra1, double dec1, double ra2, double dec2)
{
    double d = 0;
    Deg2Point(ra1, dec1, ra2, dec2, &d, nullptr);
    return d;
}

double AngleDiff(double a, double b)
{
    // The remainder lies in -180..180, so 359.99 and 0.01 come out 0.02 apart instead of 359.98.
    return std::fabs(std::remainder(a - b, 360.0));
}

// A matcher loaded the way the image-matching worker loads it: catalogue stars within
// 1.1 x (width + height / 3) of the expected centre, the image as 16-bit samples.
std::unique_ptr<Tessel2ImageLocator> Load(const synth::Field& f, const std::vector<synth::SkyStar>& catalogue,
                                          double hintRa, double hintDec, double fieldW, double fieldH)
{
    auto loc = std::make_unique<Tessel2ImageLocator>();
    // Stars are chosen around the hinted centre, not the true one, so a wrong hint also shifts the
    // star set. A 1 x 1 degree field gives a radius of 1.1 x 4/3, about 1.47 degrees.
    for (const auto& s : catalogue)
        if (Dist(hintRa, hintDec, s.ra, s.dec) <= 1.1 * (fieldW + fieldH / 3)) loc->AddStar(s.ra, s.dec, s.mag);
    const synth::Image img = synth::Render(f, catalogue);
    const std::vector<short> samples = img.Samples();
    loc->SetImage(img.width, img.height, samples.data(), 32768.0, 1.0);
    loc->SetSearchRadius(1.0);
    loc->SetValue2(2);
    return loc;
}

TEST(Tessel2Geometry, ProjectionAndFitsRoundTrip)
{
    // The pairs cover right ascension 0 and both polar regions; the third crosses the north pole,
    // 0.5 degrees down on one side and 0.8 on the other, so its points lie 1.3 degrees apart.
    const double points[][4] = {{10, 20, 10.3, 20.4}, {359.9, -5, 0.4, -5.2}, {120, 89.5, 300, 89.2}, {0, -80, 10, -79}};
    for (const auto& p : points) {
        double xi = 0, eta = 0, ra = 0, dec = 0;
        ASSERT_TRUE(Tessel2Project(p[0], p[1], p[2], p[3], &xi, &eta));
        Tessel2Deproject(p[0], p[1], xi, eta, &ra, &dec);
        EXPECT_LT(Dist(ra, dec, p[2], p[3]), 1e-9) << p[0] << " " << p[1];
    }
    // A similarity (also mirrored) and an affine map are recovered from exact points.
    const std::vector<Tessel2Point> from = {{0, 0}, {100, 0}, {0, 50}, {-30, 80}};
    for (bool mirrored : {false, true}) {
        Tessel2Affine truth;
        const double a = 0.7, s = 1.3;
        truth.a11 = s * std::cos(a);
        // Mirroring negates the second column, which turns the determinant from s * s = 1.69 to
        // -1.69; a fit that ignores the mirrored flag cannot reproduce that.
        truth.a12 = -s * std::sin(a) * (mirrored ? -1 : 1);
        truth.a21 = s * std::sin(a);
        truth.a22 = s * std::cos(a) * (mirrored ? -1 : 1);
        truth.tx = 5;
        truth.ty = -7;
        std::vector<Tessel2Point> to;
        for (const auto& p : from) to.push_back(truth.Apply(p));
        Tessel2Affine fit;
        ASSERT_TRUE(Tessel2FitSimilarity(from, to, mirrored, &fit));
        EXPECT_NEAR(fit.a12, truth.a12, 1e-9);
        EXPECT_NEAR(fit.a22, truth.a22, 1e-9);
        EXPECT_NEAR(fit.ty, truth.ty, 1e-9);
        truth.a12 += 0.2;  // no longer a similarity
        to.clear();
        for (const auto& p : from) to.push_back(truth.Apply(p));
        ASSERT_TRUE(Tessel2FitAffine(from, to, &fit));
        const Tessel2Point back = fit.Inverse().Apply(to[3]);
        EXPECT_NEAR(back.x, from[3].x, 1e-9);
        EXPECT_NEAR(back.y, from[3].y, 1e-9);
    }
    Tessel2Affine map;
    EXPECT_FALSE(Tessel2FitAffine({{0, 0}, {1, 1}, {2, 2}}, {{0, 0}, {1, 1}, {2, 2}}, &map)) << "points on a line";
    EXPECT_FALSE(Tessel2FitSimilarity({{1, 1}, {1, 1}}, {{0, 0}, {1, 1}}, false, &map)) << "points on one spot";
}

TEST(Tessel2Detect, FindsStarsToSubpixelAndDropsEdgeAndHotPixels)
{
    const int w = 200, h = 150;
    std::vector<float> v(static_cast<size_t>(w) * h);
    std::mt19937 rng(3);
    std::normal_distribution<double> noise(0, 10);
    // The background climbs from 1000 to 1099.5 across a row, ten times the noise, while the
    // faintest star peaks only 200 above it.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) v[y * w + x] = static_cast<float>(1000 + 0.5 * x + noise(rng));  // a gradient
    struct Star {
        double x, y, peak;
    };
    // Results are compared by index, so the detector must return the three kept stars in this
    // order, which is that of falling peak. The edge star stands last, out of the loop's reach.
    const Star stars[] = {{50.3, 40.7, 3000}, {120.6, 100.2, 800}, {170.1, 30.5, 200}, {0.4, 70.0, 3000}};
    for (const Star& s : stars)
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                v[y * w + x] += static_cast<float>(s.peak * std::exp(-((x - s.x) * (x - s.x) + (y - s.y) * (y - s.y)) / (2 * 1.1 * 1.1)));
    v[20 * w + 90] += 5000;  // a hot pixel
    const auto found = Tessel2DetectStars(v, w, h, nullptr);
    ASSERT_EQ(found.size(), 3u) << "the star on the edge and the hot pixel are dropped";
    for (int i = 0; i < 3; ++i) {
        EXPECT_NEAR(found[i].x, stars[i].x, 0.1) << i;
        EXPECT_NEAR(found[i].y, stars[i].y, 0.1) << i;
    }
}

TEST(Tessel2ImageLocator, SolvesSyntheticFieldsWithKnownAnswers)
{
    struct Case {
        const char* what;
        double ra, dec, roll, scale;
        bool mirrored;
        double hintOffset, hintScale;  // hint: centre off by degrees, field off by a factor
    };
    const Case cases[] = {
        {"plain", 83.8, -5.4, 0, 1024, false, 0.0, 1.0},
        {"rotated, hint 0.5 deg off", 150.0, 30.0, 123.4, 1024, false, 0.5, 1.0},
        {"across right ascension 0", 0.05, 12.0, 300.0, 1024, false, 0.3, 1.0},
        {"near the north pole", 40.0, 89.6, 45.0, 1024, false, 0.4, 1.0},
        {"south, field size 10 % off", 250.0, -60.0, 200.0, 900, false, 0.2, 1.1},
        {"mirrored", 10.0, 45.0, 75.0, 1024, true, 0.1, 1.0},
    };
    unsigned seed = 100;
    for (const Case& c : cases) {
        synth::Field f;
        // The seed is raised here first, so the field, the catalogue and the offset below use the
        // same new value, 101 for the first case.
        f.ra = c.ra, f.dec = c.dec, f.roll = c.roll, f.scale = c.scale, f.mirrored = c.mirrored, f.seed = ++seed;
        const auto catalogue = synth::MakeCatalogue(c.ra, c.dec, 3.0, 12.0, 300, seed);
        double hRa = c.ra, hDec = c.dec;
        synth::Offset(c.ra, c.dec, c.hintOffset, seed, &hRa, &hDec);
        // Pixels divided by pixels per degree give degrees; hintScale then makes the hinted field
        // wrong on purpose, 1.1 times too large in the south case.
        const double fw = f.width / c.scale * c.hintScale, fh = f.height / c.scale * c.hintScale;
        auto loc = Load(f, catalogue, hRa, hDec, fw, fh);
        // Handedness has to be told: the give-up test below expects a mirrored image to fail when
        // pairing 1 is not set.
        loc->SetPairing(c.mirrored ? 1 : 0);
        try {
            loc->Locate(hRa, hDec, fw, fh);
        } catch (const Tessel2Exception& e) {
            ADD_FAILURE() << c.what << ": " << e.what();
            continue;
        }
        EXPECT_LT(Dist(loc->GetFoundRa(), loc->GetFoundDec(), c.ra, c.dec) * 3600, 1.0) << c.what;
        EXPECT_NEAR(loc->GetScale() / c.scale, 1.0, 1e-3) << c.what;
        EXPECT_LT(AngleDiff(loc->GetRoll(), c.roll), 0.02) << c.what << " roll " << loc->GetRoll();
        // Starting at -1 makes the check for a positive decErr fail if GetErrors leaves it
        // untouched.
        double raErr = -1, decErr = -1;
        loc->GetErrors(&raErr, &decErr);
        EXPECT_GT(decErr, 0) << c.what;
        EXPECT_LT(decErr * 3600, 1.0) << c.what;
        EXPECT_GE(loc->GetMatchedCount(), 50) << c.what;
    }
}

TEST(Tessel2ImageLocator, GivesUpWithTheRightException)
{
    synth::Field f;
    f.ra = 200.0, f.dec = 20.0, f.roll = 30.0, f.seed = 9;
    const auto catalogue = synth::MakeCatalogue(f.ra, f.dec, 3.0, 12.0, 300, 9);
    const auto elsewhere = synth::MakeCatalogue(f.ra, f.dec, 3.0, 12.0, 300, 10);  // same place, other stars

    using Check = std::function<void(Tessel2ImageLocator&)>;
    struct Case {
        const char* what;
        const std::vector<synth::SkyStar>* drawn;  // the image shows these stars
        bool mirrored;
        double searchRadius;
        Check before;
        int expected;  // 0 examination failed, 1 interrupted, 2 either give-up
    };
    const Case cases[] = {
        {"a field from elsewhere", &elsewhere, false, 1.0, nullptr, 2},
        {"a mirrored image without pairing 1", &catalogue, true, 1.0, nullptr, 2},
        {"centre beyond the search radius", &catalogue, false, 0.01, nullptr, 0},
        {"interrupted", &catalogue, false, 1.0, [](Tessel2ImageLocator& l) { l.Interrupt(); }, 1},
        {"no image", &catalogue, false, 1.0, [](Tessel2ImageLocator& l) { l.SetImage(0, 0, nullptr, 0, 1); }, 0},
    };
    for (const Case& c : cases) {
        synth::Field g = f;
        g.mirrored = c.mirrored;
        double hRa = 0, hDec = 0;
        // The same 0.2 degree offset serves all cases: it is inside the search radius of 1.0 but
        // outside the 0.01 of the third case, which must fail although its image matches.
        synth::Offset(f.ra, f.dec, 0.2, 3, &hRa, &hDec);
        auto loc = std::make_unique<Tessel2ImageLocator>();
        for (const auto& s : catalogue)
            if (Dist(hRa, hDec, s.ra, s.dec) <= 1.5) loc->AddStar(s.ra, s.dec, s.mag);
        const synth::Image img = synth::Render(g, *c.drawn);
        const std::vector<short> samples = img.Samples();
        loc->SetImage(img.width, img.height, samples.data(), 32768.0, 1.0);
        loc->SetSearchRadius(c.searchRadius);
        // Runs after the image is loaded and before Locate, so an interrupt raised early must
        // still stop the search, and the empty image replaces the good one.
        if (c.before) c.before(*loc);
        // Stays -1 when Locate returns normally, which no case accepts. 0 and 3 are the two ways
        // of giving up, and expected 2 allows either.
        int got = -1;
        try {
            loc->Locate(hRa, hDec, 1.0, 1.0);
        } catch (const Tessel2InterruptedException&) {
            got = 1;
        } catch (const Tessel2ExaminationFailedException&) {
            got = 0;
        } catch (const Tessel2MaximumRepetitionCountException&) {
            got = 3;
        }
        if (c.expected == 2)
            EXPECT_TRUE(got == 0 || got == 3) << c.what << ": " << got;
        else
            EXPECT_EQ(got, c.expected) << c.what;
    }
}

}  // namespace
