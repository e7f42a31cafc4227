// The offset between two images with the user's matching settings ("PrcMatching"), read when
// constructed and written when destroyed.
#pragma once

#include "WinTypes.h"

class CMatchingReference;
class CVelImage;
enum class MatchOutcome;

class CPrcMatching {
public:
    CPrcMatching();
    virtual ~CPrcMatching();

    // dx, dy: the guess in, the found offset out (left as they were on failure); why, where given, receives
    // why the matching placed the other image or left it out.
    BOOL Calc(CVelImage* image, CVelImage* other, double* dx, double* dy, BOOL progress, MatchOutcome* why = nullptr);
    // The same onto a run's reference (which other threads may match onto meanwhile), the progress shown
    // on progress (or nowhere).
    BOOL Calc(const CMatchingReference& reference, const CVelImage* other, double* dx, double* dy,
              CVelImage* progress, MatchOutcome* why = nullptr) const;

    int GetMaxGap() const { return m_nMaxGap; }
    void SetMaxGap(int gap) { m_nMaxGap = gap; }
    BOOL GetSubpixel() const { return m_bSubpixel; }
    void SetSubpixel(BOOL subpixel) { m_bSubpixel = subpixel; }

private:
    int m_nMaxGap = 10;
    BOOL m_bSubpixel = TRUE;
};
