/*
 * Tests reading and writing of INI files against real files. Some tests write through the profile
 * functions and compare the raw bytes or read the values back; others put hand-made bytes on disk
 * first, to check quoting, damaged lines and other encodings. The fixture gives each test its own
 * temporary folder and a file name in it, but the file exists only once something is written.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>
#include <string>

#include "Cp932.h"
#include "FwPaths.h"
#include "PrivateProfile.h"

namespace {

// The file is opened without text translation, so line ends can be compared as stored. A file that
// cannot be opened gives the same empty string as an empty one.
std::string ReadAll(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return {};
    return f.readAll().toStdString();
}

void WriteAll(const QString& path, const std::string& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes.data(), static_cast<qint64>(bytes.size()));
}

// The default "-" tells a missing key from one with an empty value, which reads as "".
CString Read(const char* section, const char* key, const std::string& file, const char* def = "-")
{
    char buffer[256];
    GetPrivateProfileString(section, key, def, buffer, sizeof(buffer), file.c_str());
    return CString(buffer);
}

class PrivateProfile : public ::testing::Test {
protected:
    QTemporaryDir dir;
    // Must stay below dir: members are initialised in the order they are declared, and this one
    // uses the folder's path.
    std::string file = (dir.path() + "/param.ini").toStdString();
};

TEST_F(PrivateProfile, ValuesRoundTripAndEditsKeepTheRestOfTheFile)
{
    ASSERT_TRUE(WritePrivateProfileString("General", "FileOwner", "Vimora", file.c_str()));
    ASSERT_TRUE(WritePrivateProfileString("General", "FileId", "ﾄｰﾝｶｰﾌﾞ 曲線", file.c_str()));
    ASSERT_TRUE(WritePrivateProfileString("Curve", "Points", "3", file.c_str()));
    ASSERT_TRUE(WritePrivateProfileString("general", "FILEVERSION", "1.00", file.c_str()));  // joins General
    // The last write had to go in at the end of General, before the blank line, although Curve
    // already followed it.
    EXPECT_EQ(ReadAll(QString::fromStdString(file)),
              "[General]\r\nFileOwner=Vimora\r\nFileId=ﾄｰﾝｶｰﾌﾞ 曲線\r\nFILEVERSION=1.00\r\n\r\n[Curve]\r\nPoints=3\r\n");

    EXPECT_EQ(Read("GENERAL", "fileid", file), CString("ﾄｰﾝｶｰﾌﾞ 曲線"));
    EXPECT_EQ(GetPrivateProfileInt("curve", "points", 0, file.c_str()), 3u);

    // replacing keeps the stored key spelling and the line's place
    ASSERT_TRUE(WritePrivateProfileString("General", "fileowner", "Other", file.c_str()));
    // Searching backwards from position 0 can only match at the start, so this tests the beginning
    // of the file.
    EXPECT_EQ(ReadAll(QString::fromStdString(file)).rfind("[General]\r\nFileOwner=Other\r\n", 0), 0u);

    // null value deletes the key, null key the section
    ASSERT_TRUE(WritePrivateProfileString("General", "FileId", nullptr, file.c_str()));
    EXPECT_EQ(Read("General", "FileId", file), CString("-"));
    ASSERT_TRUE(WritePrivateProfileString("General", nullptr, nullptr, file.c_str()));
    EXPECT_EQ(Read("General", "FileOwner", file), CString("-"));
    EXPECT_EQ(Read("Curve", "Points", file), CString("3"));
    // Deleting a section that does not exist still counts as success.
    ASSERT_TRUE(WritePrivateProfileString("Nowhere", nullptr, nullptr, file.c_str()));

    // what would split a line is refused and changes nothing
    EXPECT_FALSE(WritePrivateProfileString("Curve", "Points", "1\r\nInjected=1", file.c_str()));
    // Stored as it is, the line "A=B=1" would read back as key A with the value "B=1".
    EXPECT_FALSE(WritePrivateProfileString("Curve", "A=B", "1", file.c_str()));
    EXPECT_EQ(Read("Curve", "Injected", file), CString("-"));
    EXPECT_EQ(Read("Curve", "Points", file), CString("3"));
}

TEST_F(PrivateProfile, MissingFileSectionOrKeyGivesTheDefault)
{
    const std::string missing = (dir.path() + "/none.ini").toStdString();
    WritePrivateProfileString("S", "K", "v", file.c_str());
    struct Case { const char* section; const char* key; const std::string& file; };
    for (const Case& c : {Case{"S", "K", missing}, Case{"T", "K", file}, Case{"S", "L", file}}) {
        // The default loses its trailing blanks on the way into the buffer.
        EXPECT_EQ(Read(c.section, c.key, c.file, "dflt  "), CString("dflt")) << c.section << c.key;
        EXPECT_EQ(static_cast<int>(GetPrivateProfileInt(c.section, c.key, -4, c.file.c_str())), -4);
    }
    // The buffer starts with text, so the empty string below shows that the call wrote a
    // terminator; a null default acts as an empty one.
    char buffer[8] = "x";
    EXPECT_EQ(GetPrivateProfileString("S", "L", nullptr, buffer, sizeof(buffer), file.c_str()), 0u);
    EXPECT_STREQ(buffer, "");
    EXPECT_FALSE(QFile::exists(QString::fromStdString(missing)));  // reading creates nothing
}

TEST_F(PrivateProfile, IntegersAndQuotedValuesReadAsWindowsReadsThem)
{
    WriteAll(QString::fromStdString(file),
             "[N]\nneg = -12\nhex=0x1F\nlead=42abc\ntext=abc\nempty=\nq1=\"  spaced \"\nq2='x'\nq3=\"open\n");
    struct Case { const char* key; int expected; };
    // Number reading stops at the first character that does not fit, so "42abc" gives 42. Text
    // without digits gives 0, while an empty value gives the default 7.
    for (const Case& c : {Case{"neg", -12}, Case{"hex", 31}, Case{"lead", 42}, Case{"text", 0}, Case{"empty", 7}})
        EXPECT_EQ(static_cast<int>(GetPrivateProfileInt("N", c.key, 7, file.c_str())), c.expected) << c.key;
    EXPECT_EQ(Read("N", "q1", file), CString("  spaced "));
    EXPECT_EQ(Read("N", "q2", file), CString("x"));
    // Only a matching pair of quotes is removed; a lone opening quote belongs to the value.
    EXPECT_EQ(Read("N", "q3", file), CString("\"open"));
}

TEST_F(PrivateProfile, BufferLimitNeverCutsACharacterAndListsEndWithTwoNuls)
{
    WritePrivateProfileString("S", "K", "ab星", file.c_str());  // 2 + 3 bytes
    WritePrivateProfileString("S", "Second", "1", file.c_str());
    WritePrivateProfileString("T", "K", "1", file.c_str());
    char buffer[16];
    // Five bytes leave room for four of text. After "ab" only two of the last character's three
    // bytes would fit, so it is dropped whole and the result is 2. Size 6 holds all five bytes and
    // the terminator.
    EXPECT_EQ(GetPrivateProfileString("S", "K", "", buffer, 5, file.c_str()), 2u);
    EXPECT_STREQ(buffer, "ab");
    EXPECT_EQ(GetPrivateProfileString("S", "K", "", buffer, 6, file.c_str()), 5u);

    // A null section lists the section names. The result counts each name with its own terminator
    // but not the closing one: "S" and "T" make 4.
    EXPECT_EQ(GetPrivateProfileString(nullptr, nullptr, "", buffer, sizeof(buffer), file.c_str()), 4u);
    EXPECT_EQ(std::string(buffer, 5), std::string("S\0T\0\0", 5));
    // A null key lists the section's keys: 2 bytes for "K" and 7 for "Second" make 9.
    EXPECT_EQ(GetPrivateProfileString("s", nullptr, "", buffer, sizeof(buffer), file.c_str()), 9u);
    EXPECT_EQ(std::string(buffer, 10), std::string("K\0Second\0\0", 10));
    EXPECT_EQ(GetPrivateProfileString("S", nullptr, "", buffer, 6, file.c_str()), 4u);  // cut: size - 2
    EXPECT_EQ(std::string(buffer, 6), std::string("K\0Se\0\0", 6));
}

TEST_F(PrivateProfile, DamagedOrForeignFilesAreReadAndRewrittenWithoutLoss)
{
    // junk lines, a NUL, a section without its bracket, a key without '=', then a code page 932 value
    std::string bytes = "\x01\xFF garbage\r\n[A\r\nplain\r\n; comment=1\r\nk=v";
    // Added separately, because appending a literal would end at the NUL inside it.
    bytes.push_back('\0');
    bytes += "x\r\n[B]\r\nname=" + AfxToCp932("ｶﾗｰ画像") + "\r\n";
    WriteAll(QString::fromStdString(file), bytes);

    // The NUL reads as a blank and does not end the value.
    EXPECT_EQ(Read("A", "k", file), CString("v x"));
    EXPECT_EQ(Read("A", "plain", file), CString(""));
    // A comment line is no key, even when it holds an equals sign.
    EXPECT_EQ(Read("A", "; comment", file), CString("-"));
    EXPECT_EQ(Read("B", "name", file), CString("ｶﾗｰ画像"));

    // One edit rewrites the file, so the checks below show what the rewrite must carry over: junk,
    // comments and values in the other section.
    ASSERT_TRUE(WritePrivateProfileString("A", "new", "1", file.c_str()));
    const std::string after = ReadAll(QString::fromStdString(file));
    EXPECT_NE(after.find("garbage"), std::string::npos);
    EXPECT_NE(after.find("; comment=1"), std::string::npos);
    EXPECT_EQ(Read("B", "name", file), CString("ｶﾗｰ画像"));  // now stored as UTF-8
    EXPECT_EQ(Read("A", "new", file), CString("1"));

    // a file with a UTF-16 byte-order mark
    const QString utf16 = QStringLiteral("[W]\r\nkey=ﾓﾉｸﾛ\r\n");
    // These two bytes mark little-endian order, while utf16() yields the machine's own order, so
    // the test data is right on little-endian machines.
    std::string wide("\xFF\xFE", 2);
    wide.append(reinterpret_cast<const char*>(utf16.utf16()), static_cast<size_t>(utf16.size()) * 2);
    WriteAll(QString::fromStdString(file), wide);
    EXPECT_EQ(Read("W", "key", file), CString("ﾓﾉｸﾛ"));
}

TEST_F(PrivateProfile, BareNamesLiveInTheUserDataFolderAndUnwritablePlacesFail)
{
    ASSERT_TRUE(WritePrivateProfileString("S", "K", "1", "bare-profile-test.ini"));
    EXPECT_TRUE(QFile::exists(QString(AfxGetUserDataDir().GetString()) + "/bare-profile-test.ini"));
    EXPECT_EQ(Read("S", "K", "bare-profile-test.ini"), CString("1"));
    // This file lies outside the temporary folder, so the fixture would not remove it.
    QFile::remove(QString(AfxGetUserDataDir().GetString()) + "/bare-profile-test.ini");

    const std::string unwritable = (dir.path() + "/no/such/folder/x.ini").toStdString();
    EXPECT_FALSE(WritePrivateProfileString("S", "K", "1", unwritable.c_str()));
    EXPECT_FALSE(WritePrivateProfileString("S", "K", "1", nullptr));
    EXPECT_FALSE(WritePrivateProfileString(nullptr, "K", "1", file.c_str()));
}

}  // namespace
