// The camera worker: one object per camera link, owned by the observation controller. It owns the camera
// object, keeps its own copy of every camera record and a first-in-first-out queue of request words.
// Callers hand over records and queue words; the worker's thread takes the words off the queue
// (DoCommand) and does the periodic camera work (OnIdle: exposure status, cooling, the filter-wheel watch,
// the AO test).
//
// Locks:
// - the worker lock (CThreadCtrl::Lock) guards every member that callers and the worker share: the
//   records, flags, events and the queue. It is held only for short copies.
// - the device lock guards the camera object: every camera call, from the worker thread or a caller's
//   thread, is made under it, so the camera is used by one thread at a time. A queued word is carried out
//   under it as a whole.
// Order: the device lock is taken first, the worker lock inside it, never the other way round. Queuing a
// word takes only the worker lock, so callers never wait for an exposure or a transfer to queue.
//
// Guiding adds a third lock, the frame lock that the controller hands over with the guide start (or
// with any auto-guide request that passes one, such as the one-shot frame drawn before guiding starts)
// and that the guiding windows hold while they draw the guide images. The guide loops take it inside the
// other two (device, worker, frame); a window holding the frame lock must not call the worker.
//
// Request results: 1 done or queued, 0 refused. A word that the worker cannot serve now (during a one-shot
// guide frame or a calibration) is refused when it is queued; a word queued before such a run began stays
// in the queue and is served after it.
#pragma once

#include <cstdint>
#include <vector>

#include "AOGuideLoop.h"
#include "CcdAutoGuideAction.h"
#include "CcdDevice.h"
#include "CcdGuideLog.h"
#include "CcdGuideProgress.h"
#include "CcdRecords.h"
#include "GuideCalibration.h"
#include "RelayDirection.h"
#include "RelayGuideLoop.h"
#include "RelayPulse.h"
#include "Sync.h"
#include "ThreadCtrl.h"
#include "WinTypes.h"

class CCat;
class CDC;
class CMemoryDIB;
class CPseudoStar;
class CImage;
class CVelImage;
class CBitranParam;

class CCcdCtrl : public CThreadCtrl {
public:
    // Vendor codes (GetCcdVender).
    enum : int { VENDOR_NONE = -1, VENDOR_BITRAN = 0, VENDOR_SBIG = 1, VENDOR_NIL = 8 };

    CCcdCtrl(CCat* controller, CVelImage* first, CVelImage* guideDisplay);
    ~CCcdCtrl() override;

    void Init() override;
    int OnIdle() override;
    int DoCommand() override;
    int BeforeThreadStart() override;
    int AfterThreadStart() override { return 1; }
    int BeforeThreadEnd() override { return 1; }
    int AfterThreadEnd() override { return 1; }

    // action 0 connects (link's main or sub pair by main), 1 disconnects; others 0.
    int Connection(int action, CCcdConnection* link, int main);

    // Appends a word; 0 (nothing queued) when the worker cannot serve it now.
    int SetCmd(unsigned short word);
    static unsigned short GetCmd(unsigned short word) { return static_cast<unsigned short>(word & 0x0F00); }
    static unsigned char GetSubCmd(unsigned short word) { return static_cast<unsigned char>(word & 0xFF); }
    static int IsMain(unsigned short word) { return (word & 0xF000) == 0 ? 1 : 0; }
    int GetCcdVender();

    // Requests (main: 1 main chip, 0 sub chip).
    int Exposure(int action, CCcdExposure* rec, int main, CEvent* done);
    int Image(int action, CCcdImage* rec, int main, CEvent* started);
    int Camera(int action, CCcdCamera* rec, int main);
    int Cooling(int action, CCcdCooling* rec, int main, CEvent* done);
    int Fturret(int action, CCcdFturret* rec, int main);
    int Status(int action, CCcdStatus* rec, int main);
    int AOTest(int action, CCcdAOTest* rec, int main);
    int AOTest(int x, int y);
    // action: CcdAutoGuideAction.
    int AutoGuide(int action, CCcdAutoGuide* rec, CVelImage* image, CVelImage* image2, CCriticalSection* lock,
                  HWND window);

