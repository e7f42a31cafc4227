/*
 * Turns a program-relative file name into the full path of an existing regular file, and cuts the
 * extension out of a path. A search tries the user's folder, then the shipped folders in turn; an
 * editable file found there is copied to the user's folder, so later searches stop at that copy.
 * The class keeps no state, and file system errors count as "not found" or "not copied".
 */
#include "VelPath.h"

#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>

#include "FwPaths.h"

namespace {

namespace fs = std::filesystem;

constexpr size_t kExtensionBytes = 255;

// Data files the program rewrites; the shipped copy is read-only in an installed tree.
const char* const kEditedFiles[] = {"velorr.obs"};

bool IsEdited(const CString& name)
{
    for (const char* edited : kEditedFiles)
        if (name.CompareNoCase(edited) == 0) return true;
    return false;
}

bool IsFile(const std::string& path)
{
    std::error_code ec;
    return fs::is_regular_file(path, ec);
}

// Copies through a temporary file and a rename, so a half-copied file is never found.
bool CopyToUser(const std::string& from, const std::string& to)
{
    std::error_code ec;
    const std::string tmp = to + ".tmp";
    if (!fs::copy_file(from, tmp, fs::copy_options::overwrite_existing, ec)) return false;
    // The copy can inherit the read-only mode of the shipped file, but the program must be able to
    // rewrite it.
    fs::permissions(tmp, fs::perms::owner_read | fs::perms::owner_write, fs::perm_options::add, ec);
    fs::rename(tmp, to, ec);
    if (ec) {
        fs::remove(tmp, ec);
        return false;
    }
    return true;
}

}  // namespace

CVelPath::CVelPath() = default;
CVelPath::~CVelPath() = default;

int CVelPath::VelSearchFile(CString name, CString& path)
{
    name.Replace('\\', '/');
    // Must follow the replacement: "\sub\a.dat" then also becomes "sub/a.dat", relative to each
    // folder searched.
    name.TrimLeft('/');
    if (name.IsEmpty()) return 0;

    const std::string user = AfxGetUserDataDir().str() + "/" + name.str();
    if (IsFile(user)) {
        path = CString(user);
        return 1;
    }
    for (const CString& dir : {AfxGetShareDir(), AfxGetProgramDir()}) {
        const std::string shipped = dir.str() + "/" + name.str();
        if (!IsFile(shipped)) continue;
        // When the copy fails the shipped file still serves for reading.
        path = CString(IsEdited(name) && CopyToUser(shipped, user) ? user : shipped);
        return 1;
    }
    return 0;
}

void CVelPath::GetExtension(const char* path, CString& extension)
{
    extension.Empty();
    if (!path) return;
    const char* dot = nullptr;
    for (const char* p = path; *p; ++p) {
        // A dot before a separator belongs to a folder name, so "dir.x/noext" has no extension.
        if (*p == '/' || *p == '\\') dot = nullptr;
        else if (*p == '.') dot = p;
    }
    if (dot) extension = dot;
}

void CVelPath::GetExtension(const char* path, char* extension)
{
    if (!extension) return;
    CString ext;
    GetExtension(path, ext);
    // Cut at a character boundary.
    size_t len = 0;
    for (const char* p = ext; *p;) {
        const size_t step = static_cast<size_t>(AfxCharLength(p));
        // A dot and 84 three-byte characters take 253 bytes; one more would make 256, so it is
        // left out whole.
        if (len + step > kExtensionBytes) break;
        len += step;
        p += step;
    }
    std::memcpy(extension, static_cast<const char*>(ext), len);
    extension[len] = '\0';
}
