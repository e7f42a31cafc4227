#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <random>
#include <thread>
#include <vector>

#include "ImgCrop.h"
#include "ImgMatching.h"
#include "ImgTestUtil.h"
#include "RawSky.h"

namespace {

// A smooth field with a few gaussian stars, so the squared difference has one clear minimum.
CVelImage StarField(int width, int height, double shiftX = 0.0, double shiftY = 0.0)
{
    CVelImage image = MakeFlat(width, height, 0);
    const double stars[][3] = {{30, 20, 500}, {70, 45, 300}, {52, 60, 800}, {20, 70, 400}, {85, 15, 600}};
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            double v = 100.0;
            for (const auto& s : stars) {
                const double dx = x - s[0] - shiftX, dy = y - s[1] - shiftY;
                v += s[2] * std::exp(-(dx * dx + dy * dy) / 8.0);
            }
            image.SetPixelGrayRaw(x, y, static_cast<float>(v), 0);
        }
    return image;
}

CVelImage Cut(const CVelImage& source, int x, int y, int w, int h)
{
    CImgCrop crop;
    static_cast<CVelImage&>(crop) = source;
    crop.Do(CRect(x, y, x + w, y + h), &source, 0);
    return crop;
}

CImgMatching Reference(const CVelImage& image)
{
    CImgMatching ref;
    static_cast<CVelImage&>(ref) = image;
    return ref;
}

}  // namespace

TEST(ImgMatching, FindsACutOutTemplateFromTheGuessOrByTheNeighbourStep)
{
    const CImgMatching ref = Reference(StarField(100, 90));
    const CVelImage templ = Cut(ref, 40, 25, 40, 40);
    const double gains[1] = {1.0};
    EXPECT_EQ(ref.CalcValue(&templ, 40, 25, gains), 0.0);
    struct Case {
        double gx, gy;
    };
    for (const Case c : {Case{40, 25}, Case{41, 26}, Case{35, 30}}) {
        double x = c.gx, y = c.gy;
        CImgMatching r = ref;
        ASSERT_EQ(r.Do(&templ, x, y, 20, 0, 0), 1);
        EXPECT_EQ(x, 40);
        EXPECT_EQ(y, 25);
    }
}

TEST(ImgMatching, SubpixelRefinementFollowsAFractionalShift)
{
    CImgMatching ref = Reference(StarField(100, 90));
    // The template holds the field moved by -0.3 px in x, so it lies at x + 0.3 on the reference.
    const CVelImage moved = StarField(100, 90, -0.3, 0.0);
    const CVelImage templ = Cut(moved, 40, 25, 40, 40);
    double x = 40, y = 25;
    ASSERT_EQ(ref.Do(&templ, x, y, 8, 1, 0), 1);
    EXPECT_NEAR(x, 40.3, 0.1001);
    EXPECT_NEAR(y, 25.0, 0.1001);
}

TEST(ImgMatching, NoOverlapLeavesTheGuessAndBrightnessIsScaledAway)
{
    CImgMatching ref = Reference(StarField(100, 90));
    const CVelImage templ = Cut(ref, 40, 25, 20, 20);
    double x = 500, y = 500;
    EXPECT_EQ(ref.Do(&templ, x, y, 10, 1, 0), 0);
    EXPECT_EQ(x, 500);
    EXPECT_EQ(y, 500);

    // A pattern of period 10: a 20 x 20 cut has the whole image's mean, so the gain is exactly 1 / 2.
    CVelImage pattern = MakeFlat(40, 40, 0);
    for (int yy = 0; yy < 40; ++yy)
        for (int xx = 0; xx < 40; ++xx) {
            const int dx = xx % 10 - 5, dy = yy % 10 - 4;
            pattern.SetPixelGrayRaw(xx, yy, static_cast<float>(100 + 500 * std::exp(-(dx * dx + dy * dy) / 4.0)), 0);
        }
    CVelImage bright = Cut(pattern, 10, 10, 20, 20);
    for (int yy = 0; yy < 20; ++yy)
        for (int xx = 0; xx < 20; ++xx) bright.SetPixelGrayRaw(xx, yy, 2 * bright.GetPixelGrayRaw(xx, yy, 0), 0);
    CImgMatching same = Reference(pattern);
    double bx = 11, by = 9;
    ASSERT_EQ(same.Do(&bright, bx, by, 4, 0, 0), 1);
    EXPECT_EQ(bx, 10);
    EXPECT_EQ(by, 10);
}

