#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>

#include "ImgMatching.h"
#include "PrcMatching.h"
#include "Registry.h"
#include "WideNights.h"

namespace {

// Nights of the wide table (WideNights.h) of every kind on a stacked reference, as the batch composite
// matches its entries onto its destination: through the user's matching settings ("MaxGap" as the night
// says, refined to tenths), each judged by the table's rules. Pictures of up to 1,200 px a side, kEachKind
// of each kind.
// Disabled until the matching keeps the rules over the whole class; run it with
// --gtest_also_run_disabled_tests.
TEST(WideStackedReference, DISABLED_FramesMatchedOntoARunningStackKeepTheRules)
{
    constexpr int kEachKind = 3;
    CRegistry::DeleteSection(CRegistry::keyProduct, "PrcMatching");
    std::map<widenights::Kind, int> tried;
    int placed = 0, required = 0;
    for (int i = 0; i < widenights::kTableSize; ++i) {
        const widenights::Night night = widenights::Stacked(widenights::Make(i), 3);
        if (std::max(night.reference.width, night.reference.height) > 1200 || tried[night.kind] >= kEachKind) continue;
        ++tried[night.kind];
        const widenights::Pictures p = night.Render();
        CVelImage reference(p.reference, nullptr, nullptr), frame(p.frame, nullptr, nullptr);
        CPrcMatching matching;
        matching.SetMaxGap(night.maxGap);
        matching.SetSubpixel(TRUE);
        double x = 0.0, y = 0.0;
        MatchOutcome why = MatchOutcome::kPlaced;
        const bool found = matching.Calc(&reference, &frame, &x, &y, FALSE, &why) != FALSE;
        const widenights::Verdict verdict = widenights::Judge(night, p.facts, found, x, y, why == MatchOutcome::kBeyondReach);
        EXPECT_EQ(verdict, widenights::Verdict::kKept)
            << night.what << ": " << widenights::VerdictName(verdict) << ", "
            << (found ? "placed at " + std::to_string(x) + ", " + std::to_string(y) : "left out") << " (tolerance "
            << p.facts.tolerance << ")";
        placed += found;
        required += p.facts.mustPlace;
        if (tried.size() == 4 && std::all_of(tried.begin(), tried.end(), [](const auto& t) { return t.second >= kEachKind; }))
            break;
    }
    EXPECT_EQ(tried.size(), 4u);
    EXPECT_GT(required, 0);
    EXPECT_GT(placed, 0);
}

}  // namespace
