#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <algorithm>
#include <ctime>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "AtomicFile.h"

namespace fs = std::filesystem;

namespace {

std::string Slurp(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void Spit(const fs::path& path, const std::string& text)
{
    std::ofstream(path, std::ios::binary) << text;
}

// Every name in the folder, so a leftover temporary shows up whatever it is called.
std::vector<std::string> Names(const fs::path& dir)
{
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

class AtomicFileTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(m_tmp.isValid()); }
    fs::path Dir() const { return fs::path(m_tmp.path().toStdString()); }
    QTemporaryDir m_tmp;
};

}  // namespace

TEST_F(AtomicFileTest, CommitReplacesTheTargetAndLeavesNoTemporary)
{
    const fs::path target = Dir() / "image.bmp";
    Spit(target, "old");
    {
        CAtomicFile file(target.string());
        ASSERT_TRUE(file.Create());
        // The temporary sits beside the target, and the target is untouched while it is written.
        EXPECT_EQ(fs::path(file.Path()).parent_path(), target.parent_path());
        ASSERT_GE(std::fputs("new contents", file.File()), 0);
        EXPECT_EQ(Slurp(target), "old");
        ASSERT_TRUE(file.Commit());
    }
    EXPECT_EQ(Slurp(target), "new contents");
    EXPECT_EQ(Names(Dir()), std::vector<std::string>{"image.bmp"});
}

TEST_F(AtomicFileTest, CommitReplacesTheNameNotTheOldFilesContents)
{
    // Another name of the old file keeps the old contents, as a rename over the target leaves them.
    const fs::path target = Dir() / "image.fts";
    const fs::path other = Dir() / "other-name.fts";
    Spit(target, "old");
    fs::create_hard_link(target, other);
    {
        CAtomicFile file(target.string());
        ASSERT_TRUE(file.Create());
        ASSERT_GE(std::fputs("new", file.File()), 0);
        ASSERT_TRUE(file.Commit());
    }
    EXPECT_EQ(Slurp(target), "new");
    EXPECT_EQ(Slurp(other), "old");
    EXPECT_EQ(Names(Dir()), (std::vector<std::string>{"image.fts", "other-name.fts"}));
}

TEST_F(AtomicFileTest, CommitCreatesAMissingTarget)
{
    const fs::path target = Dir() / "fresh.png";
    {
        CAtomicFile file(target.string());
        ASSERT_TRUE(file.Create());
        // A library that writes by name closes our stream first; the commit still renames.
        ASSERT_TRUE(file.CloseStream());
        EXPECT_EQ(file.File(), nullptr);
        Spit(file.Path(), "by name");
        ASSERT_TRUE(file.Commit());
    }
    EXPECT_EQ(Slurp(target), "by name");
    EXPECT_EQ(Names(Dir()), std::vector<std::string>{"fresh.png"});
}

TEST_F(AtomicFileTest, AbandonedWriteLeavesTheOldFileAndNoTemporary)
{
    const fs::path target = Dir() / "image.tif";
    Spit(target, "old");
    {
        CAtomicFile file(target.string());
        ASSERT_TRUE(file.Create());
        std::fputs("half written", file.File());
        // No commit: the write failed part way.
    }
    EXPECT_EQ(Slurp(target), "old");
    EXPECT_EQ(Names(Dir()), std::vector<std::string>{"image.tif"});
}

TEST_F(AtomicFileTest, FailedRenameKeepsTheTargetAndRemovesTheTemporary)
{
    // A folder in the target's place cannot be replaced by a file.
    const fs::path target = Dir() / "taken";
    fs::create_directory(target);
    Spit(target / "inside", "kept");
    {
        CAtomicFile file(target.string());
        ASSERT_TRUE(file.Create());
        EXPECT_FALSE(file.Commit());
    }
    EXPECT_TRUE(fs::is_directory(target));
    EXPECT_EQ(Slurp(target / "inside"), "kept");
    EXPECT_EQ(Names(Dir()), std::vector<std::string>{"taken"});
}

TEST_F(AtomicFileTest, CreateFailsInAMissingFolder)
{
    CAtomicFile file((Dir() / "no-such-folder" / "x.bmp").string());
    EXPECT_FALSE(file.Create());
    EXPECT_EQ(file.File(), nullptr);
    EXPECT_TRUE(file.Path().empty());
}

