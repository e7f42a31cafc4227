// Store settings live in the product key, section "VirtualMemory". They only feed the settings dialog:
// the store keeps images in memory whatever they say.
#include <cstring>

#include "Registry.h"
#include "VmImage.h"

namespace {

constexpr const char* kSection = "VirtualMemory";

// A negative stored number counts as no setting and yields def. Because value starts as def, a
// read that leaves it untouched also ends in def, which is why the result of Read is not checked.
DWORD ReadDword(const char* name, DWORD def)
{
    int value = static_cast<int>(def);
    CRegistry::Read(kSection, name, static_cast<int>(def), &value, CRegistry::integer);
    return value < 0 ? def : static_cast<DWORD>(value);
}

}  // namespace

std::int64_t CVmManager::GetCurrentSwapSize()
{
    return 0;
}

int CVmManager::GetVmStatusDefault(VMSTATUS* status)
{
    if (!status) return 0;
    // Clears all eight bytes of szSwapDrive, so those behind the "C" copied below are zero too.
    std::memset(status, 0, sizeof(*status));
    status->dwBlockSize = 256;
    status->dwMemoryRatio = 70;
    status->dwSystemReserve = 30;
    status->dwReserved = 0;
    status->dwMaxDiskSize = 1024;
    std::strcpy(status->szSwapDrive, "C");
    return 1;
}

int CVmManager::GetVmStatus(VMSTATUS* status)
{
    if (!status) return 0;
    VMSTATUS def;
    // Defaults come first because each read below needs its own fallback.
    GetVmStatusDefault(&def);
    *status = def;
    status->dwBlockSize = ReadDword("BlockSize", def.dwBlockSize);
    status->dwMemoryRatio = ReadDword("MemoryRatio", def.dwMemoryRatio);
    status->dwSystemReserve = ReadDword("SystemReserve", def.dwSystemReserve);
    status->dwReserved = ReadDword("Reserved", def.dwReserved);
    status->dwMaxDiskSize = ReadDword("MaxDiskSize", def.dwMaxDiskSize);
    CString drive;
    CRegistry::Read(kSection, "SwapDrive", def.szSwapDrive, &drive);
    // Zeroing the field and then copying at most 7 characters keeps the last byte zero, so a
    // longer stored text is cut and still terminated.
    std::memset(status->szSwapDrive, 0, sizeof(status->szSwapDrive));
    std::strncpy(status->szSwapDrive, drive, sizeof(status->szSwapDrive) - 1);
    return 1;
}

int CVmManager::WriteVmStatus(const VMSTATUS* status)
{
    if (!status) return 0;
    // One byte longer than the field (9 for 8) and zeroed, so the text ends even when all eight
    // bytes are in use.
    char drive[sizeof(status->szSwapDrive) + 1] = {};
    std::memcpy(drive, status->szSwapDrive, sizeof(status->szSwapDrive));  // may lack its terminator
    int ok = CRegistry::Write(kSection, "BlockSize", static_cast<int>(status->dwBlockSize), CRegistry::integer);
    // The &= does not short-circuit: after a failed write the remaining values are still written,
    // and the final answer is 0.
    ok &= CRegistry::Write(kSection, "MemoryRatio", static_cast<int>(status->dwMemoryRatio), CRegistry::integer);
    ok &= CRegistry::Write(kSection, "SystemReserve", static_cast<int>(status->dwSystemReserve),
                           CRegistry::integer);
    ok &= CRegistry::Write(kSection, "Reserved", static_cast<int>(status->dwReserved), CRegistry::integer);
    ok &= CRegistry::Write(kSection, "MaxDiskSize", static_cast<int>(status->dwMaxDiskSize), CRegistry::integer);
    ok &= CRegistry::Write(kSection, "SwapDrive", drive);
    return ok ? 1 : 0;
}
