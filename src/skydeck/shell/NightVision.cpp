/*
 * Swaps the program's system colours for a night scheme and puts the earlier ones back. Three sets
 * of colours are involved: the schemes, the working copy of the chosen one, and the stored colours
 * from before. On() loads the setting overrides, stores the present colours if night vision is
 * off, then copies and applies the scheme. Off() applies the stored set, and the destructor calls
 * it if a scheme is still on.
 */
#include "NightVision.h"

#include "Registry.h"
#include "SysColors.h"

namespace {
constexpr const char* kSections[2] = {"NightVision\\Red", "NightVision\\Black"};
// Entry i is i, as the colour arrays are indexed by system colour number. The array is static so
// that the pointer outlives the call.
const int* Indices()
{
    static int indices[CNightVision::kColors];
    for (int i = 0; i < CNightVision::kColors; ++i) indices[i] = i;
    return indices;
}
}  // namespace

// The order is that of the system colour numbers: name i belongs to colour i in every array.
const char* const CNightVision::kValueNames[kColors] = {
    "ColorScrollbar", "ColorBackground", "ColorActiveCaption", "ColorInActiveCaption", "ColorMenu",
    "ColorWindow", "ColorWindowFrame", "ColorMenuText", "ColorWindowText", "ColorCaptionText",
    "ColorActiveBorder", "ColorInActiveBorder", "ColorAppWorkSpace", "ColorHighLight", "ColorHighLightText",
    "ColorBtnFace", "ColorBtnShadow", "ColorGrayText", "ColorBtnText", "ColorInActiveCaptionText",
    "ColorBtnHighLight", "Color3DDKShadow", "Color3DLight", "ColorInfoText", "ColorInfoBK"};

// Storing here gives GetFaceColor() a real colour before the first On().
CNightVision::CNightVision()
{
    for (int s = 0; s < 2; ++s)
        for (int i = 0; i < kColors; ++i) m_crSchemes[s][i] = AfxNightSchemeColor(s, i);
    SaveSystemColors();
}

CNightVision::~CNightVision()
{
    if (m_nActive) Off();
}

COLORREF CNightVision::DefaultColor(int scheme, int i)
{
    return (scheme == 0 || scheme == 1) && i >= 0 && i < kColors ? AfxNightSchemeColor(scheme, i) : 0;
}

void CNightVision::LoadSchemes()
{
    for (int s = 0; s < 2; ++s)
        for (int i = 0; i < kColors; ++i) {
            // The present value serves as the default for the read.
            COLORREF colour = m_crSchemes[s][i];
            CRegistry::Read(kSections[s], kValueNames[i], m_crSchemes[s][i], &colour);
            m_crSchemes[s][i] = colour;
        }
}

void CNightVision::SaveSystemColors()
{
    for (int i = 0; i < kColors; ++i) m_crStored[i] = GetSysColor(i);
}

void CNightVision::SelectScheme()
{
    // Any value other than SCHEME_BLACK selects red.
    const int s = m_nScheme == SCHEME_BLACK ? 1 : 0;
    for (int i = 0; i < kColors; ++i) m_crWorking[i] = m_crSchemes[s][i];
}

void CNightVision::ApplyScheme() { SetSysColors(kColors, Indices(), m_crWorking); }

void CNightVision::On()
{
    LoadSchemes();
    // Going straight from red to black must not store the red colours as the ones to restore.
    if (!m_nActive) SaveSystemColors();
    SelectScheme();
    ApplyScheme();
    m_nActive = 1;
}

void CNightVision::Switch(int scheme)
{
    if (m_nActive && m_nScheme == scheme) {
        Off();
        return;
    }
    m_nScheme = scheme;
    On();
}

void CNightVision::Off()
{
    // Cleared first, so GetFaceColor() already answers with the stored colour while the change is
    // applied.
    m_nActive = 0;
    SetSysColors(kColors, Indices(), m_crStored);
}

COLORREF CNightVision::GetFaceColor() const { return m_nActive ? m_crWorking[COLOR_BTNFACE] : m_crStored[COLOR_BTNFACE]; }
