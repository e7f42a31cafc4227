// Night vision: this program's 25 system colours switched to a red or a dark grey scheme and back. Only the
// program's own windows change; the desktop and other programs keep their colours. The schemes are built
// in and can be overridden per colour in the settings ("NightVision\Red", "NightVision\Black"; read only).
// The colours in force before are stored when the object is made and whenever night vision goes on, and
// are put back when it goes off and when the object goes.
#pragma once

#include "WinTypes.h"

class CNightVision {
public:
    enum { SCHEME_RED = 0, SCHEME_BLACK = 1 };
    static constexpr int kColors = 25;
    static const char* const kValueNames[kColors];

    CNightVision();
    ~CNightVision();  // puts the stored colours back when night vision is on
    CNightVision(const CNightVision&) = delete;
    CNightVision& operator=(const CNightVision&) = delete;

    void On();
    void Off();
    // What the red and black style commands do: the scheme already on goes off; otherwise the scheme is
    // chosen and goes on (straight from the other scheme).
    void Switch(int scheme);
    int IsActive() const { return m_nActive; }
    int GetScheme() const { return m_nScheme; }
    void SetScheme(int scheme) { m_nScheme = scheme; }
    // The button face in force: the scheme's while on, the stored one while off.
    COLORREF GetFaceColor() const;
    // The built-in colour i of a scheme.
    static COLORREF DefaultColor(int scheme, int i);

private:
    void LoadSchemes();
    void SaveSystemColors();
    void SelectScheme();
    void ApplyScheme();

    int m_nActive = 0;
    int m_nScheme = SCHEME_RED;
    COLORREF m_crStored[kColors] = {};
    COLORREF m_crWorking[kColors] = {};
    COLORREF m_crSchemes[2][kColors] = {};
};
