#include "CcdBitranProtocol.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Sync.h"

namespace {

bool Contains(const CString& text, const char* part) { return text.Find(part) >= 0; }

// Decimal cuts of a time: a value that is a whole number of steps in decimal but falls a hair short of it
// in binary (0.29 x 100 = 28.999...) keeps its step.
constexpr double kCutSlack = 1e-9;
double CutTo(double t, double steps) { return std::trunc(t * steps + kCutSlack) / steps; }

BYTE Lo(int v) { return static_cast<BYTE>(v & 0xFF); }
BYTE Hi(int v) { return static_cast<BYTE>((v >> 8) & 0xFF); }

}  // namespace

CCcdBitranProtocol::~CCcdBitranProtocol() = default;

int CCcdBitranProtocol::Write(const BYTE*, int) { return 0; }
int CCcdBitranProtocol::Read(BYTE*, int) { return 0; }

void CCcdBitranProtocol::PollPause() { Sleep(1); }

int CCcdBitranProtocol::Truncate(double value)
{
    if (!std::isfinite(value)) return 0;
    const double t = std::trunc(value + (value >= 0 ? kCutSlack : -kCutSlack));
    return static_cast<int>(std::clamp(t, -2147483648.0, 2147483647.0));
}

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
    for (int i = 0; i < 20; ++i)
        if (!Send({0x00})) return 0;
    BYTE error = 0, version = 0, flags = 0;
    int value = 0, p3 = 0;
    CString text;
    return GetControllerStatus(error, value, p3, version, text, flags) && error == 0 ? 1 : 0;
}

// ---- queries ----

double CCcdBitranProtocol::DecodeBcdTemperature(BYTE first, BYTE second)
{
    const int tenths = (first >> 4) * 100 + (first & 0x0F) * 10 + (second & 0x0F);
    return (second & 0x80) ? -tenths * 0.1 : tenths * 0.1;
}

int CCcdBitranProtocol::GetTemperature(double& tempC, int main)
{
    BYTE r[4];
    if (!Ask({HeadCode(0x92, main)}, r, 4)) return 0;
    tempC = DecodeBcdTemperature(r[2], r[3]);
    return 1;
}

int CCcdBitranProtocol::GetAmbientTemperature(double& tempC, int main)
{
    BYTE r[4];
    if (!Ask({HeadCode(0x93, main)}, r, 4)) return 0;
    tempC = DecodeBcdTemperature(r[2], r[3]);
    return 1;
}

