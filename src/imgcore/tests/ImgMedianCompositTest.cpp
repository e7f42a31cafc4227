#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>

#include "ImgMedianComposit.h"
#include "ImgRowBand.h"
#include "ImgTestUtil.h"

namespace {

// Runs a whole stack: every row stores every image with its shift, then Calc.
void Stack(CVelImage& target, const std::vector<const CVelImage*>& images, const std::vector<double>& dx = {})
{
    CImgMedianComposit median(&target);
    for (int y = 0; y < target.GetHeight(); ++y) {
        for (size_t i = 0; i < images.size(); ++i) median.Store(images[i], y, dx.empty() ? 0.0 : dx[i], 0.0, 0.0);
        median.Calc();
        EXPECT_EQ(median.GetCount(), 0);
    }
}

}  // namespace

TEST(ImgMedianComposit, OddAndEvenCountsTakeTheMiddleOrUpperMiddle)
{
    const CVelImage i1 = MakeImage(2, 1, {1, 1}), i5 = MakeImage(2, 1, {5, 2}), i3 = MakeImage(2, 1, {3, 3});
    const CVelImage i4 = MakeImage(2, 1, {4, 4});
    CVelImage target = MakeFlat(2, 1, -1);
    Stack(target, {&i1, &i5, &i3});
    EXPECT_EQ(Samples(target), (std::vector<float>{3, 2}));
    Stack(target, {&i4, &i1, &i3, &i5});
    EXPECT_EQ(Samples(target), (std::vector<float>{4, 3}));
}

TEST(ImgMedianComposit, UncoveredPixelsAreLeftOut)
{
    // The first image moved left by five covers nothing; the second moved right by one misses column 0.
    const CVelImage a = MakeImage(3, 1, {10, 10, 10}), b = MakeImage(3, 1, {20, 20, 20});
    CVelImage target = MakeFlat(3, 1, -1);
    Stack(target, {&a, &b}, {-5.0, 1.0});
    EXPECT_EQ(Samples(target), (std::vector<float>{0, 20, 20}));
}

TEST(ImgMedianComposit, MoreThanTenImagesAndColourPlanes)
{
    std::vector<CVelImage> images;
    for (int i = 0; i < 13; ++i) images.push_back(MakeImage(1, 1, {static_cast<float>(i), 100.0f - i, 7}, 3));
    std::vector<const CVelImage*> ptrs;
    for (const auto& im : images) ptrs.push_back(&im);
    CVelImage target = MakeFlat(1, 1, 0, 3);
    Stack(target, ptrs);
    EXPECT_EQ(Samples(target), (std::vector<float>{6, 94, 7}));
}

TEST(ImgMedianComposit, RowsNeverProcessedKeepTheirSamples)
{
    const CVelImage a = MakeFlat(2, 3, 5);
    CVelImage target = MakeFlat(2, 3, -1);
    {
        CImgMedianComposit median(&target);
        median.Store(&a, 1, 0, 0, 0);
        median.Calc();
    }
    EXPECT_EQ(Samples(target), (std::vector<float>{-1, -1, 5, 5, -1, -1}));
}

// Stacks going down the rows are worked out in blocks of rows, eight pixels at a time for up to 32
// images; every pixel must still be the median a per-pixel selection over GetPixelGrayRaw gives, for
// shallow and deep stacks, NaN and infinite samples, rows given out of order, and images moved between rows.
TEST(ImgMedianComposit, BlocksMatchThePerPixelSelection)
{
    const int w = 37, h = 41;
    std::mt19937 rng(9);
    std::uniform_int_distribution<int> level(0, 30);  // many ties
    std::vector<CVelImage> frames;
    for (int i = 0; i < 40; ++i) {
        std::vector<float> v(static_cast<size_t>(w) * h);
        for (auto& s : v) s = static_cast<float>(level(rng));
        if (i == 2) v[5 * w + 7] = std::nanf("");
        if (i == 0) v[9 * w + 12] = INFINITY;  // frame 0 is read on whole samples: no blend with its neighbours
        frames.push_back(MakeImage(w, h, v));
        frames.back().SetDefaultCenter();
    }
    // Frame i is moved by (shift(i, row), 0.2 i) and turned by 0.7 i degrees; with moving set, frame 0
    // moves further from row 20 on.
    auto shift = [](int i, int row, bool moving) { return 0.35 * i - 3.0 + (moving && i == 0 && row >= 20 ? 1.5 : 0.0); };
    struct Case {
        int frames;
        bool reversed, moving;
    };
    for (const Case c : {Case{1, false, false}, Case{3, false, false}, Case{16, false, false}, Case{16, true, false},
                         Case{16, false, true}, Case{40, false, false}}) {
        CVelImage target = MakeFlat(w, h, -1);
        {
            CImgMedianComposit median(&target);
            for (int k = 0; k < h; ++k) {
                const int y = c.reversed ? h - 1 - k : k;
                for (int i = 0; i < c.frames; ++i) median.Store(&frames[i], y, shift(i, y, c.moving), 0.2 * i, 0.7 * i);
                median.Calc();
            }
        }
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                std::vector<double> s;
                for (int i = 0; i < c.frames; ++i) {
                    const double a = 0.7 * i * 0.017453292522222223;
                    int outside = 1;
                    const float v = frames[i].GetPixelGrayRaw(x, y, shift(i, y, c.moving), 0.2 * i, std::sin(a),
                                                              std::cos(a), 1.0, 0, 0.0f, 0, &outside);
                    if (!outside) s.push_back(v);
                }
                float want = 0.0f;
                if (!s.empty()) {
                    std::nth_element(s.begin(), s.begin() + s.size() / 2, s.end());
                    want = static_cast<float>(s[s.size() / 2]);
                }
                const float got = target.GetPixelGrayRaw(x, y, 0);
                ASSERT_TRUE(got == want || (std::isnan(got) && std::isnan(want)))
                    << c.frames << " frames at " << x << "," << y << ": " << got << " want " << want;
            }
    }
}

