// Exposure job: a series of frames of one camera as one CCatShot describes them, each light frame handed to
// the owner window in WM_CAT_NEWIMAGE; and the frame read-out (Read) that the "CCD:" pseudo file uses.
//
// The step function runs on the controller's worker. It copies the shot and the job's flags in under the
// lock at the start of a call and writes them back at its end; camera requests, reads, message boxes and
// sends run without the lock.
#include <algorithm>
#include <memory>
#include <new>
#include <string>

#include "Bitran.h"
#include "Cat.h"
#include "CatLock.h"
#include "CcdCtrl.h"
#include "CcdFrame.h"
#include "FwClock.h"
#include "MsgBox.h"
#include "ObsctlStrings.h"
#include "ProgressGauge.h"
#include "UiInbox.h"
#include "VelImage.h"
#include "VelMessages.h"
#include "Wnd.h"

namespace {

constexpr DWORD kRequestWaitMs = 10000;     // a camera request must be taken within this of the queue's being free
constexpr DWORD kTransferStartMs = 100000;  // a transfer must begin within this
constexpr DWORD kTransferPollMs = 100;
constexpr DWORD kFilterSettleMs = 300;

constexpr const char* kTextDarkCover = "ﾀﾞｰｸﾌﾚｰﾑを撮像します。\n遮光したら [OK] を押して下さい。";
constexpr const char* kTextDarkUncover = "ﾀﾞｰｸﾌﾚｰﾑを撮像しました。\n遮光を解除してから [OK] を押して下さい。";
constexpr const char* kTextTransferring = "CCDカメラから画像を転送中...";
constexpr const char* kTextConverting = "データ変換中...";

// The settle wait's progress text with the seconds left.
CString GuideSettleText(double seconds)
{
    CString text;
    text.Format(ObsctlString(IDS_CAT_GUIDE_SETTLE), seconds);
    return text;
}

// Waits for the camera's worker to take a queued exposure start (the event set). The allowance counts from
// the moment the worker may serve the start: a start queued behind the camera's own work, a wheel turn's
// settling or an image transfer, is waited for however long that work keeps the queue (two chips of one
// camera share one queue, so the other chip's wheel set-up or transfer may stand before it).
bool WaitForStart(CEvent& started, CCcdCtrl& control)
{
    std::int64_t deadline = AfxTickCount64() + kRequestWaitMs;
    for (;;) {
        if (started.Lock(kTransferPollMs)) return true;
        const std::int64_t held = control.QueueHeldUntil();
        if (held) deadline = std::max(deadline, held + static_cast<std::int64_t>(kRequestWaitMs));
        if (AfxTickCount64() >= deadline) return false;
    }
}

int Percent(double exposure, double remain)
{
    if (exposure <= 0.0) return 100;
    return std::clamp(static_cast<int>((exposure - remain) * 100.0 / exposure), 0, 100);
}

}  // namespace

struct CCat::ExposeCall {
    int mode = CAT_MODE_IDLE;
    CCatShot shot;
    CCcdCamera camera;
    int abort = 0;      // set on entry
    int readOut = 0;
    int step = 0;
    int count = 0;
    int goOn = 1;       // 0 ends the job
    bool leave = false; // the step waits (or has done its work): return and be called again
    int Main() const { return shot.m_nCamera == 0 ? 1 : 0; }
};

struct CCat::ParkedTransfer {
    std::unique_ptr<WORD[]> buffer;
    std::unique_ptr<CEvent> started;
};

// ---- job start and abort (UI thread) ----

void CCat::CcdExposure(CCatShot* shot)
{
    if (!shot) return;
    CCatLock lock(this);
    if (m_nCatMode != CAT_MODE_IDLE) return;
    m_nCatMode = CAT_MODE_EXPOSURE;
    m_nExposeStep = 0;
    m_ExposeShot = *shot;
    m_nExposeCount = 1;
    if (m_pDarkImage) m_pDarkImage->Empty();
    m_bExposeAbort = 0;
    m_bExposeAbortReadOut = 0;
    m_bExposeReentry = 0;
}

