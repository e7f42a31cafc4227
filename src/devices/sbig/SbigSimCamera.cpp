/*
 * Answers the driver commands for one simulated SBIG camera. Handle checks the records and passes
 * each command on to the exposure timers, cooler, filter wheel or sky model. Starting an exposure
 * resets the chip's row counter, the read-out commands move it, and image lines are rendered when
 * they are asked for, not taken from a stored frame. The time arrives with each call, so shutter
 * moves and relay pulses are kept as end times and compared on a status query. The model functions
 * fill in the specification that a camera is built from.
 */
#include "SbigSimCamera.h"

#include "Registry.h"
#include "SimStarSky.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// Two-decimal BCD: 7.4 -> 0x0740.
std::uint32_t ToBcd(double value)
{
    // Rounding is needed because 2.3 * 100.0 falls just below 230 in a double, and truncation
    // would encode 0x0229.
    auto n = static_cast<std::uint32_t>(std::lround(value * 100.0));
    std::uint32_t bcd = 0;
    // The lowest decimal digit goes into the lowest nibble: 13.75 becomes 1375 and then 0x1375.
    // The shift limit stops after eight digits.
    for (int shift = 0; n > 0 && shift < 32; shift += 4, n /= 10) bcd |= (n % 10) << shift;
    return bcd;
}

constexpr int kDarkSlot = 2;               // the opaque slot of a wheel that serves as shutter
constexpr std::int64_t kShutterMoveMs = 100;

// Width and height are in unbinned pixels. binModes is a count, so 3 allows read-out modes 0 to 2.
CSbigSimChip Chip(std::uint16_t w, std::uint16_t h, double pixelUm, double gain, int binModes, std::uint16_t extra)
{
    CSbigSimChip c;
    c.width = w;
    c.height = h;
    c.pixelUm = pixelUm;
    c.gain = gain;
    c.binModes = binModes;
    c.dumpExtra = extra;
    return c;
}

CSbigSimCameraSpec TwoChip(std::uint16_t type, const char* name, const char* serial, CSbigSimChip imaging,
                           CSbigSimChip tracking)
{
    CSbigSimCameraSpec s;
    s.cameraType = type;
    s.name = name;
    s.serial = serial;
    s.imaging = imaging;
    s.hasTracking = true;
    s.tracking = tracking;
    // The AO commands are refused without this flag, and CC_AO_DELAY works on the tracking chip,
    // so the two are set together.
    s.hasAO = true;
    return s;
}

// Serial number, tracking chip, AO and wheel keep the defaults of the specification unless the
// caller sets them afterwards.
CSbigSimCameraSpec OneChip(std::uint16_t type, const char* name, CSbigSimChip imaging)
{
    CSbigSimCameraSpec s;
    s.cameraType = type;
    s.name = name;
    s.imaging = imaging;
    return s;
}

}  // namespace

// ---- models ----

CSbigSimCameraSpec CSbigSimCameraSpec::ST7()
{
    return TwoChip(ST7_CAMERA, "SBIG ST-7 Dual CCD Camera", "07A1234", Chip(765, 510, 9.0, 2.3, 3, 4),
                   Chip(192, 164, 13.75, 2.3, 3, 2));
}

CSbigSimCameraSpec CSbigSimCameraSpec::ST8()
{
    return TwoChip(ST8_CAMERA, "SBIG ST-8 Dual CCD Camera", "08B2345", Chip(1530, 1020, 9.0, 2.5, 3, 4),
                   Chip(192, 164, 13.75, 2.5, 3, 2));
}

CSbigSimCameraSpec CSbigSimCameraSpec::ST9()
{
    return TwoChip(ST9_CAMERA, "SBIG ST-9 Dual CCD Camera", "09C3456", Chip(512, 512, 20.0, 3.0, 3, 4),
                   Chip(192, 164, 13.75, 3.0, 3, 2));
}

CSbigSimCameraSpec CSbigSimCameraSpec::ST10()
{
    return TwoChip(ST10_CAMERA, "SBIG ST-10 Dual CCD Camera", "10D4567", Chip(2184, 1472, 6.8, 1.3, 3, 4),
                   Chip(192, 164, 13.75, 1.3, 3, 2));
}