namespace {

// A w x h image of one or three planes: a slope, a star and fixed noise; one NaN when asked.
CVelImage BandFixture(int w, int h, int planes, unsigned seed, bool nan)
{
    std::mt19937 random(seed);
    std::uniform_real_distribution<float> noise(-40.0f, 40.0f);
    std::vector<float> samples;
    for (int p = 0; p < planes; ++p)
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                samples.push_back(1000.0f + 3.0f * x + 5.0f * y + 100.0f * p + noise(random) +
                                  8000.0f * std::exp(-((x - w / 3.0f) * (x - w / 3.0f) + (y - h / 2.0f) * (y - h / 2.0f)) / 9.0f));
    if (nan) samples[static_cast<size_t>(w) * (h / 2) + 3] = NAN;
    return MakeImage(w, h, samples, planes);
}

// The rows of image first .. last as a band of it.
CImgRowBand BandOf(const CVelImage& image, int first, int last)
{
    CVelImage rows = MakeFlat(image.GetWidth(), last - first + 1, 0.0f, image.GetPlanes());
    for (int p = 0; p < image.GetPlanes(); ++p)
        for (int y = first; y <= last; ++y)
            std::copy_n(image.GetRowAdr(y, p), image.GetWidth(), rows.GetRowAdr(y - first, p));
    CImgRowBand band;
    band.CopyImage(rows);
    band.SetPlace(first, image.GetHeight());
    band.SetStdCtr(image.GetStdCtr());
    return band;
}

}  // namespace

TEST(ImgMedianComposit, BandsOfRowsGiveTheStackOfWholeImages)
{
    // Moved by fractions of a pixel, turned either way about centres of their own, one of another size,
    // one with a NaN, colour and grey.
    struct Place { double dx, dy, angle; CfPoint centre; };
    const Place places[] = {{0.0, 0.0, 0.0, CfPoint(20, 40)},    {0.37, -1.71, 0.0, CfPoint(20, 40)},
                            {2.25, 3.5, 4.0, CfPoint(11.5, 30.25)}, {-1.1, 0.6, -7.5, CfPoint(30, 70)},
                            {5.5, -60.0, 12.0, CfPoint(0, 0)}};
    for (int planes : {1, 3}) {
        std::vector<CVelImage> images;
        for (size_t i = 0; i < std::size(places); ++i) {
            images.push_back(i == 3 ? BandFixture(29, 61, planes, 7u + i, false)
                                    : BandFixture(37, 90, planes, 7u + i, i == 1));
            images.back().SetStdCtr(places[i].centre);
        }
        CVelImage whole = MakeFlat(37, 90, -1.0f, planes);
        {
            CImgMedianComposit median(&whole);
            for (int y = 0; y < whole.GetHeight(); ++y) {
                for (size_t i = 0; i < images.size(); ++i)
                    median.Store(&images[i], y, places[i].dx, places[i].dy, places[i].angle);
                median.Calc();
            }
        }
        for (int bandRows : {1, 7, 33, 90}) {
            SCOPED_TRACE(testing::Message() << "planes " << planes << " band " << bandRows);
            CVelImage banded = MakeFlat(37, 90, -1.0f, planes);
            CImgMedianComposit median(&banded);
            for (int top = 0; top < banded.GetHeight(); top += bandRows) {
                const int bottom = std::min(banded.GetHeight(), top + bandRows) - 1;
                std::vector<CImgRowBand> bands;
                std::vector<size_t> of;
                bands.reserve(images.size());
                for (size_t i = 0; i < images.size(); ++i) {
                    int first = 0, last = 0;
                    if (!CImgRowBand::RowsRead(places[i].dx, places[i].dy, places[i].angle, places[i].centre,
                                               banded.GetWidth(), top, bottom, images[i].GetHeight(), &first, &last))
                        continue;
                    bands.push_back(BandOf(images[i], first, last));
                    of.push_back(i);
                }
                for (int y = top; y <= bottom; ++y) {
                    for (size_t k = 0; k < bands.size(); ++k)
                        median.StoreBand(&bands[k], y, places[of[k]].dx, places[of[k]].dy, places[of[k]].angle, bottom);
                    median.Calc();
                }
            }
            // Bit for bit (a NaN included).
            bool same = true;
            for (int p = 0; p < planes; ++p)
                for (int y = 0; y < 90; ++y)
                    same = same && std::memcmp(banded.GetRowAdr(y, p), whole.GetRowAdr(y, p), 37 * sizeof(float)) == 0;
            EXPECT_TRUE(same);
        }
    }
}

