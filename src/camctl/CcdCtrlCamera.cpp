// Camera description, cooling, filter wheel, status and AO test of the camera worker.
#include <algorithm>

#include "CcdCtrl.h"
#include "CcdCtrlLock.h"
#include "FwClock.h"

namespace {

// Compared with m_dRemain in CoolingQuiet(): with 2.9 seconds left on an exposing chip the cooler
// is left alone, with exactly 3.0 it is still regulated.
constexpr double kRegulationQuietSec = 3.0;  // no regulation in the last seconds of an exposure
// One degree per minute: RampCooling() multiplies this by the elapsed milliseconds, so a pass
// after 30000 ms lowers the set point by 0.5 degrees.
constexpr double kRampDegreesPerMs = 1.0 / 60000.0;

}  // namespace

// Sub 0 asks the device for the whole description, subs 1 and 2 pass one option flag from the
// record to the device, and other subs succeed without doing anything. A closed or absent camera
// gives 0 and leaves the record untouched.
int CCcdCtrl::DoCamera(int sub, CCcdCamera* camera, int main)
{
    if (!m_pCcd || !m_pCcd->IsOpen() || !camera) return 0;
    CCcdDevice& c = *m_pCcd;
    switch (sub) {
    case 0: {
        int size[2] = {0, 0};
        c.GetImageSize(size, main);
        camera->m_nImageWidth = size[0];
        camera->m_nImageHeight = size[1];
        c.GetColorType(camera->m_nColorType, main);
        // Camera() hands in a copy of the stored record, which still holds the list of the
        // previous query; without the clear the entries would pile up.
        camera->m_Binning.clear();
        int count = 0;
        c.GetBinningCount(count, main);
        for (int i = 0; i < count; ++i) {
            int entry[2] = {0, 0};
            c.GetBinning(i, entry, main);
            const int n = entry[0];
            CString label;
            // A colour chip at binning 1 yields two entries, both in colour mode 1: binning 1 and
            // binning 2. The larger binnings of the same chip go in with mode 0. Exposure() later
            // accepts a request only if its mode and binning match one of these entries.
            if (n == 1 && camera->m_nColorType == 1) {
                camera->m_Binning.emplace_back(1, 1, CString("なし(ｶﾗｰ)"));
                label.Format("%dx%d(ｶﾗｰ)", 2, 2);
                camera->m_Binning.emplace_back(1, 2, label);
            } else if (n == 1) {
                camera->m_Binning.emplace_back(0, 1, CString("なし"));
            } else {
                label.Format("%dx%d", n, n);
                camera->m_Binning.emplace_back(0, n, label);
            }
        }
        double pixel[2] = {0, 0};
        c.GetPixelSize(pixel, main);
        camera->m_dPixelWidth = pixel[0];
        camera->m_dPixelHeight = pixel[1];
        c.GetModelName(camera->m_strModel, camera->m_strDisplayName, main);
        c.GetHeadLabel(camera->m_strHeadLabel, main);
        c.GetCameraOption(camera->m_bFilterWheel);
        c.CanAutoGuide(camera->m_bAutoGuide, main);
        c.GetCapabilityFlag(camera->m_bPartialRead, main);
        c.GetSupportedOs(camera->m_bySupportedOs, main);
        camera->m_nCapability = c.GetFeature(main);
        camera->m_nClassFlagA = c.ClassFlagA();
        camera->m_nClassFlagB = c.ClassFlagB();
        camera->m_dFirmwareVersion = c.GetDeviceValue();
        camera->m_dCameraVersion = c.GetHeadVersion(main);
        camera->m_dInterfaceVersion = c.GetInterfaceVersion();
        camera->m_dControllerVersion = c.GetControllerVersion();
        double chip[2] = {0, 0}, guide[2] = {0, 0}, a = 0, b = 0, cc = 0;
        c.GetChipGeometry(chip, guide, a, b, cc, main);
        camera->m_dChipWidth = chip[0];
        camera->m_dChipHeight = chip[1];
        camera->m_dGuideChipWidth = guide[0];
        camera->m_dGuideChipHeight = guide[1];
        camera->m_dGeometry[0] = a;
        // The last two values swap places: b goes to index 2 and cc to index 1, so the array does
        // not follow the argument order of GetChipGeometry().
        camera->m_dGeometry[2] = b;
        camera->m_dGeometry[1] = cc;
        camera->m_dGain = c.GetChipValue(main);
        camera->m_bNilInterface = c.IsNilInterface();
        camera->m_nModelFlags = c.GetModelFlags();
        c.SetCameraOption(camera->m_bFilterWheel);
        return 1;
    }
    case 1: c.SetCameraOption(camera->m_bFilterWheel); return 1;
    case 2: c.SetCameraOption2(camera->m_bAO); return 1;
    default: return 1;
    }
}

