// The camera driver library's one entry point, its command numbers and the records each command takes
// and returns.
//
// SBIGUnivDrvCommand(command, parameters, results) carries out one command against the driver instance
// selected last (CC_SET_DRIVER_HANDLE) and returns CE_NO_ERROR (0) or an error code. parameters and
// results point at the command's records below, or are null where a command takes or gives none.
//
// Units and encodings, stated once:
// - ccd: 0 imaging chip, 1 tracking chip; CC_START_EXPOSURE also accepts the bit 0x8000, which marks a
//   guide exposure of the tracking chip.
// - times: exposure in 1/100 s; relay pulses in 1/100 s; the AO delay in microseconds.
// - temperatures: 12-bit A/D values of the thermistor bridges (a higher value is colder).
// - gains, pixel sizes and the firmware version: BCD with two decimals (0x0740 is 7.40).
// - read-out mode: binning minus 1 (0 for 1 x 1, 1 for 2 x 2, 2 for 3 x 3); rows and columns of a
//   read-out are binned pixels.
// - AO deflection: 0 .. 4095 per axis, 2048 the centre.
// - guide relays: X+ moves the star image towards larger x, Y+ towards larger y.
//
// Command status words (CC_QUERY_COMMAND_STATUS):
// - CC_START_EXPOSURE: bits 0-1 the imaging chip, bits 2-3 the tracking chip; each 0 idle, 1 in
//   progress, 2 integrating, 3 integration complete.
// - CC_MISCELLANEOUS_CONTROL: bit 8 fan on, bits 9-10 shutter (0 open, 1 closed, 2 opening, 3 closing),
//   bits 11-12 LED state.
// - CC_ACTIVATE_RELAY: bits 0-3 set while the X+, X-, Y+, Y- relay is closed.
//
// Records use fixed-width fields in natural alignment (each field on a multiple of its own size); the
// sizes are checked below.
#pragma once

#include <cstddef>
#include <cstdint>

enum SbigCommand : std::uint16_t {
    CC_START_EXPOSURE = 1,
    CC_END_EXPOSURE = 2,
    CC_READOUT_LINE = 3,
    CC_DUMP_LINES = 4,
    CC_SET_TEMPERATURE_REGULATION = 5,
    CC_QUERY_TEMPERATURE_STATUS = 6,
    CC_ACTIVATE_RELAY = 7,
    CC_ESTABLISH_LINK = 9,
    CC_GET_CCD_INFO = 11,
    CC_QUERY_COMMAND_STATUS = 12,
    CC_MISCELLANEOUS_CONTROL = 13,
    CC_UPDATE_CLOCK = 15,
    CC_OPEN_DRIVER = 17,
    CC_CLOSE_DRIVER = 18,
    CC_AO_TIP_TILT = 21,
    CC_AO_DELAY = 23,
    CC_END_READOUT = 25,
    CC_OPEN_DEVICE = 27,
    CC_CLOSE_DEVICE = 28,
    CC_GET_DRIVER_HANDLE = 33,
    CC_SET_DRIVER_HANDLE = 34,
    CC_START_READOUT = 35,
    CC_CFW = 43,
};

// Error codes of the entry point.
enum SbigError : std::uint16_t {
    CE_NO_ERROR = 0,
    CE_CAMERA_NOT_FOUND = 1,     // nothing answers on the link
    CE_BAD_COMMAND = 2,          // unknown command number or null record
    CE_BAD_PARAMETER = 3,        // a field out of range, or a chip the camera does not have
    CE_NO_DRIVER_HANDLE = 4,     // the handle names no driver instance
    CE_DRIVER_NOT_OPEN = 5,
    CE_DRIVER_NOT_CLOSED = 6,
    CE_DEVICE_NOT_OPEN = 7,
    CE_DEVICE_NOT_CLOSED = 8,
    CE_DEVICE_IN_USE = 9,        // another driver instance has the camera open
    CE_NO_LINK = 10,             // no CC_ESTABLISH_LINK yet
    CE_LINK_LOST = 11,           // the camera stopped answering
    CE_NO_READOUT = 12,          // a line asked for outside a started read-out
    CE_FAULT = 13,               // any other failure of the camera
};

// Device types of CC_OPEN_DEVICE.
enum SbigDevice : std::uint16_t {
    DEV_LPT1 = 1,
    DEV_LPT2 = 2,
    DEV_LPT3 = 3,
    DEV_USB = 0x7F00,   // the first USB camera not open through another driver instance
    DEV_USB1 = 0x7F02,  // USB cameras 1 .. 4, in the order the driver finds them
    DEV_USB2 = 0x7F03,
    DEV_USB3 = 0x7F04,
    DEV_USB4 = 0x7F05,
};

