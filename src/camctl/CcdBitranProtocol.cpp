/*
 * Turns camera operations into command blocks and decodes the replies, using nothing but the
 * virtual Write and Read of the channel below. Queries go through Ask, which sends a block and
 * then reads a reply of fixed length; plain commands go through Send. The code byte depends on the
 * head addressed, and several replies are decoded by the model name in m_strModel. Multi-byte
 * numbers in replies arrive high byte first, and most quantities count tenths.
 */
#include "CcdBitranProtocol.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "BitranText.h"
#include "CcdBitranCodec.h"
#include "Sync.h"

namespace {

using bitran::Contains;

using Codec = CCcdBitranCodec;

}  // namespace

CCcdBitranProtocol::~CCcdBitranProtocol() = default;

// The base channel transfers nothing, so each command fails until a derived class overrides both
// functions.
int CCcdBitranProtocol::Write(const BYTE*, int) { return 0; }
int CCcdBitranProtocol::Read(BYTE*, int) { return 0; }

int CCcdBitranProtocol::Send(const std::vector<BYTE>& block)
{
    if (!IsOpen()) return 0;
    return Write(block.data(), static_cast<int>(block.size())) ? 1 : 0;
}

int CCcdBitranProtocol::Ask(const std::vector<BYTE>& block, BYTE* reply, int length)
{
    if (!Send(block)) return 0;
    return Read(reply, length) ? 1 : 0;
}

int CCcdBitranProtocol::Synchronize()
{
    // Sends 20 separate one-byte blocks of zero, then accepts the link only if the status query is
    // answered with error byte 0.
    for (int i = 0; i < 20; ++i)
        if (!Send({0x00})) return 0;
    BYTE error = 0, version = 0, flags = 0;
    int value = 0, p3 = 0;
    CString text;
    return GetControllerStatus(error, value, p3, version, text, flags) && error == 0 ? 1 : 0;
}

// ---- queries ----

int CCcdBitranProtocol::GetTemperature(double& tempC, int main)
{
    BYTE r[4];
    if (!Ask({HeadCode(0x92, main)}, r, 4)) return 0;
    tempC = Codec::DecodeBcdTemperature(r[2], r[3]);
    return 1;
}

int CCcdBitranProtocol::GetAmbientTemperature(double& tempC, int main)
{
    BYTE r[4];
    if (!Ask({HeadCode(0x93, main)}, r, 4)) return 0;
    tempC = Codec::DecodeBcdTemperature(r[2], r[3]);
    return 1;
}

int CCcdBitranProtocol::GetExposureStatus(BYTE& state, double& remainingSec, int main)
{
    BYTE r[4];
    if (!Ask({HeadCode(0x91, main)}, r, 4)) return 0;
    state = r[1];
    // Bytes 2 and 3 form a count of tenths: 0x01 0x2C is 300, so 30.0 seconds.
    remainingSec = ((r[2] << 8) | r[3]) * 0.1;
    return 1;
}

int CCcdBitranProtocol::GetControllerStatus(BYTE& error, int& value, int& p3, BYTE& version, CString& text,
                                            BYTE& flags)
{
    BYTE r[20];
    if (!Ask({0x80}, r, 20)) return 0;
    error = r[1];
    version = r[3];
    // These defaults stand when the model name matches none of the series below; the call still
    // succeeds then, with only error and version taken from the reply.
    value = 0;
    p3 = 0;
    text.Empty();
    flags = 0;
    if (Contains(m_strModel, "BJ")) {
        // The bit is masked, not shifted, so p3 is 0 or 2 and has to be tested for nonzero.
        p3 = r[2] & 2;
    } else if (Contains(m_strModel, "BT")) {
        value = r[2] & 1;
        text = CString(reinterpret_cast<const char*>(r + 4), 6);
        flags = r[10];
    } else if (Contains(m_strModel, "BN")) {
        value = r[2] & 1;
        p3 = r[2] & 2;
    }
    return 1;
}

int CCcdBitranProtocol::GetHeadInfo(int& value, BYTE& flags, CString& name, int main)
{
    const BYTE code = (m_nMode == MODE_BPU || !main) ? 0xA0 : 0x90;
    // Split into Send and Read instead of Ask, because the wait has to fall between the two.
    if (!Send({code})) return 0;
    Sleep(kHeadInfoWaitMs);
    BYTE r[20];
    if (!Read(r, 20)) return 0;
    value = r[2];
    flags = r[3];
    // One byte longer than the name field, so a name that fills all 16 bytes still ends in a zero.
    char text[17] = {};
    std::memcpy(text, r + 4, 16);
    name = text;
    // The outputs are already filled here, so a head with an unknown name fails the call but still
    // hands its name back.
    return (Contains(name, "BT") || Contains(name, "BJ") || Contains(name, "BN")) ? 1 : 0;
}

