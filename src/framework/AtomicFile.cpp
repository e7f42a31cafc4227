#include "AtomicFile.h"

#include <sys/stat.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <utility>

CAtomicFile::CAtomicFile(std::string target) : m_target(std::move(target)) {}

CAtomicFile::~CAtomicFile()
{
    if (m_file) std::fclose(m_file);
    if (!m_temp.empty() && !m_committed) ::unlink(m_temp.c_str());
}

bool CAtomicFile::Create()
{
    static std::atomic<unsigned> counter{0};
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::string name = m_target + ".~" + std::to_string(::getpid()) + "-" +
                                 std::to_string(counter.fetch_add(1)) + ".tmp";
        const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0) {
            if (errno == EEXIST) continue;
            return false;
        }
        m_temp = name;
        m_file = ::fdopen(fd, "wb");
        if (!m_file) {
            ::close(fd);
            return false;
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

bool CAtomicFile::Commit()
{
    if (!CloseStream()) return false;
    if (::rename(m_temp.c_str(), m_target.c_str()) != 0) return false;
    m_committed = true;
    return true;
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
