// Finds where a template lies on a reference image by the least mean squared difference: every whole
// pixel of a square around a guess, then optionally tenths of a pixel. The object is the
// reference and is only read.
//
// The whole-pixel values of the square come all at once: the cross term from one correlation by 2-D
// transforms, the sums of squares from sums over the overlap rectangles; the few offsets whose value the
// transform's rounding could misorder are evaluated again exactly, so the chosen offset is the one the
// one-by-one search over the square chooses. A best offset on the square's edge, one beyond the reach,
// means the template lies further than the search reaches: that is no match.
//
// The work lives in the folder matching/, a file a step: the driver (ImgMatching.cpp: the direct
// evaluation, the searches by light and by stars, the choice and its judgement), the cleaning of the
// pictures and the star finder (MatchingStars.cpp), the star pairing and its check (MatchingPairing.cpp),
// the reference's star profile (MatchingProfile.cpp), the sky taken out (MatchingSky.cpp), the chip's
// pattern (MatchingPattern.cpp; mapped from a run's list of frames, MatchingPatternMap.cpp), the
// correlation by tiles of transforms (MatchingTransforms.cpp) and the fractional cells (MatchingCells.cpp),
// and the verification of every place (MatchingVerify.cpp); what a run keeps of its reference lives in a
// CMatchingReference (MatchingReference.cpp).
#pragma once

#include <memory>
#include <vector>

#include "ImgOpClass.h"

namespace matching {
struct ReferenceStore;
class PatternMap;
}

// A reference that a run matches many frames onto, on one thread or on several at once. The run keeps
// the image as it is while the object lives. What the matches need of the reference alone (its sums
// over the square's rectangles and its transforms) is made once, by the first match that needs it, and
// serves the later ones; each thread's work memory (about 60 MB for frames of 2048 x 2048) is kept for
// the next match. All of it goes with the object.
class CMatchingReference {
public:
    explicit CMatchingReference(const CVelImage& image);
    ~CMatchingReference();
    CMatchingReference(const CMatchingReference&) = delete;
    CMatchingReference& operator=(const CMatchingReference&) = delete;

    const CVelImage& Image() const { return m_Image; }
    // What the matches keep (the matching's own parts use it).
    matching::ReferenceStore& Store() const { return *m_pStore; }

    // The chip's pattern mapped from the frames of the list the run matches (matching/MatchingPatternMap.h):
    // BeginPatternCount, then each frame counted once by CountPattern (on several threads at once where
    // wanted), before the first match; EndPatternCount then makes the map (one byte a chip pixel while
    // counting) and takes it out of the reference's copy, and every match takes it out of its frame's.
    // With fewer than three frames counted there is no map: each match judges the pattern its pair shows
    // (as a single match does).
    void BeginPatternCount();
    void CountPattern(const CVelImage& frame);
    void EndPatternCount();
    // The map's mask (a byte a pixel of the reference's size, 1 on the pattern); empty without a map.
    const std::vector<unsigned char>& PatternMask() const { return m_PatternMask; }

private:
    const CVelImage& m_Image;
    std::unique_ptr<matching::ReferenceStore> m_pStore;
    std::unique_ptr<matching::PatternMap> m_pCounting;
    std::vector<unsigned char> m_PatternMask;
};

// Why a match placed a frame or left it out, in the words its caller tells the user.
enum class MatchOutcome {
    kPlaced,
    kBeyondReach,    // a place found for it lies beyond the reach (half of "MaxGap") and stands as a placed
                     // one must (MatchingVerify.h), or nothing of it overlaps the reference within the reach
    kNotPlaced,      // its light does not place it: too few stars, or its stars and light do not lie closely
                     // enough on the reference's anywhere within the reach
    kFixedPattern,   // the chip's fixed pattern (hot pixels and their clusters at the same chip places in
                     // both pictures) outweighs its stars: the frames would fall on each other unmoved
};

class CImgMatching : public CVelImage {
public:
    IMG_OPERATION_CLASS(CImgMatching);