int CCcdBitranProtocol::GetExposureStatus(BYTE& state, double& remainingSec, int main)
{
    BYTE r[4];
    if (!Ask({HeadCode(0x91, main)}, r, 4)) return 0;
    state = r[1];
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
    value = 0;
    p3 = 0;
    text.Empty();
    flags = 0;
    if (Contains(m_strModel, "BJ")) {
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
    if (!Send({code})) return 0;
    Sleep(kHeadInfoWaitMs);
    BYTE r[20];
    if (!Read(r, 20)) return 0;
    value = r[2];
    flags = r[3];
    char text[17] = {};
    std::memcpy(text, r + 4, 16);
    name = text;
    return (Contains(name, "BT") || Contains(name, "BJ") || Contains(name, "BN")) ? 1 : 0;
}

int CCcdBitranProtocol::GetCoolerPower(double& level, int& power, int main)
{
    BYTE r[4];
    if (!Ask({0x81}, r, 4)) return 0;
    level = ((r[1] >> 4) * 10 + (r[1] & 0x0F)) * 0.1;
    power = UsesSubCommands(main) ? r[3] : r[2];
    return 1;
}

// ---- exposure ----

int CCcdBitranProtocol::SetReadoutMode(int binXY[2], BYTE mode, int main)
{
    return Send({HeadCode(0x11, main), static_cast<BYTE>(((binXY[0] - 1) | (mode * 16)) & 0xFF),
                 static_cast<BYTE>((binXY[1] - 1) & 0xFF)});
}

void CCcdBitranProtocol::EncodeRect(const RECT& rect, BYTE out[8])
{
    const int v[4] = {rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top};
    for (int i = 0; i < 4; ++i) {
        out[2 * i] = Lo(v[i]);
        out[2 * i + 1] = Hi(v[i]);
    }
}

double CCcdBitranProtocol::LimitExposureTime(const CString& model, int capabilityFlag, double t, bool nil)
{
    if (Contains(model, "BJ-42")) {
        t = std::clamp(t, 0.03, 3600.0);
        return t >= 1.0 ? CutTo(t, 10) : CutTo(t, 100);
    }
    if (Contains(model, "BJ")) {
        if (t >= 3600.0) return 3600.0;
        if (t >= 1.0) return CutTo(t, 10);
        if (t >= 0.01) return CutTo(t, 100);
        if (t < 0.002) return 0.001;
        if (t < 0.004) return 0.002;
        if (t < 0.008) return 0.004;
        return 0.008;
    }
    if (Contains(model, "BT")) return std::clamp(t, 0.05, 6500.0);
    if (nil && Contains(model, "BN")) {
        t = std::max(t, capabilityFlag ? 0.1 : 0.03);
        return std::min(t, 6500.0);
    }
    return t;
}

void CCcdBitranProtocol::EncodeExposureTime(double seconds, int subSet, BYTE out[3])
{
    const double u = subSet ? 10.0 * seconds : seconds;
    const int n = Truncate(u) & 0xFFFF;
    const int f = Truncate(100.0 * (u - n));
    out[0] = Lo(n);
    out[1] = Hi(n);
    out[2] = static_cast<BYTE>(f & 0xFF);
}

int CCcdBitranProtocol::SetExposureTime(double seconds, int main)
{
    int capability = 0;
    if (Contains(m_strModel, "BN")) GetCapabilityFlag(capability, 1);
    const double t = LimitExposureTime(m_strModel, capability, seconds, true);
    std::vector<BYTE> block(4);
    block[0] = HeadCode(0x12, main);
    EncodeExposureTime(t, UsesSubCommands(main), block.data() + 1);
    return Send(block);
}

int CCcdBitranProtocol::AbortExposure(int main) { return Send({HeadCode(0x14, main)}); }

int CCcdBitranProtocol::FinishExposure(int main) { return Send({HeadCode(0x15, main)}); }

// ---- built-in guider ----

std::vector<BYTE> CCcdBitranProtocol::GuideParamsBlock(double senseX, double senseY, BYTE range, BYTE retry,
                                                       double aggressiveX, double aggressiveY)
{
    return {0x30,
            static_cast<BYTE>(Truncate(senseX * 10) & 0xFF),
            static_cast<BYTE>(Truncate(senseY * 10) & 0xFF),
            range,
            retry,
            static_cast<BYTE>(Truncate(std::min(aggressiveX, aggressiveY) * 10) & 0xFF),
            0x11,
            0,
            0,
            0,
            0};
}

std::vector<BYTE> CCcdBitranProtocol::GuideCalibrationBlock(BYTE direction, const double d[6])
{
    std::vector<BYTE> block = {0x31, direction};
    for (int i = 0; i < 6; ++i) block.push_back(static_cast<BYTE>(Truncate(d[i] * 10) & 0xFF));
    block.push_back(0);
    return block;
}

int CCcdBitranProtocol::StartGuideCalibration(int xOnly, int option, double tCalibX, double tCalibY,
                                              double senseX, double x, double y, double /*count*/)
{
    const int px = Truncate(x), py = Truncate(y);
    const BYTE mode = static_cast<BYTE>((xOnly ? 2 : 0) + (option ? 0 : 4));
    if (!Send({0x33, mode, static_cast<BYTE>(Truncate(tCalibX * 10) & 0xFF),
               static_cast<BYTE>(Truncate(senseX * 10) & 0xFF), Lo(px), Hi(px), Lo(py), Hi(py),
               static_cast<BYTE>(xOnly ? Truncate(tCalibY * 10) & 0xFF : 0)})) {
        return 0;
    }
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
    double* out[6] = {&ppsRA, &ppsDEC, &backlashRAplus, &backlashRAminus, &backlashDECplus, &backlashDECminus};
    for (int i = 0; i < 6; ++i) *out[i] = r[4 + i] * 0.1;
    return 1;
}

int CCcdBitranProtocol::ReadGuideTable(std::vector<GuideTableEntry>& table)
{
    BYTE r[86];
    if (!Ask({0xB3}, r, 86)) return 0;
    for (int e = 0; e < 14; ++e) {
        const BYTE* p = r + 2 + 6 * e;
        table.push_back({p[0], p[1] * 0.1, ((p[2] << 8) | p[3]) * 0.1, ((p[4] << 8) | p[5]) * 0.1});
    }
    return 1;
}

int CCcdBitranProtocol::GetGuideTable(BYTE* table)
{
    BYTE r[86];
    if (!Ask({0xB3}, r, 86)) return 0;
    if (table) std::memcpy(table, r + 2, 84);
    return 1;
}
