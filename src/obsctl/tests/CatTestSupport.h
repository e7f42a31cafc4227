// Helpers of the controller tests: a controller on a recording owner window with its worker running, the
// cameras to connect (the emulated camera and the simulated SBIG driver), and message boxes answered by the
// test.
//
// The fixture:
//   - SetUp removes the settings sections the controller reads and writes ("Setting", "Location",
//     "Matching"), so every test starts as a first run (TearDown removes them again, so the tests of other
//     classes find none), installs a message-box responder (every box is recorded in `boxes` and answered by `answer`,
//     IDOK unless a test sets it), creates the owner window, constructs `cat` (a CTestCat) and starts its
//     worker;
//   - TearDown destroys the controller under a watchdog, so a hang in the destructor fails the run instead
//     of blocking it.
// Tests run on the UI thread; WaitUntil keeps the UI inbox served while it waits, so the worker's sends,
// posts and message boxes get through.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

#include "Cat.h"
#include "CcdRecords.h"
#include "FwClock.h"
#include "MsgBox.h"
#include "RecordingWnd.h"
#include "Registry.h"
#include "SbigDriver.h"
#include "SbigSimulator.h"
#include "UiInbox.h"
#include "Watchdog.h"
#include "WaitUntil.h"

// The controller with its protected parts opened to the tests. Tests may add what they need in their own
// derived classes.
class CTestCat : public CCat {
public:
    explicit CTestCat(CWnd* owner) : CCat(owner) {}
    // The worker must not run while the derived parts go (see CThreadCtrl).
    ~CTestCat() override { End(); }

    // Runs fn under the controller's lock (to read or set shared members).
    template <class Fn>
    auto Locked(Fn fn)
    {
        Lock();
        struct Unlock {
            CTestCat* cat;
            ~Unlock() { cat->UnLock(); }
        } unlock{this};
        return fn(*this);
    }

    // Keeps the worker's DoCommand from stepping any job until ReleaseJobs: waits until no worker call is
    // running, then marks one as running. Job members may then be set without the worker acting on them.
    void HoldJobs()
    {
        for (;;) {
            Lock();
            if (!m_bBusy) {
                m_bBusy = 1;
                UnLock();
                return;
            }
            UnLock();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    void ReleaseJobs()
    {
        Lock();
        m_bBusy = 0;
        UnLock();
    }

    using CCat::m_bBusy;
    using CCat::m_nCatMode;
    using CCat::m_nSideJob;
    using CCat::m_nStep;
    using CCat::m_pTelCtrl;
    using CCat::m_bGotoPending;
    using CCat::m_dGotoRa;
    using CCat::m_dGotoDec;
    using CCat::m_bTelescopeEast;
    using CCat::m_strClickData;
    using CCat::m_nProgressStep;
    using CCat::m_hProgressWnd;
    using CCat::m_bProgressShow;
    using CCat::m_pCcdCtrlActive;
};

// The cameras the tests connect.
// The emulated camera: a NIL camera on a USB port while the emulation switch is on (UseCatEmulation).
constexpr int kCatEmulatedType = CCD_TYPE_NIL;
constexpr int kCatEmulatedPort = CCD_PORT_USB1;
// The simulated SBIG camera (CatSbigDriver): imaging chip type 1, tracking chip type 11, on USB1.
constexpr int kCatSbigType = CCD_TYPE_SBIG;
constexpr int kCatSbigSubType = CCD_TYPE_SBIG_TRACKING;
constexpr int kCatSbigPort = CCD_PORT_USB1;

// Settings for fast camera workers on the emulated camera.
inline void UseCatEmulation()
{
    CRegistry::Write("CcdEmulation", "Emulation", 1);
    CRegistry::Write("AutoGuide", "ThreadInterval", 1);
}

// A simulated SBIG driver with one camera of the given model on the first USB place, installed for the
// object's life.
class CatSbigDriver {
public:
    explicit CatSbigDriver(const CSbigSimCameraSpec& spec = CSbigSimCameraSpec::ST7())
    {
        m_previous = SbigInstallDriver(&sim);
        cameraId = sim.AttachCamera(spec, DEV_USB);
    }
    ~CatSbigDriver() { SbigInstallDriver(m_previous); }
    CatSbigDriver(const CatSbigDriver&) = delete;
    CatSbigDriver& operator=(const CatSbigDriver&) = delete;

    CSbigSimulator sim;
    int cameraId = 0;

private:
    CSbigDriverBackend* m_previous = nullptr;
};

class CatTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        AfxSetMessageBoxResponder([this](const AfxMessageBoxCall& call) {
            boxes.push_back(call);
            return answer ? answer(call) : IDOK;
        });
        ClearCatSettings();
        ASSERT_TRUE(owner.CreateRecorder());
        MakeCat();
    }

    void TearDown() override
    {
        DestroyCat();
        fw::DrainUiInbox();
        AfxSetMessageBoxResponder({});
        ClearCatSettings();
    }

    static void ClearCatSettings()
    {
        for (const char* section : {"Setting", "Location", "Matching"})
            CRegistry::DeleteSection(CRegistry::keyProduct, section);
    }

    // Constructs the controller and starts its worker.
    void MakeCat()
    {
        cat = std::make_unique<CTestCat>(&owner);
        cat->Start();
    }

    // Destroys the controller (it saves its settings); a hang here aborts the run with the step named.
    void DestroyCat()
    {
        if (!cat) return;
        Watchdog watchdog(std::chrono::seconds(20));
        // The worker stops before any destructor runs: a class derived from CCat (CTestCat and the tests'
        // own) would otherwise be torn down under the worker's virtual calls.
        watchdog.Step("stopping the controller's worker");
        cat->End();
        watchdog.Step("destroying the controller");
        cat.reset();
    }

    // A restart of the program as far as the controller goes: destroyed (settings saved) and made again.
    void RestartCat()
    {
        DestroyCat();
        MakeCat();
    }

    CRecordingWnd owner;
    std::unique_ptr<CTestCat> cat;
    std::vector<AfxMessageBoxCall> boxes;           // every box shown, in order (UI thread)
    std::function<int(const AfxMessageBoxCall&)> answer;  // null: IDOK
};
