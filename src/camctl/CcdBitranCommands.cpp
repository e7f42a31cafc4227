/*
 * Builds the command blocks for cooler power, windows, exposure start and the guider, and passes
 * them to the channel's Send and Ask, whose failure comes back to the caller as 0. Two members
 * carry state between calls: m_bTracking, which IsTracking reports, and m_Guide, which holds both
 * the guide settings and the latest track result. GetGuideStar answers from that record alone, so
 * GetTrackResult has to run first for fresh values.
 */
#include "CcdBitranCommands.h"

#include "CcdBitranCodec.h"
#include "FwClock.h"
#include "FwTrace.h"

namespace {

using Codec = CCcdBitranCodec;

}  // namespace

CCcdBitranCommands::~CCcdBitranCommands() = default;

// ---- exposure ----

int CCcdBitranCommands::SetCoolerPower(int power, int main)
{
    // The power travels as one byte; a value outside it is refused here, since the cast would turn
    // 256 into 0.
    if (power < 0 || power > 255) return 0;
    return Send({HeadCode(0x17, main), static_cast<BYTE>(power), 0});
}

int CCcdBitranCommands::SetSubArray(RECT rect, int main)
{
    if (!IsOpen()) return 0;
    // The sub command set gets no sub-array block; success is returned so that callers need not
    // treat this chip separately.
    if (UsesSubCommands(main)) return 1;
    std::vector<BYTE> block(9);
    block[0] = 0x10;
    Codec::EncodeRect(rect, block.data() + 1);
    return Send(block);
}

int CCcdBitranCommands::SetReadWindow(RECT rect, int main)
{
    std::vector<BYTE> block(9);
    block[0] = HeadCode(0x16, main);
    Codec::EncodeRect(rect, block.data() + 1);
    return Send(block);
}

// Sends the start command, then polls the head's status until the exposure runs, a query fails or
// kStartWaitMs has passed. The call therefore blocks for the whole preparation.
int CCcdBitranCommands::StartExposure(BYTE dark, int main, int /*flag*/)
{
    if (!Send({HeadCode(0x13, main), dark})) return 0;
    // The start wait: the head reports a state above 1 once the exposure proper runs. A head that never
    // gets there is stopped again, so it is not left half-started.
    const BYTE status = HeadCode(0x91, main);
    const std::int64_t deadline = AfxTickCount64() + kStartWaitMs;
    for (;;) {
        BYTE r[4];
        if (!Ask({status, 0}, r, 4)) return 0;
        // The first reply byte must repeat the status code; any other reply is not read as a state
        // and the poll goes on.
        if (r[0] == status && r[1] > 1) return 1;
        // Checked after the query, so a head that became ready during the last pause still counts
        // as started.
        if (AfxTickCount64() >= deadline) {
            TRACE("CCcdBitranCommands::StartExposure(): no start after %d ms\n", kStartWaitMs);
            StopUnstartedExposure(main);
            return 0;
        }
        PollPause();
    }
}

// ---- built-in guider ----

int CCcdBitranCommands::SetGuideParams(double senseX, double senseY, BYTE range, BYTE retry, double aggressiveX,
                                       double aggressiveY, RECT /*area*/)
{
    return Send(Codec::GuideParamsBlock(senseX, senseY, range, retry, aggressiveX, aggressiveY));
}

int CCcdBitranCommands::SetGuideCalibration(BYTE direction, double d1, double d2, double d3, double d4, double d5,
                                            double d6)
{
    const double d[6] = {d1, d2, d3, d4, d5, d6};
    return Send(Codec::GuideCalibrationBlock(direction, d));
}

int CCcdBitranCommands::StartTracking(BYTE binX, int /*binY*/, double exposure, double /*factor*/, BYTE threshold,
                                      int dark, int needDark, int /*keepShutter*/)
{
    // Tracking needs a head besides the main one. The exposure is sent in tenths of a second, so
    // anything under 0.1 would go out as 0.
    if (m_nMode == MODE_MAIN || exposure < 0.1) return 0;
    // Bit 0 is dark, bit 1 is needDark, so both together give 3. The binning below is sent less
    // one: 1 goes out as 0.
    const BYTE darkBits = static_cast<BYTE>((dark ? 1 : 0) + (needDark ? 2 : 0));
    if (!Send({0x32, static_cast<BYTE>((binX - 1) & 0xFF), Codec::Tenths(exposure), threshold, darkBits})) return 0;
    m_bTracking = 1;
    return 1;
}

int CCcdBitranCommands::AbortTracking()
{
    m_bTracking = 0;
    return AbortExposure(0);
}