// Camera types of CC_ESTABLISH_LINK and CC_GET_CCD_INFO.
enum SbigCameraType : std::uint16_t {
    ST7_CAMERA = 4,
    ST8_CAMERA = 5,
    ST5C_CAMERA = 6,
    TCE_CONTROLLER = 7,
    ST237_CAMERA = 8,
    STK_CAMERA = 9,
    ST9_CAMERA = 10,
    STV_CAMERA = 11,
    ST10_CAMERA = 12,
    ST1K_CAMERA = 13,
    ST2K_CAMERA = 14,
    STL_CAMERA = 15,
    ST402_CAMERA = 16,
    NO_CAMERA = 0xFFFF,
};

// Exposure state of one chip in the CC_START_EXPOSURE status word.
enum SbigExposureState : std::uint16_t { CS_IDLE = 0, CS_IN_PROGRESS = 1, CS_INTEGRATING = 2, CS_INTEGRATION_COMPLETE = 3 };

// Filter wheels (CC_CFW): models, commands, status and errors.
enum SbigCfwModel : std::uint16_t { CFWSEL_UNKNOWN = 0, CFWSEL_CFW2 = 1, CFWSEL_CFW5 = 2, CFWSEL_CFW8 = 3,
                                    CFWSEL_CFW402 = 5, CFWSEL_CFW6A = 7, CFWSEL_CFW9 = 10 };
enum SbigCfwCommand : std::uint16_t { CFWC_QUERY = 0, CFWC_GOTO = 1 };
enum SbigCfwStatus : std::uint16_t { CFWS_UNKNOWN = 0, CFWS_IDLE = 1, CFWS_BUSY = 2 };
enum SbigCfwError : std::uint16_t { CFWE_NONE = 0, CFWE_BUSY = 1, CFWE_BAD_COMMAND = 2, CFWE_BAD_MODEL = 3,
                                    CFWE_NOT_FOUND = 4 };

// Shutter commands of CC_START_EXPOSURE and CC_MISCELLANEOUS_CONTROL.
enum SbigShutter : std::uint16_t { SC_LEAVE_SHUTTER = 0, SC_OPEN_SHUTTER = 1, SC_CLOSE_SHUTTER = 2 };

// Temperature regulation of CC_SET_TEMPERATURE_REGULATION.
enum SbigRegulation : std::uint16_t { REGULATION_OFF = 0, REGULATION_ON = 1, REGULATION_OVERRIDE = 2 };

// Requests of CC_GET_CCD_INFO.
enum SbigCcdInfoRequest : std::uint16_t {
    CCD_INFO_IMAGING = 0,
    CCD_INFO_TRACKING = 1,
    CCD_INFO_EXTENDED = 2,          // serial number
    CCD_INFO_EXTENDED_5C = 3,       // cameras whose filter wheel serves as the shutter
    CCD_INFO_EXTENDED2_IMAGING = 4,
    CCD_INFO_EXTENDED2_TRACKING = 5,
};

constexpr std::uint16_t START_EXPOSURE_GUIDE_FLAG = 0x8000;

struct StartExposureParams {
    std::uint16_t ccd;
    std::uint32_t exposureTime;  // 1/100 s
    std::uint16_t abgState;
    std::uint16_t openShutter;   // SbigShutter
};

struct EndExposureParams {
    std::uint16_t ccd;
};

struct ReadoutLineParams {
    std::uint16_t ccd;
    std::uint16_t readoutMode;
    std::uint16_t pixelStart;
    std::uint16_t pixelLength;
};  // results: pixelLength 16-bit samples

struct DumpLinesParams {
    std::uint16_t ccd;
    std::uint16_t readoutMode;
    std::uint16_t lineLength;  // lines to discard
};

struct EndReadoutParams {
    std::uint16_t ccd;
};

struct StartReadoutParams {
    std::uint16_t ccd;
    std::uint16_t readoutMode;
    std::uint16_t top;
    std::uint16_t left;
    std::uint16_t height;
    std::uint16_t width;
};

struct SetTemperatureRegulationParams {
    std::uint16_t regulation;   // SbigRegulation
    std::uint16_t ccdSetpoint;  // A/D value, or the power 0..255 for REGULATION_OVERRIDE
};

