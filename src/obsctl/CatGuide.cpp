// Guiding and AO facade: every guiding request of the dialogs goes to the camera control of the given
// camera as one AutoGuide action. The guide loop itself runs in camera control; the facade only picks the
// control, holds the controller's lock where the request must not cross an idle refresh, and refuses a
// camera that has no control.
#include "Cat.h"

#include "CcdAutoGuideAction.h"
#include "CcdCtrl.h"
#include "FwTrace.h"

int CCat::AutoGuideRequest(int action, CCcdAutoGuide* guide, CVelImage* image1, CVelImage* image2,
                           CCriticalSection* section, HWND window, int index, bool locked)
{
    if (index != 0 && index != 1) return 0;
    if (locked) {
        // Serialised with the idle refresh: camera control takes the request while the lock is held.
        Lock();
        CCcdCtrl* control = m_pCcdCtrl[index];
        const int result = control ? control->AutoGuide(action, guide, image1, image2, section, window) : 0;
        UnLock();
        return result;
    }
    // Requests that may wait for the camera (a calibration or a one-shot frame) run without the lock;
    // connections change only on the calling (UI) thread, so the control stays while it is used.
    CCcdCtrl* control = CcdCtrlTaken(index);
    return control ? control->AutoGuide(action, guide, image1, image2, section, window) : 0;
}

int CCat::CcdAutoGuideCalibStart(CCcdAutoGuide* guide, CVelImage* image, int index)
{
    return AutoGuideRequest(AG_CALIB_START, guide, nullptr, image, nullptr, nullptr, index, false);
}

int CCat::CcdGetAutoGuideStarInfo(CCcdAutoGuide* guide, int index)
{
    return AutoGuideRequest(AG_STAR_INFO, guide, nullptr, nullptr, nullptr, nullptr, index, false);
}

int CCat::CcdGetAutoGuideCalibResult(CCcdAutoGuide* guide, int index)
{
    const int result = AutoGuideRequest(AG_CALIB_RESULT, guide, nullptr, nullptr, nullptr, nullptr, index, false);
    if (guide)
        TRACE("CCat::CcdGetAutoGuideCalibResult(): byCalibStatus = %d, byDir = %d\n", int(guide->CalibState),
              int(guide->CameraDirection));
    return result;
}

int CCat::CcdAutoGuideStart(CCcdAutoGuide* guide, CVelImage* image, int index, CCriticalSection* section,
                            HWND window)
{
    return AutoGuideRequest(AG_START, guide, image, nullptr, section, window, index, false);
}

int CCat::CcdAutoGuidePause(CCcdAutoGuide* guide, int index)
{
    return AutoGuideRequest(AG_PAUSE, guide, nullptr, nullptr, nullptr, nullptr, index, true);
}

int CCat::CcdAutoGuideEnd(int index)
{
    return AutoGuideRequest(AG_END, nullptr, nullptr, nullptr, nullptr, nullptr, index, true);
}

int CCat::CcdAutoGuideResume(CCcdAutoGuide* guide, int index)
{
    return AutoGuideRequest(AG_RESUME, guide, nullptr, nullptr, nullptr, nullptr, index, true);
}

int CCat::CcdAutoGuideDetectStar(CCcdAutoGuide* guide, CVelImage* image, int index)
{
    return AutoGuideRequest(AG_DETECT_STAR, guide, image, nullptr, nullptr, nullptr, index, false);
}

int CCat::CcdSetAutoGuideInfo(CCcdAutoGuide* guide, int index)
{
    return AutoGuideRequest(AG_SET_INFO, guide, nullptr, nullptr, nullptr, nullptr, index, true);
}

int CCat::CcdAutoGuideCalibEnd(int index)
{
    return AutoGuideRequest(AG_CALIB_END, nullptr, nullptr, nullptr, nullptr, nullptr, index, false);
}

int CCat::CcdGetAutoGuideInfo(CCcdAutoGuide* guide, int index)
{
    return AutoGuideRequest(AG_GET_INFO, guide, nullptr, nullptr, nullptr, nullptr, index, true);
}

int CCat::CcdGetAutoGuideResult(CCcdAutoGuide* guide, CVelImage* image, int index)
{
    return AutoGuideRequest(AG_RESULT, guide, image, nullptr, nullptr, nullptr, index, true);
}

int CCat::CcdAutoGuide1ShotStar(CCcdAutoGuide* guide, CVelImage* first, CVelImage* second, int index)
{
    return AutoGuideRequest(AG_ONE_SHOT_STAR, guide, first, second, nullptr, nullptr, index, false);
}

int CCat::CcdAutoGuideCalibAbort(int index)
{
    return AutoGuideRequest(AG_CALIB_ABORT, nullptr, nullptr, nullptr, nullptr, nullptr, index, false);
}

int CCat::CcdAutoGuideCopyDark(CVelImage* image, int index)
{
    return AutoGuideRequest(AG_COPY_DARK, nullptr, nullptr, image, nullptr, nullptr, index, true);
}

int CCat::CcdAutoGuideAOCalibStart(CCcdAutoGuide* guide, int index)
{
    return AutoGuideRequest(AG_AO_CALIB_START, guide, nullptr, nullptr, nullptr, nullptr, index, true);
}

int CCat::CcdAOGuidePause(CCcdAutoGuide* guide, int index)
{
    return AutoGuideRequest(AG_AO_PAUSE, guide, nullptr, nullptr, nullptr, nullptr, index, true);
}

int CCat::CcdAOGuideResume(CCcdAutoGuide* guide, int index)
{
    return AutoGuideRequest(AG_AO_RESUME, guide, nullptr, nullptr, nullptr, nullptr, index, true);
}

int CCat::CcdEnableFan(CCcdAutoGuide* guide, int index)
{
    return AutoGuideRequest(AG_FAN_ON, guide, nullptr, nullptr, nullptr, nullptr, index, false);
}

int CCat::CcdDisableFan(CCcdAutoGuide* guide, int index)
{
    return AutoGuideRequest(AG_FAN_OFF, guide, nullptr, nullptr, nullptr, nullptr, index, false);
}

void CCat::CcdSetAGFlag(int* flags, int value, int index)
{
    if (CCcdCtrl* control = CcdCtrlTaken(index)) control->SetAGFlag(flags, value);
}

int CCat::CcdAutoGuideRelay(double raPlus, double raMinus, double decPlus, double decMinus)
{
    CCcdCtrl* control = CcdCtrlTaken(1);
    return control ? control->Relay(raPlus, raMinus, decPlus, decMinus) : 0;
}

int CCat::CcdSetAOTilt(int x, int y, UINT delay)
{
    Lock();
    CCcdCtrl* control = m_pCcdCtrl[0];
    if (!control) {
        UnLock();
        return 0;
    }
    m_AOTest.m_nTiltX = x;
    m_AOTest.m_nTiltY = y;
    m_AOTest.m_nPeriod = delay;
    CCcdAOTest request = m_AOTest;
    UnLock();
    return control->AOTest(0, &request, 1);
}
