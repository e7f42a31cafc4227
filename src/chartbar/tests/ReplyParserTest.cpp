/*
 * Pins down how chart texts are read: first single values, then the split of a text into at most
 * ten parameters, then a string that keeps its text and that split together. Many expectations sit
 * in tables, whose loops add the row's text to a failure message. The indexed and P-suffixed
 * methods apply the same readings to one parameter instead of the whole text.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "StkString.h"
#include "VelProperty.h"

namespace {

// STAR carries 0, so a hit must be told by the return value and not by the number. Two names share
// 4 for the reverse search, and the null name ends the table.
const tagNAMETABLE kTable[] = {{"STAR", 0}, {"Solar", 3}, {"DeepSky", 4}, {"DeepSkyObject", 4}, {nullptr, 0}};

// Trailing empty parameters are dropped so that the expectations can stop at the last filled one;
// an empty one in the middle stays.
std::vector<std::string> Params(const CVelProperty& p)
{
    std::vector<std::string> out;
    for (int i = 0; i < p.GetMaxParam(); ++i) out.push_back(p.GetParam(i).GetText().str());
    while (!out.empty() && out.back().empty()) out.pop_back();
    return out;
}

}  // namespace

TEST(StkStr, Readings)
{
    struct Case {
        const char* text;
        int atoi5;
        int isNum;
        int channel;
        int year0;
        int lineStyle;
    };
    // Years count through zero: n BC is 1 - n, so 44 BC is -43 and 1 BC is 0. The star and the
    // empty text give back the caller's default, here 5 for atoi. Line style 0 is a real style,
    // Solid, so -1 has to mark "none".
    const Case cases[] = {
        {"*", 5, 0, -1, 0, -1},          {"", 5, 0, -1, 0, -1},
        {"12abc", 12, 1, -1, -11, -1},  // "BC" anywhere marks a year before Christ    {".5", 0, 0, -1, 0, -1},
        {"-3", -3, 1, -1, -3, -1},       {"#3", 0, 0, 3, 0, -1},
        {"#x", 0, 0, -1, 0, -1},         {"3", 3, 1, -1, 3, -1},
        {"2000", 2000, 1, -1, 2000, -1}, {"2000 A.D.", 2000, 1, -1, 2000, -1},
        {"44 BC", 44, 1, -1, -43, -1},   {"1 B.C.", 1, 1, -1, 0, -1},
        {"500 b.c.", 500, 1, -1, -499, -1}, {"1999AD", 1999, 1, -1, 1999, -1},
        {"dashdot", 0, 0, -1, 0, 3},     {"DOTTED", 0, 0, -1, 0, -1},
        {"Solid", 0, 0, -1, 0, 0},       {"DASHDOTDOT", 0, 0, -1, 0, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const CStkStr s(c.text);
        EXPECT_EQ(s.atoi(5), c.atoi5);
        EXPECT_EQ(s.IsNum(), c.isNum);
        EXPECT_EQ(s.Channel(), c.channel);
        EXPECT_EQ(s.Year(0), c.year0);
        EXPECT_EQ(s.LineStyle(), c.lineStyle);
        EXPECT_EQ(s.IsLineStyle(), c.lineStyle != -1);
    }
    EXPECT_DOUBLE_EQ(CStkStr("*").atof(2.5), 2.5);
    EXPECT_DOUBLE_EQ(CStkStr("-5.391111").atof(0), -5.391111);
}

TEST(StkStr, TruthAndSpeeds)
{
    for (const char* t : {"TRUE", "true", "On", "1"}) {
        EXPECT_TRUE(CStkStr(t).IsTrue()) << t;
        EXPECT_FALSE(CStkStr(t).IsFalse()) << t;
        EXPECT_TRUE(CStkStr(t).IsBool()) << t;
    }
    for (const char* t : {"FALSE", "off", "0"}) {
        EXPECT_TRUE(CStkStr(t).IsFalse()) << t;
        EXPECT_EQ(CStkStr(t).Bool(), 0) << t;
    }
    EXPECT_FALSE(CStkStr("T").IsBool());
    EXPECT_FALSE(CStkStr("").IsBool());

    struct Speed {
        const char* text;
        double dps;
    };
    // Results are degrees per second: 30 DPM is 30 / 60 = 0.5 and 2 rpm is 2 x 360 / 60 = 12. A
    // negative number comes back undivided, and a text without a speed gives -1.
    const Speed speeds[] = {{"30 DPM", 0.5}, {"2 rpm", 12.0}, {"-5 DPM", -5.0}, {"10", 10.0},
                            {"4 dps", 4.0},  {"*", -1.0},    {"", -1.0}};
    for (const Speed& s : speeds) EXPECT_DOUBLE_EQ(CStkStr(s.text).DPS(), s.dps) << s.text;
}

TEST(StkStr, NameTables)
{
    int value = -7;
    EXPECT_EQ(CStkStr("Star(123)").TableSearch(kTable, &value), 1);
    EXPECT_EQ(value, 0);
    EXPECT_EQ(CStkStr("deepskyobject").TableSearch(kTable, &value), 1);
    EXPECT_EQ(value, 4);
    // A value outside the table shows that a failed search leaves the caller's variable alone.
    value = -7;
    EXPECT_EQ(CStkStr("Stars").TableSearch(kTable, &value), 0);
    EXPECT_EQ(CStkStr("").TableSearch(kTable, &value), 0);
    EXPECT_EQ(value, -7);

    CStkStr s("x");
    EXPECT_EQ(s.TableValueSearch(kTable, 4), 1);
    EXPECT_EQ(s.GetText(), "DeepSky");  // the first entry of that value
    EXPECT_EQ(s.TableValueSearch(kTable, 9), 0);
    EXPECT_EQ(s.GetText(), "DeepSky");
    // The end marker's own value is 0, so the search must stop at the null name before it compares
    // values.
    const tagNAMETABLE empty[] = {{nullptr, 0}};
    EXPECT_EQ(s.TableValueSearch(empty, 0), 0);

    EXPECT_TRUE(CStkStr("Solar.Planet.Mars").IsInclude("planet"));
    EXPECT_FALSE(CStkStr("Solar").IsInclude("planet"));
    EXPECT_TRUE(CStkStr("solar").Same("SOLAR"));
}

TEST(VelProperty, Splits)
{
    struct Case {
        const char* text;
        std::vector<std::string> params;
    };
    // Dots separate until a bracket opens; inside it commas do, so 12.5 stays whole. Nested
    // brackets and quoted commas do not split, and text after the closing bracket is dropped. The
    // name takes one of the ten places, which leaves nine for arguments.
    const Case cases[] = {
        {"View.Center.Track", {"View", "Center", "Track"}},
        {" Star . XNO12 ", {"Star", "XNO12"}},
        {"A.B.C.D.E.F.G.H.I.J.K", {"A", "B", "C", "D", "E", "F", "G", "H", "I", "J"}},
        {"A..B.", {"A", "", "B"}},
        {"EQT(12.5, -30)", {"EQT", "12.5", "-30"}},
        {"Hrz(*, 45)", {"Hrz", "*", "45"}},
        {"RGB(255,0,0)", {"RGB", "255", "0", "0"}},
        {"Say(\"a, b (c)\", 2)", {"Say", "a, b (c)", "2"}},
        {"Say( \" padded \" x, 3)", {"Say", "padded", "3"}},
        {"Say(\"open, 4, 5)", {"Say", "", "4", "5"}},
        {"F(G(1,2), 3)", {"F", "G(1,2)", "3"}},
        {"F(G(1,2)", {"F", "G(1,2)"}},
        {"EQT(1, 2), 9", {"EQT", "1", "2"}},
        {"F()", {"F"}},
        {"F(,x)", {"F", "", "x"}},
        {"L(1,2,3,4,5,6,7,8,9,10,11)", {"L", "1", "2", "3", "4", "5", "6", "7", "8", "9"}},
        {"Equatorial(5.5,-5.25).Position.RA", {"Equatorial", "5.5", "-5.25"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(Params(CVelProperty(c.text)), c.params);
    }
}

TEST(VelProperty, ShiftAndIndexesOutOfRange)
{
    CVelProperty p("a.b.c");
    p.Shift(0);
    EXPECT_EQ(Params(p), (std::vector<std::string>{"a", "b", "c"}));
    p.Shift(2);
    EXPECT_EQ(Params(p), (std::vector<std::string>{"", "", "a", "b", "c"}));
    CVelProperty q("a.b.c");
    q.Shift(-1);
    EXPECT_EQ(Params(q), (std::vector<std::string>{"b", "c"}));
    CVelProperty full("0.1.2.3.4.5.6.7.8.9");
    // Slot 9 receives old slot 9 - 3 = 6; the last three parameters fall off the end.
    full.Shift(3);
    EXPECT_EQ(full.GetParam(9).GetText(), "6");

    CVelProperty f("F()");
    EXPECT_EQ(f.IsEmpty(1), 1);
    // Index 10 is the first one out of range: it is not reported as empty, though its text reads
    // as "".
    EXPECT_EQ(f.IsEmpty(10), 0);
    EXPECT_EQ(f.atoi(10, 7), 7);
    EXPECT_EQ(f.Channel(10), -1);
    EXPECT_EQ(f.Mid(10, 0), "");
    EXPECT_EQ(f.GetAt(0, 0), 'F');
    EXPECT_EQ(f.GetParam(12).GetText(), "");
}

TEST(StkString, ParametersFollowTheText)
{
    CStkString s("Solar.Planet.Mars");
    EXPECT_EQ(s.GetParamP(2).GetText(), "Mars");
    EXPECT_TRUE(s.SameP(1, "planet"));
    s = CString("DeepSky.No12");
    EXPECT_EQ(s.GetParamP(1).GetText(), "No12");
    EXPECT_EQ(s.GetParamP(2).GetText(), "");
    s = CStkStr("EQT(1.5, -2)");
    EXPECT_DOUBLE_EQ(s.atofP(2, 0), -2.0);
    EXPECT_EQ(s.GetMaxParamP(), 10);
    EXPECT_EQ(s.atoiP(12, 7), 7);
    EXPECT_EQ(s.MidP(0, 1), "QT");

    // Copies carry the split; parameter changes leave the text alone and go with a new text.
    int value = 0;
    CStkString t("Star.sn3");
    EXPECT_TRUE(t.TableSearchP(0, kTable, &value));
    EXPECT_TRUE(t.TableValueSearchP(0, kTable, 3));
    CStkString copy(t);
    EXPECT_EQ(copy.GetParamP(0).GetText(), "Solar");
    EXPECT_EQ(copy.GetText(), "Star.sn3");
    t.ShiftP(1);
    EXPECT_EQ(t.GetParamP(1).GetText(), "Solar");
    // The text equals the one already held, yet assigning it must split again; skipping equal
    // texts would keep the shifted parameters.
    t = CString("Star.sn3");
    EXPECT_EQ(t.GetParamP(0).GetText(), "Star");
    EXPECT_EQ(CStkString(CStkStr("a.b")).GetParamP(1).GetText(), "b");
}
