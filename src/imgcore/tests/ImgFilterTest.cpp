/*
 * Tests the neighbourhood filters in two ways: known answers on tiny images, and comparison of the
 * fast rank filters with a per-pixel selection. A filter object is also its own destination, so
 * Destination first copies the source into it and the filter call then reads the separate source.
 * A single bright pixel shows the kernel's shape and weights, and a flat image shows that nothing
 * is added where there is no detail. The first two filter tests cover the estimators and the
 * mirrored work image; the last two run random images with ties, edges and partial rectangles.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <random>

#include "FilterWindow.h"
#include "ImgFilter.h"
#include "ImgFilterBlur.h"
#include "ImgFilterMisc.h"
#include "ImgFilterSharp.h"
#include "ImgFilterSpecial.h"
#include "ImgTestUtil.h"

namespace {

// The filter object begins with the source's samples and size. Pixels outside a rectangle
// therefore keep source values, which the comparison tests at the end rely on.
template <typename Op>
Op Destination(const CVelImage& source)
{
    Op op;
    op.CopyImage(source);
    return op;
}

// The bright pixel sits at (w / 2, h / 2), the exact centre for the odd sizes used here, and the
// rest is 0, so an output sample shows one kernel weight times the value.
CVelImage Delta(int w, int h, float value = 100.0f)
{
    CVelImage image = MakeFlat(w, h, 0.0f);
    image.SetPixelGrayRaw(w / 2, h / 2, value, 0);
    return image;
}

}  // namespace

TEST(ImgFilter, EstimatorsOnKnownNeighbourhoods)
{
    // 3 x 3 image 1..9: centre 5.
    CImgFilter img = Destination<CImgFilter>(MakeImage(3, 3, {1, 2, 3, 4, 5, 6, 7, 8, 9}));
    double plain = -1.0;
    EXPECT_FLOAT_EQ(img.GetMeanRaw(1, 1, 1, 1.0, 0), 5.0f);
    const float* rows[5];
    // The pointers address column 1 of their rows, not the row starts: the row form reads
    // neighbours at offsets from the pixel's own column. Type 1 needs three rows; five is the size
    // for type 2.
    for (int i = 0; i < 3; ++i) rows[i] = img.GetImageAdr(1, i, 0, 1, nullptr);
    EXPECT_FLOAT_EQ(img.GetMeanRaw(rows, 1, 1, 0.0, &plain), 5.0f) << "weight 0 returns the centre";
    EXPECT_DOUBLE_EQ(plain, 5.0);
    // Eight times the centre less its eight neighbours is 40 - 40 = 0, because an even slope
    // cancels.
    EXPECT_FLOAT_EQ(img.GetLaplacianRaw(rows, 1, 1, 0), 0.0f + std::fabs(8 * 5.0f - 40.0f));

    // Column 0 of type 0 reads the right neighbour twice.
    CImgFilter row = Destination<CImgFilter>(MakeImage(3, 3, {0, 0, 0, 1, 2, 30, 0, 0, 0}));
    // Type 0 is the cross of centre, left, right, up and down. Mirroring turns column -1 into
    // column 1, so the sum is 5 and the mean 1; repeating the edge sample would give 0.8.
    EXPECT_FLOAT_EQ(row.GetMeanRaw(0, 1, 0, 1.0, 0), (1 + 2 + 2 + 0 + 0) / 5.0f);

    // Type 2 median: the 11th smallest of 21.
    std::vector<float> v(25);
    for (int i = 0; i < 25; ++i) v[i] = static_cast<float>(i);
    CImgFilter five = Destination<CImgFilter>(MakeImage(5, 5, v));
    // The 5 x 5 shape without its corners has 21 positions. The corners hold 0, 4, 20 and 24, two
    // below and two above the middle, so 12 stays the median.
    EXPECT_FLOAT_EQ(five.GetMedianRaw(2, 2, 2, 0), 12.0f);
}

TEST(ImgFilter, WorkImageMirrorsBorders)
{
    std::vector<float> v(100);
    for (int i = 0; i < 100; ++i) v[i] = static_cast<float>(i);
    CImgFilter img = Destination<CImgFilter>(MakeImage(10, 10, v));
    // The returned image belongs to the caller. It has a border of two pixels on all sides, so
    // position (x, y) of the source is at (x + 2, y + 2).
    std::unique_ptr<CVelImage> work(img.MakeFilterWork(0, 0));
    ASSERT_TRUE(work);
    EXPECT_EQ(work->GetWidth(), 14);
    EXPECT_EQ(work->GetHeight(), 14);
    EXPECT_FLOAT_EQ(work->GetPixelGrayRaw(0, 0, 0), img.GetPixelGrayRaw(2, 2, 0));
    // Work position 13 is source position 11 and reads 8, which is 2 x 10 - 1 - 11. At the low
    // end, -2 reads 2, a reflection about sample 0 itself, so the two ends use different formulas.
    EXPECT_FLOAT_EQ(work->GetPixelGrayRaw(13, 13, 0), img.GetPixelGrayRaw(8, 8, 0));
    EXPECT_FLOAT_EQ(work->GetPixelGrayRaw(5, 7, 0), img.GetPixelGrayRaw(3, 5, 0));
}

TEST(ImgFilter, UnsharpAndLaplacianFilters)
{
    const CVelImage flat = MakeFlat(6, 5, 40.0f);
    CImgFilter lap = Destination<CImgFilter>(flat);
    lap.SetLevel(0, 10.0, 200.0);
    // The Laplacian of a flat image is 0 and the result is placed on the level minimum, so 10
    // comes out. The level is that of the destination and is set before the call.
    lap.LaplacianFilter(1, &flat, nullptr, 0);
    for (float s : Samples(lap)) EXPECT_FLOAT_EQ(s, 10.0f);

    const CVelImage delta = Delta(7, 7);
    CImgFilter copy = Destination<CImgFilter>(delta);
    copy.UnSharpMask(0.0, 1, 1.0, 0.0, &delta, nullptr, 0);
    EXPECT_EQ(Samples(copy), Samples(delta)) << "amount 0 copies";
    CImgFilter sharp = Destination<CImgFilter>(delta);
    // The 3 x 3 mean at the peak is 100 / 9 = 11.1, so the amount 1 adds 88.9 and the peak becomes
    // 188.9.
    sharp.UnSharpMask(1.0, 1, 1.0, 0.0, &delta, nullptr, 0);
    EXPECT_FLOAT_EQ(sharp.GetPixelGrayRaw(3, 3, 0), 100.0f + (100.0f - 100.0f / 9.0f));
}

TEST(ImgFilterBlur, DeltaThroughKernels)
{
    const CVelImage delta = Delta(9, 9, 90.0f);
    CImgFilterBlur cross = Destination<CImgFilterBlur>(delta);
    // Size 1 averages the five samples of the cross, 90 / 5 = 18, and leaves the diagonal at 0.
    // With size 2 the diagonal receives 90 / 9 = 10.
    cross.MeanFilter(1.0, 1.0, &delta, nullptr, 0);
    EXPECT_NEAR(cross.GetPixelGrayRaw(4, 4, 0), 18.0f, 1e-4);
    EXPECT_NEAR(cross.GetPixelGrayRaw(5, 4, 0), 18.0f, 1e-4);
    EXPECT_NEAR(cross.GetPixelGrayRaw(5, 5, 0), 0.0f, 1e-6);
    CImgFilterBlur square = Destination<CImgFilterBlur>(delta);
    square.MeanFilter(2.0, 1.0, &delta, nullptr, 0);
    EXPECT_NEAR(square.GetPixelGrayRaw(5, 5, 0), 10.0f, 1e-4);
    CImgFilterBlur none = Destination<CImgFilterBlur>(delta);
    // A weight of 0 must give the source back exactly, whatever the size of the kernel.
    none.MeanFilter(2.0, 0.0, &delta, nullptr, 0);
    EXPECT_EQ(Samples(none), Samples(delta));

    CImgFilterBlur gauss = Destination<CImgFilterBlur>(delta);
    gauss.GaussianFilter(1.5, &delta, nullptr, 0);
    double sum = 0.0;
    for (float s : Samples(gauss)) sum += s;
    // The sum is kept only because the peak is far enough from the borders for its whole spread to
    // land inside the image.
    EXPECT_NEAR(sum, 90.0, 1e-3) << "a normalised kernel keeps the flux of a point away from the edges";
    EXPECT_GT(gauss.GetPixelGrayRaw(6, 4, 0), 0.0f) << "sigma 1.5 reaches two pixels";

    // Median of the cross; at the corner only three positions are inside.
    const CVelImage corner = MakeImage(3, 3, {9, 1, 0, 5, 0, 0, 0, 0, 0});
    CImgFilterBlur median = Destination<CImgFilterBlur>(corner);
    median.MedianFilter(1.0, &corner, nullptr, 0);
    // The samples inside are 9, 1 and 5, with 5 in the middle.
    EXPECT_FLOAT_EQ(median.GetPixelGrayRaw(0, 0, 0), 5.0f);
}

TEST(ImgFilterSharp, SharpAndUnsharpKnownAnswers)
{
    const CVelImage delta = Delta(7, 7, 10.0f);
    CImgFilterSharp sharp = Destination<CImgFilterSharp>(delta);
    // The cross kernel is five times the centre less its four neighbours: 5 x 10 = 50 at the peak
    // and 0 - 10 = -10 beside it. Negative results are not cut.
    sharp.SharpFilter(1.0, 1.0, &delta, nullptr, 0);
    EXPECT_FLOAT_EQ(sharp.GetPixelGrayRaw(3, 3, 0), 50.0f);
    EXPECT_FLOAT_EQ(sharp.GetPixelGrayRaw(4, 3, 0), -10.0f);

    const CVelImage flat = MakeFlat(6, 6, 50.0f);
    CImgFilterSharp edge = Destination<CImgFilterSharp>(flat);
    edge.SharpEdgeFilter(2.0, 1.0, &flat, nullptr, 0);
    EXPECT_EQ(Samples(edge), Samples(flat));

    // threshold 0, weight 1: 2c - d; scalar and array forms agree.
    CImgFilterSharp un = Destination<CImgFilterSharp>(delta);
    un.UnSharpMask(1.0, 1.0, 0.0, &delta, nullptr, 0);
    CImgFilterSharp arr = Destination<CImgFilterSharp>(delta);
    // The array form takes its size, weight and threshold through pointers; one element is enough
    // for this one-plane image.
    const double s[1] = {1.0}, w[1] = {1.0}, t[1] = {0.0};
    arr.UnSharpMask(s, w, t, &delta, nullptr, 0);
    EXPECT_EQ(Samples(un), Samples(arr));
    EXPECT_GT(un.GetPixelGrayRaw(3, 3, 0), 10.0f);
    EXPECT_LT(un.GetPixelGrayRaw(4, 3, 0), 0.0f);
}

TEST(ImgFilterMisc, NoiseCutRankAndCustom)
{
    // A hot pixel twice its neighbours: r = 0.5.
    CVelImage hot = MakeFlat(5, 5, 10.0f);
    hot.SetPixelGrayRaw(2, 2, 20.0f, 0);
    // The comparison is strict: r = 0.5 exceeds 0.4 and the pixel falls to 10, but at a threshold
    // of exactly 0.5 it stays 20.
    for (auto [threshold, expected] : {std::pair{0.4, 10.0f}, std::pair{0.5, 20.0f}}) {
        CImgFilterMisc cut = Destination<CImgFilterMisc>(hot);
        cut.NoiseCut(1.0, 0, 0.0, 1, threshold, &hot, nullptr, 0);
        EXPECT_FLOAT_EQ(cut.GetPixelGrayRaw(2, 2, 0), expected) << "threshold " << threshold;
    }
    CVelImage cold = MakeFlat(5, 5, 10.0f);
    cold.SetPixelGrayRaw(2, 2, 1.0f, 0);
    CImgFilterMisc keep = Destination<CImgFilterMisc>(cold);
    // The 1 before the threshold limits the cut to bright pixels. A sample of 1 among tens is far
    // off too, yet it has to stay.
    keep.NoiseCut(1.0, 0, 0.0, 1, 0.1, &cold, nullptr, 0);
    EXPECT_FLOAT_EQ(keep.GetPixelGrayRaw(2, 2, 0), 1.0f) << "hot only leaves a dark sample";

    EXPECT_EQ(CImgFilterMisc::GetMinMaxFilterNmax(1.0), 5);
    // The number counts the pixels whose distance is at most the radius. Diagonals are 1.41 away,
    // so 1.5 takes them in and gives 9; radius 2 adds the four pixels two steps along the axes,
    // 13.
    EXPECT_EQ(CImgFilterMisc::GetMinMaxFilterNmax(1.5), 9);
    EXPECT_EQ(CImgFilterMisc::GetMinMaxFilterNmax(2.0), 13);
    CImgFilterMisc erode = Destination<CImgFilterMisc>(hot);
    // Ranks count from 0, so 4 of the five cross samples is the largest. (2, 1) touches the hot
    // pixel and takes 20, while the diagonal (1, 1) does not reach it.
    erode.MinMaxFilter(1.0, 4, &hot, nullptr, 0);
    EXPECT_FLOAT_EQ(erode.GetPixelGrayRaw(2, 1, 0), 20.0f) << "dilation reaches the cross";
    EXPECT_FLOAT_EQ(erode.GetPixelGrayRaw(1, 1, 0), 10.0f);
    CImgFilterMisc out = Destination<CImgFilterMisc>(hot);
    // Rank 5 is one past the last of five. The image is then set to 0 instead of keeping the copy
    // of its source.
    out.MinMaxFilter(1.0, 5, &hot, nullptr, 0);
    for (float s : Samples(out)) EXPECT_EQ(s, 0.0f);

    std::vector<double> identity(25, 0.0);
    // Index 12 is 2 x 5 + 2, the middle of a 5 x 5 kernel. The destination starts at 0, so
    // equality proves that edge pixels are written too.
    identity[12] = 1.0;
    CImgFilterMisc custom = Destination<CImgFilterMisc>(MakeFlat(5, 5, 0.0f));
    custom.Custom(2, identity.data(), &hot, nullptr, 0);
    EXPECT_EQ(Samples(custom), Samples(hot));
}

TEST(ImgFilterMisc, BackgroundSmoothAndContour)
{
    CVelImage image = MakeImage(5, 5, std::vector<float>{0, 0, 0, 0, 0, 0, 10, 0, 0, 0, 0, 0, 0, 0, 0,
                                                         0, 0, 0, 200, 0, 0, 0, 0, 0, 0});
    CImgFilterMisc none = Destination<CImgFilterMisc>(image);
    none.BkgSmooth(50.0, 1, 0.0, &image, nullptr, 0);
    EXPECT_EQ(Samples(none), Samples(image));
    CImgFilterMisc full = Destination<CImgFilterMisc>(image);
    // The cross at (1, 1) holds one 10 and four zeros, so its mean is 2. The 200 at (3, 3) is over
    // the level of 50 and is passed through.
    full.BkgSmooth(50.0, 1, 2.0, &image, nullptr, 0);
    EXPECT_FLOAT_EQ(full.GetPixelGrayRaw(1, 1, 0), 2.0f) << "blend 1: the cross mean";
    EXPECT_FLOAT_EQ(full.GetPixelGrayRaw(3, 3, 0), 200.0f) << "above the level";

    const CVelImage flat = MakeFlat(4, 4, 77.0f);
    CImgFilterMisc contour = Destination<CImgFilterMisc>(flat);
    contour.SetLevel(0, 5.0, 105.0);
    // A flat image has no contour, and no contour is shown as the level minimum, 5, not as 0.
    contour.ContourFilter(8, 0, &flat, nullptr, 0);
    for (float s : Samples(contour)) EXPECT_FLOAT_EQ(s, 5.0f);
}

TEST(ImgFilterSpecial, StarSharpAndEnhance)
{
    EXPECT_EQ(CImgFilterSpecial::GetStarSharpFilterNum(1.0), 5);
    EXPECT_EQ(CImgFilterSpecial::GetStarSharpFilterNum(2.0), 13);
    // Cross around (1, 1): values 1, 2, 4, 8, 9.
    const CVelImage image = MakeImage(3, 3, {0, 2, 0, 1, 4, 8, 0, 9, 0});
    CImgFilterSpecial frac = Destination<CImgFilterSpecial>(image);
    // The rank may be a fraction and is interpolated: 1.5 lies halfway between the sorted samples
    // 2 and 4 and gives 3. Rank 4 is the last sample, 9.
    frac.StarSharpFilter(1.0, 1.5, 0.0, 0, &image, nullptr, 0);
    EXPECT_FLOAT_EQ(frac.GetPixelGrayRaw(1, 1, 0), 3.0f);
    CImgFilterSpecial top = Destination<CImgFilterSpecial>(image);
    top.StarSharpFilter(1.0, 4.0, 0.0, 0, &image, nullptr, 0);
    EXPECT_FLOAT_EQ(top.GetPixelGrayRaw(1, 1, 0), 9.0f);
    const CVelImage star = Delta(7, 7, 50.0f);
    CImgFilterSpecial leave = Destination<CImgFilterSpecial>(star);
    // The smallest sample of the star's cross is 0, and rank 0 asks for it; with 1 as the fourth
    // argument the peak keeps its 50.
    leave.StarSharpFilter(1.0, 0.0, 0.0, 1, &star, nullptr, 0);
    EXPECT_FLOAT_EQ(leave.GetPixelGrayRaw(3, 3, 0), 50.0f);

    CImgFilterSpecial enhance = Destination<CImgFilterSpecial>(star);
    enhance.StarEnhanceFilter(1.0, 0.0, 0.0, &star, nullptr, 0);
    EXPECT_EQ(Samples(enhance), Samples(star)) << "gain 0 copies";
    const CVelImage flat = MakeFlat(6, 6, 30.0f);
    CImgFilterSpecial nothing = Destination<CImgFilterSpecial>(flat);
    // Even with a gain of 2 a flat image must not change, since no pixel stands out from its
    // surroundings.
    nothing.StarEnhanceFilter(1.5, 2.0, 0.01, &flat, nullptr, 0);
    EXPECT_EQ(Samples(nothing), Samples(flat));

    CImgFilterSpecial nebula = Destination<CImgFilterSpecial>(star);
    nebula.NebularSmootherFilter(1.0, 0.1, 1.0, &star, nullptr, 0);
    EXPECT_FLOAT_EQ(nebula.GetPixelGrayRaw(3, 3, 0), 50.0f) << "the star keeps its samples";
}

// The 3 x 3 median filter runs whole rows at a time; every output must be the median that GetMedianRaw
// takes of the same nine samples, edges, thin images, rows longer than one work segment and sub-rectangles
// included. Repeated values are common in real data (saturated stars, a flat sky), so half the samples come
// from a handful of levels.
TEST(ImgFilter, SquareMedianMatchesTheNeighbourhoodMedian)
{
    struct Case {
        int w, h;
        CRect rect;
        bool whole;
    };
    // The fixed seed repeats the same samples on a later run, so a mismatch can be reproduced.
    std::mt19937 rng(12);
    std::uniform_real_distribution<float> value(-50.0f, 50.0f);
    std::uniform_int_distribution<int> level(0, 3);
    // The rectangle is read only when whole is false. The last case ends at the right border, so
    // its columns combine a rectangle with an edge.
    for (const Case& c : {Case{1, 1, {}, true}, Case{2, 3, {}, true}, Case{5, 1, {}, true}, Case{1, 6, {}, true},
                          Case{600, 5, {}, true}, Case{40, 30, CRect(3, 4, 37, 20), false},
                          Case{300, 4, CRect(250, 0, 300, 4), false}}) {
        std::vector<float> samples(static_cast<size_t>(c.w) * c.h);
        // Odd positions get spread values and even ones 0, 10, 20 or 30, which makes ties
        // frequent.
        for (size_t i = 0; i < samples.size(); ++i) samples[i] = i % 2 ? value(rng) : 10.0f * level(rng);
        const CVelImage source = MakeImage(c.w, c.h, samples);
        CImgFilter median = Destination<CImgFilter>(source);
        median.MedianFilter(1, &source, c.whole ? nullptr : &c.rect, 0);
        const CImgFilter reference = Destination<CImgFilter>(source);
        for (int y = 0; y < c.h; ++y)
            for (int x = 0; x < c.w; ++x) {
                const bool inside = c.whole || (x >= c.rect.left && x < c.rect.right && y >= c.rect.top &&
                                                y < c.rect.bottom);
                // A median picks one of the samples and computes nothing, so exact equality is the
                // right test. Outside the rectangle the copied source has to be untouched.
                const float want = inside ? reference.GetMedianRaw(x, y, 1, 0) : source.GetPixelGrayRaw(x, y, 0);
                ASSERT_EQ(median.GetPixelGrayRaw(x, y, 0), want) << c.w << "x" << c.h << " at " << x << "," << y;
            }
    }
}

// The cross, the square and the 5 x 5 disc, as medians and as fixed ranks, take the columns clear of the
// edges eight at a time; every output must be what the per-pixel selection gives, across edges, widths
// that leave partial groups, sub-rectangles, ties, signed zeros and a NaN (which sends its group of
// columns back to the per-pixel selection).
TEST(ImgFilter, RankShapesMatchThePerPixelSelection)
{
    struct Case {
        int w, h;
        CRect rect;
        bool whole;
    };
    std::mt19937 rng(5);
    std::uniform_real_distribution<float> value(-50.0f, 50.0f);
    std::uniform_int_distribution<int> level(0, 3);
    const int counts[3] = {5, 9, 21};
    for (const Case& c : {Case{3, 2, {}, true}, Case{29, 9, {}, true}, Case{64, 6, {}, true},
                          Case{45, 12, CRect(5, 2, 40, 11), false}}) {
        std::vector<float> samples(static_cast<size_t>(c.w) * c.h);
        for (size_t i = 0; i < samples.size(); ++i) samples[i] = i % 2 ? value(rng) : 10.0f * level(rng) - 10.0f;
        // Positions divisible by 14 get -0.0 and the other multiples of 7 get 0.0. Subtracting 10
        // above puts 0 among the four levels as well, so both zeros also meet ordinary ties.
        for (size_t i = 0; i < samples.size(); i += 7) samples[i] = i % 14 ? 0.0f : -0.0f;
        // The 3 x 2 image has only six samples and gets no NaN; the larger ones get a single one
        // just past the middle of the sample array.
        if (samples.size() > 40) samples[samples.size() / 2 + 3] = std::nanf("");
        const CVelImage source = MakeImage(c.w, c.h, samples);
        const CImgFilter reference = Destination<CImgFilter>(source);
        for (int type = 0; type < 3; ++type)
            for (const int rank : {-1, 0, counts[type] / 2 - 1, counts[type] - 1}) {
                CImgFilter out = Destination<CImgFilter>(source);
                if (rank < 0)
                    out.MedianFilter(type, &source, c.whole ? nullptr : &c.rect, 0);
                else
                    out.MinMaxFilter(type, rank, &source, c.whole ? nullptr : &c.rect, 0);
                for (int y = 0; y < c.h; ++y)
                    for (int x = 0; x < c.w; ++x) {
                        const bool inside = c.whole || (x >= c.rect.left && x < c.rect.right && y >= c.rect.top &&
                                                        y < c.rect.bottom);
                        const float* rows[5];
                        const int half = CImgFilter::GetMeanR(type);
                        for (int i = 0; i <= 2 * half; ++i)
                            rows[i] = &samples[static_cast<size_t>(FilterMirror(y - half + i, c.h)) * c.w + x];
                        const float want = !inside ? source.GetPixelGrayRaw(x, y, 0)
                                           : rank < 0 ? reference.GetMedianRaw(rows, x, type)
                                                      : reference.GetMinMaxRaw(rows, x, type, rank);
                        const float got = out.GetPixelGrayRaw(x, y, 0);
                        // The square median has its own row network, which does not order a NaN.
                        bool nan = false;
                        for (int i = 0; i < 3; ++i)
                            for (int d = -1; d <= 1; ++d) nan |= std::isnan(rows[i][std::clamp(x + d, 0, c.w - 1) - x]);
                        if (type == 1 && rank < 0 && nan) continue;
                        // Equality accepts 0.0 for -0.0, so the sign of a zero may differ. A NaN
                        // never equals itself and needs the separate test.
                        ASSERT_TRUE(got == want || (std::isnan(got) && std::isnan(want)))
                            << c.w << "x" << c.h << " type " << type << " rank " << rank << " at " << x << "," << y
                            << ": " << got << " want " << want;
                    }
            }
    }
}
