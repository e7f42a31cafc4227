// The search's arithmetic without a window: coordinate fields, checks and carries; table reading;
// today's texts.
#include <cstring>

#include <gtest/gtest.h>

#include "FindCoordinates.h"
#include "FindStrings.h"
#include "FindTables.h"
#include "TodayText.h"

TEST(FindCoordinates, OrionNebulaGivesTheSearchTextInHours)
{
    FindCoordFields f;
    f.firstWhole = 5;
    f.firstMinute = 35;
    f.firstSecond = 17.3;
    // The sign is apart from the degrees, so a value between -1 and 0 degrees, whose whole degrees
    // are 0, can still be negative.
    f.negative = true;
    f.secondDeg = 5;
    f.secondMinute = 23;
    f.secondSecond = 28;
    tagAD position{};
    // 0 means that the fields are accepted and position is filled in, with both coordinates in
    // degrees.
    ASSERT_EQ(FindCoordCheck(f, 1021, &position), 0);
    EXPECT_STREQ(FindCoordSearchText(1021, position), "Equatorial(5.588139,-5.391111)");
    // Horizontal coordinates go out in degrees as they are, while equatorial ones have the first
    // divided by 15: 15 degrees become 1 hour in the next line.
    EXPECT_STREQ(FindCoordSearchText(1026, {200.5, 10.25}), "Horizontal(200.500000,10.250000)");
    EXPECT_STREQ(FindCoordSearchText(1020, {15.0, 0.0}), "EquatorialB1950(1.000000,0.000000)");
}

TEST(FindCoordinates, ChecksReportTheRightFieldPerSystem)
{
    // The fields run in the order first whole, minute, second, sign, second degrees, minute,
    // second. message is the id of the expected text, 0 for none; the same excess over 90 degrees
    // has a different id in each system.
    struct Case {
        int radio;
        FindCoordFields fields;
        int message;
    } cases[] = {
        {1021, {24, 0, 0.0, false, 0, 0, 0}, 15628},
        {1019, {24, 0, 0.0, false, 0, 0, 0}, 0},      // degrees run to 359
        {1019, {360, 0, 0.0, false, 0, 0, 0}, 15624},
        {1023, {0, 60, 0.0, false, 0, 0, 0}, 15633},
        {1026, {0, 0, 60.0, false, 0, 0, 0}, 0},      // 60 seconds typed are accepted
        {1026, {0, 0, 60.1, false, 0, 0, 0}, 15693},
        {1021, {0, 0, 0.0, false, 90, 0, 0}, 0},
        {1021, {0, 0, 0.0, false, 90, 1, 0}, 15621},
        {1019, {0, 0, 0.0, false, 90, 1, 0}, 15620},
        {1023, {0, 0, 0.0, false, 90, 1, 0}, 15619},
        {1026, {0, 0, 0.0, false, 90, 1, 0}, 15634},
        {1021, {0, 0, 0.0, false, 91, 0, 0}, 15626},
        // several bad fields: the second coordinate's seconds win, else the last one in order
        {1021, {25, 61, 0.0, false, 0, 0, 60}, 15692},
        {1021, {25, 61, 0.0, false, 0, 0, 0}, 15629},
        {1022, {0, 0, -1.0, false, 0, 60, 0}, 15627},
    };
    // The cases with several errors fix the priority: with 25 h, 61 min and 60 s in the second
    // coordinate the seconds win (15692), and without those the minutes (15629) win over the hours
    // (15628).
    for (const Case& c : cases) {
        tagAD position{};
        EXPECT_EQ(FindCoordCheck(c.fields, c.radio, &position), c.message) << "radio " << c.radio;
    }
}

