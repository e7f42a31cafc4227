/*
 * Pins down CString as a byte string that holds UTF-8. Lengths, positions and extraction count
 * bytes, while the functions that take a character set, reverse or step must treat a multi-byte
 * character as one unit. Formatting is covered both with and without arguments.
 */
#include <gtest/gtest.h>

#include "FwString.h"

TEST(CString, ExtractsAndSearchesByBytes)
{
    CString s("Hello, world");
    EXPECT_EQ(s.Left(5), "Hello");
    EXPECT_EQ(s.Right(5), "world");
    EXPECT_EQ(s.Mid(7), "world");
    EXPECT_EQ(s.Mid(7, 3), "wor");
    // A start past the end and a negative count both give an empty string.
    EXPECT_EQ(s.Mid(50), "");
    EXPECT_EQ(s.Left(-3), "");
    EXPECT_EQ(s.Find('o'), 4);
    // The search starts at byte 5, past the first "o" at 4, but the result still counts from the
    // start of the string.
    EXPECT_EQ(s.Find('o', 5), 8);
    EXPECT_EQ(s.Find("wor"), 7);
    EXPECT_EQ(s.Find("xyz"), -1);
    EXPECT_EQ(s.ReverseFind('o'), 8);
    // The earliest position of any listed character wins: the comma at 5 comes before the "w" at
    // 7.
    EXPECT_EQ(s.FindOneOf(",w"), 5);
}

TEST(CString, FormatsCStringArgumentsAndNumbers)
{
    CString name("CCD");
    CString s;
    s.Format("%s:%d:%.2f", name, 42, 1.5);
    EXPECT_EQ(s, "CCD:42:1.50");
    s.AppendFormat("/%s", "x");
    EXPECT_EQ(s, "CCD:42:1.50/x");
    CString longText;
    // Padding to 300 characters shows that a long result is not cut off.
    longText.Format("%0300d", 7);
    EXPECT_EQ(longText.GetLength(), 300);
}

TEST(CString, ChangesAndCompares)
{
    CString s("  abc Abc  ");
    s.Trim();
    EXPECT_EQ(s, "abc Abc");
    EXPECT_EQ(s.Replace("bc", "XY"), 2);
    EXPECT_EQ(s, "aXY AXY");
    EXPECT_EQ(CString("fits").CompareNoCase("FITS"), 0);
    EXPECT_LT(CString("a").Compare("b"), 0);
    CString up("ﾃｽﾄabc");
    up.MakeUpper();
    EXPECT_EQ(up, "ﾃｽﾄABC");  // only ASCII letters change
    CString d("abcdef");
    // Takes out two bytes from index 2, "cd"; the insert below then goes in front of index 1.
    d.Delete(2, 2);
    EXPECT_EQ(d, "abef");
    d.Insert(1, "ZZ");
    EXPECT_EQ(d, "aZZbef");
}

TEST(CString, StepsThroughUtf8Characters)
{
    // The characters take 3, 3 and 1 bytes, so the steps land on 3, 6 and 7. At the terminator the
    // pointer stays put.
    const char* text = "度ﾟa";
    const char* p = text;
    p = AfxCharNext(p);
    EXPECT_EQ(p - text, 3);
    p = AfxCharNext(p);
    EXPECT_EQ(p - text, 6);
    p = AfxCharNext(p);
    EXPECT_EQ(*p, '\0');
    EXPECT_EQ(AfxCharNext(p), p);
}

TEST(CString, CharacterSetsMatchWholeCharacters)
{
    // "度" is E5 BA A6, "幺" E5 B9 BA, "床" E5 BA 8A: they share bytes but no character
    struct Case { const char* text; const char* set; int findOneOf; const char* including; const char* excluding; };
    // In the first row a byte search would stop at 0, on the shared E5; the whole character is
    // found at 3.
    const Case cases[] = {
        {"床度", "度", 3, "", "床"},
        {"x幺", "度", -1, "", "x幺"},
        {"度度a", "度", 0, "度度", ""},
        {"ab,c", ",", 2, "", "ab"},
        {"ﾃｽﾄ", "", -1, "", "ﾃｽﾄ"},
    };
    for (const auto& c : cases) {
        const CString s(c.text);
        EXPECT_EQ(s.FindOneOf(c.set), c.findOneOf) << c.text << " / " << c.set;
        EXPECT_EQ(s.SpanIncluding(c.set), c.including) << c.text << " / " << c.set;
        EXPECT_EQ(s.SpanExcluding(c.set), c.excluding) << c.text << " / " << c.set;
    }

    struct TrimCase { const char* text; const char* set; const char* left; const char* right; };
    const TrimCase trims[] = {
        {"幺x幺", "度", "幺x幺", "幺x幺"},     // a byte of 度 ends 幺: nothing to cut
        {"　 度　", "　 ", "度　", "　 度"},   // full-width and ASCII spaces
        {"度度", "度", "", ""},
        {"abc", "", "abc", "abc"},
    };
    for (const auto& t : trims) {
        // Trimming changes the string in place, so each direction needs its own copy.
        CString l(t.text), r(t.text), both(t.text);
        EXPECT_EQ(l.TrimLeft(t.set), t.left) << t.text;
        EXPECT_EQ(r.TrimRight(t.set), t.right) << t.text;
        both.Trim(t.set);
        EXPECT_EQ(CString(t.right).TrimLeft(t.set), both) << t.text;
    }
}

TEST(CString, ReversesByCharacters)
{
    CString s("ab度ﾟ");
    EXPECT_EQ(s.MakeReverse(), "ﾟ度ba");
    CString bad("a\xE5z");  // a stray lead byte stays one byte
    // The literal is split because "a" is a hex digit and would otherwise join the \xE5 escape.
    EXPECT_EQ(bad.MakeReverse(), "z\xE5" "a");
}

TEST(CString, FormatWithoutArgumentsReadsOnlyPercentPercent)
{
    CString s;
    s.Format("100%%");
    EXPECT_EQ(s, "100%");
    s.Format("%s %d");  // no arguments to read: kept as written
    EXPECT_EQ(s, "%s %d");
    s.AppendFormat(" 50%%");
    EXPECT_EQ(s, "%s %d 50%");
    // The text already there contains "%s %d" and must not be read as a format again.
    s.AppendFormat("%s", CString("!"));
    EXPECT_EQ(s, "%s %d 50%!");
}