CSbigSimCameraSpec CSbigSimCameraSpec::ST2K()
{
    return TwoChip(ST2K_CAMERA, "SBIG ST-2K Dual CCD Camera", "2KE5678", Chip(1600, 1200, 7.4, 0.6, 3, 4),
                   Chip(657, 495, 7.4, 0.6, 3, 2));
}

CSbigSimCameraSpec CSbigSimCameraSpec::STL()
{
    return TwoChip(STL_CAMERA, "SBIG STL-11000 Dual CCD Camera", "LF6789", Chip(4008, 2672, 9.0, 0.8, 3, 4),
                   Chip(657, 495, 7.4, 0.8, 3, 2));
}

CSbigSimCameraSpec CSbigSimCameraSpec::ST237()
{
    CSbigSimCameraSpec s = OneChip(ST237_CAMERA, "SBIG ST-237 CCD Camera", Chip(657, 495, 7.4, 1.0, 3, 0));
    // DarkView judges this camera type by its wheel position, so the wheel needs enough slots to
    // include the dark one.
    s.wheelModel = CFWSEL_CFW2;
    s.wheelSlots = 3;
    return s;
}

CSbigSimCameraSpec CSbigSimCameraSpec::ST5C()
{
    CSbigSimCameraSpec s = OneChip(ST5C_CAMERA, "SBIG ST-5C CCD Camera", Chip(320, 240, 10.0, 1.0, 3, 0));
    s.wheelModel = CFWSEL_CFW5;
    return s;
}

CSbigSimCameraSpec CSbigSimCameraSpec::ST402()
{
    // With two binning modes, a read-out in mode 2 (3 x 3) is rejected.
    return OneChip(ST402_CAMERA, "SBIG ST-402 CCD Camera", Chip(765, 510, 9.0, 1.5, 2, 3));
}

// ---- camera ----

CSbigSimCamera::CSbigSimCamera(const CSbigSimCameraSpec& spec)
    : m_Spec(spec), m_Wheel(spec.wheelModel, spec.wheelSlots)
{
    // The star starts in the middle of the chip used for guiding: the tracking chip if there is
    // one, otherwise the imaging chip. For 192 x 164 that is 96, 82.
    const CSbigSimChip& view = spec.hasTracking ? spec.tracking : spec.imaging;
    m_Sky.Place(view.width / 2.0, view.height / 2.0);
    // A negative set-point means that the camera starts unregulated; otherwise regulation is
    // switched on and settled, so the first status query does not show a cool-down.
    if (spec.regulatingSetpoint >= 0) {
        m_Cooler.Set(0, REGULATION_ON, static_cast<std::uint16_t>(spec.regulatingSetpoint));
        m_Cooler.Settle();
    }
}

void CSbigSimCamera::ReadSkySettings()
{
    struct Setting {
        const char* name;
        double* value;
        double low, high;
    };
    // Each entry ties a registry value to the sky field it overrides and the range it is held to.
    const Setting settings[] = {
        {"GuideDriftX", &m_Sky.m_dDriftX, -100.0, 100.0},   {"GuideDriftY", &m_Sky.m_dDriftY, -100.0, 100.0},
        {"GuidePeriodicX", &m_Sky.m_dPeriodicX, -100.0, 100.0}, {"GuidePeriodicY", &m_Sky.m_dPeriodicY, -100.0, 100.0},
        {"GuidePeriodSec", &m_Sky.m_dPeriodSec, 0.0, 1e6},  {"GuideNoise", &m_Sky.m_dNoise, 0.0, 10000.0},
    };
    m_Sky.Restart();
    for (const Setting& s : settings) {
        double value = 0.0;
        // A value that is missing or not finite leaves the field as it was. The finite check comes
        // first because std::clamp lets a NaN through.
        if (CRegistry::Read(kSbigSimSection, s.name, *s.value, &value) && std::isfinite(value))
            *s.value = std::clamp(value, s.low, s.high);
    }
}

bool CSbigSimCamera::DarkView(int ccd, std::int64_t nowMs) const
{
    const bool wheelShutter = m_Spec.cameraType == ST5C_CAMERA || m_Spec.cameraType == ST237_CAMERA;
    // For the wheel-shutter cameras darkness depends on where the wheel stands when a line is
    // read; for the others it was fixed when the exposure started.
    if (wheelShutter) return m_Wheel.Position(nowMs) == kDarkSlot;
    return m_Timer[ccd].IsDark();
}