void CCat::CcdAbortExposure(int readOut)
{
    CCatLock lock(this);
    m_bExposeAbort = 1;
    m_bExposeAbortReadOut = readOut;
}

// ---- the step function (worker) ----

int CCat::CcdExposeCmd()
{
    ExposeCall call;
    {
        CCatLock lock(this);
        call.mode = m_nCatMode;
        call.shot = m_ExposeShot;
        call.abort = m_bExposeAbort;
        call.readOut = m_bExposeAbortReadOut;
        call.step = m_nExposeStep;
        call.count = m_nExposeCount;
        const bool ours =
            call.mode == CAT_MODE_EXPOSURE || call.mode == CAT_MODE_BATCH || call.mode == CAT_MODE_SEQUENCE;
        if (!ours || m_bExposeReentry) return 0;
        m_bExposeReentry = 1;
    }
    CcdGetCameraInfo(&call.camera, call.shot.m_nCamera);

    while (call.goOn && !call.leave) {
        switch (call.step) {
        case 0: ExposeStepFilter(call); break;
        case 1: ExposeStepWait(call); break;
        case 2: ExposeStepDark(call); break;
        case 3: ExposeStepStart(call); break;
        case 4: ExposeStepFinish(call); break;
        default: call.goOn = 0; break;
        }
    }

    {
        CCatLock lock(this);
        if (call.abort) m_bExposeAbort = 0;
        m_nExposeStep = call.step;
        m_bExposeReentry = 0;
        m_ExposeShot = call.shot;
        m_nExposeCount = call.count;
    }
    if (!call.goOn) ShowProgressEnd(nullptr);
    return call.goOn;
}

int CCat::StartGuideSettle()
{
    int guiding = 0;
    {
        CCatLock lock(this);
        guiding = m_pCcdCtrl[1] && m_pCcdCtrl[1]->IsInAutoGuideMode();
        if (guiding)
            m_nWaitTick = AfxTickCount64() + static_cast<std::int64_t>(GetWaitingAutoGuideSteady() * 1000.0);
    }
    if (guiding) {
        ShowProgressInit(1, GuideSettleText(GetWaitingAutoGuideSteady()),
                         static_cast<int>(GetWaitingAutoGuideSteady() * 10.0), 1, nullptr);
    }
    return guiding;
}

int CCat::ExposeSettling()
{
    std::int64_t deadline = 0;
    {
        CCatLock lock(this);
        deadline = m_nWaitTick;
    }
    const std::int64_t now = AfxTickCount64();
    if (now >= deadline) return 0;
    const double left = static_cast<double>(deadline - now) * 0.001;
    ShowProgressMsg(GuideSettleText(left));
    ShowProgress(static_cast<int>((GetWaitingAutoGuideSteady() - left) * 10.0));
    return 1;
}

void CCat::ExposeStepFilter(ExposeCall& call)
{
    const int camera = call.shot.m_nCamera;
    const int filter = call.shot.m_Exposure.m_nFilterNo;
    CCcdFturret wheel;
    CcdGetFturretInfo(&wheel, camera);
    const bool turn = CcdIsFilterInstalled(camera) && filter != 0 && filter != wheel.m_nSlot;
    if (turn) {
        CcdSetFilterDirect(filter, camera);
        ShowProgressMsg(ObsctlString(IDS_CAT_FILTER_CHANGING));
        ::Sleep(kFilterSettleMs);
    }
    // A batch sets its own deadline (the goto settle), which stays in force.
    if (!(turn && StartGuideSettle()) && call.mode == CAT_MODE_EXPOSURE) {
        CCatLock lock(this);
        m_nWaitTick = AfxTickCount64();
    }
    call.step = 1;
}

