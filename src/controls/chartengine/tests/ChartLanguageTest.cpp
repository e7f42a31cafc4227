// The command language below the engine: splitting, statement forms, references, values and calendar.
#include "ChartLexer.h"
#include "ChartParser.h"
#include "ChartQuote.h"
#include "ChartTime.h"
#include "ChartValue.h"

#include <gtest/gtest.h>

using namespace chart;

// A separator inside double quotes belongs to the text, so "x;y" stays whole. Empty pieces are
// kept, both between two separators and after a trailing one, which is why three semicolons
// outside quotes give four parts.
TEST(ChartLexer, SplitsOnlyOutsideQuotes)
{
    const auto parts = SplitStatements("a = \"x;y\" ; ; Show Velar;");
    ASSERT_EQ(parts.size(), 4u);
    // The splitter does not trim: the blank before the separator is still there, and callers trim
    // for themselves.
    EXPECT_EQ(parts[0].text, "a = \"x;y\" ");
    EXPECT_EQ(Trim(parts[1].text), "");
    EXPECT_EQ(Trim(parts[2].text), "Show Velar");
    // The offset counts from the start of the input to the untrimmed piece. The second separator
    // outside quotes is character 12, so the piece starts at 13 with its leading blank and the S
    // of Show is at 14.
    EXPECT_EQ(parts[2].offset, 13u);
    EXPECT_EQ(parts[3].text, "");
}

// Each row passes one statement straight to ParseStatement, without SplitStatements. That is how a
// comment can contain a semicolon here and still come back as a single statement.
TEST(ChartParser, RecognisesEveryStatementForm)
{
    struct Case {
        const char* text;
        StatementKind kind;
        ActionKind action;
        const char* argument;
    };
    // Keywords match in any case, runs of blanks and a trailing line end are ignored, and Init and
    // sky are accepted as other spellings of Initialize and Velar. A statement that starts like a
    // known action but does not fit its form is Malformed with action None and an empty argument,
    // so a bad path or slot leaves no half-filled action behind.
    const Case cases[] = {
        {"", StatementKind::Empty, ActionKind::None, ""},
        {"  // note; not run", StatementKind::Comment, ActionKind::None, ""},
        {"? ", StatementKind::Query, ActionKind::None, ""},
        {"?View.Angle", StatementKind::Query, ActionKind::None, ""},
        {"View.Angle = 120", StatementKind::Assign, ActionKind::None, ""},
        {"Star.AutoMagnitudeLimit.Minimum += 0.200000", StatementKind::Assign, ActionKind::None, ""},
        {"Default Star.Name.Size = 12", StatementKind::DefaultAssign, ActionKind::None, ""},
        {"show velar", StatementKind::Action, ActionKind::ShowVelar, ""},
        {"Show   Velar\r\n", StatementKind::Action, ActionKind::ShowVelar, ""},
        {"Calc Velar", StatementKind::Action, ActionKind::CalcVelar, ""},
        {"Initialize Velar", StatementKind::Action, ActionKind::InitializeVelar, ""},
        {"Init Velar", StatementKind::Action, ActionKind::InitializeVelar, ""},
        {"Init sky", StatementKind::Action, ActionKind::InitializeVelar, ""},
        {"show sky", StatementKind::Action, ActionKind::ShowVelar, ""},
        {"Play Velar", StatementKind::Action, ActionKind::PlayVelar, ""},
        {"Stop Velar", StatementKind::Action, ActionKind::StopVelar, ""},
        {"Save Velar,\"/tmp/a b.crs\"", StatementKind::Action, ActionKind::SaveVelar, "/tmp/a b.crs"},
        {"Save Velar , \"/x.crs\"", StatementKind::Action, ActionKind::SaveVelar, "/x.crs"},
        {"Play Script(/path/Temp.crs)", StatementKind::Action, ActionKind::PlayScript, "/path/Temp.crs"},
        {"Play Script( \"/p/x.crs\" )", StatementKind::Action, ActionKind::PlayScript, "/p/x.crs"},
        {"Play Blink(Solar.Planet.Mars)", StatementKind::Action, ActionKind::PlayBlink, "Solar.Planet.Mars"},
        {"Init Measure", StatementKind::Action, ActionKind::InitMeasure, ""},
        {"Init ADF.#12", StatementKind::Action, ActionKind::InitAdf, ""},
        // malformed
        {"Show Velar now", StatementKind::Malformed, ActionKind::None, ""},
        {"Save Velar", StatementKind::Malformed, ActionKind::None, ""},
        {"Save Velar,/tmp/x.crs", StatementKind::Malformed, ActionKind::None, ""},
        {"Play Script()", StatementKind::Malformed, ActionKind::None, ""},
        {"Init ADF.#x", StatementKind::Malformed, ActionKind::None, ""},
        {"View.Angle", StatementKind::Malformed, ActionKind::None, ""},
        {"View.Angle =", StatementKind::Malformed, ActionKind::None, ""},
        {"View..Angle = 1", StatementKind::Malformed, ActionKind::None, ""},
        {"? View Angle", StatementKind::Malformed, ActionKind::None, ""},
        {"Default View.Angle += 1", StatementKind::Malformed, ActionKind::None, ""},
        {"Run Program(/bin/sh)", StatementKind::Malformed, ActionKind::None, ""},
    };
    for (const Case& c : cases) {
        const ChartStatement st = ParseStatement(c.text);
        EXPECT_EQ(st.kind, c.kind) << c.text;
        EXPECT_EQ(st.action, c.action) << c.text;
        EXPECT_EQ(st.argument, c.argument) << c.text;
    }
    // The slot number has no column in the table, so it is checked on its own.
    EXPECT_EQ(ParseStatement("Init ADF.#12").slot, 12);
    // The operator is taken off before the value is stored, and the value stays text: "x.y -= 2"
    // gives Subtract and "2", not a negative number.
    const ChartStatement sub = ParseStatement("x.y -= 2");
    EXPECT_EQ(sub.op, AssignOp::Subtract);
    EXPECT_EQ(sub.value, "2");
}