TEST(FindCoordinates, SplitRoundsAndCarries)
{
    // 23h59m59.96s carries into 0h 0m 0.0s; 05h35m17.3s stays
    FindCoordFields f = FindCoordSplit({(23 + 59 / 60.0 + 59.96 / 3600.0) * 15.0, 0.0}, 2);
    // 59.96 s round to 60.0 in tenths, which makes 60 min, then 24 h, and that wraps to 0.
    EXPECT_EQ(f.firstWhole, 0);
    EXPECT_EQ(f.firstMinute, 0);
    EXPECT_DOUBLE_EQ(f.firstSecond, 0.0);
    f = FindCoordSplit({(10 + 59 / 60.0 + 59.97 / 3600.0) * 15.0, 0.0}, 5);
    // Here the carry stops at the hour: 10h 59m 59.97s becomes 11h 0m.
    EXPECT_EQ(f.firstWhole, 11);
    EXPECT_EQ(f.firstMinute, 0);
    f = FindCoordSplit({(5 + 35 / 60.0 + 17.3 / 3600.0) * 15.0, -(5 + 23 / 60.0 + 28 / 3600.0)}, 2);
    EXPECT_EQ(f.firstWhole, 5);
    EXPECT_EQ(f.firstMinute, 35);
    // The first coordinate's seconds keep a tenth, and the route through degrees is not exact in
    // binary, hence the tolerance; the second coordinate has whole seconds and compares exactly.
    EXPECT_NEAR(f.firstSecond, 17.3, 1e-6);
    EXPECT_TRUE(f.negative);
    EXPECT_EQ(f.secondDeg, 5);
    EXPECT_EQ(f.secondMinute, 23);
    EXPECT_EQ(f.secondSecond, 28);
    // degree systems: 59.5 seconds carry, 359 degrees wrap to 0
    f = FindCoordSplit({359 + 59 / 60.0 + 59.6 / 3600.0, 0.0}, 1);
    // In a degree system 59.6 s round up to 60, and the carry takes 359 degrees to 360, shown as
    // 0.
    EXPECT_EQ(f.firstWhole, 0);
    EXPECT_EQ(f.firstMinute, 0);
    // second coordinate seconds that round to 60 carry instead of showing 60
    f = FindCoordSplit({0.0, 10 + 59 / 60.0 + 59.7 / 3600.0}, 2);
    EXPECT_EQ(f.secondDeg, 11);
    EXPECT_EQ(f.secondMinute, 0);
    EXPECT_EQ(f.secondSecond, 0);
    tagAD back{};
    // The split result must pass the check again: a 60 left in the second coordinate's seconds
    // would be refused with 15692.
    EXPECT_EQ(FindCoordCheck(f, 1021, &back), 0);
}

TEST(FindCoordinates, SpinStepsStayInTheirLimits)
{
    // The arguments are value, up or down, lowest and highest value. At a limit the value comes
    // back unchanged.
    EXPECT_EQ(FindCoordStep(23, true, 0, FindCoordLimitsOf(1021).firstWholeMax), 23);
    // The same 23 goes on to 24 here, because the limit of this system is 359.
    EXPECT_EQ(FindCoordStep(23, true, 0, FindCoordLimitsOf(1026).firstWholeMax), 24);
    EXPECT_EQ(FindCoordStep(359, true, 0, FindCoordLimitsOf(1026).firstWholeMax), 359);
    EXPECT_EQ(FindCoordStep(0, false, 0, 59), 0);
    // The tenths are stepped as text and stay within 0.0 and 59.9.
    EXPECT_STREQ(FindCoordStepTenths("59.9", true), "59.9");
    EXPECT_STREQ(FindCoordStepTenths("0.3", true), "0.4");
    EXPECT_STREQ(FindCoordStepTenths("0.0", false), "0.0");
    EXPECT_STREQ(FindCoordStepTenths("12.7", false), "12.6");
}

TEST(FindTables, Utf8PrefixNeverCutsACharacter)
{
    EXPECT_EQ(FindUtf8Prefix("Cygnus", 3), "Cyg");
    // The limit counts bytes: 4 would fall inside the second character, so the cut moves back to
    // 3.
    EXPECT_EQ(FindUtf8Prefix("はくちょう", 4), "は");  // 3 bytes per character
    EXPECT_EQ(FindUtf8Prefix("はくちょう", 6), "はく");
    EXPECT_EQ(FindUtf8Prefix("ab", 31), "ab");
}

namespace {

// Packs a designation into its three bytes. The first has the letter in its upper five bits and
// superscript / 2 in its lower three; the second has the superscript's last bit on top and the
// constellation in seven bits. Star(1, 2, 5, 61) gives 9, 5, 61.
chart::ChartStarDesignation Star(int letter, int superscript, int cons, int flamsteed)
{
    return {static_cast<std::uint8_t>((letter << 3) | (superscript >> 1)),
            static_cast<std::uint8_t>(((superscript & 1) << 7) | cons), static_cast<std::uint8_t>(flamsteed)};
}

}  // namespace

