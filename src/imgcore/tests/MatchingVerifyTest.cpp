#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "ImgMatching.h"
#include "matching/MatchingVerify.h"
#include "RawNights.h"
#include "WideNights.h"

namespace {

// The verification's probe set while it lives (MatchingVerify.h).
class Probe {
public:
    explicit Probe(double margin, bool everyBest = false, bool chipsMeet = false, bool judgeChipPlace = true)
    {
        m_Probe.margin = margin;
        m_Probe.everyBest = everyBest;
        m_Probe.chipsMeet = chipsMeet;
        m_Probe.judgeChipPlace = judgeChipPlace;
        matching::SetVerifyProbe(&m_Probe);
    }
    ~Probe() { matching::SetVerifyProbe(nullptr); }
    Probe(const Probe&) = delete;
    Probe& operator=(const Probe&) = delete;
    const matching::VerifyProbe& Seen() const { return m_Probe; }

private:
    matching::VerifyProbe m_Probe;
};

// A pair whose true answer is "no place".
struct Pair {
    std::string what;
    CVelImage reference, frame;
    int maxGap = 0;
};

// The first generator's night without anything on its sky but the sky itself: the chip's pattern, its
// noise and cosmic hits alone.
rawnights::Night BlankRawNight(int index)
{
    rawnights::Night n = rawnights::Make(index);
    RawSky& s = n.sky;
    s.stars = 0;
    s.saturated = 0;
    s.moonRadius = 0.0;
    s.planetRadius = 0.0;
    s.nebulaLevel = 0.0;
    s.glows.clear();
    s.trail = RawSky::Trail{};
    n.referenceTrail = RawSky::Trail{};
    return n;
}

// Pairs whose true answer is "no place", each drawn from its index alone.
//
// A frame of another night's sky (night i + 1's, an unrelated field) against night i's reference, its chip
// one of its own (an independent pattern): at its own size, or at the reference's (then the matching takes
// both for frames of one chip, as it takes any two frames of one size).
Pair ShuffledRaw(int i, bool sameSize)
{
    const rawnights::Night a = rawnights::Make(i);
    rawnights::Night b = rawnights::Make(i + 1);
    b.sky.chipSeed = 1u + static_cast<unsigned>(i);
    if (sameSize) {
        b.sky.width = a.sky.width;
        b.sky.height = a.sky.height;
    }
    return Pair{"raw shuffled " + std::to_string(i), a.Reference(), b.Frame(), a.maxGap};
}

// Two frames of an empty sky (the sky's level and slope, noise, cosmic hits): of one chip (night i's pattern
// in both: the only answer is the chip's pattern), or each of its own (night i + 1's pattern drawn anew).
Pair BlankRaw(int i, bool sameChip)
{
    const rawnights::Night n = BlankRawNight(i);
    if (sameChip) return Pair{"raw blank " + std::to_string(i), n.Reference(), n.Frame(), n.maxGap};
    rawnights::Night other = BlankRawNight(i + 1);
    other.sky.chipSeed = 1u + static_cast<unsigned>(i);
    other.sky.width = n.sky.width;
    other.sky.height = n.sky.height;
    return Pair{"raw blank apart " + std::to_string(i), n.Reference(), other.Frame(), n.maxGap};
}

CVelImage WideFrame(const widenights::Night& n, const widesky::Chip& chip)
{
    const std::vector<double> light = widesky::ContentLight(n.content, n.frame);
    return widesky::ToImage(widesky::Samples(light, n.frame, &chip, true), n.frame.width, n.frame.height);
}

Pair ShuffledWide(int i, bool sameSize)
{
    const widenights::Night a = widenights::Make(i);
    const widenights::Night b = sameSize ? widenights::Make(i + 1, a.reference.width, a.reference.height) : widenights::Make(i + 1);
    return Pair{"wide shuffled " + std::to_string(i), a.Render().reference, WideFrame(b, b.chip), a.maxGap};
}

// The second generator's night i with nothing on its sky; its frame of the reference's chip or of night
// i + 1's chip drawn at the reference's size.
Pair BlankWide(int i, bool sameChip)
{
    widenights::Night n = widenights::Make(i);
    n.content.stars.clear();
    n.content.craters.clear();
    n.content.glows.clear();
    n.content.moonRadius = n.content.planetRadius = 0.0;
    const CVelImage reference = widesky::ToImage(n.ReferenceSamples(true, true), n.reference.width, n.reference.height);
    if (sameChip) return Pair{"wide blank " + std::to_string(i), reference, WideFrame(n, n.chip), n.maxGap};
    const widenights::Night other = widenights::Make(i + 1, n.reference.width, n.reference.height);
    return Pair{"wide blank apart " + std::to_string(i), reference, WideFrame(n, other.chip), n.maxGap};
}

// What the verification saw of a pair: the score of the search's best offset, the highest of any place
// a search proposed, and where the matching without the verification placed it (with that place's score;
// NaN where the place's landscape held too few other offsets to score it).
struct Seen {
    double best = std::nan(""), highest = -1e300;
    double chipsMeet = std::nan("");  // on one chip: the score of (0, 0), where the chips meet
    bool placed = false;
    double x = 0.0, y = 0.0, score = std::nan("");
};

Seen Look(const Pair& p, bool print)
{
    Probe probe(-1e300, true, true);
    Seen seen;
    seen.placed = CImgMatching::Match(p.reference, &p.frame, seen.x, seen.y, p.maxGap, 1, nullptr) != 0;
    const matching::VerifyProbe& v = probe.Seen();
    if (!v.scores.empty()) seen.best = v.scores.front();
    if (v.judgedChipsMeet && !v.atChipsMeet.wanted) seen.chipsMeet = v.atChipsMeet.score;
    for (size_t k = 0; k < v.scores.size(); ++k) {
        seen.highest = std::max(seen.highest, v.scores[k]);
        if (seen.placed && std::max(std::fabs(v.places[k].first - seen.x), std::fabs(v.places[k].second - seen.y)) <= 1.5)
            seen.score = v.scores[k];
        if (print)
            std::printf("  %s: %.2f at (%.1f, %.1f), its rival at (%d, %d)\n", p.what.c_str(), v.scores[k], v.places[k].first,
                        v.places[k].second, v.rivals[k].first, v.rivals[k].second);
    }
    if (print && seen.placed) std::printf("  %s: placed without the verification at (%.2f, %.2f), scored %.2f\n", p.what.c_str(), seen.x, seen.y, seen.score);
    return seen;
}

}  // namespace

