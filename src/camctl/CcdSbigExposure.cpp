// SBIG camera: exposure, read-out, shutter, fan and cooling.
#include <algorithm>
#include <cmath>

#include "CcdSbig.h"
#include "DecimalSteps.h"
#include "CcdSbigLock.h"
#include "CcdSbigTemperature.h"
#include "FwClock.h"
#include "Sync.h"

namespace {

// Exposure state of the device interface from a chip's two status bits.
constexpr BYTE kStateOfBits[4] = {0, 1, 2, 5};

// The bounds passed, 0 and 4294967295, are those of the 32-bit result, so the cast has room for
// them; 2.5 s gives 250 steps.
std::uint32_t Hundredths(double seconds)
{
    return static_cast<std::uint32_t>(camctl::WholeSteps(seconds, 100.0, 0.0, 4294967295.0));
}

// Resets the read progress when a read ends, whichever way it ends.
class CReadProgress {
public:
    CReadProgress(std::atomic<int>& total, std::atomic<int>& done, int rows) : m_total(total), m_done(done)
    {
        m_total = rows;
        m_done = 0;
    }
    ~CReadProgress()
    {
        m_total = 0;
        m_done = 0;
    }
    // Not copyable: the destructor of a copy would clear the counters while the read is still
    // running.
    CReadProgress(const CReadProgress&) = delete;
    CReadProgress& operator=(const CReadProgress&) = delete;

private:
    // Both refer to counters owned by the camera, which must outlive this object. Each is atomic
    // by itself, but the pair is not updated in one step.
    std::atomic<int>& m_total;
    std::atomic<int>& m_done;
};

}  // namespace

// Selects the guide settings over the ordinary exposure settings. A request for the guide side
// made outside tracking and guiding still uses m_Exposure.
int CCcdSbig::IsGuideExposure(int main) const { return !main && (m_bTracking || m_Guide.GuideState == 1); }

// On a single-chip camera both values of main address chip 0; otherwise the guide side is chip 1.
std::uint16_t CCcdSbig::CcdValue(int main) const { return m_bSingleChip || main ? 0 : 1; }

int CCcdSbig::Binning(int main, int& binY) const
{
    const bool guide = IsGuideExposure(main);
    // Never below 1: the read-out code subtracts 1 from the result to get a mode, and DumpLines
    // divides by binY.
    binY = std::max(1, guide ? m_Guide.BinningY : m_Exposure.m_nBinningY);
    return std::max(1, guide ? m_Guide.BinningX : m_Exposure.m_nBinningX);
}

// ---- exposure ----

int CCcdSbig::SetReadoutMode(int binXY[2], BYTE /*mode*/, int /*main*/)
{
    CDriverLock lock(this);
    if (!m_bOpen) return 0;
    // Only stored here; Binning hands the values to the read-out commands later. Both chips share
    // them except during guide exposures.
    m_Exposure.m_nBinningX = binXY[0];
    m_Exposure.m_nBinningY = binXY[1];
    return 1;
}

int CCcdSbig::SetExposureTime(double seconds, int /*main*/)
{
    CDriverLock lock(this);
    if (!m_bOpen) return 0;
    // Takes effect at the next StartExposure, but GetExposureStatus also counts down from this
    // value.
    m_Exposure.m_dExpTime = seconds;
    return 1;
}

