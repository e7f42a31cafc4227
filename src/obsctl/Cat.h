// The observation controller: the one object through which the rest of the program reaches the cameras,
// the telescope, plate solving, the observing sites and the event sounds. It runs at most one observing
// job (exposure series, focus, batch, sequence) on its own worker thread, with a filter turn or a cooling
// change as a side job beside it.
//
// Threads: the UI thread calls the public members; the controller's worker calls DoCommand and OnIdle and
// the step functions they call. Every member both threads use (job mode, steps, flags, shots, plans,
// records, camera pointers, connection state) is read and written under CThreadCtrl::Lock. Job start
// functions only fill members and set the mode; they never wait. The lock is re-entrant, and it is never
// held across a wait on a camera transfer or across a send to a window.
//
// The class is spread over several files: Cat.cpp (hub: lifecycle, worker, events, progress, settings),
// CatSites.cpp (observing sites), CatTelescope.cpp (telescope facade), and one file per job or facade
// named in the banners below.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <vector>

#include "CatBatch.h"
#include "CatCameraQuery.h"
#include "CatFrameSource.h"
#include "CatImageMatching.h"
#include "CatObsItem.h"
#include "CatShot.h"
#include "CatSound.h"
#include "CcdRecords.h"
#include "FwString.h"
#include "Geometry.h"
#include "Sync.h"
#include "ThreadCtrl.h"
#include "WinTypes.h"

class CBitranParam;
class CCcdCtrl;
class CCorVelEx;
class CImage;
class CTelCtrl;
class CVelImage;
class CWnd;
struct CTelControl;

// Job mode (CatMode).
enum : int { CAT_MODE_IDLE = 0, CAT_MODE_EXPOSURE = 1, CAT_MODE_FOCUS = 2, CAT_MODE_BATCH = 5, CAT_MODE_SEQUENCE = 6 };
// Side job.
enum : int { CAT_SIDE_NONE = 0, CAT_SIDE_FILTER = 3, CAT_SIDE_COOLING = 4 };
// Event codes (CatEvent), the wParam of WM_CAT_EVENT.
enum : int { CAT_EVENT_CAMERA_INFO = 1, CAT_EVENT_DISCONNECTED = 2 };

class CCat : public CThreadCtrl, public CCatCameraQuery, public CCatFrameSource {
public:
    // ---- lifecycle and worker (Cat.cpp) ----
    explicit CCat(CWnd* owner);
    ~CCat() override;
    CCat(const CCat&) = delete;
    CCat& operator=(const CCat&) = delete;

    // Starts the worker thread; returns 1.
    int Start();
    int OnIdle() override;
    int DoCommand() override;
    void OnTimer(UINT id);

    int IsBusy();
    int IsCcdBusy();
    int IsCcdExposureBusy();
    int IsCcdBatchBusy();
    // Holds the running job where it is (hold 1) while the user is asked about it, and lets it go on
    // (hold 0): no step of an exposure, series, sequence or focus job is taken meanwhile.
    void HoldJobs(int hold);
    int IsCcdSequenceBusy();
    // While set (the device dialog is open) idle refreshes of the camera records are skipped.
    void SetInCatConfig(int inConfig);

    // ---- events (Cat.cpp) ----
    int AddEventHandler(HWND window);
    int RemoveEventHandler(HWND window);
    // Posts WM_CAT_EVENT to every registered window; windows that are gone are dropped.
    void RaiseEvent(UINT wParam, LONG lParam);

    // ---- progress (Cat.cpp); posted with owned copies of the text ----
    void ShowProgressInit(int show, const char* text, int total, int percentages, HWND target);
    int ShowProgress(int value);
    int ShowProgressContinue();
    void ShowProgressMsg(const char* text);
    void ShowProgressMsg(int stringId);
    void ShowProgressEnd(const char* text);

