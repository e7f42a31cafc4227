// Camera facade: connecting the camera controls (two chips of one camera may share one link and so one
// control), the active camera, the records refreshed on every idle pass and the read-only queries.
//
// Threads: connection changes come from the UI thread; the idle refresh runs on the worker and may find a
// lost link and disconnect from there. Every use of a control pointer happens under the controller's lock,
// except the waits and the closing of a control that the disconnect has already taken out of the members.
#include "Cat.h"
#include "CatLock.h"

#include <algorithm>
#include <cmath>

#include "CcdCtrl.h"
#include "FwCheck.h"
#include "FwClock.h"
#include "MsgBox.h"
#include "ObsctlStrings.h"
#include "UiInbox.h"

namespace {

bool IsIndex(int index) { return index == 0 || index == 1; }
int MainFlag(int index) { return index == 0 ? 1 : 0; }

// The camera name of a type for the messages; null for a type that cannot be connected.
const char* CameraName(int type)
{
    switch (type) {
    case CCD_TYPE_SBIG: return "SBIG ｲﾒｰｼﾞﾝｸﾞ CCD";
    case CCD_TYPE_BITRAN_BJ:
    case CCD_TYPE_BITRAN_BJ_SUB: return "BITRAN BJ";
    case CCD_TYPE_BITRAN_BT200: return "BITRAN BT-200";
    case CCD_TYPE_NIL: return "NIL ｲﾒｰｼﾞﾝｸﾞCCD";
    case CCD_TYPE_SBIG_TRACKING: return "SBIG ﾄﾗｯｷﾝｸﾞ CCD";
    case CCD_TYPE_BITRAN_BT200_SUB: return "BITRAN BT-200 ｻﾌﾞCCD";
    default: return nullptr;
    }
}

// How long a disconnect on the UI thread waits at the most for a running job step to let go of the controls.
constexpr DWORD kStepOverMs = 10000;
constexpr DWORD kCoolingOffWaitMs = 5000;

}  // namespace

// ---- connection ----

CCcdCtrl* CCat::CcdCtrlOf(int index) const { return IsIndex(index) ? m_pCcdCtrl[index] : nullptr; }

CCcdCtrl* CCat::CcdCtrlTaken(int index)
{
    CCatLock lock(this);
    return CcdCtrlOf(index);
}

int CCat::CcdCallCtrl(int index, const std::function<int(CCcdCtrl*)>& call)
{
    CCcdCtrl* ctrl = nullptr;
    {
        CCatLock lock(this);
        ctrl = CcdCtrlOf(index);
        if (!ctrl) return 0;
        ++m_nCcdCtrlCalls;
    }
    const int result = call(ctrl);
    CCatLock lock(this);
    --m_nCcdCtrlCalls;
    return result;
}

