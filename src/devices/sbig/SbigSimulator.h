// The simulated driver library: driver instances with their handles, cameras on parallel ports and USB,
// and the fault switches the tests of the program's reactions use. Answers every command of
// SbigDriver.h; time is the framework clock.
//
// Driver instances: CC_SET_DRIVER_HANDLE (-1) then CC_OPEN_DRIVER makes a new instance, which
// CC_GET_DRIVER_HANDLE names; a closed instance keeps its handle and may be opened again. Each instance
// opens at most one camera (CC_OPEN_DEVICE), and a camera is open through at most one instance.
#pragma once

#include <cstdint>
#include <cstring>
#include <memory>
#include <mutex>
#include <vector>

#include "SbigDriver.h"
#include "SbigSimCamera.h"

class CSbigSimulator : public CSbigDriverBackend {
public:
    struct Call {
        std::int16_t command;
        std::int16_t handle;   // the instance selected when the call came
        std::int16_t result;
        std::vector<std::uint8_t> params;
    };

    CSbigSimulator() = default;
    ~CSbigSimulator() override;

    // Puts a camera on a link (DEV_LPT1..DEV_LPT3, or DEV_USB for the next USB place); returns its id.
    int AttachCamera(const CSbigSimCameraSpec& spec, std::uint16_t link);
    CSbigSimCamera& Camera(int id);
    // Runs fn(camera) under the simulator's lock, for changing a camera while a worker thread uses it.
    template <class Fn>
    void WithCamera(int id, Fn fn)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        fn(*m_Places.at(static_cast<size_t>(id)).camera);
    }
    // The camera on a link (DEV_LPT1..DEV_LPT3, DEV_USB1..DEV_USB4), -1 none.
    int CameraOn(std::uint16_t link) const;
    // The camera that the instance with this handle has open, -1 none.
    int CameraOf(int handle) const;
    // Parallel-port base address the last CC_OPEN_DEVICE of a port carried.
    std::uint16_t LastLptAddress() const;

    // Fault switches.
    void FailNextCalls(int count, int command = -1);  // the next count calls (of command, -1 any) fail
    void LoseLink(int id, bool lost = true);           // the camera stops answering
    void SetNeverFinish(bool on);                      // exposures and wheel turns never end

    // The cameras' own clock: from this call on it runs scale times as fast as the framework clock (1 by
    // default), without a jump, so a run can put minutes of exposures, relay pulses, drift and periodic
    // error into seconds. TimeMs is that clock now (framework milliseconds while the scale has been 1).
    void SetTimeScale(double scale);
    double TimeScale() const;
    std::int64_t TimeMs() const;

    // Trace of the calls.
    std::vector<Call> Calls() const;
    void ClearCalls();
    int CountCalls(std::int16_t command) const;
    // The parameter record of the last call of command (zeroed when there was none).
    template <class T>
    T LastParams(std::int16_t command) const
    {
        T out{};
        std::lock_guard<std::mutex> lock(m_mutex);
        for (auto it = m_Calls.rbegin(); it != m_Calls.rend(); ++it) {
            if (it->command != command) continue;
            std::memcpy(&out, it->params.data(), std::min(sizeof(T), it->params.size()));
            break;
        }
        return out;
    }

    std::int16_t Command(std::int16_t command, void* parameters, void* results) override;

    // The simulator the entry point answers with when nothing else is installed.
    static CSbigSimulator& Process();

private:
    struct Instance {
        bool driverOpen = false;
        int camera = -1;
    };
    struct Place {
        std::uint16_t link;
        std::unique_ptr<CSbigSimCamera> camera;
    };

    std::uint16_t Dispatch(std::int16_t command, void* parameters, void* results);
    std::uint16_t OpenDevice(const OpenDeviceParams& p);
    int FindCamera(std::uint16_t deviceType) const;
    Instance* Current();
    std::int64_t NowLocked() const;

    mutable std::mutex m_mutex;
    std::vector<Place> m_Places;
    int m_nUsbPlaces = 0;
    std::vector<Instance> m_Instances;
    int m_nCurrent = -1;
    int m_nFailCount = 0;
    int m_nFailCommand = -1;
    std::uint16_t m_nLastLpt = 0;
    std::vector<Call> m_Calls;
    // The cameras' clock is m_nTimeBase + (framework tick - m_nTickBase) * m_dTimeScale.
    double m_dTimeScale = 1.0;
    std::int64_t m_nTimeBase = 0;
    std::int64_t m_nTickBase = 0;
};
