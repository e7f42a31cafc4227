/*
 * Finds and opens the PCI and USB interfaces and wraps the driver's control codes. A search walks
 * the members of an interface class until one opens; the device and pipe functions then append a
 * suffix to that path and open it again. Callers own the returned handles and release them through
 * BtCloseHandle.
 */
#include "CcdBitranDriver.h"

#include <vector>

namespace {

constexpr DWORD kReadWrite = BT_ACCESS_READ | BT_ACCESS_WRITE;

// A text answer of a control code; the buffer is one byte longer than the driver may fill, so the
// terminator always fits.
CString TextAnswer(BTHANDLE handle, DWORD code)
{
    if (handle == BT_INVALID_HANDLE) return CString();
    std::vector<char> buffer(BT_TEXT_SIZE + 1, '\0');
    DWORD returned = 0;
    if (!BitranDriver().DeviceIoControl(handle, code, nullptr, 0, buffer.data(), BT_TEXT_SIZE, &returned)) {
        return CString();
    }
    buffer[std::min(returned, BT_TEXT_SIZE)] = '\0';
    return CString(buffer.data());
}

}  // namespace

BTHANDLE BtOpenInterface(const char* classGuid, CString& path, int index)
{
    CBitranDriverAccess& driver = BitranDriver();
    // The index is only where the search starts; values outside 0 to 3 start at 0.
    const int start = (index >= 0 && index <= 3) ? index : 0;
    for (int member = start;; ++member) {
        CString found;
        const DWORD error = driver.GetInterfaceDetail(classGuid, member, found);
        if (error == BT_ERROR_NO_MORE_ITEMS) return BT_INVALID_HANDLE;
        // A member whose details cannot be read, or which does not open below, is passed over.
        // Starting at 1, the handle may thus belong to member 2, so the caller should go by the
        // path.
        if (error != 0) continue;
        // Set before the open is tried: after a failed search the path may name a member that did
        // not open.
        path = found;
        const BTHANDLE handle = driver.CreateFile(found, kReadWrite, BT_SHARE_READ | BT_SHARE_WRITE);
        if (handle != BT_INVALID_HANDLE) return handle;
    }
}

int BtGetInterfacePath(const char* classGuid, CString& path, int index)
{
    // Opening proves that the path is usable; the handle is closed at once because only the path
    // is wanted.
    BTHANDLE handle = BtOpenInterface(classGuid, path, index);
    if (handle == BT_INVALID_HANDLE) return 0;
    BtCloseHandle(handle);
    return 1;
}

BTHANDLE BtOpenPciDevice()
{
    CString path;
    if (!BtGetInterfacePath(BT_GUID_PCI, path, 0)) return BT_INVALID_HANDLE;
    // Share mode 0 asks for exclusive access, which works only because the search handle is
    // already closed.
    return BitranDriver().CreateFile(path + "\\", kReadWrite, 0);
}

BTHANDLE BtOpenUsbDevice(CString& path, int index) { return BtOpenInterface(BT_GUID_USB, path, index); }

BTHANDLE BtOpenUsbPipe(int pipe, int index)
{
    CString path;
    if (!BtGetInterfacePath(BT_GUID_USB, path, index)) return BT_INVALID_HANDLE;
    // Pipe 0 is opened for writing; any other number gets PIPE01 for reading.
    if (pipe == 0) return BitranDriver().CreateFile(path + "\\PIPE00", BT_ACCESS_WRITE, 0);
    return BitranDriver().CreateFile(path + "\\PIPE01", BT_ACCESS_READ, 0);
}

void BtCloseHandle(BTHANDLE& handle)
{
    if (handle == BT_INVALID_HANDLE) return;
    BitranDriver().CloseHandle(handle);
    // Resetting the caller's variable makes a second close do nothing.
    handle = BT_INVALID_HANDLE;
}

CString BtGetDeviceText(BTHANDLE handle) { return TextAnswer(handle, BT_IOCTL_DESCRIPTION); }

CString BtSendInit(BTHANDLE handle) { return TextAnswer(handle, BT_IOCTL_INIT); }

BOOL BtSetTimeouts(BTHANDLE handle, BYTE enable, DWORD milliseconds)
{
    // Packed by hand: a struct of a BYTE and a DWORD would normally get padding after the first
    // byte. 1000 ms is sent as 0xE8, 0x03, 0, 0.
    BYTE in[9] = {enable,
                  static_cast<BYTE>(milliseconds & 0xFF),
                  static_cast<BYTE>((milliseconds >> 8) & 0xFF),
                  static_cast<BYTE>((milliseconds >> 16) & 0xFF),
                  static_cast<BYTE>((milliseconds >> 24) & 0xFF),
                  0,
                  0,
                  0,
                  0};
    BYTE out[9] = {};
    DWORD returned = 0;
    return BitranDriver().DeviceIoControl(handle, BT_IOCTL_TIMEOUTS, in, sizeof in, out, sizeof out, &returned);
}

BOOL BtSetTransfer(BTHANDLE handle, DWORD first, DWORD second)
{
    BYTE in[8];
    // Both values go low byte first: 0x00010000 becomes 0, 0, 1, 0.
    for (int i = 0; i < 4; ++i) {
        in[i] = static_cast<BYTE>((first >> (8 * i)) & 0xFF);
        in[4 + i] = static_cast<BYTE>((second >> (8 * i)) & 0xFF);
    }
    BYTE out[8] = {};
    DWORD returned = 0;
    return BitranDriver().DeviceIoControl(handle, BT_IOCTL_TRANSFER, in, sizeof in, out, sizeof out, &returned);
}

DWORD BtReadBlock(BTHANDLE handle, void* buffer, DWORD length)
{
    DWORD returned = 0;
    // A failed call and an empty read both give 0, and a short read gives its own count, so
    // callers must compare the result with length.
    if (!BitranDriver().DeviceIoControl(handle, BT_IOCTL_READ_BLOCK, nullptr, 0, buffer, length, &returned)) return 0;
    return returned;
}