// Stars about a pixel wide on a noisy sky with a gradient and a nebula, all of them moved so that a template made
// with (shiftX, shiftY) lies at (shiftX, shiftY) on the one made with (0, 0). The noise differs with the seed.
CVelImage SharpSky(int width, int height, int shiftX, int shiftY, unsigned seed, int planes = 1)
{
    CVelImage image = MakeFlat(width, height, 0, planes);
    // (a generator whose sequences for two seeds do not line up, or the noise alone would match at 0, 0)
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> noise(-10, 10);
    const int stars[][3] = {{30, 20, 900}, {70, 45, 500}, {52, 60, 1500}, {20, 70, 700}, {95, 80, 1100}};
    for (int p = 0; p < planes; ++p)
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                // a faint nebula a few tens of pixels wide under the stars
                const double nx = x - 60 + shiftX, ny = y - 50 + shiftY;
                double v = 1000.0 + 0.5 * (x + shiftX) + 0.25 * (y + shiftY) + static_cast<double>(noise(random)) +
                           2000.0 * std::exp(-(nx * nx + ny * ny) / 200.0);
                for (const auto& s : stars) {
                    const double dx = x - s[0] + shiftX, dy = y - s[1] + shiftY;
                    v += s[2] * (1.0 + 0.3 * p) * std::exp(-(dx * dx + dy * dy) / 0.4);
                }
                image.SetPixelGrayRaw(x, y, static_cast<float>(v), p);
            }
    return image;
}

TEST(ImgMatching, FramesWithinTheSquareAreFoundAndFramesBeyondItAreNoMatch)
{
    // Every whole offset of the square is tried (a sharp star dips the difference only within a pixel of
    // its place). The search reaches half the gap either way and looks one offset further: a frame at the
    // reach is found, one in that ring only at its true place, a best beyond it means the frame lies
    // further than the search reaches.
    const CVelImage base = SharpSky(120, 100, 0, 0, 1);
    struct Case {
        int dx, dy;  // where the template lies on the reference
        int maxGap;
        bool found;
    };
    for (const Case c : {Case{0, 0, 10, true}, Case{2, -2, 10, true}, Case{-3, 1, 10, true}, Case{4, 4, 10, true},
                         Case{-4, 3, 10, true}, Case{-5, 5, 10, true}, Case{5, 0, 10, true}, Case{6, 0, 10, false},
                         Case{-2, -6, 10, false}, Case{8, -2, 10, false}, Case{-16, 9, 10, false},
                         Case{-16, 9, 40, true}, Case{19, -19, 40, true}, Case{20, 3, 40, true},
                         Case{21, 3, 40, false}, Case{1, 0, 2, true}, Case{2, 0, 2, false}, Case{0, 0, 2, true},
                         Case{0, 0, 0, true}, Case{1, 0, 0, false}}) {
        const CVelImage templ = SharpSky(120, 100, c.dx, c.dy, 7);
        CImgMatching ref = Reference(base);
        double x = 0, y = 0;
        const int placed = ref.Do(&templ, x, y, c.maxGap, 1, 0);
        // a frame in the ring a pixel beyond the reach: at its true place or not at all
        if (std::max(std::abs(c.dx), std::abs(c.dy)) == c.maxGap / 2 + 1 && placed) {
            EXPECT_NEAR(x, c.dx, 0.15) << c.dx << "," << c.dy << " " << c.maxGap;
            EXPECT_NEAR(y, c.dy, 0.15) << c.dx << "," << c.dy << " " << c.maxGap;
            continue;
        }
        ASSERT_EQ(placed, c.found ? 1 : 0) << c.dx << "," << c.dy << " " << c.maxGap << " at " << x << "," << y;
        // found: the whole offset, refined by at most a fraction; not found: the guess as it was
        EXPECT_NEAR(x, c.found ? c.dx : 0, 0.31) << c.dx << "," << c.dy << " " << c.maxGap;
        EXPECT_NEAR(y, c.found ? c.dy : 0, 0.31) << c.dx << "," << c.dy << " " << c.maxGap;
    }
}

