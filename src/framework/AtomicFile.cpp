#include "AtomicFile.h"

#include <sys/file.h>
#include <sys/stat.h>

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <set>
#include <atomic>
#include <cerrno>
#include <limits>
#include <string>
#include <vector>
#include <utility>

namespace {

// The path a chain of symbolic links ends at (relative links count from their own folder). A path that is
// not a link, or a link to nothing, is its own end; a loop ends after a bounded number of steps.
std::string FollowLinks(std::string path)
{
    for (int step = 0; step < 40; ++step) {
        struct stat st {};
        if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return path;
        std::string link(static_cast<std::size_t>(st.st_size > 0 ? st.st_size : 4096) + 1, '\0');
        const ssize_t n = ::readlink(path.c_str(), link.data(), link.size());
        if (n <= 0 || static_cast<std::size_t>(n) >= link.size()) return path;
        link.resize(static_cast<std::size_t>(n));
        if (link[0] != '/') {
            const std::size_t slash = path.rfind('/');
            link = (slash == std::string::npos ? std::string() : path.substr(0, slash + 1)) + link;
        }
        path = std::move(link);
    }
    return path;
}

// True when path names the file open on fd.
bool NamesFile(int fd, const std::string& path)
{
    struct stat opened {}, named {};
    return ::fstat(fd, &opened) == 0 && ::lstat(path.c_str(), &named) == 0 && opened.st_dev == named.st_dev &&
           opened.st_ino == named.st_ino;
}

bool EndsWith(const std::string& text, const char* end)
{
    const std::size_t n = std::strlen(end);
    return text.size() >= n && text.compare(text.size() - n, n, end) == 0;
}

// Takes the lock of a temporary's name (its lock file, made when there is none): a descriptor holding it,
// or -1 when another holds it or the name's lock file could not be had. With wait, waits for a holder
// (a sweep holds one for a moment) instead of giving up.
int TakeNameLock(const std::string& lockPath, bool create, bool wait)
{
    const int fd = ::open(lockPath.c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW | (create ? O_CREAT | O_EXCL : 0), 0666);
    if (fd < 0) return -1;
    int rc = 0;
    while ((rc = ::flock(fd, LOCK_EX | (wait ? 0 : LOCK_NB))) != 0 && errno == EINTR) {
    }
    // a sweep may have taken the lock file away between its creation and the lock
    if (rc != 0 || !NamesFile(fd, lockPath)) {
        ::close(fd);
        errno = EAGAIN;
        return -1;
    }
    return fd;
}

}  // namespace

CAtomicFile::CAtomicFile(std::string target) : m_target(FollowLinks(std::move(target))) {}

CAtomicFile::~CAtomicFile()
{
    if (m_file) std::fclose(m_file);
    if (!m_temp.empty() && !m_committed) ::unlink(m_temp.c_str());
    ReleaseName();
}

void CAtomicFile::ReleaseName()
{
    if (m_lock < 0) return;
    ::unlink((m_temp + kAtomicFileLockEnding).c_str());  // under the lock, then the lock goes
    ::close(m_lock);
    m_lock = -1;
}

bool CAtomicFile::Create(const std::string& ending)
{
    // A read-only file is not replaced, though the folder would let us rename over it.
    if (struct stat st {}; ::stat(m_target.c_str(), &st) == 0 && S_ISREG(st.st_mode) && !AfxIsFileWritable(m_target)) {
        errno = EACCES;
        return false;
    }
    static std::atomic<unsigned> counter{0};
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::string name = m_target + ".~" + std::to_string(::getpid()) + "-" +
                                 std::to_string(counter.fetch_add(1)) + ending;
        // The name's lock first, held until the temporary is gone: no sweep takes it meanwhile.
        m_lock = TakeNameLock(name + kAtomicFileLockEnding, true, true);
        if (m_lock < 0) {
            if (errno == EEXIST || errno == EAGAIN) continue;  // taken, by a run of another process namespace too
            return false;
        }
        m_temp = name;
        const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0) {
            const bool taken = errno == EEXIST;  // a leftover of that name: another name
            ReleaseName();
            m_temp.clear();
            if (taken) continue;
            return false;
        }
        m_file = ::fdopen(fd, "wb");
        if (!m_file) {
            ::close(fd);
            return false;  // the destructor removes the temporary
        }
        return true;
    }
    return false;
}

bool CAtomicFile::CloseStream()
{
    if (!m_file) return true;
    const bool ok = std::fclose(m_file) == 0;
    m_file = nullptr;
    return ok;
}

