#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>

#include "ImgMatching.h"
#include "RawNights.h"

// The nights of the generated table (RawNights.h) matched as the composite matches its frames, from the
// guess (0, 0) with the refinement to tenths: each keeps the table's rules. The whole table, in shards of
// kShardNights that the test runner runs side by side, or the first MATCHING_TABLE_CASES nights (the sanitizer
// presets set 40: the shards past them have nothing to match).
constexpr int kShardNights = 100;

class ImgMatchingTableShard : public ::testing::TestWithParam<int> {};

TEST_P(ImgMatchingTableShard, EveryRawNightIsPlacedAtItsStarsOrLeftOut)
{
    int count = rawnights::kTableSize;
    if (const char* env = std::getenv("MATCHING_TABLE_CASES")) count = std::clamp(std::atoi(env), 0, rawnights::kTableSize);
    const int first = GetParam() * kShardNights, end = std::min(first + kShardNights, count);
    for (int i = first; i < end; ++i) {
        const rawnights::Night night = rawnights::Make(i);
        const CVelImage ref = night.Reference(), frame = night.Frame();
        double x = 0.0, y = 0.0;
        const bool placed = CImgMatching::Match(ref, &frame, x, y, night.maxGap, 1, nullptr) != 0;
        const rawnights::Verdict verdict = rawnights::Judge(night, placed, x, y);
        EXPECT_EQ(verdict, rawnights::Verdict::kKept)
            << night.what << ": " << (placed ? "placed at " : "left out") << (placed ? std::to_string(x) + ", " + std::to_string(y) : "")
            << " (" << night.BrightStarsShared() << " bright stars shared)";
    }
}

INSTANTIATE_TEST_SUITE_P(Shards, ImgMatchingTableShard,
                         ::testing::Range(0, (rawnights::kTableSize + kShardNights - 1) / kShardNights),
                         [](const ::testing::TestParamInfo<int>& info) {
                             return "Nights" + std::to_string(info.param * kShardNights) + "To" +
                                    std::to_string((info.param + 1) * kShardNights - 1);
                         });

// The nights of the whole table whose field is an extended object with a few stars (placed by the search
// alone, where the amplifier's glow the frames share can draw it): each keeps the rules.
TEST(ImgMatchingTable, EveryExtendedObjectOfTheWholeTableIsPlacedAtItsStarsOrLeftOut)
{
    int tried = 0;
    for (int i = 0; i < rawnights::kTableSize; ++i) {
        const rawnights::Night night = rawnights::Make(i);
        if (!(night.sky.nebulaLevel > 0.0)) continue;
        ++tried;
        const CVelImage ref = night.Reference(), frame = night.Frame();
        double x = 0.0, y = 0.0;
        const bool placed = CImgMatching::Match(ref, &frame, x, y, night.maxGap, 1, nullptr) != 0;
        EXPECT_EQ(rawnights::Judge(night, placed, x, y), rawnights::Verdict::kKept)
            << night.what << ": " << (placed ? "placed at " + std::to_string(x) + ", " + std::to_string(y) : "left out");
    }
    EXPECT_GT(tried, 10);
}

// Frames of a 1024 x 1024 chip as a night gives them (400 stars of 40 - 2000 ADU over a sky of 1000 with
// its gradient, the chip's hot pixels and 2 x 2 clusters at the same places in both, cosmic hits of their
// own), turned by up to half a degree, so that their corners lie pixels off a shift: each within the
// reach is placed within 0.15 px of where its centre lies, at every gap from 2 to 50.
TEST(ImgMatchingTable, TurnedFramesOfALargeChipArePlacedWhereTheirCentreLies)
{
    struct Case {
        double turn, dx, dy;
        int maxGap;
    };
    unsigned seed = 3;
    for (const Case c : {Case{0.5, 2.3, -1.7, 10}, Case{-0.5, -17.2, 15.6, 50}, Case{0.3, 0.4, -0.3, 2},
                         Case{-0.45, 4.4, 1.3, 20}}) {
        RawSky sky;
        sky.field = 500 + seed;
        sky.hotPixels = 1000;
        sky.hotLevel = 2000.0;
        sky.hotClusters = 200;
        sky.clusterSide = 2;
        sky.cosmicHits = 100;
        RawSky plain = sky;
        sky.rotation = c.turn;
        const CVelImage ref = plain.Image(0.0, 0.0, 1), frame = sky.Image(c.dx, c.dy, ++seed);
        double x = 0.0, y = 0.0;
        ASSERT_EQ(CImgMatching::Match(ref, &frame, x, y, c.maxGap, 1, nullptr), 1) << c.turn << " deg at " << c.dx << ", " << c.dy;
        EXPECT_LE(std::hypot(x - c.dx, y - c.dy), 0.15) << c.turn << " deg at " << c.dx << ", " << c.dy << ": " << x << ", " << y;
    }
}