struct QueryTemperatureStatusResults {
    std::uint16_t enabled;
    std::uint16_t ccdSetpoint;
    std::uint16_t power;              // 0..255
    std::uint16_t ccdThermistor;      // A/D
    std::uint16_t ambientThermistor;  // A/D
};

struct ActivateRelayParams {
    std::uint16_t tXPlus;  // 1/100 s
    std::uint16_t tXMinus;
    std::uint16_t tYPlus;
    std::uint16_t tYMinus;
};

struct EstablishLinkResults {
    std::uint16_t cameraType;  // SbigCameraType
};

struct GetCcdInfoParams {
    std::uint16_t request;  // SbigCcdInfoRequest
};

struct ReadoutInfo {
    std::uint16_t mode;
    std::uint16_t width;
    std::uint16_t height;
    std::uint16_t gain;          // e/count, BCD
    std::uint32_t pixelWidth;    // um, BCD
    std::uint32_t pixelHeight;
};

constexpr int kSbigMaxReadoutModes = 20;
constexpr int kSbigNameLength = 64;
constexpr int kSbigSerialLength = 10;

struct GetCcdInfoResults0 {  // requests 0 and 1
    std::uint16_t firmwareVersion;  // BCD
    std::uint16_t cameraType;
    char name[kSbigNameLength];
    std::uint16_t readoutModes;
    ReadoutInfo readoutInfo[kSbigMaxReadoutModes];
};

struct GetCcdInfoResults2 {  // request 2
    std::uint16_t badColumns;
    std::uint16_t columns[4];
    std::uint16_t imagingABG;
    char serialNumber[kSbigSerialLength];
};

struct GetCcdInfoResults3 {  // request 3
    std::uint16_t adSize;
    std::uint16_t filterType;
};

struct GetCcdInfoResults4 {  // requests 4 and 5
    std::uint16_t capabilitiesBits;
    std::uint16_t dumpExtra;  // lines to discard beyond the chip's height
};

struct QueryCommandStatusParams {
    std::uint16_t command;
};

struct QueryCommandStatusResults {
    std::uint16_t status;
};

struct MiscellaneousControlParams {
    std::uint16_t fanEnable;
    std::uint16_t shutterCommand;  // SbigShutter
    std::uint16_t ledState;
};

struct OpenDeviceParams {
    std::uint16_t deviceType;      // SbigDevice
    std::uint16_t lptBaseAddress;  // parallel ports only; 0 lets the driver find it
};

struct SetDriverHandleParams {
    std::int16_t handle;  // -1: the next CC_OPEN_DRIVER makes a new instance
};

struct GetDriverHandleResults {
    std::int16_t handle;
};

struct AOTipTiltParams {
    std::uint16_t xDeflection;
    std::uint16_t yDeflection;
};

struct AODelayParams {
    std::uint32_t delay;  // microseconds
};

struct CfwParams {
    std::uint16_t cfwModel;    // SbigCfwModel
    std::uint16_t cfwCommand;  // SbigCfwCommand
    std::uint32_t cfwParam1;   // slot for CFWC_GOTO
    std::uint32_t cfwParam2;
};

struct CfwResults {
    std::uint16_t cfwModel;
    std::uint16_t cfwPosition;  // slot, 0 unknown
    std::uint16_t cfwStatus;    // SbigCfwStatus
    std::uint16_t cfwError;     // SbigCfwError
    std::uint32_t cfwResult1;
    std::uint32_t cfwResult2;
};

static_assert(sizeof(StartExposureParams) == 12 && offsetof(StartExposureParams, exposureTime) == 4);
static_assert(sizeof(ReadoutInfo) == 16);
static_assert(sizeof(GetCcdInfoResults0) == 392 && offsetof(GetCcdInfoResults0, readoutInfo) == 72);
static_assert(sizeof(GetCcdInfoResults2) == 22);
static_assert(sizeof(CfwParams) == 12 && sizeof(CfwResults) == 16);

// The entry point. Thread-safe: the back end serialises calls.
extern "C" std::int16_t SBIGUnivDrvCommand(std::int16_t command, void* parameters, void* results);

// What answers the entry point. The process starts with the simulated driver (SbigSimulator.h); a real
// driver would be another implementation installed here.
class CSbigDriverBackend {
public:
    virtual ~CSbigDriverBackend() = default;
    virtual std::int16_t Command(std::int16_t command, void* parameters, void* results) = 0;
};

// Installs the back end (borrowed; null restores the process's own simulator) and returns the previous
// one.
CSbigDriverBackend* SbigInstallDriver(CSbigDriverBackend* backend);