void CCat::ExposeStepWait(ExposeCall& call)
{
    // An abort must not wait out the wheel or the settling: it would be lost when the call clears it.
    if (call.abort) {
        call.goOn = 0;
        return;
    }
    if (CcdIsFilterMoving(call.shot.m_nCamera)) {
        ShowProgressMsg(ObsctlString(IDS_CAT_FILTER_MOVING));
        call.leave = true;
        return;
    }
    if (ExposeSettling()) {
        call.leave = true;
        return;
    }
    call.step = 2;
}

void CCat::ExposeStepDark(ExposeCall& call)
{
    CCcdExposure& exposure = call.shot.m_Exposure;
    int autoDark = 0;
    {
        CCatLock lock(this);
        const int type = exposure.m_nFrameType;
        autoDark = call.shot.m_Exposure.m_bAutoDark && (type == CCD_FRAME_LIGHT || type == CCD_FRAME_FLAT) &&
                   (!m_pDarkImage || m_pDarkImage->IsEmpty());
        if (autoDark) {
            m_nExposeSavedFrameType = type;
            exposure.m_nFrameType = CCD_FRAME_DARK;
        }
        m_bExposeAutoDark = autoDark;
    }
    if ((autoDark || exposure.m_nFrameType == CCD_FRAME_DARK) && !CcdHasShutter(call.camera)) {
        m_Sound.Play(SOUND_DARK_COVER, 0, 0);
        if (MessageBox(call.shot.m_hOwnerWnd, kTextDarkCover, nullptr,
                       MB_OKCANCEL | MB_ICONEXCLAMATION) == IDCANCEL) {
            call.goOn = 0;
            return;
        }
    }
    if (!autoDark) call.count = 0;
    call.step = 3;
}

CString CCat::ExposeProgressText(const CCatShot& shot, int frame, double seconds) const
{
    CString text;
    if (m_bExposeAutoDark) {
        text.Format(ObsctlString(IDS_CAT_DARK_EXPOSING), seconds);
        return text;
    }
    CString suffix;
    if (shot.m_Exposure.m_nFrameType == CCD_FRAME_DARK) suffix = ObsctlString(IDS_CAT_DARK_SUFFIX);
    else if (shot.m_Exposure.m_nFrameType == CCD_FRAME_FLAT) suffix = ObsctlString(IDS_CAT_FLAT_SUFFIX);
    text.Format(ObsctlString(IDS_CAT_EXPOSING), suffix.GetString(), frame, shot.m_Exposure.m_nRepeat, seconds);
    return text;
}

