/*
 * Converts between LOGFONT records and QFont, and keeps the two forms of one font together in
 * CFont. CreatePointFont and CreateFont fill a LOGFONT and end in CreateFontIndirect, which stores
 * the record and builds the QFont from it; SetFromQFont goes the other way. Face names pass
 * through AfxResolveFaceName on the way to Qt, so m_lf keeps the name asked for while m_font may
 * carry an installed substitute.
 */
#include "Font.h"

#include <QFontDatabase>
#include <algorithm>
#include <cstring>

namespace {

bool IsAscii(const char* s)
{
    for (; *s; ++s)
        if (static_cast<unsigned char>(*s) >= 0x80) return false;
    return true;
}

void CopyFace(char* dst, const QString& face)
{
    const QByteArray utf8 = face.toUtf8();
    // Leaves room for the NUL. Eleven 3-byte characters make 33 bytes: n starts at 31, inside the
    // last one, steps back to its lead byte at 30, and ten characters are copied.
    int n = std::min<int>(static_cast<int>(utf8.size()), LF_FACESIZE - 1);
    while (n > 0 && n < utf8.size() && (static_cast<unsigned char>(utf8[n]) & 0xC0) == 0x80) --n;  // whole characters
    std::memcpy(dst, utf8.constData(), static_cast<size_t>(n));
    dst[n] = '\0';
}

}  // namespace

namespace {

// The IPA face of the same kind as a Japanese face of another system: Mincho or Gothic, proportional or
// fixed pitch ("MS UI Gothic" is proportional).
QString IpaFaceFor(const QString& face)
{
    const QString folded = face.toCaseFolded().remove(QLatin1Char(' ')).remove(QChar(0x3000));
    const bool mincho = face.contains(QStringLiteral("明朝")) || folded.contains(QStringLiteral("mincho"));
    // The full-width P (U+FF30) is looked for in the unfolded name, since folding would turn it
    // into its small form. "MS PGothic" folds to "mspgothic" and gives IPAPGothic.
    const bool proportional = face.contains(QChar(0xFF30)) || face.contains(QStringLiteral(" P")) ||
                              folded.startsWith(QStringLiteral("msp")) || folded.startsWith(QStringLiteral("msui"));
    return QStringLiteral("IPA") + (proportional ? QStringLiteral("P") : QString()) +
           (mincho ? QStringLiteral("Mincho") : QStringLiteral("Gothic"));
}

// The Japanese faces of Windows, written in ASCII: "MS Gothic", "MS PMincho", "MS UI Gothic" ...
bool IsWindowsJapaneseFace(const QString& face)
{
    const QString folded = face.toCaseFolded();
    return folded.startsWith(QStringLiteral("ms ")) &&
           (folded.contains(QStringLiteral("gothic")) || folded.contains(QStringLiteral("mincho")));
}

}  // namespace

QString AfxResolveFaceName(const char* faceName)
{
    const QString face = QString::fromUtf8(faceName ? faceName : "");
    if (face.isEmpty() || QFontDatabase::hasFamily(face)) return face;
    // A plain ASCII name such as "Arial" is left for Qt to substitute; any other name that gets
    // past here is treated as Japanese.
    if (IsAscii(faceName) && !IsWindowsJapaneseFace(face)) return face;
    // A Japanese face from another system: the installed Japanese font of the same kind.
    const QString wanted = IpaFaceFor(face);
    if (QFontDatabase::hasFamily(wanted)) return wanted;
    if (QFontDatabase::hasFamily(QStringLiteral("IPAGothic"))) return QStringLiteral("IPAGothic");
    return face;
}

