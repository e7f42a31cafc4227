/*
 * Checks the arithmetic on settings kept in steps of a tenth: cutting a number to a count of
 * tenths, stepping a text up or down within bounds, and clamping typed text.
 */
#include <gtest/gtest.h>

#include <string>

#include "ChartSettings.h"

namespace {

TEST(ChartSettings, TenthsCountCutsTowardZero)
{
    EXPECT_EQ(TenthsCount(5.04), 50);
    EXPECT_EQ(TenthsCount(0.09), 0);
    EXPECT_EQ(TenthsCount(-1.99), -19);
    EXPECT_EQ(TenthsCount(17.2), 172);
    EXPECT_EQ(TenthsCount(1e300), TenthsCount(1e301));  // no overflow
}

// The bounds are counts of tenths, so -20 and 80 mean -2.0 to 8.0.
struct StepCase {
    const char* text;
    bool up;
    int low, high;
    const char* format;
    const char* expected;
};

TEST(ChartSettings, StepTable)
{
    // A step cuts first and then moves: 3.25 becomes 32 tenths, and one down gives 31, shown as
    // 3.1.
    const StepCase cases[] = {
        {"6.0", true, -20, 80, "%.1f", "6.1"},
        {"8.0", true, -20, 80, "%.1f", "8.0"},     // stops at the upper bound
        {"12.0", true, -20, 80, "%.1f", "8.0"},    // a typed value above it is pulled back
        {"-2.0", false, -20, 80, "%.1f", "-2.0"},  // stops at the lower bound
        {"1.3", true, 2, 13, "%-.1f", "1.3"},
        {"0.2", false, 2, 13, "%-.1f", "0.2"},
        {"abc", true, -20, 180, "%-.1f", "0.1"},  // no number counts as 0
        {" 3.25x", false, -20, 180, "%.1f", "3.1"},
        {"-0.15", true, -20, 80, "%.1f", "0.0"},  // -1 + 1; never "-0.0"
    };
    for (const StepCase& c : cases) {
        SCOPED_TRACE(std::string(c.text) + (c.up ? " up" : " down"));
        EXPECT_EQ(std::string(StepTenthsText(c.text, c.up, c.low, c.high, c.format).GetString()), c.expected);
    }
}

TEST(ChartSettings, ClampKeepsTypedTextInside)
{
    // Text is rewritten only when its count is out of bounds: 16.0 counts 160, above 152, and
    // becomes 15.2, while 7.25 keeps its second decimal.
    EXPECT_EQ(std::string(ClampTenthsText("16.0", -20, 152).GetString()), "15.2");
    EXPECT_EQ(std::string(ClampTenthsText("-3", -20, 152).GetString()), "-2.0");
    EXPECT_EQ(std::string(ClampTenthsText("7.25", -20, 152).GetString()), "7.25");
    EXPECT_EQ(std::string(ClampTenthsText("15.29", -20, 152).GetString()), "15.29");  // count 152
}

}  // namespace