    // ---- other hub services (Cat.cpp) ----
    // A message box owned by window; from the worker it waits while the UI thread shows it. Call it
    // without the controller's lock.
    int MessageBox(HWND window, const char* text, const char* caption, UINT type);
    void SetCorVel(CCorVelEx* chart);
    CCorVelEx* GetCorVel() const { return m_pCorVel.load(); }
    double GetNowJd();
    void SetTargetObject(CString name, double ra, double dec);
    void CcdSetClickDataStr(CString name);

    // ---- settings (Cat.cpp; no lock) ----
    void SetFilterWaitSec(int seconds) { m_nFilterWaitSec = seconds; }
    int GetFilterWaitSec() const { return m_nFilterWaitSec; }
    void SetGotoWaitSec(int seconds);
    int GetGotoWaitSec() const;
    void SetWaitingAutoGuideSteady(double seconds) { m_dAutoGuideSteadySec = seconds; }
    double GetWaitingAutoGuideSteady() const { return m_dAutoGuideSteadySec; }
    void SetShowMsgBox(int show) { m_bShowMsgBox = show; }
    int GetShowMsgBox() const { return m_bShowMsgBox; }
    // The event sounds (the windows play theirs through it).
    CCatSound& GetSound() { return m_Sound; }
    void SetAutoImgMatchExposure(double seconds) { m_dAutoImgMatchExposure = seconds; }
    double GetAutoImgMatchExposure() const { return m_dAutoImgMatchExposure; }
    void TelSetOffsetHour(double hours) { m_dTelOffsetHour = hours; }
    double TelGetOffsetHour() const { return m_dTelOffsetHour; }
    CCatBatch* CcdGetPtrBatchExpose() { return &m_BatchExpose; }
    // Loads (save FALSE) or stores the "Setting" section and the site list.
    void UpdateRegistry(BOOL save);

    // ---- observing sites (CatSites.cpp) ----
    int GetObsItemCount() const;
    CString GetObsName(int index) const;
    int GetObsItem(int index, CCatObsItem* out) const;
    int UpdateObsItem(int index, CCatObsItem* item);
    int AddObsItem(CCatObsItem* item);
    int DeleteObsItem(int index);
    CString GetNewObsName() const;
    int GetCurrentObs() const { return m_nCurrentObs; }
    // 0 (nothing changed) when index is not a site of the list.
    int SetCurrentObs(int index);
    double GetCurrentObsLng() const;
    double GetCurrentObsLat() const;
    double GetCurrentObsAlt() const;
    double GetCurrentObsTz() const;
    void UpdateObsListReg(BOOL save);

    // ---- telescope facade (CatTelescope.cpp) ----
    int TelConnect();
    int TelConnectVelorr(CString name, CString driver, CString port);
    void TelDisconnect();
    int TelIsConnected();
    int TelIsBusy();
    int TelIsShowPad();
    int TelIsPullPos();
    void TelSetDateObs(int year, int month, int day, int hour, int minute, double second, double timezone,
                       double longitude, double latitude, double altitude);
    int TelSync(double raHours, double dec, int ask);
    int TelSync(int ask);
    int TelLook(double raHours, double dec, int ask);
    int TelLook(double raHours, double dec, CString name, int ask);
    int TelGetPos(double* raHours, double* dec);
    void TelAbort();
    int TelSlew(int direction, int state);
    int TelSlew(int direction, int state, int speed);
    int TelGetSlewSpeedMax();
    CString TelGetTelescopeName();
    void TelShowPad(int show);
    void TelSetSubTelescope(int sub);
    int TelGetSubTelescope();
    void TelSetFocalLen(int length, int which);
    int TelGetFocalLen(int which);
    void TelSetFratio(double fratio, int which);
    double TelGetFratio(int which);
    void TelSetObserver(CString name);
    CString TelGetObserver();
    void TelSetTelescopeEast(int east);
    int TelGetTelescopeEast();
    CString TelGetMessage(int which);
    void TelSetCameraRoll(double roll);
    // The telescope control (owned; never null after construction).
    CTelCtrl* TelGetCtrl() { return m_pTelCtrl; }

