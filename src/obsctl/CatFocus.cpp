// Focus job: frames of a small sub-array again and again, read into the focus window's own images, with an
// optional dark frame taken once at the start, fixed display levels and the peak value. The focus window
// is told before its light image is emptied and after it holds the new frame.
#include <algorithm>
#include <cmath>
#include <string>

#include "Bitran.h"
#include "Cat.h"
#include "CatLock.h"
#include "CcdCtrl.h"
#include "MsgBox.h"
#include "VelImage.h"
#include "VelMessages.h"
#include "Wnd.h"

namespace {

constexpr const char* kTextDarkFirst = "最初にﾀﾞｰｸﾌﾚｰﾑを撮像します。\n遮光したら [OK] を押して下さい。";
constexpr const char* kTextDarkDone = "ﾀﾞｰｸﾌﾚｰﾑの撮像を完了しました。\n遮光を解除して [OK] を押して下さい。";
constexpr const char* kTextDarkExposing = "ﾀﾞｰｸ撮像中";
constexpr const char* kTextExposing = "撮像中";
constexpr const char* kTextReadLost = "CCDカメラから画像を転送できませんでした。\nﾋﾟﾝﾄ合わせを終了します。";

}  // namespace

// Working copy for one pass of CcdFocusCmd. It is filled under the lock, the step methods change
// it without holding the lock throughout, and only shot and step are written back.
struct CCat::FocusCall {
    CCatShot shot;
    CCcdCamera camera;
    int abort = 0;
    int step = 0;
    int goOn = 1;
    bool dark = false;  // this frame is the dark frame taken once at the start
    int Main() const { return shot.m_nCamera == 0 ? 1 : 0; }
};

// ---- job start, sub-array and abort (UI thread) ----

void CCat::CcdFocus(CCatShot* shot)
{
    if (!shot) return;
    CCatLock lock(this);
    if (m_nCatMode != CAT_MODE_IDLE) return;
    m_nFocusStep = 0;
    m_bFocusAbort = 0;
    m_nCatMode = CAT_MODE_FOCUS;
    m_FocusShot = *shot;
    // The sub-array is kept apart from m_FocusShot because each pass writes the whole shot back,
    // which would undo a change made by CcdFocusSetSubArray in the meantime.
    m_rcFocus = shot->m_Exposure.m_rcImage;
}

void CCat::CcdFocusSetSubArray(CRect* rect)
{
    if (!rect) return;
    CCatLock lock(this);
    m_rcFocus = *rect;
}

void CCat::CcdGetFocusShot(CCatShot* out)
{
    if (!out) return;
    CCatLock lock(this);
    *out = m_FocusShot;
}

void CCat::CcdAbortFocus()
{
    CCatLock lock(this);
    // Only a flag: the next CcdFocusCmd pass copies it and the step method ends the job.
    m_bFocusAbort = 1;
}

// ---- the step function (worker) ----

int CCat::CcdFocusCmd()
{
    FocusCall call;
    {
        CCatLock lock(this);
        call.abort = m_bFocusAbort;
        call.shot = m_FocusShot;
        call.shot.m_Exposure.m_rcImage = m_rcFocus;
        call.step = m_nFocusStep;
        // Tested and set under one lock, so a call that arrives while a pass is still inside a
        // step returns 0 without touching the shot or the step.
        if (m_nCatMode != CAT_MODE_FOCUS || m_bFocusReentry) return 0;
        m_bFocusReentry = 1;
    }
    // True until the first frame has been completed, because FocusStepWatch then sets
    // m_bDarkTaken. Both steps of that frame therefore get the same answer.
    call.dark = call.shot.m_Exposure.m_bAutoDark && !call.shot.m_bDarkTaken;
    CcdGetCameraInfo(&call.camera, call.shot.m_nCamera);

    // CcdFocus leaves the step at 0, and the first exposure starts in this same pass.
    if (call.step == 0) call.step = 1;
    switch (call.step) {
    case 1: FocusStepBegin(call); break;
    case 2: FocusStepWatch(call); break;
    default: call.goOn = 0; break;
    }

    {
        CCatLock lock(this);
        m_FocusShot = call.shot;
        m_bFocusReentry = 0;
        m_nFocusStep = call.step;
    }
    // Closes the progress display for every way a step can end the job, including the early
    // returns.
    if (!call.goOn) ShowProgressEnd(nullptr);
    return call.goOn;
}

