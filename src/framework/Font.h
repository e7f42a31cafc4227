// Fonts: LOGFONT as the record the program stores and passes around, CFont as the object windows take.
// Conversion to QFont keeps the rules the program relies on: a negative lfHeight is the character height
// in pixels, lfWeight uses the 100..900 scale, and Japanese face names that are not installed resolve to
// the installed Japanese font.
#pragma once

#include <QFont>

#include "FwObject.h"
#include "WinTypes.h"

constexpr int LF_FACESIZE = 32;

constexpr LONG FW_DONTCARE = 0;
constexpr LONG FW_THIN = 100;
constexpr LONG FW_LIGHT = 300;
constexpr LONG FW_NORMAL = 400;
constexpr LONG FW_MEDIUM = 500;
constexpr LONG FW_SEMIBOLD = 600;
constexpr LONG FW_BOLD = 700;
constexpr LONG FW_HEAVY = 900;

constexpr BYTE ANSI_CHARSET = 0;
constexpr BYTE DEFAULT_CHARSET = 1;
constexpr BYTE SHIFTJIS_CHARSET = 128;

// Fixed-width fields: the record is stored as bytes by the program's settings.
#pragma pack(push, 1)
struct LOGFONT {
    LONG lfHeight;
    LONG lfWidth;
    LONG lfEscapement;
    LONG lfOrientation;
    LONG lfWeight;
    BYTE lfItalic;
    BYTE lfUnderline;
    BYTE lfStrikeOut;
    BYTE lfCharSet;
    BYTE lfOutPrecision;
    BYTE lfClipPrecision;
    BYTE lfQuality;
    BYTE lfPitchAndFamily;
    char lfFaceName[LF_FACESIZE];  // UTF-8, NUL-terminated
};
#pragma pack(pop)
static_assert(sizeof(LOGFONT) == 60, "LOGFONT is stored as bytes");
using LPLOGFONT = LOGFONT*;

// Logical pixels per inch used for point sizes, fixed so stored sizes mean the same everywhere.
constexpr int AFX_FONT_DPI = 96;

QFont AfxFontFromLogFont(const LOGFONT& lf);
void AfxLogFontFromFont(const QFont& font, LOGFONT* lf);
// The face name as it will be drawn: an installed family, else the installed Japanese font for Japanese
// names, else the name unchanged.
QString AfxResolveFaceName(const char* faceName);

class CFont : public CObject {
public:
    CFont() = default;
    BOOL CreateFontIndirect(const LOGFONT* lf);
    // pointSize in tenths of a point.
    BOOL CreatePointFont(int pointSize, LPCSTR faceName, void* dc = nullptr);
    BOOL CreateFont(int height, int width, int escapement, int orientation, int weight, BYTE italic, BYTE underline,
                    BYTE strikeOut, BYTE charSet, BYTE outPrecision, BYTE clipPrecision, BYTE quality,
                    BYTE pitchAndFamily, LPCSTR faceName);
    int GetLogFont(LOGFONT* lf) const;
    BOOL DeleteObject();
    BOOL IsCreated() const { return m_created; }

    const QFont& GetQFont() const { return m_font; }
    void SetFromQFont(const QFont& font);

private:
    QFont m_font;
    LOGFONT m_lf{};
    bool m_created = false;
};
