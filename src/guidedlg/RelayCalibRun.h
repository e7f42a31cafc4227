// The relay calibration as the guide settings window runs it: start (with the confirmation and the wait for
// the worker's first step count), the 100 ms poll with progress and Esc, the abort with its wait for the
// worker, and the end with its result. The worker measures; this only hands the record over, reads copies
// of it and reports. What the window shows goes through CRelayCalibView.
#pragma once

#include "CcdRecords.h"
#include "FwString.h"
#include "WinTypes.h"

class CCat;
class CGuideCalibData;
class CVelImage;

class CRelayCalibView {
public:
    virtual ~CRelayCalibView() = default;
    virtual void InitProgress(int max) = 0;
    virtual void SetProgressVal(int value) = 0;
    virtual void SetProgressMsg(const CString& text) = 0;
    virtual void EndProgress() = 0;
    virtual void SetStartButtonText(const CString& text) = 0;
    // The enabling rules, after the calibrating state changed.
    virtual void UpdateControls() {}
    // Fields and picture after a successful calibration.
    virtual void ShowCalibrationResult() {}
};

class CRelayCalibRun {
public:
    static constexpr int kStartWaitMs = 5000;   // for the worker's first step count
    static constexpr int kAbortWaitMs = 20000;  // for the worker's abort confirmation
    static constexpr const char* kButtonStart = "計測開始(&B)";
    static constexpr const char* kButtonStop = "計測中止(&B)";

    CRelayCalibRun(CCat* cat, CGuideCalibData* data, CRelayCalibView* view);

    // The start/stop button: starts with the filled record (stored in the worker) and the dark frame, or
    // aborts a running calibration. Ignored while a previous press is still being handled.
    void OnStartStop(const CCcdAutoGuide& record, CVelImage* dark, BOOL starChosen);
    // Timer: while calibrating, progress, Esc and the end.
    void Poll();
    BOOL IsCalibrating() const { return m_bCalibrating; }
    // The guide camera went away: the button back to start, calibrating cleared.
    void OnCameraLost();

    // The end of a calibration with the record the worker ended it with: only result 0 succeeds (the data
    // are taken, stored in the registry and shown); any other code is reported and the data stay.
    void OnCalibEnd(const CCcdAutoGuide& record);

    // The last record fetched from the worker (the star position after a success).
    const CCcdAutoGuide& GetRecord() const { return m_Record; }

private:
    void Start(CVelImage* dark, BOOL starChosen);
    void Abort();
    void Wait();
    void Failed(int sound, UINT message);

    CCat* m_pCat;
    CGuideCalibData* m_pData;
    CRelayCalibView* m_pView;
    CCcdAutoGuide m_Record;
    BOOL m_bCalibrating = FALSE;
    BOOL m_bStartBusy = FALSE;
    BOOL m_bPolling = FALSE;
};