void CCat::ExposeStepStart(ExposeCall& call)
{
    if (call.abort) {
        call.goOn = 0;
        return;
    }
    if (ExposeSettling()) {
        call.leave = true;
        return;
    }
    if (call.shot.m_bTimedStart && call.shot.m_tmStart > CTime::GetCurrentTime()) {
        call.leave = true;
        return;
    }

    CCcdExposure& exposure = call.shot.m_Exposure;
    if (m_pTelCtrl && TelIsConnected()) {
        exposure.m_bTelescope = 1;
        {
            CCatLock lock(this);
            exposure.m_strObject = m_strClickData;
        }
        double ra = 0.0, dec = 0.0;
        TelGetPos(&ra, &dec);
        exposure.m_dRA = ra * 15.0;
        exposure.m_dDec = dec;
        exposure.m_dEquinox = 2000.0;
        exposure.m_nFocalLength = TelGetFocalLen(call.shot.m_nCamera);
        exposure.m_dFocalRatio = TelGetFratio(call.shot.m_nCamera);
    } else {
        exposure.m_bTelescope = 0;
    }

    CCcdCtrl* control = nullptr;
    {
        CCatLock lock(this);
        m_CcdStatus.m_dRemain = exposure.m_dExpTime;
        control = m_pCcdCtrlActive;
    }
    if (!control) {  // the camera went away while the job waited
        call.goOn = 0;
        return;
    }
    control->Exposure(1, &exposure, call.Main(), nullptr);

    ShowProgressInit(1, ExposeProgressText(call.shot, call.count, exposure.m_dExpTime),
                     static_cast<int>(exposure.m_dExpTime * 10.0), 1, nullptr);

    m_evExpose.ResetEvent();
    const int queued = control->Exposure(EXPOSURE_START, nullptr, call.Main(), &m_evExpose);
    m_Sound.Play(SOUND_EXPOSURE_START, 0, 0);
    m_Sound.ResetRemainTime();
    // A start the control refused is not waited for; one taken just after the wait still counts.
    bool started = queued && WaitForStart(m_evExpose, *control);
    if (queued && !started) {
        CCcdStatus status;
        started = CcdIsInExposure(&status, call.shot.m_nCamera) != 0;
    }

    const std::int64_t start = AfxTickCount64();
    {
        CCatLock lock(this);
        m_nExposeStartTick = start;
        m_nExposeEndTick = start + static_cast<std::int64_t>(exposure.m_dExpTime * 1200.0);
    }
    if (!m_bExposeAutoDark) ++call.count;
    if (started) {
        call.step = 4;
        call.leave = true;
        return;
    }
    // The camera did not take the start in time: a frame ended now would not be the exposure asked for.
    // Whatever starts late is stopped, and the frame is reported lost.
    control->Exposure(EXPOSURE_STOP, nullptr, call.Main(), nullptr);
    control->Exposure(EXPOSURE_ABORT_RESUME_AG, nullptr, 1, nullptr);
    ShowProgressEnd(nullptr);
    CString text;
    text.Format(ObsctlString(IDS_CAT_START_LOST), call.count, exposure.m_nRepeat);
    ReportLostFrame(call.shot.m_hOwnerWnd, text);
    ExposeNextFrame(call, false);
}

CCcdCtrl* CCat::ActiveCtrlAndStatus(CCcdStatus* status)
{
    CCatLock lock(this);
    *status = m_CcdStatus;
    return m_pCcdCtrlActive;
}

void CCat::ExposeStepFinish(ExposeCall& call)
{
    CCcdExposure& exposure = call.shot.m_Exposure;
    CCcdStatus status;
    CCcdCtrl* const control = ActiveCtrlAndStatus(&status);
    if (!control) {
        call.goOn = 0;
        return;
    }
    const int exposing = CcdIsInExposure(&status, call.shot.m_nCamera);
    {
        CCatLock lock(this);
        m_CcdStatus = status;
    }
    m_Sound.CheckRemainTime(status.m_dRemain);
    ShowProgressMsg(ExposeProgressText(call.shot, call.count, status.m_dRemain));
    ShowProgress(Percent(exposure.m_dExpTime, status.m_dRemain));

    call.leave = true;
    if (call.abort) {
        m_evExpose.ResetEvent();
        control->Exposure(EXPOSURE_STOP, nullptr, call.Main(), &m_evExpose);
        m_evExpose.Lock(kRequestWaitMs);
        m_Sound.Play(SOUND_EXPOSURE_ABORT, 0, 0);
        if (!call.readOut) {
            control->Exposure(EXPOSURE_ABORT_RESUME_AG, nullptr, 1, nullptr);
            call.goOn = 0;
            return;
        }
    } else {
        std::int64_t deadline = 0;
        {
            CCatLock lock(this);
            deadline = m_nExposeEndTick;
        }
        if (exposing && AfxTickCount64() <= deadline) return;
    }

    m_evExpose.ResetEvent();
    control->Exposure(EXPOSURE_END, nullptr, call.Main(), &m_evExpose);
    m_Sound.Play(SOUND_EXPOSURE_DONE, 0, 0);
    ShowProgressEnd(nullptr);
    m_evExpose.Lock(kRequestWaitMs);
    control->Exposure(0, &exposure, call.Main(), nullptr);
    m_Sound.Play(SOUND_TRANSFER_START, 0, 0);

    const int read = ExposeReadFrame(call);
    control->Exposure(EXPOSURE_RESUME_AG, nullptr, call.Main(), nullptr);
    if (read != 0) {
        CString text;
        if (m_bExposeAutoDark) text = ObsctlString(IDS_CAT_DARK_READ_LOST);
        else text.Format(ObsctlString(IDS_CAT_READ_LOST), call.count, exposure.m_nRepeat);
        ReportLostFrame(call.shot.m_hOwnerWnd, text);
    }
    ExposeNextFrame(call, read == 0);
}

