#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "ImgMatching.h"
#include "MatchingVerify.h"
#include "RawNights.h"
#include "WideNights.h"

namespace {

// The verification's probe set while it lives (MatchingVerify.h).
class Probe {
public:
    explicit Probe(double margin, bool everyBest = false, bool judgeChipPlace = true)
    {
        m_Probe.margin = margin;
        m_Probe.everyBest = everyBest;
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

// The frame of night i + 1 against the reference of night i (another sky; a chip of another pattern).
Pair ShuffledRaw(int i)
{
    const rawnights::Night a = rawnights::Make(i), b = rawnights::Make(i + 1);
    return Pair{"raw shuffled " + std::to_string(i), a.Reference(), b.Frame(), a.maxGap};
}

Pair BlankRaw(int i)
{
    const rawnights::Night n = BlankRawNight(i);
    return Pair{"raw blank " + std::to_string(i), n.Reference(), n.Frame(), n.maxGap};
}

Pair ShuffledWide(int i)
{
    const widenights::Night a = widenights::Make(i), b = widenights::Make(i + 1);
    return Pair{"wide shuffled " + std::to_string(i), a.Render().reference, b.Render().frame, a.maxGap};
}

// The scores of the search's best offset and of every place the searches proposed for the pair, the
// verification only recording, each printed with its place.
std::vector<double> ProposedScores(const Pair& p)
{
    Probe probe(1e300, true);
    double x = 0.0, y = 0.0;
    CImgMatching::Match(p.reference, &p.frame, x, y, p.maxGap, 1, nullptr);
    const matching::VerifyProbe& seen = probe.Seen();
    for (size_t k = 0; k < seen.scores.size(); ++k)
        std::printf("  %s: %.2f at (%.1f, %.1f), its rival at (%d, %d)\n", p.what.c_str(), seen.scores[k], seen.places[k].first,
                    seen.places[k].second, seen.rivals[k].first, seen.rivals[k].second);
    return seen.scores;
}

}  // namespace

// What kVerifiedMargin was judged against: pairs whose true answer is "no place" (a frame of another
// night's sky, blank skies of one chip), the search's best offset and every place any search proposed
// for them scored; prints each score with its place and the highest of each set. VERIFY_PAIRS sets how
// many pairs of each set (60 by default). Run by hand.
TEST(MatchingVerify, DISABLED_TheMarginIsMeasuredOnPairsWithoutAPlace)
{
    int count = 60;
    if (const char* env = std::getenv("VERIFY_PAIRS")) count = std::max(std::atoi(env), 1);
    struct Set {
        const char* name;
        Pair (*make)(int);
    };
    for (const Set& set : {Set{"first generator, shuffled", ShuffledRaw}, Set{"first generator, blank sky", BlankRaw},
                           Set{"second generator, shuffled", ShuffledWide}}) {
        std::vector<double> all;
        int proposing = 0;
        for (int i = 0; i < count; ++i) {
            const Pair p = set.make(i);
            const std::vector<double> scores = ProposedScores(p);
            proposing += !scores.empty();
            all.insert(all.end(), scores.begin(), scores.end());
        }
        std::sort(all.rbegin(), all.rend());
        std::printf("%s: %d pairs, %d proposed a place, %zu proposals; highest scores:", set.name, count, proposing, all.size());
        for (size_t k = 0; k < std::min<size_t>(all.size(), 5); ++k) std::printf(" %.2f", all[k]);
        std::printf("\n");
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
// whose true place lies elsewhere; a blank sky of one chip, only its pattern, noise and cosmic
// hits in both): the verification refuses each, naming the chip's pattern where it refused a place,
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
        {BlankRaw(1), false},    // only the chip's pattern: no search proposes a place
    };
    for (const Decoy& d : decoys) {
        double x = 0.0, y = 0.0;
        MatchOutcome why = MatchOutcome::kPlaced;
        EXPECT_EQ(CImgMatching::Match(d.pair.reference, &d.pair.frame, x, y, d.pair.maxGap, 1, nullptr, &why), 0)
            << d.pair.what << " placed at " << x << ", " << y;
        if (d.placedWithout) {
            EXPECT_EQ(why, MatchOutcome::kFixedPattern) << d.pair.what;
        }
        Probe without(-1e300, false, false);
        x = y = 0.0;
        EXPECT_EQ(CImgMatching::Match(d.pair.reference, &d.pair.frame, x, y, d.pair.maxGap, 1, nullptr) != 0, d.placedWithout)
            << d.pair.what << " without the verification";
    }
}