// What kVerifiedMargin is measured on: pairs whose true answer is "no place" (shuffled: a frame of another
// night's sky on a chip of its own; blank: two frames of an empty sky, of one chip or of two), matched
// with the verification only recording. For each set: how many pairs, how many the matching without
// the verification places, and the highest scores of those places (where the chips meet and elsewhere),
// of the search's best offsets and of any proposal. VERIFY_PAIRS sets how many pairs of each set (60 by
// default), VERIFY_SETS which sets (their letters, all by default), VERIFY_PRINT prints every score.
// Run by hand.
TEST(MatchingVerify, DISABLED_TheMarginIsMeasuredOnPairsWithoutAPlace)
{
    int count = 60;
    if (const char* env = std::getenv("VERIFY_PAIRS")) count = std::max(std::atoi(env), 1);
    const std::string sets = std::getenv("VERIFY_SETS") ? std::getenv("VERIFY_SETS") : "abcdefgh";
    const bool print = std::getenv("VERIFY_PRINT") != nullptr;
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    struct Set {
        char letter;
        const char* name;
        Pair (*make)(int, bool);
        bool option;
    };
    const Set all[] = {{'a', "first generator, shuffled", ShuffledRaw, false},
                       {'b', "first generator, shuffled at the reference's size", ShuffledRaw, true},
                       {'c', "first generator, blank sky, one chip", BlankRaw, true},
                       {'d', "first generator, blank sky, two chips", BlankRaw, false},
                       {'e', "second generator, shuffled", ShuffledWide, false},
                       {'f', "second generator, shuffled at the reference's size", ShuffledWide, true},
                       {'g', "second generator, blank sky, one chip", BlankWide, true},
                       {'h', "second generator, blank sky, two chips", BlankWide, false}};
    for (const Set& set : all) {
        if (sets.find(set.letter) == std::string::npos) continue;
        std::vector<double> best, highest, meeting, elsewhere, chipsMeet;
        int placed = 0, unscored = 0;
        for (int i = 0; i < count; ++i) {
            const Pair p = set.make(i, set.option);
            const Seen seen = Look(p, print);
            if (!std::isnan(seen.best)) best.push_back(seen.best);
            if (seen.highest > -1e300) highest.push_back(seen.highest);
            if (!std::isnan(seen.chipsMeet)) chipsMeet.push_back(seen.chipsMeet);
            if (print && !std::isnan(seen.chipsMeet)) std::printf("  %s: %.2f where the chips meet\n", p.what.c_str(), seen.chipsMeet);
            if (!seen.placed) continue;
            ++placed;
            if (std::isnan(seen.score)) ++unscored;
            else (std::max(std::fabs(seen.x), std::fabs(seen.y)) <= matching::kPatternMeets ? meeting : elsewhere).push_back(seen.score);
            std::printf("  %c %s placed at (%.2f, %.2f), %.2f\n", set.letter, p.what.c_str(), seen.x, seen.y, seen.score);
        }
        const auto top = [](std::vector<double> v) {
            std::sort(v.rbegin(), v.rend());
            std::string out;
            char text[32];
            for (size_t k = 0; k < std::min<size_t>(v.size(), 6); ++k) {
                std::snprintf(text, sizeof text, " %.2f", v[k]);
                out += text;
            }
            return out;
        };
        std::printf("%c %s: %d pairs, %d placed without the verification (%d unscored); placed where the chips meet:%s; "
                    "elsewhere:%s; best offsets:%s; proposals:%s; (0, 0) of %zu pairs of one size:%s, %d at or above the "
                    "margin (%.1f)\n",
                    set.letter, set.name, count, placed, unscored, top(meeting).c_str(), top(elsewhere).c_str(), top(best).c_str(),
                    top(highest).c_str(), chipsMeet.size(), top(chipsMeet).c_str(),
                    static_cast<int>(std::count_if(chipsMeet.begin(), chipsMeet.end(),
                                                   [](double v) { return v >= matching::kVerifiedMargin; })),
                    matching::kVerifiedMargin);
    }
}