int CCat::ExposeReadFrame(ExposeCall& call)
{
    const int camera = call.shot.m_nCamera;
    const int bitran = CcdGetCcdVender(camera) == CCcdCtrl::VENDOR_BITRAN;

    // The main camera's head may need pixel corrections from the shipped head table.
    const auto headInfo = [&](CBitranParam& param) {
        int value = 0;
        CString text;
        if (camera != 0 || !CBitran::ReadHeadInfo(call.camera.m_strModel, call.camera.m_strHeadLabel, &value, &text))
            return;
        param.SetImageCorrect(value);
        param.SetPixelCorrect(text + " ");
        param.SetImageCorrectFile(0);
    };
    // Dark and auto-matching frames are read into a private image and swapped in under the lock, so the
    // UI thread never sees half a frame and is not held up for the whole transfer.
    const auto readPrivate = [&](CVelImage* target) {
        CVelImage fresh;
        CBitranParam param;
        int result = Read(&fresh, &param, nullptr, nullptr, call.Main());
        if (result == 0 && bitran) {
            headInfo(param);
            result = CBitran::Conversion(&fresh, &param, nullptr, nullptr);
        }
        CCatLock lock(this);
        if (!target) return result ? result : 4;
        if (result == 0) target->Swap(fresh);
        else target->Empty();
        return result;
    };

    if (m_bExposeAutoDark) return readPrivate(m_pDarkImage);
    if (!call.shot.m_bDeliver) return readPrivate(call.shot.m_pLight);

    m_pLightImage->Empty();
    int result = Read(m_pLightImage, &call.shot.m_BitranParam, m_hOwner, kTextTransferring,
                      call.Main());
    if (result == 0 && bitran) {
        headInfo(call.shot.m_BitranParam);
        result = CBitran::Conversion(m_pLightImage, &call.shot.m_BitranParam, m_hOwner, kTextConverting);
    }
    if (result != 0) return result;
    auto frame = std::make_unique<CCatShot>(call.shot);
    frame->m_pLight = m_pLightImage;
    frame->m_pDark = call.shot.m_Exposure.m_bAutoDark ? m_pDarkImage : nullptr;
    m_Sound.Play(SOUND_TRANSFER_DONE, 0, 0);
    if (m_hOwner && ::IsWindow(m_hOwner))  // the receiver deletes the copy
        ::SendMessage(m_hOwner, WM_CAT_NEWIMAGE, 0, reinterpret_cast<LPARAM>(frame.release()));
    return 0;
}

void CCat::ExposeNextFrame(ExposeCall& call, bool frameRead)
{
    call.leave = true;
    if (m_bExposeAutoDark) {
        if (frameRead && !CcdHasShutter(call.camera)) {
            m_Sound.Play(SOUND_DARK_UNCOVER, 0, 0);
            if (MessageBox(call.shot.m_hOwnerWnd, kTextDarkUncover, nullptr,
                           MB_OKCANCEL | MB_ICONEXCLAMATION) == IDCANCEL) {
                call.goOn = 0;
                return;
            }
        }
        CCatLock lock(this);
        call.shot.m_Exposure.m_nFrameType = m_nExposeSavedFrameType;
        m_bExposeAutoDark = 0;
        call.step = 0;  // the light series starts with its filter again
        return;
    }
    if (call.abort || call.count >= call.shot.m_Exposure.m_nRepeat) {
        if (call.mode == CAT_MODE_EXPOSURE)
            m_Sound.PlayGetImageSound(static_cast<int>(call.shot.m_Exposure.m_dExpTime));
        call.goOn = 0;
        return;
    }
    call.step = 3;
    StartGuideSettle();
}