std::uint16_t CSbigSimCamera::StartExposure(const StartExposureParams& p, std::int64_t nowMs)
{
    // The guide flag is removed first, so 0x8001 and 1 both select the tracking chip.
    const int ccd = p.ccd & ~START_EXPOSURE_GUIDE_FLAG;
    if (ccd > 1 || !HasChip(ccd) || p.openShutter > SC_CLOSE_SHUTTER) return CE_BAD_PARAMETER;
    if (p.openShutter != SC_LEAVE_SHUTTER) {
        m_nShutter = p.openShutter == SC_OPEN_SHUTTER ? 0 : 1;
        // An exposure finds the shutter already in place: ending the move now keeps the status
        // from reporting opening or closing.
        m_nShutterMovesUntil = nowMs;
    }
    // With SC_LEAVE_SHUTTER the earlier shutter state carries over, so an exposure after a close
    // command is dark.
    m_Timer[ccd].Start(nowMs, p.exposureTime, m_nShutter == 1);
    // Rewinding here lets the lines be read from the top even without CC_START_READOUT.
    m_nRow[ccd] = 0;
    SimSkyPointing pointing;
    m_bSkyFrame = ccd == 0 && SimSkyActive(&pointing);
    if (m_bSkyFrame) {
        // The time is taken from the low 24 bits of the field, so 150 gives 1.5 s. The seed goes
        // up with each prepared frame, so repeated exposures do not share one.
        const double pixel[2] = {m_Spec.imaging.pixelUm, m_Spec.imaging.pixelUm};
        m_SkyFrame.Prepare(pointing, m_Spec.imaging.width, m_Spec.imaging.height, pixel,
                           (p.exposureTime & 0xFFFFFF) / 100.0, SimSkyGetLook(), ++m_nSkySeed);
    }
    return CE_NO_ERROR;
}

std::uint16_t CSbigSimCamera::CcdInfo(std::uint16_t request, void* results) const
{
    switch (request) {
    case CCD_INFO_IMAGING:
    case CCD_INFO_TRACKING: {
        const int ccd = request == CCD_INFO_TRACKING ? 1 : 0;
        if (!HasChip(ccd)) return CE_BAD_PARAMETER;
        const CSbigSimChip& chip = Chip(ccd);
        auto* r = static_cast<GetCcdInfoResults0*>(results);
        std::memset(r, 0, sizeof(*r));
        r->firmwareVersion = static_cast<std::uint16_t>(ToBcd(m_Spec.firmware));
        r->cameraType = m_Spec.cameraType;
        // The copy stops one short of the field, so the zero from the memset ends even a name that
        // is too long.
        std::strncpy(r->name, m_Spec.name.c_str(), kSbigNameLength - 1);
        r->readoutModes = static_cast<std::uint16_t>(std::clamp(chip.binModes, 1, kSbigMaxReadoutModes));
        for (int m = 0; m < r->readoutModes; ++m) {
            ReadoutInfo& info = r->readoutInfo[m];
            info.mode = static_cast<std::uint16_t>(m);
            // Mode m bins by m + 1, and division drops columns that do not fill a binned pixel.
            // The 765 x 510 chip with 9.0 um pixels reports 255 x 170 and 0x2700 in mode 2.
            info.width = static_cast<std::uint16_t>(chip.width / (m + 1));
            info.height = static_cast<std::uint16_t>(chip.height / (m + 1));
            info.gain = static_cast<std::uint16_t>(ToBcd(chip.gain));
            info.pixelWidth = info.pixelHeight = ToBcd(chip.pixelUm * (m + 1));
        }
        return CE_NO_ERROR;
    }
    case CCD_INFO_EXTENDED: {
        auto* r = static_cast<GetCcdInfoResults2*>(results);
        std::memset(r, 0, sizeof(*r));
        std::strncpy(r->serialNumber, m_Spec.serial.c_str(), kSbigSerialLength - 1);
        return CE_NO_ERROR;
    }
    case CCD_INFO_EXTENDED_5C: {
        // This request is answered for the two camera types whose wheel doubles as the shutter,
        // the same pair that DarkView tests for.
        if (m_Spec.cameraType != ST5C_CAMERA && m_Spec.cameraType != ST237_CAMERA) return CE_BAD_PARAMETER;
        auto* r = static_cast<GetCcdInfoResults3*>(results);
        r->adSize = 16;
        r->filterType = m_Spec.wheelModel;
        return CE_NO_ERROR;
    }
    case CCD_INFO_EXTENDED2_IMAGING:
    case CCD_INFO_EXTENDED2_TRACKING: {
        const int ccd = request == CCD_INFO_EXTENDED2_TRACKING ? 1 : 0;
        if (!HasChip(ccd)) return CE_BAD_PARAMETER;
        auto* r = static_cast<GetCcdInfoResults4*>(results);
        r->capabilitiesBits = 0;
        r->dumpExtra = Chip(ccd).dumpExtra;
        return CE_NO_ERROR;
    }
    default: return CE_BAD_PARAMETER;
    }
}

