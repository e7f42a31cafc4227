#include "FwPaths.h"

#include <pwd.h>
#include <unistd.h>

#include <QDir>
#include <cstdlib>
#include <cstring>
#include <string>
#include <system_error>
#include <filesystem>

namespace {

std::string ExecutablePath()
{
    std::string buf(256, '\0');
    for (;;) {
        ssize_t n = ::readlink("/proc/self/exe", buf.data(), buf.size());
        if (n < 0) return {};
        if (static_cast<size_t>(n) < buf.size()) {
            buf.resize(static_cast<size_t>(n));
            return buf;
        }
        buf.resize(buf.size() * 2);  // the path may have been cut; try again with more room
    }
}

std::string Clean(const std::string& path)
{
    return QDir::cleanPath(QString::fromUtf8(path.c_str())).toUtf8().toStdString();
}

std::string HomeDir()
{
    const char* home = std::getenv("HOME");
    if (home && *home) return home;
    if (const passwd* pw = ::getpwuid(::getuid()); pw && pw->pw_dir) return pw->pw_dir;
    return "/tmp";
}

// An XDG base folder: the variable when it holds an absolute path (relative ones are ignored, as the
// base-directory rules ask), else the default under the home folder.
std::string XdgBase(const char* variable, const char* homeRelativeDefault)
{
    const char* v = std::getenv(variable);
    if (v && v[0] == '/') return Clean(v);
    return Clean(HomeDir() + "/" + homeRelativeDefault);
}

}  // namespace

CString AfxGetProgramDir()
{
    const std::string exe = ExecutablePath();
    const size_t slash = exe.rfind('/');
    if (slash == std::string::npos) return CString(".");
    if (slash == 0) return CString("/");
    return CString(exe.substr(0, slash));
}

CString AfxGetShareDir()
{
    const char* v = std::getenv("SKYDECK_SHARE_DIR");
    if (v && *v) return CString(Clean(v));
    return CString(Clean(AfxGetProgramDir().str() + "/../share/skydeck"));
}

CString AfxGetUserDataDir()
{
    const std::string dir = XdgBase("XDG_DATA_HOME", ".local/share") + "/Kestrone/Orbivane";
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);  // a failure shows later, when a file cannot be written
    return CString(dir);
}

CString AfxGetConfigDir() { return CString(XdgBase("XDG_CONFIG_HOME", ".config") + "/Kestrone"); }

DWORD GetModuleFileName(HINSTANCE, char* buffer, DWORD size)
{
    if (!buffer || size == 0) return 0;
    const std::string exe = ExecutablePath();
    if (exe.empty()) {
        buffer[0] = '\0';
        return 0;
    }
    if (exe.size() < size) {
        std::memcpy(buffer, exe.data(), exe.size() + 1);
        return static_cast<DWORD>(exe.size());
    }
    std::memcpy(buffer, exe.data(), size - 1);
    buffer[size - 1] = '\0';
    return size;
}
