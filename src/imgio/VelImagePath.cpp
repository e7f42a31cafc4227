// Small path functions of CVelImageIO. Folders are separated by '/'; a '\' is taken as a separator too,
// so names kept from older settings still split where they did.
#include <sys/stat.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <system_error>

#include "VelImageIO.h"

namespace {

namespace fs = std::filesystem;

bool IsSeparator(char c) { return c == '/' || c == '\\'; }

int LastSeparator(const CString& path)
{
    for (int i = path.GetLength() - 1; i >= 0; --i)
        if (IsSeparator(path[i])) return i;
    return -1;
}

// The path without trailing separators; a bare root keeps its one separator.
CString WithoutTrailingSeparators(const CString& path)
{
    int end = path.GetLength();
    while (end > 1 && IsSeparator(path[end - 1])) --end;
    return path.Left(end);
}

// Folder part (with its trailing separator), name and extension (with its dot) of a path.
struct PathParts {
    CString folder;
    CString name;
    CString extension;
};

PathParts Split(const CString& path)
{
    PathParts parts;
    const int slash = LastSeparator(path);
    parts.folder = path.Left(slash + 1);
    const CString file = path.Mid(slash + 1);
    const int dot = file.ReverseFind('.');
    parts.name = dot < 0 ? file : file.Left(dot);
    parts.extension = dot < 0 ? CString() : file.Mid(dot);
    return parts;
}

bool IsRoot(const CString& path)
{
    const CString trimmed = WithoutTrailingSeparators(path);
    if (trimmed.GetLength() == 1 && IsSeparator(trimmed[0])) return true;
    // a drive name as kept in older settings: "C:" or "C:\"
    return trimmed.GetLength() == 2 && trimmed[1] == ':';
}

int DeleteTree(const fs::path& folder)
{
    std::error_code ec;
    fs::directory_iterator it(folder, ec);
    if (ec) return 0;
    for (; it != fs::directory_iterator(); it.increment(ec)) {
        if (ec) return 0;
        const fs::path entry = it->path();
        const fs::file_status status = fs::symlink_status(entry, ec);
        if (ec) return 0;
        if (fs::is_directory(status)) {
            if (!DeleteTree(entry)) return 0;
        } else if (!fs::remove(entry, ec) || ec) {  // files and links (the link itself, not its target)
            return 0;
        }
    }
    return fs::remove(folder, ec) && !ec ? 1 : 0;
}

}  // namespace

int CVelImageIO::IsFileExist(const char* path)
{
    if (!path || !*path) return 0;
    std::error_code ec;
    if (fs::is_directory(path, ec)) return 0;
    std::ifstream file(path, std::ios::binary);
    return file.is_open() ? 1 : 0;
}

int CVelImageIO::IsDirectoryExist(const char* path)
{
    if (!path || !*path) return 0;
    std::error_code ec;
    return fs::is_directory(WithoutTrailingSeparators(path).GetString(), ec) ? 1 : 0;
}

CString CVelImageIO::GetPathName(const char* path)
{
    if (!path || !*path) return CString();
    const CString folder = Split(path).folder;
    if (folder.GetLength() <= 1) return folder;  // "" or the root
    if (folder.GetLength() >= 2 && folder[folder.GetLength() - 2] == ':') return folder;  // "C:\"
    return folder.Left(folder.GetLength() - 1);
}

CString CVelImageIO::GetBaseFileName(const char* path)
{
    if (!path || !*path) return CString();
    return Split(path).name;
}

CString CVelImageIO::GetFileName(const char* path)
{
    if (!path || !*path) return CString();
    const PathParts parts = Split(path);
    return parts.name + parts.extension;
}

CString CVelImageIO::GetExtension(const char* path)
{
    if (!path) return CString();
    return Split(path).extension;
}

CString CVelImageIO::SetExtension(const char* path, const char* extension)
{
    const PathParts parts = Split(path ? path : "");
    CString ext = extension ? extension : "";
    if (!ext.IsEmpty() && ext[0] != '.') ext = "." + ext;
    return parts.folder + parts.name + ext;
}

CString CVelImageIO::GetParentDirectroy(const char* path)
{
    const CString text = path ? path : "";
    const int slash = LastSeparator(text);
    return slash < 0 ? text : text.Left(slash);
}

int CVelImageIO::CreateDirectoryA(const char* path)
{
    if (!path || !*path) return 0;
    const CString parent = GetParentDirectroy(path);
    // "\\server" alone names a machine, not a folder that could be made
    if (parent.GetLength() >= 2 && IsSeparator(parent[0]) && IsSeparator(parent[1]) &&
        LastSeparator(parent) == 1)
        return 0;
    if (LastSeparator(path) >= 0 && !parent.IsEmpty() && !IsDirectoryExist(parent)) {
        if (!CreateDirectoryA(parent)) return 0;
    }
    return ::mkdir(path, 0777) == 0 ? 1 : 0;
}

int CVelImageIO::DeleteDirectory(const char* path)
{
    if (!path || !*path || IsRoot(path)) return 0;
    const CString folder = WithoutTrailingSeparators(path);
    std::error_code ec;
    const fs::file_status status = fs::symlink_status(folder.GetString(), ec);
    // A link to a folder is not the folder: deleting through it would empty a folder elsewhere.
    if (ec || !fs::is_directory(status)) return 0;
    return DeleteTree(folder.GetString());
}

int CVelImageIO::IsValidFileName(const char* name)
{
    if (!name) return 0;
    for (const char* p = name; *p; p = AfxCharNext(p))
        if (std::strchr("\"*/:<>?\\|", *p)) return 0;
    return 1;
}
