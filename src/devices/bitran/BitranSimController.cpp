/*
 * Simulates the camera's controller: command blocks go in, and reply bytes and 16-bit image
 * samples come out through two separate buffers. A transport passes a whole block to Receive, or
 * single bytes to ReceiveByte followed by EndWrite or EndQuery. Execute logs the block, empties
 * both buffers and routes by code to the controller, a head or the guide commands. The entry
 * points take m_mutex and the protocol methods run with it held; it is not recursive, so protocol
 * code must not call back into an entry point.
 */
#include "BitranSimController.h"

#include <algorithm>
#include <cmath>

#include "FwClock.h"

namespace {

std::int64_t Now() { return AfxTickCount64(); }

// Packs two decimal digits into one byte, 37 becoming 0x37; the clamp is there because a third
// digit has no room.
BYTE Bcd2(int value)
{
    value = std::clamp(value, 0, 99);
    return static_cast<BYTE>(((value / 10) << 4) | (value % 10));
}

}  // namespace

// The value tells slot, position and dark flag, so a misplaced sample shows. Slot 1 at x = 10, y =
// 2, not dark, gives 12288 + 30 + 682 = 13000. Larger sums wrap to 16 bits.
WORD BitranSimPixel(int slot, int x, int y, bool dark)
{
    const int base = dark ? 0x0100 : 0x1000 + 0x2000 * slot;
    return static_cast<WORD>(base + 3 * x + 0x0155 * y);
}

CBitranSimController::CBitranSimController(const CBitranSimControllerSetup& setup) : m_Setup(setup) {}

// slot must be a valid index of m_Heads. Only the setup is replaced; exposure, cooler and window
// keep their state.
void CBitranSimController::SetHead(int slot, const CBitranSimHeadSetup& head)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    Head& h = m_Heads[static_cast<size_t>(slot)];
    h.present = true;
    h.setup = head;
}

std::string CBitranSimController::HeadName(int slot)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const Head& h = m_Heads[static_cast<size_t>(slot)];
    return h.present ? h.setup.name : std::string();
}

// Gives the number of bytes that follow a command code. The result is -1 for other codes, among
// them the queries from 0x80 up, which EndWrite therefore leaves for EndQuery.
int CBitranSimController::PayloadOf(BYTE code)
{
    switch (code) {
    case 0x00:
    case 0x14:
    case 0x24:
    case 0x15:
    case 0x25: return 0;
    case 0x13:
    case 0x23:
    case 0x34: return 1;
    case 0x11:
    case 0x21:
    case 0x17:
    case 0x27: return 2;
    case 0x12:
    case 0x22: return 3;
    case 0x32: return 4;
    case 0x10:
    case 0x16:
    case 0x26:
    case 0x31:
    case 0x33: return 8;
    case 0x30: return 10;
    default: return -1;
    }
}

// The block runs as it is, without a check against PayloadOf.
void CBitranSimController::Receive(const BYTE* data, size_t size)
{
    if (!data || !size) return;
    std::lock_guard<std::mutex> lock(m_mutex);
    Execute(std::vector<BYTE>(data, data + size));
}

void CBitranSimController::ReceiveByte(BYTE value)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_Partial.push_back(value);
}

// Runs the gathered bytes once the payload is complete and otherwise keeps them for the next
// write. Code 0x12 has a payload of 3, so it runs from four bytes on.
void CBitranSimController::EndWrite()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_Partial.empty()) return;
    const int payload = PayloadOf(m_Partial[0]);
    if (payload >= 0 && static_cast<int>(m_Partial.size()) >= 1 + payload) {
        Execute(m_Partial);
        m_Partial.clear();
    }
}

// Runs whatever has been gathered, whatever its length, because a query's code has no entry in
// PayloadOf.
void CBitranSimController::EndQuery()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_Partial.empty()) return;
    Execute(m_Partial);
    m_Partial.clear();
}

// Hands out at most what is pending, so the count may be smaller than asked, down to 0.
size_t CBitranSimController::TakeReply(BYTE* data, size_t size)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const size_t n = std::min(size, m_Reply.size());
    for (size_t i = 0; i < n; ++i) {
        data[i] = m_Reply.front();
        m_Reply.pop_front();
    }
    return n;
}

size_t CBitranSimController::ReplyPending()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_Reply.size();
}

