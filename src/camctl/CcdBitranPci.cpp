/*
 * Carries the command protocol over one driver handle. Open sets the driver up, checks the bus,
 * then runs Synchronize and InitCamera before it reads the start temperatures, and a failure at
 * one of these checks closes the device again. Write and Read report success only when the driver
 * moved exactly the requested length. ReadImage sends its window and read commands through that
 * same path, but fetches the pixels with the driver's block call.
 */
#include "CcdBitranPci.h"

#include <algorithm>

#include "CcdBitranDriver.h"
#include "FwTrace.h"

CCcdBitranPci::~CCcdBitranPci() = default;

int CCcdBitranPci::Open(int /*port*/)
{
    if (IsOpen()) return 0;
    m_hDevice = BtOpenPciDevice();
    if (!IsOpen()) return 0;
    BtSendInit(m_hDevice);
    BtSetTimeouts(m_hDevice, 1, 5000);
    BtSetTransfer(m_hDevice, 100, 1000);
    // The description names the bus; a text that starts with it is as good as one that names it later.
    if (BtGetDeviceText(m_hDevice).Find("PCI") < 0) {
        Close();
        return 0;
    }
    if (!Synchronize() || !InitCamera()) {
        Close();
        return 0;
    }
    return ReadStartTemperatures();
}

void CCcdBitranPci::Close()
{
    // CoolerOff has to come first: once the handle is invalid, Write refuses every block.
    CoolerOff();
    BtCloseHandle(m_hDevice);
}

int CCcdBitranPci::Write(const BYTE* data, int length)
{
    if (!IsOpen() || length < 0) return 0;
    DWORD written = 0;
    if (!BitranDriver().WriteFile(m_hDevice, data, static_cast<DWORD>(length), &written)) {
        OutputDebugString("CCcdBitranPci::Write(): WriteFile() == FALSE\n");
        // Closes the bare handle instead of calling Close(), which would run CoolerOff on a device
        // that has just failed.
        BtCloseHandle(m_hDevice);
        return 0;
    }
    if (written != static_cast<DWORD>(length)) {
        TRACE("CCcdBitranPci::Write(): \nBytesToWrite = %d, BytesWritten = %d\n", length, static_cast<int>(written));
        return 0;
    }
    return 1;
}

int CCcdBitranPci::Read(BYTE* data, int length)
{
    if (!IsOpen() || length < 0) return 0;
    DWORD read = 0;
    if (!BitranDriver().ReadFile(m_hDevice, data, static_cast<DWORD>(length), &read)) {
        OutputDebugString("CCcdBitranPci::Read(): ReadFile() == FALSE\n");
        BtCloseHandle(m_hDevice);
        return 0;
    }
    if (read != static_cast<DWORD>(length)) {
        TRACE("CCcdBitranPci::Read(): Cmd = %02Xh, \nBytesToRead = %d, BytesRead = %d", length > 0 ? data[0] : 0,
              length, static_cast<int>(read));
        return 0;
    }
    return 1;
}

int CCcdBitranPci::ReadImage(RECT rect, WORD* buffer, int main)
{
    if (!IsOpen() || !buffer) return 0;
    const long long w = rect.right - rect.left, h = rect.bottom - rect.top;
    if (w <= 0 || h <= 0) return 0;
    if (!SetReadWindow(rect, main)) return 0;
    if (!Send({HeadCode(0x94, main)})) return 0;

    const unsigned long long total = static_cast<unsigned long long>(w * h * 2);
    // Rounds up so that a partial last block counts: 1000 x 100 samples are 200000 bytes, which
    // gives 4 blocks, the last one of 3392 bytes.
    const unsigned long long blocks = (total + kBlockBytes - 1) / kBlockBytes;
    m_nReadTotal = static_cast<int>(blocks);
    m_nReadDone = 0;
    BYTE* out = reinterpret_cast<BYTE*>(buffer);
    int ok = 1;
    for (unsigned long long done = 0; ok && done < total;) {
        const DWORD block = static_cast<DWORD>(std::min<unsigned long long>(kBlockBytes, total - done));
        // The driver may hand a block over in parts; each part goes behind the previous one, and a call
        // that returns nothing ends the read.
        for (DWORD got = 0; got < block;) {
            const DWORD n = BtReadBlock(m_hDevice, out + done + got, block - got);
            if (!n) {
                ok = 0;
                break;
            }
            got += n;
        }
        done += block;
        if (ok) ++m_nReadDone;
    }
    // Reached after a failed block too, so the progress counters return to zero either way; parts
    // already received stay in the buffer.
    m_nReadTotal = 0;
    m_nReadDone = 0;
    return ok;
}
