/*
 * Runs the path helpers and coordinate texts over tables of inputs and expected strings, with a
 * real file in a temporary folder for the existence and size checks. Where a function has a char*
 * and a CString form, each table case goes through both and must give the same text. The
 * coordinate tables mix plain values with some next to a rounding step, so that carries, wraps and
 * the sign of zero are tested too.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "PathFmt.h"

TEST(PathFmt, FolderPartOfPaths)
{
    struct Case { const char* path; const char* folder; };
    const Case cases[] = {
        {"", ""},
        {"file.txt", ""},
        {"/file.txt", "/"},
        {"/home/user/comet.dat", "/home/user"},
        {"C:\\Data\\Elements\\comet.dat", "C:/Data/Elements"},
        {"C:\\comet.dat", "C:/"},
        {"relative\\dir\\", "relative/dir"},
        {"a//b", "a"},
        {"/", "/"},
    };
    for (const auto& c : cases) {
        // The junk shows that an empty result is really written, not just left out.
        char folder[PATHFMT_MAX_PATH] = "junk";
        GetPathName(c.path, folder);
        EXPECT_STREQ(folder, c.folder) << c.path;
        CString out("junk");
        GetPathName(CString(c.path), out);
        EXPECT_STREQ(out.GetString(), c.folder) << c.path;
    }
}

TEST(PathFmt, SetExtensionReplacesOrAdds)
{
    struct Case { const char* path; const char* ext; const char* result; };
    const Case cases[] = {
        {"/data/comet.dat", ".$$E", "/data/comet.$$E"},
        {"/data/comet.dat", "$$E", "/data/comet.$$E"},
        {"/data/comet", "bak", "/data/comet.bak"},
        {"/data.d/comet", "bak", "/data.d/comet.bak"},  // the folder's dot is not the file's
        {"C:\\a\\b.tar.gz", "zip", "C:/a/b.tar.zip"},
        {"/home/.hidden", "txt", "/home/.hidden.txt"},
        {"name.txt", "", "name"},
    };
    for (const auto& c : cases) {
        // SetExtension is not told the buffer size, so the buffer has the full length it is
        // allowed to write.
        char buffer[PATHFMT_MAX_PATH];
        std::snprintf(buffer, sizeof buffer, "%s", c.path);
        SetExtension(buffer, c.ext);
        EXPECT_STREQ(buffer, c.result) << c.path;
        CString s(c.path);
        SetExtension(s, c.ext);
        EXPECT_STREQ(s.GetString(), c.result) << c.path;
    }
    // A result longer than the path limit is cut, never written past it.
    std::string longPath(PATHFMT_MAX_PATH - 2, 'a');
    // The path has 4094 characters; with ".ext" it would have 4098 and is cut to 4095. The
    // terminator then lies at index 4095, and the Z at 4096, the first byte past the limit, must
    // survive.
    std::vector<char> buffer(PATHFMT_MAX_PATH + 16, 'Z');
    std::memcpy(buffer.data(), longPath.c_str(), longPath.size() + 1);
    SetExtension(buffer.data(), "ext");
    EXPECT_EQ(std::strlen(buffer.data()), static_cast<size_t>(PATHFMT_MAX_PATH - 1));
    EXPECT_EQ(buffer[PATHFMT_MAX_PATH], 'Z');
}

TEST(PathFmt, FileExistenceAndSize)
{
    // The folder and its contents are removed when dir goes out of scope, also after a failed
    // ASSERT.
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath("elements.dat");
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("12345");
    // Closing flushes the five bytes; before that the size on disk could still read as 0.
    f.close();
    const std::string p = path.toStdString();
    std::string backslashed = p;
    std::replace(backslashed.begin(), backslashed.end(), '/', '\\');
    EXPECT_TRUE(DoesFileExist(p.c_str()));
    EXPECT_TRUE(DoesFileExist(backslashed.c_str()));
    EXPECT_EQ(GetFileSizeByName(p.c_str()), 5);
    EXPECT_FALSE(DoesFileExist(dir.path().toStdString().c_str()));  // a folder is not a file
    EXPECT_FALSE(DoesFileExist((p + ".missing").c_str()));
    EXPECT_FALSE(DoesFileExist(""));
    EXPECT_FALSE(DoesFileExist(nullptr));
    EXPECT_EQ(GetFileSizeByName((p + ".missing").c_str()), -1);
    EXPECT_EQ(GetFileSizeByName(dir.path().toStdString().c_str()), -1);
    EXPECT_EQ(GetFileSizeByName(nullptr), -1);
}

// \xEF\xBE\x9F is the half-width degree mark.
TEST(PathFmt, RightAscensionTexts)
{
    struct Case { double hours; int mode; const char* text; };
    // 5.5755388... hours are 20071.94 seconds, that is 5h, 34m and 31.94s; one decimal shortens
    // this to 31.9 and three pad it to 31.940.
    const Case cases[] = {
        {5.575538888888889, 2, "05h34m31.9s"},
        {5.575538888888889, 1, "05h34m31.94s"},
        {5.575538888888889, 3, "05h34m31.940s"},
        {1.0 + 59.0 / 60.0 + 59.96 / 3600.0, 2, "02h00m00.0s"},   // carries into the hour
        {23.0 + 59.0 / 60.0 + 59.97 / 3600.0, 2, "00h00m00.0s"},  // and wraps at 24h
        {23.0 + 59.0 / 60.0 + 59.97 / 3600.0, 1, "23h59m59.97s"},
        {-1.0, 2, "23h00m00.0s"},
        {0.0, 7, "00h00m00.0s"},                                   // unknown mode: normal
    };
    for (const auto& c : cases) {
        EXPECT_STREQ(CoordFormatRA(c.hours, c.mode).GetString(), c.text) << c.hours << " mode " << c.mode;
    }
    // Mode 1 prints two decimals and mode 2 one, so the texts differ by one character.
    EXPECT_EQ(CoordFormatRA(12.3, 1).GetLength(), CoordFormatRA(12.3, 2).GetLength() + 1);
}

TEST(PathFmt, LatitudeTexts)
{
    struct Case { double degrees; int mode; const char* text; };
    // The literals are split after the degree mark because a hex escape takes in all hex digits
    // that follow, and the minutes would become part of it.
    const Case cases[] = {
        {22.0145, 2, "+22\xEF\xBE\x9F" "00'52\""},
        {22.0145, 1, "+22\xEF\xBE\x9F" "00'52.2\""},
        {22.0145, 3, "+22\xEF\xBE\x9F" "00'52.20\""},
        {-16.71612, 2, "-16\xEF\xBE\x9F" "42'58\""},
        {-16.71612, 1, "-16\xEF\xBE\x9F" "42'58.0\""},
        {-0.5, 2, "-00\xEF\xBE\x9F" "30'00\""},
        {29.0 + 59.0 / 60.0 + 59.6 / 3600.0, 2, "+30\xEF\xBE\x9F" "00'00\""},  // carry into degrees
        {-0.0001 / 3600.0, 2, "+00\xEF\xBE\x9F" "00'00\""},                     // no "-0"
        {90.0, 3, "+90\xEF\xBE\x9F" "00'00.00\""},
    };
    for (const auto& c : cases) {
        EXPECT_STREQ(CoordFormatLatitude(c.degrees, c.mode).GetString(), c.text) << c.degrees << " mode " << c.mode;
    }
    // Mode 2 has no decimals here, so mode 1 adds two characters, the point and a digit.
    EXPECT_EQ(CoordFormatLatitude(-12.3, 1).GetLength(), CoordFormatLatitude(-12.3, 2).GetLength() + 2);
}

TEST(PathFmt, LongitudeTexts)
{
    struct Case { double degrees; int mode; const char* text; };
    // 359.99999 degrees are 1295999.964 seconds, which round to 1296000, exactly 360 degrees, and
    // so print as 000.
    const Case cases[] = {
        {83.63308, 2, "083\xEF\xBE\x9F" "37'59\""},
        {83.63308, 1, "083\xEF\xBE\x9F" "37'59.1\""},
        {83.63308, 3, "083\xEF\xBE\x9F" "37'59.09\""},
        {359.99999, 2, "000\xEF\xBE\x9F" "00'00\""},  // wraps at 360
        {5.0, 2, "005\xEF\xBE\x9F" "00'00\""},
        {-5.25, 2, "-005\xEF\xBE\x9F" "15'00\""},     // differences may be negative
    };
    for (const auto& c : cases) {
        EXPECT_STREQ(CoordFormatLongitude(c.degrees, c.mode).GetString(), c.text) << c.degrees << " mode " << c.mode;
    }
}