TEST(ImgMatching, TheSquareByTransformsChoosesWhatTheOneByOneSearchChooses)
{
    // Grey and colour skies, templates cut smaller or as large as the reference, squares partly off the
    // picture, and a featureless template whose values lie within the transforms' rounding of each other.
    struct Case {
        int dx, dy, cutX, cutY, cutW, cutH, x0, y0, x1, y1, planes;
    };
    CVelImage flat = MakeFlat(40, 30, 0);
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 40; ++x) flat.SetPixelGrayRaw(x, y, 500.0f, 0);
    for (const Case c : {Case{0, 0, 0, 0, 120, 100, -5, -5, 5, 5, 1}, Case{3, -7, 0, 0, 120, 100, -20, -20, 20, 20, 1},
                         Case{-13, 6, 0, 0, 120, 100, -40, -8, 30, 25, 1}, Case{2, 1, 25, 15, 50, 40, 0, 0, 60, 50, 1},
                         Case{0, 0, 10, 10, 100, 80, -30, -30, 30, 30, 1},
                         Case{-4, 5, 0, 0, 120, 100, -10, -10, 10, 10, 3}}) {
        const CVelImage sky = SharpSky(120, 100, c.dx, c.dy, 7, c.planes);
        const CVelImage templ = c.cutW == 120 ? sky : Cut(sky, c.cutX, c.cutY, c.cutW, c.cutH);
        const CImgMatching ref = Reference(SharpSky(120, 100, 0, 0, 1, c.planes));
        const double gains[3] = {1.02, 0.97, 1.0};
        int ex = 0, ey = 0, fx = 0, fy = 0;
        const double one = ref.FindWhole(&templ, c.x0, c.y0, c.x1, c.y1, gains, ex, ey, true);
        const double all = ref.FindWhole(&templ, c.x0, c.y0, c.x1, c.y1, gains, fx, fy, false);
        EXPECT_EQ(fx, ex) << c.dx << "," << c.dy;
        EXPECT_EQ(fy, ey) << c.dx << "," << c.dy;
        EXPECT_EQ(all, one) << c.dx << "," << c.dy;
        EXPECT_EQ(ex, c.dx + (c.cutW != 120 ? c.cutX : 0)) << c.dx << "," << c.dy;
    }
    // Pictures wide and high enough to be cut into tiles (three by two, and three by one: an odd count),
    // with squares around the guess and off to one side; every offset's estimate lies within the
    // transforms' rounding of its exact value.
    // A colour pair, and a template cut smaller than the reference, are tiled too.
    struct Tiled {
        int width, height, dx, dy, x0, y0, x1, y1, planes = 1, cut = 0;
    };
    for (const Tiled c : {Tiled{600, 450, 7, -5, -12, -12, 12, 12}, Tiled{600, 450, -9, 4, -25, -3, 0, 17},
                          Tiled{600, 250, 3, 11, -12, -2, 14, 14}, Tiled{520, 300, -4, 6, -8, -8, 8, 8, 3},
                          Tiled{600, 450, 2, -3, 30, 40, 50, 60, 1, 40}}) {
        const CVelImage sky = SharpSky(c.width, c.height, c.dx, c.dy, 7, c.planes);
        const CVelImage templ = c.cut ? Cut(sky, c.cut, c.cut + 10, c.width - 2 * c.cut, c.height - 2 * c.cut - 20) : sky;
        const CImgMatching ref = Reference(SharpSky(c.width, c.height, 0, 0, 1, c.planes));
        const double gains[3] = {1.01, 0.98, 1.0};
        int ex = 0, ey = 0, fx = 0, fy = 0;
        std::vector<double> estimated, exact;
        const double one = ref.FindWhole(&templ, c.x0, c.y0, c.x1, c.y1, gains, ex, ey, true, &exact);
        const double all = ref.FindWhole(&templ, c.x0, c.y0, c.x1, c.y1, gains, fx, fy, false, &estimated);
        EXPECT_EQ(fx, ex) << c.width << "x" << c.height;
        EXPECT_EQ(fy, ey) << c.width << "x" << c.height;
        EXPECT_EQ(all, one) << c.width << "x" << c.height;
        EXPECT_EQ(ex, c.dx + c.cut) << c.width << "x" << c.height;
        EXPECT_EQ(ey, c.dy + (c.cut ? c.cut + 10 : 0)) << c.width << "x" << c.height;
        ASSERT_EQ(estimated.size(), exact.size());
        for (size_t k = 0; k < exact.size(); ++k)
            ASSERT_NEAR(estimated[k], exact[k], 1e-4 * exact[k]) << c.width << "x" << c.height << " offset " << k;
    }
    // A square reaching past the picture on every side (offsets without overlap never win), and the
    // featureless template.
    const CImgMatching small = Reference(Cut(SharpSky(120, 100, 0, 0, 1), 15, 10, 50, 40));
    const CVelImage part = Cut(SharpSky(120, 100, 3, -2, 7), 20, 20, 30, 24);
    for (const CVelImage* templ : {static_cast<const CVelImage*>(&part), static_cast<const CVelImage*>(&flat)}) {
        const double gains[1] = {templ == &flat ? 2.0 : 1.0};
        int ex = 0, ey = 0, fx = 0, fy = 0;
        EXPECT_EQ(small.FindWhole(templ, -70, -60, 70, 60, gains, fx, fy, false),
                  small.FindWhole(templ, -70, -60, 70, 60, gains, ex, ey, true));
        EXPECT_EQ(fx, ex);
        EXPECT_EQ(fy, ey);
    }
    // The same reference changed in place between two searches (a night's frames are all matched to
    // one reference, whose transform is kept): the second search sees the new picture.
    CImgMatching changing = Reference(SharpSky(120, 100, 0, 0, 1));
    const CVelImage moved = SharpSky(120, 100, 6, -4, 7);
    const double gains[1] = {1.0};
    for (const int shift : {0, 5}) {
        if (shift) {
            const CVelImage sky = SharpSky(120, 100, -shift, 2, 1);
            for (int y = 0; y < 100; ++y)
                for (int x = 0; x < 120; ++x) changing.SetPixelGrayRaw(x, y, sky.GetPixelGrayRaw(x, y, 0), 0);
        }
        int ex = 0, ey = 0, fx = 0, fy = 0;
        EXPECT_EQ(changing.FindWhole(&moved, -20, -20, 20, 20, gains, fx, fy, false),
                  changing.FindWhole(&moved, -20, -20, 20, 20, gains, ex, ey, true));
        EXPECT_EQ(fx, ex) << shift;
        EXPECT_EQ(fy, ey) << shift;
        EXPECT_EQ(fx, 6 + shift) << shift;
        EXPECT_EQ(fy, shift ? -6 : -4) << shift;
        // The whole match as well, alone and through a run's reference made of the picture as it is now.
        for (const bool run : {false, true}) {
            double x = 0.0, y = 0.0;
            const CMatchingReference reference(changing);
            ASSERT_EQ(run ? CImgMatching::Match(reference, &moved, x, y, 40, 0, nullptr) : changing.Do(&moved, x, y, 40, 0, 0), 1)
                << shift;
            EXPECT_EQ(x, 6 + shift) << shift << run;
            EXPECT_EQ(y, shift ? -6 : -4) << shift << run;
        }
    }
}