    // Queries.
    int IsInExposure(CCcdStatus* out, int main);
    int IsInGetImage(int& done, int& total);
    int IsConnected();
    int GetExposureTimeRange(double* min, double* max, int main);
    int IsGuiding();
    int IsInAutoGuideMode();
    int IsInFturretMove();
    // While words wait in the queue that the worker may not serve yet: the framework tick until which a
    // wheel turn holds the queue, or the present tick while an image transfer (of either chip) keeps it;
    // 0 when the queue is empty or free. A request waiting behind such work has not been refused.
    std::int64_t QueueHeldUntil();
    // What the guide loops and the software calibration are doing, for the guiding windows' polls.
    CRelayGuideLoop::Status GetRelayLoopStatus();
    CAOGuideLoop::Status GetAOLoopStatus();
    CGuideCalibration::Status GetCalibrationStatus();

    // code AG_START: the guide cycle's status target; AG_ONE_SHOT_STAR: the one-shot frame's.
    void SetAGFlag(int* target, int code);
    void SetAGInterval(double seconds);
    int Relay(double raPlus, double raMinus, double decPlus, double decMinus);
    // Returns once the framework clock has passed now + seconds; sleeps in small steps meanwhile.
    void WaitTimeLoop(double seconds);

    // Frame read-out (runs on any thread; the camera work is done under the device lock).
    // 0 success, 4 no camera or transfer failed, 6 out of memory.
    int Read(CImage* image, CBitranParam* param, CCat* controller, HWND window, const char* text, int main);
    // 1 written; 0 after a message box.
    static int WriteFitsFile(CImage* image, const char* path, int);
    static void GetMaxPixel(CVelImage* image, CRect* area, int* x, int* y, double* value);

    // ---- guiding (worker thread unless said otherwise) ----
    // One step of the relay guide loop, or of the AO command; called by OnIdle while guiding is active.
    int AutoGuideCmd();
    int AOCmd();
    // Paints the AO guide picture (the last guide box, magnified four times about (61, 59)) into dc.
    // Called on the user-interface thread by the picture window after WM_AO_GUIDE_PICTURE; takes the
    // frame lock. 0 when there is no picture.
    int DrawAOPicture(CDC* dc);

    // Longest wait for a guide exposure past its length before the camera counts as not answering.
    static constexpr double kExposureGraceSec = 1.0;
    // Longest wait for a relay past its pulse length.
    static constexpr double kRelayGraceSec = 2.0;

    // How long a filter wheel may report busy past its hold deadline before the turn counts as failed.
    static constexpr std::int64_t kWheelBusyLimitMs = 60000;

protected:
    int Open(int port);
    void Close();
    int IsInAutoGuide();

    // Makes the camera object for a type and port (null: not supported). The worker calls it once per
    // connection.
    virtual CCcdDevice* CreateDevice(int type, int port, int emulation);

    // Word handlers; called with the device lock held.
    int DoExposure(int sub, CCcdExposure* exposure, int main);
    int DoImage(int sub, CCcdImage* image, int main, int signal);
    int DoCamera(int sub, CCcdCamera* camera, int main);
    int DoCooling(int sub, CCcdCooling* request, int main);
    int DoFturret(int sub, CCcdFturret* wheel, int main);
    int DoStatus(int sub, CCcdStatus* status, int main);
    int DoAOTest(int sub, CCcdAOTest* test);
    int DoAutoGuide(int sub, CCcdAutoGuide* guide, CVelImage* image, CVelImage* image2);

    // Guide loop (CcdGuideLoop.cpp): the Bitran camera's own guider result.
    int GetTrackResult(BYTE* guideState, double* x, double* y, int* countPercent, BYTE* guideResult,
                       CVelImage* image);

    // One-shot guide frame (CcdGuideOneShot.cpp).
    int OneShotGuideStar(CCcdAutoGuide* rec, CVelImage* light, CVelImage* dark, int showProgress);
    int DoOneShotGuideStar(CCcdAutoGuide* rec, CVelImage* image, int darkFrames, int showProgress);
    int DoDoOneShot(CCcdAutoGuide* rec, CVelImage* image, int showProgress, CString text);

