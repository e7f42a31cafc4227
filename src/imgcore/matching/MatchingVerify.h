// The image matching's look at a place before it is given (a part of it, see ImgMatching.h): whatever
// proposed it (the stars, the light, the first pass on the plain frame), the frame laid there is compared
// with the reference over their overlap, on the copies the search compared (the cleaned ones: the chip's
// defects and cosmic hits taken out, the sky flattened or made the reference's; the first pass's plain
// pictures), against every other place of the square.
//
// The comparison is relative. From the search's own landscape of mean squared differences and both
// pictures' sums over each overlap, the normalized correlation of the two pictures at every offset of the
// square follows without a further correlation (Likeness). Its peaks one offset narrow (the chip's single
// pixels, columns and rows meeting themselves) are opened and its slow trend (the skies' smooth light,
// the overlap's size) taken out; the proposed place's peak is then set against the best offset away from
// its own hill, in units of the landscape's robust scatter there (Verify). Where the chips of one chip's
// frames meet, a place must stand so (kVerifiedMargin); elsewhere the score is kept but refuses nothing.
#pragma once

#include <cstddef>
#include <utility>
#include <vector>

#include "MatchingParts.h"
#include "MatchingTransforms.h"

namespace matching {

// The frame's likeness to the reference at every offset of the square (its landscape's order): the
// normalized correlation of the two over the overlap, the frame scaled per plane by gains and both
// pictures' levels there taken out, weighted by the square root of the part of the frame the overlap
// holds (a chance likeness of a small overlap is that much noisier). msd: the mean squared differences
// (the search's landscape; kNoOverlap where none), ref and templ: both pictures' sums for the square.
// Offsets where the frame overlaps the reference by less than kLeastOverlapSide of either side (where no
// frame is placed) hold kNoLikeness.
constexpr double kLeastOverlapSide = 0.25;
constexpr double kNoLikeness = -1e30;
std::vector<double> Likeness(const Square& s, const std::vector<double>& msd, const SquareSums& ref,
                             const SquareSums& templ, const double* gains, int refWidth, int refHeight);

// How far a place where the chips meet (a frame of the reference's chip placed within kPatternMeets of
// (0, 0)) must stand above every other place of the square, in robust scatters of the landscape, or it
// is refused: the chip's pattern that the cleaning left draws the searches there whatever the sky does.
//
// Measured on pairs without a place (`MatchingVerify.DISABLED_TheMarginIsMeasuredOnPairsWithoutAPlace`,
// 100 pairs a set, drawn from both generators with chips of their own): the score of (0, 0) on the 275
// pairs of one size whose chips' patterns are independent (shuffled skies and blank skies of both
// generators) reaches 3.2; 162 of them (59 %) score -5 or more, 81 (29 %) -2 or more, 27 (10 %) 0 or
// more. At -2 a place where the chips meet passes on a pair without one about 1 time in 3.4 where a
// search proposes it (the searches placed none of the 600 pairs with independent patterns). A rate of
// 1 in 275 would need 3.3, which refuses right places the rules require placed: checked on the first
// generator's 1,000 nights and the second's first 200, 17 of the first's 181 right places where the
// chips meet and 2 of the second's 18 score below it, from -1.58 (an unmoved nebula on a stacked
// reference), -0.45, 0.54 and 0.95 (star fields under a trail or clouds); the wrong ones the searches
// give there score 9.0 and 3.7. The statistic does not separate the two: on blank skies of one chip (the
// chip's pattern in both, where the only answer is the pattern) (0, 0) scores up to 478 (first
// generator) and 1,128 (second), far above any right place: what the cleaning leaves of the pattern is
// the best match there. So -2 keeps every right place of both tables and refuses what the measured
// rate allows. Elsewhere than where the chips meet it refuses nothing: there right places score down
// to -150 (first generator: dense chips, trails across the reference, a gap of 2,304, their rival
// mostly an offset of a small overlap) and -391 (second: a Moon on a stacked reference), while pairs
// without a place reach 58 at the search's best offset (unrelated skies of the first generator) and
// blank skies of one chip 230 where a readout window's pattern meets the reference's.
constexpr double kVerifiedMargin = -2.0;
// The chip's pattern meets itself within this many offsets of (0, 0) (its clusters are up to 3 x 3
// pixels: their likeness reaches two offsets off) and of the axes through it (its bad rows at every
// offset across, its bad columns at every offset down).
constexpr int kPatternMeets = 3;

// The verification's finding.
enum class Verdict {
    kStands,           // the place stands (where the chips meet: above every other by the margin)
    kOutdone,          // nothing of the frame lies there to judge: it is not placed by its content
    kPatternOutweighs, // a place where the chips meet that another place comes within the margin of:
                       // the chip's pattern, not the sky, put the frame there
};

struct Verification {
    Verdict verdict = Verdict::kOutdone;
    double score = 0.0;           // the place's height above the best other, in the landscape's scatters
    int rivalX = 0, rivalY = 0;   // that other's offset
    int wanted = 0;               // where too few offsets lie away from the hill: the reach about the
                                  // place a square needs to judge it
};

// The place (x, y) judged on the likeness landscape of the square (Likeness); sameChip: both pictures come
// from the same chip, whose pattern, where the cleaning left any, meets itself about offset (0, 0) and
// along the axes through it (a place elsewhere is not set against those). A place without a likeness
// within a pixel of it is outdone; one where the landscape holds too few offsets away from its own hill
// to judge is refused where the chips meet and stands elsewhere, with the reach a square needs to judge it
// in wanted.
Verification Verify(const Square& s, const std::vector<double>& likeness, double x, double y, bool sameChip);

// For the margin's measurement and the tests that take the verification away: while a probe is set on a
// thread, every verification on it records its score there, and the margin it judges by is the probe's.
// everyBest: the search's best offset of the square is verified (and recorded) too, whether or not any
// search then proposes it: the scores a pair without a place reaches wherever the search looks.
// chipsMeet: on one chip, the offset (0, 0) is verified too (its verification kept in atChipsMeet): the
// scores a pair without a place reaches where the chips meet.
struct VerifyProbe {
    double margin = kVerifiedMargin;
    bool everyBest = false;
    bool chipsMeet = false;
    bool judgedChipsMeet = false;
    Verification atChipsMeet;
    std::vector<double> scores;
    std::vector<std::pair<int, int>> rivals;  // each verification's best other offset
    std::vector<std::pair<double, double>> places;  // and the place it judged
    bool judgeChipPlace = true;  // false: a place at the chip place is not judged again without the pattern
};
void SetVerifyProbe(VerifyProbe* probe);
bool ProbingEveryBest();
bool ProbingChipsMeet();
size_t ProbeRecords();
// (0, 0)'s verification kept in the probe, its records since recordsBefore taken back out of the others.
void ProbedChipsMeet(const Verification& v, size_t recordsBefore);
// Whether a place at the frame's chip place is judged again on the frame without the pattern's points
// (ImgMatching.cpp, kOnChipPlace): always, but where a probe takes that away.
bool JudgingChipPlace();

// Whether a place is worth verifying: only where the chips meet may it be refused (elsewhere a
// verification is made only for a probe, which records every score).
bool Judged(double x, double y, bool sameChip);

}  // namespace matching