int CCcdSbig::StartExposure(BYTE dark, int main, int keepShutter)
{
    CDriverLock lock(this);
    if (!Enter()) return 0;
    if (m_bWheelShutter && dark == 1) {
        // The filter wheel is the shutter: a dark frame is taken only behind the opaque slot.
        m_nRestorePosition = m_nWheelModel == CFWSEL_CFW2 ? 1 : m_nFilterPosition;
        // The lock is already held and is taken again inside, so it has to allow nested levels.
        // The slot to return to was noted first, and AfterAbort uses it after the read-out.
        if (!SetFilterPosition(kDarkSlot)) return 0;
        int status = 0, position = 0;
        if (!WaitWheel(status, position)) return 0;
        // WaitWheel also returns 1 when its time runs out, so a wheel that is still busy is caught
        // here. A reported position of 0 is accepted as well as the dark slot.
        if (status != CFWS_IDLE || (position != 0 && position != kDarkSlot)) {
            ReportWheelError();
            return 0;
        }
    }

    const int guide = IsGuideExposure(main);
    StartExposureParams p{};
    p.ccd = CcdValue(main);
    // The flag goes only with a separate guide chip; EndExposure adds it by the same test.
    if (guide && !m_bSingleChip) p.ccd |= START_EXPOSURE_GUIDE_FLAG;
    // Guide time is scaled: 2 s with a factor of 0.5 is sent as 100 hundredths.
    const double seconds = guide ? m_Guide.ExpTime * m_dGuideTimeFactor : m_Exposure.m_dExpTime;
    p.exposureTime = Hundredths(seconds);
    p.abgState = 0;
    // The shutter is left alone when the wheel does its work, when a guide request asks for that,
    // or when a two-chip camera is already exposing its main chip. Moving it in that last case
    // would disturb the running image.
    if (m_bWheelShutter || (!main && (keepShutter || (!m_bSingleChip && m_bImagingRunning))))
        p.openShutter = SC_LEAVE_SHUTTER;
    else
        p.openShutter = dark == 1 ? SC_CLOSE_SHUTTER : SC_OPEN_SHUTTER;
    if (!CloseOnFailure(Retried(CC_START_EXPOSURE, &p, nullptr))) return 0;

    // Start times and the running flag are set only after the command succeeded, so a failed start
    // leaves the previous bookkeeping untouched.
    if (main) {
        m_dImagingExpLength = m_Exposure.m_dExpTime;
        m_dwImagingExpStart = GetTickCount();
        m_bImagingRunning = 1;
    } else {
        m_dwGuideExpStart = GetTickCount();
        m_dGuideExpLength = seconds;
    }
    return 1;
}

int CCcdSbig::EndExposure(int main)
{
    CDriverLock lock(this);
    if (!Enter()) return 0;
    EndExposureParams p{CcdValue(main)};
    if (IsGuideExposure(main) && !m_bSingleChip) p.ccd |= START_EXPOSURE_GUIDE_FLAG;
    // Cleared before the command is sent, so even if it fails, later guide exposures no longer
    // treat the main exposure as running.
    if (main) {
        m_dImagingExpLength = 0.0;
        m_dwImagingExpStart = 0;
        m_bImagingRunning = 0;
    } else {
        m_dGuideExpLength = 0.0;
        m_dwGuideExpStart = 0;
    }
    return CloseOnFailure(Retried(CC_END_EXPOSURE, &p, nullptr));
}

// Combines two sources: the remaining time is worked out here from the tick count, while the state
// comes from the driver. On a failed query the time has already been written but the state has
// not.
int CCcdSbig::GetExposureStatus(BYTE& state, double& remainingSec, int main)
{
    CDriverLock lock(this);
    if (!Enter()) return 0;
    // The unsigned subtraction below survives the wrap of the tick count: a start at 4294967000
    // and a present count of 704 give 1000 ms.
    const DWORD now = GetTickCount();
    double remaining;
    if (main)
        remaining = m_Exposure.m_dExpTime - (now - m_dwImagingExpStart) / 1000.0;
    else if (IsGuideExposure(main))
        remaining = m_Guide.ExpTime - (now - m_dwGuideExpStart) / 1000.0;
    else
        remaining = m_Exposure.m_dExpTime - (now - m_dwGuideExpStart) / 1000.0;
    // The clock may run past the set time before the driver reports the end, so the remainder
    // stops at 0.
    remaining = std::max(0.0, remaining);
    remainingSec = remaining;
    (main ? m_dImagingExpLength : m_dGuideExpLength) = remaining;

    QueryCommandStatusParams p{CC_START_EXPOSURE};
    QueryCommandStatusResults r{};
    if (!CloseOnFailure(Retried(CC_QUERY_COMMAND_STATUS, &p, &r))) return 0;
    // Bits 0-1 belong to chip 0 and bits 2-3 to chip 1. A status of 12 gives bits 3, hence state
    // 5, for the guide chip and state 0 for the main one.
    const int bits = m_bSingleChip || main ? r.status & 3 : (r.status >> 2) & 3;
    state = kStateOfBits[bits];
    return 1;
}