    // Mean squared difference with the template's top-left pixel at (x, y) of this image, the template
    // scaled per plane by gains; the largest float when they do not overlap.
    double CalcValue(const CVelImage* templ, int x, int y, const double* gains) const;
    // The same at a fractional offset, the template read bilinearly.
    double CalcValue(const CVelImage* templ, double x, double y, const double* gains) const;
    // x, y: the guess in, the best offset out. maxGap is the side of the searched square in pixels: it
    // reaches maxGap / 2 (whole pixels) either way, and the search looks one offset further.
    // The search compares cleaned copies of both pictures (MatchingStars.h: hot pixels, their clusters,
    // cosmic-ray hits, bad columns and rows taken out; for a star field the sky's smooth light too; a
    // frame of the reference's size also where the reference showed its defects); the pictures
    // themselves stay as they are. Where the reference's point stars lie within the frame, they
    // judge the offset: most of them must lie within a pixel or two of where it puts them (else the
    // square's next dips are tried for them); where they are many and close the frame is placed where
    // they lie, elsewhere the refined offset stands when they agree with it within their scatter, and a
    // frame in the ring beyond the reach is placed only at its stars' own place. Without such stars (the
    // Moon, a nebula, a plain cut of the reference) the least value places the frame, unless two or more
    // of the few stars there are agree on another place:
    // 1 when an offset overlapping this image was found within the reach, else 0 with x and y unchanged:
    // no offset overlaps, or the stars do not lie there, or (without stars) the best lies beyond the reach
    // (on the square's edge), or the best of a square of at least 5 x 5 offsets dips below the square's
    // median by less than a quarter of it and by less than eight times the values' robust scatter: a dip
    // that shallow is what the frames share wherever the stars are (the calibration's own noise) or a
    // chance overlap of a few stars, not the stars' place. The dip is judged with the dips one offset
    // narrow filled: those are single pixels, columns or rows the frames share at the same chip places
    // (hot pixels, bad columns); where such a pattern made the least value, the offset is the least of
    // the rest, judged the same way. The refinement to tenths compares the values the template's noise
    // would give unblended (blending samples averages their noise away, most at half a pixel).
    // The frame's place on the reference's chip is where the chip's pattern agrees (MatchingPattern.h): a
    // readout window's by its own offset, a frame read a pixel over by that pixel; the pattern is taken
    // out there, and a place where the patterns meet stands only where the frame without the pattern's
    // points still explains the reference better there than anywhere else about it (else the frame is
    // left out as kFixedPattern).
    // A star field's frame (with the refinement, on a chip whose defects cover little of it, the square
    // small beside the frame) is first searched as it is and its stars fitted there on the frame as it is:
    // where many of the reference's stars agree closely on a place away from where the chips meet, it
    // stands, and the frame is never cleaned.
    int Do(const CVelImage* templ, double& x, double& y, int maxGap, int subpixel, int final);
    // The same onto a run's reference (matches onto it may run on several threads at once), its progress
    // shown on progress (or nowhere).
    // outcome, where given, receives why (kPlaced when it returns 1).
    static int Match(const CMatchingReference& ref, const CVelImage* templ, double& x, double& y, int maxGap,
                     int subpixel, CVelImage* progress, MatchOutcome* outcome = nullptr);
    // One match onto ref, only read; nothing is kept for the next.
    static int Match(const CVelImage& ref, const CVelImage* templ, double& x, double& y, int maxGap, int subpixel,
                     CVelImage* progress, MatchOutcome* outcome = nullptr);
    // The best whole offset of the square x0..x1, y0..y1 into x and y (ties: the smallest y, then the
    // smallest x) and its value; the largest float, x and y untouched, when no offset overlaps.
    // exhaustive: every offset evaluated one by one (slow; the reference of the search by transforms).
    // landscape, when given, receives the value of every offset of the square, row by row (those not
    // evaluated exactly as the transforms estimate them).
    double FindWhole(const CVelImage* templ, int x0, int y0, int x1, int y1, const double* gains, int& x, int& y,
                     bool exhaustive, std::vector<double>* landscape = nullptr) const;
};