int CCat::CcdConnect(int sub, int type, int port)
{
    const char* name = CameraName(type);
    if (!name || !IsIndex(sub)) return 0;
    const int other = 1 - sub;
    const int main = MainFlag(sub);

    CCcdCtrl* existing = nullptr;
    {
        CCatLock lock(this);
        existing = m_pCcdCtrl[sub];
    }
    if (existing) {
        AfxMessageBox("既に CCD が接続しています。");
        CcdDisconnect(sub, 1);
        return 0;
    }

    CCcdConnection request;
    if (main) {
        request.m_nMainType = type;
        request.m_nMainPort = port;
    } else {
        request.m_nSubType = type;
        request.m_nSubPort = port;
    }

    CCcdCtrl* shared = nullptr;
    {
        CCatLock lock(this);
        if (m_pCcdCtrl[other] && m_nCcdPort[other] == port) {
            // Is2On1Port(type) reads the other camera's type, which is stored already.
            if (CcdIs2On1Port(type)) shared = m_pCcdCtrl[other];
        }
    }

    CCcdCtrl* ctrl = shared;
    int showVoltage = -1;
    if (!ctrl) {
        ctrl = new CCcdCtrl(this, nullptr, nullptr);
        if (!ctrl->Connection(0, &request, main)) {
            CString text(main ? "ﾒｲﾝ CCD との接続に失敗しました。: " : "ｻﾌﾞ CCD との接続に失敗しました。: ");
            text += name;
            // Without a NIL camera the emulated camera stands in, but only when asked for.
            if (type == CCD_TYPE_NIL)
                text += "\r\nｴﾐｭﾚｰｼｮﾝ CCD は Ctrl キーを押しながら接続するか、設定 \"CcdEmulation\"/\"Emulation\" を 1 "
                        "にすると使えます。";
            delete ctrl;
            AfxMessageBox(text);
            return 0;
        }
        if (ctrl->IsConnected()) {
            CCcdCamera info;
            if (ctrl->Camera(0, &info, 1)) showVoltage = CcdShowsVoltage(info);
        }
    }

    // The stored information of this index is the new camera's from now on, not the last one's until the
    // next idle refresh (a dark frame started at once would ask about a shutter the camera may have).
    CCcdCamera chip;
    const int haveChip = ctrl->Camera(0, &chip, main);

    int active = 0;
    {
        CCatLock lock(this);
        m_pCcdCtrl[sub] = ctrl;
        m_nCcdType[sub] = type;
        m_nCcdPort[sub] = port;
        if (haveChip) m_CcdCamera[sub] = chip;
        if (showVoltage >= 0) {
            m_bShowVoltage[sub] = showVoltage;
            m_bShowVoltageActive = showVoltage;
        }
        active = main ? 0 : (m_nCcdType[0] == CCD_TYPE_NONE ? 1 : 0);
    }

    // Two BJ cameras run side by side only when one of them can.
    bool twoBj = false;
    {
        CCatLock lock(this);
        twoBj = m_nCcdType[0] == CCD_TYPE_BITRAN_BJ && m_nCcdType[1] == CCD_TYPE_BITRAN_BJ_SUB && m_pCcdCtrl[0] &&
                m_pCcdCtrl[1];
    }
    if (twoBj) {
        CCcdCamera mainInfo, subInfo;
        CcdCallCtrl(0, [&](CCcdCtrl* c) { return c->Camera(0, &mainInfo, 1); });
        CcdCallCtrl(1, [&](CCcdCtrl* c) { return c->Camera(0, &subInfo, 0); });
        if (!CcdCanMultiOperate(mainInfo) && !CcdCanMultiOperate(subInfo)) {
            CString cameras;
            cameras.Format("%s, %s", mainInfo.m_strModel.GetString(), subInfo.m_strModel.GetString());
            CString text;
            text.Format(ObsctlString(IDS_CAT_NO_MULTI_OPERATION).GetString(), cameras.GetString());
            {
                CCatLock lock(this);
                m_pCcdCtrl[sub] = nullptr;
                m_nCcdType[sub] = main ? CCD_TYPE_NONE : CCD_TYPE_SUB_NONE;
                m_nCcdPort[sub] = CCD_PORT_NONE;
            }
            AfxMessageBox(text);
            ctrl->Connection(1, nullptr, main);
            delete ctrl;
            CcdSetActive(other);
            return 0;
        }
    }

    CcdSetActive(active);
    return 1;
}

void CCat::CcdDisconnect(int sub)
{
    if (!CcdIsConnected(sub)) return;
    if (!CcdCanDisconnect(sub)) {
        if (AfxMessageBox("CCDが処理中です。切断しますか？", MB_YESNO) != IDYES) return;
    }

    int stopCooling = 1;
    if (GetShowMsgBox()) {
        int cooling = 0, keepable = 0;
        {
            CCatLock lock(this);
            cooling = m_CcdCoolingState[sub].m_bControl;
            keepable = CcdCanKeepCooling(m_CcdCamera[sub]);
        }
        if (cooling && keepable) {
            const char* question = sub == 0 ? "メインCCDは冷却中です。冷却を維持しますか？"
                                            : "サブCCDは冷却中です。冷却を維持しますか？";
            if (AfxMessageBox(question, MB_YESNO | MB_ICONQUESTION) == IDYES) stopCooling = 0;
        }
    } else {
        stopCooling = 0;
    }
    CcdDisconnect(sub, stopCooling);
}

