// The small driver-access functions that the Bitran PCI and USB channels share: finding a device interface
// of a driver class, opening it and its pipes, and the drivers' control codes. They call the driver
// access installed in the process (BitranDriver()).
#pragma once

#include "BitranDriver.h"
#include "FwString.h"

// Size of the drivers' text answers (description, initialisation).
constexpr DWORD BT_TEXT_SIZE = 2560;

// Opens the first device interface of the class from member `index` on (0 to 3; any other index starts
// at 0), for reading and writing, shared; its device path goes to `path`. BT_INVALID_HANDLE when none opens.
BTHANDLE BtOpenInterface(const char* classGuid, CString& path, int index);
// The same, closing the handle again: nonzero when the interface opened.
int BtGetInterfacePath(const char* classGuid, CString& path, int index);
// The PCI controller's device (its interface path + "\"), read and write, not shared.
BTHANDLE BtOpenPciDevice();
BTHANDLE BtOpenUsbDevice(CString& path, int index);
// Pipe 0 (PIPE00) for writing, pipe 1 (PIPE01) for reading, of USB device `index`; not shared.
BTHANDLE BtOpenUsbPipe(int pipe, int index);
// Closes a valid handle and marks it invalid.
void BtCloseHandle(BTHANDLE& handle);

// The device's description text (empty on failure or for an invalid handle). Each call has its own
// buffer, so callers on different threads never see each other's text.
CString BtGetDeviceText(BTHANDLE handle);
// The initialisation call; its answer is not used by the channels.
CString BtSendInit(BTHANDLE handle);
BOOL BtSetTimeouts(BTHANDLE handle, BYTE enable, DWORD milliseconds);
BOOL BtSetTransfer(BTHANDLE handle, DWORD first, DWORD second);
// One PCI image block into buffer; the bytes returned (0 on failure).
DWORD BtReadBlock(BTHANDLE handle, void* buffer, DWORD length);
