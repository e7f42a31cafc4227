/*
 * Checks the texts for right ascension in hours and declination in degrees, where rounded minutes
 * must never read 60 and values out of range give an empty text.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "ChartTargetText.h"

TEST(ChartTargetText, MinutesCarryAndRangesHold)
{
    // Just under 24h the carry goes on to 00h. NaN has to be refused too, though it compares false
    // with both limits.
    const struct {
        double value;
        const char* text;
    } ras[] = {{5.5, "05h30.00m"},
               {18.615649, "18h36.94m"},
               {1.0 - 0.1 / 3600, "01h00.00m"},  // 59.998 minutes carry into the hour
               {24.0 - 0.1 / 3600, "00h00.00m"},
               {24.0, "00h00.00m"},
               {-0.001, ""},
               {24.01, ""},
               {std::nan(""), ""}};
    for (const auto& c : ras) EXPECT_EQ(ChartTargetRa(c.value), c.text) << c.value;

    // The sign survives when degrees and minutes round to zero: -0.0001 reads "-00".
    const struct {
        double value;
        const char* text;
    } decs[] = {{38.78369, "+38ﾟ47.0' "},
                {-5.25, "-05ﾟ15.0' "},
                {10.0 - 1.0 / 3600, "+10ﾟ00.0' "},
                {-(90.0 - 1.0 / 3600), "-90ﾟ00.0' "},
                {-0.0001, "-00ﾟ00.0' "},
                {90.5, ""},
                {std::numeric_limits<double>::infinity(), ""}};
    for (const auto& c : decs) EXPECT_EQ(ChartTargetDec(c.value), c.text) << c.value;
}