    // ---- camera facade, filter and cooling jobs (CatCamera.cpp, CatFilter.cpp) ----
    // Camera index 0 is the main (imaging) camera, 1 the sub (guide) camera. A call on a camera that is not
    // connected returns failure (0, an empty text or an untouched record) and touches no control.
public:
    // What the shot and plan texts ask (CCatCameraQuery).
    int CcdIsFilterInstalled(int camera) override;
    void CcdGetCameraInfo(CCcdCamera* out, int camera) override;
    int CcdGetActive() override;
    int CcdGetFturretInfo(CCcdFturret* out, int camera) override;

    // Connection (UI thread).
    int CcdConnect(int sub, int type, int port);
    // Asks when a job uses the camera and whether to keep it cooled, then disconnects.
    void CcdDisconnect(int sub);
    int CcdCanDisconnect(int index);
    void CcdAbortAll();
    int CcdIsConnected(int index);
    int CcdIsConnected();
    int CcdIsMainExist();
    int CcdIsSubExist();
    int CcdIs2On1Port();
    int CcdIs2On1Port(int type);
    int CcdCanCoolSeparately();
    void CcdSetActive(int index);
    void CcdSwapActive();
    CCcdCtrl* CcdCtrlCcd(int index);
    CCcdCtrl* CcdCtrlCcd();

    // Records refreshed on idle, and queries.
    void CorrectCcdInfo(BOOL force);
    void CorrectCcdInfo(int index, BOOL force);
    int CcdCamera(CCcdCamera* out, int index);
    int CcdCamera(CCcdCamera* out);
    int CcdGetImageInfo(CCcdImage* image, int index);
    int CcdGetImage(CCcdImage* image, int index, CEvent* started);
    int CcdGetCcdVender(int index);
    int CcdGetBinningX(int index);
    int CcdGetBinningNum(int index);
    CString CcdGetBinningStr(int choice, int index);
    int CcdGetExposureTimeRange(double* min, double* max, int index);
    double CcdGetExposureTimeRange();
    int CcdIsInAutoGuide(int index);
    int CcdIsInAutoGuideMode(int index);
    int CcdIsAOInstalled(int index);
    int CcdSetAOInstalled(int flag, int index);
    void CcdWaitTimeLoop(double seconds, int index);
    void CcdSetAGInterval(double seconds);
    int CcdGetPixelNum(int index, int* a, int* b);
    int CcdGetChipSize(int index, double* width, double* height);
    int CcdGetSubChipSize(int index, double* a, double* b, double* c);
    int CcdGetChipAngle(int index, double* widthDeg, double* heightDeg);
    void CcdSetCameraRoll(double degrees);
    double CcdGetCameraRoll();

    // Filter wheel: side job requests (UI thread), the direct turn (worker, inside the jobs), queries.
    void CcdSetFilter(int filter, int index);
    void CcdInitFTurret(int filter, int index);
    int CcdSetFturret(CCcdFturret* wheel, int index);
    int CcdSetFilterDirect(int filter, int index);
    int CcdGetFilter(int index);
    int CcdGetFilterItem(CFilterItem* item, int index);
    int CcdGetFilterCount(int index);
    int CcdIsFilterMoving(int index);
    int CcdSetFilterInstalled(int flag, int index);
    CString CcdGetFilterStr(int filter, int index);
    static int GetFilterCount(int type, int index);
    static CString GetFilterWheelName(int type, int index);
    // Loads (save FALSE) a camera's wheel from section "FilterWheel" and hands it to the camera, or saves it.
    int CcdUpdateFilterReg(int index, BOOL save);
    // The wheel record of a wheel type as the settings give it (names, labels, factors, filter number).
    static CCcdFturret LoadFilterWheel(int type, int index);