void CCat::CcdDisconnect(int sub, int stopCooling)
{
    if (!IsIndex(sub)) return;
    CcdAbortAll();

    const int other = 1 - sub;
    const int main = MainFlag(sub);
    CCcdCtrl* ctrl = nullptr;
    {
        CCatLock lock(this);
        ctrl = m_pCcdCtrl[sub];
    }
    if (!ctrl) return;

    if (stopCooling) {
        CCcdCooling off;
        off.m_bControl = 0;
        m_evCcdDisconnect.ResetEvent();
        const int queued = CcdCallCtrl(sub, [&](CCcdCtrl* c) {
            return c == ctrl ? c->Cooling(1, &off, main, &m_evCcdDisconnect) : 0;
        });
        if (queued) m_evCcdDisconnect.Lock(kCoolingOffWaitMs);
    }

    // Take the control out of the members while nobody calls it and no job step on the worker holds it;
    // the aborted job finds no control at its next step.
    bool shared = false;
    const bool onUi = fw::IsUiThread();
    const std::int64_t giveUp = AfxTickCount64() + kStepOverMs;
    for (;;) {
        Lock();
        if (m_pCcdCtrl[sub] != ctrl) {  // someone else disconnected it meanwhile
            UnLock();
            return;
        }
        // A caller that already holds the lock keeps the others out by itself.
        const bool inUse = m_nCcdCtrlCalls > 0 || (onUi && m_bBusy);
        if (!inUse || fw::WorkerLocksHeld() > 1 || AfxTickCount64() >= giveUp) break;
        UnLock();
        AfxWaitFor(
            [this, onUi] {
                CCatLock lock(this);
                return m_nCcdCtrlCalls == 0 && !(onUi && m_bBusy);
            },
            100);
    }
    shared = m_pCcdCtrl[other] == ctrl;
    m_pCcdCtrl[sub] = nullptr;
    m_nCcdType[sub] = main ? CCD_TYPE_NONE : CCD_TYPE_SUB_NONE;
    m_nCcdPort[sub] = CCD_PORT_NONE;
    if (m_pCcdCtrl[other]) {
        m_nActiveCcd = other;
        m_pCcdCtrlActive = m_pCcdCtrl[other];
        m_bShowVoltageActive = m_bShowVoltage[other];
    } else {
        m_nActiveCcd = -1;
        m_pCcdCtrlActive = nullptr;
    }
    const int inConfig = m_bInCatConfig;
    UnLock();

    // A control shared with the other camera's chip stays connected for it.
    if (!shared) {
        ctrl->Connection(1, nullptr, main);
        delete ctrl;
    }
    RaiseEvent(CAT_EVENT_DISCONNECTED, static_cast<LONG>((inConfig << 16) | (sub == 0 ? 1 : 0)));
}

int CCat::CcdCanDisconnect(int index)
{
    if (!IsIndex(index)) return 1;
    CCatLock lock(this);
    if (!m_pCcdCtrl[index]) return 1;
    // A guiding camera is busy whether or not a job runs: guiding goes on between the jobs.
    if (m_bCcdGuiding[index]) return 0;
    if (m_nCatMode == CAT_MODE_IDLE) return 1;
    if (CcdIs2On1Port()) return 0;
    switch (m_nCatMode) {
    case CAT_MODE_EXPOSURE: return m_ExposeShot.m_nCamera != index ? 1 : 0;
    case CAT_MODE_FOCUS: return m_FocusShot.m_nCamera != index ? 1 : 0;
    case CAT_MODE_BATCH:
    case CAT_MODE_SEQUENCE: return 0;
    default: return 1;
    }
}

void CCat::CcdAbortAll()
{
    CcdAbortExposure(1);
    CcdAbortFocus();
    CcdAbortBatch(1);
    CcdAbortSequence(1);
    CcdAutoGuideEnd(1);
}

int CCat::CcdIsConnected(int index)
{
    CCatLock lock(this);
    return CcdCtrlOf(index) ? 1 : 0;
}

int CCat::CcdIsConnected()
{
    CCatLock lock(this);
    return (m_nCcdType[0] != CCD_TYPE_NONE && m_pCcdCtrl[0]) || (m_nCcdType[1] != CCD_TYPE_SUB_NONE && m_pCcdCtrl[1])
               ? 1
               : 0;
}

int CCat::CcdIsMainExist()
{
    CCatLock lock(this);
    return m_nCcdType[0] != CCD_TYPE_NONE ? 1 : 0;
}

int CCat::CcdIsSubExist()
{
    CCatLock lock(this);
    return m_nCcdType[1] != CCD_TYPE_SUB_NONE ? 1 : 0;
}

int CCat::CcdIs2On1Port()
{
    CCatLock lock(this);
    const int mainType = m_nCcdType[0], subType = m_nCcdType[1];
    if (mainType == CCD_TYPE_SBIG && subType == CCD_TYPE_SBIG_TRACKING && m_nCcdPort[0] == m_nCcdPort[1]) return 1;
    return mainType == CCD_TYPE_BITRAN_BT200 && subType == CCD_TYPE_BITRAN_BT200_SUB ? 1 : 0;
}

