// The noise cut's row-wise selection against the plain one it replaced: the disc median taken with the
// general rank row (rows mirrored, columns clamped), then the strict cool and hot tests, row by row. The
// two must agree bit for bit on every sample, borders and partial rectangles included.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

#include "FilterWindow.h"
#include "ImgFilterMisc.h"
#include "ImgTestUtil.h"

namespace {

// Works out the expected result the slow way: one median row from FilterRankRow, then a test of
// each sample. It takes samples only from source and writes only inside the normalized rectangle,
// so the rest of dst keeps what it held before the call.
void ReferenceNoiseCut(CVelImage& dst, double size, int cool, double coolThreshold, int hot, double hotThreshold,
                       const CVelImage& source, const CRect* rect)
{
    CFilterKernel mask;
    // The first argument stays at least 1 even for a size of 0 or less: for -1, ceil gives -1 and
    // max makes it 1.
    const int n = mask.MakeDiscMask(std::max(static_cast<int>(std::ceil(size)), 1), size);
    const int rank = n / 2;
    int left, top, right, bottom;
    dst.NormalizeRect(rect, left, top, right, bottom);
    const int planes = std::min(dst.GetPlanes(), source.GetPlanes());
    for (int p = 0; p < planes; ++p)
        for (int y = top; y < bottom; ++y) {
            if (right <= left) continue;
            float* out = dst.GetImageAdr(left, y, p, 0, nullptr);
            FilterRankQuery query;
            query.ranks = &rank;
            query.count = 1;
            std::vector<float> median(right - left);
            float* outs[1] = {median.data()};
            FilterRankRow(source, p, mask, y, left, right, query, false, outs);
            const float* c = source.GetImageAdr(left, y, p, 1, nullptr);
            for (int i = 0; i < right - left; ++i) {
                const double cv = c[i], d = median[i];
                // A sample of 0 gives an infinite ratio, which passes any finite threshold, unless
                // the median is 0 too. Then 0 / 0 is not a number, but neither d > cv nor d < cv
                // holds, so the sample stays, with its own sign of zero.
                const double r = std::fabs(d / cv - 1.0);
                const bool replace = (cool && d > cv && r > coolThreshold) || (hot && d < cv && r > hotThreshold);
                out[i] = replace ? median[i] : c[i];
            }
        }
}

// Sky noise with hot and cool outliers, exact ties, zeros of both signs and negative samples.
CVelImage RandomFrame(int width, int height, int planes, std::mt19937& rng)
{
    std::normal_distribution<float> sky(500.0f, 40.0f);
    std::uniform_int_distribution<int> pick(0, 39);
    std::vector<float> samples(static_cast<size_t>(width) * height * planes);
    for (float& s : samples) {
        // Of 40 equal chances, five go to one special case each, three give exactly 500 and the
        // other 32 give sky.
        switch (pick(rng)) {
        case 0: s = 5000.0f; break;
        case 1: s = 20.0f; break;
        case 2: s = 0.0f; break;
        case 3: s = -0.0f; break;
        case 4: s = -sky(rng); break;
        case 5: case 6: case 7: s = 500.0f; break;
        default: s = std::round(sky(rng) * 4.0f) / 4.0f; break;  // quarter steps: many ties
        }
    }
    return MakeImage(width, height, samples, planes);
}

// Compares as bits because == on floats takes 0 and -0 for equal and finds a NaN unequal to
// itself.
std::vector<uint32_t> Bits(const CVelImage& image)
{
    std::vector<uint32_t> bits;
    for (float v : Samples(image)) {
        uint32_t b;
        std::memcpy(&b, &v, sizeof b);
        bits.push_back(b);
    }
    return bits;
}

}  // namespace

TEST(NoiseCut, MatchesPlainSelectionBitForBit)
{
    struct Case {
        int width, height, planes;
        double size;
    };
    // In images one pixel wide or high, the neighbours along that axis all come from the border
    // handling.
    const Case cases[] = {
        {1, 1, 1, 1.0},   {1, 9, 1, 1.0},   {9, 1, 3, 1.0},   {2, 3, 1, 1.0},    {37, 23, 1, 1.0},
        {101, 67, 3, 1.0}, {259, 131, 1, 1.0}, {33, 29, 1, 0.5}, {31, 17, 3, 1.5}, {45, 27, 1, 2.0},
        {23, 41, 3, 2.9}, {3, 5, 1, 2.0},   {40, 21, 1, 5.0},  {17, 13, 1, -1.0},
    };
    // Hot alone, both, cool alone, and both with threshold 0, where a sample that differs from its
    // median at all is replaced.
    const struct {
        int cool, hot;
        double coolThreshold, hotThreshold;
    } settings[] = {{0, 1, 0.0, 0.5}, {1, 1, 0.05, 0.1}, {1, 0, 0.3, 0.0}, {1, 1, 0.0, 0.0}};
    std::mt19937 rng(20261214);
    for (const Case& c : cases) {
        const CVelImage source = RandomFrame(c.width, c.height, c.planes, rng);
        const CVelImage start = RandomFrame(c.width, c.height, c.planes, rng);
        // Reaches the right edge but keeps off the others when the image is large enough: 37 x 23
        // gives columns 12 to 36 and rows 5 to 15.
        const CRect inner(c.width / 3, c.height / 4, c.width, c.height - c.height / 3);
        for (const CRect* rect : {static_cast<const CRect*>(nullptr), &inner})
            for (const auto& s : settings) {
                CImgFilterMisc fast;
                // start differs from source, so a write outside the rectangle, or a sample read
                // from the target instead of source, shows up as different bits.
                fast.CopyImage(start);
                fast.NoiseCut(c.size, s.cool, s.coolThreshold, s.hot, s.hotThreshold, &source, rect, 0);
                CVelImage plain;
                plain.CopyImage(start);
                ReferenceNoiseCut(plain, c.size, s.cool, s.coolThreshold, s.hot, s.hotThreshold, source, rect);
                ASSERT_EQ(Bits(fast), Bits(plain))
                    << c.width << " x " << c.height << " x " << c.planes << ", size " << c.size << ", cool "
                    << s.cool << "/" << s.coolThreshold << ", hot " << s.hot << "/" << s.hotThreshold
                    << (rect ? ", inner rectangle" : ", whole image");
            }
    }
}

TEST(NoiseCut, ReplacesOutliersAgainstTheCrossMedian)
{
    // Row 0 and column 0 are image borders: the mirrored row and the clamped column feed the median.
    const CVelImage source = MakeImage(4, 3, {10, 10, 10, 10,   //
                                              40, 10, 10, 10,   //
                                              10, 10, 2, 10});
    CImgFilterMisc cut;
    cut.CopyImage(source);
    cut.NoiseCut(1.0, 1, 0.5, 1, 0.5, &source, nullptr, 0);
    // For the 40, the clamped left neighbour is 40 again, but three 10s outvote the pair, and |10
    // / 40 - 1| = 0.75 exceeds 0.5. For the 2 the ratio is |10 / 2 - 1| = 4.
    EXPECT_EQ(Samples(cut), std::vector<float>(12, 10.0f));
}
