// What the Bitran camera channels need from the system: the device interfaces a driver class offers, the
// files (devices, pipes) behind them, the drivers' control codes, reads and writes, the machine's
// registry, and the I/O ports of the legacy PCI card. The camera code calls only this interface; a
// simulated back end (CBitranSimDriver) and the do-nothing default (no driver installed) implement it.
//
// Conventions: every BOOL call returns nonzero on success; on failure it sets the calling thread's last
// error (BitranGetLastError), a Win32-style code from the list below. Sizes are bytes. A call "returns
// fewer bytes" by its out count, which is then still a success. Handles are small numbers; the invalid
// handle is BT_INVALID_HANDLE. Time-outs set on a device are milliseconds.
#pragma once

#include "FwString.h"
#include "WinTypes.h"

using BTHANDLE = int;
constexpr BTHANDLE BT_INVALID_HANDLE = -1;

// Device interface classes of the two drivers.
constexpr const char* BT_GUID_PCI = "{c0cf0641-5f6e-11d2-b677-00c0dfe4c1f3}";
constexpr const char* BT_GUID_USB = "{a1155b78-a32c-11d1-9aed-00a0c98ba608}";

// Access and share flags of CreateFile.
constexpr DWORD BT_ACCESS_READ = 0x80000000u;
constexpr DWORD BT_ACCESS_WRITE = 0x40000000u;
constexpr DWORD BT_SHARE_READ = 1;
constexpr DWORD BT_SHARE_WRITE = 2;

// Control codes of the drivers (buffered, device type 0x22) and of the legacy virtual device.
constexpr DWORD BT_IOCTL_INIT = 0x220004;         // output: up to 2560 bytes, not used
constexpr DWORD BT_IOCTL_TRANSFER = 0x220008;     // input: two 32-bit values
constexpr DWORD BT_IOCTL_TIMEOUTS = 0x22001c;     // input: enable byte, 32-bit ms (low byte first), 4 zeros
constexpr DWORD BT_IOCTL_DESCRIPTION = 0x220028;  // output: the device's description text
constexpr DWORD BT_IOCTL_READ_BLOCK = 0x220030;   // output: one block of image data
constexpr DWORD BT_VXD_GET_VERSION = 1;           // legacy virtual device: version and port base

// Last-error codes.
constexpr DWORD BT_ERROR_FILE_NOT_FOUND = 2;
constexpr DWORD BT_ERROR_INVALID_HANDLE = 6;
constexpr DWORD BT_ERROR_SHARING_VIOLATION = 32;
constexpr DWORD BT_ERROR_NOT_SUPPORTED = 50;
constexpr DWORD BT_ERROR_INVALID_PARAMETER = 87;
constexpr DWORD BT_ERROR_SEM_TIMEOUT = 121;
constexpr DWORD BT_ERROR_NO_MORE_ITEMS = 259;
constexpr DWORD BT_ERROR_DEVICE_NOT_CONNECTED = 1167;

class CBitranDriverAccess {
public:
    virtual ~CBitranDriverAccess();

    // The device path of member number `member` of the present interfaces of a class. 0 when it exists,
    // BT_ERROR_NO_MORE_ITEMS past the end of the list, another code when this member cannot be asked.
    virtual DWORD GetInterfaceDetail(const char* classGuid, int member, CString& path) = 0;

    virtual BTHANDLE CreateFile(const char* path, DWORD access, DWORD share) = 0;
    virtual BOOL CloseHandle(BTHANDLE handle) = 0;
    virtual BOOL DeviceIoControl(BTHANDLE handle, DWORD code, const void* in, DWORD inSize, void* out,
                                 DWORD outSize, DWORD* returned) = 0;
    virtual BOOL ReadFile(BTHANDLE handle, void* data, DWORD size, DWORD* read) = 0;
    virtual BOOL WriteFile(BTHANDLE handle, const void* data, DWORD size, DWORD* written) = 0;

    // A string value of a key under HKEY_LOCAL_MACHINE, read with query access only.
    virtual BOOL ReadMachineString(const char* key, const char* value, CString& text) = 0;

    // Port input and output of the legacy card (8-bit and 16-bit).
    virtual void PortOut(WORD port, BYTE value) = 0;
    virtual BYTE PortIn(WORD port) = 0;
    virtual WORD PortInWord(WORD port) = 0;
};

// The driver access in use; without one installed, a back end on which no device is present.
CBitranDriverAccess& BitranDriver();
// Installs the driver access (the caller keeps ownership); null goes back to the empty back end.
void BitranSetDriver(CBitranDriverAccess* driver);
// Whether a driver access is installed (the empty back end is not one).
bool BitranDriverInstalled();

// Last error of the calling thread, as the driver calls leave it.
DWORD BitranGetLastError();
void BitranSetLastError(DWORD error);