// A run that keeps its reference as it is (a stack's base) reads it once: each later match takes its sums
// and transforms from the first and lands where a match alone lands, frame after frame.
TEST(ImgMatching, ARunsReferenceMatchesAsOneReadAnew)
{
    CImgMatching ref = Reference(SharpSky(160, 120, 0, 0, 1));
    std::vector<CVelImage> frames;
    for (const auto& [dx, dy] : {std::pair{4, -3}, std::pair{-7, 2}, std::pair{1, 6}})
        frames.push_back(SharpSky(160, 120, dx, dy, 7 + dx));
    std::vector<std::pair<double, double>> anew;
    for (const CVelImage& frame : frames) {
        double x = 0.0, y = 0.0;
        CImgMatching copy(ref);
        ASSERT_EQ(copy.Do(&frame, x, y, 20, 1, 0), 1);
        anew.emplace_back(x, y);
    }
    const CMatchingReference reference(ref);
    for (int round = 0; round < 2; ++round)
        for (size_t k = 0; k < frames.size(); ++k) {
            double x = 0.0, y = 0.0;
            ASSERT_EQ(CImgMatching::Match(reference, &frames[k], x, y, 20, 1, nullptr), 1);
            EXPECT_EQ(x, anew[k].first) << k << " round " << round;
            EXPECT_EQ(y, anew[k].second) << k << " round " << round;
        }
}