int CCcdBitranCommands::FinishTracking()
{
    m_bTracking = 0;
    return FinishExposure(0);
}

void CCcdBitranCommands::StoreTrackResult(const BYTE* r)
{
    m_Guide.GuideState = r[1];
    m_Guide.GuideResult = r[2];
    // Coordinates arrive high byte first, the reverse of the order used for sending: 1, 44 is 300.
    m_Guide.CoordX = (r[3] << 8) | r[4];
    m_Guide.CoordY = (r[5] << 8) | r[6];
    m_Guide.CountPercent = r[7];
    // Scales the percentage to a 16-bit range: 50 gives 32768.
    m_Guide.Count = r[7] * 655.36;
}

int CCcdBitranCommands::GetTrackResult(BYTE& result)
{
    BYTE r[8];
    // When the query fails, m_Guide keeps the previous result and the caller's value stays
    // untouched.
    if (!Ask({0xB2}, r, 8)) return 0;
    result = r[1];
    StoreTrackResult(r);
    return 1;
}

int CCcdBitranCommands::GetGuideStar(BYTE& guideState, BYTE& guideResult, double& x, double& y, int& countPercent,
                                     double& count, CVelImage* /*image*/)
{
    guideState = m_Guide.GuideState;
    guideResult = m_Guide.GuideResult;
    x = m_Guide.CoordX;
    y = m_Guide.CoordY;
    countPercent = m_Guide.CountPercent;
    count = m_Guide.Count;
    return 1;
}

int CCcdBitranCommands::GetGuideStatus(BYTE& state, double& x, double& y, int& n, BYTE& flag)
{
    BYTE r[8];
    if (!Ask({0xB0}, r, 8)) return 0;
    state = r[1];
    // Offsets are signed tenths: 0xF6 is -10, so -1.0. Without the signed cast it would read as
    // 24.6.
    x = static_cast<signed char>(r[2]) * 0.1;
    y = static_cast<signed char>(r[3]) * 0.1;
    n = r[4];
    flag = r[5];
    return 1;
}

// Sends parameters, calibration and start command in that order and stops at the first failure.
// The settings are stored before anything is sent, so they stay in m_Guide even when the start
// fails; m_bTracking is set only after all three went out.
int CCcdBitranCommands::StartAutoGuide(CCcdAutoGuide& settings)
{
    m_Guide = settings;
    if (!SetGuideParams(settings.SenseX, settings.SenseY, static_cast<BYTE>(settings.Range),
                        static_cast<BYTE>(settings.Retry), settings.AggressiveX, settings.AggressiveY, RECT{})) {
        return 0;
    }
    if (!SetGuideCalibration(settings.CameraDirection, settings.PpsRAplus, settings.PpsDECplus,
                             settings.BacklashRAplus * settings.BacklashAggressiveX,
                             settings.BacklashRAminus * settings.BacklashAggressiveX,
                             settings.BacklashDECplus * settings.BacklashAggressiveY,
                             settings.BacklashDECminus * settings.BacklashAggressiveY)) {
        return 0;
    }
    const int x = Codec::Truncate(settings.CoordX), y = Codec::Truncate(settings.CoordY);
    if (!Send({0x33, 1, 10, Codec::Tenths(settings.SenseX), Codec::Lo(x), Codec::Hi(x), Codec::Lo(y), Codec::Hi(y),
               0}))
        return 0;
    m_bTracking = 1;
    return 1;
}

int CCcdBitranCommands::SuspendGuiding(int main)
{
    const int ok = Send({0x34, 1});
    // A successful suspend leaves m_bTracking set, so IsTracking still reports 1 during the pause.
    if (!ok && main) m_bTracking = 0;
    return ok;
}

int CCcdBitranCommands::ResumeGuiding(int /*main*/) { return Send({0x34, 2}); }

int CCcdBitranCommands::StopGuiding()
{
    // Cleared before sending, so tracking counts as ended even if the command fails.
    m_bTracking = 0;
    return Send({0x34, 0});
}

int CCcdBitranCommands::SetAutoGuideSettings(CCcdAutoGuide& settings)
{
    if (!SetGuideParams(settings.SenseX, settings.SenseY, static_cast<BYTE>(settings.Range),
                        static_cast<BYTE>(settings.Retry), settings.AggressiveX, settings.AggressiveY, RECT{})) {
        return 0;
    }
    // Stored only once the parameters went out, unlike in StartAutoGuide; the whole record is
    // replaced, including the last track result.
    m_Guide = settings;
    return 1;
}

int CCcdBitranCommands::GetAutoGuideSettings(CCcdAutoGuide& settings)
{
    settings = m_Guide;
    return 1;
}
