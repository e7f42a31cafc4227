#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "ImgMatching.h"
#include "RawNights.h"
#include "WideNights.h"
#include "matching/MatchingPatternMap.h"
#include "matching/MatchingTransforms.h"

namespace {

// A list of one chip: the night's reference view, its sky moved from frame to frame (by 3 - 40 px, its own
// noise and cosmic hits each), the first frame unmoved; window: the last frame a readout window of
// 70 % a side read at (chipX, chipY) of the chip.
struct ChipList {
    widenights::Night night;
    std::vector<CVelImage> frames;
    std::vector<widesky::View> views;
};

ChipList MakeList(const widenights::Night& night, int count, bool window)
{
    ChipList list{night, {}, {}};
    for (int k = 0; k < count; ++k) {
        widesky::View v = night.reference;
        v.tx = k == 0 ? 0.0 : 3.0 + 5.3 * k * (k % 2 ? 1.0 : -0.6);
        v.ty = k == 0 ? 0.0 : -2.5 - 4.1 * k * (k % 3 ? 1.0 : -0.8);
        v.turn = 0.0;
        v.seed = night.reference.seed + 1000u + static_cast<unsigned>(k);
        v.cosmicHits = 20;
        if (window && k == count - 1) {
            v.width = night.reference.width * 7 / 10;
            v.height = night.reference.height * 7 / 10;
            v.chipX = night.reference.chipX + night.reference.width / 8;
            v.chipY = night.reference.chipY + night.reference.height / 6;
        }
        list.views.push_back(v);
        list.frames.push_back(widesky::ToImage(widesky::Samples(widesky::ContentLight(night.content, v), v, &night.chip, true),
                                               v.width, v.height));
    }
    return list;
}

// The first star field of the second generator at most maxSide a side whose chip holds a pattern of hot
// pixels in clusters (cover within low .. high) and warm columns.
widenights::Night FieldOnPatternedChip(int maxSide, double low, double high)
{
    for (int i = 0; i < widenights::kTableSize; ++i) {
        const widenights::Night n = widenights::Make(i);
        if (n.kind == widenights::Kind::kStars && std::max(n.reference.width, n.reference.height) <= maxSide &&
            n.chip.hotCover >= low && n.chip.hotCover <= high && n.chip.warmColumns > 0 && n.content.stars.size() >= 50)
            return n;
    }
    return widenights::Make(0);
}

}  // namespace

