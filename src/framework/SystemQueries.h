// What the program asks of the system about memory and disks. There are no drive letters here: the one
// drive "C:" stands for the disk of the user's data folder, where the image store would keep a swap file.
#pragma once

#include <functional>

#include "FwString.h"
#include "WinTypes.h"

struct MEMORYSTATUS {
    DWORD dwLength = sizeof(MEMORYSTATUS);
    DWORD dwMemoryLoad = 0;  // % of physical memory in use
    ULONGLONG dwTotalPhys = 0;
    ULONGLONG dwAvailPhys = 0;
    ULONGLONG dwTotalPageFile = 0;
    ULONGLONG dwAvailPageFile = 0;
    ULONGLONG dwTotalVirtual = 0;
    ULONGLONG dwAvailVirtual = 0;
};
// Physical memory and swap from /proc/meminfo (all zero when it cannot be read).
void GlobalMemoryStatus(MEMORYSTATUS* status);

constexpr UINT DRIVE_UNKNOWN = 0;
constexpr UINT DRIVE_NO_ROOT_DIR = 1;
constexpr UINT DRIVE_REMOVABLE = 2;
constexpr UINT DRIVE_FIXED = 3;
constexpr UINT DRIVE_REMOTE = 4;
constexpr UINT DRIVE_CDROM = 5;
constexpr UINT DRIVE_RAMDISK = 6;
// root: a letter, ":" and "\" (or "/"). DRIVE_FIXED for "C:\" in either case, DRIVE_NO_ROOT_DIR otherwise.
UINT GetDriveType(LPCSTR root);
// Bytes free to this user, all bytes and all free bytes of the disk behind root (a drive root as above, or
// a folder). Any of the three may be null. FALSE when root names no drive or disk.
BOOL GetDiskFreeSpaceEx(LPCSTR root, ULONGLONG* freeToCaller, ULONGLONG* total, ULONGLONG* totalFree);
// Tests answer the disk query here (empty restores the real disks); the function gets the folder asked.
using AfxDiskSpaceQuery = std::function<BOOL(const CString& folder, ULONGLONG* freeToCaller, ULONGLONG* total,
                                             ULONGLONG* totalFree)>;
void AfxSetDiskSpaceQuery(AfxDiskSpaceQuery query);