bool CAtomicFile::ReserveName(const std::string& ending)
{
    return Create(ending) && CloseStream() && ::unlink(m_temp.c_str()) == 0;
}

bool CAtomicFile::Commit()
{
    if (!CloseStream()) return false;
    // The replaced file's owner and group (where we may give them), then its mode: a change of owner
    // clears the set-id bits, so the mode comes last.
    if (struct stat old {}; ::stat(m_target.c_str(), &old) == 0 && S_ISREG(old.st_mode)) {
        // Where this user may give neither, the new file stays ours, with the old mode.
        const bool owned = ::chown(m_temp.c_str(), old.st_uid, old.st_gid) == 0 ||
                           ::chown(m_temp.c_str(), static_cast<uid_t>(-1), old.st_gid) == 0;
        static_cast<void>(owned);
        ::chmod(m_temp.c_str(), old.st_mode & 07777);
    }
    if (::rename(m_temp.c_str(), m_target.c_str()) != 0) return false;
    m_committed = true;
    ReleaseName();
    return true;
}

namespace {

bool AllDigits(const std::string& text)
{
    return !text.empty() && text.size() <= 18 &&
           std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// The process id of a name of our temporaries' form, 0 for any other name (the id is the writer's, as its
// own process namespace numbers it).
pid_t TemporaryOwner(const std::string& name)
{
    const std::size_t mark = name.rfind(".~");
    if (mark == std::string::npos || mark == 0) return 0;
    const std::string base = name.substr(0, mark), rest = name.substr(mark + 2);
    const std::size_t dash = rest.find('-');
    const std::size_t dot = rest.find('.', dash == std::string::npos ? 0 : dash);
    if (dash == std::string::npos || dot == std::string::npos) return 0;
    const std::string pid = rest.substr(0, dash), counter = rest.substr(dash + 1, dot - dash - 1);
    const std::string ending = rest.substr(dot);
    if (!AllDigits(pid) || !AllDigits(counter)) return 0;
    // ".tmp", or the extension of the name the temporary stands for (the older form)
    const bool own = ending == ".tmp" || (ending.size() > 1 && base.size() > ending.size() &&
                                          base.compare(base.size() - ending.size(), ending.size(), ending) == 0 &&
                                          ending.find('.', 1) == std::string::npos);
    if (!own) return 0;
    const long long id = std::stoll(pid);
    return id > 0 && id <= std::numeric_limits<pid_t>::max() ? static_cast<pid_t>(id) : 0;
}

// Removes the temporary at path when nobody writes it: its name's lock can be taken (made when the lock
// file is gone, so that no writer takes the name meanwhile). True when a file was removed.
bool RemoveIfStale(const std::string& path)
{
    const std::string lockPath = path + kAtomicFileLockEnding;
    int lock = TakeNameLock(lockPath, false, false);
    if (lock < 0 && errno == ENOENT) lock = TakeNameLock(lockPath, true, false);
    if (lock < 0) return false;  // written, or not ours to judge
    // Files only: a folder or a link of that name is nobody's temporary of ours.
    struct stat st {};
    const bool removed = ::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::unlink(path.c_str()) == 0;
    ::unlink(lockPath.c_str());
    ::close(lock);
    return removed;
}

}  // namespace

int AfxRemoveStaleTemporaries(const std::string& folder)
{
    DIR* dir = ::opendir(folder.empty() ? "." : folder.c_str());
    if (!dir) return 0;
    // the temporaries, and the names whose lock file alone is left (a reserved name never written)
    std::set<std::string> candidates;
    const std::size_t lockEnding = std::strlen(kAtomicFileLockEnding);
    while (const dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        if (TemporaryOwner(name)) candidates.insert(name);
        else if (EndsWith(name, kAtomicFileLockEnding) && TemporaryOwner(name.substr(0, name.size() - lockEnding)))
            candidates.insert(name.substr(0, name.size() - lockEnding));
    }
    ::closedir(dir);
    int removed = 0;
    const std::string prefix = folder.empty() ? std::string() : folder + (folder.back() == '/' ? "" : "/");
    for (const std::string& name : candidates)
        if (RemoveIfStale(prefix + name)) ++removed;
    return removed;
}

std::string AfxLocalPath(const char* path)
{
    std::string p = path ? path : "";
    std::replace(p.begin(), p.end(), '\\', '/');
    return p;
}

int AfxIsFileWritable(const std::string& path)
{
    // A file whose owner may not write it is read-only for everyone, the superuser included, who would
    // otherwise pass the access check.
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0 || !(st.st_mode & S_IWUSR)) return 0;
    return ::access(path.c_str(), W_OK) == 0 ? 1 : 0;
}