    // Cooling.
    int CcdSetCooling(CCcdCooling* request, int index);
    int CcdGetCoolingInfo(CCcdCooling* out, int index);

    // The status-bar text of a camera; FormatCcdStatus is its cooling part.
    CString CcdOnCcdTimer(int index);
    static CString FormatCcdStatus(const CCcdCooling& cooling, int showVoltage);

protected:
    // Disconnects without asking.
    void CcdDisconnect(int sub, int stopCooling);
    int CcdIsInExposure(CCcdStatus* status, int index);
    int CcdFilterCmd();
    int CcdCoolingCmd();

    // The control of a camera index, null for another index (lock held).
    CCcdCtrl* CcdCtrlOf(int index) const;
    // The same, read under the lock, for a call made without it.
    CCcdCtrl* CcdCtrlTaken(int index);
    // Calls the control of index without holding the lock (a control may wait for its device during a
    // transfer); the control is kept from being deleted meanwhile. 0 when index has no control.
    int CcdCallCtrl(int index, const std::function<int(CCcdCtrl*)>& call);
    // Builds the filter side job's record for a turn of camera index to filter (lock held).
    CCcdFturret MakeFilterTurn(int filter, int index);
    // Sets a flag of the stored camera information of index and sends the record to its control with
    // Camera(action); 0 without a control.
    int CcdStoreCameraFlag(int index, int CCcdCamera::*field, int value, int action);

    CEvent m_evCcdDisconnect;              // the cooling-off answer a disconnect waits for
    int m_nCcdCtrlCalls = 0;               // control calls running without the lock (CcdCallCtrl)
    double m_dCameraRoll = 0.0;            // degrees, as set
    int m_bCameraRollEast = 0;             // the pier side when the roll was set
    // ---- end of camera facade, filter and cooling jobs ----

    // ---- exposure and focus jobs (CatExpose.cpp, CatFocus.cpp) ----
public:
    // Starts an exposure series as shot describes it, only when no job runs (else nothing happens).
    void CcdExposure(CCatShot* shot);
    // readOut nonzero: the frame already exposed is still ended, read and delivered before the job ends.
    void CcdAbortExposure(int readOut);
    // Reads the current frame of a camera (mainChip 1: camera 0, 0: camera 1) into image: 0 done, 4 no
    // camera or the transfer did not start or failed, 6 out of memory. Bitran frames also fill conversion
    // for the converter the caller runs next. Call it without the controller's lock.
    int Read(CImage* image, CBitranParam* conversion, HWND progressWindow, const char* progressText,
             int mainChip);
    // The last frame of the active camera for the "CCD:" pseudo file (CCatFrameSource): Read, then the
    // Bitran converter for a Bitran camera.
    int ReadActiveFrame(CImage* image, HWND progressWindow, const char* readingText,
                        const char* convertingText) override;
    // Starts the focus job on shot's sub-array, only when no job runs.
    void CcdFocus(CCatShot* shot);
    // The next focus frame uses rect.
    void CcdFocusSetSubArray(CRect* rect);
    void CcdGetFocusShot(CCatShot* out);
    void CcdAbortFocus();

protected:
    int CcdExposeCmd();
    int CcdFocusCmd();