// The map from a list of one chip, its sky moved from frame to frame: it holds the chip's hot pixels, their
// clusters and the warm columns that stand clearly out of the noise, and not the stars, which stand at one
// chip pixel in one frame only; a readout window is counted at its chip place. One counter a chip pixel.
TEST(MatchingPatternMap, HoldsTheChipsPatternAndNotTheStars)
{
    const widenights::Night night = FieldOnPatternedChip(800, 0.002, 0.03);
    SCOPED_TRACE(night.what);
    const ChipList list = MakeList(night, 7, true);
    const CVelImage& first = list.frames[0];
    const int w = first.GetWidth(), h = first.GetHeight();
    CMatchingReference reference(first);
    {
        // (the counters alone: a byte a chip pixel, whatever the length of the list)
        matching::PatternMap map(first, reference.Store().defects, 0);
        EXPECT_EQ(map.Bytes(), static_cast<size_t>(w) * h);
        EXPECT_TRUE(map.Add(list.frames.back())) << "the window's chip place is found by its pattern";
    }
    reference.BeginPatternCount();
    for (const CVelImage& f : list.frames) reference.CountPattern(f);
    reference.EndPatternCount();
    const std::vector<unsigned char>& mask = reference.PatternMask();
    ASSERT_EQ(mask.size(), static_cast<size_t>(w) * h);
    // The pattern's points clearly above the noise and above the middle of their neighbours' pattern (eight
    // times the noise: a point the bound of three passes in every frame whatever the noise adds), inside the
    // picture: hot pixels, small clusters and their corners, warm columns.
    const double noise = night.reference.Noise();
    size_t clear = 0, mapped = 0, columnClear = 0, columnMapped = 0;
    for (int y = 3; y < h - 3; ++y)
        for (int x = 3; x < w - 3; ++x) {
            const double level = night.chip.At(x + night.reference.chipX, y + night.reference.chipY);
            double around[8];
            int n = 0;
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx)
                    if (dx || dy) around[n++] = night.chip.At(x + dx + night.reference.chipX, y + dy + night.reference.chipY);
            std::nth_element(around, around + 4, around + 8);
            // (with a pattern's edge: the neighbours' middle within a fifth of its height, as the map's
            // points are; a cluster's inside is the cleaning's)
            if (level - around[4] < 8.0 * noise || around[4] > 0.2 * level) continue;
            const bool in = mask[static_cast<size_t>(y) * w + x] != 0;
            ++clear;
            mapped += in;
            // (a warm column's pixel: its neighbours left and right are not hot)
            const double left = night.chip.At(x - 1 + night.reference.chipX, y + night.reference.chipY);
            const double right = night.chip.At(x + 1 + night.reference.chipX, y + night.reference.chipY);
            const double up = night.chip.At(x + night.reference.chipX, y - 1 + night.reference.chipY);
            if (left < noise && right < noise && up >= 8.0 * noise) {
                ++columnClear;
                columnMapped += in;
            }
        }
    ASSERT_GT(clear, 50u);
    EXPECT_GE(static_cast<double>(mapped), 0.95 * clear) << mapped << " of " << clear;
    EXPECT_GE(static_cast<double>(columnMapped), 0.9 * columnClear) << columnMapped << " of " << columnClear;
    // The stars of the first frame, bright (ten times the noise) and off the pattern: none is mapped.
    size_t stars = 0, starsMapped = 0;
    const double peak = night.PeakFactor();
    for (const widesky::Star& s : night.content.stars) {
        const int x = static_cast<int>(std::lround(s.x)), y = static_cast<int>(std::lround(s.y));
        if (s.amplitude * peak < 10.0 * noise || x < 3 || y < 3 || x >= w - 3 || y >= h - 3) continue;
        bool onPattern = false;
        for (int dy = -2; dy <= 2; ++dy)
            for (int dx = -2; dx <= 2; ++dx) onPattern |= night.chip.At(x + dx, y + dy) > noise;
        if (onPattern) continue;
        ++stars;
        starsMapped += mask[static_cast<size_t>(y) * w + x] != 0;
    }
    ASSERT_GT(stars, 10u);
    EXPECT_EQ(starsMapped, 0u) << "of " << stars;
    std::printf("pattern %zu of %zu (warm columns %zu of %zu), stars %zu of %zu mapped\n", mapped, clear, columnMapped,
                columnClear, starsMapped, stars);
}

// With fewer than three frames counted there is no map: each match judges the pattern of its pair.
TEST(MatchingPatternMap, TwoFramesMakeNoMap)
{
    const widenights::Night night = FieldOnPatternedChip(800, 0.002, 0.03);
    const ChipList list = MakeList(night, 2, false);
    CMatchingReference reference(list.frames[0]);
    reference.BeginPatternCount();
    for (const CVelImage& f : list.frames) reference.CountPattern(f);
    reference.EndPatternCount();
    EXPECT_TRUE(reference.PatternMask().empty());
}

// Every frame of a list matched onto its first with the map and without it (the pair form alone): the map
// places at least as many at their truth and misplaces none more.
TEST(MatchingPatternMap, AListIsPlacedAtLeastAsWellWithTheMap)
{
    for (const auto& [low, high] : {std::pair{0.002, 0.012}, std::pair{0.012, 0.07}}) {
        const widenights::Night night = FieldOnPatternedChip(800, low, high);
        SCOPED_TRACE(night.what);
        const ChipList list = MakeList(night, 7, false);
        const auto tally = [&](bool mapped, int& right, int& wrong) {
            CMatchingReference reference(list.frames[0]);
            if (mapped) {
                reference.BeginPatternCount();
    for (const CVelImage& f : list.frames) reference.CountPattern(f);
                reference.EndPatternCount();
            }
            right = wrong = 0;
            for (size_t k = 1; k < list.frames.size(); ++k) {
                double x = 0.0, y = 0.0;
                if (!CImgMatching::Match(reference, &list.frames[k], x, y, 100, 1, nullptr)) continue;
                const bool at = std::hypot(x - list.views[k].tx, y - list.views[k].ty) <= night.BaseTolerance();
                (at ? right : wrong) += 1;
            }
        };
        int pairRight = 0, pairWrong = 0, mapRight = 0, mapWrong = 0;
        tally(false, pairRight, pairWrong);
        tally(true, mapRight, mapWrong);
        std::printf("hot %.3f: pair form %d right %d wrong, map %d right %d wrong\n", night.chip.hotCover, pairRight,
                    pairWrong, mapRight, mapWrong);
        EXPECT_GE(mapRight, pairRight);
        EXPECT_LE(mapWrong, pairWrong);
    }
}