// Only sub 1 does anything. The device gets the ramp's current set point, not the requested
// target; RampCooling() then walks it down to the target. The requested temperatures go into the
// status records that Cooling() hands out for action 0.
int CCcdCtrl::DoCooling(int sub, CCcdCooling* request, int main)
{
    if (!m_pCcd || !m_pCcd->IsOpen() || !request) return 0;
    if (sub != 1) return 1;
    const int chip = main ? 0 : 1;
    const int sharedCooler = m_nVender == VENDOR_SBIG && m_pCcd->HasGuideChip();
    CCcdWorkerLock lock(this);
    m_pCcd->SetCooling(request->m_bControl, m_dRampSetPoint[chip], main);
    // With a shared cooler both status records take the new temperatures, since one request then
    // governs both chips; otherwise just the chip asked for.
    for (int i = 0; i < 2; ++i) {
        if (i != chip && !sharedCooler) continue;
        m_CoolingStatus[i].m_dTargetTemp = request->m_dTargetTemp;
        m_CoolingStatus[i].m_dSwitchTemp = request->m_dSwitchTemp;
    }
    // The event pointer is replaced by Cooling() under the worker lock, so it is also used under
    // it.
    return SetEventAndForget(m_pCoolingEvent);
}

int CCcdCtrl::DoFturret(int sub, CCcdFturret* wheel, int /*main*/)
{
    if (!m_pCcd || !m_pCcd->IsOpen() || !wheel) return 0;
    if (sub != FTURRET_TURN && sub != FTURRET_INIT) return 1;
    {
        CCcdWorkerLock lock(this);
        m_bFturretMove = 1;
        // The wait is in seconds and the hold in milliseconds: a wait of 5 holds the queue until
        // 5000 ms from now, as QueueHeldUntil() reports. A negative wait counts as 0.
        m_nHoldUntil = AfxTickCount64() + static_cast<std::int64_t>(std::max(0, wheel->m_nWait)) * 1000;
    }
    if (sub == FTURRET_TURN) {
        // A camera connected after its wheel was set up (the next start, a reconnection) knows the wheel's
        // model only from the record: told it first, it takes the turn instead of refusing it as a turn of
        // no wheel, which would be taken for the wheel's loss.
        if (wheel->m_nType != 0 && m_pCcd->GetFilterWheelType() != wheel->m_nType)
            m_pCcd->SetFilterWheelType(wheel->m_nType);
        // A refused turn is reported through m_nType = 0 in the record, not through the return
        // value, which stays 1.
        if (!m_pCcd->SetFilterPosition(wheel->m_nSlot)) wheel->m_nType = 0;
        return 1;
    }
    m_pCcd->SetFilterWheelType(wheel->m_nType);
    // On success the type is read back, so the record carries what the device reports rather than
    // what was asked for.
    if (!m_pCcd->InitFilterWheel(wheel->m_nSlot)) wheel->m_nType = 0;
    else wheel->m_nType = m_pCcd->GetFilterWheelType();
    return 1;
}

int CCcdCtrl::DoStatus(int sub, CCcdStatus* status, int main)
{
    if (!m_pCcd || !m_pCcd->IsOpen() || !status) return 0;
    if (sub != 0) return 1;
    return m_pCcd->GetExposureStatus(status->m_byStatus, status->m_dRemain, main);
}

// Unlike DoStatus(), a sub other than 0 is a failure here, not a silent success.
int CCcdCtrl::DoAOTest(int sub, CCcdAOTest* test)
{
    if (!m_pCcd || !test || sub != 0) return 0;
    return m_pCcd->AOTipTilt(test->m_nTiltX, test->m_nTiltY) ? 1 : 0;
}

// ---- idle jobs ----

void CCcdCtrl::PollCooling()
{
    // The device lock is taken first and the worker lock inside it. Taking them the other way
    // round could deadlock with the methods that follow this order.
    CCcdDeviceLock device(m_csDevice);
    if (!m_pCcd->IsOpen()) return;
    const int both = m_pCcd->HasGuideChip();
    CCcdWorkerLock lock(this);
    for (int i = 0; i < 2; ++i) {
        // Without a guide chip only the connected chip is polled; the other record keeps its old
        // values.
        if (!both && i != ConnectedChip()) continue;
        const int main = i == 0 ? 1 : 0;
        CCcdCooling& s = m_CoolingStatus[i];
        // The target read back is dropped. The device was given the ramp's set point, so storing
        // it would overwrite the requested temperature kept by DoCooling().
        double target = 0.0;
        m_pCcd->GetCooling(s.m_bControl, target, main);
        m_pCcd->GetTemperature(s.m_dCcdTemp, main);
        m_pCcd->GetAmbientTemperature(s.m_dAmbientTemp, main);
        int raw = 0;
        m_pCcd->GetCoolerPower(s.m_dCoolerLevel, raw, main);
        // Turns the raw 0 to 255 into a rounded percentage: 51 gives 20, 200 gives 78 and 255
        // gives 100.
        s.m_nCoolerPower = static_cast<int>(raw * (1.0 / 255) * 100 + 0.5);
    }
}

