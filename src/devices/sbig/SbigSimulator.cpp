/*
 * Plays the SBIG driver library in memory. Command takes the lock, notes the call for the trace,
 * then fails it by the fault switch or hands it to Dispatch, which answers the instance and device
 * commands and passes the rest to the selected instance's camera. A caller has to open a driver,
 * open a device and establish the link, in that order, before other camera commands get through.
 * One mutex guards instances, cameras, trace and clock; Dispatch, OpenDevice, FindCamera, Current
 * and NowLocked expect it held and must not take it again.
 */
#include "SbigSimulator.h"

#include <algorithm>
#include <cmath>

#include "FwCheck.h"
#include "FwClock.h"
#include "Sync.h"

namespace {

// Bytes of each command's parameter record, for the trace.
std::size_t ParamSize(std::int16_t command)
{
    switch (command) {
    case CC_START_EXPOSURE: return sizeof(StartExposureParams);
    case CC_END_EXPOSURE: return sizeof(EndExposureParams);
    case CC_READOUT_LINE: return sizeof(ReadoutLineParams);
    case CC_DUMP_LINES: return sizeof(DumpLinesParams);
    case CC_SET_TEMPERATURE_REGULATION: return sizeof(SetTemperatureRegulationParams);
    case CC_ACTIVATE_RELAY: return sizeof(ActivateRelayParams);
    case CC_GET_CCD_INFO: return sizeof(GetCcdInfoParams);
    case CC_QUERY_COMMAND_STATUS: return sizeof(QueryCommandStatusParams);
    case CC_MISCELLANEOUS_CONTROL: return sizeof(MiscellaneousControlParams);
    case CC_AO_TIP_TILT: return sizeof(AOTipTiltParams);
    case CC_AO_DELAY: return sizeof(AODelayParams);
    case CC_END_READOUT: return sizeof(EndReadoutParams);
    case CC_OPEN_DEVICE: return sizeof(OpenDeviceParams);
    case CC_SET_DRIVER_HANDLE: return sizeof(SetDriverHandleParams);
    case CC_START_READOUT: return sizeof(StartReadoutParams);
    case CC_CFW: return sizeof(CfwParams);
    // A command without a case is traced with an empty record, and LastParams then gives back
    // zeros for it.
    default: return 0;
    }
}

// DEV_USB asks for whichever USB camera is free, while DEV_USB1 to DEV_USB4 each name one place,
// so both forms have to count as USB.
bool IsUsb(std::uint16_t link) { return link == DEV_USB || (link >= DEV_USB1 && link <= DEV_USB4); }

}  // namespace

CSbigSimulator::~CSbigSimulator() = default;

CSbigSimulator& CSbigSimulator::Process()
{
    static CSbigSimulator simulator;
    return simulator;
}

// Needs m_mutex held. At scale 60, 170 framework milliseconds after the last change add 170 * 60 =
// 10200 to m_nTimeBase. Scale 1 stays in whole numbers and skips the rounding.
std::int64_t CSbigSimulator::NowLocked() const
{
    const std::int64_t tick = AfxTickCount64();
    if (m_dTimeScale == 1.0) return m_nTimeBase + (tick - m_nTickBase);
    return m_nTimeBase + std::llround(static_cast<double>(tick - m_nTickBase) * m_dTimeScale);
}

void CSbigSimulator::SetTimeScale(double scale)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // Written as a negated test so that NaN is caught along with zero and negative scales; they
    // fall back to 1, which keeps the clock from stopping or running back.
    if (!(scale > 0.0) || !std::isfinite(scale)) scale = 1.0;
    // The time reached so far has to be worked out with the old base and scale before either
    // changes. Setting m_dTimeScale first would stretch the time already past and make the clock
    // jump.
    m_nTimeBase = NowLocked();
    m_nTickBase = AfxTickCount64();
    m_dTimeScale = scale;
}

double CSbigSimulator::TimeScale() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_dTimeScale;
}

std::int64_t CSbigSimulator::TimeMs() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return NowLocked();
}

int CSbigSimulator::AttachCamera(const CSbigSimCameraSpec& spec, std::uint16_t link)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // Any USB link given here is replaced by the next place in order of attaching, so the first
    // USB camera gets DEV_USB1 and the second DEV_USB1 + 1.
    if (IsUsb(link)) link = static_cast<std::uint16_t>(DEV_USB1 + m_nUsbPlaces++);
    // The id is the index in m_Places, which only grows, so ids stay valid. The cameras are held
    // by pointer, so a reference from Camera survives the vector moving its entries.
    m_Places.push_back({link, std::make_unique<CSbigSimCamera>(spec)});
    return static_cast<int>(m_Places.size()) - 1;
}

CSbigSimCamera& CSbigSimulator::Camera(int id)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    FW_CHECK(id >= 0 && id < static_cast<int>(m_Places.size()), "simulated camera id");
    // The lock covers the lookup only; the caller uses the reference after it is released.
    return *m_Places[static_cast<size_t>(id)].camera;
}