TEST(ChartParser, ReferencesKeepConstructorArgumentsAndTrimSegments)
{
    // Dots and commas inside the parentheses belong to the arguments, so the decimal points do not
    // split the path and three segments come out. Blanks around dots and arguments are dropped,
    // while the folded name is the lower-case form used for comparing.
    auto ref = ParseRef("eqt(5.588139, -5.391111) . Position . Altitude");
    ASSERT_TRUE(ref);
    ASSERT_EQ(ref->segments.size(), 3u);
    EXPECT_TRUE(ref->segments[0].call);
    EXPECT_EQ(ref->segments[0].folded, "eqt");
    EXPECT_EQ(ref->segments[0].args, (std::vector<std::string>{"5.588139", "-5.391111"}));
    EXPECT_EQ(ref->segments[2].folded, "altitude");

    auto adf = ParseRef("ADF.#3.File");
    ASSERT_TRUE(adf);
    EXPECT_EQ(adf->segments[1].name, "#3");
    // Segment names may hold non-ASCII UTF-8 text and, as the next reference shows, may begin with
    // a digit.
    ASSERT_TRUE(ParseRef("Star.α2ケンタウルス"));
    ASSERT_TRUE(ParseRef("Compass.4PointsOf8Points.Size"));
    EXPECT_FALSE(ParseRef("a;b"));
    EXPECT_FALSE(ParseRef("a \"b\""));
    EXPECT_FALSE(ParseRef("Eqt(1,2"));
    // Size is bounded as well as form: eleven arguments are too many, and so is the name of 600
    // characters below.
    EXPECT_FALSE(ParseRef("f(1,2,3,4,5,6,7,8,9,10,11)"));
    EXPECT_FALSE(ParseRef(std::string(600, 'a')));
}

TEST(ChartValue, RealRepliesAreShortFixedAndLocaleFree)
{
    // Replies have at most six decimals, with trailing zeros dropped and no exponent even for
    // large values. A negative value that rounds to nothing must read "0", without a minus sign.
    const std::pair<double, const char*> cases[] = {
        {120.0, "120"}, {0.25, "0.25"}, {-5.391111, "-5.391111"}, {2460000.5, "2460000.5"},
        {-0.0000001, "0"}, {1e-7, "0"}, {1.0000004, "1"}, {123456789.125, "123456789.125"}};
    for (const auto& [v, text] : cases) EXPECT_EQ(FormatReal(v), text) << v;
}