int CCat::CcdIs2On1Port(int type)
{
    CCatLock lock(this);
    switch (type) {
    case CCD_TYPE_SBIG: return m_nCcdType[1] == CCD_TYPE_SBIG_TRACKING ? 1 : 0;
    case CCD_TYPE_BITRAN_BT200: return m_nCcdType[1] == CCD_TYPE_BITRAN_BT200_SUB ? 1 : 0;
    case CCD_TYPE_SBIG_TRACKING: return m_nCcdType[0] == CCD_TYPE_SBIG ? 1 : 0;
    case CCD_TYPE_BITRAN_BT200_SUB: return m_nCcdType[0] == CCD_TYPE_BITRAN_BT200 ? 1 : 0;
    default: return 0;
    }
}

int CCat::CcdCanCoolSeparately()
{
    if (!CcdIsMainExist() || !CcdIsSubExist()) return 0;
    const int mainVendor = CcdGetCcdVender(0);
    const int subVendor = CcdGetCcdVender(1);
    if (mainVendor != subVendor) return 1;
    if (mainVendor == CCcdCtrl::VENDOR_BITRAN) return 1;
    CCatLock lock(this);
    return mainVendor == CCcdCtrl::VENDOR_SBIG && m_nCcdPort[0] != m_nCcdPort[1] ? 1 : 0;
}

void CCat::CcdSetActive(int index)
{
    CCatLock lock(this);
    m_nActiveCcd = index;
    m_pCcdCtrlActive = CcdCtrlOf(index);
    if (IsIndex(index)) m_bShowVoltageActive = m_bShowVoltage[index];
}

int CCat::CcdGetActive()
{
    CCatLock lock(this);
    return m_nActiveCcd;
}

void CCat::CcdSwapActive()
{
    CCatLock lock(this);
    CcdSetActive(m_nActiveCcd != 0 ? 0 : 1);
}

CCcdCtrl* CCat::CcdCtrlCcd(int index)
{
    CCatLock lock(this);
    return CcdCtrlOf(index);
}

CCcdCtrl* CCat::CcdCtrlCcd()
{
    CCatLock lock(this);
    return m_pCcdCtrlActive;
}

// ---- records refreshed on idle ----

void CCat::CorrectCcdInfo(BOOL force)
{
    CorrectCcdInfo(0, force);
    CorrectCcdInfo(1, force);
}

void CCat::CorrectCcdInfo(int index, BOOL force)
{
    if (!IsIndex(index)) return;
    const int main = MainFlag(index);
    int modeBefore = 0;
    CCcdCtrl* seen = nullptr;
    unsigned setups = 0;
    {
        CCatLock lock(this);
        modeBefore = m_bCcdAutoGuideMode[1];
        seen = m_pCcdCtrl[index];
        setups = m_nUserSetups[index];
        if (seen && !force && m_bInCatConfig) return;
        if (!seen) {
            m_CcdCoolingState[index] = CCcdCooling();
            m_bCcdGuiding[index] = 0;
            m_bCcdAutoGuideMode[index] = 0;
            m_CcdFturret[index] = CCcdFturret();
        }
    }

    bool lost = false;
    if (seen) {
        // The control is asked without the lock: its device may be busy with a transfer for a while.
        CCcdCamera camera;
        CCcdCooling cooling;
        CCcdFturret wheel;
        int guiding = 0, guideMode = 0, connected = 0;
        const int asked = CcdCallCtrl(index, [&](CCcdCtrl* c) {
            if (c != seen) return 0;
            connected = c->IsConnected();
            if (!connected) return 1;
            c->Camera(0, &camera, main);
            c->Cooling(0, &cooling, main, nullptr);
            guiding = c->IsGuiding();
            guideMode = c->IsInAutoGuideMode();
            c->Fturret(FTURRET_COPY, &wheel, main);
            return 1;
        });
        CCatLock lock(this);
        if (asked && m_pCcdCtrl[index] == seen) {
            if (!connected) {
                lost = true;
            } else {
                // A wheel or AO unit the user set up while the control was asked (CcdStoreCameraFlag,
                // CcdSetFturret) is not taken back by the control's answer from before it; otherwise the
                // control's record holds.
                if (m_nUserSetups[index] != setups) {
                    camera.m_bFilterWheel = m_CcdCamera[index].m_bFilterWheel;
                    camera.m_bAO = m_CcdCamera[index].m_bAO;
                }
                // Likewise a wheel set up (its type and filters) until the control answers with it.
                const CCcdFturret& mine = m_CcdFturret[index];
                const bool taken = wheel.m_nType == mine.m_nType && wheel.m_Filters.size() == mine.m_Filters.size() &&
                                   std::equal(wheel.m_Filters.begin(), wheel.m_Filters.end(), mine.m_Filters.begin(),
                                              [](const CFilterItem& a, const CFilterItem& b) {
                                                  return a.m_strName == b.m_strName && a.m_strLabel == b.m_strLabel;
                                              });
                if (taken) m_nWheelSetupUnconfirmed[index] = 0;
                if (m_nUserSetups[index] != setups || (!taken && m_nWheelSetupUnconfirmed[index] > 0)) {
                    if (m_nUserSetups[index] == setups) --m_nWheelSetupUnconfirmed[index];
                    wheel.m_nType = mine.m_nType;
                    wheel.m_strName = mine.m_strName;
                    wheel.m_Filters = mine.m_Filters;
                }
                m_CcdCamera[index] = camera;
                m_CcdCoolingState[index] = cooling;
                m_bCcdGuiding[index] = guiding;
                m_bCcdAutoGuideMode[index] = guideMode;
                m_CcdFturret[index] = wheel;
            }
        }
    }
    // A camera that has gone away is let go with its cooling as it is.
    if (lost) CcdDisconnect(index, 0);
    int modeAfter = 0;
    {
        CCatLock lock(this);
        modeAfter = m_bCcdAutoGuideMode[1];
    }
    if (modeAfter != modeBefore) RaiseEvent(CAT_EVENT_CAMERA_INFO, 0);
}

