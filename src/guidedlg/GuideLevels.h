// The display levels of a guide picture, shared by the guide settings window and the guide status bar:
// two edits and a two-thumb slider whose positions 25 and 125 stand for the reference levels of the last
// automatic adjustment (before the first one there is no reference and the thumbs change nothing).
#pragma once

#include "WinTypes.h"

class CVelImage;
class CWnd;

class CGuideLevels {
public:
    // Slider position and display level, positions 25 and 125 standing for the level reference.
    static double PositionToLevel(double refMin, double refMax, int position);
    static int LevelToPosition(double refMin, double refMax, double level);
    BOOL HasLevelReference() const { return m_bLevelRef; }

protected:
    double LevelAtPosition(int position) const { return PositionToLevel(m_dLevelRefMin, m_dLevelRefMax, position); }
    int PositionOfLevel(double level) const { return LevelToPosition(m_dLevelRefMin, m_dLevelRefMax, level); }
    // Writes both levels into their edits; the edits' change handlers see m_bWritingLevels and keep out.
    void WriteLevelFields(CWnd& owner, UINT minId, UINT maxId);
    // A thumb moved to position: its level becomes the lower or upper level. FALSE (nothing changes)
    // before the first reference.
    BOOL TakeThumb(BOOL lower, int position);
    // Automatic levels of source become the reference and both levels.
    void TakeAutoLevels(CVelImage& source);
    // The two levels onto the first three planes of source.
    void ApplyLevels(CVelImage& source) const;

    BOOL m_bLevelRef = FALSE;
    BOOL m_bWritingLevels = FALSE;
    int m_nLevelMin = 0, m_nLevelMax = 0;
    double m_dLevelRefMin = 0.0, m_dLevelRefMax = 0.0;
};
