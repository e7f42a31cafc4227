/*
 * Runs the command protocol over three handles: the device itself for identification, one pipe for
 * writing and one for reading. Open selects the device by port number, confirms the bus,
 * synchronizes, and sets the mode for an interface unit before InitCamera runs. A driver call that
 * fails in Write or Read drops all three handles at once, so later commands fail at the IsOpen
 * check. ReadImage fetches small windows in one piece and larger ones in bands of rows, and swaps
 * the sample bytes unless the model is of the BN series.
 */
#include "CcdBitranUsb.h"

#include <algorithm>

#include "CcdBitranDriver.h"
#include "CcdRecords.h"
#include "FwTrace.h"
#include "MsgBox.h"

namespace {

const char* const kDeviceClassesKey = "SYSTEM\\CurrentControlSet\\Control\\DeviceClasses\\";

// Samples arrive high byte first; turn them into the machine's order.
void SwapSamples(WORD* samples, long long count)
{
    BYTE* b = reinterpret_cast<BYTE*>(samples);
    // Works in place, because both bytes of a sample are read before it is stored: bytes 0x12 0x34
    // become 0x1234.
    for (long long i = 0; i < count; ++i) samples[i] = static_cast<WORD>((b[2 * i] << 8) | b[2 * i + 1]);
}

}  // namespace

CCcdBitranUsb::~CCcdBitranUsb() = default;

int CCcdBitranUsb::IsOpen()
{
    // All three are needed; during Open the device handle alone is valid for a while, and commands
    // are refused until both pipes are open.
    return m_hDevice != BT_INVALID_HANDLE && m_hRead != BT_INVALID_HANDLE && m_hWrite != BT_INVALID_HANDLE;
}

void CCcdBitranUsb::CloseHandles()
{
    // Sends no command, so Write and Read can use it after a failed call where Close() would run
    // CoolerOff first.
    BtCloseHandle(m_hDevice);
    BtCloseHandle(m_hRead);
    BtCloseHandle(m_hWrite);
}

void CCcdBitranUsb::Close()
{
    CoolerOff();
    CloseHandles();
}

int CCcdBitranUsb::EnumDevices()
{
    for (int number = 0; number < 4; ++number) {
        CString path;
        BTHANDLE handle = BtOpenUsbDevice(path, number);
        BtCloseHandle(handle);
    }
    // The result is 1 whether or not an interface opened.
    return 1;
}

int CCcdBitranUsb::InterfaceModelOf(const CString& deviceInstance)
{
    CString id = deviceInstance;
    id.MakeUpper();
    // The backslashes on both sides make the whole id match, not just the start of a longer one;
    // the text is upper case by now, so the case of the input does not matter.
    if (id.Find("\\VID_0964&PID_0002\\") >= 0) return 3;
    if (id.Find("\\VID_0964&PID_0005\\") >= 0) return 4;
    return 0;
}

int CCcdBitranUsb::IsInterfaceUnit(const CString& devicePath)
{
    CString key = devicePath;
    key.Replace("\\", "#");
    key = CString(kDeviceClassesKey) + BT_GUID_USB + "\\" + key;
    CString instance;
    if (!BitranDriver().ReadMachineString(key, "DeviceInstance", instance)) return 0;
    const int model = InterfaceModelOf(instance);
    if (!model) return 0;
    // Stored only on a match; an unknown device leaves the earlier model number in place.
    m_nInterfaceModel = model;
    return 1;
}

int CCcdBitranUsb::Open(int port)
{
    if (m_hDevice != BT_INVALID_HANDLE) return 0;
    if (port < CCD_PORT_USB1 || port > CCD_PORT_USB4) {
        CString text;
        text.Format("USB デバイスの指定が不正です。: %d", port);
        AfxMessageBox(text, MB_OK);
        return 0;
    }
    // The first USB port maps to device 0, so port 7 opens device 1; the pipes below must use the
    // same number.
    const int number = port - CCD_PORT_USB1;
    CString path;
    m_hDevice = BtOpenUsbDevice(path, number);
    if (m_hDevice == BT_INVALID_HANDLE) return 0;
    // The description names the bus; a text that starts with it is as good as one that names it later.
    if (BtGetDeviceText(m_hDevice).Find("USB") < 0) {
        Close();
        return 0;
    }
    m_hRead = BtOpenUsbPipe(1, number);
    m_hWrite = BtOpenUsbPipe(0, number);
    // Also catches a pipe that did not open: IsOpen is then false and the first block fails.
    if (!Synchronize()) {
        Close();
        return 0;
    }
    // Has to precede InitCamera, since the mode decides which code GetHeadInfo sends.
    if (IsInterfaceUnit(path)) m_nMode = MODE_BPU;
    if (!InitCamera()) {
        Close();
        return 0;
    }
    return ReadStartTemperatures();
}