void CCat::CcdGetCameraInfo(CCcdCamera* out, int camera)
{
    if (!out || !IsIndex(camera)) return;
    CCatLock lock(this);
    *out = m_CcdCamera[camera];
}

int CCat::CcdCamera(CCcdCamera* out, int index)
{
    if (!out) return 0;
    return CcdCallCtrl(index, [&](CCcdCtrl* c) { return c->Camera(0, out, MainFlag(index)); });
}

int CCat::CcdCamera(CCcdCamera* out) { return CcdCamera(out, CcdGetActive()); }

int CCat::CcdGetImageInfo(CCcdImage* image, int index)
{
    if (!image) return 0;
    return CcdCallCtrl(index, [&](CCcdCtrl* c) { return c->Image(IMAGE_GEOMETRY, image, MainFlag(index), nullptr); });
}

int CCat::CcdGetImage(CCcdImage* image, int index, CEvent* started)
{
    if (!image) return 0;
    return CcdCallCtrl(index, [&](CCcdCtrl* c) { return c->Image(IMAGE_READ, image, MainFlag(index), started); });
}

int CCat::CcdGetCcdVender(int index)
{
    int vendor = CCcdCtrl::VENDOR_NONE;
    CcdCallCtrl(index, [&](CCcdCtrl* c) {
        vendor = c->GetCcdVender();
        return 1;
    });
    return vendor;
}

int CCat::CcdGetBinningX(int index)
{
    CCcdExposure exposure;
    return CcdCallCtrl(index, [&](CCcdCtrl* c) { return c->Exposure(0, &exposure, MainFlag(index), nullptr); })
               ? exposure.m_nBinningX
               : 0;
}

int CCat::CcdGetBinningNum(int index)
{
    // The camera's own control answers; it is the active one whenever index is the active camera.
    CCcdCamera info;
    if (!CcdCallCtrl(index, [&](CCcdCtrl* c) { return c->Camera(0, &info, MainFlag(index)); })) return 0;
    return static_cast<int>(info.m_Binning.size());
}

CString CCat::CcdGetBinningStr(int choice, int index)
{
    if (!IsIndex(index)) return CString();
    CCatLock lock(this);
    const CCcdBinningList& list = m_CcdCamera[index].m_Binning;
    if (choice < 0 || choice >= static_cast<int>(list.size())) return CString();
    return list[static_cast<size_t>(choice)].m_strLabel;
}

int CCat::CcdGetExposureTimeRange(double* min, double* max, int index)
{
    if (!min || !max) return 0;
    return CcdCallCtrl(index, [&](CCcdCtrl* c) { return c->GetExposureTimeRange(min, max, MainFlag(index)); });
}

double CCat::CcdGetExposureTimeRange()
{
    double min = 0.0, max = 0.0;
    const int active = CcdGetActive();
    if (CcdCallCtrl(active, [&](CCcdCtrl* c) { return c->GetExposureTimeRange(&min, &max, 1); })) return min;
    return 0.1;
}