// The regulation and the ramp keep still while the camera tracks or an exposure is in its last seconds.
static bool CoolingQuiet(CCcdDevice& camera, const int exposing[2], const CCcdStatus status[2])
{
    if (camera.IsTracking()) return true;
    // The remaining time counts only while its chip is exposing; an idle chip may keep a remainder
    // of 0, which would otherwise block the regulation for good.
    for (int i = 0; i < 2; ++i)
        if (exposing[i] && status[i].m_dRemain < kRegulationQuietSec) return true;
    return false;
}

void CCcdCtrl::RegulateCooling()
{
    CCcdDeviceLock device(m_csDevice);
    if (!m_pCcd->IsOpen()) return;
    int exposing[2];
    CCcdStatus status[2];
    {
        // The exposure state is copied so that the worker lock is free again before the device is
        // called.
        CCcdWorkerLock lock(this);
        std::copy(m_bExposing, m_bExposing + 2, exposing);
        std::copy(m_Status, m_Status + 2, status);
    }
    if (CoolingQuiet(*m_pCcd, exposing, status)) return;
    m_pCcd->IdleCooling();
}

void CCcdCtrl::RampCooling(DWORD ticksSinceLast)
{
    CCcdDeviceLock device(m_csDevice);
    if (!m_pCcd->IsOpen()) return;
    int exposing[2];
    CCcdStatus status[2];
    {
        CCcdWorkerLock lock(this);
        std::copy(m_bExposing, m_bExposing + 2, exposing);
        std::copy(m_Status, m_Status + 2, status);
    }
    if (CoolingQuiet(*m_pCcd, exposing, status)) return;
    // The step grows with the time passed, so a late call moves the set point further and the rate
    // stays the same.
    const double step = ticksSinceLast * kRampDegreesPerMs;
    const int both = m_pCcd->HasGuideChip();
    CCcdWorkerLock lock(this);
    for (int i = 0; i < 2; ++i) {
        // With a guide chip both set points are ramped, except on an SBIG camera, where one cooler
        // serves both and only index 0 counts. Without one, only the connected chip is ramped.
        if (both ? (m_nVender == VENDOR_SBIG && i != 0) : i != ConnectedChip()) continue;
        // Above the switch temperature the camera still cools fast towards the set point.
        if (m_CoolingStatus[i].m_dCcdTemp > m_CoolingRequest[i].m_dSwitchTemp) continue;
        // The maximum stops the ramp at the target: from -9.99 with a step of 0.02 and a target of
        // -10 the result is -10, not -10.01.
        m_dRampSetPoint[i] = std::max(m_dRampSetPoint[i] - step, m_CoolingRequest[i].m_dTargetTemp);
        m_pCcd->SetCooling(m_CoolingRequest[i].m_bControl, m_dRampSetPoint[i], i == 0 ? 1 : 0);
    }
}

void CCcdCtrl::StepAOTest()
{
    CCcdAOTest tilt;
    {
        CCcdWorkerLock lock(this);
        tilt = m_AOTest;
        // Four calls visit the corners (0,0), (4095,0), (4095,4095) and (0,4095), then start
        // again. Any other step value gives the middle position and does not advance, so the tilt
        // stays there until the step is set anew.
        switch (m_nAOTestStep) {
        case 0: tilt.m_nTiltX = 0, tilt.m_nTiltY = 0, m_nAOTestStep = 1; break;
        case 1: tilt.m_nTiltX = 4095, tilt.m_nTiltY = 0, m_nAOTestStep = 2; break;
        case 2: tilt.m_nTiltX = 4095, tilt.m_nTiltY = 4095, m_nAOTestStep = 3; break;
        case 3: tilt.m_nTiltX = 0, tilt.m_nTiltY = 4095, m_nAOTestStep = 0; break;
        default: tilt.m_nTiltX = 2048, tilt.m_nTiltY = 2048; break;
        }
    }
    // Taken only after the worker lock is released, to keep the device lock the outer one.
    CCcdDeviceLock device(m_csDevice);
    DoAOTest(0, &tilt);
}