std::uint16_t CSbigSimCamera::ReadLine(const ReadoutLineParams& p, std::uint16_t* out, std::int64_t nowMs)
{
    const int ccd = p.ccd;
    if (ccd > 1 || !HasChip(ccd)) return CE_BAD_PARAMETER;
    const int bin = p.readoutMode + 1;
    const CSbigSimChip& chip = Chip(ccd);
    if (bin > chip.binModes) return CE_BAD_PARAMETER;
    // The counter is negative after CC_AO_DELAY. With two extra lines it starts at -2, and two
    // unbinned reads or a dump of two lines bring it to the first image row.
    if (m_nRow[ccd] < 0) {
        // A row above the image (the chip's extra lines that a read after an AO delay dumps first): dark.
        m_Sky.RenderLine(0, p.pixelStart, p.pixelLength, bin, true, out);
        m_nRow[ccd] += bin;
        return CE_NO_ERROR;
    }
    // The counter is kept in unbinned rows so that dumps and reads in different modes share it; 20
    // is row 10 in 2 x 2.
    const int row = m_nRow[ccd] / bin;
    // A line outside the binned image fails and leaves the counter where it was. At 2 x 2 the 765
    // x 510 chip ends after 382 columns and 255 rows.
    if (row >= chip.height / bin || p.pixelStart + p.pixelLength > chip.width / bin) return CE_NO_READOUT;
    // The star model is brought up to the present before drawing, so the line shows the star where
    // it is now.
    m_Sky.SetTime(nowMs);
    if (ccd == 0 && m_bSkyFrame) m_SkyFrame.RenderRow(row, p.pixelStart, p.pixelLength, bin, DarkView(ccd, nowMs), out);
    else m_Sky.RenderLine(row, p.pixelStart, p.pixelLength, bin, DarkView(ccd, nowMs), out);
    // Computing the next row from the one just read puts the counter back on a bin boundary: from
    // 5 in 2 x 2, row 2 is read and the counter moves to 6.
    m_nRow[ccd] = (row + 1) * bin;
    return CE_NO_ERROR;
}

std::uint16_t CSbigSimCamera::CommandStatus(std::uint16_t command, std::int64_t nowMs) const
{
    switch (command) {
    case CC_START_EXPOSURE:
        // Two bits per chip: imaging integrating (2) with tracking complete (3) gives 2 | 12 = 14.
        return static_cast<std::uint16_t>(m_Timer[0].State(nowMs) | (m_Timer[1].State(nowMs) << 2));
    case CC_MISCELLANEOUS_CONTROL: {
        int shutter = m_nShutter;
        // m_nShutter already holds the target during a move, so open reads as opening (2) and
        // closed as closing (3) until the end time passes.
        if (nowMs < m_nShutterMovesUntil) shutter = m_nShutter == 0 ? 2 : 3;
        // Fan on, shutter closed and LED off give 0x100 | 0x200 = 0x300. The mask keeps a large
        // LED value out of the higher bits.
        return static_cast<std::uint16_t>((m_bFan ? 1 << 8 : 0) | (shutter << 9) | ((m_nLed & 3) << 11));
    }
    case CC_ACTIVATE_RELAY: {
        std::uint16_t bits = 0;
        for (int i = 0; i < 4; ++i)
            if (nowMs < m_nRelayUntil[i]) bits |= static_cast<std::uint16_t>(1 << i);
        return bits;
    }
    default: return 0;
    }
}