    // Exposure steps (CatExposeStep): 0 filter, 1 wait for the wheel and guiding, 2 dark decision,
    // 3 start, 4 watch, read and deliver.
    struct ExposeCall;
    void ExposeStepFilter(ExposeCall& call);
    void ExposeStepWait(ExposeCall& call);
    void ExposeStepDark(ExposeCall& call);
    void ExposeStepStart(ExposeCall& call);
    void ExposeStepFinish(ExposeCall& call);
    // Reads the finished frame where the shot wants it; 0 when it was read.
    int ExposeReadFrame(ExposeCall& call);
    // After a frame (read or lost): the uncover prompt after the dark frame, the next step or the end.
    void ExposeNextFrame(ExposeCall& call, bool frameRead);
    CString ExposeProgressText(const CCatShot& shot, int frame, double seconds) const;
    // Read's transfer into image of the frame described by info.
    int Transfer(CImage* image, CCcdImage* info, HWND progressWindow, const char* progressText, int camera);
    // The wait deadline to now + the auto-guide settle wait when the sub camera guides.
    int StartGuideSettle();
    // 1, with the seconds left shown, while the wait deadline has not come.
    int ExposeSettling();
    // Tells the owner, without stopping the worker, that a frame was lost.
    void ReportLostFrame(HWND window, const char* text);
    // The active control and a copy of the camera status, taken under the lock.
    CCcdCtrl* ActiveCtrlAndStatus(CCcdStatus* status);
    // Focus steps.
    struct FocusCall;
    void FocusStepBegin(FocusCall& call);
    void FocusStepWatch(FocusCall& call);

    // Exposure job state.
    int m_nExposeStep = 0;                 // CatExposeStep
    int m_nExposeCount = 0;                // light frames started, 1-based
    int m_bExposeReentry = 0;
    int m_bExposeAbort = 0;
    int m_bExposeAbortReadOut = 0;
    std::int64_t m_nExposeStartTick = 0;   // AfxTickCount64 ms
    std::int64_t m_nExposeEndTick = 0;     // the exposure is ended at this tick at the latest
    std::int64_t m_nWaitTick = 0;          // filter and guide settling (a batch sets it too)
    int m_bExposeAutoDark = 0;             // this frame is the automatic dark frame
    int m_nExposeSavedFrameType = CCD_FRAME_LIGHT;
    CEvent m_evExpose;                     // exposure requests; lives as long as the controls
    // Focus job state.
    int m_nFocusStep = 0;                  // 0 start, 1 begin a frame, 2 watch it
    int m_bFocusReentry = 0;
    int m_bFocusAbort = 0;
    // Transfer buffers and events of reads that timed out: a late transfer may still write into them, so
    // they are kept until the controls are gone.
    struct ParkedTransfer;
    std::vector<std::shared_ptr<ParkedTransfer>> m_ParkedTransfers;
    // ---- end of exposure and focus jobs ----

    // ---- matching facade, sky queries, guiding facade, batch and sequence runs (CatMatching.cpp, CatGuide.cpp, CatBatchRun.cpp) ----
public:
    // Plate solving, forwarded to the matching worker (no lock).
    int ImageMatchingCalc(int onWorker);
    void ImageMatchingStop();
    void ImageMatchingInit();
    void ImageMatchingSetImage(CVelImage* image);
    void ImageMatchingSetCenterPos(double raHours, double decDeg);
    void ImageMatchingSetAngle(double widthDeg, double heightDeg);
    void ImageMatchingSetParentWnd(CWnd* window);
    CString ImageMatchingGetGscPath();
    void ImageMatchingSetGscPath(CString path);
    void ImageMatchingGetPos(double* raHours, double* decDeg);
    void ImageMatchingGetPosError(double* raHours, double* decDeg);
    double ImageMatchingGetRoll();
    void ImageMatchingSetLimitMag(double mag);
    double ImageMatchingGetLimitMag();
    void ImageMatchingSetStarCountToRemove(int count);
    int ImageMatchingGetStarCountToRemove();
    void ImageMatchingSetPairing(int pairing);
    int ImageMatchingGetPairing();
    void ImageMatchingSetSearchRadius(double deg);
    double ImageMatchingGetSearchRadius();
    void ImageMatchingSetCutNoise(int on);
    int ImageMatchingGetCutNoise();
    void ImageMatchingSetCutCoolPix(int on);
    int ImageMatchingGetCutCoolPix();
    void ImageMatchingSetCutCoolPixThreshold(double threshold);
    double ImageMatchingGetCutCoolPixThreshold();
    void ImageMatchingSetCutHotPix(int on);
    int ImageMatchingGetCutHotPix();
    void ImageMatchingSetCutHotPixThreshold(double threshold);
    double ImageMatchingGetCutHotPixThreshold();
    int ImageMatchingIsBusy();
    int ImageMatchingIsSuccess();
    int ImageMatchingIsErrGsc();
    int ImageMatchingIsErrImage();
    // The batch's plate-solving test frame: the auto-matching exposure, auto dark, one light frame read
    // into the auto-matching image and never delivered.
    CCatShot GetAutoImgMatchCatShot();