void CBitranSimController::ClearOutput()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_Reply.clear();
    m_Samples.clear();
    m_nSamplePos = 0;
}

size_t CBitranSimController::TakeSamples(WORD* data, size_t count)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // Reading moves only the position. Each place that clears or resizes the samples also resets
    // it, so it never passes the size and the subtraction cannot wrap.
    const size_t n = std::min(count, m_Samples.size() - m_nSamplePos);
    std::copy_n(m_Samples.begin() + static_cast<std::ptrdiff_t>(m_nSamplePos), n, data);
    m_nSamplePos += n;
    return n;
}

size_t CBitranSimController::SamplesPending()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_Samples.size() - m_nSamplePos;
}

// Silence drops the pending output and holds back new output, but commands are still logged and
// carried out.
void CBitranSimController::SetSilent(bool silent)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_bSilent = silent;
    if (silent) {
        m_Reply.clear();
        m_Samples.clear();
        m_nSamplePos = 0;
    }
}

bool CBitranSimController::IsSilent()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_bSilent;
}

// Affects only the first byte of the 0x80 status reply, which becomes 0x00.
void CBitranSimController::SetBadStatusEcho(bool bad)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_bBadStatusEcho = bad;
}

void CBitranSimController::SetErrorByte(BYTE error)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_Setup.error = error;
}

void CBitranSimController::SetExposureStuck(int slot, bool stuck)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_Heads[static_cast<size_t>(slot)].exposure.SetStuck(stuck);
}

void CBitranSimController::SetTemperatureFault(bool fault)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_bTemperatureFault = fault;
}

CBitranSimController::HeadView CBitranSimController::View(int slot)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    Head& h = m_Heads[static_cast<size_t>(slot)];
    // One time stamp serves both readings, so temperature and exposure state belong to the same
    // moment.
    const std::int64_t now = Now();
    return {h.cooler.Temperature(now), h.cooler.Power(), h.exposure.State(now), h.exposureSeconds,
            h.dark, h.binX, h.binY, h.window};
}

void CBitranSimController::SetTemperature(int slot, double tempC)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_Heads[static_cast<size_t>(slot)].cooler.SetTemperature(tempC);
}

std::vector<std::vector<BYTE>> CBitranSimController::Commands()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_Commands;
}

std::vector<BYTE> CBitranSimController::GuideParams()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_GuideParams;
}

bool CBitranSimController::IsTracking()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_bTracking;
}

// ---- protocol ----

void CBitranSimController::Reply(std::vector<BYTE> bytes)
{
    if (m_bSilent) return;
    // Replaces rather than appends, so at most one reply is pending.
    m_Reply.assign(bytes.begin(), bytes.end());
}

// Needs m_mutex held and a block of at least one byte; the three callers check for an empty one.
void CBitranSimController::Execute(const std::vector<BYTE>& block)
{
    m_Commands.push_back(block);
    // A new command drops whatever the previous one left unread.
    m_Reply.clear();
    m_Samples.clear();
    m_nSamplePos = 0;
    const BYTE code = block[0];
    // Code 0x00 thus does nothing beyond the clearing above.
    if (code == 0x00) return;
    if (code == 0x80) {
        std::vector<BYTE> r(20, 0);
        r[0] = m_bBadStatusEcho ? 0x00 : 0x80;
        r[1] = m_Setup.error;
        r[2] = m_Setup.value;
        r[3] = m_Setup.version;
        // The text takes up to six bytes, at 4 to 9; a shorter one stays padded with zeros.
        for (size_t i = 0; i < 6 && i < m_Setup.text.size(); ++i) r[4 + i] = static_cast<BYTE>(m_Setup.text[i]);
        r[10] = m_Setup.flags;
        Reply(r);
        return;
    }
    if (code == 0x81) {
        // Power goes out twice for the main head: scaled from 0..255 to 0..99 in BCD, then raw. A
        // power of 128 gives 12672 / 255 = 49, sent as 0x49.
        const int power = m_Heads[SLOT_MAIN].cooler.Power();
        Reply({0x81, Bcd2(power * 99 / 255), static_cast<BYTE>(power),
               static_cast<BYTE>(m_Heads[SLOT_SUB].cooler.Power())});
        return;
    }
    if (code == 0x10) {  // sub-array of the main command set: kept with the head's window
        return;
    }
    if ((code >= 0x11 && code <= 0x17) || (code >= 0x90 && code <= 0x94)) {
        ExecuteHeadCommand(SLOT_MAIN, code, block);
        return;
    }
    if ((code >= 0x21 && code <= 0x27) || (code >= 0xA0 && code <= 0xA4)) {
        ExecuteHeadCommand(SLOT_SUB, code, block);
        return;
    }
    ExecuteGuideCommand(code, block);
}