namespace {

// The night's frame matched as the last picture of a list of one chip: the night's reference and frame and
// four more frames of the frame's view moved by 9 - 36 px, each with its own noise; its verdict by the table's
// rules, and where it was placed (x, y).
widenights::Verdict InAListOfSix(const widenights::Night& night, double& x, double& y)
{
    const widenights::Pictures p = night.Render();
    CMatchingReference reference(p.reference);
    reference.BeginPatternCount();
    reference.CountPattern(p.reference);
    reference.CountPattern(p.frame);
    for (int k = 1; k <= 4; ++k) {
        widesky::View v = night.frame;
        v.tx = std::clamp(night.frame.tx + 9.0 * k * (k % 2 ? 1 : -1), -1.0 * night.Half(), 1.0 * night.Half());
        v.ty = std::clamp(night.frame.ty - 6.3 * k, -1.0 * night.Half(), 1.0 * night.Half());
        v.seed = night.frame.seed + 77u * k;
        reference.CountPattern(widesky::ToImage(
            widesky::Samples(widesky::ContentLight(night.content, v), v, &night.chip, true), v.width, v.height));
    }
    reference.EndPatternCount();
    x = y = 0.0;
    MatchOutcome why = MatchOutcome::kPlaced;
    const bool placed = CImgMatching::Match(reference, &p.frame, x, y, night.maxGap, 1, nullptr, &why) != 0;
    return widenights::Judge(night, p.facts, placed, x, y, why == MatchOutcome::kBeyondReach);
}

}  // namespace

// Nights of the wide table matched as the last picture of a list of one chip (InAListOfSix). Matched as a
// pair each of these is misplaced at (0, 0), where the chips' patterns meet, or left out though its light
// places it (measured: #10 beyond the reach and #203 put at (0, 0); #579 a pixel over, its chip 9.8 % hot;
// #29 a nebula left out); with the pattern mapped from the list, each keeps the table's rules.
TEST(MatchingPatternMap, NightsThePairsMisplaceKeepTheRulesInAList)
{
    for (const int index : {10, 29, 203, 579}) {
        const widenights::Night night = widenights::Make(index);
        SCOPED_TRACE(night.what);
        double x = 0.0, y = 0.0;
        const widenights::Verdict verdict = InAListOfSix(night, x, y);
        EXPECT_EQ(verdict, widenights::Verdict::kKept) << widenights::VerdictName(verdict) << " at " << x << ", " << y;
    }
}

// An unmoved frame of ring stars on a chip of 0.96 % hot pixels in clusters (#136 of the wide table): the
// star finder takes none of its rings, only the clusters, which the map takes out in part, so that they no
// longer pair; its light places it at its chip place. With the pattern mapped and taken out of both copies,
// that place is judged as the stars' is there (by the frame without the points the pair still shares), and
// not refused as the pattern's. (The map marks no pixel within 6 px of the rings inside the picture: they
// stand at one chip place in two frames of the six.)
TEST(MatchingPatternMap, AnUnmovedFrameTheLightPlacesAtItsChipPlaceIsPlaced)
{
    const widenights::Night night = widenights::Make(136);
    SCOPED_TRACE(night.what);
    ASSERT_EQ(night.content.psf.kind, widesky::Profile::kRing);
    double x = 0.0, y = 0.0;
    const widenights::Verdict verdict = InAListOfSix(night, x, y);
    EXPECT_EQ(verdict, widenights::Verdict::kKept) << widenights::VerdictName(verdict) << " at " << x << ", " << y;
    // Not on a chip the map covers thickly: a planet on a chip of 9.4 % hot pixels (#291, 4.5 px from its
    // chip place), whose light places it at its chip place through what the map leaves of the pattern.
    const widenights::Night thick = widenights::Make(291);
    SCOPED_TRACE(thick.what);
    const widenights::Verdict planet = InAListOfSix(thick, x, y);
    EXPECT_EQ(planet, widenights::Verdict::kKept) << widenights::VerdictName(planet) << " at " << x << ", " << y;
}

