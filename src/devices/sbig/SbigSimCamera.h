// One simulated camera on a link: what it is (CSbigSimCameraSpec, with the models the tests use) and how it
// answers the camera commands of the driver.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "SbigDriver.h"
#include "SbigSimModels.h"
#include "SimStarSky.h"

// The settings section of the simulated cameras (the ports they are plugged into, the guide star's sky).
inline constexpr const char* kSbigSimSection = "Simulator";

struct CSbigSimChip {
    std::uint16_t width = 0;   // unbinned pixels
    std::uint16_t height = 0;
    double gain = 1.0;         // e/count
    double pixelUm = 9.0;
    int binModes = 3;          // read-out modes 0 .. binModes-1 (1 x 1, 2 x 2, 3 x 3)
    std::uint16_t dumpExtra = 0;
};

struct CSbigSimCameraSpec {
    std::uint16_t cameraType = ST7_CAMERA;
    std::string name;          // "SBIG <model> ..."; the second word names the model
    std::string serial;
    double firmware = 1.10;
    CSbigSimChip imaging;
    bool hasTracking = false;
    CSbigSimChip tracking;
    std::uint16_t wheelModel = CFWSEL_UNKNOWN;  // the wheel attached, if any
    int wheelSlots = 5;
    bool hasAO = false;
    int regulatingSetpoint = -1;  // >= 0: the camera already regulates at this A/D when found

    static CSbigSimCameraSpec ST7();      // two chips, tracking chip 192 pixels wide
    static CSbigSimCameraSpec ST8();      // two chips
    static CSbigSimCameraSpec ST9();
    static CSbigSimCameraSpec ST10();
    static CSbigSimCameraSpec ST2K();     // tracking chip 657 pixels wide
    static CSbigSimCameraSpec ST237();    // one chip; the filter wheel is the shutter
    static CSbigSimCameraSpec ST5C();
    static CSbigSimCameraSpec ST402();    // one chip
    static CSbigSimCameraSpec STL();
};

// One tip-tilt command the AO unit took: when, the deflections, and where the guide star then stood on
// the tracking chip (unbinned pixels) with the mirror's shift and without it (the mount's own error).
struct CSbigSimTilt {
    std::int64_t ms = 0;
    std::uint16_t x = 2048, y = 2048;
    double starX = 0, starY = 0;
    double mountX = 0, mountY = 0;
};

class CSbigSimCamera {
public:
    explicit CSbigSimCamera(const CSbigSimCameraSpec& spec);

    // Camera commands; each returns an SbigError.
    std::uint16_t Handle(std::int16_t command, void* parameters, void* results, std::int64_t nowMs);

    const CSbigSimCameraSpec& Spec() const { return m_Spec; }
    CSbigSky& Sky() { return m_Sky; }
    CSbigCooler& Cooler() { return m_Cooler; }
    CSbigFilterWheel& Wheel() { return m_Wheel; }
    CSbigExposureTimer& Timer(int ccd) { return m_Timer[ccd ? 1 : 0]; }
    bool ShutterOpen() const { return m_nShutter == 0; }
    std::uint16_t TiltX() const { return m_nTiltX; }
    std::uint16_t TiltY() const { return m_nTiltY; }
    std::uint32_t AODelay() const { return m_nAODelay; }
    // The tip-tilt commands taken, oldest first (the last kTiltLogSize of them).
    const std::vector<CSbigSimTilt>& Tilts() const { return m_Tilts; }
    static constexpr size_t kTiltLogSize = 100000;
    bool FanOn() const { return m_bFan; }
    int UpdateClockCount() const { return m_nUpdateClock; }

    // The mount's imperfections the tracking chip's star shows, from the settings file (section
    // kSbigSimSection): "GuideDriftX", "GuideDriftY" (pixels per second along the chip axes),
    // "GuidePeriodicX", "GuidePeriodicY" (pixels), "GuidePeriodSec" (seconds, 0 none) and "GuideNoise" (read
    // noise, counts per sample). A value not stored keeps the sky's own. The driver reads them whenever the
    // program opens the camera.
    void ReadSkySettings();

    // Driver bookkeeping: which driver instance has the camera open (-1 none) and whether it answers.
    int m_nOpenBy = -1;
    bool m_bLinked = false;
    bool m_bLinkLost = false;

private:
    bool HasChip(int ccd) const { return ccd == 0 || m_Spec.hasTracking; }
    const CSbigSimChip& Chip(int ccd) const { return ccd ? m_Spec.tracking : m_Spec.imaging; }
    bool DarkView(int ccd, std::int64_t nowMs) const;

    std::uint16_t StartExposure(const StartExposureParams& p, std::int64_t nowMs);
    std::uint16_t CcdInfo(std::uint16_t request, void* results) const;
    std::uint16_t ReadLine(const ReadoutLineParams& p, std::uint16_t* out, std::int64_t nowMs);
    std::uint16_t CommandStatus(std::uint16_t command, std::int64_t nowMs) const;
    std::uint16_t Relay(const ActivateRelayParams& p, std::int64_t nowMs);
    std::uint16_t Miscellaneous(const MiscellaneousControlParams& p, std::int64_t nowMs);

    CSbigSimCameraSpec m_Spec;
    CSbigExposureTimer m_Timer[2];
    CSbigCooler m_Cooler;
    CSbigFilterWheel m_Wheel;
    CSbigSky m_Sky;
    int m_nRow[2] = {0, 0};          // next unbinned row of the read-out
    bool m_bReadout[2] = {false, false};
    int m_nShutter = 1;              // 0 open, 1 closed
    std::int64_t m_nShutterMovesUntil = 0;
    bool m_bFan = true;
    std::uint16_t m_nLed = 1;
    std::int64_t m_nRelayUntil[4] = {0, 0, 0, 0};
    std::uint16_t m_nTiltX = 2048, m_nTiltY = 2048;
    std::uint32_t m_nAODelay = 0;
    std::vector<CSbigSimTilt> m_Tilts;
    int m_nUpdateClock = 0;
    // The imaging chip's light frames show the star sky while a simulated mount publishes its pointing.
    bool m_bSkyFrame = false;
    CSimSkyFrame m_SkyFrame;
    unsigned m_nSkySeed = 0;
};