void CBitranSimController::ExecuteHeadCommand(int slot, BYTE code, const std::vector<BYTE>& block)
{
    Head& h = m_Heads[static_cast<size_t>(slot)];
    const std::int64_t now = Now();
    // Reads payload byte i, counted after the code; a short block yields 0 for what it lacks.
    auto p = [&](size_t i) -> int { return i + 1 < block.size() ? block[i + 1] : 0; };
    // Folds the two heads' codes into one set: 0x12 and 0x22 become 0x02, 0x91 and 0xA1 become
    // 0x81.
    const BYTE op = (code & 0x80) ? static_cast<BYTE>(0x80 | (code & 0x0F)) : static_cast<BYTE>(code & 0x0F);
    const bool sub = (code & 0xF0) == 0x20 || (code & 0xF0) == 0xA0;

    if (op == 0x80) {  // head information; an empty slot answers with no name
        std::vector<BYTE> r(20, 0);
        r[0] = code;
        if (h.present) {
            r[2] = h.setup.value;
            r[3] = h.setup.flags;
            for (size_t i = 0; i < 16; ++i)
                r[4 + i] = i < h.setup.name.size() ? static_cast<BYTE>(h.setup.name[i]) : 0;
        }
        Reply(r);
        return;
    }
    if (!h.present) {
        // An empty slot still answers queries, with zeros. Only the image request gets nothing,
        // since its data would go to the samples and not the reply.
        if (op & 0x80 && op != 0x84) Reply({code, 0, 0, 0});
        return;
    }
    switch (op) {
    case 0x01:
        h.binX = static_cast<BYTE>(p(0) & 0x0F);
        h.binY = static_cast<BYTE>(p(1));
        break;
    case 0x02: {
        // The whole part is little-endian and the third byte holds hundredths. Bytes 0x2C, 0x01,
        // 50 give 300.5, which is 300.5 seconds for the main head and 30.05 for the sub head,
        // whose unit is a tenth.
        const double u = (p(0) | (p(1) << 8)) + p(2) / 100.0;
        h.exposureSeconds = sub ? u / 10.0 : u;
        break;
    }
    case 0x03:
        h.dark = static_cast<BYTE>(p(0));
        // Uses the length left by the last 0x02 command, so that must arrive first.
        h.exposure.Start(h.exposureSeconds, now);
        {
            SimSkyPointing pointing;
            // The choice is stored with the head, so the later image request uses the source that
            // was active when the exposure began.
            h.sky = SimSkyActive(&pointing);
            if (h.sky) {
                const double pixel[2] = {h.setup.pixelUm, h.setup.pixelUm};
                h.skyFrame.Prepare(pointing, h.setup.width, h.setup.height, pixel, h.exposureSeconds, SimSkyGetLook(),
                                   ++m_nSkySeed);
            }
        }
        break;
    case 0x04:
    case 0x05:
        // An exposure stopped early: the frame read next holds the light of the time it was open.
        if (h.sky && h.exposure.State(now) != BT_EXP_IDLE) h.skyFrame.StopAt(h.exposure.Exposed(now));
        // Must come last, because the state and the exposed time above are read from the running
        // exposure.
        h.exposure.Stop();
        break;
    case 0x06:
        // Four little-endian 16-bit values: left, top, width and height.
        h.window = {p(0) | (p(1) << 8), p(2) | (p(3) << 8), p(4) | (p(5) << 8), p(6) | (p(7) << 8)};
        break;
    case 0x07: h.cooler.SetPower(p(0), now); break;
    case 0x81: {
        const BYTE state = h.exposure.State(now);
        // Goes out high byte first, unlike the incoming exposure length: 30 seconds left are 300
        // tenths, sent as 0x01, 0x2C.
        const int tenths = static_cast<int>(std::lround(h.exposure.Remaining(now) * 10.0));
        Reply({code, state, static_cast<BYTE>(tenths >> 8), static_cast<BYTE>(tenths & 0xFF)});
        break;
    }
    case 0x82:
    case 0x83: {
        BYTE a = 0, b = 0;
        // 0x82 asks for the head's own temperature and 0x83 for the ambient one. A fault sets only
        // the flag byte; the reading is sent all the same.
        BitranEncodeBcdTemperature(op == 0x82 ? h.cooler.Temperature(now) : h.cooler.Ambient(), a, b);
        Reply({code, static_cast<BYTE>(m_bTemperatureFault ? 1 : 0), a, b});
        break;
    }
    case 0x84: QueueImage(slot); break;
    default: break;
    }
}