// The scores of the places the matching gives the tables' nights (the verification recording, its margin
// as it is): each placed night's score, right or wrong. VERIFY_RAW and VERIFY_WIDE: the ranges of nights
// ("from-to", none by default). Run by hand.
namespace {

// The score the probe recorded for the place given (its verification within 1.5 px of it), and its rival.
std::pair<double, std::pair<int, int>> ScoreAt(const matching::VerifyProbe& v, double x, double y)
{
    std::pair<double, std::pair<int, int>> seen{std::nan(""), {0, 0}};
    for (size_t k = 0; k < v.scores.size(); ++k)
        if (std::max(std::fabs(v.places[k].first - x), std::fabs(v.places[k].second - y)) <= 1.5)
            seen = {v.scores[k], v.rivals[k]};
    return seen;
}

}  // namespace

TEST(MatchingVerify, DISABLED_TheTablesPlacesAreScored)
{
    const auto range = [](const char* name, int& from, int& to) {
        from = to = 0;
        if (const char* env = std::getenv(name)) std::sscanf(env, "%d-%d", &from, &to);
    };
    int from = 0, to = 0;
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    range("VERIFY_RAW", from, to);
    for (int i = from; i < to; ++i) {
        const rawnights::Night n = rawnights::Make(i);
        const CVelImage reference = n.Reference(), frame = n.Frame();
        Probe probe(matching::kVerifiedMargin);
        double x = 0.0, y = 0.0;
        const bool placed = CImgMatching::Match(reference, &frame, x, y, n.maxGap, 1, nullptr) != 0;
        if (!placed) continue;
        const auto [score, rival] = ScoreAt(probe.Seen(), x, y);
        const bool right = rawnights::Judge(n, true, x, y) == rawnights::Verdict::kKept;
        std::printf("raw %d %s %.2f at (%.2f, %.2f) rival (%d, %d) %s\n", i, right ? "right" : "WRONG", score, x, y, rival.first, rival.second, n.what.c_str());
    }
    range("VERIFY_WIDE", from, to);
    for (int i = from; i < to; ++i) {
        const widenights::Night n = widenights::Make(i);
        const widenights::Pictures p = n.Render();
        Probe probe(matching::kVerifiedMargin);
        double x = 0.0, y = 0.0;
        const bool placed = CImgMatching::Match(p.reference, &p.frame, x, y, n.maxGap, 1, nullptr) != 0;
        if (!placed) continue;
        const auto [score, rival] = ScoreAt(probe.Seen(), x, y);
        const bool right = widenights::Judge(n, p.facts, true, x, y, false) == widenights::Verdict::kKept;
        std::printf("wide %d %s %.2f at (%.2f, %.2f) rival (%d, %d) %s\n", i, right ? "right" : "WRONG", score, x, y, rival.first, rival.second, n.what.c_str());
    }
}

