// A fixed-pitch font of a window's current size, set on that window (the photometry list).
#pragma once

#include "Font.h"
#include "WinTypes.h"

class CWnd;

class CFixedPitchFont : public CFont {
public:
    CFixedPitchFont() = default;
    ~CFixedPitchFont() override;

    // 0 and nothing changed when the font cannot be made; else the window shows it.
    int Create(CWnd* window);
    BOOL IsOwned() const { return m_bCreated; }
    // The font record used: "ＭＳ ゴシック", Shift-JIS, fixed pitch; height and width per call.
    static LOGFONT Template();

private:
    BOOL m_bCreated = FALSE;
};
