/*
 * Checks how a longitude and latitude become an hour offset: CTimeZone::PixelOf turns the place
 * into a column and row, and GetTimeZone gives the hours that belong to the colour there. A small
 * painted picture drives the lookup tests, while others cover a zone object before any load, after
 * a failed load and with the converted picture. The colour table is also compared with the text of
 * the tool that paints the picture, since the two have to agree for a colour to be read back as
 * its hours.
 */
#include <gtest/gtest.h>

#include <QImage>

#include <cmath>
#include <fstream>
#include <iterator>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <tuple>

#include "ScratchFolder.h"
#include "SiteData.h"
#include "TimeZone.h"

namespace {

// A zone picture whose ground is the 0-hour blue with marked columns and a top row in other zone colours,
// and one pixel of a colour of no row.
QString FixturePicture()
{
    QImage image(CTimeZone::kWidth, CTimeZone::kHeight, QImage::Format_RGB888);
    image.fill(QColor(0, 0, 255));                                                      // 0.0
    for (int r = 0; r < CTimeZone::kHeight; ++r) {
        // The marked columns run the full height, so a longitude case finds its colour at whatever
        // latitude it uses; latitude 10, for instance, falls in row 160.
        image.setPixelColor(0, r, QColor(255, 0, 255));                                 // column 0: 1.0
        image.setPixelColor(719, r, QColor(255, 255, 0));                               // column 719: 3.0
        image.setPixelColor(405, r, QColor(0, 0, 127));                                 // column 405: 12.0
    }
    // Columns 0, 405 and 719 are left out so that the top row does not paint over their marks.
    for (int c = 1; c < 719; ++c)
        if (c != 405) image.setPixelColor(c, 0, QColor(0, 255, 0));                     // row 0: 4.0
    image.setPixelColor(100, 100, QColor(1, 2, 3));                                    // a border
    // PNG is lossless, so the colours come back exactly as painted; a lossy format could shift
    // them off their table rows.
    const QString path = QString::fromStdString((MakeScratchFolder("tz") / "zones.png").string());
    // EXPECT rather than ASSERT, because a fatal gtest assertion can only stand in a function
    // returning void.
    EXPECT_TRUE(image.save(path));
    return path;
}

TEST(TimeZone, ReadsTheColumnAndRowOfEachPlaceFromThePicture)
{
    CTimeZone zones;
    ASSERT_TRUE(zones.CreateFromFile(FixturePicture()));
    // A column is half a degree wide and counted from -22.5: 180.4 gives (180.4 + 22.5) * 2 =
    // 405.8, column 405, while 180.6 gives 406.2 and falls on the blue ground. Rows count down
    // from 90: 39.9 gives (90 - 39.9) * 2 = 100.2, row 100.
    const struct {
        double lon, lat, hours;
    } cases[] = {
        {-22.5, 10, 1.0},   // the left edge is column 0
        {-22.6, 10, 3.0},   // 337.4 after the shift: column 719
        {337.4, 10, 3.0},
        {180.0, 10, 12.0},  // column 405, only the blue byte tells it from 0.0
        {180.4, 10, 12.0},  // column 405 covers 180.0 to 180.5
        {180.6, 10, 0.0},
        {100.0, 90.0, 4.0},  // the top row
        {100.0, -90.0, 0.0},  // row 360 lies below the picture
        {100.0, 95.0, 0.0},   // above it
        {27.5, 39.9, 0.0},    // column 100, row 100: a colour of no row
        {27.5, 40.1, 0.0},    // the blue next to it
    };
    for (const auto& c : cases) EXPECT_DOUBLE_EQ(zones.GetTimeZone(c.lon, c.lat), c.hours) << c.lon << " " << c.lat;
}

TEST(TimeZone, PixelsAreBoundedAndWrapped)
{
    int column = -1, row = -1;
    ASSERT_TRUE(CTimeZone::PixelOf(-22.5, 90.0, column, row));
    EXPECT_EQ(column, 0);
    EXPECT_EQ(row, 0);
    ASSERT_TRUE(CTimeZone::PixelOf(337.5, -89.9, column, row));
    EXPECT_EQ(column, 0) << "337.5 is the left edge again";
    EXPECT_EQ(row, 359);
    // -180 lies 157.5 degrees west of the left edge and wraps to 202.5, so it shares column 405
    // with +180.
    ASSERT_TRUE(CTimeZone::PixelOf(-180.0, 0.0, column, row));
    EXPECT_EQ(column, 405);
    // Latitude -90 would give row 360, one past the last row, so it is refused rather than clamped
    // to 359.
    EXPECT_FALSE(CTimeZone::PixelOf(0.0, -90.0, column, row));
    EXPECT_FALSE(CTimeZone::PixelOf(std::nan(""), 0.0, column, row));
}

TEST(TimeZone, WithoutCreateEveryPlaceIsZero)
{
    // CreateFromFile is not called, not even to fail: the nautical bands, which would give 9 for
    // the first place, start only after a load was tried.
    const CTimeZone zones;
    EXPECT_DOUBLE_EQ(zones.GetTimeZone(139.7, 35.7), 0.0);
    EXPECT_DOUBLE_EQ(zones.GetTimeZone(-74.0, 40.7), 0.0);
}

TEST(TimeZone, WithoutThePictureTheNauticalBandsServe)
{
    CTimeZone zones;
    // The false result reports the missing picture, yet the object stays usable and answers from
    // the longitude alone.
    EXPECT_FALSE(zones.CreateFromFile("/nonexistent/zones.png"));
    // A band is 15 degrees wide and centred on its meridian, so the hours are the longitude
    // divided by 15, rounded to the nearest: 7.4 / 15 = 0.49 gives 0 and 7.6 / 15 = 0.51 gives 1.
    // 260 is first taken as -100, and -6.67 rounds to -7.
    const struct {
        double lon, hours;
    } cases[] = {{0.0, 0.0},     {7.4, 0.0},     {7.6, 1.0},   {139.7, 9.0},   {-74.0, -5.0},
                 {260.0, -7.0},  {179.0, 12.0},  {-179.0, -12.0}, {172.6, 12.0}, {-172.4, -11.0}};
    for (const auto& c : cases) EXPECT_DOUBLE_EQ(zones.GetTimeZone(c.lon, 20.0), c.hours) << c.lon;
    // The latitude limit holds without a picture too: the band alone would give 9 here.
    EXPECT_DOUBLE_EQ(zones.GetTimeZone(139.7, -90.0), 0.0);
}

// Every standard offset in use has a row of its own colour (none white, which the picture keeps for "no
// row"), and the tool that makes the picture paints in exactly the table's colours.
TEST(TimeZone, TheTableHasARowForEveryStandardOffsetAndTheToolPaintsInItsColours)
{
    std::map<double, std::tuple<int, int, int>> table;
    std::set<std::tuple<int, int, int>> colours;
    // The table ends at a row whose hours are -999.0; the loop depends on that row being there.
    for (const TimeZoneColour* z = CTimeZone::kColours; z->hours != -999.0; ++z) {
        // emplace leaves an existing entry alone and returns false in second, which is how
        // repeated hours, or a repeated colour below, are caught.
        EXPECT_TRUE(table.emplace(z->hours, std::tuple<int, int, int>(z->red, z->green, z->blue)).second) << z->hours;
        EXPECT_TRUE(colours.emplace(z->red, z->green, z->blue).second) << "colour of " << z->hours << " used twice";
    }
    EXPECT_EQ(colours.count({255, 255, 255}), 0u);
    // Looking doubles up by exact value works here because quarter hours such as 5.75 have exact
    // binary forms.
    for (double hours : {-12.0, -11.0, -10.0, -9.5, -9.0, -8.0, -7.0, -6.0, -5.0, -4.0, -3.5, -3.0, -2.0, -1.0, 0.0, 1.0,
                         2.0, 3.0, 3.5, 4.0, 4.5, 5.0, 5.5, 5.75, 6.0, 6.5, 7.0, 8.0, 8.75, 9.0, 9.5, 10.0, 10.5, 11.0,
                         12.0, 12.75, 13.0, 14.0})
        EXPECT_EQ(table.count(hours), 1u) << hours;

    std::ifstream tool(SITEDLG_SITE_DATA_TOOL);
    const std::string text((std::istreambuf_iterator<char>(tool)), std::istreambuf_iterator<char>());
    const size_t from = text.find("ZONE_COLOURS = {"), to = text.find('}', from);
    // Has to stay fatal and ahead of substr, which throws when given npos as its start. A tool
    // file that cannot be opened leaves the text empty and ends here as well.
    ASSERT_NE(from, std::string::npos);
    // The hours need a decimal point and the colour needs single spaces after its commas, as in
    // "5.5: (1, 2, 3)"; a row written as "5: (1, 2, 3)" would not match and would be missing from
    // the comparison below.
    const std::regex row(R"((-?[0-9]+\.[0-9]+): \(([0-9]+), ([0-9]+), ([0-9]+)\))");
    std::map<double, std::tuple<int, int, int>> painted;
    const std::string block = text.substr(from, to - from);
    for (std::sregex_iterator it(block.begin(), block.end(), row), end; it != end; ++it)
        painted[std::stod((*it)[1])] = {std::stoi((*it)[2]), std::stoi((*it)[3]), std::stoi((*it)[4])};
    // Comparing whole maps catches a row present on one side only as well as a differing colour.
    EXPECT_EQ(painted, table);
}

TEST(TimeZone, TheConvertedPictureGivesTheStandardOffsetsOfTowns)
{
    CTimeZone zones;
    // Skipping matters because a failed load switches to the nautical bands, which would fail the
    // towns off their band: Kolkata at 88.36 would give 6 instead of 5.5.
    if (!zones.CreateFromFile(QString::fromStdString(SiteDataDir()) + "/zones.png"))
        GTEST_SKIP() << "no converted zone picture in " << SiteDataDir() << " (tools/site-data)";
    // Many of these differ from their longitude's band, so the picture itself has to supply them:
    // Kiritimati at -157.40 lies in band -10 but keeps 14. New York at -5 and London at 0 show
    // that summer time is not counted.
    const struct {
        const char* town;
        double lon, lat, hours;
    } towns[] = {
        {"Tokyo", 139.69, 35.69, 9.0},       {"Kolkata", 88.36, 22.57, 5.5},    {"Kathmandu", 85.32, 27.72, 5.75},
        {"Tehran", 51.42, 35.69, 3.5},       {"Adelaide", 138.60, -34.93, 9.5}, {"St John's", -52.71, 47.56, -3.5},
        {"London", -0.13, 51.51, 0.0},       {"New York", -74.01, 40.71, -5.0}, {"Honolulu", -157.86, 21.31, -10.0},
        {"Waitangi (Chatham Islands)", -176.56, -43.95, 12.75}, {"Kiritimati", -157.40, 1.87, 14.0},
        {"Eucla", 128.88, -31.68, 8.75},     {"Lord Howe Island", 159.08, -31.55, 10.5},
        {"Taiohae (Marquesas)", -140.10, -8.91, -9.5},           {"Auckland", 174.76, -36.85, 12.0},
        {"Yangon", 96.16, 16.87, 6.5},       {"Kabul", 69.17, 34.53, 4.5},      {"Perth", 115.86, -31.95, 8.0},
    };
    for (const auto& t : towns) EXPECT_DOUBLE_EQ(zones.GetTimeZone(t.lon, t.lat), t.hours) << t.town;
}

}  // namespace
