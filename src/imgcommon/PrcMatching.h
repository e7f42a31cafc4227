// The offset between two images with the user's matching settings ("PrcMatching"), read when
// constructed and written when destroyed.
#pragma once

#include "WinTypes.h"

class CMatchingReference;
class CVelImage;

class CPrcMatching {
public:
    CPrcMatching();
    virtual ~CPrcMatching();

    // dx, dy: the guess in, the found offset out (left as they were on failure).
    BOOL Calc(CVelImage* image, CVelImage* other, double* dx, double* dy, BOOL progress);
    // The same onto a run's reference (which other threads may match onto meanwhile), the progress shown
    // on progress (or nowhere).
    BOOL Calc(const CMatchingReference& reference, const CVelImage* other, double* dx, double* dy,
              CVelImage* progress) const;

    int GetMaxGap() const { return m_nMaxGap; }
    void SetMaxGap(int gap) { m_nMaxGap = gap; }
    BOOL GetSubpixel() const { return m_bSubpixel; }
    void SetSubpixel(BOOL subpixel) { m_bSubpixel = subpixel; }

private:
    int m_nMaxGap = 10;
    BOOL m_bSubpixel = TRUE;
};
