/*
 * Reads memory figures from the proc file system and disk figures from Qt's storage information.
 * Disk queries first turn the root into a folder, then ask either the installed replacement query
 * or the real disk. The replacement is one setting for the whole process and stays until another
 * is set.
 */
#include "SystemQueries.h"

#include <QFile>
#include <QStorageInfo>
#include <cctype>

#include "FwPaths.h"

namespace {

AfxDiskSpaceQuery& DiskQuery()
{
    // An empty function means that the real disk is asked. AfxSetDiskSpaceQuery assigns through
    // this reference.
    static AfxDiskSpaceQuery query;
    return query;
}

// "C:\", "c:/" or "C:": the drive's folder; a path that is no drive root names itself.
bool DriveFolder(LPCSTR root, CString& folder)
{
    if (!root || !*root) return false;
    const CString text(root);
    const bool driveForm = std::isalpha(static_cast<unsigned char>(text[0])) && text.GetLength() >= 2 &&
                           text[1] == ':' &&
                           (text.GetLength() == 2 || (text.GetLength() == 3 && (text[2] == '\\' || text[2] == '/')));
    if (!driveForm) {
        folder = text;
        return true;
    }
    // "C:" in either case is the one drive; "D:\" has the drive form too and fails here instead of
    // being taken for a folder.
    if (std::toupper(static_cast<unsigned char>(text[0])) != 'C') return false;
    folder = AfxGetUserDataDir();
    return true;
}

}  // namespace

void GlobalMemoryStatus(MEMORYSTATUS* status)
{
    if (!status) return;
    *status = MEMORYSTATUS();
    QFile file(QStringLiteral("/proc/meminfo"));
    if (!file.open(QIODevice::ReadOnly)) return;
    ULONGLONG available = 0, free = 0;
    for (const QByteArray& line : file.readAll().split('\n')) {
        const QList<QByteArray> parts = line.simplified().split(' ');
        if (parts.size() < 2) continue;
        // The file counts in units of 1024 bytes: 2048 becomes 2097152.
        const ULONGLONG bytes = parts[1].toULongLong() * 1024;
        if (parts[0] == "MemTotal:") status->dwTotalPhys = bytes;
        else if (parts[0] == "MemAvailable:") available = bytes;
        else if (parts[0] == "MemFree:") free = bytes;
        else if (parts[0] == "SwapTotal:") status->dwTotalPageFile = bytes;
        else if (parts[0] == "SwapFree:") status->dwAvailPageFile = bytes;
    }
    // Kernels that report no MemAvailable leave it at 0, and the free memory stands in.
    status->dwAvailPhys = available ? available : free;
    // The load needs a total to divide by. With 8 GB in all and 2 GB available it is 100 - 25 =
    // 75.
    if (status->dwTotalPhys)
        status->dwMemoryLoad = static_cast<DWORD>(100 - status->dwAvailPhys * 100 / status->dwTotalPhys);
    status->dwTotalVirtual = status->dwTotalPhys + status->dwTotalPageFile;
    status->dwAvailVirtual = status->dwAvailPhys + status->dwAvailPageFile;
}

UINT GetDriveType(LPCSTR root)
{
    CString folder;
    if (!root || !DriveFolder(root, folder)) return DRIVE_NO_ROOT_DIR;
    return DRIVE_FIXED;
}

BOOL GetDiskFreeSpaceEx(LPCSTR root, ULONGLONG* freeToCaller, ULONGLONG* total, ULONGLONG* totalFree)
{
    CString folder;
    if (!DriveFolder(root, folder)) return FALSE;
    // Gathered in locals first, so a failed query leaves the caller's variables untouched.
    ULONGLONG a = 0, t = 0, f = 0;
    if (DiskQuery()) {
        if (!DiskQuery()(folder, &a, &t, &f)) return FALSE;
    } else {
        const QStorageInfo info(QString::fromUtf8(folder.GetString()));
        if (!info.isValid() || !info.isReady()) return FALSE;
        a = static_cast<ULONGLONG>(info.bytesAvailable());
        t = static_cast<ULONGLONG>(info.bytesTotal());
        f = static_cast<ULONGLONG>(info.bytesFree());
    }
    if (freeToCaller) *freeToCaller = a;
    if (total) *total = t;
    if (totalFree) *totalFree = f;
    return TRUE;
}

void AfxSetDiskSpaceQuery(AfxDiskSpaceQuery query) { DiskQuery() = std::move(query); }
