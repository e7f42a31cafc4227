#include <gtest/gtest.h>

#include <QFontDatabase>

#include "Font.h"

// The Japanese faces the dialogs name, in ASCII and in full-width letters, draw with the installed IPA
// face of the same kind; other faces that are not installed pass through.
TEST(Font, JapaneseFacesResolveToTheIpaFaceOfTheSameKind)
{
    if (!QFontDatabase::hasFamily(QStringLiteral("IPAGothic")) || !QFontDatabase::hasFamily(QStringLiteral("IPAPGothic")) ||
        !QFontDatabase::hasFamily(QStringLiteral("IPAMincho")))
        GTEST_SKIP() << "the IPA fonts are not installed";
    const struct {
        const char* face;
        const char* resolved;
    } cases[] = {
        {"MS UI Gothic", "IPAPGothic"}, {"MS Gothic", "IPAGothic"},   {"MS PGothic", "IPAPGothic"},
        {"MS Mincho", "IPAMincho"},     {"ms ui gothic", "IPAPGothic"}, {"ＭＳ ゴシック", "IPAGothic"},
        {"ＭＳ Ｐゴシック", "IPAPGothic"}, {"ＭＳ 明朝", "IPAMincho"},     {"IPAGothic", "IPAGothic"},
        {"Some Face", "Some Face"},     {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(AfxResolveFaceName(c.face).toStdString(), c.resolved) << c.face;
}