// Fills the sample buffer row by row from the head's window. The exposure state is not consulted,
// so the samples are there at once.
void CBitranSimController::QueueImage(int slot)
{
    if (m_bSilent) return;
    Head& h = m_Heads[static_cast<size_t>(slot)];
    const auto& w = h.window;
    // Both factors are widened first, since the product of two 16-bit sizes can exceed an int.
    m_Samples.resize(static_cast<size_t>(w[2]) * static_cast<size_t>(w[3]));
    m_nSamplePos = 0;
    if (h.sky) {
        // The window counts binned samples.
        const int bin = (h.binX & 0x0F) + 1;
        // The low four bits of binX hold the factor less one: 0 means no binning, 1 means 2.
        for (int y = 0; y < w[3]; ++y)
            h.skyFrame.RenderRow(w[1] + y, w[0], w[2], bin, h.dark != 0,
                                 m_Samples.data() + static_cast<size_t>(y) * static_cast<size_t>(w[2]));
        return;
    }
    // The test pattern uses window coordinates, so moving the window shifts the values; binning
    // does not change them.
    size_t i = 0;
    for (int y = 0; y < w[3]; ++y)
        for (int x = 0; x < w[2]; ++x) m_Samples[i++] = BitranSimPixel(slot, w[0] + x, w[1] + y, h.dark != 0);
}

void CBitranSimController::ExecuteGuideCommand(BYTE code, const std::vector<BYTE>& block)
{
    const std::int64_t now = Now();
    switch (code) {
    case 0x30:
    case 0x31: m_GuideParams = block; break;
    case 0x32:  // tracking exposure: the second byte is tenths of a second
        m_bTracking = true;
        // Index 2 is the second byte after the code: 25 gives 2.5 seconds. A shorter block starts
        // an exposure of zero length.
        m_Tracking.Start(block.size() > 2 ? block[2] / 10.0 : 0.0, now);
        break;
    case 0x33: m_bTracking = true; break;
    case 0x34:
        // Only a zero payload ends tracking; other values leave it as it was.
        if (block.size() > 1 && block[1] == 0) m_bTracking = false;
        break;
    case 0xB0: Reply({0xB0, 1, 0x05, 0xFB, 1, 0, 0, 0}); break;  // free, offset +0.5, -0.5
    case 0xB1: Reply({0xB1, 2, 0, 1, 32, 32, 5, 5, 6, 6}); break;
    case 0xB2: {
        // Reports 2 once the tracking exposure is done and 1 otherwise; the star's place is fixed,
        // high byte first, 0x012C being 300.
        const BYTE state = m_Tracking.State(now) == BT_EXP_DONE ? 2 : 1;
        Reply({0xB2, state, 0, 0x01, 0x2C, 0x00, 0xC8, 0x80});  // star at (300, 200), level 128
        break;
    }
    case 0xB3: {
        // Two leading bytes and 14 entries of 6 make 86. Entry e starts at 2 + 6 * e, so the last
        // one fills 80 to 85.
        std::vector<BYTE> r(86, 0);
        r[0] = 0xB3;
        for (int e = 0; e < 14; ++e) {
            BYTE* entry = &r[2 + 6 * static_cast<size_t>(e)];
            entry[0] = static_cast<BYTE>(e);
            entry[1] = static_cast<BYTE>(10 + e);
            entry[2] = 0x03;
            entry[3] = static_cast<BYTE>(e);
            entry[4] = 0x02;
            entry[5] = static_cast<BYTE>(2 * e);
        }
        Reply(r);
        break;
    }
    default: break;
    }
}
