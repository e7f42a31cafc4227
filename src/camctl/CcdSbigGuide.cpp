// SBIG camera: filter wheels, guide relays, the AO unit, guide-chip exposures and the guide settings the
// camera keeps.
#include <algorithm>
#include <cmath>

#include "CcdSbig.h"
#include "DecimalSteps.h"
#include "CcdSbigLock.h"
#include "FwClock.h"
#include "Sync.h"
#include "VelImage.h"

namespace {

// Wheel types of the settings dialog and the wheel models they select.
struct WheelType {
    int type;
    std::uint16_t model;
};
// Searched in both directions. CFWSEL_CFW2 has no entry, because it is chosen by detection and not
// by a dialog type.
constexpr WheelType kWheelTypes[] = {
    {1, CFWSEL_CFW5}, {2, CFWSEL_CFW6A}, {3, CFWSEL_CFW8}, {4, CFWSEL_CFW402}, {5, CFWSEL_CFW9},
};

constexpr double kRelayStarPixelsPerSecond = 3.0;  // pseudo star drift per second of relay
// A change of 2047 units, from the centre 2048 to 4095, shifts the star by 15 pixels.
constexpr double kTiltStarPixels = 30.0 / 4094.0;  // pseudo star shift per AO deflection unit

// The relay fields are 16 bits wide, so the upper bound is 655.35 s; 1.5 s gives 150.
std::uint16_t RelayHundredths(double seconds)
{
    return static_cast<std::uint16_t>(camctl::WholeSteps(seconds, 100.0, 0.0, 65535.0));
}

}  // namespace

// ---- filter wheel ----

int CCcdSbig::SetFilterWheelType(int type)
{
    CDriverLock lock(this);
    // A type without a table entry leaves the model unknown. Position calls then refuse to work,
    // and InitFilterWheel detects the wheel if it serves as the shutter.
    m_nWheelModel = CFWSEL_UNKNOWN;
    for (const WheelType& w : kWheelTypes)
        if (w.type == type) m_nWheelModel = w.model;
    return 1;
}

int CCcdSbig::GetFilterWheelType()
{
    CDriverLock lock(this);
    for (const WheelType& w : kWheelTypes)
        if (w.model == m_nWheelModel) return w.type;
    // Also the answer for a detected CFWSEL_CFW2, which has no dialog type.
    return 0;
}

int CCcdSbig::GetFilterWheelModel(int& value)
{
    CDriverLock lock(this);
    // This is the slot last accepted by SetFilterPosition, remembered here without asking the
    // wheel.
    value = m_nFilterPosition;
    return 1;
}

int CCcdSbig::GetFilterCount()
{
    CDriverLock lock(this);
    // The result is the wheel-shutter flag, not a number of slots.
    return m_bWheelShutter;
}

int CCcdSbig::QueryWheel(std::uint16_t model, CfwResults& out)
{
    CfwParams p{model, CFWC_QUERY, 0, 0};
    out = CfwResults{};
    // A wheel that does not answer leaves the cleared record: status 0, no error.
    Retried(CC_CFW, &p, &out);
    // Only an error code in the record counts as failure, so callers must look at the status to
    // learn whether the wheel is idle.
    return out.cfwError == CFWE_NONE;
}

int CCcdSbig::GetFilterPosition(short& status)
{
    CDriverLock lock(this);
    if (!Enter() || m_nWheelModel == CFWSEL_UNKNOWN) return 0;
    CfwResults r;
    if (!QueryWheel(static_cast<std::uint16_t>(m_nWheelModel), r)) {
        ReportWheelError();
        return 0;
    }
    // Hands out the wheel's status, not its slot.
    status = static_cast<short>(r.cfwStatus);
    return 1;
}

// Returns as soon as the wheel accepts the move, not when it arrives; WaitWheel does the waiting.
// A negative slot is sent as 0 but remembered as given.
int CCcdSbig::SetFilterPosition(int slot)
{
    CDriverLock lock(this);
    if (!Enter() || m_nWheelModel == CFWSEL_UNKNOWN) return 0;
    CfwParams p{static_cast<std::uint16_t>(m_nWheelModel), CFWC_GOTO, static_cast<std::uint32_t>(std::max(slot, 0)), 0};
    CfwResults r{};
    // Only a move the wheel accepted counts: a failed move leaves the position as it was.
    if (Retried(CC_CFW, &p, &r) && r.cfwError == CFWE_NONE) {
        m_nFilterPosition = slot;
        return 1;
    }
    ReportWheelError();
    return 0;
}