std::uint16_t CSbigSimCamera::Relay(const ActivateRelayParams& p, std::int64_t nowMs)
{
    const std::uint16_t t[4] = {p.tXPlus, p.tXMinus, p.tYPlus, p.tYMinus};
    // A pulse of 25 hundredths closes the relay for 250 ms. A new pulse replaces the end time of a
    // running one, and a zero leaves that relay alone.
    for (int i = 0; i < 4; ++i)
        if (t[i]) m_nRelayUntil[i] = nowMs + static_cast<std::int64_t>(t[i]) * 10;
    // The sky has to reach the present first, so that the pulse is applied from this moment.
    m_Sky.SetTime(nowMs);
    m_Sky.Pulse(t[0] / 100.0, t[1] / 100.0, t[2] / 100.0, t[3] / 100.0);
    return CE_NO_ERROR;
}

std::uint16_t CSbigSimCamera::Miscellaneous(const MiscellaneousControlParams& p, std::int64_t nowMs)
{
    // Checked before anything is stored, so a rejected command changes neither fan, LED nor
    // shutter.
    if (p.shutterCommand > SC_CLOSE_SHUTTER) return CE_BAD_PARAMETER;
    m_bFan = p.fanEnable != 0;
    m_nLed = p.ledState;
    if (p.shutterCommand != SC_LEAVE_SHUTTER) {
        const int wanted = p.shutterCommand == SC_OPEN_SHUTTER ? 0 : 1;
        // Only a change of position takes time; repeating the current command starts no new move.
        if (wanted != m_nShutter) m_nShutterMovesUntil = nowMs + kShutterMoveMs;
        m_nShutter = wanted;
    }
    return CE_NO_ERROR;
}

