// Fixture of the SBIG camera tests: a fresh simulated driver behind the entry point, the test clock, and
// a responder that records every message box and whether the driver lock was held when it came.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "CcdSbig.h"
#include "FwClock.h"
#include "MsgBox.h"
#include "Registry.h"
#include "SbigSimulator.h"
#include "UiInbox.h"

class SbigCameraTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        AfxSetTestClock(1.7e9, 0);
        m_previous = SbigInstallDriver(&sim);
        AfxSetMessageBoxResponder([this](const AfxMessageBoxCall& call) {
            boxes.push_back(call);
            if (CCcdSbig::DriverLockDepth() > 0) boxUnderLock = true;
            return IDOK;
        });
        CRegistry::Write("Ccd", "SbigST7Chip", 2);
        CRegistry::Write("Ccd", "SbigST9Chip", 2);
    }
    void TearDown() override
    {
        fw::DrainUiInbox();
        EXPECT_FALSE(boxUnderLock) << "a message box came while the driver lock was held";
        AfxSetMessageBoxResponder({});
        SbigInstallDriver(m_previous);
        AfxClearTestClock();
    }

    // A camera of that model on the first USB place, opened on port USB1.
    std::unique_ptr<CCcdSbig> OpenCamera(const CSbigSimCameraSpec& spec, int* id = nullptr)
    {
        const int cameraId = sim.AttachCamera(spec, DEV_USB);
        if (id) *id = cameraId;
        auto camera = std::make_unique<CCcdSbig>();
        EXPECT_EQ(camera->Open(CCD_PORT_USB1), 1) << spec.name;
        return camera;
    }

    std::int64_t Now() const { return AfxTickCount64(); }

    CSbigSimulator sim;
    std::vector<AfxMessageBoxCall> boxes;
    bool boxUnderLock = false;

private:
    CSbigDriverBackend* m_previous = nullptr;
};