// The settings take a gap of up to 3000 px, a square far beyond the pictures, where the least squares'
// best lies on an overlap of a few pixels: a star field's frame is still placed where its stars lie, and a
// picture without them is left out rather than placed at a corner.
TEST(ImgMatchingTable, AGapBeyondThePicturesPlacesAFrameWhereItsStarsLieOrLeavesItOut)
{
    int placed = 0;
    for (const int index : {1, 2, 5}) {
        for (const int gap : {3000, 500}) {
            rawnights::Night night = rawnights::Make(index);
            night.maxGap = gap;
            const CVelImage ref = night.Reference(), frame = night.Frame();
            double x = 0.0, y = 0.0;
            const bool found = CImgMatching::Match(ref, &frame, x, y, gap, 1, nullptr) != 0;
            EXPECT_EQ(rawnights::Judge(night, found, x, y), rawnights::Verdict::kKept)
                << night.what << " with a gap of " << gap << ": " << (found ? "placed at " + std::to_string(x) + ", " + std::to_string(y) : "left out");
            placed += found;
        }
    }
    EXPECT_GT(placed, 0);
    // A chip with 1.9 % of its pixels hot at that gap: a few stars and the pattern's points agree on a
    // sliver of overlap 219 px off (a frame 256 px wide); the frame is placed at its truth or left out, not
    // said to lie beyond the reach.
    for (const int index : {62}) {
        rawnights::Night night = rawnights::Make(index);
        night.maxGap = 3000;
        ASSERT_GT(night.hotCover, rawnights::kSparseCover);
        const CVelImage ref = night.Reference(), frame = night.Frame();
        double x = 0.0, y = 0.0;
        MatchOutcome why = MatchOutcome::kPlaced;
        const bool found = CImgMatching::Match(ref, &frame, x, y, night.maxGap, 1, nullptr, &why) != 0;
        EXPECT_EQ(rawnights::Judge(night, found, x, y, why == MatchOutcome::kBeyondReach), rawnights::Verdict::kKept)
            << night.what << ": " << (found ? "placed at " + std::to_string(x) + ", " + std::to_string(y) : "left out");
    }
}

// A wide gap's square is searched first only about where the stars' pairs put a star field's frame: the
// nights of every kind with stars (trails, clouds, faint fields and dense chips among them), their frames
// up to 30 px off, at gaps of 500 and 3000 are placed at their stars or left out, never elsewhere, and
// those the rules require placed are placed.
TEST(ImgMatchingTable, AWideGapPlacesEveryKindWithStarsAtItsStarsOrLeavesItOut)
{
    constexpr int kEachKind = 4;
    std::map<rawnights::Scene, int> tried;
    int placed = 0;
    for (int i = 0; i < rawnights::kTableSize; ++i) {
        rawnights::Night night = rawnights::Make(i);
        const rawnights::Scene kind = night.scene;
        if (kind == rawnights::Scene::kMoon || kind == rawnights::Scene::kPlanet || kind == rawnights::Scene::kNebula ||
            tried[kind] >= kEachKind)
            continue;
        ++tried[kind];
        const CVelImage ref = night.Reference(), frame = night.Frame();
        for (const int gap : {500, 3000}) {
            night.maxGap = gap;
            double x = 0.0, y = 0.0;
            MatchOutcome why = MatchOutcome::kPlaced;
            const bool found = CImgMatching::Match(ref, &frame, x, y, gap, 1, nullptr, &why) != 0;
            EXPECT_EQ(rawnights::Judge(night, found, x, y, why == MatchOutcome::kBeyondReach), rawnights::Verdict::kKept)
                << night.what << " with a gap of " << gap << ": "
                << (found ? "placed at " + std::to_string(x) + ", " + std::to_string(y) : "left out");
            placed += found;
        }
    }
    EXPECT_EQ(tried.size(), 6u);
    EXPECT_GT(placed, 0);
}

// The Moon's bright limb (30,000 ADU over a sky whose noise is 26) holds its noise at a part of its
// light's variance that a picture made without noise would: it is still refined as a camera's frame, by
// its light, and placed at its truth or left out, never at the tenths of a noiseless cut (0.2 px off).
// Without the chip's glow it is a shifted copy of the reference, which its light places.
TEST(ImgMatchingTable, ABrightMoonsLimbIsPlacedByItsLightNotAsANoiselessCut)
{
    for (const bool glow : {true, false}) {
        rawnights::Night night = rawnights::Make(321);
        ASSERT_EQ(night.scene, rawnights::Scene::kMoon);
        if (!glow) night.sky.glowLevel = night.sky.gradientX = night.sky.gradientY = 0.0;
        const CVelImage ref = night.Reference(), frame = night.Frame();
        double x = 0.0, y = 0.0;
        const bool placed = CImgMatching::Match(ref, &frame, x, y, night.maxGap, 1, nullptr) != 0;
        EXPECT_EQ(rawnights::Judge(night, placed, x, y), rawnights::Verdict::kKept)
            << night.what << ": " << (placed ? "placed at " + std::to_string(x) + ", " + std::to_string(y) : "left out");
        if (!glow) {
            EXPECT_TRUE(night.MustPlace());
        }
    }
}