// ---- read-out ----

int CCcdSbig::ReadImage(RECT rect, WORD* buffer, int main)
{
    CDriverLock lock(this);
    if (!Enter() || !buffer) return 0;
    const int width = rect.right - rect.left;
    const int height = rect.bottom - rect.top;
    // Rejects empty or negative rectangles before the values are narrowed to 16 bits.
    if (width <= 0 || height <= 0 || rect.left < 0 || rect.top < 0) return 0;
    int binY = 1;
    // The mode follows the horizontal binning alone: 1 gives mode 0, 2 gives mode 1.
    const auto mode = static_cast<std::uint16_t>(Binning(main, binY) - 1);
    const std::uint16_t ccd = CcdValue(main);

    StartReadoutParams start{ccd,
                             mode,
                             static_cast<std::uint16_t>(rect.top),
                             static_cast<std::uint16_t>(rect.left),
                             static_cast<std::uint16_t>(height),
                             static_cast<std::uint16_t>(width)};
    if (!CloseOnFailure(Retried(CC_START_READOUT, &start, nullptr))) return 0;

    // Created only once the read-out has started; from here every return resets the progress.
    CReadProgress progress(m_nReadTotal, m_nReadDone, height);
    ReadoutLineParams line{ccd, mode, static_cast<std::uint16_t>(rect.left), static_cast<std::uint16_t>(width)};
    for (int row = 0; row < height; ++row) {
        // Rows are packed without gaps, so the buffer must hold width times height words; with a
        // width of 100, row 3 starts at word 300.
        if (!CloseOnFailure(Retried(CC_READOUT_LINE, &line, buffer + static_cast<size_t>(row) * width))) return 0;
        ++m_nReadDone;
    }
    // The result of this last command is the result of the read, so 0 can be returned although all
    // rows are in the buffer.
    return CloseOnFailure(Retried(CC_UPDATE_CLOCK, nullptr, nullptr));
}

// Reads a window of chip 1 by discarding the lines above it, with no start command and no progress
// count.
int CCcdSbig::ReadTrackingImage(RECT rect, WORD* buffer)
{
    CDriverLock lock(this);
    if (!Enter() || !buffer) return 0;
    const int width = rect.right - rect.left;
    const int height = rect.bottom - rect.top;
    if (width <= 0 || height <= 0 || rect.left < 0 || rect.top < 0) return 0;
    const int binX = std::max(1, m_Guide.BinningX);
    // The top edge counts binned rows while the dump uses mode 0, hence the multiplication:
    // binning 2, top 50 and 4 extra lines discard 104 lines.
    DumpLinesParams dump{1, 0, static_cast<std::uint16_t>(binX * rect.top + m_nGuideDumpExtra)};
    if (!Retried(CC_DUMP_LINES, &dump, nullptr)) return 0;
    ReadoutLineParams line{1, static_cast<std::uint16_t>(binX - 1), static_cast<std::uint16_t>(rect.left),
                           static_cast<std::uint16_t>(width)};
    for (int row = 0; row < height; ++row)
        if (!CloseOnFailure(Retried(CC_READOUT_LINE, &line, buffer + static_cast<size_t>(row) * width))) return 0;
    return CloseOnFailure(Retried(CC_UPDATE_CLOCK, nullptr, nullptr));
}