// Threads matching onto one run's reference at once (as a stack's threads do) find every frame where a
// match alone finds it; frames wide enough to be matched in tiles.
TEST(ImgMatching, ThreadsMatchingOntoARunsReferenceFindWhatOneMatchAloneFinds)
{
    const CVelImage ref = SharpSky(420, 300, 0, 0, 1);
    std::vector<CVelImage> frames;
    for (const auto& [dx, dy] : {std::pair{4, -3}, std::pair{-17, 12}, std::pair{11, 16}, std::pair{-2, -19}})
        frames.push_back(SharpSky(420, 300, dx, dy, 7 + dx));
    std::vector<std::pair<double, double>> alone;
    for (const CVelImage& frame : frames) {
        double x = 0.0, y = 0.0;
        ASSERT_EQ(CImgMatching::Match(ref, &frame, x, y, 40, 1, nullptr), 1);
        alone.emplace_back(x, y);
    }
    const CMatchingReference reference(ref);
    std::vector<std::vector<std::pair<double, double>>> found(4);
    std::vector<std::thread> threads;
    for (auto& places : found)
        threads.emplace_back([&] {
            for (int round = 0; round < 2; ++round)
                for (const CVelImage& frame : frames) {
                    double x = 0.0, y = 0.0;
                    CImgMatching::Match(reference, &frame, x, y, 40, 1, nullptr);
                    places.emplace_back(x, y);
                }
        });
    for (std::thread& t : threads) t.join();
    for (const auto& places : found) {
        ASSERT_EQ(places.size(), 2 * frames.size());
        for (size_t k = 0; k < places.size(); ++k) EXPECT_EQ(places[k], alone[k % frames.size()]) << k;
    }
}

TEST(ImgMatching, TheFractionalStepsChooseWhatEvaluatingEachOffsetChooses)
{
    // The refinement's values come from sums made once per whole-pixel cell; the offset it ends on is
    // the one that the value of every listed offset, each evaluated on its own, leads to.
    struct Case {
        double shiftX, shiftY;  // the template's sky moved by a fraction
        int cutX, cutY, cutW, cutH, planes;
    };
    for (const Case c : {Case{-0.3, 0.2, 0, 0, 120, 100, 1}, Case{0.45, -0.35, 20, 15, 70, 60, 1},
                         Case{0.1, 0.6, 0, 0, 120, 100, 3}, Case{0.0, 0.0, 10, 10, 60, 50, 1}}) {
        CVelImage sky = MakeFlat(120, 100, 0, c.planes);
        for (int p = 0; p < c.planes; ++p)
            for (int y = 0; y < 100; ++y)
                for (int x = 0; x < 120; ++x) {
                    const double u = x + c.shiftX - 2, v = y + c.shiftY + 1;
                    const double nx = u - 60, ny = v - 50, sx = u - 40, sy = v - 30;
                    sky.SetPixelGrayRaw(x, y, static_cast<float>(1000 + 0.5 * u + (1 + p) * 2000 * std::exp(-(nx * nx + ny * ny) / 200.0) +
                                                                  900 * std::exp(-(sx * sx + sy * sy) / 3.0)),
                                        p);
                }
        const CVelImage templ = c.cutW == 120 ? sky : Cut(sky, c.cutX, c.cutY, c.cutW, c.cutH);
        CVelImage base = MakeFlat(120, 100, 0, c.planes);
        for (int p = 0; p < c.planes; ++p)
            for (int y = 0; y < 100; ++y)
                for (int x = 0; x < 120; ++x) {
                    const double nx = x - 60, ny = y - 50, sx = x - 40, sy = y - 30;
                    base.SetPixelGrayRaw(x, y, static_cast<float>(1000 + 0.5 * x + (1 + p) * 2000 * std::exp(-(nx * nx + ny * ny) / 200.0) +
                                                                  900 * std::exp(-(sx * sx + sy * sy) / 3.0)),
                                         p);
                }
        CImgMatching ref = Reference(base);
        const int gx = c.cutW == 120 ? 0 : c.cutX, gy = c.cutW == 120 ? 0 : c.cutY;  // the guess
        double x = gx, y = gy;
        // (a cut scaled by the whole pictures' means need not lie where its sky does: its stars may say
        // so and leave it out; a whole frame is placed)
        const int placed = ref.Do(&templ, x, y, 20, 1, 0);
        if (c.cutW == 120) {
            ASSERT_EQ(placed, 1);
        }
        if (!placed) continue;

        // the same steps, every offset evaluated on its own
        double gains[3] = {1.0, 1.0, 1.0};
        for (int p = 0; p < (c.planes == 3 ? 3 : 1); ++p) gains[p] = ref.GetAvrGrayRaw(p) / templ.GetAvrGrayRaw(p);
        int wx = 0, wy = 0;
        double best = ref.FindWhole(&templ, gx - 10, gy - 10, gx + 10, gy + 10, gains, wx, wy, true);
        double bx = wx, by = wy;
        for (const double step : {0.3, 0.1}) {
            const double cx = bx, cy = by;
            for (int oy = -2; oy <= 2; ++oy)
                for (int ox = -2; ox <= 2; ++ox) {
                    if (!ox && !oy) continue;
                    const double v = ref.CalcValue(&templ, cx + ox * step, cy + oy * step, gains);
                    if (v < best) {
                        best = v;
                        bx = cx + ox * step;
                        by = cy + oy * step;
                    }
                }
        }
        EXPECT_NEAR(x, bx, 1e-9) << c.shiftX << "," << c.shiftY;
        EXPECT_NEAR(y, by, 1e-9) << c.shiftX << "," << c.shiftY;
        // and, for a whole frame, near where its sky lies (a cut scaled by the whole pictures' means need not be)
        if (c.cutW == 120) {
            EXPECT_NEAR(x, c.shiftX - 2, 0.11);
            EXPECT_NEAR(y, c.shiftY + 1, 0.11);
        }
    }
}