int CSbigSimulator::CameraOn(std::uint16_t link) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    for (size_t i = 0; i < m_Places.size(); ++i)
        if (m_Places[i].link == link) return static_cast<int>(i);
    return -1;
}

int CSbigSimulator::CameraOf(int handle) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (handle < 0 || handle >= static_cast<int>(m_Instances.size())) return -1;
    return m_Instances[static_cast<size_t>(handle)].camera;
}

std::uint16_t CSbigSimulator::LastLptAddress() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_nLastLpt;
}

void CSbigSimulator::FailNextCalls(int count, int command)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // A new request replaces what was left of the last one.
    m_nFailCount = count;
    m_nFailCommand = command;
}

void CSbigSimulator::LoseLink(int id, bool lost)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // Only the lost flag changes: m_bLinked keeps its value, so a link established before the loss
    // counts again once the flag is cleared. An unknown id throws from at().
    m_Places.at(static_cast<size_t>(id)).camera->m_bLinkLost = lost;
}

void CSbigSimulator::SetNeverFinish(bool on)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // Reaches the cameras attached so far; one attached later is not touched by this call.
    for (auto& place : m_Places) {
        place.camera->Timer(0).SetNeverFinish(on);
        place.camera->Timer(1).SetNeverFinish(on);
        place.camera->Wheel().SetNeverFinish(on);
    }
}

std::vector<CSbigSimulator::Call> CSbigSimulator::Calls() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_Calls;
}

void CSbigSimulator::ClearCalls()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_Calls.clear();
}

int CSbigSimulator::CountCalls(std::int16_t command) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return static_cast<int>(std::count_if(m_Calls.begin(), m_Calls.end(),
                                          [command](const Call& c) { return c.command == command; }));
}

// Null when no instance is selected. The pointer goes into m_Instances, so it must not be kept
// across a push_back.
CSbigSimulator::Instance* CSbigSimulator::Current()
{
    if (m_nCurrent < 0 || m_nCurrent >= static_cast<int>(m_Instances.size())) return nullptr;
    return &m_Instances[static_cast<size_t>(m_nCurrent)];
}

