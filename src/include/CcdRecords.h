// The records that pass between the camera dialogs, the observation controller and the camera worker
// (CCcdCtrl), the codes they carry, and the 16-bit request word of the worker's queue.
//
// Every record is a plain value: its constructor sets the defaults, copy and assignment copy every field
// (texts and arrays by value). Per-chip records are indexed 0 main (imaging) chip, 1 sub chip; camera
// operations take a chip selector main: 1 the main chip, 0 the sub chip. Times are seconds, temperatures
// degrees Celsius, rectangles exclusive at right and bottom.
#pragma once

#include <vector>

#include "FwString.h"
#include "FwTime.h"
#include "Geometry.h"
#include "WinTypes.h"

// Camera type (CcdType). A sub-link code is the main-link code plus 10.
enum : int {
    CCD_TYPE_NONE = 0,           // nothing on the main link
    CCD_TYPE_SBIG = 1,           // SBIG imaging chip
    CCD_TYPE_BITRAN_BJ = 2,      // Bitran BJ series (USB)
    CCD_TYPE_BITRAN_BT200 = 3,   // Bitran BT-200 series (PCI controller)
    CCD_TYPE_NIL = 8,            // NIL interface, or the emulated camera
    CCD_TYPE_SUB_NONE = 10,      // nothing on the sub link
    CCD_TYPE_SBIG_TRACKING = 11, // SBIG tracking (guide) chip
    CCD_TYPE_BITRAN_BJ_SUB = 12,
    CCD_TYPE_BITRAN_BT200_SUB = 13,
};

// Interface (CcdPort): -1 none, 1 PCI, 2..4 LPT1..LPT3, 6..9 USB1..USB4.
enum : int {
    CCD_PORT_NONE = -1,
    CCD_PORT_PCI = 1,
    CCD_PORT_LPT1 = 2,
    CCD_PORT_LPT3 = 4,
    CCD_PORT_USB1 = 6,
    CCD_PORT_USB4 = 9,
};

// Frame type (CcdFrameType).
enum : int { CCD_FRAME_LIGHT = 0, CCD_FRAME_DARK = 1, CCD_FRAME_FLAT = 2 };

// Exposure state (CcdExposureState) written by the camera's exposure-status query: 0 and 1 started, no
// progress reported yet; 2 exposing; 3 over, nothing remains; 4 and 5 finished; anything else idle.
enum : BYTE {
    CCD_EXP_STARTED = 0,
    CCD_EXP_STARTED2 = 1,
    CCD_EXP_EXPOSING = 2,
    CCD_EXP_OVER = 3,
    CCD_EXP_DONE = 4,
    CCD_EXP_DONE2 = 5,
};

// Request word (CcdCommandWord): bits 12-15 chip (0 main, else sub), 8-11 command, 0-7 sub-command.
using CcdCommandWord = unsigned short;

enum : unsigned short {
    CCD_CMD_EXPOSURE = 0x000,
    CCD_CMD_COOLING = 0x100,
    CCD_CMD_IMAGE = 0x200,
    CCD_CMD_CAMERA = 0x300,
    CCD_CMD_FTURRET = 0x400,
    CCD_CMD_STATUS = 0x500,
    CCD_CMD_AUTOGUIDE = 0x600,
    CCD_CMD_AOTEST = 0x800,
    CCD_CMD_SUBCHIP = 0x1000,  // chip part of a sub-chip word
};

// Exposure sub-commands.
enum : int {
    EXPOSURE_START = 2,
    EXPOSURE_STOP = 3,
    EXPOSURE_END = 4,
    EXPOSURE_NOTHING = 5,
    EXPOSURE_RESUME_AG = 6,
    EXPOSURE_ABORT_RESUME_AG = 7,
};

// Image sub-commands: 0 read the frame, 1 work out the geometry only, 2 read the guide chip during an
// exposure of the imaging chip.
enum : int { IMAGE_READ = 0, IMAGE_GEOMETRY = 1, IMAGE_READ_TRACKING = 2 };

// Filter-wheel sub-commands.
enum : int { FTURRET_TURN = 2, FTURRET_MODEL = 3, FTURRET_STORE = 5, FTURRET_COPY = 6, FTURRET_INIT = 7 };

inline unsigned short CcdMakeWord(int command, int sub, int main)
{
    return static_cast<unsigned short>((main ? 0 : CCD_CMD_SUBCHIP) | (command & 0x0F00) | (sub & 0xFF));
}

// 2003-01-01 00:00:00 local time, the start time of an exposure that has not started. Made once: the
// local-time conversion reads the process's time-zone state.
inline CTime CcdDefaultStartTime()
{
    static const CTime start(2003, 1, 1, 0, 0, 0);
    return start;
}

// Connection request.
class CCcdConnection {
public:
    CCcdConnection() = default;
    int m_nMainType = CCD_TYPE_NONE;
    int m_nMainPort = CCD_PORT_NONE;
    int m_nSubType = CCD_TYPE_SUB_NONE;
    int m_nSubPort = CCD_PORT_NONE;
};

