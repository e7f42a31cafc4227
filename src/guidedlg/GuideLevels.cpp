/*
 * Converts between slider positions and display levels on a linear scale, and puts the levels into
 * a picture. TakeAutoLevels sets the two reference levels of that scale; until it has run,
 * TakeThumb refuses to change anything.
 */
#include "GuideLevels.h"

#include <algorithm>

#include "PrcAutoLevel.h"
#include "VelImage.h"
#include "Wnd.h"

// With references 1000 and 3000, position 75 gives 1000 + 2000 * 50 * 0.01 = 2000. Positions below
// 25 or above 125 reach beyond the references.
double CGuideLevels::PositionToLevel(double refMin, double refMax, int position)
{
    return refMin + (refMax - refMin) * (position - 25) * 0.01;
}

int CGuideLevels::LevelToPosition(double refMin, double refMax, double level)
{
    // Equal references span no scale and would divide by zero below.
    if (!(refMax != refMin)) return 25;
    const double p = (level - refMin) * 100.0 / (refMax - refMin) + 25.0;
    // Limited before the cast, since converting a double outside the range of int is undefined.
    return static_cast<int>(std::clamp(p, -1.0e6, 1.0e6));
}

void CGuideLevels::WriteLevelFields(CWnd& owner, UINT minId, UINT maxId)
{
    m_bWritingLevels = TRUE;
    owner.SetDlgItemInt(minId, m_nLevelMin);
    owner.SetDlgItemInt(maxId, m_nLevelMax);
    m_bWritingLevels = FALSE;
}

BOOL CGuideLevels::TakeThumb(BOOL lower, int position)
{
    if (!m_bLevelRef) return FALSE;
    (lower ? m_nLevelMin : m_nLevelMax) = static_cast<int>(LevelAtPosition(position));
    return TRUE;
}

void CGuideLevels::TakeAutoLevels(CVelImage& source)
{
    ImgApply<CPrcAutoLevel>(source, [](CPrcAutoLevel& op) { op.Do(nullptr); });
    m_dLevelRefMin = source.GetLevelMin(0);
    m_dLevelRefMax = source.GetLevelMax(0);
    KeepLevelsWithinSamples(source.GetOrgBitsPixel(), &m_dLevelRefMin, &m_dLevelRefMax);
    m_bLevelRef = TRUE;
    m_nLevelMin = static_cast<int>(m_dLevelRefMin);
    m_nLevelMax = static_cast<int>(m_dLevelRefMax);
}

void CGuideLevels::ApplyLevels(CVelImage& source) const
{
    for (int plane = 0; plane < source.GetPlanes() && plane < 3; ++plane) source.SetLevel(plane, m_nLevelMin, m_nLevelMax);
}
