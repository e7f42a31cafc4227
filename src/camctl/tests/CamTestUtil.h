// Helpers of the camera tests: a worker whose insides the tests may look at, a real-time wait that keeps
// the user-interface inbox served, a fixed test clock and a look at an exposed frame.
#pragma once

#include <algorithm>
#include <chrono>
#include <functional>
#include <thread>
#include <vector>

#include "CcdCtrl.h"
#include "CcdCtrlLock.h"
#include "CcdEmulation.h"
#include "FwClock.h"
#include "Registry.h"
#include "UiInbox.h"
#include "WaitUntil.h"

class TestCcdCtrl : public CCcdCtrl {
public:
    TestCcdCtrl() : CCcdCtrl(nullptr, nullptr, nullptr) {}
    ~TestCcdCtrl() override { End(); }

    // A camera made by the test instead of the worker's own choice (null: the worker's).
    std::function<CCcdDevice*(int type, int port)> factory;

    using CCcdCtrl::DoAutoLevel;
    using CCcdCtrl::GetFig;
    using CCcdCtrl::V;

    template <class Fn>
    auto WithDevice(Fn fn)
    {
        CCcdDeviceLock device(m_csDevice);
        return fn(m_pCcd);
    }
    size_t QueueSize()
    {
        CCcdWorkerLock lock(this);
        return m_Queue.size();
    }
    void SetCalibrating(int on)
    {
        CCcdWorkerLock lock(this);
        m_bCalibrating = on;
    }
    double RampSetPoint(int chip)
    {
        CCcdWorkerLock lock(this);
        return m_dRampSetPoint[chip];
    }

protected:
    CCcdDevice* CreateDevice(int type, int port, int emulation) override
    {
        if (factory) return factory(type, port);
        return CCcdCtrl::CreateDevice(type, port, emulation);
    }
};

// Settings for a fast worker on the emulated camera.
inline void UseEmulation()
{
    CRegistry::Write("CcdEmulation", "Emulation", 1);
    CRegistry::Write("AutoGuide", "ThreadInterval", 1);
}

inline int ConnectEmulation(CCcdCtrl& worker)
{
    CCcdConnection link;
    link.m_nMainType = CCD_TYPE_NIL;
    link.m_nMainPort = CCD_PORT_USB1;
    return worker.Connection(0, &link, 1);
}

// The test clock, set to a fixed moment for the life of the object.
struct TestClock {
    TestClock() { AfxSetTestClock(1.7e9, 0); }
    ~TestClock() { AfxClearTestClock(); }
};

// The row of the first saturated pixel (32767) of a frame width pixels wide; -1 when there is none.
inline int BrightRow(const std::vector<WORD>& frame, int width)
{
    auto it = std::find(frame.begin(), frame.end(), WORD(32767));
    return it == frame.end() ? -1 : static_cast<int>(it - frame.begin()) / width;
}
