#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "ImgMatching.h"
#include "matching/MatchingPattern.h"
#include "matching/MatchingStars.h"
#include "WideNights.h"

namespace {

// A night's chip place as the matching finds it from the pictures (the reference's defects against the
// frame's, or the pixels over).
matching::ChipPlace ChipPlaceOf(const widenights::Night& night, const widenights::Pictures& p)
{
    CVelImage cleanRef, cleanFrame;
    matching::DefectBoxes refDefects, frameDefects;
    matching::CleanForMatching(p.reference, 1, cleanRef, false, nullptr, &refDefects);
    const bool sameSize = night.frame.width == night.reference.width && night.frame.height == night.reference.height;
    if (sameSize) return matching::SameSizeChipPlace(p.reference, refDefects, p.frame, 0);
    matching::CleanForMatching(p.frame, 1, cleanFrame, false, nullptr, &frameDefects);
    return matching::WindowChipPlace(p.reference, refDefects, p.frame, frameDefects, 0);
}

}  // namespace

// The chip place is the pattern's own offset, whatever the sky's: readout windows of 55 - 95 % a side, their
// sky moved far from their chip place or a little, frames read a pixel over, on chips of 0.9 - 11 % hot;
// a window of a chip without hot pixels has none.
TEST(MatchingPattern, TheChipPlaceIsWhereThePatternsPointsAgree)
{
    struct Case {
        int night;
        bool known;
    };
    // #33, #55: windows of dense chips, the sky 2 px and 110 px off the chip place; #139, #187: windows
    // moved a little; #121: read (1, 0) over; #16: read (0, 1) over; #199: a window of a clean chip.
    for (const Case c : {Case{33, true}, Case{55, true}, Case{139, true}, Case{187, true}, Case{121, true},
                         Case{16, true}, Case{199, false}}) {
        const widenights::Night night = widenights::Make(c.night);
        SCOPED_TRACE(night.what);
        const widenights::Pictures p = night.Render();
        const matching::ChipPlace place = ChipPlaceOf(night, p);
        EXPECT_EQ(place.known, c.known);
        if (!c.known) continue;
        EXPECT_EQ(place.x, night.frame.chipX);
        EXPECT_EQ(place.y, night.frame.chipY);
    }
}

// A frame whose chip's pattern lies elsewhere than its sky (a readout window, a frame read a pixel over)
// is never placed where the patterns meet: it is placed at its truth or left out, and not named beyond
// the reach within it.
TEST(MatchingPattern, AFrameIsNeverPlacedWhereOnlyThePatternsMeet)
{
    for (const int index : {55, 65, 121, 139, 187}) {
        const widenights::Night night = widenights::Make(index);
        SCOPED_TRACE(night.what);
        const widenights::Pictures p = night.Render();
        double x = 0.0, y = 0.0;
        MatchOutcome why = MatchOutcome::kPlaced;
        const bool placed = CImgMatching::Match(p.reference, &p.frame, x, y, night.maxGap, 1, nullptr, &why) != 0;
        const widenights::Verdict verdict = widenights::Judge(night, p.facts, placed, x, y, why == MatchOutcome::kBeyondReach);
        EXPECT_NE(verdict, widenights::Verdict::kMisplaced) << "placed at " << x << ", " << y;
        EXPECT_NE(verdict, widenights::Verdict::kNamedBeyondWithinReach);
    }
}
