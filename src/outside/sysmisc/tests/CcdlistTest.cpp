/*
 * Checks the camera list reader against the shipped list and against a damaged list written by the
 * test. The tests share one real file, ccdlist.txt in the user's data folder, which takes
 * precedence over the shipped one. A test that wants the shipped list, or none, therefore deletes
 * that file first, and the test that writes it deletes it at the end. The reader is driven as a
 * cursor: Open, then ReadNext until it returns 0, with the getters showing the current record.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "Ccdlist.h"
#include "FwPaths.h"
#include "SysmiscTestUtil.h"
#include "UserLocales.h"

namespace {

namespace fs = std::filesystem;

struct Row {
    std::string maker, model, color;
    int binning, imageW;
    double chipW, pixelW, trkO;
};

// The list must be open. The getters show only the current record, which the next successful
// ReadNext replaces, so the values are copied out row by row.
std::vector<Row> ReadAll(CCcdlist& list)
{
    std::vector<Row> rows;
    while (list.ReadNext())
        rows.push_back({list.GetMaker().str(), list.GetModel().str(), list.GetColor().str(), list.GetBinning(),
                        list.GetImageW(), list.GetChipW(), list.GetPixelW(), list.GetTrkCcdO()});
    return rows;
}

// Lines that are neither blank nor comments.
int DataLines(const std::string& text)
{
    int n = 0;
    size_t pos = 0;
    while (pos < text.size()) {
        size_t end = text.find('\n', pos);
        // A last line without a newline runs to the end of the text; pos then passes the size and
        // the loop ends.
        if (end == std::string::npos) end = text.size();
        const std::string line = text.substr(pos, end - pos);
        // Counting '\r' as blank keeps the empty lines of a CRLF file out of the total.
        const size_t first = line.find_first_not_of(" \t\r");
        if (first != std::string::npos && line[first] != '#') ++n;
        pos = end + 1;
    }
    return n;
}

TEST(Ccdlist, ShippedListHoldsTheSimulatedCameras)
{
    // A user's copy left by an earlier run would be opened instead of the shipped list.
    fs::remove(AfxGetUserDataDir().str() + "/ccdlist.txt");
    CCcdlist list;
    ASSERT_NE(list.Open(), 0) << list.GetFilePath().str();
    EXPECT_EQ(list.GetFilePath().str(), AfxGetShareDir().str() + "/ccdlist.txt");
    const std::vector<Row> rows = ReadAll(list);
    list.Close();
    // The reader skips bad rows silently, so only a count taken independently from the raw text
    // shows that a shipped row was dropped.
    EXPECT_EQ(static_cast<int>(rows.size()), DataLines(ReadFile(AfxGetShareDir().str() + "/ccdlist.txt")))
        << "every row of the shipped list parses";

    // The emulated camera: BITRAN "BN-51LN", binnings 1 and 2, geometry on the binning-1 row.
    std::vector<int> binnings;
    for (const Row& r : rows) {
        if (r.maker == "BITRAN" && r.model == "BN-51LN") binnings.push_back(r.binning);
        if (r.maker == "BITRAN" && r.model == "BN-51LN" && r.binning == 1) {
            EXPECT_GT(r.imageW, 0);
            EXPECT_GT(r.chipW, 0);
            EXPECT_GT(r.pixelW, 0);
        }
    }
    // Compares order and number too: a repeated row, or binning 2 ahead of 1, fails.
    EXPECT_EQ(binnings, (std::vector<int>{1, 2}));

    // The SBIG lookup: the first binning-1 row whose model holds the key and none of the excluded names.
    const char* excluded[] = {"(NABG)", "ST-8", "ST-9", "ST-1001", "ST-2000"};
    for (const std::string key : {"ST-7", "ST-237", "ST-402"}) {
        const Row* hit = nullptr;
        for (const Row& r : rows) {
            // The key may stand anywhere in the model, so "ST-7" also matches "ST-7E".
            if (r.maker != "SBIG" || r.binning != 1 || r.model.find(key) == std::string::npos) continue;
            bool skip = false;
            // One excluded name is enough: a model text holding both "ST-7" and "ST-8" is passed
            // over and the search goes on to the next row.
            for (const char* x : excluded) skip = skip || r.model.find(x) != std::string::npos;
            if (!skip) {
                hit = &r;
                break;
            }
        }
        // Has to be an ASSERT, as the next line dereferences hit.
        ASSERT_NE(hit, nullptr) << key;
        EXPECT_GT(hit->chipW, 0) << key;
    }
}

// The shipped camera list reads the same in every locale the program runs under (its sizes and gains
// are reals).
TEST(Ccdlist, TheListReadsTheSameInEveryLocale)
{
    fs::remove(AfxGetUserDataDir().str() + "/ccdlist.txt");
    auto read = [] {
        CCcdlist list;
        std::vector<std::vector<double>> numbers;
        // A failed Open gives an empty result, which differs from the reference because that is
        // checked to be non-empty below.
        if (!list.Open()) return numbers;
        while (list.ReadNext())
            numbers.push_back({list.GetChipW(), list.GetChipH(), list.GetPixelW(), list.GetPixelH(), list.GetAdu(),
                               list.GetNoise(), list.GetTrkCcdO(), double(list.GetBinning())});
        list.Close();
        return numbers;
    };
    const auto c = read();
    // Without this, a list that never opens would compare equal to itself in every locale.
    ASSERT_FALSE(c.empty());
    for (const char* name : kUserLocales) {
        const ScopedUserLocale locale(name);
        ASSERT_USER_LOCALE(locale, name);
        // Exact comparison of the doubles is intended: the same text must give the same bits. A
        // parser that followed a decimal-comma locale could stop at the point and read 6.91 as 6.
        EXPECT_EQ(read(), c) << name;
    }
}

// A valid row has 17 fields. Each bad row breaks one rule or is plain garbage, and must vanish
// without ending the read or leaving part of its values in the current record.
TEST(Ccdlist, DamagedRowsAreSkippedWhole)
{
    const std::string good1 = "BITRAN, BN-51LN, MONO, 1, 16, 85000, 768, 512, 6.91, 4.61, 9.0, 9.0, 1.3, 12.0, -1, 0, 0";
    const std::string good2 = "SBIG,ST-7E,RGB,2,16,50000,382,255,6.89,4.59,18,18,2.3,15,5.5,2.64,2.64";
    const char* bad[] = {
        "BITRAN, BN-51LN, MONO, 1, 16, 85000, 768, 512, 6.91, 4.61, 9.0, 9.0, 1.3, 12.0, -1, 0",        // 16 fields
        "BITRAN, BN-51LN, MONO, 1, 16, 85000, 768, 512, 6.91, 4.61, 9.0, 9.0, 1.3, 12.0, -1, 0, 0, 1",  // 18
        "BITRAN, BAD-A, MONO, 0, 16, 85000, 768, 512, 6.91, 4.61, 9.0, 9.0, 1.3, 12.0, -1, 0, 0",       // binning 0
        "BITRAN, BAD-B, MONO, 1, 16, 85000, 768, 512, -6.9, 4.61, 9.0, 9.0, 1.3, 12.0, -1, 0, 0",       // negative
        "BITRAN, BAD-C, MONO, 1, 16, 85000, 768, 512, 6.91, 4.61, 9.0, 9.0, 1.3, 12.0, -2, 0, 0",       // offset
        "BITRAN, BAD-D, MONO, 1.5, 16, 85000, 768, 512, 6.91, 4.61, 9.0, 9.0, 1.3, 12.0, -1, 0, 0",     // not int
        "BITRAN, BAD-E, MONO, 1, 16, 85000, 768, 512, nan, 4.61, 9.0, 9.0, 1.3, 12.0, -1, 0, 0",        // NaN
        "BITRAN, BAD-F, MONO, 1, 16, 99999999999, 768, 512, 6.91, 4.61, 9, 9, 1.3, 12, -1, 0, 0",       // overflow
        "BITRAN, BAD-G, MONO, 1, 16, 85000, 768, 512, 6.91mm, 4.61, 9.0, 9.0, 1.3, 12.0, -1, 0, 0",     // unit
        ", BAD-H, MONO, 1, 16, 85000, 768, 512, 6.91, 4.61, 9.0, 9.0, 1.3, 12.0, -1, 0, 0",             // no maker
        "BITRAN, BAD-I, MONO, 1, 16, 85000, , 512, 6.91, 4.61, 9.0, 9.0, 1.3, 12.0, -1, 0, 0",          // empty
        "\x01\x02\xff garbage \xfe",
        ",,,,,,,,,,,,,,,,",
    };
    // Starts with a UTF-8 byte order mark and CRLF line ends, then changes to LF. The carriage
    // return after the first good row must not spoil its last field.
    std::string text = "\xEF\xBB\xBF# comment\r\n" + good1 + "\r\n\r\n";
    for (const char* b : bad) text += std::string(b) + "\n";
    // The second good row comes after all the bad ones, so reaching it with the second ReadNext
    // proves that every one of them was skipped.
    text += "   # indented comment\n" + good2;  // no final newline

    const std::string user = AfxGetUserDataDir().str() + "/ccdlist.txt";
    WriteFile(user, text);
    CCcdlist list;
    ASSERT_NE(list.Open(), 0);
    EXPECT_EQ(list.GetFilePath().str(), user) << "the user's copy comes first";

    ASSERT_NE(list.ReadNext(), 0);
    EXPECT_EQ(list.GetMaker(), "BITRAN");
    EXPECT_EQ(list.GetModel(), "BN-51LN");
    EXPECT_EQ(list.GetColor(), "MONO");
    EXPECT_EQ(list.GetBinning(), 1);
    EXPECT_EQ(list.GetBits(), 16);
    EXPECT_EQ(list.GetMaxElec(), 85000);
    EXPECT_EQ(list.GetImageW(), 768);
    EXPECT_EQ(list.GetImageH(), 512);
    EXPECT_DOUBLE_EQ(list.GetChipW(), 6.91);
    EXPECT_DOUBLE_EQ(list.GetChipH(), 4.61);
    EXPECT_DOUBLE_EQ(list.GetPixelW(), 9.0);
    EXPECT_DOUBLE_EQ(list.GetPixelH(), 9.0);
    EXPECT_DOUBLE_EQ(list.GetAdu(), 1.3);
    EXPECT_DOUBLE_EQ(list.GetNoise(), 12.0);
    // -1 is a valid value in this column, while the -2 of BAD-C is refused.
    EXPECT_DOUBLE_EQ(list.GetTrkCcdO(), -1.0);

    // This row has no spaces after its commas and the first one has; both must parse alike.
    ASSERT_NE(list.ReadNext(), 0);
    EXPECT_EQ(list.GetModel(), "ST-7E");
    EXPECT_EQ(list.GetColor(), "RGB");
    EXPECT_EQ(list.GetBinning(), 2);
    EXPECT_DOUBLE_EQ(list.GetTrkCcdO(), 5.5);
    EXPECT_DOUBLE_EQ(list.GetTrkCcdW(), 2.64);
    EXPECT_DOUBLE_EQ(list.GetTrkCcdH(), 2.64);

    EXPECT_EQ(list.ReadNext(), 0);
    EXPECT_EQ(list.GetModel(), "ST-7E") << "the last good record stays current";
    list.Close();
    EXPECT_EQ(list.ReadNext(), 0) << "closed";

    // Opening again starts from the top.
    ASSERT_NE(list.Open(), 0);
    ASSERT_NE(list.ReadNext(), 0);
    EXPECT_EQ(list.GetModel(), "BN-51LN");
    // Left in place, this file would hide the shipped list from later users of the folder.
    fs::remove(user);
}

TEST(Ccdlist, MissingListFailsAndNamesWhereItShouldBe)
{
    // The shipped-data folder is now a new, empty one, so the real list cannot be found there.
    ScopedShareDir share;
    fs::remove(AfxGetUserDataDir().str() + "/ccdlist.txt");
    CCcdlist list;
    EXPECT_EQ(list.Open(), 0);
    EXPECT_EQ(list.GetFilePath().str(), share.Path() + "/ccdlist.txt");
    EXPECT_EQ(list.ReadNext(), 0);
    // With no record ever read, the getters give their defaults: 0 for the binning and -1 for the
    // offset.
    EXPECT_EQ(list.GetBinning(), 0);
    EXPECT_DOUBLE_EQ(list.GetTrkCcdO(), -1.0);
}

}  // namespace