    // Sky queries. ra in hours, dec in degrees. A name that is not a plain chart reference is never sent.
    int GetObjectPosition(double* ra, double* dec, CString name);
    int AboveTheHorizon(double ra, double dec);
    int ObjectInEast(double ra, double dec);
    // Where the telescope should point after the user dragged point from of image to point to.
    int ImageDragPosToSky(int index, CVelImage* image, CPoint from, CPoint to, double* ra, double* dec);

    // Guiding and AO, forwarded to the camera control of index (0 main, 1 sub); 0 without a control.
    int CcdAutoGuideCalibStart(CCcdAutoGuide* guide, CVelImage* image, int index);
    int CcdGetAutoGuideStarInfo(CCcdAutoGuide* guide, int index);
    int CcdGetAutoGuideCalibResult(CCcdAutoGuide* guide, int index);
    int CcdAutoGuideStart(CCcdAutoGuide* guide, CVelImage* image, int index, CCriticalSection* section,
                          HWND window);
    int CcdAutoGuidePause(CCcdAutoGuide* guide, int index);
    int CcdAutoGuideEnd(int index);
    int CcdAutoGuideResume(CCcdAutoGuide* guide, int index);
    int CcdAutoGuideDetectStar(CCcdAutoGuide* guide, CVelImage* image, int index);
    int CcdSetAutoGuideInfo(CCcdAutoGuide* guide, int index);
    int CcdAutoGuideCalibEnd(int index);
    int CcdGetAutoGuideInfo(CCcdAutoGuide* guide, int index);
    int CcdGetAutoGuideResult(CCcdAutoGuide* guide, CVelImage* image, int index);
    int CcdAutoGuide1ShotStar(CCcdAutoGuide* guide, CVelImage* first, CVelImage* second, int index);
    int CcdAutoGuideCalibAbort(int index);
    int CcdAutoGuideCopyDark(CVelImage* image, int index);
    int CcdAutoGuideAOCalibStart(CCcdAutoGuide* guide, int index);
    int CcdAOGuidePause(CCcdAutoGuide* guide, int index);
    int CcdAOGuideResume(CCcdAutoGuide* guide, int index);
    int CcdEnableFan(CCcdAutoGuide* guide, int index);
    int CcdDisableFan(CCcdAutoGuide* guide, int index);
    void CcdSetAGFlag(int* flags, int value, int index);
    int CcdAutoGuideRelay(double raPlus, double raMinus, double decPlus, double decMinus);
    int CcdSetAOTilt(int x, int y, UINT delay);

    // Batch and sequence jobs: start only from idle with at least one shot or batch; never wait.
    void CcdBatch(CCatBatch* batch);
    void CcdAbortBatch(int readOut);
    int CcdGetCurrentBatch();
    void CcdSequence(CCatSequence* sequence);
    void CcdAbortSequence(int readOut);
    int CcdGetCurrentSequence();
    // Bytes the frames need at 16 bits a pixel on the shots' cameras.
    LONGLONG CcdGetFileSize(CCatShot* shot);
    LONGLONG CcdGetFileSize(CCatBatch* batch);
    LONGLONG CcdGetFileSize(CCatSequence* sequence);

protected:
    int CcdBatchCmd();
    int CcdSequenceCmd();
    // Runs on the worker after the plate-solving test frame is read, before it is handed to the solver.
    // Does nothing here; tests put a known sky field into the frame.
    virtual void OnAutoMatchFrameRead(CVelImage*) {}

