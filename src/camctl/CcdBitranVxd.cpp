/*
 * Talks to the controller through I/O ports: command bytes are shifted out bit by bit on the
 * serial port, the control port frames them, and replies and pixels are taken as words from the
 * data port once the status port shows them ready. Open asks the virtual device driver for the
 * port base and then closes that handle again, so being open is only the flag m_bOpen. Faults are
 * kept in m_nError, and while it is set SendByte, ReadWord, Send and AskWords do nothing; only
 * Open clears it here.
 */
#include "CcdBitranVxd.h"

#include <algorithm>
#include <cstring>

#include "BitranDriver.h"
#include "BitranText.h"
#include "CcdBitranCodec.h"
#include "FwClock.h"
#include "FwTrace.h"

namespace {

const char* const kVxdPath = "\\\\.\\vpciBS.vxd";
const char kVxdSignature[] = "BITRAN CCD Camera PCI Virtual Device";

enum : BYTE { STATUS_WORD_READY = 0x04, STATUS_BLOCK_BUSY = 0x08 };

using bitran::Contains;

CString SystemErrorText(DWORD error)
{
    switch (error) {
    case BT_ERROR_FILE_NOT_FOUND: return "The system cannot find the file specified.";
    case BT_ERROR_INVALID_HANDLE: return "The handle is invalid.";
    case BT_ERROR_INVALID_PARAMETER: return "The parameter is incorrect.";
    default: {
        CString text;
        text.Format("System error %u.", static_cast<unsigned>(error));
        return text;
    }
    }
}

// The port's temperatures, levels and times count tenths, scaled with the single-precision constant.
double Tenths(int value) { return value * 0.1f; }

double Bcd(BYTE first, BYTE second)
{
    // Three decimal digits counting tenths, with the sign in the top bit of the second byte: 0x12
    // 0x85 gives 125 tenths and so -12.5. Bits 4 to 6 of the second byte are ignored.
    const int tenths = (first >> 4) * 100 + (first & 0x0F) * 10 + (second & 0x0F);
    return (second & 0x80) ? -Tenths(tenths) : Tenths(tenths);
}

bool BlockReady(BYTE s) { return s != 0 && !(s & STATUS_BLOCK_BUSY); }
// Status 0 ends the wait as well, so a card that is gone is noticed at once instead of after the
// time limit; the caller must then test the ready bit itself.
bool WordReadyOrGone(BYTE s) { return s == 0 || (s & STATUS_WORD_READY); }

}  // namespace

CCcdBitranVxd::~CCcdBitranVxd() = default;

// ---- port primitives ----

void CCcdBitranVxd::SendByte(BYTE value, int kind)
{
    if (m_nError) return;
    CBitranDriverAccess& io = BitranDriver();
    // Highest bit first. Each bit is put on the port alone and then again with bit 1 set, so the
    // value 0x80 writes 1, 3 and then 0, 2 seven times.
    for (int bit = 7; bit >= 0; --bit) {
        const BYTE b = static_cast<BYTE>((value >> bit) & 1);
        io.PortOut(m_nSerialPort, b);
        io.PortOut(m_nSerialPort, static_cast<BYTE>(b | 2));
    }
    // The kind decides what the control port does after the byte. Kind 0 leaves it at 1, as needed
    // when a reply or pixels follow, and whoever takes the last word sets it back to 0. Kind 1
    // pulses it for a byte that has no reply behind it. A kind above 1 leaves the port alone.
    if (kind == 0) {
        io.PortOut(m_nControlPort, 1);
    } else if (kind == 1) {
        io.PortOut(m_nControlPort, 1);
        io.PortOut(m_nControlPort, 0);
    } else if (kind == -1) {
        io.PortOut(m_nControlPort, 3);
    } else if (kind < 0) {
        for (BYTE v : {BYTE(1), BYTE(5), BYTE(7), BYTE(2)}) io.PortOut(m_nControlPort, v);
    }
}

WORD CCcdBitranVxd::ReadWord(int last)
{
    if (m_nError) return 0;
    CBitranDriverAccess& io = BitranDriver();
    // The limit applies to each word separately, so a long reply may take longer than this in all.
    const std::int64_t deadline = AfxTickCount64() + kWordWaitMs;
    while (!(io.PortIn(m_nStatusPort) & STATUS_WORD_READY)) {
        if (AfxTickCount64() >= deadline) {
            TRACE("CCcdBitranVxd::ReadWord(): no reply word within %d ms\n", kWordWaitMs);
            // A missing word ends the connection: the error and the cleared open flag make later
            // commands fail until Open succeeds. The 0 returned could also be a real word, so
            // callers have to look at m_nError.
            m_nError = ERROR_WORD_TIMEOUT;
            m_bOpen = 0;
            io.PortOut(m_nControlPort, 0);
            return 0;
        }
        PollPause();
    }
    const WORD word = io.PortInWord(m_nDataPort);
    if (last) io.PortOut(m_nControlPort, 0);
    return word;
}