TEST(ChartValue, NumbersBooleansColoursAndQuotes)
{
    EXPECT_EQ(ParseNumber(" +1.5e2 "), 150.0);
    EXPECT_EQ(ParseNumber(".5"), 0.5);
    EXPECT_EQ(ParseNumber("-3"), -3.0);
    // The whole text has to be a finite decimal number. A valid start such as the 1.5 of "1.5x" is
    // not enough, and 1e999 is refused because it overflows a double.
    for (const char* bad : {"", "nan", "inf", "1,5", "1.5x", "--1", "0x10", "1e999"}) EXPECT_FALSE(ParseNumber(bad)) << bad;
    EXPECT_EQ(ParseBool("True"), true);
    EXPECT_EQ(ParseBool("off"), false);
    EXPECT_EQ(ParseBool("0"), false);
    EXPECT_FALSE(ParseBool("yes"));
    // Components outside 0 to 255 are clamped, not refused: 300 becomes 255 and -4 becomes 0,
    // while 12.4 becomes 12. A wrong number of components does fail.
    auto c = ParseColor("rgb( 300, -4, 12.4 )");
    ASSERT_TRUE(c);
    EXPECT_EQ(*c, (ChartColor{255, 0, 12}));
    EXPECT_FALSE(ParseColor("RGB(1,2)"));
    // An empty quoted string is a valid value and is distinct from a failed parse.
    EXPECT_EQ(ParseQuoted(" \"\" "), "");
    EXPECT_FALSE(ParseQuoted("\"a\"b\""));
}

TEST(ChartTime, JulianDatesAcrossTheCalendarReform)
{
    struct Case { int y, m, d, h, mi; double s, jd; };
    // 4 October 1582 is followed directly by 15 October, so noon on the 4th and midnight on the
    // 15th are only half a day apart. Years are astronomical, with 0 standing for 1 BC, and a
    // Julian day begins at noon: 19:26:24 is 0.81 of a civil day, hence 2436115.5 + 0.81 =
    // 2436116.31.
    const Case cases[] = {
        {2000, 1, 1, 12, 0, 0, 2451545.0}, {1582, 10, 15, 0, 0, 0, 2299160.5}, {1582, 10, 4, 12, 0, 0, 2299160.0},
        {-4712, 1, 1, 12, 0, 0, 0.0},      {0, 1, 1, 0, 0, 0, 1721057.5},      {1957, 10, 4, 19, 26, 24, 2436116.31},
    };
    for (const Case& c : cases) {
        EXPECT_NEAR(JdFromCivil(c.y, c.m, c.d, c.h, c.mi, c.s), c.jd, 1e-6) << c.y << "-" << c.m << "-" << c.d;
        const CivilTime t = CivilFromJd(c.jd);
        EXPECT_EQ(t.year, c.y);
        EXPECT_EQ(t.month, c.m);
        EXPECT_EQ(t.day, c.d);
    }
    // Overflowing fields normalise: hour 25, 31 April.
    EXPECT_DOUBLE_EQ(JdFromCivil(2024, 5, 12, 25, 0, 0), JdFromCivil(2024, 5, 13, 1, 0, 0));
    EXPECT_DOUBLE_EQ(JdFromCivil(2024, 4, 31, 0, 0, 0), JdFromCivil(2024, 5, 1, 0, 0, 0));
    // Far past years come back whole.
    const CivilTime far = CivilFromJd(JdFromCivil(-99998, 3, 1, 6, 30, 15));
    EXPECT_EQ(far.year, -99998);
    EXPECT_EQ(far.month, 3);
    EXPECT_EQ(far.day, 1);
    EXPECT_EQ(far.hour, 6);
    EXPECT_EQ(far.minute, 30);
    // The date lies near day -34.8 million, where neighbouring doubles are about 0.0006 s apart,
    // so the seconds cannot come back exactly.
    EXPECT_NEAR(far.second, 15.0, 1e-3);
    // Noon never reads 11:59:59.999.
    const CivilTime noon = CivilFromJd(2451545.0);
    EXPECT_EQ(noon.hour, 12);
    EXPECT_EQ(noon.second, 0.0);
}