// One exposure of one chip. The worker writes only the start time, the actual exposure time and the two
// temperatures; everything else is the caller's.
class CCcdExposure {
public:
    CCcdExposure() = default;
    int m_nColorMode = 0;             // 0 monochrome read-out, 1 colour (always taken unbinned)
    CRect m_rcImage;                  // sub-array in binned pixels; empty = whole chip
    int m_nBinningX = 1;
    int m_nBinningY = 1;
    double m_dExpTime = 1.0;          // seconds, as requested
    int m_bAutoDark = 0;
    int m_nFrameType = CCD_FRAME_LIGHT;
    int m_nReserved1 = 0;
    int m_bAutoSave = 0;
    int m_nReserved2 = 0;
    int m_nRepeat = 1;                // frames of the series
    int m_nReserved3 = 0;
    int m_nReserved4 = 0;
    CString m_strFilterName;
    int m_nFilterNo = 0;              // 1-based slot; 0 no filter wheel
    CString m_strFilterLabel;
    CTime m_tmStart = CcdDefaultStartTime();
    int m_nReserved5 = 0;
    double m_dActualExpTime = 0.0;    // the requested time, less what remained when stopped early
    double m_dTempStart = 0.0;
    double m_dTempEnd = 0.0;
    int m_bTelescope = 0;             // the telescope block below is filled
    int m_nReserved6 = 0;
    CString m_strObject;
    double m_dRA = 0.0;               // degrees
    double m_dDec = 0.0;              // degrees
    double m_dEquinox = 2000.0;
    int m_nFocalLength = 0;           // mm
    double m_dFocalRatio = 0.0;
    BYTE m_byCenterRead = 0;          // 0 none; 1..4 centred window of 256, 512, 1024, 2048 pixels
};

// One transfer of one chip. The buffer is the caller's (width x height unsigned 16-bit samples, top row
// first); the worker fills the rest.
class CCcdImage {
public:
    CCcdImage() = default;
    WORD* m_pBuffer = nullptr;
    CRect m_rcImage;
    int m_nBinningX = 1;
    int m_nBinningY = 1;
    int m_nColorMode = 0;
};

class CCcdBinning {
public:
    CCcdBinning() = default;
    CCcdBinning(int colorMode, int factor, const CString& label)
        : m_nColorMode(colorMode), m_nBinning(factor), m_strLabel(label)
    {
    }
    int m_nColorMode = 0;
    int m_nBinning = 1;   // the same in X and Y
    CString m_strLabel;
};
using CCcdBinningList = std::vector<CCcdBinning>;

// Camera description of one chip, refreshed by the worker from the camera.
class CCcdCamera {
public:
    CCcdCamera() = default;
    int m_nImageWidth = 0;
    int m_nImageHeight = 0;
    int m_nColorType = 1;             // 1 colour chip, else monochrome
    CCcdBinningList m_Binning;
    CString m_strModel;
    CString m_strDisplayName;
    CString m_strHeadLabel;           // shown as the serial number
    int m_bFilterWheel = 0;
    int m_bAO = 0;
    int m_bAutoGuide = 0;
    int m_bPartialRead = 1;
    BYTE m_bySupportedOs = 0;         // bit mask of CSysVersion family codes
    int m_nCapability = 0;            // multi-operation (CcdCanMultiOperate)
    double m_dPixelWidth = 0.0;       // um
    double m_dPixelHeight = 0.0;
    double m_dGain = 0.0;             // e/count; -1.0 none
    double m_dChipWidth = 0.0;        // mm
    double m_dChipHeight = 0.0;
    double m_dGuideChipWidth = 0.0;   // mm
    double m_dGuideChipHeight = 0.0;
    double m_dGeometry[3] = {-1.0, 0.0, 0.0};
    double m_dFirmwareVersion = -1.0;
    double m_dCameraVersion = -1.0;
    double m_dInterfaceVersion = -1.0;
    double m_dControllerVersion = -1.0;
    int m_nClassFlagA = 0;            // shutter (CcdHasShutter)
    int m_nClassFlagB = 0;            // Bitran controller: CcdCanKeepCooling, CcdShowsVoltage
    int m_bNilInterface = 0;          // the centre read-out modes exist
    int m_nModelFlags = 0;
};

// What the camera description's flags mean (read them through these).
// The camera has a shutter; without one the user must cover the telescope for dark frames.
inline int CcdHasShutter(const CCcdCamera& camera) { return camera.m_nClassFlagA != 0 ? 1 : 0; }
// The camera can run two operations at once (the head's feature flag).
inline int CcdCanMultiOperate(const CCcdCamera& camera) { return camera.m_nCapability != 0 ? 1 : 0; }
// The camera's cooler keeps regulating after the program lets go of it (the Bitran controller).
inline int CcdCanKeepCooling(const CCcdCamera& camera) { return camera.m_nClassFlagB != 0 ? 1 : 0; }
// The camera reports its supply voltage (the Bitran controller).
inline int CcdShowsVoltage(const CCcdCamera& camera) { return camera.m_nClassFlagB != 0 ? 1 : 0; }