TEST(FindTables, BayerAndFlamsteedOfOneConstellation)
{
    // Unsorted on purpose, with one row of another constellation, one without a letter (0) and
    // several without a Flamsteed number (0).
    const std::vector<chart::ChartStarDesignation> table = {
        Star(2, 0, 5, 0), Star(1, 2, 5, 61), Star(1, 1, 5, 0), Star(1, 0, 5, 7), Star(3, 0, 6, 12),
        Star(0, 0, 5, 3), Star(24, 0, 5, 0), Star(16, 0, 5, 0),
    };
    std::vector<std::string> texts;
    for (const FindBayer& b : FindBayerOf(table, 5)) texts.push_back(FindBayerText(b));
    // Plain letters come first in alphabetical order, then those with a superscript; the row with
    // letter 0 gives no entry.
    EXPECT_EQ(texts, (std::vector<std::string>{"α", "β", "π", "ω", "α1", "α2"}));
    // Zeros are left out and the rest ascend; 12 is missing because it belongs to constellation 6.
    EXPECT_EQ(FindFlamsteedOf(table, 5), (std::vector<int>{3, 7, 61}));
    EXPECT_TRUE(FindBayerOf(table, 7).empty());
}

TEST(FindTables, ConstellationNamesAndOrder)
{
    chart::ChartConstellationTable table;
    // Builds the table as one block of zero-terminated names, each record holding byte offsets. An
    // offset has to be taken before its name is appended: the first record gets 0, 4 and 10.
    auto add = [&](const char* abbr, const char* latin, const char* japanese) {
        chart::ChartConstellationRecord r{};
        r.abbr = static_cast<std::uint32_t>(table.names.size());
        table.names.append(abbr).push_back('\0');
        r.latin = static_cast<std::uint32_t>(table.names.size());
        table.names.append(latin).push_back('\0');
        r.japanese = static_cast<std::uint32_t>(table.names.size());
        table.names.append(japanese).push_back('\0');
        table.records.push_back(r);
    };
    add("Ori", "Orion", "オリオン");
    add("And", "Andromeda", "アンドロメダ");
    add("Cyg", "Cygnus", "はくちょう");
    // The result lists record indexes in display order, so Andromeda, record 1, comes first.
    EXPECT_EQ(FindConsOrder(table, FIND_CONS_LATIN), (std::vector<int>{1, 2, 0}));
    // The order follows the sound, not the character codes: hiragana precede katakana in UTF-8, so
    // a plain byte comparison would put はくちょう first.
    EXPECT_EQ(FindConsOrder(table, FIND_CONS_JAPANESE), (std::vector<int>{1, 0, 2}));  // あ, お, は
    EXPECT_EQ(FindConsRecord(table, FIND_CONS_JAPANESE, "はくちょう"), 2);
    EXPECT_EQ(FindConsName(table, 2, FIND_CONS_ABBREVIATION), "Cyg");
    EXPECT_EQ(FindConsRecord(table, FIND_CONS_LATIN, "Draco"), -1);
    table.records[0].latin = 100000;  // an offset outside the block reads as no name
    EXPECT_EQ(FindConsName(table, 0, FIND_CONS_LATIN), "");
}