int CCcdBitranProtocol::GetCoolerPower(double& level, int& power, int main)
{
    BYTE r[4];
    if (!Ask({0x81}, r, 4)) return 0;
    // Two decimal digits packed in one byte, counting tenths: 0x47 gives 4.7.
    level = ((r[1] >> 4) * 10 + (r[1] & 0x0F)) * 0.1;
    power = UsesSubCommands(main) ? r[3] : r[2];
    return 1;
}

// ---- exposure ----

int CCcdBitranProtocol::SetReadoutMode(int binXY[2], BYTE mode, int main)
{
    // Binning is sent less one and shares its byte with the mode in the high four bits: binning 2
    // with mode 1 gives 0x11. A horizontal binning above 16 would run into the mode bits.
    return Send({HeadCode(0x11, main), static_cast<BYTE>(((binXY[0] - 1) | (mode * 16)) & 0xFF),
                 static_cast<BYTE>((binXY[1] - 1) & 0xFF)});
}

int CCcdBitranProtocol::SetExposureTime(double seconds, int main)
{
    // Stays 0 for models other than BN, which are not asked for the flag.
    int capability = 0;
    if (Contains(m_strModel, "BN")) GetCapabilityFlag(capability, 1);
    const double t = Codec::LimitExposureTime(m_strModel, capability, seconds, true);
    std::vector<BYTE> block(4);
    block[0] = HeadCode(0x12, main);
    Codec::EncodeExposureTime(t, UsesSubCommands(main), block.data() + 1);
    return Send(block);
}

int CCcdBitranProtocol::AbortExposure(int main) { return Send({HeadCode(0x14, main)}); }

int CCcdBitranProtocol::FinishExposure(int main) { return Send({HeadCode(0x15, main)}); }

// ---- built-in guider ----

int CCcdBitranProtocol::StartGuideCalibration(int xOnly, int option, double tCalibX, double tCalibY,
                                              double senseX, double x, double y, double /*count*/)
{
    const int px = Codec::Truncate(x), py = Codec::Truncate(y);
    // Bit 1 is set for xOnly, bit 2 when option is zero: xOnly with option 0 gives 6.
    const BYTE mode = static_cast<BYTE>((xOnly ? 2 : 0) + (option ? 0 : 4));
    if (!Send({0x33, mode, Codec::Tenths(tCalibX), Codec::Tenths(senseX), Codec::Lo(px), Codec::Hi(px), Codec::Lo(py),
               Codec::Hi(py), xOnly ? Codec::Tenths(tCalibY) : BYTE{0}})) {
        return 0;
    }
    // Set only after the block went out, so a failed start leaves the tracking state as it was.
    m_bTracking = 1;
    return 1;
}

int CCcdBitranProtocol::GetGuideParams(BYTE& calibState, BYTE& calibResult, BYTE& direction, double& ppsRA,
                                       double& ppsDEC, double& backlashRAplus, double& backlashRAminus,
                                       double& backlashDECplus, double& backlashDECminus)
{
    BYTE r[10];
    if (!Ask({0xB1}, r, 10)) return 0;
    calibState = r[1];
    calibResult = r[2];
    direction = r[3];
    // The order here is the order of reply bytes 4 to 9, each a count of tenths; swapping two
    // entries would swap their values without an error.
    double* out[6] = {&ppsRA, &ppsDEC, &backlashRAplus, &backlashRAminus, &backlashDECplus, &backlashDECminus};
    for (int i = 0; i < 6; ++i) *out[i] = r[4 + i] * 0.1;
    return 1;
}

int CCcdBitranProtocol::ReadGuideTable(std::vector<GuideTableEntry>& table)
{
    BYTE r[86];
    if (!Ask({0xB3}, r, 86)) return 0;
    for (int e = 0; e < 14; ++e) {
        // The entries follow a two-byte header, 2 + 14 * 6 = 86 bytes in all; entry 1 starts at
        // byte 8.
        const BYTE* p = r + 2 + 6 * e;
        table.push_back({p[0], p[1] * 0.1, ((p[2] << 8) | p[3]) * 0.1, ((p[4] << 8) | p[5]) * 0.1});
    }
    return 1;
}

int CCcdBitranProtocol::GetGuideTable(BYTE* table)
{
    BYTE r[86];
    if (!Ask({0xB3}, r, 86)) return 0;
    // A null table still runs the query, so the result then only tells whether the guider
    // answered.
    if (table) std::memcpy(table, r + 2, 84);
    return 1;
}
