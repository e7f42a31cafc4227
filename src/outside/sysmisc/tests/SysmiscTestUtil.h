// Helpers of the sysmisc tests: a temporary shipped-data folder and small file writers.
#pragma once

#include <QTemporaryDir>

#include <cstdlib>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>

// Points the shipped-data folder at a fresh temporary folder for the object's lifetime.
class ScopedShareDir {
public:
    ScopedShareDir()
    {
        if (const char* old = std::getenv("SKYDECK_SHARE_DIR")) m_old = old;
        setenv("SKYDECK_SHARE_DIR", Path().c_str(), 1);
    }
    ~ScopedShareDir()
    {
        if (m_old) setenv("SKYDECK_SHARE_DIR", m_old->c_str(), 1);
        else unsetenv("SKYDECK_SHARE_DIR");
    }
    std::string Path() const { return m_dir.path().toStdString(); }

private:
    QTemporaryDir m_dir;
    std::optional<std::string> m_old;
};

inline void WriteFile(const std::string& path, const std::string& text)
{
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

inline std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}
