// The restoration's vector loops against their plain one-element-at-a-time forms, written out here (and
// so built without the wider units' fused multiply-adds): every value and sum bit for bit, over a range
// that starts off the vector grid and ends with a remainder, with unweighted elements, zero denominators
// and models below zero among them.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <vector>

#include "LucyLoops.h"

namespace {

// The range holds 16402 elements: 4100 whole fours and two left over. Starting at 3 leaves
// elements in front that the loops must not touch.
constexpr size_t kBegin = 3, kEnd = 16384 + 21;

// Inputs shared by both tests, drawn from a fixed seed so that each run sees the same values. The
// arrays are filled from index 0, not kBegin, so plain indices work on both sides of a comparison.
struct Grids {
    std::vector<unsigned char> weight;
    std::vector<float> data, blurred, dirBlur, model, dir, norm, lastDir, lastBlur, correction;

    Grids()
    {
        std::mt19937 random(5);
        std::uniform_real_distribution<float> level(-20.0f, 400.0f), small(-3.0f, 3.0f);
        for (size_t i = 0; i < kEnd; ++i) {
            weight.push_back(i % 7 == 0 ? 0 : 1);
            data.push_back(level(random));
            blurred.push_back(i % 11 == 0 ? -5.0f : level(random));  // -5: zero denominators below
            dirBlur.push_back(small(random));
            // Every 13th model value is a product of two small draws, of either sign and at most 9
            // in size; the others can fall to -20, so the clipping has work to do.
            model.push_back(i % 13 == 0 ? -small(random) * small(random) : level(random));
            dir.push_back(small(random));
            // Kept at 0.5 or more because DirectionRows divides by it.
            norm.push_back(0.5f + std::fabs(small(random)));
            lastDir.push_back(small(random));
            lastBlur.push_back(small(random));
            correction.push_back(small(random));
        }
    }
};

// Compares bits, not values: 0.0 and -0.0 differ here though == calls them equal, and the smallest
// rounding difference fails.
bool Same(double a, double b)
{
    return std::memcmp(&a, &b, sizeof a) == 0;
}

}  // namespace

TEST(LucyLoops, SumsMatchThePlainLoops)
{
    const Grids g;
    const double vv = 5.0, bg = 0.0, c = 1.37, gain = 2.5, n2 = 25.0;
    // The line search's and chi-square's sums: four interleaved partial sums over the whole fours from
    // kBegin, then one element at a time.
    const size_t fours = kBegin + (kEnd - kBegin) / 4 * 4;
    double s4[4] = {}, t4[4] = {}, x4[4] = {}, s = 0, t = 0, chi = 0, count = 0, top = 0, bottom = 0;
    double upper = HUGE_VAL, lower = -HUGE_VAL;
    for (size_t i = kBegin; i < kEnd; ++i) {
        const double wi = g.weight[i];
        // Terms start at zero so that an unweighted element or a zero denominator still takes its
        // turn in its partial sum and adds nothing.
        double sTerm = 0, tTerm = 0, xTerm = 0;
        const double a = vv + wi * (bg + g.data[i]);
        const double tt = vv + wi * (bg + g.blurred[i] + c * g.dirBlur[i]);
        if (wi > 0.0 && tt != 0.0) {
            const double wb = wi * g.dirBlur[i];
            // Slope and curvature along dirBlur at step c. The grouping is part of the expected
            // result: squaring wb first would round differently.
            sTerm = a * (wb / tt) * (wb / tt);
            tTerm = wb * (a / tt - 1.0);
        }
        if (wi > 0.0) {
            // Counts each weighted element, even one whose denominator is zero and which adds
            // nothing to chi.
            count += 1.0;
            const double denominator = n2 + gain * wi * (bg + g.blurred[i]);
            const double r = gain * wi * (g.blurred[i] - g.data[i]);
            if (denominator != 0.0) xTerm = r * r / denominator;
        }
        if (i < fours) {
            s4[(i - kBegin) % 4] += sTerm, t4[(i - kBegin) % 4] += tTerm, x4[(i - kBegin) % 4] += xTerm;
        } else {
            // The four partial sums are joined on reaching the first leftover element, so the
            // range must leave a remainder; with a whole number of fours this branch would not run
            // and the totals would stay zero.
            if (i == fours) {
                // Floating-point addition depends on order, so the pairs have to be added just
                // this way to match bit for bit.
                s = (s4[0] + s4[1]) + (s4[2] + s4[3]);
                t = (t4[0] + t4[1]) + (t4[2] + t4[3]);
                chi = (x4[0] + x4[1]) + (x4[2] + x4[3]);
            }
            s += sTerm, t += tTerm, chi += xTerm;
        }
        // Unlike the sums above, these two run strictly in index order, with no partial sums.
        const double cc = vv + g.data[i], e = vv + g.model[i], gw = gain * g.weight[i];
        // Rounded to float before it enters the double sums; keeping it in double would change the
        // last bits.
        const float pb = g.lastBlur[i] * 0.75f;
        if (e != 0.0) {
            top += cc * gw * g.dirBlur[i] * pb / (e * e);
            bottom += pb * pb * gw * cc / (e * e);
        }
        const double d = g.dir[i];
        // The step at which model + q * dir reaches zero. Model 10 with dir -2 gives 5, an upper
        // bound; a positive dir gives a lower one. A zero dir divides by 1 only to keep the
        // division defined, since neither bound then accepts q.
        const double q = -static_cast<double>(g.model[i]) / (d == 0.0 ? 1.0 : d);
        upper = d < 0.0 && q < upper ? q : upper;
        lower = d > 0.0 && q > lower ? q : lower;
    }
    double part[2], bounds[2];
    lucyloops::NewtonSums(g.weight.data(), g.data.data(), g.blurred.data(), g.dirBlur.data(), kBegin, kEnd, vv, bg, c,
                          part);
    EXPECT_TRUE(Same(part[0], s) && Same(part[1], t)) << part[0] - s << " " << part[1] - t;
    lucyloops::ChiSquareSums(g.weight.data(), g.data.data(), g.blurred.data(), kBegin, kEnd, gain, n2, bg, part);
    EXPECT_TRUE(Same(part[0], chi) && Same(part[1], count)) << part[0] - chi << " " << part[1] - count;
    lucyloops::TurboSums(g.data.data(), g.model.data(), g.weight.data(), g.dirBlur.data(), g.lastBlur.data(), 0.75f,
                         kBegin, kEnd, vv, gain, part);
    EXPECT_TRUE(Same(part[0], top) && Same(part[1], bottom)) << part[0] - top << " " << part[1] - bottom;
    lucyloops::BlockBounds(g.model.data(), g.dir.data(), kBegin, kEnd, bounds);
    EXPECT_EQ(bounds[0], upper);
    EXPECT_EQ(bounds[1], lower);
}

