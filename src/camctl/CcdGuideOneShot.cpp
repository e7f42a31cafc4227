// The one-shot guide frame: a single blocking guide-chip exposure (a due dark first, averaged in AO mode),
// outside the guide loop. Used to pick and detect the guide star, by every calibration move and by AO
// guiding. Runs on the worker thread with the device lock held by its caller.
#include <memory>

#include "Bitran.h"
#include "BitranParam.h"
#include "CcdCtrl.h"
#include "CcdCtrlLock.h"
#include "FwClock.h"
#include "ImgCalculation.h"
#include "ImgComposit.h"
#include "PseudoStar.h"
#include "Registry.h"
#include "VelImage.h"

namespace {

const char* const kTextOneShotStar = "ｶﾞｲﾄﾞ星撮像中...";
const char* const kTextDarkOf = "ﾀﾞｰｸ撮像中 (%d/%d) ...";
const char* const kTextOneShotMaking = "ｶﾞｲﾄﾞ星画像作成中...";


}  // namespace

int CCcdCtrl::OneShotGuideStar(CCcdAutoGuide* rec, CVelImage* light, CVelImage* dark, int showProgress)
{
    if (!light && !dark) return 0;
    rec->GuideState = rec->GuideResult = 0;
    int slot = 0;
    {
        CCcdWorkerLock lock(this);
        if (FilterFactorApplies(nullptr, &slot) && slot != m_nLastFilterSlot) rec->NeedDark = 1;
        m_nLastFilterSlot = slot;
    }
    if (dark && rec->NeedDark) {
        rec->DarkFrame = 1;
        if (!m_pCcd->SetAutoGuideSettings(*rec)) return 0;
        const int frames = rec->AOMode ? CRegistry::Read("AOGuide", "AvrDark", 3) : 1;
        if (!DoOneShotGuideStar(rec, dark, frames, showProgress)) return 0;
    }
    if (light) {
        rec->GuideState = rec->GuideResult = 0;
        rec->DarkFrame = rec->NeedDark = 0;
        if (!DoOneShotGuideStar(rec, light, 0, showProgress)) return 0;
        const int vendor = GetCcdVender();  // takes the worker lock: never inside the frame lock
        CCcdFrameLock frame(m_pGuideLock);
        if (vendor == VENDOR_SBIG && dark && !dark->IsEmpty() && !light->IsEmpty() &&
            dark->GetWidth() == light->GetWidth() && dark->GetHeight() == light->GetHeight())
            light->DarkClbrtn(dark, 0);
        if (!light->IsEmpty()) DoAutoLevel(light, nullptr);
    }
    return 1;
}

int CCcdCtrl::DoOneShotGuideStar(CCcdAutoGuide* rec, CVelImage* image, int darkFrames, int showProgress)
{
    if (!image) return 1;
    if (!rec->DarkFrame) {
        if (!DoDoOneShot(rec, image, showProgress, kTextOneShotStar)) return 0;
        int calibrating = 0, pseudo = 0;
        {
            CCcdWorkerLock lock(this);
            calibrating = m_bCalibrating;
            pseudo = m_bUsePseudoStar && m_pPseudoStar;
        }
        if (pseudo && !image->IsEmpty()) {
            if (!calibrating) m_pPseudoStar->Reload();
            CCcdFrameLock frame(m_pGuideLock);
            m_pPseudoStar->Render(image);
        }
        return 1;
    }
    if (darkFrames <= 0) return 1;
    // The operations write into an image of the size they work on: the sum grows in place from the first
    // frame, and the mean is divided in place from a copy of the sum.
    CVelImage exposure;
    CImgComposit sum;
    for (int i = 1; i <= darkFrames; ++i) {
        CString text;
        text.Format(kTextDarkOf, i, darkFrames);
        if (!DoDoOneShot(rec, &exposure, showProgress, text)) return 0;
        if (exposure.IsEmpty()) return 0;  // the dark could not be read: keep the old one
        if (i == 1) {
            sum.CVelImage::CopyImage(exposure);
        } else if (exposure.GetWidth() != sum.GetWidth() || exposure.GetHeight() != sum.GetHeight() ||
                   !sum.Do(&sum, &exposure, 0.0, 0.0, 0.0, 1, 0.5, 0, 0, 0.95, 0, nullptr, 0, -1)) {
            return 0;
        }
    }
    CImgCalculation mean;
    mean.CVelImage::CopyImage(sum);
    mean.Do(darkFrames, 3, 0, &mean, nullptr, 0);
    CCcdFrameLock frame(m_pGuideLock);
    image->CopyImage(mean);
    return 1;
}

int CCcdCtrl::DoDoOneShot(CCcdAutoGuide* rec, CVelImage* image, int showProgress, CString text)
{
    double factor = 1.0;
    {
        CCcdWorkerLock lock(this);
        FilterFactorApplies(&factor, nullptr);
        m_dExpFactor = factor;
    }
    const double exposure = rec->ExpTime * factor;
    if (showProgress) m_GuideProgress.Start(1, text, static_cast<int>(exposure * 1000.0));
    if (!m_pCcd->StartTracking(static_cast<BYTE>(rec->BinningX), rec->BinningY, rec->ExpTime, factor,
                               static_cast<BYTE>(rec->Threshold), rec->DarkFrame, rec->NeedDark, 0)) {
        if (showProgress) m_GuideProgress.End("");
        return 0;
    }
    // The camera has the exposure length plus a grace period to report it complete.
    const DWORD start = GetTickCount();
    bool complete = false;
    for (;;) {
        m_pCcd->GetTrackResult(rec->GuideState);
        const DWORD elapsed = GetTickCount() - start;
        if (showProgress) m_GuideProgress.Value(static_cast<int>(elapsed));
        if (rec->GuideState == 2) {
            complete = true;
            break;
        }
        if (elapsed / 1000.0 >= exposure + kExposureGraceSec) break;
        WaitTimeLoop(0.01);
    }
    m_pCcd->EndTracking();
    if (showProgress) m_GuideProgress.End("");
    CBitranParam param;
    int read = 4;
    {
        // The read takes the worker lock, so it is held around the frame lock (device, worker, frame).
        CCcdWorkerLock worker(this);
        CCcdFrameLock frame(m_pGuideLock);
        image->Empty();
        if (complete) read = Read(image, &param, m_pCat, nullptr, kTextOneShotMaking, 0);
        m_pCcd->FinishTracking();
        if (read == 0 && GetCcdVender() == VENDOR_BITRAN) CBitran::Conversion(image, &param, nullptr, nullptr);
        // A frame that could not be read is left empty, never half-filled.
        if (read != 0) image->Empty();
    }
    return read == 0 ? 1 : 0;
}