std::uint16_t CSbigSimCamera::Handle(std::int16_t command, void* parameters, void* results, std::int64_t nowMs)
{
    // The two exceptions take no parameter record. Turning away a null pointer here lets the cases
    // below dereference parameters without a check, while results are checked by the commands that
    // fill them.
    const bool needsParams = command != CC_QUERY_TEMPERATURE_STATUS && command != CC_UPDATE_CLOCK;
    if (needsParams && !parameters) return CE_BAD_COMMAND;
    switch (command) {
    case CC_START_EXPOSURE: return StartExposure(*static_cast<StartExposureParams*>(parameters), nowMs);
    case CC_END_EXPOSURE: {
        const int ccd = static_cast<EndExposureParams*>(parameters)->ccd & ~START_EXPOSURE_GUIDE_FLAG;
        if (ccd > 1 || !HasChip(ccd)) return CE_BAD_PARAMETER;
        // An exposure ended early: the frame read next holds the light of the time it was open.
        if (ccd == 0 && m_bSkyFrame && m_Timer[0].State(nowMs) == CS_INTEGRATING)
            m_SkyFrame.StopAt(m_Timer[0].OpenSeconds(nowMs));
        // The timer ends last, because the test above needs it still integrating to tell how long
        // the chip was open.
        m_Timer[ccd].End();
        return CE_NO_ERROR;
    }
    case CC_START_READOUT: {
        const auto& p = *static_cast<StartReadoutParams*>(parameters);
        if (p.ccd > 1 || !HasChip(p.ccd) || p.readoutMode + 1 > Chip(p.ccd).binModes) return CE_BAD_PARAMETER;
        m_bReadout[p.ccd] = true;
        // top is given in binned rows, so 10 in mode 1 starts at unbinned row 20.
        m_nRow[p.ccd] = p.top * (p.readoutMode + 1);
        return CE_NO_ERROR;
    }
    case CC_READOUT_LINE:
        if (!results) return CE_BAD_COMMAND;
        return ReadLine(*static_cast<ReadoutLineParams*>(parameters), static_cast<std::uint16_t*>(results), nowMs);
    case CC_DUMP_LINES: {
        const auto& p = *static_cast<DumpLinesParams*>(parameters);
        if (p.ccd > 1 || !HasChip(p.ccd)) return CE_BAD_PARAMETER;
        // Adding to the counter, not setting it, lets a dump step over the extra lines left by an
        // AO delay as well as skip image rows.
        m_nRow[p.ccd] += p.lineLength * (p.readoutMode + 1);
        return CE_NO_ERROR;
    }
    case CC_END_READOUT: {
        const int ccd = static_cast<EndReadoutParams*>(parameters)->ccd;
        if (ccd > 1 || !HasChip(ccd)) return CE_BAD_PARAMETER;
        m_bReadout[ccd] = false;
        m_nRow[ccd] = 0;
        // Ending the read-out also ends the chip's exposure, and the row counter is back at the
        // top for the next frame.
        m_Timer[ccd].End();
        return CE_NO_ERROR;
    }
    case CC_UPDATE_CLOCK: ++m_nUpdateClock; return CE_NO_ERROR;
    case CC_SET_TEMPERATURE_REGULATION: {
        const auto& p = *static_cast<SetTemperatureRegulationParams*>(parameters);
        return m_Cooler.Set(nowMs, p.regulation, p.ccdSetpoint) ? CE_NO_ERROR : CE_BAD_PARAMETER;
    }
    case CC_QUERY_TEMPERATURE_STATUS:
        if (!results) return CE_BAD_COMMAND;
        *static_cast<QueryTemperatureStatusResults*>(results) = m_Cooler.Status(nowMs);
        return CE_NO_ERROR;
    case CC_ACTIVATE_RELAY: return Relay(*static_cast<ActivateRelayParams*>(parameters), nowMs);
    case CC_GET_CCD_INFO:
        if (!results) return CE_BAD_COMMAND;
        return CcdInfo(static_cast<GetCcdInfoParams*>(parameters)->request, results);
    case CC_QUERY_COMMAND_STATUS:
        if (!results) return CE_BAD_COMMAND;
        static_cast<QueryCommandStatusResults*>(results)->status =
            CommandStatus(static_cast<QueryCommandStatusParams*>(parameters)->command, nowMs);
        return CE_NO_ERROR;
    case CC_MISCELLANEOUS_CONTROL:
        return Miscellaneous(*static_cast<MiscellaneousControlParams*>(parameters), nowMs);
    case CC_AO_TIP_TILT: {
        if (!m_Spec.hasAO) return CE_BAD_COMMAND;
        const auto& p = *static_cast<AOTipTiltParams*>(parameters);
        if (p.xDeflection > 4095 || p.yDeflection > 4095) return CE_BAD_PARAMETER;
        m_nTiltX = p.xDeflection;
        m_nTiltY = p.yDeflection;
        m_Sky.SetTime(nowMs);
        // The order matters: time first, then the tilt, and after that the star position is read
        // for the log entry.
        m_Sky.Tilt(m_nTiltX, m_nTiltY);
        // A full log loses its older half in one go, so the costly shift at the front is not
        // repeated with each new entry.
        if (m_Tilts.size() >= kTiltLogSize) m_Tilts.erase(m_Tilts.begin(), m_Tilts.begin() + kTiltLogSize / 2);
        CSbigSimTilt t;
        t.ms = nowMs;
        t.x = m_nTiltX;
        t.y = m_nTiltY;
        t.starX = m_Sky.StarX();
        t.starY = m_Sky.StarY();
        // Taking the tilt's shift off the star position leaves the part that comes from the mount,
        // so the log can tell the two apart.
        t.mountX = t.starX - m_Sky.TiltShiftX();
        t.mountY = t.starY - m_Sky.TiltShiftY();
        m_Tilts.push_back(t);
        return CE_NO_ERROR;
    }
    case CC_AO_DELAY:
        if (!m_Spec.hasAO) return CE_BAD_COMMAND;
        m_nAODelay = static_cast<AODelayParams*>(parameters)->delay;
        // The tracking chip, emptied by a dump, integrates during the delay; its read starts at the top
        // of the chip, with the extra lines above the image that the reader dumps first.
        m_nRow[1] = -static_cast<int>(m_Spec.tracking.dumpExtra);
        return CE_NO_ERROR;
    case CC_CFW:
        if (!results) return CE_BAD_COMMAND;
        *static_cast<CfwResults*>(results) = m_Wheel.Command(nowMs, *static_cast<CfwParams*>(parameters));
        // The command itself succeeds whatever the wheel answers; a caller has to look at the
        // result record for the wheel's own error.
        return CE_NO_ERROR;
    default: return CE_BAD_COMMAND;
    }
}