TEST(ChartTime, ConstructorsAndQueryReplies)
{
    // The first value is the zone in hours, used by LST; the second is the east longitude in
    // degrees, used by LMT.
    const TimeContext ctx{9.0, 135.0};
    // The result of ParseCall is dereferenced unchecked, so even the texts meant to fail must be
    // well-formed calls.
    auto jd = [&](const char* text) { return ParseTimeConstructor(*ParseCall(text), ctx); };
    EXPECT_NEAR(*jd("UT(2000,1,1,12,0,0)"), 2451545.0, 1e-9);
    EXPECT_NEAR(*jd("UT(2000,1,1,21,0,0,9.0)"), 2451545.0, 1e-9);
    EXPECT_NEAR(*jd("LST(2000,1,1,21,0,0)"), 2451545.0, 1e-9);
    // A seventh argument replaces the context's zone: 14 h less 2 h is 12 h UT.
    EXPECT_NEAR(*jd("LST(2000,1,1,14,0,0, 2.000000)"), 2451545.0, 1e-9);
    EXPECT_NEAR(*jd("lmt(2000,1,1,21,0,0)"), 2451545.0, 1e-9);  // 135 degrees east = 9 h
    EXPECT_NEAR(*jd("LST(2000,1,1,20,59,60.0)"), 2451545.0, 1e-9);
    // Unlike JdFromCivil, which carries overflowing fields over, the constructors refuse them.
    // Sixty seconds still pass, as the line above shows, but 61 do not.
    for (const char* bad : {"UT(2000,13,1,0,0,0)", "UT(2000,1,32,0,0,0)", "UT(2000,1,1,48,0,0)", "UT(2000,1,1,0,60,0)",
                            "UT(2000,1,1,0,0,61)", "UT(2000,1,1,0,0)", "LMT(2000,1,1,0,0,0,9)", "UT(2000.5,1,1,0,0,0)",
                            "UT(100000,1,1,0,0,0)", "XT(2000,1,1,0,0,0)"})
        EXPECT_FALSE(jd(bad)) << bad;

    // The fraction tells the two replies apart: the full time cuts 5.9 s to 05 instead of rounding
    // up, while the single field answers 5.9.
    const double t = JdFromCivil(2024, 5, 12, 12, 30, 5.9);
    EXPECT_EQ(FormatTimeQuery("LST", t, ctx), "LST AD2024/05/12 21:30:05");
    EXPECT_EQ(FormatTimeQuery("UT", t, ctx), "UT AD2024/05/12 12:30:05");
    // The BC year is 1 minus the astronomical year, so -99 reads BC100 and 0 reads BC1.
    EXPECT_EQ(FormatTimeQuery("UT", JdFromCivil(-99, 3, 1, 4, 5, 6), ctx), "UT BC100/03/01 04:05:06");
    EXPECT_EQ(FormatTimeQuery("UT", JdFromCivil(0, 3, 1, 4, 5, 6), ctx), "UT BC1/03/01 04:05:06");
    EXPECT_EQ(FormatTimeField("LST", "Hour", t, ctx), "21");
    EXPECT_EQ(FormatTimeField("UT", "second", t, ctx), "5.9");
    EXPECT_FALSE(FormatTimeField("UT", "week", t, ctx));
}

TEST(ChartQuote, NamesFromOutsideCannotBecomeStatements)
{
    // The preset text shows that a refused name leaves the output untouched.
    std::string out = "unchanged";
    EXPECT_TRUE(ChartQuoteText("ST-7 日本", out));
    EXPECT_EQ(out, "\"ST-7 日本\"");
    // A quote inside the name would end the string early and let the rest be read as a statement
    // of its own.
    for (const char* bad : {"a\"b", "x; Save Velar,\"/tmp/x.crs\"", "line\nnext", "tab\there"}) {
        out = "unchanged";
        EXPECT_FALSE(ChartQuoteText(bad, out)) << bad;
        EXPECT_EQ(out, "unchanged");
    }
    for (const char* good : {"Solar.Planet.Mars", "Equatorial(5.588139,-5.391111)", "eqt(1,2).Position.Altitude",
                             "ADF.#3.No5", "Star.α2ケンタウルス", "Star.NoH32349"})
        EXPECT_TRUE(ChartIsObjectRef(good)) << good;
    // This check is stricter than ParseRef: it refuses blanks, even after a comma, and arguments
    // on a later segment.
    for (const char* bad : {"", "Solar.Sun; Show Velar", "Solar Sun", "a..b", "a.", ".a", "Equatorial(x,1)",
                            "Equatorial(1, 2)", "Play Script(/tmp/x.crs)", "a.b(1,2)", "x\"y", "Eqt(1,2)x"})
        EXPECT_FALSE(ChartIsObjectRef(bad)) << bad;
}