// A nebula of the first generated table on a chip of 1.32 % hot pixels (#245, 42 px from its chip place
// within the reach), matched as the last picture of a list of six: the reference, the frame and four views of
// its sky moved by 9 - 36 px. Four of the reference's five point stars are the chip's clusters, which the map
// takes out; the one left does not judge the frame, and its light, with the pattern filled alike in both
// copies, puts it at its chip place. As a pair the clusters' stars leave it out; in a list they still count
// as the pattern they are, and the frame is not placed where the chips meet.
TEST(MatchingPatternMap, ANebulaWhoseStarsTheMapTakesOutIsNotPutAtItsChipPlace)
{
    const rawnights::Night night = rawnights::Make(245);
    SCOPED_TRACE(night.what);
    const CVelImage ref = night.Reference(), frame = night.Frame();
    CMatchingReference reference(ref);
    reference.BeginPatternCount();
    reference.CountPattern(ref);
    reference.CountPattern(frame);
    const int half = night.maxGap / 2;
    for (int k = 1; k <= 4; ++k) {
        const double dx = std::clamp(night.dx + 9.0 * k * (k % 2 ? 1 : -1), -1.0 * half, 1.0 * half);
        const double dy = std::clamp(night.dy - 6.3 * k, -1.0 * half, 1.0 * half);
        reference.CountPattern(night.sky.Image(dx, dy, 10u + k));
    }
    reference.EndPatternCount();
    ASSERT_FALSE(reference.PatternMask().empty());
    double x = 0.0, y = 0.0;
    MatchOutcome why = MatchOutcome::kPlaced;
    const bool placed = CImgMatching::Match(reference, &frame, x, y, night.maxGap, 1, nullptr, &why) != 0;
    const rawnights::Verdict verdict = rawnights::Judge(night, placed, x, y, why == MatchOutcome::kBeyondReach);
    EXPECT_EQ(verdict, rawnights::Verdict::kKept) << (placed ? "placed at " : "left out ") << x << ", " << y;
}

// A guided series as a composite's list: six frames of sharp stars that stand still on the chip to a
// fraction of a pixel, each with its own noise. Its stars stand out at the same chip pixels in every frame,
// as the chip's hot pixels do; a map that holds them is not taken (with it, every frame of the sharpest
// series was left out), and every frame is placed where its stars lie.
TEST(MatchingPatternMap, AGuidedSeriesKeepsItsStarsAndEveryFrameItsPlace)
{
    struct Series {
        widesky::Profile profile;
        double fwhm;
    };
    // (and one step beside: stars of a pixel, elongated ones)
    for (const Series series : {Series{widesky::Profile::kGaussian, 1.3}, Series{widesky::Profile::kGaussian, 1.8},
                                Series{widesky::Profile::kGaussian, 1.0}, Series{widesky::Profile::kElongated, 1.3}})
        for (const double cover : {0.002, 0.01}) {
            widenights::Night night = widenights::GuidedNight(series.fwhm, cover, series.profile);
            const CVelImage ref = widesky::ToImage(night.ReferenceSamples(true, true), night.reference.width,
                                                   night.reference.height);
            std::vector<widesky::View> views;
            std::vector<CVelImage> frames;
            for (unsigned k = 0; k < 6; ++k) {
                widesky::View v = night.frame;
                v.seed = 2 + k;
                v.tx = 0.03 * k * (k % 2 ? 1.0 : -1.0);
                v.ty = 0.02 * k;
                views.push_back(v);
                frames.push_back(widesky::ToImage(widesky::Samples(widesky::ContentLight(night.content, v), v, &night.chip, true),
                                                  v.width, v.height));
            }
            CMatchingReference reference(ref);
            reference.BeginPatternCount();
            reference.CountPattern(ref);
            for (const CVelImage& f : frames) reference.CountPattern(f);
            reference.EndPatternCount();
            for (size_t k = 0; k < frames.size(); ++k) {
                double x = 0.0, y = 0.0;
                MatchOutcome why = MatchOutcome::kPlaced;
                const bool found = CImgMatching::Match(reference, &frames[k], x, y, night.maxGap, 1, nullptr, &why) != 0;
                EXPECT_TRUE(found) << night.what << ", frame " << k << ": left out (" << static_cast<int>(why) << ")";
                if (found) {
                    EXPECT_LE(std::max(std::fabs(x - views[k].tx), std::fabs(y - views[k].ty)), night.BaseTolerance())
                        << night.what << ", frame " << k << ": placed at " << x << ", " << y;
                }
            }
        }
}
