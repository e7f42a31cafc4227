/*
 * Pins down the text format of the city list: how folder signs and end lines build the tree, which
 * columns a city line has, which lines are skipped, and how much is kept of a file that is too
 * long. The tests build lines with Line, parse them with CityListParse and walk the tree with
 * Child. The writer is compared with exact bytes and its result is parsed again, so that reader
 * and writer are held to the same format. A last test checks the dialog templates.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <sstream>

#include "CityList.h"
#include "FwPaths.h"
#include "UserLocales.h"

namespace {

// A file that cannot be opened reads as an empty string, which the test of the shipped lists
// relies on to pass over an absent one.
std::string ReadBytes(const std::string& path)
{
    std::ifstream f(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
}

// The index is not checked, so the child must exist; several tests assert the number of children
// first for this reason.
const CityNode& Child(const CityNode& node, size_t index)
{
    auto it = node.children.begin();
    std::advance(it, static_cast<long>(index));
    return *it;
}

// Pads the name to 40 bytes, the width of the name column; a longer name would be cut. The numbers
// used here take 29 more.
std::string Line(const char* name, const char* numbers)
{
    std::string line = name;
    line.resize(40, ' ');
    return line + numbers;
}

TEST(CityList, FoldersOpenUnderTheFolderLastOpenedOneDepthUp)
{
    const std::string file = "@Asia\n"
                             "@@Japan\n" +
                             Line("Tokyo", " 139.767E 35.681N   40 +09.00") + "\n"
                             "@@@Kanto\n"
                             "#\n"                 // back to depth 2
                             "@@@@Deep\n"          // no depth 3 open after Kanto: under Kanto still
                             "@Americas\n"         // depth 1 again: under the root
                             "  @@North\n"         // blanks before the signs
                             + Line("Lima", "  77.043W 12.046S  150 -05.00") + "\r\n"
                             "#\n#\n\n"
                             "short line\n";
    // Deep has four signs but depth 3 was closed by "#", so it goes under Kanto, the last folder
    // opened at that depth. The surplus end lines and the short line near the end add nothing to
    // the tree.
    const CityList list = CityListParse(file);
    ASSERT_EQ(list.root.children.size(), 2u);
    const CityNode& asia = Child(list.root, 0);
    EXPECT_EQ(asia.name, CString("Asia"));
    const CityNode& japan = Child(asia, 0);
    // Tokyo and Kanto; Deep is a level further down.
    ASSERT_EQ(japan.children.size(), 2u);
    EXPECT_FALSE(Child(japan, 0).folder);
    EXPECT_EQ(Child(japan, 0).city.name, CString("Tokyo"));
    EXPECT_EQ(Child(Child(japan, 1), 0).name, CString("Deep"));
    const CityNode& north = Child(Child(list.root, 1), 0);
    EXPECT_EQ(north.name, CString("North"));
    ASSERT_EQ(north.children.size(), 1u);
    const CityRecord& lima = Child(north, 0).city;
    // West and south are kept in the letters of the line and come back as negative degrees.
    EXPECT_DOUBLE_EQ(lima.longitude, -77.043);
    EXPECT_DOUBLE_EQ(lima.latitude, -12.046);
    EXPECT_DOUBLE_EQ(lima.altitude, 150);
    EXPECT_DOUBLE_EQ(lima.zone, -5.0);
    // The root counts as a folder too: with the six named ones that makes 7.
    EXPECT_EQ(list.folders, 7);
    EXPECT_EQ(list.cities, 2);
    EXPECT_FALSE(list.truncated);
}

TEST(CityList, OneSignAtDepthThreeOpensUnderTheRoot)
{
    // No "#" closes B or C; the single sign of D is enough to return to the root.
    const CityList list = CityListParse("@A\n@@B\n@@@C\n@D\n");
    ASSERT_EQ(list.root.children.size(), 2u);
    EXPECT_EQ(Child(list.root, 1).name, CString("D"));
}

TEST(CityList, CityLinesKeepTheirColumns)
{
    // The sign of a coordinate moves into its letter, while the altitude keeps its own. The zone
    // is in decimal hours, so 5 hours 45 minutes is written +05.75.
    const struct {
        CityRecord city;
        const char* numbers;
    } cases[] = {
        {{"Tokyo", -139.767, 35.681, 40, 9}, " 139.767W 35.681N   40 +09.00"},
        {{"Kathmandu", 85.324, 27.717, 1300, 5.75}, "  85.324E 27.717N 1300 +05.75"},
        {{"St. John's", -52.71, 47.561, 70, -3.5}, "  52.710W 47.561N   70 -03.50"},
        {{"Hobart", 147.327, -42.88, -20, 10}, " 147.327E 42.880S  -20 +10.00"},
    };
    for (const auto& c : cases) {
        const std::string line = CityLine(c.city);
        EXPECT_EQ(line, Line(c.city.name, c.numbers));
        // 40 bytes of name and 29 of numbers.
        ASSERT_EQ(line.size(), 69u);
        const CityList back = CityListParse(line + "\n");
        ASSERT_EQ(back.cities, 1);
        const CityRecord& r = Child(back.root, 0).city;
        // Equality can be asked for because these coordinates have no more than the three decimals
        // that the line holds.
        EXPECT_DOUBLE_EQ(r.longitude, c.city.longitude) << line;
        EXPECT_DOUBLE_EQ(r.latitude, c.city.latitude) << line;
        EXPECT_DOUBLE_EQ(r.zone, c.city.zone) << line;
    }
}

// A city line whose numbers are not finite numbers of their ranges, whose hemisphere letters are not
// "E"/"W" and "N"/"S", or whose zone has no sign, fits no pattern and is skipped; the lines around it are read.
TEST(CityList, CityLinesWithNumbersOutOfRangeAreSkipped)
{
    // "nan", "inf", "1.0e300" and "0x1p3" are all texts that strtod would take as numbers, so a
    // successful conversion alone is not enough to accept a column. Others are plain numbers just
    // past an end, such as 180.001 or +14.01, or have a blank altitude.
    const char* bad[] = {
        "     nanE 35.681N   40 +09.00", " 1.0e300E 35.681N   40 +09.00", " 999.999W 35.681N   40 +09.00",
        " 180.001E 35.681N   40 +09.00", " 139.767E 99.999S   40 +09.00", " 139.767E   infN   40 +09.00",
        " 139.767E 35.681N   40 -99.99", " 139.767E 35.681N   40 +14.01", " 139.767E 35.681N   40 -12.01",
        " 139.767E 35.681N   40 +  nan", " 139.767E 35.681N  4x0 +09.00", " 139.767E 35.68xN   40 +09.00",
        " 139.767E 35.681N      +09.00", "   0x1p3E 35.681N   40 +09.00",
        // a hemisphere that is not one of its two letters
        "  74.006w 40.713N   10 -05.00", "  74.006X 40.713N   10 -05.00", "  74.006  40.713N   10 -05.00",
        "  74.006W 40.713n   10 -05.00", "  74.006W 40.713X   10 -05.00",
        // a zone whose sign is neither "+" nor "-"
        "  74.006W 40.713N   10 *05.00", "  74.006W 40.713N   10  05.00", "  74.006W 40.713N   10 =05.00",
        "  74.006W 40.713N   10 _05.00",
    };
    const std::string before = Line("Before", " 139.767E 35.681N   40 +09.00");
    const std::string after = Line("After", " 176.560W 43.950S   20 +12.75");
    // The bad line stands between two good ones: a count of 2 with After as the second child shows
    // that it left no entry and did not disturb the line that follows. The first two lines end in
    // CR LF and the last in LF alone, so both endings are read.
    for (const char* numbers : bad) {
        const CityList list = CityListParse(before + "\r\n" + Line("Bad", numbers) + "\r\n" + after + "\n");
        EXPECT_EQ(list.cities, 2) << numbers;
        ASSERT_EQ(list.root.children.size(), 2u) << numbers;
        EXPECT_STREQ(Child(list.root, 1).city.name.GetString(), "After");
        EXPECT_DOUBLE_EQ(Child(list.root, 1).city.zone, 12.75);
    }
    // The ends of the ranges are places.
    for (const char* numbers : {" 180.000W 90.000S -999 -12.00", " 000.000E 00.000N 9999 +14.00"})
        EXPECT_EQ(CityListParse(Line("Edge", numbers) + "\n").cities, 1) << numbers;
}

TEST(CityList, WritesFoldersDepthFirstWithTheirEnds)
{
    CityNode root;
    CityNode empty;
    empty.name = "空";
    CityNode japan;
    japan.name = "日本";
    CityNode tokyo;
    tokyo.folder = false;
    tokyo.city = {"東京", 139.767, 35.681, 40, 9};
    japan.children.push_back(tokyo);
    japan.children.push_back(empty);
    root.children.push_back(japan);
    const std::string bytes = CityListFormat(root);
    const std::string tokyoLine = CityLine(tokyo.city);
    // The three end lines close 空, 日本 and the root, in that order.
    EXPECT_EQ(bytes, "@\x93\xfa\x96\x7b\r\n" + tokyoLine + "\r\n@@\x8b\xf3\r\n#\r\n#\r\n#\r\n");
    EXPECT_EQ(tokyoLine.substr(0, 4), "\x93\x8c\x8b\x9e") << "names are code page 932 bytes";
    // An empty root still writes its own end line.
    EXPECT_EQ(CityListFormat(CityNode{}), "#\r\n");
    // And back.
    const CityList list = CityListParse(bytes);
    EXPECT_EQ(Child(Child(list.root, 0), 0).city.name, CString("東京"));
    EXPECT_TRUE(Child(Child(list.root, 0), 1).children.empty());
    EXPECT_EQ(CityListFormat(list.root), bytes);
}

// ... in every locale the program runs under, a comma-decimal one included (the list's longitudes,
// latitudes and zones are reals).
TEST(CityList, TheShippedListsComeBackByteForByte)
{
    for (const char* name : kUserLocales) {
        const ScopedUserLocale locale(name);
        ASSERT_USER_LOCALE(locale, name);
        for (const std::string& path : {std::string(SITEDLG_SMALL_LIST), AfxGetShareDir().str() + "/velorr.obs"}) {
            const std::string bytes = ReadBytes(path);
            // An absent or empty list is passed over without a failure.
            if (bytes.empty()) continue;
            const CityList list = CityListParse(bytes);
            EXPECT_FALSE(list.truncated) << path << " under " << name;
            // Guards against a parse that finds next to nothing.
            EXPECT_GT(list.cities, 10) << path << " under " << name;
            EXPECT_EQ(CityListFormat(list.root), bytes) << path << " under " << name;
        }
    }
}

TEST(CityList, AFileBeyondTheCapacitiesIsReadUpToThem)
{
    std::string cities;
    const std::string line = Line("Town", " 139.767E 35.681N   40 +09.00") + "\n";
    // The five cities too many are dropped and reported only through the truncated flag.
    for (int i = 0; i < kCityMaxCities + 5; ++i) cities += line;
    CityList list = CityListParse(cities);
    EXPECT_TRUE(list.truncated);
    EXPECT_EQ(list.cities, kCityMaxCities);

    std::string folders;
    // Each folder is closed at once, so they lie side by side under the root and the number of
    // folders is tested, not the depth. The count of folders includes the root.
    for (int i = 0; i < kCityMaxFolders + 5; ++i) folders += "@F\n#\n";
    list = CityListParse(folders);
    EXPECT_TRUE(list.truncated);
    EXPECT_EQ(list.folders, kCityMaxFolders);
}

TEST(CityList, NamesThatTheFileCannotHoldAreRefused)
{
    EXPECT_TRUE(CityNameProblem("東京").IsEmpty());
    EXPECT_TRUE(CityNameProblem(CString(std::string(40, 'a'))).IsEmpty());
    // The limit is 40 bytes in code page 932, not 40 characters: these 20 characters take two
    // bytes each and just fit, while the 21 characters below take 42.
    EXPECT_TRUE(CityNameProblem("二十文字の名前は四十バイトちょうどです。").IsEmpty());
    // Blanks before a sign do not help, since the parser skips them and would read the name as a
    // folder or an end line.
    for (const char* bad : {"", "  ", "@home", "  #1", "二十一文字の名前は四十二バイトになります。"})
        EXPECT_FALSE(CityNameProblem(bad).IsEmpty()) << bad;
    EXPECT_FALSE(CityNameProblem(CString(std::string(41, 'a'))).IsEmpty());
}

}  // namespace

#include "DialogTemplates.h"

// Only the first fault of a template gets into the message, so more may appear once it is mended.
TEST(SiteTemplates, FollowTheFrameworkConventions)
{
    for (UINT id : {7000u, 7005u, 7006u, 7007u, 7008u}) {
        const std::vector<CString> faults = AfxCheckDialogTemplate(id);
        EXPECT_TRUE(faults.empty()) << id << ": " << (faults.empty() ? "" : faults.front().GetString());
    }
}