int CCcdSbig::WaitWheel(int& status, int& position)
{
    const std::int64_t start = AfxTickCount64();
    for (;;) {
        CfwResults r;
        if (!QueryWheel(static_cast<std::uint16_t>(m_nWheelModel), r)) {
            ReportWheelError();
            return 0;
        }
        status = r.cfwStatus;
        position = r.cfwPosition;
        // Running out of time also returns 1, with the status still busy, so a caller that needs
        // the wheel at rest must check the status.
        if (status != CFWS_BUSY || AfxTickCount64() - start > kWheelWaitMs) return 1;
        Sleep(kWheelPollMs);
    }
}

// Besides success, reports through moved whether the wheel was seen busy. A wheel already at the
// slot can be idle at the first poll, which gives success with moved 0.
int CCcdSbig::GoAndWait(std::uint16_t model, int slot, int& moved)
{
    moved = 0;
    CfwParams p{model, CFWC_GOTO, static_cast<std::uint32_t>(slot), 0};
    CfwResults r{};
    if (!Retried(CC_CFW, &p, &r) || r.cfwError != CFWE_NONE) return 0;
    const std::int64_t start = AfxTickCount64();
    for (;;) {
        // The result is ignored on purpose of the loop: only idle or the time limit ends the wait,
        // not an error in one reply.
        QueryWheel(model, r);
        if (r.cfwStatus == CFWS_BUSY) moved = 1;
        if (r.cfwStatus == CFWS_IDLE) return 1;
        // A wheel that never reports idle ends the step as failed.
        if (AfxTickCount64() - start > kWheelWaitMs) return 0;
        Sleep(kGoAndWaitPollMs);
    }
}

// Tells the models apart by whether a CFW2 command turns the wheel. No motion to slot 2 may just
// mean it was there already, so slot 1 is tried before settling on CFWSEL_CFW5.
void CCcdSbig::DetectWheel()
{
    int moved = 0;
    if (!GoAndWait(CFWSEL_CFW2, 2, moved)) {
        m_nWheelModel = CFWSEL_CFW5;
    } else if (moved) {
        m_nWheelModel = CFWSEL_CFW2;
    } else {
        // The call must come first in the condition, since it resets and then sets moved.
        m_nWheelModel = GoAndWait(CFWSEL_CFW2, 1, moved) && moved ? CFWSEL_CFW2 : CFWSEL_CFW5;
    }
}

int CCcdSbig::InitFilterWheel(int slot)
{
    CDriverLock lock(this);
    if (!Enter()) return 0;
    int target = slot;
    if (m_nWheelModel == CFWSEL_UNKNOWN) {
        if (!m_bWheelShutter) return 0;
        DetectWheel();
        // After detection the requested slot is dropped and the wheel goes to slot 1.
        target = 1;
    }
    const auto model = static_cast<std::uint16_t>(m_nWheelModel);
    int moved = 0;
    bool present = false;
    // The wheel counts as present only if it was seen turning. It cannot stand at slots 2 and 1 at
    // once, so one of the two moves should show motion.
    if (GoAndWait(model, 2, moved)) present = moved || (GoAndWait(model, 1, moved) && moved);
    if (present) {
        // Gives up this level before the final move, which takes the lock itself. The outcome of
        // that move does not change the result.
        lock.Release();
        SetFilterPosition(target);
        return 1;
    }
    // Without a proven wheel, slot 1 is still requested under both models. The order leaves
    // CFWSEL_CFW2 selected, and the call reports failure either way.
    if (m_bWheelShutter) {
        m_nWheelModel = CFWSEL_CFW5;
        SetFilterPosition(1);
        m_nWheelModel = CFWSEL_CFW2;
        SetFilterPosition(1);
    }
    ReportWheelError();
    return 0;
}

int CCcdSbig::AfterAbort()
{
    CDriverLock lock(this);
    if (!Enter()) return 0;
    // A restore position of -1 means no dark frame has moved the wheel, so there is nothing to
    // undo.
    if (!m_bWheelShutter || m_nRestorePosition == -1) return 1;
    if (!SetFilterPosition(m_nRestorePosition)) return 0;
    int status = 0, position = 0;
    if (!WaitWheel(status, position)) return 0;
    // Forgotten only after the move and the wait succeeded, so a failed return is tried again at
    // the next call.
    m_nRestorePosition = -1;
    return 1;
}

// ---- relays and AO ----

int CCcdSbig::ActivateRelay(double xPlus, double xMinus, double yPlus, double yMinus)
{
    CDriverLock lock(this);
    if (!Enter()) return 0;
    ActivateRelayParams p{RelayHundredths(xPlus), RelayHundredths(xMinus), RelayHundredths(yPlus),
                          RelayHundredths(yMinus)};
    if (!CloseOnFailure(Retried(CC_ACTIVATE_RELAY, &p, nullptr))) return 0;
    // The simulated star follows the net time on each axis: 2 s plus and 0.5 s minus move it 4.5
    // pixels.
    MovePseudoStar((xPlus - xMinus) * kRelayStarPixelsPerSecond, (yPlus - yMinus) * kRelayStarPixelsPerSecond);
    return 1;
}

