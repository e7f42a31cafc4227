// A Bitran camera of the BJ or BN series, or one behind a BPU interface unit, on USB: command blocks go
// out on the write pipe (PIPE00), replies and pixel data come in on the read pipe (PIPE01). An interface
// unit is recognised from the USB product id of its device instance and runs in mode 3.
#pragma once

#include "BitranDriver.h"
#include "CcdBitranProtocol.h"

class CCcdBitranUsb : public CCcdBitranProtocol {
public:
    // Bytes per read of pixel data.
    static constexpr int kBlockBytes = 2560;
    // Rows per band of a banded read-out.
    static constexpr int kBandRows = 128;

    explicit CCcdBitranUsb(int cameraType) : CCcdBitranProtocol(cameraType) {}
    ~CCcdBitranUsb() override;

    int EnumDevices() override;
    int Open(int port) override;  // ports 6 to 9: USB devices 0 to 3
    void Close() override;
    int IsOpen() override;
    int ReadImage(RECT rect, WORD* buffer, int main) override;

    // A failed call closes the channel; a transfer that stays short fails without closing it.
    int Write(const BYTE* data, int length) override;
    int Read(BYTE* data, int length) override;

    // Interface model number from a device instance id (3 for PID 0002, 4 for PID 0005), else 0.
    static int InterfaceModelOf(const CString& deviceInstance);

private:
    int IsInterfaceUnit(const CString& devicePath);
    void CloseHandles();
    // Reads w x h samples of the window already asked for, in blocks; progress counts blocks when
    // countBlocks is set.
    int ReadPixels(BYTE* out, long long bytes, bool countBlocks);

    BTHANDLE m_hDevice = BT_INVALID_HANDLE;
    BTHANDLE m_hRead = BT_INVALID_HANDLE;
    BTHANDLE m_hWrite = BT_INVALID_HANDLE;
};
