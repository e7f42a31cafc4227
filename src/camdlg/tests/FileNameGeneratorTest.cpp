/*
 * Checks how CFileNameGenerator turns a format and an exposure into a file name. Set takes the
 * format, digit count, first number, number position (1 behind, 0 in front) and restart flag.
 * Generate then expands the tokens for one exposure, joins the running number with a dash and
 * moves it on, so the order of calls on one generator matters. Frame supplies the exposure, and
 * One a fresh generator for a single name. The static position formatters are also called
 * directly, over sweeps of whole steps.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <functional>

#include "FileNameGenerator.h"

namespace {

// Expected texts in several tests are worked out from these values: 101.286525 degrees is
// 06h45m08.77s, and -16.717537 degrees is 16 degrees 43 minutes 3.1 seconds south. Changing one
// means recomputing them.
CCcdExposure Frame(int day = 15, int type = CCD_FRAME_LIGHT)
{
    CCcdExposure e;
    e.m_tmStart = CTime(2024, 1, day, 21, 5, 9);
    e.m_strObject = "star.AlphaCMa";
    e.m_dRA = 101.286525;
    e.m_dDec = -16.717537;
    e.m_dActualExpTime = 120.0;
    e.m_dTempStart = -3.0;
    e.m_nFocalLength = 800;
    e.m_dFocalRatio = 5.6;
    e.m_nFrameType = type;
    e.m_strFilterLabel = "R";
    return e;
}

// A new generator for each call keeps the number at 0001, whatever ran before.
CString One(const char* format, const CCcdExposure& e = Frame())
{
    CFileNameGenerator g;
    EXPECT_TRUE(g.Set(format, 4, 1, 1, TRUE)) << format;
    return g.Generate(e);
}

TEST(FileNameGenerator, DateNamesCountOnAndRestartAtOneWhenTheTextChanges)
{
    CFileNameGenerator g;
    ASSERT_TRUE(g.Set("$(Dy4)$(Dm)$(Dd)", 4, 7, 1, TRUE));
    EXPECT_EQ(g.Generate(Frame()), CString("20240115-0007"));
    EXPECT_EQ(g.Generate(Frame()), CString("20240115-0008"));
    EXPECT_EQ(g.Generate(Frame(16)), CString("20240116-0001"));  // restart at 1, not at the start number
    // 0001 has just been used, so the restarted count stands at 2, not at 9.
    EXPECT_EQ(g.GetNextNumber(), 2);

    // Without the reset flag the number runs on; number in front.
    ASSERT_TRUE(g.Set("$(Dy2)$(Dm)$(Dd)", 2, 5, 0, FALSE));
    EXPECT_EQ(g.Generate(Frame()), CString("05-240115"));
    EXPECT_EQ(g.Generate(Frame(16)), CString("06-240116"));

    // An empty format still writes the dash.
    ASSERT_TRUE(g.Set("", 3, 1, 1, TRUE));
    EXPECT_EQ(g.Generate(Frame()), CString("-001"));
}

TEST(FileNameGenerator, CountersGrowADigitWhenTheyOutgrowTheirWidth)
{
    CFileNameGenerator g;
    ASSERT_TRUE(g.Set("a", 4, 9999, 1, TRUE));
    EXPECT_EQ(g.Generate(Frame()), CString("a-9999"));
    // The width of 4 is a minimum: the fifth digit is kept, not cut off.
    EXPECT_EQ(g.Generate(Frame()), CString("a-10000"));
    // An N token keeps its own counter from 0, renewed by each Set.
    ASSERT_TRUE(g.Set("x$(N1)", 2, 1, 1, FALSE));
    // These nine names use up 0 to 8 for the token and 1 to 9 for the running number, so the next
    // one is x9-10.
    for (int i = 0; i < 9; ++i) g.Generate(Frame());
    EXPECT_EQ(g.Generate(Frame()), CString("x9-10"));
    EXPECT_EQ(g.Generate(Frame()), CString("x10-11"));
}

TEST(FileNameGenerator, EveryTokenExpandsAndDescribes)
{
    // Each row gives a format, its expansion without the running number, and the description.
    // Besides the tokens, the last rows pin the dollar rules: a doubled one gives one, one before
    // an ordinary character vanishes, one at the end stays, and a token may lack its closing
    // bracket at the end of the format.
    struct Case {
        const char* format;
        const char* name;
        const char* description;
    } cases[] = {
        {"$(O)", "AlphaCMa", "天体名"},
        {"$(Th)$(Tm)$(Ts)", "210509", "時分秒"},
        {"$(Te)_$(Et)", "120.0_-3", "露出時間_CCD温度"},
        {"$(Ll)$(LF)", "8005.6", "焦点距離F値"},
        {"$(I)", "R", "フィルタ名"},
        {"$(C0)", "0645-1643", "赤経赤緯(hhmm+ddmm)"},
        {"$(C1)", "0645.1-1643", "赤経赤緯(hhmm.m+ddmm)"},
        {"$(C2)", "0645.15-1643.1", "赤経赤緯(hhmm.mm+ddmm.m)"},
        {"$(C3)", "064508-164303", "赤経赤緯(hhmmss+ddmmss)"},
        {"$(C4)", "064508.8-164303", "赤経赤緯(hhmmss.s+ddmmss)"},
        {"$(C5)", "064508.77-164303.1", "赤経赤緯(hhmmss.ss+ddmmss.s)"},
        {"$(C)", "0645-1643", "赤経赤緯(hhmm+ddmm)"},
        {"$(N3)", "000", "3桁連番"},
        {"a$$b", "a$b", "a$b"},
        {"$x$", "x$", "x$"},
        {"$(Dd", "15", "日"},
    };
    for (const Case& c : cases) {
        CFileNameGenerator g;
        ASSERT_TRUE(g.Set(c.format, 2, 1, 1, TRUE)) << c.format;
        // The suffix is added here because the rows leave it out; Describe does not mention the
        // running number at all.
        EXPECT_EQ(g.Generate(Frame()), CString(c.name) + "-01") << c.format;
        EXPECT_EQ(g.Describe(), CString(c.description)) << c.format;
    }
}

// Positions that are a whole number of each form's last field (whole seconds of time and of arc, tenths
// and hundredths of a minute) spell that number: no field printed a step early or as 60.
TEST(FileNameGenerator, PositionFormsSpellWholeStepsExactly)
{
    char buffer[64];
    // The buffer is shared and overwritten by each call, so the result is returned as a CString
    // with its own copy.
    auto text = [&](const char* format, auto... args) {
        std::snprintf(buffer, sizeof buffer, format, args...);
        return CString(buffer);
    };
    // Right ascension: count steps of perMinute to a minute of time, the expected text of step t.
    struct RaForm {
        int form;
        int perMinute;
        std::function<CString(int)> expected;
    };
    // One minute of time is 0.25 degrees, so step t lies at t * 0.25 / perMinute. In form 1, t =
    // 605 is 60.5 minutes and must read 0100.5.
    const RaForm raForms[] = {
        {0, 1, [&](int t) { return text("%02d%02d+0000", t / 60, t % 60); }},
        {1, 10, [&](int t) { return text("%02d%02d.%d+0000", t / 600, t % 600 / 10, t % 10); }},
        {2, 100, [&](int t) { return text("%02d%02d.%02d+0000.0", t / 6000, t % 6000 / 100, t % 100); }},
        {3, 60, [&](int t) { return text("%02d%02d%02d+000000", t / 3600, t / 60 % 60, t % 60); }},
        {4, 60, [&](int t) { return text("%02d%02d%02d.0+000000", t / 3600, t / 60 % 60, t % 60); }},
        {5, 60, [&](int t) { return text("%02d%02d%02d.00+000000.0", t / 3600, t / 60 % 60, t % 60); }},
    };
    for (const RaForm& f : raForms)
        for (int t = 0; t < 24 * 60 * f.perMinute; ++t)
            ASSERT_EQ(CFileNameGenerator::FormatPosition(f.form, t * 0.25 / f.perMinute, 0.0), f.expected(t))
                << f.form << " " << t;
    // Declination, both signs: steps of perMinute to an arc minute.
    auto sign = [](int t) { return t < 0 ? '-' : '+'; };
    // Forms 1 and 4 are left out because they write declination just as 0 and 3 do. The sign is
    // taken from t itself, as whole degrees would lose it: t = -30 in form 0 must read -0030.
    const RaForm decForms[] = {
        {0, 1, [&](int t) { const int v = std::abs(t); return text("0000%c%02d%02d", sign(t), v / 60, v % 60); }},
        {2, 10,
         [&](int t) {
             // Ten steps to a minute make 600 to a degree: 1003 gives 1 degree, 403 / 10 = 40
             // minutes and 3 tenths, so 0140.3.
             const int v = std::abs(t);
             return text("0000.00%c%02d%02d.%d", sign(t), v / 600, v % 600 / 10, v % 10);
         }},
        {3, 60,
         [&](int t) {
             const int v = std::abs(t);
             return text("000000%c%02d%02d%02d", sign(t), v / 3600, v / 60 % 60, v % 60);
         }},
        {5, 60,
         [&](int t) {
             const int v = std::abs(t);
             return text("000000.00%c%02d%02d%02d.0", sign(t), v / 3600, v / 60 % 60, v % 60);
         }},
    };
    for (const RaForm& f : decForms)
        for (int t = -90 * 60 * f.perMinute; t <= 90 * 60 * f.perMinute; ++t)
            ASSERT_EQ(CFileNameGenerator::FormatPosition(f.form, 0.0, t / 60.0 / f.perMinute), f.expected(t))
                << f.form << " " << t;

    // The object's position text rounds to whole minutes, carried once.
    for (int t = 0; t < 24 * 60; ++t)
        ASSERT_EQ(CFileNameGenerator::FormatObjectPosition(t * 0.25, 10.0), text("EQT%02dh%02dm+10o00m", t / 60, t % 60))
            << t;
    // Zero is left out because the expected text has a fixed minus sign.
    for (int t = 1; t <= 90 * 60; ++t)
        ASSERT_EQ(CFileNameGenerator::FormatObjectPosition(0.0, -t / 60.0), text("EQT00h00m-%02do%02dm", t / 60, t % 60))
            << t;
    EXPECT_EQ(CFileNameGenerator::FormatObjectPosition(14.999, 10.0), CString("EQT01h00m+10o00m"));
    // Fields with decimals round and whole ones are cut: 59.996 minutes of time becomes 60.0 and
    // carries into the hour, while 59.9994 arc minutes stays 59.
    EXPECT_EQ(CFileNameGenerator::FormatPosition(1, 14.999, 9.99999), CString("0100.0+0959"));
    EXPECT_EQ(CFileNameGenerator::FormatPosition(4, 14.99999, 10.0), CString("010000.0+100000"));
}

TEST(FileNameGenerator, UnknownTokensLeaveTheGeneratorUnprepared)
{
    // A known letter is not enough: a digit outside the token's range, or a character left over
    // behind a valid token, refuses the whole format.
    for (const char* bad : {"$(X)", "$(Dy3)", "$(C6)", "$(N0)", "$(N10)", "$()", "a$(Tx)b", "$(Et1)"}) {
        CFileNameGenerator g;
        EXPECT_FALSE(g.Set(bad, 4, 1, 1, TRUE)) << bad;
        EXPECT_FALSE(g.IsPrepared()) << bad;
        // The result has not even the dash that an empty but accepted format gives, and the start
        // number 1 was not taken over.
        EXPECT_EQ(g.Generate(Frame()), CString()) << bad;
        EXPECT_EQ(g.GetNextNumber(), 0) << bad;
    }
}

TEST(FileNameGenerator, ObjectNamesFallBackToThePositionAndFrameTypesTakeSeparators)
{
    CCcdExposure e = Frame();
    e.m_strObject.Empty();
    EXPECT_EQ(One("$(O)", e), CString("EQT06h45m-16o43m-0001"));
    e.m_strObject = "gsc.Xno123";
    // The catalogue prefix up to the dot is dropped before the name is judged, so this gives the
    // same result as the bare Xno123 below.
    EXPECT_EQ(One("$(O)", e), CString("EQT06h45m-16o43m-0001"));
    e.m_strObject = "Xno123";
    EXPECT_EQ(One("$(O)", e), CString("EQT06h45m-16o43m-0001"));
    e.m_strObject = "M42";
    EXPECT_EQ(One("$(O)", e), CString("M42-0001"));

    // A light frame adds neither a word nor separators. Other types get a separator only towards
    // neighbouring text, so none leads the name and the dash before the number is not doubled.
    EXPECT_EQ(One("$(O)$(F)$(Dd)"), CString("AlphaCMa15-0001"));
    EXPECT_EQ(One("$(O)$(F)$(Dd)", Frame(15, CCD_FRAME_DARK)), CString("AlphaCMa-dark-15-0001"));
    EXPECT_EQ(One("$(F_)$(Dd)", Frame(15, CCD_FRAME_FLAT)), CString("flat_15-0001"));
    EXPECT_EQ(One("$(Dd)$(F)", Frame(15, CCD_FRAME_DARK)), CString("15-dark-0001"));
}

TEST(FileNameGenerator, InsertedTextsCannotLeaveTheFolder)
{
    CCcdExposure e = Frame();
    e.m_strObject = "cat.../../etc\\x:y\tz";
    e.m_strFilterLabel = "../R";
    const CString name = One("$(O)_$(I)", e);
    EXPECT_EQ(name.Find('/'), -1);
    EXPECT_EQ(name.Find('\\'), -1);
    EXPECT_EQ(name.Find(':'), -1);
    EXPECT_EQ(name.Find('\t'), -1);
    // Of the object, only what follows the last dot remains, less the separators, colon and tab.
    // The filter label loses its slash but keeps its dots.
    EXPECT_EQ(name, CString("etcxyz_..R-0001"));
    e.m_strObject = "a./";  // nothing left of the name: the position text
    EXPECT_EQ(One("$(O)", e), CString("EQT06h45m-16o43m-0001"));
}

}  // namespace
