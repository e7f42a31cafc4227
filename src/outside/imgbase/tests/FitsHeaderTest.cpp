/*
 * Checks CFitsHeader as a list of text cards and as a source of typed values. The list tests cover
 * positions outside the range, copying and the 80-byte limit; the query tests cover how a key is
 * found, how its value is parsed and what is refused. A query answers 1 or 0 and hands its value
 * back through a pointer.
 */
#include <gtest/gtest.h>

#include <string>

#include "FitsHeader.h"

TEST(FitsHeaderCards, ListOperations)
{
    CFitsHeader h;
    h.Add("A");
    h.Add("C");
    h.InsertAt(1, "B");
    h.InsertAt(99, "D");   // past the end appends
    h.InsertAt(-3, "0");   // before the start inserts first
    // The list is now 0, A, B, C, D.
    ASSERT_EQ(h.GetCount(), 5);
    EXPECT_EQ(h.GetAt(0), CString("0"));
    EXPECT_EQ(h.GetAt(2), CString("B"));
    EXPECT_EQ(h.GetAt(4), CString("D"));
    h.SetAt(2, "b");
    h.DeleteAt(0);
    // Index 0 is gone by now, leaving A, b, C, D, so 7 is out of range.
    h.DeleteAt(7);         // outside: nothing
    h.SetAt(-1, "x");
    EXPECT_EQ(h.GetCount(), 4);
    EXPECT_EQ(h.GetAt(1), CString("b"));
    // Reading past the last card gives an empty string.
    EXPECT_EQ(h.GetAt(4), CString(""));

    CFitsHeader copy;
    copy.Add("OLD");
    // Assignment replaces the old card and makes an independent copy, so the later deletion in h
    // does not show in it.
    copy = h;
    h.DeleteAt(0);
    EXPECT_EQ(copy.GetCount(), 4);
    EXPECT_EQ(copy.GetAt(0), CString("A"));
}

TEST(FitsHeaderCards, CardsAreCutTo80BytesOnACharacterBoundary)
{
    CFitsHeader h;
    h.Add(std::string(100, 'X').c_str());
    EXPECT_EQ(h.GetAt(0).GetLength(), 80);
    // 79 ASCII bytes then a 3-byte character: the character does not fit and is dropped whole
    const std::string jp = std::string(79, 'C') + "\xEF\xBD\xB6" + "Z";
    // 79 + 3 bytes would make 82. Cutting at byte 80 would split the character, so the card ends
    // at 79, and the Z behind it is lost too.
    h.SetAt(0, jp.c_str());
    EXPECT_EQ(h.GetAt(0).GetLength(), 79);
    // A null text is stored as an empty card.
    h.InsertAt(0, nullptr);
    EXPECT_EQ(h.GetAt(0), CString(""));
}

TEST(FitsHeaderQuery, TypedValues)
{
    CFitsHeader h;
    h.Add("SIMPLE  =                    T / conforms");
    h.Add("COADD   =                    4 / frames");
    h.Add("EXP1TIME=                 30.5");
    h.Add("OBJECT  = 'M 42    '           / with trailing blanks");
    h.Add("OBSERVER= 'O''Hara / x'");
    h.Add("BIGEXP  =              1.5D+02");
    h.Add("exptime=120");                   // typed by a user: free format, lower case
    h.Add("COMMENT = not a value");
    h.Add("HISTORY COADD = 9");
    h.Add("COADD   =                    7 / later duplicate");
    h.Add("QUOTED  = '  12.5 '");

    int n = 0;
    double d = 0;
    CString s;
    EXPECT_EQ(h.GetHeaderInt("COADD", &n), 1);
    EXPECT_EQ(n, 4);                        // the first card of a key
    EXPECT_EQ(h.GetHeaderDouble("EXP1TIME", &d), 1);
    EXPECT_EQ(d, 30.5);
    // Keys are matched without regard to case.
    EXPECT_EQ(h.GetHeaderInt("exp1time", &n), 1);
    EXPECT_EQ(n, 30);                       // truncated toward zero
    EXPECT_EQ(h.GetHeaderString("OBJECT", &s), 1);
    EXPECT_EQ(s, CString("M 42"));
    EXPECT_EQ(h.GetHeaderString("OBSERVER", &s), 1);
    // A doubled quote inside a quoted value stands for one quote, and the slash there is text, not
    // the start of a card comment.
    EXPECT_EQ(s, CString("O'Hara / x"));
    EXPECT_EQ(h.GetHeaderDouble("BIGEXP", &d), 1);
    // D is the Fortran exponent letter, so 1.5D+02 is 150.
    EXPECT_EQ(d, 150.0);
    EXPECT_EQ(h.GetHeaderDouble("QUOTED", &d), 1);
    EXPECT_EQ(d, 12.5);
    EXPECT_EQ(h.GetHeaderString("SIMPLE", &s), 1);
    EXPECT_EQ(s, CString("T"));
    EXPECT_EQ(h.GetExposureTime(&d), 1);
    EXPECT_EQ(d, 120.0);
    // COMMENT and HISTORY cards never count as keys with a value, even when they contain an equals
    // sign.
    EXPECT_EQ(h.Find("COMMENT"), -1);
    EXPECT_EQ(h.GetHeaderInt("HISTORY", &n), 0);
}

TEST(FitsHeaderQuery, MalformedCardsAreNotValues)
{
    struct Case { const char* card; };
    // Several of these would pass a plain strtod, such as nan and 0x10, and must still be refused.
    const Case cases[] = {
        {"EXPTIME = abc"},
        {"EXPTIME = "},
        {"EXPTIME = 12 34"},
        {"EXPTIME = nan"},
        {"EXPTIME = 0x10"},
        {"EXPTIME = 1e999"},
        {"EXPTIME = 'unterminated"},
        {"EXPTIME"},
        {"EXPTIME 30"},
        {""},
    };
    for (const auto& c : cases) {
        CFitsHeader h;
        h.Add(c.card);
        // The -1 markers show that a refused query leaves the output untouched.
        double d = -1;
        int n = -1;
        EXPECT_EQ(h.GetHeaderDouble("EXPTIME", &d), 0) << c.card;
        EXPECT_EQ(h.GetHeaderInt("EXPTIME", &n), 0) << c.card;
        EXPECT_EQ(d, -1.0);
        EXPECT_EQ(n, -1);
    }
    CFitsHeader h;
    h.Add("COADD   =          99999999999");
    int n = 0;
    EXPECT_EQ(h.GetHeaderInt("COADD", &n), 0);   // outside int range
    double d = 0;
    // The same card is too large for an int but is a valid double.
    EXPECT_EQ(h.GetHeaderDouble("COADD", &d), 1);
    EXPECT_EQ(h.GetHeaderDouble(nullptr, &d), 0);
}

TEST(FitsHeaderQuery, ExposureFallsBackToExposureKey)
{
    CFitsHeader h;
    double d = 0;
    EXPECT_EQ(h.GetExposureTime(&d), 0);
    h.Add("EXPOSURE=                  2.5");
    EXPECT_EQ(h.GetExposureTime(&d), 1);
    EXPECT_EQ(d, 2.5);
    // Once EXPTIME is present it wins over EXPOSURE.
    h.InsertAt(0, "EXPTIME =                  4.0");
    EXPECT_EQ(h.GetExposureTime(&d), 1);
    EXPECT_EQ(d, 4.0);
}