    // Software relay calibration (CcdGuideCalib.cpp): makes the moves m_Calibration names.
    int CalibBySoftware(int xOnly, int spare, double tCalibX, double tCalibY, double sense, double x, double y,
                        double count, CVelImage* guideImage);
    int MoveAndCalc(CCcdAutoGuide* rec, unsigned short relay, double seconds, int searchX, int searchY,
                    CVelImage* guideImage, double* dx, double* dy, double* count, int saveFrame);

    // AO guiding and AO calibration (CcdAoGuide.cpp).
    int ReadAO(CImage* image, CCat* controller);
    int ReadCCDAO(CImage* image, CCcdImage* transfer);
    int AOCalib(CCcdAutoGuide* record);
    int DoAOCalibrate(CCcdAutoGuide* record, CVelImage* dark, unsigned short axis);
    // shift: the star's move in pixels, x then y.
    int TiltAndCalc(CCcdAutoGuide* record, unsigned short code, int x, int y, CVelImage* dark, double* shift);

    // Idle jobs (worker thread).
    void IdleJob();
    void PollCooling();
    void RegulateCooling();
    void RampCooling(DWORD ticksSinceLast);
    void StepAOTest();

    void DoAutoLevel(CVelImage* image, CRect* area);
    void ReadReg(double* low, double* high, int* perPlane);
    int GetFig(double step);
    double V(double value, double step);

    CCcdDevice* m_pCcd = nullptr;   // owned
    CCriticalSection m_csDevice;     // device lock (see above)
    CCat* m_pCat = nullptr;
    int m_bMain = 0;
    int m_nVender = VENDOR_NONE;
    int m_nCalibFrameNo = 0;
    int m_nGuideLogNo = 0;
    int m_nCalibLogNo = 0;
    int m_bAutoGuideMode = 0;
    int m_bSuspendForTransfer = 0;
    int m_bGuiding = 0;
    int m_bAOCorrection = 0;
    int m_bResumeAfterStart = 0;
    int m_bResumeAfterImage = 0;
    std::vector<unsigned short> m_Queue;
    int m_bBusy = 0;
    CCcdExposure m_Exposure[2];
    CCcdCooling m_CoolingRequest[2];
    CCcdCooling m_CoolingStatus[2];
    CCcdImage m_Image[2];
    CCcdCamera m_Camera[2];
    CCcdFturret m_Fturret;
    CCcdStatus m_Status[2];
    CCcdAutoGuide m_AutoGuide;
    CCcdAOTest m_AOTest;
    CVelImage* m_pGuideImage = nullptr;
    CVelImage* m_pGuideImage2 = nullptr;
    CVelImage* m_pDarkImage = nullptr;   // owned
    CVelImage* m_pLightImage = nullptr;  // owned
    int m_nAOGuideState = 0;
    DWORD m_dwNextCycleTick = 0;
    HWND m_hPictureWnd = nullptr;
    CEvent* m_pImageEvent = nullptr;
    CEvent* m_pCoolingEvent = nullptr;
    CEvent* m_pExposureEvent = nullptr;
    int* m_pOneShotStatus = nullptr;
    int* m_pGuideStatus = nullptr;
    CCriticalSection* m_pGuideLock = nullptr;
    DWORD m_dwCoolPollTick = 0, m_dwCoolPollPeriod = 1000;
    DWORD m_dwGuideTick = 0, m_dwGuidePeriod = 3000;
    DWORD m_dwRegulateTick = 0, m_dwRegulatePeriod = 500;
    DWORD m_dwRampTick = 0, m_dwRampPeriod = 5000;
    DWORD m_dwAOTestTick = 0;
    int m_nAOTestStep = 0;
    int m_bInGetImage = 0;
    int m_bOneShot = 0;
    int m_bCalibrating = 0;
    int m_bExposing[2] = {0, 0};
    int m_bExposureOver[2] = {0, 0};  // the camera reported this chip's exposure finished
    int m_bFturretMove = 0;
    std::int64_t m_nHoldUntil = 0;    // framework tick before which no word is served
    int m_bCalibAbort = 0;
    CCcdGuideProgress m_GuideProgress;
    double m_dRampSetPoint[2] = {0.0, 0.0};