void CCat::FocusStepBegin(FocusCall& call)
{
    if (call.abort) {
        call.goOn = 0;
        return;
    }
    CCcdExposure& exposure = call.shot.m_Exposure;
    const HWND window = call.shot.m_hOwnerWnd;
    const char* text = kTextExposing;
    if (call.dark) {
        // Without a shutter the user has to cover the camera, so the exposure must not start
        // before this box is answered.
        if (!CcdHasShutter(call.camera)) MessageBox(window, kTextDarkFirst, nullptr, MB_OK);
        exposure.m_nFrameType = CCD_FRAME_DARK;
        text = kTextDarkExposing;
    } else {
        exposure.m_nFrameType = CCD_FRAME_LIGHT;
    }
    ShowProgressInit(1, text, static_cast<int>(exposure.m_dExpTime * 10.0), 1, window);

    CCcdCtrl* control = nullptr;
    {
        CCatLock lock(this);
        // Until the first status arrives in FocusStepWatch, the full exposure time stands as
        // remaining instead of the previous frame's value.
        m_CcdStatus.m_dRemain = exposure.m_dExpTime;
        m_CcdStatus.m_byStatus = 0;
        control = m_pCcdCtrlActive;
    }
    if (!control) {  // the camera went away
        call.goOn = 0;
        return;
    }
    // The settings go first, since the start request below carries none.
    control->Exposure(1, &exposure, call.Main(), nullptr);
    control->Exposure(EXPOSURE_START, nullptr, call.Main(), nullptr);
    m_Sound.Play(SOUND_EXPOSURE_START, 0, 0);
    call.step = 2;
}