QFont AfxFontFromLogFont(const LOGFONT& lf)
{
    QFont f;
    // One byte longer than lfFaceName, so a name that fills all 32 bytes still ends in a NUL.
    char face[LF_FACESIZE + 1] = {};
    std::memcpy(face, lf.lfFaceName, LF_FACESIZE);
    const QString family = AfxResolveFaceName(face);
    if (!family.isEmpty()) f.setFamily(family);
    // A positive height is taken as a pixel size too; 0 leaves Qt's default size.
    if (lf.lfHeight != 0) f.setPixelSize(std::max(1, lf.lfHeight < 0 ? -lf.lfHeight : lf.lfHeight));
    // FW_DONTCARE is 0 and would clamp to 100, a thin face, so it becomes 400 first.
    f.setWeight(static_cast<QFont::Weight>(std::clamp<int>(lf.lfWeight == FW_DONTCARE ? FW_NORMAL : lf.lfWeight, 100, 900)));
    f.setItalic(lf.lfItalic != 0);
    f.setUnderline(lf.lfUnderline != 0);
    f.setStrikeOut(lf.lfStrikeOut != 0);
    return f;
}

void AfxLogFontFromFont(const QFont& font, LOGFONT* lf)
{
    if (!lf) return;
    *lf = LOGFONT{};
    int px = font.pixelSize();
    // pixelSize() is -1 for a font set in points. 9 pt gives 9 * 96 / 72 + 0.5 = 12.5, cut to 12
    // pixels.
    if (px <= 0) px = static_cast<int>(font.pointSizeF() * AFX_FONT_DPI / 72.0 + 0.5);
    lf->lfHeight = -px;
    lf->lfWeight = font.weight();
    lf->lfItalic = font.italic() ? 1 : 0;
    lf->lfUnderline = font.underline() ? 1 : 0;
    lf->lfStrikeOut = font.strikeOut() ? 1 : 0;
    lf->lfCharSet = DEFAULT_CHARSET;
    CopyFace(lf->lfFaceName, font.family());
}

BOOL CFont::CreateFontIndirect(const LOGFONT* lf)
{
    if (!lf) return FALSE;
    m_lf = *lf;
    m_lf.lfFaceName[LF_FACESIZE - 1] = '\0';
    m_font = AfxFontFromLogFont(m_lf);
    m_created = true;
    return TRUE;
}

BOOL CFont::CreatePointFont(int pointSize, LPCSTR faceName, void*)
{
    LOGFONT lf{};
    // 720 is 72 points per inch times ten, and 360 rounds to nearest: 120 (12 pt) gives (11520 +
    // 360) / 720 = 16, so lfHeight is -16.
    lf.lfHeight = -((pointSize * AFX_FONT_DPI + 360) / 720);
    lf.lfWeight = FW_NORMAL;
    lf.lfCharSet = DEFAULT_CHARSET;
    CopyFace(lf.lfFaceName, QString::fromUtf8(faceName ? faceName : ""));
    return CreateFontIndirect(&lf);
}

BOOL CFont::CreateFont(int height, int width, int escapement, int orientation, int weight, BYTE italic,
                       BYTE underline, BYTE strikeOut, BYTE charSet, BYTE outPrecision, BYTE clipPrecision,
                       BYTE quality, BYTE pitchAndFamily, LPCSTR faceName)
{
    LOGFONT lf{height, width, escapement, orientation, weight, italic, underline, strikeOut,
               charSet, outPrecision, clipPrecision, quality, pitchAndFamily, {}};
    CopyFace(lf.lfFaceName, QString::fromUtf8(faceName ? faceName : ""));
    return CreateFontIndirect(&lf);
}

int CFont::GetLogFont(LOGFONT* lf) const
{
    if (!lf || !m_created) return 0;
    *lf = m_lf;
    return static_cast<int>(sizeof(LOGFONT));
}

BOOL CFont::DeleteObject()
{
    if (!m_created) return FALSE;
    m_created = false;
    m_font = QFont();
    m_lf = LOGFONT{};
    return TRUE;
}

void CFont::SetFromQFont(const QFont& font)
{
    m_font = font;
    AfxLogFontFromFont(font, &m_lf);
    m_created = true;
}