    // One guiding request to the control of index: 0 when that camera has no control; with locked the
    // request is taken while the controller's lock is held (serialised with the idle refresh).
    int AutoGuideRequest(int action, CCcdAutoGuide* guide, CVelImage* image1, CVelImage* image2,
                         CCriticalSection* section, HWND window, int index, bool locked);
    // Batch steps (CatBatchRun.cpp): each works on the call's copy of the batch and its step, and says
    // whether the call waits for the next one, goes on with the step it set, or ends the job.
    struct BatchCall;
    enum class BatchNext { Stay, Go, End };
    BatchNext BatchStepStart(BatchCall& call);
    BatchNext BatchStepLoadShot(BatchCall& call);
    BatchNext BatchStepWaitScope(BatchCall& call);
    BatchNext BatchStepMatchPrepare(BatchCall& call);
    BatchNext BatchStepMatchExpose(BatchCall& call);
    BatchNext BatchStepMatchSolved(BatchCall& call);
    BatchNext BatchStepWaitRegoto(BatchCall& call);
    BatchNext BatchStepWaitStart(BatchCall& call);
    BatchNext BatchStepExpose(BatchCall& call);
    void BatchGotoFailed();
    // A progress message, posted once while it stays the same (worker only).
    void BatchShowMsg(const CString& text);
    // Takes the batch's last message out of the status bar when its run ends (worker only).
    void BatchClearMsg();

    // Batch state.
    int m_nBatchStep = 0;                  // CatBatchStep 0..8
    int m_bBatchReentry = 0;
    int m_bBatchAbort = 0;
    int m_bBatchSetFilter = 0;             // the batch turned the wheel for its shot
    double m_dGotoJd = 0.0;                // when the last goto was issued or the telescope last moved
    double m_dBusySeen = 0.0;              // 1.0 once the telescope reported busy after the goto
    CString m_strBatchMsg;                 // the progress message last shown by the batch (worker only)
    // Sequence state.
    int m_nSequenceNo = 0;                 // the running batch
    int m_nSequenceStep = 0;               // 0 load the batch, 1 run it
    int m_bSequenceReentry = 0;
    int m_bSequenceAbort = 0;
    // ---- end of matching facade, sky queries, guiding facade, batch and sequence runs ----

protected:
    // ---- hub helpers ----
    // Posts one WM_STATUS_BAR_GAUGE with an owned copy of text (null: value as lParam).
    void PostProgress(WPARAM code, const char* text, LPARAM value);
    // The current date at the current site's zone, and the site, as the telescope control takes them.
    void TelNowDateSite(tagADATE* date, tagOBS* site) const;
    void TelFillControl(CTelControl* control, double raHours, double dec) const;
    // Hands a goto target set before the telescope was connected to the telescope control.
    void TelRestoreTarget();

    // ---- shared state (see the lock rule above) ----
    // Owner.
    CWnd* m_pOwner = nullptr;
    HWND m_hOwner = nullptr;

    // Plans and records, in construction order.
    CCatShot m_ExposeShot;
    CCcdStatus m_CcdStatus;
    CCatShot m_FocusShot;
    CRect m_rcFocus;                       // focus sub-array
    CCatBatch m_BatchExpose;               // handed out by CcdGetPtrBatchExpose
    CCatBatch m_BatchRun;                  // the running batch
    CCatSequence m_Sequence;               // the running sequence
    CCcdCooling m_CcdCoolingState[2];      // refreshed on idle
    CCcdCooling m_CcdCooling;              // cooling side-job request
    CEvent m_evCcd;                        // waits for camera-control answers
    CCcdCamera m_CcdCamera[2];             // refreshed on idle
    unsigned m_nUserSetups[2] = {0, 0};    // counts the user's wheel and AO set-ups (CcdStoreCameraFlag, CcdSetFturret)
    // Refreshes left in which a wheel set up by the user stands against a control that has not taken it yet
    // (the set-up goes to the camera through the worker's queue).
    int m_nWheelSetupUnconfirmed[2] = {0, 0};
    CCcdFturret m_FturretWork;             // filter side-job work record
    CCcdFturret m_CcdFturret[2];           // refreshed on idle
    CCcdAOTest m_AOTest;                   // AO tip-tilt request
    CCatShot m_AutoMatchShot;
    CCatImageMatching m_ImageMatching;
    CCatSound m_Sound;