// Calibrated frames share the calibration's own noise (the same dark taken from each), which dips the
// difference a little at no shift whatever the pointing. A frame whose stars lie further off than the
// square is no match there; within the square its stars are found.
TEST(ImgMatching, AFrameWhoseStarsLieBeyondTheSquareIsNoMatchAtTheSharedPatternsPlace)
{
    const auto frame = [](int shiftX, int shiftY, unsigned seed, double brightness = 1.0, double sky = 10.0,
                          double common = 10.0) {
        CVelImage image = MakeFlat(200, 150, 0, 1);
        std::mt19937 own(seed), shared(5), place(3);
        std::normal_distribution<double> noise(0.0, sky), pattern(0.0, common);
        std::uniform_real_distribution<double> at(0.0, 1.0);
        std::vector<std::array<double, 3>> stars;
        for (int i = 0; i < 40; ++i) stars.push_back({at(place) * 200, at(place) * 150, 300 + 3000 * at(place)});
        for (int y = 0; y < 150; ++y)
            for (int x = 0; x < 200; ++x) {
                double v = 800.0 + noise(own) + pattern(shared);
                for (const auto& s : stars) {
                    const double dx = x - s[0] + shiftX, dy = y - s[1] + shiftY;
                    if (dx * dx + dy * dy < 40) v += brightness * s[2] * std::exp(-(dx * dx + dy * dy) / 2.5);
                }
                image.SetPixelGrayRaw(x, y, static_cast<float>(v), 0);
            }
        return image;
    };
    // Faint stars in a noisy sky dip the difference by a few per cent only: not enough to place the frame
    // within a tenth of a pixel or two. It is left out, or placed there.
    {
        const CVelImage faint = frame(0, 0, 1, 0.05, 25.0, 0.0), moved = frame(3, -2, 11, 0.05, 25.0, 0.0);
        CImgMatching ref = Reference(faint);
        double x = 0, y = 0;
        if (ref.Do(&moved, x, y, 10, 1, 0)) {
            EXPECT_NEAR(x, 3, 0.15) << "faint stars";
            EXPECT_NEAR(y, -2, 0.15) << "faint stars";
        }
    }
    const CVelImage base = frame(0, 0, 1);
    struct Case {
        int dx, dy, maxGap;
        bool found;
    };
    for (const Case c : {Case{3, -2, 10, true}, Case{0, 0, 10, true}, Case{0, 12, 10, false}, Case{12, 12, 10, false},
                         Case{-16, 0, 10, false}, Case{16, 8, 50, true}, Case{-7, 12, 50, true}}) {
        const CVelImage templ = frame(c.dx, c.dy, 11);
        CImgMatching ref = Reference(base);
        double x = 0, y = 0;
        ASSERT_EQ(ref.Do(&templ, x, y, c.maxGap, 1, 0), c.found ? 1 : 0) << c.dx << "," << c.dy << " at " << x << "," << y;
        EXPECT_NEAR(x, c.found ? c.dx : 0, 0.31) << c.dx << "," << c.dy;
        EXPECT_NEAR(y, c.found ? c.dy : 0, 0.31) << c.dx << "," << c.dy;
    }
}

namespace {

// A raw frame of the sky as the camera gave it, as the reference or the template of a match.
CImgMatching RawFrame(const RawSky& sky, double dx, double dy, unsigned seed)
{
    return Reference(sky.Image(dx, dy, seed));
}

}  // namespace