TEST_F(AtomicFileTest, TwoWritersOfOneTargetGetTheirOwnTemporaries)
{
    const fs::path target = Dir() / "shared.st7";
    CAtomicFile first(target.string());
    CAtomicFile second(target.string());
    ASSERT_TRUE(first.Create());
    ASSERT_TRUE(second.Create());
    EXPECT_NE(first.Path(), second.Path());
}

TEST(AtomicFilePaths, LocalPathUsesForwardSlashes)
{
    const struct {
        const char* in;
        const char* out;
    } cases[] = {
        {nullptr, ""},
        {"", ""},
        {"C:\\Images\\m31.fts", "C:/Images/m31.fts"},
        {"/home/a/b.png", "/home/a/b.png"},
        {"mixed\\and/both\\", "mixed/and/both/"},
        {"\\\\server\\share", "//server/share"},
    };
    for (const auto& c : cases) EXPECT_EQ(AfxLocalPath(c.in), c.out) << (c.in ? c.in : "(null)");
}

TEST_F(AtomicFileTest, IsFileWritableTellsAnExistingWritableFileFromAMissingOne)
{
    const fs::path present = Dir() / "here.bmp";
    Spit(present, "x");
    EXPECT_EQ(AfxIsFileWritable(present.string()), 1);
    EXPECT_EQ(AfxIsFileWritable((Dir() / "absent.bmp").string()), 0);
    EXPECT_EQ(AfxIsFileWritable(""), 0);
    // Read-only for every user, whoever runs the check.
    fs::permissions(present, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    EXPECT_EQ(AfxIsFileWritable(present.string()), 0);
}

namespace {

// A process id that runs no process: a child that has ended and been waited for (spawned, not forked:
// the thread checker ends a process that starts threads after a fork).
pid_t EndedProcess()
{
    pid_t child = 0;
    char program[] = "/bin/true";
    char* const argv[] = {program, nullptr};
    if (::posix_spawn(&child, program, nullptr, nullptr, argv, environ) != 0) return 0;
    int status = 0;
    ::waitpid(child, &status, 0);
    return child;
}

// The lock a writer holds on its temporary's name (its lock file, made here), from a descriptor of its own:
// what a run of another process namespace holds while it writes.
class WriterLock {
public:
    explicit WriterLock(const fs::path& temporary)
        : m_fd(::open((temporary.string() + kAtomicFileLockEnding).c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666))
    {
        if (m_fd >= 0 && ::flock(m_fd, LOCK_EX | LOCK_NB) != 0) Release();
    }
    ~WriterLock() { Release(); }
    bool Held() const { return m_fd >= 0; }
    void Release()
    {
        if (m_fd >= 0) ::close(m_fd);
        m_fd = -1;
    }

private:
    int m_fd;
};

// Runs the stale sweep over folder in a new PID namespace (where no process of this one's namespace has
// its number); its exit status, or -1 when this machine does not let a process make a namespace.
int SweepInAnotherNamespace(const fs::path& folder)
{
    auto run = [](std::vector<std::string> args) {
        std::vector<char*> argv;
        for (std::string& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        pid_t child = 0;
        if (::posix_spawnp(&child, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return -1;
        int status = 0;
        if (::waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
        return WEXITSTATUS(status);
    };
    if (run({"unshare", "--pid", "--fork", "/bin/true"}) != 0) return -1;
    return run({"unshare", "--pid", "--fork", STALE_SWEEP_DRIVER, folder.string()});
}

}  // namespace

// What a run ended abnormally leaves, beside names of every other kind: only our temporaries whose name's
// lock is free go, with their lock files, whatever process number they carry (this process's and its
// parent's too: a number proves nothing); so does the lock file of a name reserved and never written.
// Anything named otherwise stays, a folder of a temporary's name included.
TEST_F(AtomicFileTest, StaleTemporariesOfRunsNoLongerAliveAreRemovedAndNothingElse)
{
    const std::string dead = std::to_string(EndedProcess()), me = std::to_string(::getpid()),
                      parent = std::to_string(::getppid());
    const std::vector<std::string> stale = {
        "light001.fts.~" + dead + "-0.tmp",
        "light001.fts.~" + dead + "-3.fts",              // the older form, in the target's extension
        "light002.fts.~" + dead + "-0.fts.~" + dead + "-1.tmp",
        "m42.tif.~" + dead + "-12.tif",
        "notes.txt.~" + dead + "-4.tmp",
        "light003.fts.~" + me + "-0.tmp",                // this process's, but nobody writes it
        "light004.fts.~" + parent + "-2.fts",
    };
    const std::vector<std::string> lockFiles = {
        "light001.fts.~" + dead + "-0.tmp" + kAtomicFileLockEnding,    // its writer has ended
        "light011.fts.~" + dead + "-5.tmp" + kAtomicFileLockEnding,    // a reservation never written
    };
    const std::vector<std::string> kept = {
        "light003.fts",
        "light005.fts.~" + dead + "-2.fit",              // not the target's extension
        "light006.fts.~" + dead + "x-2.tmp",
        "light007.fts.~-2.tmp",
        "light008.fts.~" + dead + "-.tmp",
        "light009.fts~" + dead + "-1.tmp",
        ".~" + dead + "-1.tmp",
        "readme.tmp",
        std::string("readme") + kAtomicFileLockEnding,
    };
    for (const std::string& name : stale) Spit(Dir() / name, "x");
    for (const std::string& name : lockFiles) Spit(Dir() / name, "");
    for (const std::string& name : kept) Spit(Dir() / name, "x");
    fs::create_directory(Dir() / ("sub.fts.~" + dead + "-9.tmp"));
    EXPECT_EQ(AfxRemoveStaleTemporaries(Dir().string()), int(stale.size()));
    std::vector<std::string> expected = kept;
    expected.push_back("sub.fts.~" + dead + "-9.tmp");
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(Names(Dir()), expected);
    EXPECT_EQ(AfxRemoveStaleTemporaries((Dir() / "missing").string()), 0);
}

// A temporary goes only on the proof its writer's lock gives: one whose name carries a number no process
// here has (a run in another process namespace, or on another computer) stays while its writer holds the
// lock, and goes once the writer has ended; the writers of this process (one that writes its temporary
// itself, one whose library creates it under a reserved name, before and after the file is there) keep
// theirs from a sweep here and from a sweep in another PID namespace (where this process's number is
// nobody's), and commit them whole, leaving nothing else.
TEST_F(AtomicFileTest, ALiveRunsTemporaryStaysWhateverItsProcessNumber)
{
    const fs::path other = Dir() / ("dark01.fts.~" + std::to_string(EndedProcess()) + "-0.tmp");
    Spit(other, "written elsewhere");
    {
        WriterLock writer(other);
        ASSERT_TRUE(writer.Held());
        EXPECT_EQ(AfxRemoveStaleTemporaries(Dir().string()), 0);
        EXPECT_TRUE(fs::exists(other));
    }
    EXPECT_EQ(AfxRemoveStaleTemporaries(Dir().string()), 1) << "its writer has ended";
    EXPECT_EQ(Names(Dir()), std::vector<std::string>{});

    CAtomicFile own((Dir() / "dark02.fts").string());
    ASSERT_TRUE(own.Create());
    std::fputs("own", own.File());
    ASSERT_TRUE(own.CloseStream());  // a library reopens it by name
    CAtomicFile reserved((Dir() / "dark03.fts").string());
    ASSERT_TRUE(reserved.ReserveName());
    auto sweeps = [&](const char* when) {
        EXPECT_EQ(AfxRemoveStaleTemporaries(Dir().string()), 0) << when;
        const int elsewhere = SweepInAnotherNamespace(Dir());
        if (elsewhere < 0) std::printf("(this machine makes no PID namespace: the sweep ran here only)\n");
        else EXPECT_EQ(elsewhere, 0) << "a sweep in another PID namespace, " << when;
    };
    sweeps("the name reserved");
    Spit(reserved.Path(), "reserved");  // the library creates the file
    sweeps("the reserved file written");
    ASSERT_TRUE(own.Commit());
    ASSERT_TRUE(reserved.Commit());
    EXPECT_EQ(Slurp(Dir() / "dark02.fts"), "own");
    EXPECT_EQ(Slurp(Dir() / "dark03.fts"), "reserved");
    EXPECT_EQ(Names(Dir()), (std::vector<std::string>{"dark02.fts", "dark03.fts"}));
}