int CCcdBitranVxd::Send(const std::vector<BYTE>& block)
{
    if (!m_bOpen || m_nError) return 0;
    // Every byte is pulsed with kind 1, so this is only for commands without a reply; AskWords is
    // the one for queries.
    for (size_t i = 0; i < block.size(); ++i) SendByte(block[i], 1);
    return m_nError ? 0 : 1;
}

int CCcdBitranVxd::AskWords(const std::vector<BYTE>& block, BYTE* reply, int words)
{
    if (!m_bOpen || m_nError) return 0;
    // Only the last byte gets kind 0, which opens the reply phase; the bytes before it are pulsed
    // as in Send.
    for (size_t i = 0; i < block.size(); ++i) SendByte(block[i], i + 1 == block.size() ? 0 : 1);
    for (int k = 0; k < words; ++k) {
        // After a timeout the remaining calls return 0 at once, so the loop does not wait again
        // for each word. The reply buffer must hold two bytes per word; its content counts only
        // when the result is 1.
        const WORD w = ReadWord(k + 1 == words);
        reply[2 * k] = static_cast<BYTE>(w >> 8);
        reply[2 * k + 1] = static_cast<BYTE>(w & 0xFF);
    }
    return m_nError ? 0 : 1;
}

// ---- open and close ----

int CCcdBitranVxd::Open(int /*port*/)
{
    m_bOpen = 0;
    m_nError = ERROR_NONE;  // a fault of an earlier connection does not outlive it
    CBitranDriverAccess& driver = BitranDriver();
    CString failure;
    // The handle serves the version query alone and is closed on both outcomes below; all later
    // traffic uses the ports.
    const BTHANDLE handle = driver.CreateFile(kVxdPath, 0, 0);
    if (handle == BT_INVALID_HANDLE) {
        const DWORD error = BitranGetLastError();
        failure.Format("VxD open error No.%i", static_cast<int>(error));
        failure += error == BT_ERROR_NOT_SUPPORTED ? CString("No VxD driver found.") : SystemErrorText(error);
    } else {
        BYTE out[100] = {};
        DWORD returned = 0;
        if (!driver.DeviceIoControl(handle, BT_VXD_GET_VERSION, kVxdSignature, sizeof kVxdSignature, out, sizeof out,
                                    &returned)) {
            const DWORD error = BitranGetLastError();
            failure.Format("VxD GetVersion error No.%i", static_cast<int>(error));
            failure += error == BT_ERROR_NOT_SUPPORTED ? CString("No support DeviceIoControl.") : SystemErrorText(error);
        } else {
            // The answer starts with five words: version, flag, number of ports, port base and
            // port length. A version word of 0x0102 is shown as 1.2.
            WORD v[5] = {};
            std::memcpy(v, out, sizeof v);
            // The 90 bytes left behind the five words, plus a closing zero, so the text ends even
            // if the driver filled its whole buffer.
            char name[91] = {};
            std::memcpy(name, out + 10, sizeof name - 1);
            // The length must be at least 16 because the four ports lie at offsets 0, 4, 8 and 12
            // from the base.
            if (returned < 12 || v[1] == 0 || v[2] == 0 || v[4] < 16) {
                failure.Format("verNo=%i.%i cbRet=%i\npnpFlag=%04x  ioNumPorts=%i\nioPortBase=%04x  ioPortLength=%i\nvxdName=%s",
                               v[0] >> 8, v[0] & 0xFF, static_cast<int>(returned), v[1], v[2], v[3], v[4],
                               returned >= 12 ? name : "");
                failure += "VxD is not right return value.";
            } else {
                m_nSerialPort = v[3];
                m_nControlPort = static_cast<WORD>(v[3] + 4);
                m_nStatusPort = static_cast<WORD>(v[3] + 8);
                m_nDataPort = static_cast<WORD>(v[3] + 12);
            }
        }
        driver.CloseHandle(handle);
    }
    if (!failure.IsEmpty()) {
        OutputDebugString(failure);
        return 0;
    }

    // Has to be set before the status query, since AskWords refuses to run while the flag is 0.
    m_bOpen = 1;
    // Puts both output ports into their resting state before the first bit is shifted out.
    driver.PortOut(m_nSerialPort, 2);
    driver.PortOut(m_nControlPort, 0);
    for (int i = 0; i < 20; ++i) SendByte(0, 1);
    BYTE error = 0, version = 0, flags = 0;
    int value = 0, p3 = 0;
    CString text;
    // The checks run left to right, so InitCamera starts only after a status reply with error 0.
    if (!GetControllerStatus(error, value, p3, version, text, flags) || error != 0 || !InitCamera()) {
        Close();
        return 0;
    }
    return ReadStartTemperatures();
}