// Uncalibrated frames share the chip's own pattern at the same chip places: hot pixels, a bad column, the
// amplifier's glow. Where their own pixels meet (no shift at all) the pattern dips the difference too;
// that dip never places a frame. Frames whose stars lie beyond the square (10 wide: 5 either way) are
// no match; frames within it are placed at their stars.
TEST(ImgMatching, AFixedPatternTheFramesShareDoesNotDecideTheMatch)
{
    struct Pattern {
        const char* name;
        int hot;
        double level;
        double column, glow;
    };
    const Pattern patterns[] = {{"clean", 0, 0.0, 0.0, 0.0},
                                {"1050 hot pixels of 300", 1050, 300.0, 0.0, 0.0},
                                {"1050 hot pixels of 1000", 1050, 1000.0, 0.0, 0.0},
                                {"105 hot pixels of 2000", 105, 2000.0, 0.0, 0.0},
                                {"10 hot pixels of 5000", 10, 5000.0, 0.0, 0.0},
                                {"a bad column", 0, 0.0, 1000.0, 0.0},
                                {"hot pixels, a bad column and glow", 105, 2000.0, 300.0, 3000.0}};
    struct Frame {
        double dx, dy;
        bool found;
    };
    const Frame frames[] = {{-12.6, 9.2, false}, {15.8, -15.3, false}, {13.0, 17.0, false}, {-21.0, 12.0, false},
                            {3.4, -2.2, true},   {0.3, 0.2, true}};
    for (const Pattern& p : patterns) {
        RawSky sky;
        sky.hotPixels = p.hot;
        sky.hotLevel = p.level;
        sky.badColumn = 500;
        sky.badColumnLevel = p.column;
        sky.glowLevel = p.glow;
        const CImgMatching ref = RawFrame(sky, 0.0, 0.0, 1);
        unsigned seed = 2;
        for (const Frame& f : frames) {
            const CImgMatching templ = RawFrame(sky, f.dx, f.dy, seed++);
            double x = 0.0, y = 0.0;
            EXPECT_EQ(CImgMatching::Match(ref, &templ, x, y, 10, 1, nullptr), f.found ? 1 : 0)
                << p.name << ": " << f.dx << "," << f.dy << " placed at " << x << "," << y;
            EXPECT_NEAR(x, f.found ? f.dx : 0.0, 0.15) << p.name << ": " << f.dx << "," << f.dy;
            EXPECT_NEAR(y, f.found ? f.dy : 0.0, 0.15) << p.name << ": " << f.dx << "," << f.dy;
        }
    }
}

// The square reaches half the gap either way, 5 pixels for 10: frames up to that far off are placed at
// their stars; one in the ring a pixel further is placed only at its true place or left out, and one
// beyond the ring is no match. The whole offset chosen is the one every offset evaluated on its own gives.
TEST(ImgMatching, FramesUpToTheReachArePlacedAndFurtherOnesAreNot)
{
    const RawSky sky;
    const CImgMatching ref = RawFrame(sky, 0.0, 0.0, 1);
    enum Where { kWithin, kRing, kBeyond };
    struct Frame {
        double dx, dy;
        Where where;
        bool found;  // (within the reach)
    };
    unsigned seed = 2;
    for (const Frame f : {Frame{4.4, 0.0, kWithin, true}, Frame{0.0, -4.6, kWithin, true}, Frame{4.9, -4.9, kWithin, true},
                          Frame{-4.6, 4.4, kWithin, true}, Frame{5.6, 0.0, kRing, false}, Frame{-2.0, 5.6, kRing, false},
                          Frame{6.6, 0.0, kBeyond, false}, Frame{-1.0, -7.3, kBeyond, false}}) {
        const CImgMatching templ = RawFrame(sky, f.dx, f.dy, seed++);
        double x = 0.0, y = 0.0;
        const int placed = CImgMatching::Match(ref, &templ, x, y, 10, 1, nullptr);
        if (f.where == kRing && placed) {
            EXPECT_NEAR(x, f.dx, 0.15) << f.dx << "," << f.dy;
            EXPECT_NEAR(y, f.dy, 0.15) << f.dx << "," << f.dy;
            continue;
        }
        ASSERT_EQ(placed, f.found ? 1 : 0) << f.dx << "," << f.dy << " at " << x << "," << y;
        EXPECT_NEAR(x, f.found ? f.dx : 0.0, 0.15) << f.dx << "," << f.dy;
        EXPECT_NEAR(y, f.found ? f.dy : 0.0, 0.15) << f.dx << "," << f.dy;
        if (!f.found) continue;
        const double gains[1] = {ref.GetAvrGrayRaw(0) / templ.GetAvrGrayRaw(0)};
        int ex = 0, ey = 0;
        ref.FindWhole(&templ, -6, -6, 6, 6, gains, ex, ey, true);
        double wx = 0.0, wy = 0.0;
        ASSERT_EQ(CImgMatching::Match(ref, &templ, wx, wy, 10, 0, nullptr), 1);
        EXPECT_EQ(wx, ex) << f.dx << "," << f.dy;
        EXPECT_EQ(wy, ey) << f.dx << "," << f.dy;
    }
}