int CCcdSbig::DumpLines(int whole, int main)
{
    CDriverLock lock(this);
    if (!Enter()) return 0;
    int size[2] = {0, 0};
    GetImageSize(size, main);
    int binY = 1;
    const int binX = Binning(main, binY);
    DumpLinesParams p{CcdValue(main), 0, 0};
    if (whole) {
        const int extra = main ? m_nImagingDumpExtra : m_nGuideDumpExtra;
        // Four times the lines are dumped in mode 0: 500 lines with 10 extra give 2040. The sum
        // must stay below 16384 to fit the 16-bit field.
        p.lineLength = static_cast<std::uint16_t>((extra + size[1]) * 4);
    } else {
        p.readoutMode = static_cast<std::uint16_t>(binX - 1);
        // Here the dump runs in the binned mode, so fewer lines cover the chip: 500 lines at
        // binning 2 need 250.
        p.lineLength = static_cast<std::uint16_t>(size[1] / binY);
    }
    // The outcome is not passed on; a return of 1 means only that Enter succeeded.
    Single(CC_DUMP_LINES, &p, nullptr);
    return 1;
}

int CCcdSbig::EndReadout(int main)
{
    CDriverLock lock(this);
    if (!Enter()) return 0;
    EndReadoutParams p{CcdValue(main)};
    if (!CloseOnFailure(Retried(CC_END_READOUT, &p, nullptr))) return 0;
    // Turns the wheel back from the dark slot if a dark frame moved it; a failure there does not
    // change the result.
    AfterAbort();
    return 1;
}

// ---- shutter and fan ----

int CCcdSbig::QueryMisc(std::uint16_t& status)
{
    // Takes no lock, so callers must hold it. The word returned carries the fan in bit 8, the
    // shutter in bits 9-10 and the LED in bits 11-12.
    QueryCommandStatusParams p{CC_MISCELLANEOUS_CONTROL};
    QueryCommandStatusResults r{};
    if (!CloseOnFailure(Retried(CC_QUERY_COMMAND_STATUS, &p, &r))) return 0;
    status = r.status;
    return 1;
}

int CCcdSbig::SetShutter(int open)
{
    CDriverLock lock(this);
    if (!Enter() || m_bWheelShutter) return 0;
    std::uint16_t status = 0;
    if (!QueryMisc(status)) return 0;
    // One command sets fan, shutter and LED together, so the present fan and LED values are read
    // back and sent again. A status of 0x0900 gives fan 1 and LED 1.
    MiscellaneousControlParams p{static_cast<std::uint16_t>((status >> 8) & 1),
                                 static_cast<std::uint16_t>(open ? SC_OPEN_SHUTTER : SC_CLOSE_SHUTTER),
                                 static_cast<std::uint16_t>((status >> 11) & 3)};
    if (!Retried(CC_MISCELLANEOUS_CONTROL, &p, nullptr)) return 0;
    for (int i = 0; i < kShutterPolls; ++i) {
        if (!QueryMisc(status)) return 0;
        const int shutter = (status >> 9) & 3;
        // Values 2 and 3 keep the loop polling; if they last through all polls, the call fails.
        if (shutter == 0 || shutter == 1) return 1;
        Sleep(kShutterPollMs);
    }
    return 0;
}

int CCcdSbig::SetFan(int on)
{
    CDriverLock lock(this);
    if (!Enter()) return 0;
    std::uint16_t status = 0;
    if (!QueryMisc(status)) return 0;
    // The shutter is excluded from the change and the LED keeps the value just read.
    MiscellaneousControlParams p{static_cast<std::uint16_t>(on ? 1 : 0), SC_LEAVE_SHUTTER,
                                 static_cast<std::uint16_t>((status >> 11) & 3)};
    return Retried(CC_MISCELLANEOUS_CONTROL, &p, nullptr);
}

// ---- cooling ----