int CSbigSimulator::FindCamera(std::uint16_t deviceType) const
{
    for (size_t i = 0; i < m_Places.size(); ++i) {
        const Place& place = m_Places[i];
        // DEV_USB skips cameras in use, so with all of them taken the caller gets
        // CE_CAMERA_NOT_FOUND. A named link returns its camera even when taken, which lets
        // OpenDevice answer CE_DEVICE_IN_USE.
        if (deviceType == DEV_USB) {
            if (IsUsb(place.link) && place.camera->m_nOpenBy < 0) return static_cast<int>(i);
        } else if (place.link == deviceType) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

std::uint16_t CSbigSimulator::OpenDevice(const OpenDeviceParams& p)
{
    Instance* inst = Current();
    if (!inst || !inst->driverOpen) return CE_DRIVER_NOT_OPEN;
    if (inst->camera >= 0) return CE_DEVICE_NOT_CLOSED;
    // Noted before the search, so the address is kept even when no camera is on that port.
    if (p.deviceType >= DEV_LPT1 && p.deviceType <= DEV_LPT3) m_nLastLpt = p.lptBaseAddress;
    const int id = FindCamera(p.deviceType);
    if (id < 0) return CE_CAMERA_NOT_FOUND;
    CSbigSimCamera& camera = *m_Places[static_cast<size_t>(id)].camera;
    if (camera.m_nOpenBy >= 0) return CE_DEVICE_IN_USE;
    camera.m_nOpenBy = m_nCurrent;
    // CC_CLOSE_DRIVER frees a camera without clearing its link flag, so it is cleared here;
    // otherwise the next instance could skip CC_ESTABLISH_LINK.
    camera.m_bLinked = false;
    camera.ReadSkySettings();
    inst->camera = id;
    return CE_NO_ERROR;
}

std::uint16_t CSbigSimulator::Dispatch(std::int16_t command, void* parameters, void* results)
{
    switch (command) {
    case CC_SET_DRIVER_HANDLE: {
        if (!parameters) return CE_BAD_COMMAND;
        const int handle = static_cast<SetDriverHandleParams*>(parameters)->handle;
        // -1 deselects, so that the next CC_OPEN_DRIVER makes a new instance. The handle of a
        // closed instance passes, as its entry stays in the list.
        if (handle != -1 && (handle < 0 || handle >= static_cast<int>(m_Instances.size()))) return CE_NO_DRIVER_HANDLE;
        m_nCurrent = handle;
        return CE_NO_ERROR;
    }
    case CC_GET_DRIVER_HANDLE:
        if (!results) return CE_BAD_COMMAND;
        if (!Current()) return CE_NO_DRIVER_HANDLE;
        static_cast<GetDriverHandleResults*>(results)->handle = static_cast<std::int16_t>(m_nCurrent);
        return CE_NO_ERROR;
    case CC_OPEN_DRIVER: {
        // A selected but closed instance is opened again under its old handle; only with none
        // selected is a new one added, its index becoming the handle.
        if (Instance* inst = Current()) {
            if (inst->driverOpen) return CE_DRIVER_NOT_CLOSED;
            inst->driverOpen = true;
            return CE_NO_ERROR;
        }
        m_Instances.push_back({true, -1});
        m_nCurrent = static_cast<int>(m_Instances.size()) - 1;
        return CE_NO_ERROR;
    }
    case CC_CLOSE_DRIVER: {
        Instance* inst = Current();
        if (!inst || !inst->driverOpen) return CE_DRIVER_NOT_OPEN;
        // The camera has to be freed before the instance is reset, since the reset wipes the index
        // that leads to it. The entry itself stays, or the handles after it would shift.
        if (inst->camera >= 0) m_Places[static_cast<size_t>(inst->camera)].camera->m_nOpenBy = -1;
        *inst = Instance{};
        return CE_NO_ERROR;
    }
    case CC_OPEN_DEVICE:
        if (!parameters) return CE_BAD_COMMAND;
        return OpenDevice(*static_cast<OpenDeviceParams*>(parameters));
    case CC_CLOSE_DEVICE: {
        Instance* inst = Current();
        if (!inst || !inst->driverOpen) return CE_DRIVER_NOT_OPEN;
        if (inst->camera < 0) return CE_DEVICE_NOT_OPEN;
        CSbigSimCamera& camera = *m_Places[static_cast<size_t>(inst->camera)].camera;
        camera.m_nOpenBy = -1;
        camera.m_bLinked = false;
        inst->camera = -1;
        return CE_NO_ERROR;
    }
    default: break;
    }

    // Camera commands: an open driver, an open device and, but for the link itself, an established link.
    Instance* inst = Current();
    if (!inst || !inst->driverOpen) return CE_DRIVER_NOT_OPEN;
    if (inst->camera < 0) return CE_DEVICE_NOT_OPEN;
    CSbigSimCamera& camera = *m_Places[static_cast<size_t>(inst->camera)].camera;
    if (command == CC_ESTABLISH_LINK) {
        if (camera.m_bLinkLost) return CE_CAMERA_NOT_FOUND;
        camera.m_bLinked = true;
        if (results) static_cast<EstablishLinkResults*>(results)->cameraType = camera.Spec().cameraType;
        return CE_NO_ERROR;
    }
    // The lost link is tested first, so a camera that was linked answers CE_LINK_LOST and not
    // CE_NO_LINK.
    if (camera.m_bLinkLost) return CE_LINK_LOST;
    if (!camera.m_bLinked) return CE_NO_LINK;
    // TimeMs would lock the mutex already held here, hence NowLocked.
    return camera.Handle(command, parameters, results, NowLocked());
}

std::int16_t CSbigSimulator::Command(std::int16_t command, void* parameters, void* results)
{
    std::uint16_t result;
    DWORD holdMs = 0;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // The handle is taken before Dispatch, because selecting or opening an instance changes
        // m_nCurrent.
        Call call{command, static_cast<std::int16_t>(m_nCurrent), 0, {}};
        if (parameters) {
            const auto* bytes = static_cast<const std::uint8_t*>(parameters);
            call.params.assign(bytes, bytes + ParamSize(command));
        }
        // Only calls that match use up the count. A call failed here never reaches Dispatch, so it
        // changes no instance or camera, but it is still traced.
        if (m_nFailCount > 0 && (m_nFailCommand < 0 || m_nFailCommand == command)) {
            --m_nFailCount;
            result = CE_FAULT;
        } else {
            result = Dispatch(command, parameters, results);
        }
        call.result = static_cast<std::int16_t>(result);
        m_Calls.push_back(std::move(call));
        // The AO delay returns once its time has passed, as the camera's does: the tracking chip integrates
        // meanwhile. The other cameras' commands need not wait for it.
        if (command == CC_AO_DELAY && result == CE_NO_ERROR && parameters) {
            // The delay is in microseconds and shrinks with the time scale: 20000 gives 20 ms at
            // scale 1, while at scale 60 it rounds to 0 and there is no wait. The hold is capped
            // at 60 s. It is worked out under the lock because SetTimeScale may change
            // m_dTimeScale.
            const double us = static_cast<const AODelayParams*>(parameters)->delay;
            holdMs = static_cast<DWORD>(std::min(std::llround(us / 1000.0 / m_dTimeScale), 60000LL));
        }
    }
    if (holdMs) Sleep(holdMs);
    return static_cast<std::int16_t>(result);
}
