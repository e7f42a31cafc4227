/*
 * Keeps the process-wide pointer to the driver access in use, and falls back to a stateless
 * do-nothing object while it is null. Error codes travel beside the results in a thread-local
 * variable, so a failure on one thread does not overwrite the code another is about to read.
 */
#include "BitranDriver.h"

#include <atomic>

namespace {

thread_local DWORD t_lastError = 0;

// A machine without the drivers: no interfaces, nothing opens, the ports read as a floating bus.
class CBitranNoDriver final : public CBitranDriverAccess {
public:
    DWORD GetInterfaceDetail(const char*, int, CString&) override { return BT_ERROR_NO_MORE_ITEMS; }
    BTHANDLE CreateFile(const char*, DWORD, DWORD) override
    {
        BitranSetLastError(BT_ERROR_FILE_NOT_FOUND);
        return BT_INVALID_HANDLE;
    }
    BOOL CloseHandle(BTHANDLE) override { return Fail(); }
    BOOL DeviceIoControl(BTHANDLE, DWORD, const void*, DWORD, void*, DWORD, DWORD* returned) override
    {
        // The count is cleared on failure too, so a caller does not go on with a stale one.
        if (returned) *returned = 0;
        return Fail();
    }
    BOOL ReadFile(BTHANDLE, void*, DWORD, DWORD* read) override
    {
        if (read) *read = 0;
        return Fail();
    }
    BOOL WriteFile(BTHANDLE, const void*, DWORD, DWORD* written) override
    {
        if (written) *written = 0;
        return Fail();
    }
    BOOL ReadMachineString(const char*, const char*, CString&) override
    {
        BitranSetLastError(BT_ERROR_FILE_NOT_FOUND);
        return FALSE;
    }
    void PortOut(WORD, BYTE) override {}
    BYTE PortIn(WORD) override { return 0xFF; }
    WORD PortInWord(WORD) override { return 0xFFFF; }

private:
    // CreateFile here never hands out a handle, so whichever one comes in is reported as invalid.
    static BOOL Fail()
    {
        BitranSetLastError(BT_ERROR_INVALID_HANDLE);
        return FALSE;
    }
};

CBitranNoDriver g_noDriver;
std::atomic<CBitranDriverAccess*> g_driver{nullptr};

}  // namespace

CBitranDriverAccess::~CBitranDriverAccess() = default;

// The atomic covers the pointer only: an installed object must outlive every use of the reference
// returned here.
CBitranDriverAccess& BitranDriver()
{
    CBitranDriverAccess* driver = g_driver.load();
    return driver ? *driver : g_noDriver;
}

void BitranSetDriver(CBitranDriverAccess* driver) { g_driver.store(driver); }
bool BitranDriverInstalled() { return g_driver.load() != nullptr; }

DWORD BitranGetLastError() { return t_lastError; }
void BitranSetLastError(DWORD error) { t_lastError = error; }