namespace {

// A picture without enough point stars: the Moon's limb across it, a banded planet, or a nebula's glows,
// with two faint stars; each frame's own sky slope (ADU/px, in the sky's coordinates).
RawSky LightSky(int kind, double slopeX, double slopeY)
{
    RawSky s;
    s.width = 512;
    s.height = 448;
    s.stars = 2;
    s.faintest = 60.0;
    s.brightest = 200.0;
    s.saturated = 0;
    s.field = 7 + static_cast<unsigned>(kind);
    s.gradientX = slopeX;
    s.gradientY = slopeY;
    if (kind == 0) {
        s.moonRadius = 1349.0;
        s.moonLevel = 12000.0;
        s.moonX = s.width / 2.0 + 1349.0 - 90.0;
        s.moonY = s.height / 2.0 + 60.0;
    } else if (kind == 1) {
        s.planetRadius = 24.0;
        s.planetLevel = 9000.0;
        s.planetBands = 4;
        s.planetX = 230.0;
        s.planetY = 250.0;
    } else {
        for (const RawSky::Glow& g : {RawSky::Glow{200, 180, 900, 40, 12, 0.4}, RawSky::Glow{320, 260, 500, 25, 8, 1.9},
                                      RawSky::Glow{270, 150, 1400, 14, 5, 2.6}, RawSky::Glow{150, 300, 700, 30, 10, 1.1}})
            s.glows.push_back(g);
    }
    return s;
}

}  // namespace

// A Moon, planet or nebula frame whose sky differs from the reference's by a slope (of up to 0.1 ADU/px,
// as any two frames of a night do) is placed where its light lies, and an unmoved copy with its own noise
// is placed at (0, 0) whatever the gap.
TEST(ImgMatching, PicturesPlacedByTheirLightAreComparedWithTheReferencesSky)
{
    const char* kinds[] = {"Moon", "planet", "nebula"};
    const double shifts[][2] = {{10.0, -8.0}, {3.5, 2.2}, {-20.3, 14.1}};
    const double slopes[][2] = {{0.1, 0.0}, {-0.06, 0.08}, {0.0, -0.1}};
    for (int kind = 0; kind < 3; ++kind) {
        const CVelImage ref = LightSky(kind, 0.0, 0.0).Image(0.0, 0.0, 11);
        for (int i = 0; i < 3; ++i) {
            const CVelImage frame = LightSky(kind, slopes[i][0], slopes[i][1]).Image(shifts[i][0], shifts[i][1], 12 + i);
            double x = 0.0, y = 0.0;
            MatchOutcome why = MatchOutcome::kPlaced;
            ASSERT_TRUE(CImgMatching::Match(ref, &frame, x, y, 50, 1, nullptr, &why))
                << kinds[kind] << " moved " << shifts[i][0] << ", " << shifts[i][1] << ": " << static_cast<int>(why);
            // (the light of these pictures places them to a few hundredths of a pixel)
            EXPECT_LT(std::hypot(x - shifts[i][0], y - shifts[i][1]), 0.15) << kinds[kind] << ": " << x << ", " << y;
        }
        const CVelImage copy = LightSky(kind, 0.0, 0.0).Image(0.0, 0.0, 21);
        for (const int gap : {0, 2, 10, 50}) {
            double x = 0.0, y = 0.0;
            ASSERT_TRUE(CImgMatching::Match(ref, &copy, x, y, gap, 1, nullptr)) << kinds[kind] << " unmoved, gap " << gap;
            EXPECT_LT(std::hypot(x, y), 0.15) << kinds[kind] << " unmoved, gap " << gap << ": " << x << ", " << y;
        }
    }
}