// Cooling of one chip; the worker keeps a request copy and a status copy.
class CCcdCooling {
public:
    CCcdCooling() = default;
    int m_bControl = 0;
    double m_dSwitchTemp = 2147483647.0;  // rapid cooling down to here, slow ramp below
    double m_dTargetTemp = 0.0;           // the end of the slow ramp
    double m_dCcdTemp = 0.0;              // measured
    double m_dAmbientTemp = 0.0;
    double m_dCoolerLevel = 0.0;
    int m_nCoolerPower = 0;               // percent of the 0..255 drive
};

class CFilterItem {
public:
    CFilterItem() = default;
    CString m_strName;
    CString m_strLabel;
    double m_dExpFactor = 1.0;
};

// Filter wheel, one per worker.
class CCcdFturret {
public:
    CCcdFturret() = default;
    short m_nState = 0;       // the wheel's state while a turn is watched: 0 not reported, 1 idle, 2 busy
    CString m_strName;
    int m_nSlot = 0;          // slot to turn to (1-based), the initialisation argument, or the wheel model
    std::vector<CFilterItem> m_Filters;
    int m_nReserved = 0;
    int m_nType = 0;          // wheel type; 0 after a failed turn or initialisation
    int m_nWait = 0;          // seconds the request queue is held after a turn or an initialisation
};

// Names the exposure's filter slot (1-based) after the wheel's entry for it: filter name and label, which the
// frame's FILTER card and the file-name generator take. FALSE, the record untouched, for a slot the wheel
// does not list.
inline bool CcdNameFilter(CCcdExposure& exposure, const CCcdFturret& wheel)
{
    const int slot = exposure.m_nFilterNo;
    if (slot < 1 || slot > static_cast<int>(wheel.m_Filters.size())) return false;
    const CFilterItem& item = wheel.m_Filters[static_cast<size_t>(slot - 1)];
    exposure.m_strFilterName = item.m_strName;
    exposure.m_strFilterLabel = item.m_strLabel;
    return true;
}

// Exposure status of one chip.
class CCcdStatus {
public:
    CCcdStatus() = default;
    BYTE m_byStatus = 0;      // CcdExposureState
    double m_dRemain = 0.0;   // seconds
    double m_dValue2 = 0.0;
};

// AO tip-tilt test: tilts 0..4095 (2048 centre); period 0 moves once, else the worker cycles the corners.
class CCcdAOTest {
public:
    CCcdAOTest() = default;
    int m_nTiltX = 2048;
    int m_nTiltY = 2048;
    unsigned m_nPeriod = 0;   // ms
};

// Auto-guide parameters, calibration and results, for the guide chip.
class CCcdAutoGuide {
public:
    CCcdAutoGuide() = default;
    int Range = 0;
    double CoordX = 0, CoordY = 0;
    int ColorMode = 0;
    CRect ReadRect;
    int BinningX = 0, BinningY = 0;
    double ExpTime = 0;
    int Threshold = 0;
    int DarkFrame = 0;
    int NeedDark = 0;
    BYTE GuideState = 0;      // 1 guide chip free, 3 claimed by the guide loop
    BYTE GuideResult = 0;     // 0 good, 1 star lost, 2 over the limit, 3 failed with retries left
    BYTE CalibState = 0;      // 1 running, 2 ended
    BYTE CalibResult = 0;
    BYTE CalibSteps = 0;
    double Count = 0;
    double RefCount = 0;
    double CountLimit = 0;
    int XOnly = 0;
    int CalibOption = 0;
    int Retry = 0;
    double TMinMoveX = 0, TMinMoveY = 0, TMaxMoveX = 0, TMaxMoveY = 0;
    double TCalibX = 0, TCalibY = 0;
    double SenseX = 0, SenseY = 0;
    double MaxSenseX = 0, MaxSenseY = 0;
    int IsMinInSecond = 0, IsMaxInSecond = 0;
    double RefX = 0, RefY = 0;
    double PpsRAplus = 0, PpsDECplus = 0, PpsRAminus = 0, PpsDECminus = 0;
    BYTE CameraDirection = 0;
    double BacklashRAplus = 0, BacklashRAminus = 0, BacklashDECplus = 0, BacklashDECminus = 0;
    int Carried = 0;
    int CountPercent = 0;
    double Interval = 0;
    double AggressiveX = 0, AggressiveY = 0;
    double BacklashAggressiveX = 0, BacklashAggressiveY = 0;
    int OutputLog = 0;
    int AbortIfLost = 0;
    int BacklashComp = 0;
    int AOMode = 0;
    double AOPoint[4][2] = {{0, 0}, {0, 0}, {0, 0}, {0, 0}};
    int CalibTilt = 0;
    double Aggressiveness = 0;
    int RelayThreshold = 0, SlewRate = 0, TrackBox = 0;
    double AORate = 0;
    int TiltX = 2048, TiltY = 2048;
    double AOErrorSum = 0;
    int AOStepCount = 0;
    int FocalLength = 0;
};