WORD CCcdSbig::GetRelayStatus()
{
    CDriverLock lock(this);
    // Failure also returns 0, so the caller cannot tell it from a status word of 0.
    if (!Enter()) return 0;
    QueryCommandStatusParams p{CC_ACTIVATE_RELAY};
    QueryCommandStatusResults r{};
    if (!CloseOnFailure(Retried(CC_QUERY_COMMAND_STATUS, &p, &r))) return 0;
    return r.status;
}

int CCcdSbig::AOTipTilt(int x, int y)
{
    CDriverLock lock(this);
    if (!Enter() || !m_nAOInstalled) return 0;
    // The deflection has 12 bits, with 2048 as the centre of each axis.
    if (x < 0 || x > 4095 || y < 0 || y > 4095) {
        CString text;
        text.Format("AO Tip Tilt out of range: X = %d, Y = %d", x, y);
        Report(text);
        return 0;
    }
    AOTipTiltParams p{static_cast<std::uint16_t>(x), static_cast<std::uint16_t>(y)};
    if (!Single(CC_AO_TIP_TILT, &p, nullptr)) return 0;

    const bool reload = m_pPseudoStar && x == 2048 && y == 2048;
    // Centring both axes reloads the star image instead of shifting it. Resetting the old tilt
    // first makes both shifts below 0.
    if (reload) m_nPseudoTiltX = m_nPseudoTiltY = 2048;
    const double dx = (x - m_nPseudoTiltX) * kTiltStarPixels;
    const double dy = (y - m_nPseudoTiltY) * kTiltStarPixels;
    if (m_pPseudoStar) {
        m_nPseudoTiltX = x;
        m_nPseudoTiltY = y;
    }
    // Recorded only after the unit took the command, so the settings keep the last tilt that was
    // sent successfully.
    m_Guide.TiltX = x;
    m_Guide.TiltY = y;
    // The shifts were worked out under the lock; the star functions run after this level is given
    // up.
    lock.Release();

    if (reload) ReloadPseudoStar();
    MovePseudoStar(dx, 0.0);
    MovePseudoStar(0.0, dy);
    return 1;
}

int CCcdSbig::AODelay(double seconds)
{
    CDriverLock lock(this);
    if (!Enter()) return 0;
    // The delay is sent in microseconds: 0.25 s gives 250000.
    AODelayParams p{static_cast<std::uint32_t>(camctl::WholeSteps(seconds, 1000000.0, 0.0, 4294967295.0))};
    return Retried(CC_AO_DELAY, &p, nullptr);
}

// ---- guide-chip exposures ----

int CCcdSbig::StartTracking(BYTE binX, int binY, double exposure, double factor, BYTE threshold, int dark,
                            int needDark, int keepShutter)
{
    {
        CDriverLock lock(this);
        m_Guide.BinningX = binX;
        m_Guide.BinningY = binY;
        m_Guide.ExpTime = exposure;
        m_dGuideTimeFactor = factor;
        m_Guide.Threshold = threshold;
        m_Guide.DarkFrame = dark;
        m_Guide.NeedDark = needDark;
        // Must be set before StartExposure, which then picks the guide time, its factor and the
        // guide flag. It stays set if the start fails.
        m_bTracking = 1;
    }
    return StartExposure(dark ? 1 : 0, 0, keepShutter);
}

int CCcdSbig::AbortTracking()
{
    CDriverLock lock(this);
    m_bTracking = 0;
    return AbortExposure(0);
}

int CCcdSbig::EndTracking()
{
    CDriverLock lock(this);
    // Belongs before FinishTracking: the guide flag of the end command depends on m_bTracking
    // unless GuideState is 1.
    return EndExposure(0);
}

int CCcdSbig::FinishTracking()
{
    CDriverLock lock(this);
    // Sends nothing to the camera; it only returns guide-side requests to the ordinary exposure
    // settings, unless GuideState is 1.
    m_bTracking = 0;
    return 1;
}

int CCcdSbig::GetTrackResult(BYTE& state)
{
    CDriverLock lock(this);
    BYTE status = 0;
    // The status starts at 0 and the result is ignored, so a failed query shows up as state 0.
    GetExposureStatus(status, m_dGuideExpLength, 0);
    // States 1 and 2 become 1, state 5 becomes 2, and anything else becomes 0.
    state = (status == 1 || status == 2) ? 1 : status == 5 ? 2 : 0;
    return 1;
}