// ---- lost frames ----

void CCat::ReportLostFrame(HWND window, const char* text)
{
    // Posted, not sent: an unattended series goes on while the box waits for the user.
    HWND target = window ? window : m_hOwner;
    std::string copy = text ? text : "";
    fw::PostToUi([target, copy = std::move(copy)] {
        ::MessageBox(target && ::IsWindow(target) ? target : nullptr, copy.c_str(), nullptr,
                     MB_OK | MB_ICONEXCLAMATION);
    });
}

// ---- frame read-out ----

int CCat::Read(CImage* image, CBitranParam* conversion, HWND progressWindow, const char* progressText,
               int mainChip)
{
    if (!image || !CcdIsConnected()) return 4;
    const int camera = mainChip ? 0 : 1;
    CCcdImage info;
    if (!CcdGetImageInfo(&info, camera)) return 4;

    const int planes = CCcdFrame::Planes(info, CcdGetCcdVender(camera), CcdGetBinningX(camera), conversion);
    if (const int result = CCcdFrame::Prepare(image, info, planes, progressWindow, progressText)) return result;
    if (const int result = Transfer(image, &info, progressWindow, progressText, camera)) return result;
    CCcdFrame::MarkRead(image, planes, 1);
    image->SetCameraMaker(ObsctlString(IDS_CAT_CCD_MAKER));
    image->SetCameraModel(ObsctlString(IDS_CAT_CCD_MODEL));
    return 0;
}

int CCat::ReadActiveFrame(CImage* image, HWND progressWindow, const char* readingText, const char* convertingText)
{
    const int active = CcdGetActive();
    CBitranParam bitran;
    int code = Read(image, &bitran, progressWindow, readingText, active == 0 ? 1 : 0);
    if (code == 0 && CcdGetCcdVender(active) == CCcdCtrl::VENDOR_BITRAN)
        code = CBitran::Conversion(image, &bitran, progressWindow, convertingText);
    return code;
}

int CCat::Transfer(CImage* image, CCcdImage* info, HWND progressWindow, const char* progressText, int camera)
{
    const int width = image->GetWidth();
    const int height = image->GetHeight();
    auto parked = std::make_shared<ParkedTransfer>();
    parked->buffer.reset(new (std::nothrow) WORD[static_cast<size_t>(width) * height]);
    if (!parked->buffer) return 6;
    parked->started = std::make_unique<CEvent>();
    info->m_pBuffer = parked->buffer.get();

    // The read's own gauge: Read also runs on the UI thread ("CCD:"), beside a job's progress display.
    CProgressGauge gauge(progressWindow ? progressWindow : m_hOwner, progressText);

    CCcdCtrl* control = nullptr;
    {
        CCatLock lock(this);
        control = m_pCcdCtrl[camera];
    }
    if (!control || !CcdGetImage(info, camera, parked->started.get())) {
        // Refused: nothing will begin, but the control may still hold the event.
        CCatLock lock(this);
        parked->buffer.reset();
        m_ParkedTransfers.push_back(parked);
        return 4;
    }
    if (!parked->started->Lock(kTransferStartMs)) {
        // A transfer that begins late would write into the buffer: keep it until the controls are gone.
        CCatLock lock(this);
        m_ParkedTransfers.push_back(parked);
        return 4;
    }
    for (int done = 0, total = 0; control->IsInGetImage(done, total);) {
        if (progressWindow && total != 0) gauge.Position(done, total);
        ::Sleep(kTransferPollMs);
    }
    // A transfer that failed part way closes the camera's link.
    if (!control->IsConnected()) return 4;

    CCcdFrame::WordsToSamples(image, parked->buffer.get());
    return 0;
}