void CCcdBitranVxd::Close()
{
    // Must run before the flag is cleared, because Send and AskWords refuse a closed channel.
    CoolerOff();
    m_bOpen = 0;
}

// ---- queries ----

int CCcdBitranVxd::GetControllerStatus(BYTE& error, int& value, int& p3, BYTE& version, CString& text, BYTE& flags)
{
    BYTE r[12];
    if (!AskWords({0x80}, r, 6)) return 0;
    // The first reply byte repeats the command code. Another value means the reply does not belong
    // to this query, and the error set here blocks all further traffic until the next Open.
    if (r[0] != 0x80) {
        m_nError = ERROR_BAD_ECHO;
        return 0;
    }
    error = r[1];
    value = r[2] & 1;
    p3 = 0;
    version = r[3];
    text = CString(reinterpret_cast<const char*>(r + 4), 6);
    flags = r[10];
    return 1;
}

int CCcdBitranVxd::GetHeadInfo(int& value, BYTE& flags, CString& name, int main)
{
    const BYTE code = (m_nMode == MODE_BPU || !main) ? 0xA0 : 0x90;
    BYTE r[20];
    if (!AskWords({code}, r, 10)) return 0;
    value = r[2];
    flags = r[3];
    char text[17] = {};
    std::memcpy(text, r + 4, 16);
    name = text;
    // Unlike the base version, this one does not accept a BN head; the outputs are filled in
    // either case.
    return (Contains(name, "BT") || Contains(name, "BJ")) ? 1 : 0;
}

int CCcdBitranVxd::GetTemperature(double& tempC, int main)
{
    BYTE r[4];
    // A reply with bit 0 of its second byte set is refused, and tempC then keeps its old value.
    if (!AskWords({HeadCode(0x92, main)}, r, 2) || (r[1] & 1)) return 0;
    tempC = Bcd(r[2], r[3]);
    return 1;
}

int CCcdBitranVxd::GetAmbientTemperature(double& tempC, int main)
{
    BYTE r[4];
    if (!AskWords({HeadCode(0x93, main)}, r, 2) || (r[1] & 1)) return 0;
    tempC = Bcd(r[2], r[3]);
    return 1;
}

int CCcdBitranVxd::GetExposureStatus(BYTE& state, double& remainingSec, int main)
{
    BYTE r[4];
    if (!AskWords({HeadCode(0x91, main)}, r, 2)) return 0;
    state = r[1];
    remainingSec = Tenths((r[2] << 8) | r[3]);
    return 1;
}

int CCcdBitranVxd::GetCoolerPower(double& level, int& power, int main)
{
    BYTE r[4];
    if (!AskWords({0x81}, r, 2)) return 0;
    // A wrong echo fails this query only; m_nError is not set, so the connection goes on.
    if ((r[0] == 0 && r[1] == 0) || r[0] != 0x81) return 0;
    level = Tenths((r[1] >> 4) * 10 + (r[1] & 0x0F));
    power = UsesSubCommands(main) ? r[3] : r[2];
    return 1;
}

// ---- exposure ----

int CCcdBitranVxd::SetReadoutMode(int binXY[2], BYTE /*mode*/, int main)
{
    // The mode is not sent on this channel, so the horizontal binning has its byte to itself.
    return Send({HeadCode(0x11, main), static_cast<BYTE>((binXY[0] - 1) & 0xFF), static_cast<BYTE>((binXY[1] - 1) & 0xFF)});
}

int CCcdBitranVxd::SetExposureTime(double seconds, int main)
{
    const double t = CCcdBitranCodec::LimitExposureTime(m_strModel, 0, seconds, false);
    std::vector<BYTE> block(4);
    block[0] = HeadCode(0x12, main);
    CCcdBitranCodec::EncodeExposureTime(t, UsesSubCommands(main), block.data() + 1);
    return Send(block);
}