int CCcdSbig::QueryTemperature(QueryTemperatureStatusResults& out)
{
    if (!Enter()) return 0;
    // Cleared first, so a failed query cannot hand out old readings. The callers hold the lock.
    out = QueryTemperatureStatusResults{};
    return CloseOnFailure(Retried(CC_QUERY_TEMPERATURE_STATUS, nullptr, &out));
}

// Switching on only records the wish and the target, which IdleCooling sends to the camera;
// switching off is sent at once.
void CCcdSbig::SetCooling(int on, double targetC, int main)
{
    CDriverLock lock(this);
    if (!m_bSingleChip && !main) return;
    m_bCooling = on;
    m_dCoolingTarget = targetC;
    if (!on) SetCoolerPower(0, 1);
}

void CCcdSbig::GetCooling(int& on, double& targetC, int /*main*/)
{
    CDriverLock lock(this);
    QueryTemperatureStatusResults r;
    // On failure both outputs keep the caller's values, and no result tells of it.
    if (!QueryTemperature(r)) return;
    on = r.enabled;
    // Reports the camera's own set point, not the stored target; -100 tenths become -10.0.
    targetC = CSbigThermistor::CcdTenths(r.ccdSetpoint) * 0.1;
}

int CCcdSbig::GetTemperature(double& tempC, int /*main*/)
{
    CDriverLock lock(this);
    QueryTemperatureStatusResults r;
    if (!QueryTemperature(r)) return 0;
    tempC = CSbigThermistor::CcdTenths(r.ccdThermistor) * 0.1;
    return 1;
}

int CCcdSbig::GetAmbientTemperature(double& tempC, int /*main*/)
{
    CDriverLock lock(this);
    QueryTemperatureStatusResults r;
    if (!QueryTemperature(r)) return 0;
    tempC = CSbigThermistor::AmbientTenths(r.ambientThermistor) * 0.1;
    return 1;
}

int CCcdSbig::GetCoolerPower(double& level, int& power, int /*main*/)
{
    CDriverLock lock(this);
    QueryTemperatureStatusResults r;
    if (!QueryTemperature(r)) return 0;
    level = 0.0;
    // The driver's figure is passed on unscaled.
    power = r.power;
    return 1;
}

int CCcdSbig::SetCoolerPower(int power, int /*main*/)
{
    CDriverLock lock(this);
    if (!Enter()) return 0;
    SetTemperatureRegulationParams p{REGULATION_OFF, 0};
    // In override mode the set point field carries the power, capped at 255, so 300 is sent as
    // 255. Zero or less switches regulation off.
    if (power > 0) {
        p.regulation = REGULATION_OVERRIDE;
        p.ccdSetpoint = static_cast<std::uint16_t>(std::min(power, 255));
    }
    if (!CloseOnFailure(Retried(CC_SET_TEMPERATURE_REGULATION, &p, nullptr))) return 0;
    // A manual power leaves m_bCooling as it was, so the next IdleCooling replaces it with
    // regulation or with off.
    if (p.regulation == REGULATION_OFF) m_bCooling = 0;
    return 1;
}

int CCcdSbig::SetTemperature(float targetC)
{
    if (!Enter()) return 0;
    // Set before the command, so IdleCooling tries again after a failure. The target itself is not
    // stored here.
    m_bCooling = 1;
    const int tenths = CSbigThermistor::TargetTenths(targetC);
    SetTemperatureRegulationParams p{REGULATION_ON, static_cast<std::uint16_t>(CSbigThermistor::CcdSetPoint(tenths))};
    return CloseOnFailure(Retried(CC_SET_TEMPERATURE_REGULATION, &p, nullptr));
}

void CCcdSbig::IdleCooling()
{
    CDriverLock lock(this);
    // Sends the wanted state again on each call, whether or not the camera already has it.
    if (m_bCooling) SetTemperature(static_cast<float>(m_dCoolingTarget));
    else SetCoolerPower(0, 1);
}