void CCat::FocusStepWatch(FocusCall& call)
{
    CCcdExposure& exposure = call.shot.m_Exposure;
    const HWND window = call.shot.m_hOwnerWnd;
    CCcdStatus status;
    CCcdCtrl* const control = ActiveCtrlAndStatus(&status);
    if (!control) {
        call.goOn = 0;
        return;
    }
    // The camera's state is taken before an abort ends the exposure: the end request itself takes the
    // camera out of the exposing state, and an exposure cut short must not be read as a frame.
    const int exposing = CcdIsInExposure(&status, call.shot.m_nCamera);
    {
        CCatLock lock(this);
        m_CcdStatus = status;
    }
    if (call.abort) {
        control->Exposure(EXPOSURE_END, nullptr, call.Main(), nullptr);
        control->Exposure(EXPOSURE_ABORT_RESUME_AG, nullptr, 1, nullptr);
        // Nothing below sets goOn back to 1, so a finished frame that is still read is the last
        // one.
        call.goOn = 0;
        if (exposing) return;
        // The frame was already exposed: it is still read and shown below.
    }
    if (exposing) {
        ShowProgressMsg(exposure.m_nFrameType == CCD_FRAME_DARK ? kTextDarkExposing : kTextExposing);
        const double seconds = exposure.m_dExpTime;
        // With 4 s exposed and 1 s remaining this gives (4 - 1) * 100 / 4 = 75. A zero exposure
        // time counts as 100 to avoid the division, and the clamp catches a remaining time longer
        // than the exposure.
        const int percent = seconds > 0.0 ? static_cast<int>((seconds - status.m_dRemain) * 100.0 / seconds) : 100;
        ShowProgress(std::clamp(percent, 0, 100));
        return;
    }

    control->Exposure(EXPOSURE_END, nullptr, call.Main(), nullptr);
    m_Sound.Play(SOUND_EXPOSURE_DONE, 0, 0);
    ShowProgressEnd(nullptr);
    m_Sound.Play(SOUND_TRANSFER_START, 0, 0);
    control->Exposure(0, &exposure, call.Main(), nullptr);

    const bool light = exposure.m_nFrameType != CCD_FRAME_DARK;
    CVelImage* target = light ? call.shot.m_pLight : call.shot.m_pDark;
    if (target) {
        // SendMessage returns only after the window has handled the message, so the window can let
        // go of the image before Empty clears it.
        if (light && window) ::SendMessage(window, WM_UNMAKE_OLD_FOCUS_IMAGE, 0, 0);
        target->Empty();
        const int read = Read(target, &call.shot.m_BitranParam, window, call.shot.m_strProgress, call.Main());
        // This return skips the EXPOSURE_RESUME_AG request further down, so it is made here as
        // well.
        if (read != 0) {
            // The focus window learns why its frames stopped.
            control->Exposure(EXPOSURE_RESUME_AG, nullptr, call.Main(), nullptr);
            ReportLostFrame(window, kTextReadLost);
            call.goOn = 0;
            return;
        }
        // Runs for dark and light frames alike and before the subtraction, so both have been
        // converted when they are combined.
        if (CcdGetCcdVender(call.shot.m_nCamera) == CCcdCtrl::VENDOR_BITRAN)
            CBitran::Conversion(target, &call.shot.m_BitranParam, window, call.shot.m_strProgress);
        if (light && exposure.m_bAutoDark) {
            CCatLock lock(this);
            const CVelImage* dark = call.shot.m_pDark;
            // If the sub-array size has changed since the dark frame was taken, the sizes differ
            // and the light frame stays unsubtracted.
            if (dark && !dark->IsEmpty() && dark->GetWidth() == target->GetWidth() &&
                dark->GetHeight() == target->GetHeight())
                target->DarkClbrtn(dark, 0);
        }
        if (light) {
            if (call.shot.m_bFixLevel) target->SetLevel(-1, call.shot.m_nLevelMin, call.shot.m_nLevelMax);
            if (call.shot.m_bPeak) {
                CCatLock lock(this);
                // Done after the dark subtraction, so the peak is that of the corrected image. The
                // highest plane counts and the fraction is dropped: maxima of 900 and 1234.9 give
                // 1234.
                target->CalcMinMax();
                double peak = target->GetMaxPixel(0);
                for (int plane = 1; plane < target->GetPlanes(); ++plane)
                    peak = std::max(peak, target->GetMaxPixel(plane));
                call.shot.m_nPeak = static_cast<int>(std::trunc(peak));
            }
        }
    }

    control->Exposure(EXPOSURE_RESUME_AG, nullptr, call.Main(), nullptr);
    m_Sound.Play(SOUND_TRANSFER_DONE, 0, 0);
    if (light && window) {
        {
            // Stored before the message so that CcdGetFocusShot already returns this frame's peak
            // while the window handles it. The lock is released before SendMessage, as a handler
            // waiting for it on another thread would block both.
            CCatLock lock(this);
            m_FocusShot = call.shot;
        }
        ::SendMessage(window, WM_MAKE_NEW_FOCUS_IMAGE, static_cast<WPARAM>(exposure.m_nFrameType), 0);
        m_Sound.Play(SOUND_FOCUS_UPDATE, 0, 0);
    }
    if (!light && !CcdHasShutter(call.camera)) MessageBox(window, kTextDarkDone, nullptr, MB_OK);
    // A repeat count of 1 means one light frame; the dark frame before it does not end the job.
    if (exposure.m_nRepeat == 1 && light) call.goOn = 0;
    call.shot.m_bDarkTaken = 1;
    call.step = 1;
}