TEST(FindTables, DeepSkyListHoldsTheWholeRangeByNumberAndType)
{
    chart::ChartDeepSkyTable table;
    // The type sits in the upper 16 bits of the first word. positions grows along with index,
    // because both are addressed by the same row.
    auto add = [&](int number, int type) {
        table.index.push_back({static_cast<std::uint32_t>(type) << 16, static_cast<std::uint32_t>(number)});
        table.positions.push_back({});
    };
    add(31, 4);  // M31 galaxy
    add(42, 1);  // M42 diffuse
    // The catalogues lie one after another: Messier up to messierCount, NGC up to ngcEnd, IC up to
    // icEnd. These bounds must be taken while the rows are added in that order.
    table.messierCount = 2;
    // n % 7 spreads the objects over types 0 to 6, so the full mask has to let each of them
    // through.
    for (int n = 2000; n >= 1; --n) add(n, n % 7);  // NGC 1..2000, in reverse table order
    add(7000, 4);
    add(7789, 2);
    table.ngcEnd = static_cast<int>(table.index.size());
    add(434, 9);  // IC with an unknown type
    table.icEnd = static_cast<int>(table.index.size());

    std::vector<FindNebulaEntry> list = FindNebulaList(table, 1, 0x7F);  // NGC1～1000
    ASSERT_EQ(list.size(), 1000u);  // every object, no cut at 1,000 entries or fewer
    // The rows were added from 2000 down to 1, so the ascending order comes from the function's
    // own sorting.
    EXPECT_EQ(list.front().number, 1);
    EXPECT_EQ(list.back().number, 1000);
    EXPECT_EQ(FindNebulaList(table, 8, 0x7F).size(), 1u);   // NGC7001～: 7789 only
    EXPECT_EQ(FindNebulaList(table, 7, 0x7F).size(), 1u);   // NGC6001～7000: 7000
    // The bit for type 4 is 0x08, not 1 << 4, so a mask cannot be built by shifting with the type.
    EXPECT_EQ(FindNebulaList(table, 0, 0x08).size(), 1u);   // Messier galaxies
    EXPECT_EQ(FindNebulaList(table, 0, 0).size(), 0u);      // no type chosen: empty
    EXPECT_EQ(FindNebulaList(table, 9, 0x7F).size(), 0u);   // a type above 6 never passes
    EXPECT_EQ(FindNebulaMaskOfBox(1046), 0x10u);
    // An id that is no type box falls back to the lowest bit.
    EXPECT_EQ(FindNebulaMaskOfBox(9999), 0x01u);
}

TEST(TodayText, DatesZonesAndPlaces)
{
    // 2024-08-15 is a Thursday; 1 BC and 100 BC show as BC years
    EXPECT_STREQ(TodayDateText(2024, 8, 15, CalcJd(2024, 8, 15)), FindString(15807) + " 2024年 8月15日(木)");
    // The shown BC year is 1 - year: 0 gives 1, and -99 gives 100 in the next line.
    EXPECT_NE(TodayDateText(0, 3, 1, CalcJd(0, 3, 1)).Find(FindString(15808) + "    1年"), -1);
    EXPECT_NE(TodayDateText(-99, 3, 1, CalcJd(-99, 3, 1)).Find("  100年"), -1);
    EXPECT_STREQ(TodayZoneText(9.0), "+09:00");
    // The sign is split off before the hours are cut, or -3.5 would turn into -4 hours and 30
    // minutes.
    EXPECT_STREQ(TodayZoneText(-3.5), "-03:30");
    EXPECT_STREQ(TodayZoneText(5.75), "+05:45");
    EXPECT_STREQ(TodayLongitudeText(139.7), "東経139ﾟ42'");
    // 0.9999 * 60 = 59.994 rounds to 60 minutes, which carry into the degrees.
    EXPECT_STREQ(TodayLongitudeText(10.9999), "東経 11ﾟ 0'");
    // The whole degrees are 0 here, so east or west has to come from the sign of the value itself.
    EXPECT_STREQ(TodayLongitudeText(-0.5), "西経  0ﾟ30'");
    EXPECT_STREQ(TodayLatitudeText(-33.86), "南緯 33ﾟ52'");
    EXPECT_STREQ(TodayHeightText(40.4), "40m");
}

TEST(TodayText, EventTimesRoundToTheMinuteAndWrapMidnight)
{
    // Exactly 30 seconds go up: the minute becomes 60, the hour 24, and both end at 0.
    tagADATE d{2024, 8, 15, 23, 59, 30.0, 9.0};
    TodayNormalizeDate(&d);
    EXPECT_EQ(d.hour, 0);
    EXPECT_EQ(d.minute, 0);
    d = {2024, 8, 15, 5, 4, 29.9, 9.0};
    TodayNormalizeDate(&d);
    EXPECT_EQ(d.hour, 5);
    EXPECT_EQ(d.minute, 4);
    // 14:59:45 UT in zone +9 is 23:59:45 local: "00:00", never "24:00"
    const tagADATE ut{2024, 8, 15, 14, 59, 45.0, 0.0};
    EXPECT_STREQ(TodayEventText(GetJd(&ut), 9.0), "00:00");
    const tagADATE ut2{2024, 8, 15, 3, 7, 10.0, 0.0};
    // 3:07:10 minus 3:30 is 23:37:10 of the day before; the 10 seconds are rounded away.
    EXPECT_STREQ(TodayEventText(GetJd(&ut2), -3.5), "23:37");
}