    // ---- guiding state (worker thread; the request side changes it under the worker lock) ----
    int m_nGuideLoopState = 0;        // relay loop state 0..7
    DWORD m_dwExpStartTick = 0;       // start of the running guide exposure
    double m_dEffectiveExp = 0.0;     // seconds: ExpTime times the filter factor
    CString m_strProgress;
    int m_nLastFilterSlot = -1;
    DWORD m_dwLastCentroidTick = 0;
    int m_bAGBusy = 0;                // re-entry guard of AutoGuideCmd
    int m_bAOBusy = 0;                // re-entry guard of AOCmd
    double m_dExpFactor = 1.0;        // exposure factor of the last one-shot frame
    DWORD m_dwTrackingStart = 0;      // AO: start of the acquisition or arm exposure
    DWORD m_dwLastStepTick = 0;       // AO: end of the previous AO step
    CVelImage* m_pAOImage = nullptr;  // AO work image of the guide box (owned)
    CCcdGuideLog m_GuideLog;
    CCcdGuideLog m_CalibLog;
    CRelayDirection m_RelayDirection;
    CPseudoStar* m_pPseudoStar = nullptr;    // owned
    int m_bUsePseudoStar = 0;
    CRelayGuideLoop m_RelayLoop;               // measuring of the relay loop
    CAOGuideLoop m_AOLoop;                     // measuring of the AO loop
    CGuideCalibration m_Calibration;           // the running or last software calibration
    CMemoryDIB* m_pAODib = nullptr;            // owned; drawn under the frame lock

private:
    int StartGuiding(CCcdAutoGuide* rec);  // AG_START
    // Guide-loop helpers (CcdGuideLoop.cpp).
    void WriteGuideStatus(int value);  // worker lock held
    void FailGuiding();                // after a failed step: pause guiding and report the result
    int StepRelayLoop();               // one state action; 0 when the step failed
    // One guarded pass of a guide loop (AutoGuideCmd, AOCmd): busy is the loop's re-entry flag; the step
    // runs under the device and the worker lock and a failed step pauses guiding. 0 when it failed.
    int RunGuideStep(int& busy, int (CCcdCtrl::*step)());
    // Whether a guide cycle may start (worker lock held): 1 yes, 0 not yet (the status says waiting),
    // -1 the camera did not answer.
    int GuideCycleReady();
    CRect SearchBox(double x, double y, int addHalf);
    int MeasureStar(CVelImage* image, CRect box, double& gx, double& gy, double& level);
    static double LevelAt(const CVelImage& image, double gx, double gy);
    int FilterFactorApplies(double* factor, int* slot);  // worker lock held
    CString CalibFrameName(const char* prefix, int number) const;
    // AO helpers (CcdAoGuide.cpp).
    int StepAO();                      // one state action; 0 when the step failed
    void UpdateAOStatistics();
    void DrawAOFrame();
    int MakeAOBitmap(int width, int height);

    // The star of a guide frame in the search box around the record's position (addHalf: the tracking
    // box, else the acquisition box), on the chip.
    CGuideStar MeasureGuideStar(CVelImage* image, int addHalf);
    // Carries out a guide loop's verdict on the camera, the record and the guide log; guideBytes also
    // hands the result to the camera's guide bytes. -1 when the relays did not take the pulse.
    int ApplyVerdict(const CGuideVerdict& verdict, bool guideBytes);

    int CanServe(unsigned short word) const;  // worker lock held
    int Execute(unsigned short word);
    int SetEventAndForget(CEvent*& event);     // worker lock held
    int ConnectedChip() const { return m_bMain ? 0 : 1; }
    int ReadCCD(CImage* image, CCcdImage* transfer, CCat* controller, HWND window, const char* text, int main);
    // Reads a frame of 16-bit words (DoImage sub) into the float image; the device lock is taken for the
    // transfer unless the caller holds it. 0, 4 or 6 as Read.
    int ReadWords(CImage* image, CCcdImage* transfer, int sub, int main, bool lockDevice);
};