TEST(ImgMedianComposit, RowsReadCoverTheSourceRowsOrNone)
{
    int first = -1, last = -1;
    // Unmoved: the band's own rows, two more above and three below (the row under the last is read).
    ASSERT_TRUE(CImgRowBand::RowsRead(0, 0, 0, CfPoint(5, 5), 10, 10, 19, 100, &first, &last));
    EXPECT_EQ(first, 8);
    EXPECT_EQ(last, 22);
    // Cut to the image, at least two rows.
    ASSERT_TRUE(CImgRowBand::RowsRead(0, 0, 0, CfPoint(5, 5), 10, 0, 0, 1000, &first, &last));
    EXPECT_EQ(first, 0);
    EXPECT_EQ(last, 3);
    ASSERT_TRUE(CImgRowBand::RowsRead(0, -98.5, 0, CfPoint(5, 5), 10, 0, 0, 100, &first, &last));
    EXPECT_EQ(last, 99);
    EXPECT_GE(last - first, 1);
    // Moved off the image, or not a number: nothing to read.
    EXPECT_FALSE(CImgRowBand::RowsRead(0, 500, 0, CfPoint(5, 5), 10, 0, 9, 100, &first, &last));
    EXPECT_FALSE(CImgRowBand::RowsRead(0, -500, 0, CfPoint(5, 5), 10, 0, 9, 100, &first, &last));
    EXPECT_FALSE(CImgRowBand::RowsRead(0, NAN, 0, CfPoint(5, 5), 10, 0, 9, 100, &first, &last));
    // Turned: the corners' rows decide (the far corner reads row 49.5).
    ASSERT_TRUE(CImgRowBand::RowsRead(0, 0, -30, CfPoint(0, 0), 100, 0, 0, 1000, &first, &last));
    EXPECT_EQ(first, 0);
    EXPECT_EQ(last, 52);
}

TEST(ImgMedianComposit, ABandFarDownReadsOnlyItsOwnRowsWherePixelsFallOutside)
{
    // Two rows at row 60000 of a wide image, moved right by 2.5 pixels: the pixels left of the image read
    // nothing (a read of the whole image's first sample would lie far before the band's store).
    CImgRowBand band;
    band.CopyImage(MakeFlat(4096, 2, 7.0f, 1));
    band.SetPlace(60000, 60002);
    band.SetStdCtr(CfPoint(2048, 30001));
    std::vector<float> values(64);
    std::vector<unsigned char> valid(64);
    band.GetRowGrayRaw(0, 64, 60000, 2.5, 0.0, 0.0, 1.0, 0, values.data(), valid.data());
    for (int x = 0; x < 64; ++x) {
        EXPECT_EQ(valid[x], x >= 3 ? 1 : 0) << x;
        EXPECT_EQ(values[x], x >= 3 ? 7.0f : 0.0f) << x;
    }
}

// A band far down a tall image, of a frame moved so that a run of pixels straddles the frame's edge: the
// pixels off the frame are left out without reading anything outside the band (their place computed from
// the image's row 0 lies far before the band's memory), and the band reads the same values wherever it
// lies in its image.
TEST(ImgMedianComposit, BandFarDownReadsOnlyItsOwnRows)
{
    const int w = 4096;
    CVelImage rows = MakeFlat(w, 4, 0.0f);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < w; ++x) rows.GetRowAdr(y, 0)[x] = 1.0f + x + 0.25f * y;
    std::vector<float> got(w), want(w);
    std::vector<unsigned char> gotValid(w), wantValid(w);
    for (const double angle : {0.0, 0.01}) {
        const double a = angle * 0.017453292519943295;
        CImgRowBand far, near;
        far.CopyImage(rows);
        far.SetPlace(200000, 200010);
        near.CopyImage(rows);
        near.SetPlace(0, 10);
        far.SetStdCtr(CfPoint(w / 2.0, 200001.0));
        near.SetStdCtr(CfPoint(w / 2.0, 1.0));
        far.GetRowGrayRaw(0, w, 200001, 2998.0, 0.25, std::sin(a), std::cos(a), 0, got.data(), gotValid.data());
        near.GetRowGrayRaw(0, w, 1, 2998.0, 0.25, std::sin(a), std::cos(a), 0, want.data(), wantValid.data());
        EXPECT_EQ(gotValid, wantValid) << angle;
        EXPECT_EQ(got, want) << angle;
        EXPECT_EQ(gotValid[2997], 0) << angle;
        EXPECT_EQ(gotValid[3000], 1) << angle;
    }
}
