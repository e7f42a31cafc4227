/*
 * Checks how reply texts are read as flags and numbers, what the ask functions return without a
 * chart, and how the recording chart answers and logs. The first two tests are tables run through
 * the plain readers. The last one follows a single chart object from step to step, so its expected
 * counts depend on all the calls before them.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "ChartReply.h"
#include "RecordingChart.h"

namespace {

struct FlagCase {
    const char* reply;
    bool exactTrue, anyCaseTrue, startsWithT, notFalse;
};

TEST(ChartReply, FlagReadersTable)
{
    // Only the exact text FALSE makes ReplyIsNotFalse return false; an empty reply and lower-case
    // "false" both pass as not false.
    const FlagCase cases[] = {
        {"TRUE", true, true, true, true},
        {"true", false, true, false, true},
        {"True", false, true, true, true},
        {"T", false, false, true, true},
        {"TRUE ", false, false, true, true},
        {" TRUE", false, false, false, true},
        {"FALSE", false, false, false, false},
        {"false", false, false, false, true},
        {"F", false, false, false, true},
        {"", false, false, false, true},
        {"TRUEX", false, false, true, true},
    };
    for (const FlagCase& c : cases) {
        SCOPED_TRACE(std::string("reply \"") + c.reply + "\"");
        EXPECT_EQ(ReplyIsTrue(c.reply), c.exactTrue);
        EXPECT_EQ(ReplyIsTrueAnyCase(c.reply), c.anyCaseTrue);
        EXPECT_EQ(ReplyStartsWithT(c.reply), c.startsWithT);
        EXPECT_EQ(ReplyIsNotFalse(c.reply), c.notFalse);
    }
}

TEST(ChartReply, NumbersAreTheLeadingDecimalNumber)
{
    // The two readers differ on exponents: "1e3" is 1000 as a number, but the whole-number reader
    // stops at the e and gives 1. "1e999" does not fit a double and reads as 0. Whole numbers
    // beyond the int range are held at its limits.
    const struct {
        const char* reply;
        double number;
        int whole;
    } cases[] = {
        {"12.5", 12.5, 12},
        {"  -3.75 degrees", -3.75, -3},
        {"+7", 7.0, 7},
        {".5", 0.5, 0},
        {"-.5", -0.5, 0},
        {"1e3", 1000.0, 1},
        {"60.0000", 60.0, 60},
        {"", 0.0, 0},
        {"*", 0.0, 0},
        {"TRUE", 0.0, 0},
        {"abc12", 0.0, 0},
        {"nan", 0.0, 0},
        {"inf", 0.0, 0},
        {"-infinity", 0.0, 0},
        {"1e999", 0.0, 1},
        {"0x1A", 0.0, 0},
        {"99999999999", 99999999999.0, 2147483647},
        {"-99999999999", -99999999999.0, -2147483647 - 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string("reply \"") + c.reply + "\"");
        const double n = ReplyNumber(c.reply);
        EXPECT_TRUE(std::isfinite(n));
        EXPECT_DOUBLE_EQ(n, c.number);
        EXPECT_EQ(ReplyInt(c.reply), c.whole);
    }
}

TEST(ChartReply, AskFormsWithoutAChartReadNothing)
{
    EXPECT_EQ(AskChart(nullptr, "? View.Angle"), "");
    // A null chart is not treated like an empty reply: ReplyIsNotFalse("") is true, yet this must
    // be false.
    EXPECT_FALSE(AskIsNotFalse(nullptr, "? View.Trace"));
    EXPECT_FALSE(AskIsTrueAnyCase(nullptr, "? View.Trace"));
    EXPECT_EQ(AskNumber(nullptr, "? View.Angle"), 0.0);
    EXPECT_EQ(AskInt(nullptr, "? Time.Hour"), 0);
}

TEST(RecordingChart, LogsEveryCommandAndAnswersFromTheScriptOrTheEngine)
{
    RecordingChart chart;
    EXPECT_TRUE(chart.sent.empty()) << "the fixed start is not logged";
    EXPECT_EQ(AskInt(&chart, "? Time.Hour"), 21);
    EXPECT_EQ(AskNumber(&chart, "? Time.Timezone"), 9.0);

    chart.Script("? View.Trace", "true");
    chart.ScriptOnce("? View.Trace", "TRUE");
    chart.ScriptOnce("? View.Trace", "FALSE");
    // One-time replies are used first and in order, TRUE then FALSE; the standing reply "true"
    // answers the last two calls, where only the any-case reader accepts it.
    EXPECT_TRUE(AskIsTrue(&chart, "? View.Trace"));
    EXPECT_FALSE(AskIsNotFalse(&chart, "? View.Trace"));
    EXPECT_FALSE(AskIsTrue(&chart, "? View.Trace"));
    EXPECT_TRUE(AskIsTrueAnyCase(&chart, "? View.Trace"));

    AskChart(&chart, "View.Angle = 30 ; Show Velar");
    EXPECT_EQ(chart.Count("? View.Trace"), 4);
    EXPECT_EQ(chart.Statements(), std::vector<std::string>{"View.Angle = 30 ; Show Velar"});
    // Two time queries and four for View.Trace make six; the assignment brings the log to seven.
    EXPECT_EQ(chart.Queries().size(), 6u);
    EXPECT_TRUE(chart.Sent("View.Angle = 30"));
    EXPECT_NEAR(ReplyNumber(chart.Ask("? View.Angle")), 30.0, 1e-9) << "statements reach the engine";
    EXPECT_EQ(chart.sent.size(), 7u) << "Ask reads back without logging";

    // A scripted statement inside a call of several is answered from the script, the rest by the engine.
    chart.Script("? solar.sun.position.Declination", "-12.5");
    // The assignment adds nothing to the reply, so only the two queries' answers are joined by the
    // semicolon.
    EXPECT_EQ(chart.Doit("View.Angle = 40; ? View.Angle;? solar.sun.position.Declination"), "40;-12.5");
    EXPECT_NEAR(ReplyNumber(chart.Ask("? View.Angle")), 40.0, 1e-9);

    chart.Unscript("? View.Trace");
    EXPECT_NE(chart.Doit("? View.Trace"), "true");
    chart.Clear();
    EXPECT_TRUE(chart.sent.empty());
}

}  // namespace