// Takes the brightest pixel as the star, so the position is a whole pixel, not a centroid. Only
// single-plane images are accepted.
int CCcdSbig::GetGuideStar(BYTE& /*a*/, BYTE& /*b*/, double& x, double& y, int& percent, double& peak,
                           CVelImage* image)
{
    CDriverLock lock(this);
    if (!image || image->GetPlanes() != 1) return 0;
    image->CalcMinMax();
    int mx = 0, my = 0;
    const double max = image->GetMaxPixel(0, mx, my);
    x = mx;
    y = my;
    peak = max;
    // Share of the 16-bit range, cut to a whole number: 32768 gives 50, and 65535 gives 99.
    percent = static_cast<int>(static_cast<long long>(std::trunc(max)) * 100 / 65536);
    return 1;
}

// ---- guide settings ----

int CCcdSbig::SetGuideParams(double senseX, double senseY, BYTE range, BYTE retry, double aggressiveX,
                             double aggressiveY, RECT area)
{
    CDriverLock lock(this);
    m_Guide.SenseX = senseX;
    m_Guide.SenseY = senseY;
    m_Guide.Range = range;
    m_Guide.Retry = retry;
    m_Guide.AggressiveX = aggressiveX;
    m_Guide.AggressiveY = aggressiveY;
    m_Guide.ReadRect = CRect(area);
    return 1;
}

int CCcdSbig::SetGuideArea(WORD x, WORD y, WORD refX, WORD refY, WORD percent, WORD, WORD, WORD, WORD)
{
    CDriverLock lock(this);
    m_Guide.CoordX = x;
    m_Guide.CoordY = y;
    m_Guide.RefX = refX;
    m_Guide.RefY = refY;
    m_Guide.CountPercent = percent;
    return 1;
}

// Unlike SetGuideArea, leaves the reference point as it was.
int CCcdSbig::SetGuideAreaShort(WORD x, WORD y, WORD percent, WORD, WORD)
{
    CDriverLock lock(this);
    m_Guide.CoordX = x;
    m_Guide.CoordY = y;
    m_Guide.CountPercent = percent;
    return 1;
}

int CCcdSbig::SetGuideByteA(int value)
{
    CDriverLock lock(this);
    // Only the low byte is kept. The value 1 matters beyond this record, since it makes guide-side
    // requests use the guide settings.
    m_Guide.GuideState = static_cast<BYTE>(value & 0xFF);
    return 1;
}

int CCcdSbig::SetGuideByteB(int value)
{
    CDriverLock lock(this);
    m_Guide.GuideResult = static_cast<BYTE>(value & 0xFF);
    return 1;
}

int CCcdSbig::GetGuideStatus(BYTE& state, double& x, double& y, int& percent, BYTE& result)
{
    CDriverLock lock(this);
    state = m_Guide.GuideState;
    x = m_Guide.CoordX;
    y = m_Guide.CoordY;
    percent = m_Guide.CountPercent;
    result = m_Guide.GuideResult;
    return 1;
}

int CCcdSbig::SetAutoGuideSettings(CCcdAutoGuide& settings)
{
    CDriverLock lock(this);
    // Replaces the whole record, including GuideState and the last tilt, not just the user's
    // settings.
    m_Guide = settings;
    return 1;
}

int CCcdSbig::GetAutoGuideSettings(CCcdAutoGuide& settings)
{
    CDriverLock lock(this);
    settings = m_Guide;
    return 1;
}

int CCcdSbig::StartAutoGuide(CCcdAutoGuide& settings)
{
    CDriverLock lock(this);
    m_Guide = settings;
    // Has to follow the copy, which brings along the caller's own GuideState.
    m_Guide.GuideState = 1;
    return 1;
}

int CCcdSbig::SuspendGuiding(int /*main*/)
{
    CDriverLock lock(this);
    if (!m_bOpen) return 0;
    // Aborts while GuideState still has its old value; its result does not stop the change to 3.
    AbortExposure(0);
    m_Guide.GuideState = 3;
    return 1;
}

int CCcdSbig::ResumeGuiding(int /*main*/)
{
    CDriverLock lock(this);
    if (!m_bOpen) return 0;
    // Only marks guiding as active; no exposure is started here.
    m_Guide.GuideState = 1;
    return 1;
}

int CCcdSbig::StopGuiding()
{
    CDriverLock lock(this);
    if (!m_bOpen) return 0;
    // Unlike SuspendGuiding, leaves a running exposure alone, and m_bTracking keeps its value.
    m_Guide.GuideState = 2;
    return 1;
}