namespace {

Pair WideNight(int i)
{
    const widenights::Night n = widenights::Make(i);
    const widenights::Pictures p = n.Render();
    return Pair{"wide night " + std::to_string(i), p.reference, p.frame, n.maxGap};
}

}  // namespace

// Pairs for which a search proposes a wrong place where the chips meet (frames of the second generator
// whose true place lies elsewhere; blank skies of one chip, only its pattern, noise and cosmic hits in
// both): the verification refuses each with its margin, naming the chip's pattern where it refused a place,
// while the same matching with the verification taken away (its margin at minus infinity, and a place at
// the chip place no longer judged again without the pattern's points) places those marked so.
TEST(MatchingVerify, DecoysAreRefusedAndWouldBePlacedWithoutIt)
{
    struct Decoy {
        Pair pair;
        bool placedWithout;  // what the matching without the verification does
    };
    const Decoy decoys[] = {
        {WideNight(84), true},   // 39 faint elongated stars at (5.21, 0.38): placed at (0, 0) without it
        {WideNight(79), true},   // placed where the chips meet without it, its truth elsewhere
        {WideNight(101), true},  // the same
        {BlankRaw(1, true), false},    // only the chip's pattern: no search proposes a place
        {BlankWide(56, true), true},   // the same, placed at (0.05, -0.04) without it (its score -262)
    };
    for (const Decoy& d : decoys) {
        double x = 0.0, y = 0.0;
        MatchOutcome why = MatchOutcome::kPlaced;
        EXPECT_EQ(CImgMatching::Match(d.pair.reference, &d.pair.frame, x, y, d.pair.maxGap, 1, nullptr, &why), 0)
            << d.pair.what << " placed at " << x << ", " << y;
        if (d.placedWithout) {
            EXPECT_EQ(why, MatchOutcome::kFixedPattern) << d.pair.what;
        }
        Probe without(-1e300, false, false, false);
        x = y = 0.0;
        EXPECT_EQ(CImgMatching::Match(d.pair.reference, &d.pair.frame, x, y, d.pair.maxGap, 1, nullptr) != 0, d.placedWithout)
            << d.pair.what << " without the verification";
    }
}