int CCcdBitranUsb::Write(const BYTE* data, int length)
{
    if (!IsOpen() || length < 0) return 0;
    DWORD written = 0;
    if (!BitranDriver().WriteFile(m_hWrite, data, static_cast<DWORD>(length), &written)) {
        OutputDebugString("CCcdBitranUsb::Write(): WriteFile() == FALSE\n");
        CloseHandles();
        return 0;
    }
    if (written != static_cast<DWORD>(length)) {
        // The controller got part of a command: that is no command sent.
        TRACE("CCcdBitranUsb::Write(): \nBytesToWrite = %d, BytesWritten = %d\n", length, static_cast<int>(written));
        return 0;
    }
    return 1;
}

int CCcdBitranUsb::Read(BYTE* data, int length)
{
    if (!IsOpen() || length < 0) return 0;
    DWORD read = 0;
    BOOL ok = BitranDriver().ReadFile(m_hRead, data, static_cast<DWORD>(length), &read);
    if (!ok) TRACE("CCcdBitranUsb::Read(): dwError = %d\n", static_cast<int>(BitranGetLastError()));
    // A short block is asked for again, whole, up to three times.
    for (int retry = 0; retry < 3 && ok && read < static_cast<DWORD>(length); ++retry) {
        TRACE("CCcdBitranUsb::Read(): Cmd = %02Xh, \nBytesToRead = %d, BytesRead = %d\n", length > 0 ? data[0] : 0,
              length, static_cast<int>(read));
        // Each retry writes from the start of data again and replaces the count, so parts of two
        // replies are never joined. A failed call ends the loop.
        ok = BitranDriver().ReadFile(m_hRead, data, static_cast<DWORD>(length), &read);
    }
    if (!ok) {
        OutputDebugString("CCcdBitranUsb::Read(): ReadFile() == FALSE\n");
        CloseHandles();
        return 0;
    }
    // Still short after the retries: the block is incomplete, whatever the last call said.
    return read == static_cast<DWORD>(length) ? 1 : 0;
}

int CCcdBitranUsb::ReadPixels(BYTE* out, long long bytes, bool countBlocks)
{
    for (long long done = 0; done < bytes;) {
        // The last block may be shorter: 6000 bytes are read as 2560, 2560 and 880.
        const int n = static_cast<int>(std::min<long long>(kBlockBytes, bytes - done));
        if (!Read(out + done, n)) return 0;
        done += n;
        if (countBlocks) ++m_nReadDone;
    }
    return 1;
}

int CCcdBitranUsb::ReadImage(RECT rect, WORD* buffer, int main)
{
    if (!IsOpen() || !buffer) return 0;
    const long long w = rect.right - rect.left, h = rect.bottom - rect.top;
    if (w <= 0 || h <= 0) return 0;
    const long long limit = UsesSubCommands(main) ? 65535 : 1048576;
    const bool swap = m_strModel.Find("BN") < 0;
    const BYTE read = HeadCode(0x94, main);
    int ok = 1;
    // Counted in samples, not bytes. Above the limit each band gets its own window and read
    // command.
    if (w * h > limit) {
        // Rounded up: 1000 rows make 8 bands, seven of 128 rows and a last one of 104.
        const long long bands = (h + kBandRows - 1) / kBandRows;
        m_nReadTotal = static_cast<int>(bands);
        m_nReadDone = 0;
        for (long long band = 0; ok && band < bands; ++band) {
            const LONG top = static_cast<LONG>(rect.top + band * kBandRows);
            const RECT part = {rect.left, top, rect.right, std::min<LONG>(top + kBandRows, rect.bottom)};
            const long long samples = w * (part.bottom - part.top);
            // Every band before this one is full, so its offset is a plain multiple of the band
            // size.
            WORD* out = buffer + band * kBandRows * w;
            // The order matters: the window must be set before the read command, and the pixels
            // follow that command. The first failure skips the rest. Blocks are not counted here
            // because progress counts bands.
            ok = SetReadWindow(part, main) && Send({read}) &&
                 ReadPixels(reinterpret_cast<BYTE*>(out), samples * 2, false);
            if (ok && swap) SwapSamples(out, samples);
            if (ok) ++m_nReadDone;
        }
    } else {
        const long long bytes = w * h * 2;
        m_nReadTotal = static_cast<int>((bytes + kBlockBytes - 1) / kBlockBytes);
        m_nReadDone = 0;
        ok = SetReadWindow(rect, main) && Send({read}) && ReadPixels(reinterpret_cast<BYTE*>(buffer), bytes, true);
        // Swapped only after a complete read; a failed one leaves the samples received so far in
        // wire order.
        if (ok && swap) SwapSamples(buffer, w * h);
    }
    m_nReadTotal = 0;
    m_nReadDone = 0;
    return ok ? 1 : 0;
}
