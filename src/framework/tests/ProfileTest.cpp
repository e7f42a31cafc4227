/*
 * Covers the application's settings store, the recent file list that is saved in it, and the
 * command line that decides what happens at start. The settings tests write through a profile
 * object and read back through the same object. The file list is written by one list and read by a
 * second, so only the stored values can carry it across. The command line cases are parsed first;
 * hand-filled commands then go to a document manager without templates.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <cstring>

#include "DocManager.h"
#include "Profile.h"

namespace {

TEST(Profile, ValuesRoundTripAndBackslashSectionsNest)
{
    CAppProfile profile("Kestrone", "ProfileTest");
    EXPECT_TRUE(profile.GetFilePath().Find("/Kestrone/ProfileTest.ini") > 0);
    ASSERT_TRUE(profile.WriteProfileString("NightVision\\Red", "Level", "3"));
    ASSERT_TRUE(profile.WriteProfileInt("Settings", "Count", -7));
    ASSERT_TRUE(profile.WriteProfileString("Settings", "Name", "ｵﾘｵﾝ座, M42"));
    EXPECT_EQ(profile.GetProfileInt("NightVision/Red", "level", 0), 3u);  // either separator, any case
    EXPECT_EQ(static_cast<int>(profile.GetProfileInt("settings", "COUNT", 0)), -7);
    EXPECT_EQ(profile.GetProfileString("Settings", "Name"), CString("ｵﾘｵﾝ座, M42"));

    struct Missing { const char* section; const char* entry; };
    // The third case has a value, but one that does not start with a number, and it gives the
    // default. GetPrivateProfileInt returns 0 for such text.
    for (const Missing& m : {Missing{"Settings", "Nope"}, Missing{"Nope", "Count"}, Missing{"Settings", "Name"}})
        EXPECT_EQ(profile.GetProfileInt(m.section, m.entry, 42), 42u) << m.section << "/" << m.entry;
    EXPECT_EQ(profile.GetProfileString("Settings", "Nope", "dflt"), CString("dflt"));

    const BYTE record[5] = {0, 1, 0xAB, 0xFF, 0x10};
    ASSERT_TRUE(profile.WriteProfileBinary("Bars", "State", record, sizeof(record)));
    // The call allocates the bytes and the caller frees them with delete[].
    BYTE* data = nullptr;
    UINT bytes = 0;
    ASSERT_TRUE(profile.GetProfileBinary("Bars", "State", &data, &bytes));
    ASSERT_EQ(bytes, sizeof(record));
    EXPECT_EQ(std::memcmp(data, record, bytes), 0);
    delete[] data;
    // Bytes are stored as text, and three characters cannot be split into whole bytes.
    profile.WriteProfileString("Bars", "Broken", "ABC");  // odd length
    EXPECT_FALSE(profile.GetProfileBinary("Bars", "Broken", &data, &bytes));
    // The pointer still held the freed block before the call, so this shows that a failed read
    // resets it to null.
    EXPECT_EQ(data, nullptr);

    // null value deletes the entry, null entry the section
    profile.WriteProfileString("Settings", "Name", nullptr);
    EXPECT_EQ(profile.GetProfileString("Settings", "Name", "gone"), CString("gone"));
    // Deleting one entry must leave its neighbour in the section alone.
    EXPECT_EQ(static_cast<int>(profile.GetProfileInt("Settings", "Count", 0)), -7);
    profile.WriteProfileString("Settings", nullptr, nullptr);
    EXPECT_EQ(profile.GetProfileInt("Settings", "Count", 5), 5u);
    EXPECT_EQ(profile.GetProfileInt("NightVision\\Red", "Level", 0), 3u);
    EXPECT_FALSE(profile.WriteProfileString("", nullptr, nullptr));  // never the whole file
}

TEST(Profile, NamesCannotLeaveTheSettingsFolder)
{
    CAppProfile profile("../../etc", "../passwd");
    const QFileInfo file(QString::fromUtf8(profile.GetFilePath().GetString()));
    // The expected folder comes from the environment, so XDG_CONFIG_HOME must be set when the
    // tests run.
    const QString config = QString::fromLocal8Bit(qgetenv("XDG_CONFIG_HOME"));
    // The file sits one folder below the configuration folder, so the parent of its folder must be
    // that folder itself, whatever dots the first name holds.
    EXPECT_EQ(QFileInfo(file.path()).path(), config) << profile.GetFilePath().GetString();
    // The slash becomes an underscore, which turns "../passwd" into one plain file name.
    EXPECT_EQ(file.fileName(), QString(".._passwd.ini"));
}

TEST(RecentFiles, MostRecentFirstBoundedAndKeptInTheProfile)
{
    QTemporaryDir dir;
    auto path = [&](const char* name) { return CString((dir.path() + "/" + name).toUtf8().constData()); };
    CAppProfile profile("Kestrone", "RecentTest");
    CRecentFileList list(57616, "Recent File List", "File%d", 3);
    // The list holds three. After a, b and c it reads c, b, a; adding a again moves it to the
    // front, giving a, c, b, with no duplicate. The fifth name then pushes out b.
    for (const char* name : {"a.fts", "b.fts", "c.fts", "a.fts", "d&e.fts"}) list.Add(path(name));
    ASSERT_EQ(list.GetSize(), 3);
    EXPECT_EQ(list[0], path("d&e.fts"));
    EXPECT_EQ(list[1], path("a.fts"));
    EXPECT_EQ(list[2], path("c.fts"));
    CString shown;
    ASSERT_TRUE(list.GetDisplayName(shown, 0));
    // A single ampersand marks the shortcut key in a menu, so the one in the file name is doubled
    // to show as itself.
    EXPECT_EQ(shown, CString("&1 d&&e.fts"));
    EXPECT_FALSE(list.GetDisplayName(shown, 3));

    list.WriteList(profile);
    // Section, entry format and size must match the first list's for the stored names to be found.
    CRecentFileList again(57616, "Recent File List", "File%d", 3);
    again.ReadList(profile);
    ASSERT_EQ(again.GetSize(), 3);
    EXPECT_EQ(again[2], path("c.fts"));
}

TEST(CommandLine, FileFlagsAndNothing)
{
    struct Case { std::vector<const char*> args; int command; const char* file; BOOL splash; };
    // The arguments leave out the program name. A path that begins with a slash must be taken as a
    // file, although "/p" is a switch.
    const Case cases[] = {
        {{}, CCommandLineInfo::FileNew, "", TRUE},
        {{"/tmp/m31.fts"}, CCommandLineInfo::FileOpen, "/tmp/m31.fts", TRUE},
        {{"-nologo", "x.fts"}, CCommandLineInfo::FileOpen, "x.fts", FALSE},
        {{"/p", "x.fts"}, CCommandLineInfo::FilePrint, "x.fts", TRUE},
    };
    for (const Case& c : cases) {
        CCommandLineInfo info;
        AfxParseCommandLine(info, static_cast<int>(c.args.size()), c.args.data());
        EXPECT_EQ(info.m_nShellCommand, c.command) << c.args.size();
        EXPECT_EQ(info.m_strFileName, CString(c.file));
        EXPECT_EQ(info.m_bShowSplash, c.splash);
    }
    CDocManager manager;
    CCommandLineInfo nothing;
    nothing.m_nShellCommand = CCommandLineInfo::FileNothing;
    // A command to do nothing succeeds even when no template is registered.
    EXPECT_TRUE(manager.ProcessShellCommand(nothing));
    CCommandLineInfo open;
    open.m_nShellCommand = CCommandLineInfo::FileOpen;
    open.m_strFileName = "/nowhere.fts";
    EXPECT_FALSE(manager.ProcessShellCommand(open));  // no template
}

}  // namespace