    // Camera controls and connection state (index 0 main, 1 sub). Both pointers may be the same control
    // when two chips share one link.
    CCcdCtrl* m_pCcdCtrl[2] = {nullptr, nullptr};
    CCcdCtrl* m_pCcdCtrlActive = nullptr;
    int m_nCcdType[2] = {CCD_TYPE_NONE, CCD_TYPE_SUB_NONE};
    int m_nCcdPort[2] = {CCD_PORT_NONE, CCD_PORT_NONE};
    int m_nActiveCcd = -1;
    int m_bShowVoltage[2] = {0, 0};
    int m_bShowVoltageActive = 0;
    int m_bCcdGuiding[2] = {0, 0};         // refreshed on idle
    int m_bCcdAutoGuideMode[2] = {0, 0};   // refreshed on idle
    int m_nFturretAction = 0;              // filter side job: Fturret action
    int m_nFturretCcdChip = 0;             // filter side job: camera index
    int m_nCoolingCcdChip = 0;             // cooling side job: camera index
    int m_bInCatConfig = 0;

    // Images, owned for the object's whole life.
    CVelImage* m_pLightImage = nullptr;
    CVelImage* m_pDarkImage = nullptr;
    CVelImage* m_pAutoMatchImage = nullptr;

    // Job state.
    int m_nCatMode = CAT_MODE_IDLE;
    int m_nSideJob = CAT_SIDE_NONE;
    int m_bBusy = 0;                       // a DoCommand call is running
    int m_bJobsHeld = 0;                   // HoldJobs: the job's steps wait
    int m_nStep = 0;                       // step of the running job

    // Services.
    CTelCtrl* m_pTelCtrl = nullptr;        // owned
    std::atomic<CCorVelEx*> m_pCorVel{nullptr};  // borrowed; set on the user-interface thread
    std::vector<CCatObsItem> m_ObsList;    // never empty once the settings are loaded
    int m_nCurrentObs = 0;

    // Progress (no lock: the job that shows progress owns it).
    int m_bProgressShow = 0;
    int m_nProgressTotal = 0;
    int m_nProgressStep = 1;
    int m_nProgressThreshold = 0;
    int m_nProgressAccum = 0;
    int m_bProgressPercent = 0;
    HWND m_hProgressWnd = nullptr;
    CString m_strProgress;

    // Event handlers; their own small lock, since the worker raises events while the UI thread registers.
    std::mutex m_csEvents;
    std::vector<HWND> m_EventHandlers;

    // Settings.
    int m_nFilterWaitSec = 5;
    double m_dGotoWaitDay = 5.0 / 86400.0;
    double m_dAutoGuideSteadySec = 10.0;
    int m_bShowMsgBox = 1;
    double m_dAutoImgMatchExposure = 15.0;
    double m_dTelOffsetHour = 0.0;

    // Target from the chart, goto target, pier side.
    CString m_strTargetName;
    double m_dTargetRa = 0.0;              // hours
    double m_dTargetDec = 0.0;             // degrees
    int m_bTargetSet = 0;
    CString m_strClickData;
    double m_dGotoRa = 0.0;                // hours
    double m_dGotoDec = 0.0;               // degrees
    int m_bGotoPending = 0;
    int m_bTelescopeEast = 0;

    // AfxTickCount64 at construction; the batch job reuses it as its goto deadline.
    std::int64_t m_nClockTick = 0;
};
