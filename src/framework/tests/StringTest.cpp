#include <gtest/gtest.h>

#include "FwString.h"

TEST(CString, ExtractsAndSearchesByBytes)
{
    CString s("Hello, world");
    EXPECT_EQ(s.Left(5), "Hello");
    EXPECT_EQ(s.Right(5), "world");
    EXPECT_EQ(s.Mid(7), "world");
    EXPECT_EQ(s.Mid(7, 3), "wor");
    EXPECT_EQ(s.Mid(50), "");
    EXPECT_EQ(s.Left(-3), "");
    EXPECT_EQ(s.Find('o'), 4);
    EXPECT_EQ(s.Find('o', 5), 8);
    EXPECT_EQ(s.Find("wor"), 7);
    EXPECT_EQ(s.Find("xyz"), -1);
    EXPECT_EQ(s.ReverseFind('o'), 8);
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
    d.Delete(2, 2);
    EXPECT_EQ(d, "abef");
    d.Insert(1, "ZZ");
    EXPECT_EQ(d, "aZZbef");
}

TEST(CString, StepsThroughUtf8Characters)
{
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
