/*
 * Checks the functions that find the program, share, configuration and user data folders, and the
 * one that gives the module's file name. The expected paths are worked out separately with Qt,
 * from the running executable or a temporary folder. The environment variables that steer the
 * lookups belong to the whole process, so a scoped guard sets them and the functions are called
 * while it lives.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>

#include "FwPaths.h"

namespace {

// Sets (or clears, with nullptr) an environment variable for one test and puts the old value back.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const char* value) : m_name(name)
    {
        // The old value is copied before the variable changes, because setenv or unsetenv may
        // invalidate the pointer getenv returned.
        if (const char* old = std::getenv(name)) m_old = old;
        if (value) setenv(name, value, 1);
        else unsetenv(name);
    }
    ~ScopedEnv()
    {
        if (m_old) setenv(m_name.c_str(), m_old->c_str(), 1);
        else unsetenv(m_name.c_str());
    }

private:
    std::string m_name;
    // Without a value the variable was not set at all; an empty string means it was set but empty,
    // and the destructor restores that difference.
    std::optional<std::string> m_old;
};

QString Q(const CString& s) { return QString::fromUtf8(s.GetString()); }

}  // namespace

TEST(FwPaths, ProgramDirIsTheExecutablesFolder)
{
    const CString dir = AfxGetProgramDir();
    EXPECT_EQ(Q(dir), QFileInfo(QCoreApplication::applicationFilePath()).canonicalPath());
    EXPECT_NE(dir.Right(1), "/");
}

TEST(FwPaths, ShareDirFromEnvironmentOrBesideTheProgram)
{
    {
        ScopedEnv env("SKYDECK_SHARE_DIR", "/opt/x/share/skydeck/");
        EXPECT_EQ(AfxGetShareDir(), "/opt/x/share/skydeck");
    }
    // An empty variable must count as an unset one: both lead to the folder beside the program's.
    for (const char* unset : {static_cast<const char*>(nullptr), ""}) {
        ScopedEnv env("SKYDECK_SHARE_DIR", unset);
        QDir expected(Q(AfxGetProgramDir()));
        EXPECT_EQ(Q(AfxGetShareDir()), QDir::cleanPath(expected.absolutePath() + "/../share/skydeck"));
    }
}

TEST(FwPaths, UserDataDirIsCreatedUnderXdgDataHome)
{
    QTemporaryDir tmp;
    ASSERT_TRUE(tmp.isValid());
    // Neither "deep" nor "data" exists yet, so the call has to create the whole chain of folders.
    const QByteArray base = (tmp.path() + "/deep/data").toUtf8();
    ScopedEnv env("XDG_DATA_HOME", base.constData());
    const CString dir = AfxGetUserDataDir();
    EXPECT_EQ(Q(dir), tmp.path() + "/deep/data/Kestrone/Orbivane");
    EXPECT_TRUE(QFileInfo(Q(dir)).isDir());
}

TEST(FwPaths, XdgDefaultsUnderHomeWhenUnsetOrRelative)
{
    QTemporaryDir tmp;
    ASSERT_TRUE(tmp.isValid());
    const QByteArray home = tmp.path().toUtf8();
    ScopedEnv h("HOME", home.constData());
    // A relative path is ignored just like a missing value, so all three rounds expect the
    // defaults under HOME.
    for (const char* value : {static_cast<const char*>(nullptr), "", "relative/dir"}) {
        ScopedEnv c("XDG_CONFIG_HOME", value);
        ScopedEnv d("XDG_DATA_HOME", value);
        EXPECT_EQ(Q(AfxGetConfigDir()), tmp.path() + "/.config/Kestrone") << (value ? value : "(unset)");
        EXPECT_EQ(Q(AfxGetUserDataDir()), tmp.path() + "/.local/share/Kestrone/Orbivane");
    }
    ScopedEnv c("XDG_CONFIG_HOME", "/etc/cfg");
    EXPECT_EQ(AfxGetConfigDir(), "/etc/cfg/Kestrone");
}

TEST(FwPaths, ModuleFileNameTruncatesLikeWindows)
{
    char full[4096];
    const DWORD n = GetModuleFileName(nullptr, full, sizeof full);
    ASSERT_GT(n, 0u);
    EXPECT_EQ(std::string(full), QFileInfo(QCoreApplication::applicationFilePath()).canonicalFilePath().toStdString());
    EXPECT_EQ(CString(full).Left(AfxGetProgramDir().GetLength()), AfxGetProgramDir());

    // exactly enough room for the terminator, one short, tiny, none
    struct Case { DWORD size; DWORD result; DWORD copied; };
    // With size n the result is n but only n - 1 characters fit before the terminator, so a result
    // equal to the size means the name was cut.
    const Case cases[] = {{n + 1, n, n}, {n, n, n - 1}, {2, 2, 1}, {1, 1, 0}};
    for (const auto& c : cases) {
        char buf[4096];
        // The filler makes strlen depend on the terminator the call itself writes.
        std::memset(buf, 'x', sizeof buf);
        EXPECT_EQ(GetModuleFileName(nullptr, buf, c.size), c.result) << "size " << c.size;
        EXPECT_EQ(std::strlen(buf), c.copied) << "size " << c.size;
        EXPECT_EQ(std::string(buf), std::string(full, c.copied));
    }
    EXPECT_EQ(GetModuleFileName(nullptr, full, 0), 0u);
    EXPECT_EQ(GetModuleFileName(nullptr, nullptr, 10), 0u);
}
