#include <gtest/gtest.h>

#include <cstdlib>

#include "ImgMatching.h"
#include "RawNights.h"

// Every night of the generated table (RawNights.h) matched as the composite matches its frames, from the
// guess (0, 0) with the refinement to tenths: each keeps the table's rules. MATCHING_TABLE_CASES runs the
// first so many nights only (the sanitizer builds may take a slice); bench_stack runs them all.
TEST(ImgMatchingTable, EveryRawNightIsPlacedAtItsStarsOrLeftOut)
{
    int count = rawnights::kTableSize;
    if (const char* env = std::getenv("MATCHING_TABLE_CASES")) count = std::clamp(std::atoi(env), 0, count);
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

TEST(ImgMatchingTable, DISABLED_One)
{
    rawnights::Night night = rawnights::Make(std::atoi(std::getenv("NIGHT")));
    if (std::getenv("NOHOT")) night.sky.hotPixels = 0;
    if (std::getenv("NOCL")) night.sky.hotClusters = 0;
    if (std::getenv("NOROT")) night.sky.rotation = 0;
    if (std::getenv("NOCOS")) night.sky.cosmicHits = 0;
    if (std::getenv("NOLINE")) night.sky.badColumn = night.sky.badRow = -1;
    const CVelImage ref = night.Reference(), frame = night.Frame();
    double x = 0.0, y = 0.0;
    const bool placed = CImgMatching::Match(ref, &frame, x, y, night.maxGap, 1, nullptr) != 0;
    std::printf("%s -> %d %.2f %.2f\n", night.what.c_str(), placed, x, y);
}

#include "../MatchingStars.h"
#include "VelImage.h"
TEST(ImgMatchingTable, DISABLED_Residue)
{
    rawnights::Night night = rawnights::Make(std::atoi(std::getenv("NIGHT")));
    const CVelImage with = night.Frame();
    RawSky clean = night.sky;
    clean.cosmicHits = 0;
    clean.hotPixels = 0;
    clean.hotClusters = 0;
    clean.badColumn = clean.badRow = -1;
    const CVelImage without = clean.Image(night.dx, night.dy, 2);
    CVelImage a, b;
    matching::CleanForMatching(with, 1, a, false);
    std::printf("noise %.2f\n", matching::NoiseOf(with, 0));
    int shown = 0;
    for (int y = 0; y < a.GetHeight(); ++y)
        for (int x = 0; x < a.GetWidth(); ++x) {
            const double d = a.GetRowAdr(y, 0)[x] - without.GetRowAdr(y, 0)[x];
            if (std::fabs(d) > 150 && shown++ < 30) {
                std::printf("%d,%d diff %.0f raw %.0f clean-truth %.0f\n", x, y, d, with.GetRowAdr(y, 0)[x], without.GetRowAdr(y, 0)[x]);
                for (int dy = -2; dy <= 2; ++dy) {
                    for (int dx = -2; dx <= 2; ++dx)
                        if (x + dx >= 0 && y + dy >= 0 && x + dx < a.GetWidth() && y + dy < a.GetHeight())
                            std::printf(" %6.0f", with.GetRowAdr(y + dy, 0)[x + dx] - without.GetRowAdr(y + dy, 0)[x + dx]);
                    std::printf("   |");
                    for (int dx = -2; dx <= 2; ++dx)
                        if (x + dx >= 0 && y + dy >= 0 && x + dx < a.GetWidth() && y + dy < a.GetHeight())
                            std::printf(" %6.0f", with.GetRowAdr(y + dy, 0)[x + dx]);
                    std::printf("\n");
                }
            }
        }
    std::printf("%d residues\n", shown);
}
