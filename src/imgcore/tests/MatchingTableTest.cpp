#include <gtest/gtest.h>

#include <cstdlib>

#include "ImgMatching.h"
#include "RawNights.h"

// The nights of the generated table (RawNights.h) matched as the composite matches its frames, from the
// guess (0, 0) with the refinement to tenths: each keeps the table's rules. The first kTestedNights of
// them, or as many as MATCHING_TABLE_CASES says (the sanitizer presets set 40); bench_stack runs them all.
TEST(ImgMatchingTable, EveryRawNightIsPlacedAtItsStarsOrLeftOut)
{
    constexpr int kTestedNights = 200;
    int count = kTestedNights;
    if (const char* env = std::getenv("MATCHING_TABLE_CASES")) count = std::clamp(std::atoi(env), 0, rawnights::kTableSize);
    for (int i = 0; i < count; ++i) {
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
