/*
 * Finds the shift between two images with the user's stored matching settings, which are loaded on
 * construction and saved on destruction. The first Calc builds a reference from its image and
 * passes it to the second, which runs CImgMatching::Match. Callers with many images to match can
 * build one reference and use the second directly.
 */
#include "PrcMatching.h"

#include "App.h"
#include "ImgMatching.h"
#include "ImgOpClass.h"
#include "Registry.h"

namespace {

constexpr const char* kMatchingSection = "PrcMatching";

}  // namespace

CPrcMatching::CPrcMatching()
{
    CRegistry::Read(kMatchingSection, "CalcSubpixel", 1, &m_bSubpixel, CRegistry::flag);
    CRegistry::Read(kMatchingSection, "MaxGap", 10, &m_nMaxGap, CRegistry::integer);
}

CPrcMatching::~CPrcMatching()
{
    CRegistry::Write(kMatchingSection, "CalcSubpixel", m_bSubpixel, CRegistry::flag);
    CRegistry::Write(kMatchingSection, "MaxGap", m_nMaxGap, CRegistry::integer);
}

BOOL CPrcMatching::Calc(CVelImage* image, CVelImage* other, double* dx, double* dy, BOOL progress, MatchOutcome* why)
{
    // Set before the early return, so a caller's outcome is defined even without an image.
    if (why) *why = MatchOutcome::kNotPlaced;
    if (!image) return FALSE;
    image->SetProgressHandle(AfxGetMainWnd());
    const CMatchingReference reference(*image);
    return Calc(reference, other, dx, dy, progress ? image : nullptr, why);
}

BOOL CPrcMatching::Calc(const CMatchingReference& reference, const CVelImage* other, double* dx, double* dy,
                        CVelImage* progress, MatchOutcome* why) const
{
    if (why) *why = MatchOutcome::kNotPlaced;
    if (!other || !dx || !dy) return FALSE;
    // The caller's shift goes in as the starting value. Working on copies leaves dx and dy
    // untouched when the match fails.
    double x = *dx, y = *dy;
    // (the reference is only read: matches onto it may run on other threads meanwhile)
    const BOOL found = CImgMatching::Match(reference, other, x, y, m_nMaxGap, m_bSubpixel, progress, why);
    if (!found) return FALSE;
    *dx = x;
    *dy = y;
    return TRUE;
}
