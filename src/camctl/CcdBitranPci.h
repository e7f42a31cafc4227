// A Bitran BT-200 controller on its PCI card, through the card's device driver: command blocks are
// written to the device, replies read from it, image data fetched with the driver's block-read code.
#pragma once

#include "BitranDriver.h"
#include "CcdBitranProtocol.h"

class CCcdBitranPci : public CCcdBitranProtocol {
public:
    // Bytes per image block read from the driver.
    static constexpr DWORD kBlockBytes = 65536;

    explicit CCcdBitranPci(int cameraType) : CCcdBitranProtocol(cameraType) {}
    ~CCcdBitranPci() override;

    int Open(int port) override;  // the port is not used: there is one card
    void Close() override;
    int IsOpen() override { return m_hDevice != BT_INVALID_HANDLE; }
    int ReadImage(RECT rect, WORD* buffer, int main) override;

    // A failed call closes the device; a short transfer only fails.
    int Write(const BYTE* data, int length) override;
    int Read(BYTE* data, int length) override;

private:
    BTHANDLE m_hDevice = BT_INVALID_HANDLE;
};