TEST(LucyLoops, ElementLoopsMatchThePlainLoops)
{
    const Grids g;
    const double offset = 5.0;
    const float b = 0.4f, c = 1.3f, lastC = 0.75f;
    std::vector<float> ratio(kEnd - kBegin), wantRatio(kEnd - kBegin);
    lucyloops::RatioRows(g.weight.data(), g.data.data(), g.blurred.data(), kBegin, kEnd, offset, ratio.data());
    std::vector<float> dir = g.dir, wantDir = g.dir;
    // The correction is passed from its element for kBegin, while model, norm and dir are passed
    // whole and indexed from zero. RatioRows likewise writes its first result to ratio[0].
    lucyloops::DirectionRows(g.model.data(), g.norm.data(), g.correction.data() + kBegin, kBegin, kEnd, dir.data());
    // CombineAndClip changes model and direction in place, so it gets copies and g keeps the
    // originals to compare with.
    std::vector<float> model = g.model, combined(kEnd), combinedBlur(kEnd), clipped = g.dir;
    double bounds[2];
    lucyloops::CombineAndClip(model.data(), clipped.data(), g.dirBlur.data(), g.lastDir.data(), g.lastBlur.data(),
                              lastC, combined.data(), combinedBlur.data(), b, kBegin, kEnd, bounds);
    std::vector<float> stepped = g.model, blurred = g.blurred;
    lucyloops::TakeStep(g.dir.data(), g.dirBlur.data(), stepped.data(), blurred.data(), c, kBegin, kEnd);
    for (size_t i = kBegin; i < kEnd; ++i) {
        double denominator = g.blurred[i] + offset;
        // Every 11th blurred value is -5, which with the offset of 5 gives exactly zero; the
        // divisor becomes 1 and the ratio is weight * (data + 5).
        denominator = denominator == 0.0 ? 1.0 : denominator;
        ASSERT_EQ(ratio[i - kBegin], static_cast<float>(g.weight[i] * (g.data[i] + offset) / denominator)) << i;
        ASSERT_EQ(dir[i], g.model[i] * (g.correction[i] / g.norm[i]) - g.model[i]) << i;
        const bool clip = g.model[i] < 0.0f;
        ASSERT_EQ(model[i], clip ? 0.0f : g.model[i]) << i;
        ASSERT_EQ(clipped[i], clip ? 0.0f : g.dir[i]) << i;
        // A clipped element loses its whole combined direction, the previous one's share included.
        // Otherwise dir 2 and lastDir 1 give 2 - 0.4 * 0.75 = 1.7.
        ASSERT_EQ(combined[i], clip ? 0.0f : g.dir[i] - b * (g.lastDir[i] * lastC)) << i;
        // The blurred side is combined without regard to clipping.
        ASSERT_EQ(combinedBlur[i], g.dirBlur[i] - b * (g.lastBlur[i] * lastC)) << i;
        ASSERT_EQ(stepped[i], g.model[i] + g.dir[i] * c) << i;
        ASSERT_EQ(blurred[i], g.blurred[i] + g.dirBlur[i] * c) << i;
    }
    // Outside the range nothing is written.
    EXPECT_EQ(model[kBegin - 1], g.model[kBegin - 1]);
    EXPECT_EQ(dir[kBegin - 1], g.dir[kBegin - 1]);
}