int CCat::CcdIsInExposure(CCcdStatus* status, int index)
{
    // The camera of the shot answers (the active control when that is the camera in use).
    if (!status) return 0;
    return CcdCallCtrl(index, [&](CCcdCtrl* c) { return c->IsInExposure(status, MainFlag(index)); });
}

int CCat::CcdIsInAutoGuide(int index)
{
    if (!IsIndex(index)) return 0;
    CCatLock lock(this);
    return m_bCcdGuiding[index];
}

int CCat::CcdIsInAutoGuideMode(int index)
{
    if (!IsIndex(index)) return 0;
    CCatLock lock(this);
    return m_bCcdAutoGuideMode[index];
}

int CCat::CcdIsAOInstalled(int index)
{
    if (!IsIndex(index)) return 0;
    CCatLock lock(this);
    return m_CcdCamera[index].m_bAO;
}

int CCat::CcdSetAOInstalled(int flag, int index) { return CcdStoreCameraFlag(index, &CCcdCamera::m_bAO, flag, 2); }

int CCat::CcdStoreCameraFlag(int index, int CCcdCamera::*field, int value, int action)
{
    if (!IsIndex(index)) return 0;
    CCcdCamera record;
    {
        CCatLock lock(this);
        if (!m_pCcdCtrl[index]) return 0;
        m_CcdCamera[index].*field = value;
        ++m_nUserSetups[index];
        record = m_CcdCamera[index];
    }
    return CcdCallCtrl(index, [&](CCcdCtrl* c) { return c->Camera(action, &record, MainFlag(index)); });
}

void CCat::CcdWaitTimeLoop(double seconds, int index)
{
    CcdCallCtrl(index, [&](CCcdCtrl* c) {
        c->WaitTimeLoop(seconds);
        return 1;
    });
}

void CCat::CcdSetAGInterval(double seconds)
{
    CcdCallCtrl(1, [&](CCcdCtrl* c) {
        c->SetAGInterval(seconds);
        return 1;
    });
}

int CCat::CcdGetPixelNum(int index, int* a, int* b)
{
    if (!IsIndex(index) || !a || !b) return 0;
    CCatLock lock(this);
    *a = m_CcdCamera[index].m_nImageHeight;
    *b = m_CcdCamera[index].m_nImageWidth;
    return 1;
}

int CCat::CcdGetChipSize(int index, double* width, double* height)
{
    if (!IsIndex(index) || !width || !height) return 0;
    CCatLock lock(this);
    *width = m_CcdCamera[index].m_dChipWidth;
    *height = m_CcdCamera[index].m_dChipHeight;
    return 1;
}

int CCat::CcdGetSubChipSize(int index, double* a, double* b, double* c)
{
    if (!IsIndex(index) || !a || !b || !c) return 0;
    CCatLock lock(this);
    const CCcdCamera& camera = m_CcdCamera[index];
    *a = camera.m_dGuideChipWidth;
    *b = camera.m_dGuideChipHeight;
    *c = camera.m_dGeometry[0];  // the guide chip's offset from the imaging chip
    if (*a == -1.0 || *b == -1.0) return 0;
    return *c != -1.0 ? 1 : 0;
}

int CCat::CcdGetChipAngle(int index, double* widthDeg, double* heightDeg)
{
    if (!widthDeg || !heightDeg) return 0;
    double width = 0.0, height = 0.0;
    if (!CcdGetChipSize(index, &width, &height) || width <= 0.0 || height <= 0.0) return 0;
    const double focal = TelGetFocalLen(0);
    if (focal <= 0.0) return 0;
    constexpr double kDegPerRad = 180.0 / 3.14159265358979323846;
    *widthDeg = 2.0 * std::atan(width / 2.0 / focal) * kDegPerRad;
    *heightDeg = 2.0 * std::atan(height / 2.0 / focal) * kDegPerRad;
    return 1;
}

void CCat::CcdSetCameraRoll(double degrees)
{
    const int east = TelGetTelescopeEast();
    {
        CCatLock lock(this);
        m_dCameraRoll = degrees;
        m_bCameraRollEast = east;
    }
    if (m_pTelCtrl) TelSetCameraRoll(degrees);
}

double CCat::CcdGetCameraRoll()
{
    const int east = TelGetTelescopeEast();
    CCatLock lock(this);
    if ((east != 0) == (m_bCameraRollEast != 0)) return m_dCameraRoll;
    return std::fmod(m_dCameraRoll + 180.0, 360.0);
}