int CCcdBitranVxd::AbortExposure(int main)
{
    if (!m_bOpen) return 0;
    // The card takes the abort once the head reports the exposure over (state 4 or more); the wait is
    // bounded by the time the head says is left, plus a grace.
    const BYTE status = HeadCode(0x91, main);
    std::int64_t deadline = -1;
    for (;;) {
        PollPause();
        BYTE r[4];
        if (!AskWords({status}, r, 2)) return 0;
        if (r[1] >= 4) break;
        const std::int64_t now = AfxTickCount64();
        // Set once, from the first reply, so later replies cannot push the limit back: bytes 0x00
        // 0x32 are 50 tenths, giving 5000 ms plus the grace.
        if (deadline < 0) deadline = now + static_cast<std::int64_t>(Tenths((r[2] << 8) | r[3]) * 1000.0) + kAbortGraceMs;
        if (now >= deadline) {
            TRACE("CCcdBitranVxd::AbortExposure(): state %d, gave up waiting\n", r[1]);
            return 0;
        }
    }
    return Send({HeadCode(0x14, main)});
}

int CCcdBitranVxd::FinishExposure(int main)
{
    if (!m_bOpen) return 0;
    // Returns the control port to rest before the command bytes are shifted out.
    BitranDriver().PortOut(m_nControlPort, 0);
    return Send({HeadCode(0x15, main)});
}

// ---- read-out ----

int CCcdBitranVxd::WaitStatus(BYTE& status, bool (*ready)(BYTE), int limitMs)
{
    CBitranDriverAccess& io = BitranDriver();
    const std::int64_t deadline = AfxTickCount64() + limitMs;
    for (;;) {
        // The status is tested before the time, so at least one look is taken even with a limit of
        // 0. The last value read stays in status for the caller, also on a timeout.
        status = io.PortIn(m_nStatusPort);
        if (ready(status)) return 1;
        if (AfxTickCount64() >= deadline) return 0;
        PollPause();
    }
}

int CCcdBitranVxd::ReadImage(RECT rect, WORD* buffer, int main)
{
    if (!m_bOpen || !buffer) return 0;
    const long long w = rect.right - rect.left, h = rect.bottom - rect.top;
    if (w <= 0 || h <= 0) return 0;
    if (!SetReadWindow(rect, main)) return 0;
    // Sent with kind 0 and not through Send, because the control port has to stay at 1 while the
    // pixels are taken.
    SendByte(HeadCode(0x94, main), 0);
    if (m_nError) return 0;

    CBitranDriverAccess& io = BitranDriver();
    const long long words = w * h;
    // Full blocks need one status check each; the words left over are checked one by one.
    const long long blocks = words / kBlockWords;
    const long long rest = words % kBlockWords;
    m_nReadTotal = static_cast<int>(blocks + (rest ? 1 : 0));
    m_nReadDone = 0;
    int ok = 1;
    WORD* out = buffer;
    // A full block is ready when the card answers (nonzero status) with the busy bit clear; a card that
    // reads 0 is not there, so its block is not taken.
    for (long long b = 0; ok && b < blocks; ++b) {
        BYTE status = 0;
        if (!WaitStatus(status, BlockReady, kBlockWaitMs)) {
            TRACE("CCcdBitranVxd::ReadImage(): block %d not ready, status %02Xh\n", static_cast<int>(b), status);
            ok = 0;
            break;
        }
        // No check between these words: one ready status covers the whole block.
        for (int i = 0; i < kBlockWords; ++i) *out++ = io.PortInWord(m_nDataPort);
        ++m_nReadDone;
    }
    for (long long i = 0; ok && i < rest; ++i) {
        BYTE status = 0;
        // The second test turns away a status of 0, which ends the wait without a word being
        // ready.
        if (!WaitStatus(status, WordReadyOrGone, kBlockWaitMs) || !(status & STATUS_WORD_READY)) {
            TRACE("CCcdBitranVxd::ReadImage(): word %d not ready, status %02Xh\n", static_cast<int>(i), status);
            ok = 0;
            break;
        }
        *out++ = io.PortInWord(m_nDataPort);
    }
    // Both loops leave by break on failure, so the control port is brought back to 0 on that path
    // too. A failed read-out does not set m_nError, and the connection stays open.
    io.PortOut(m_nControlPort, 0);
    m_nReadTotal = 0;
    m_nReadDone = 0;
    return ok;
}

// ---- built-in guider ----
