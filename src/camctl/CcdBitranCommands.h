// The commands every Bitran channel sends the same way, whatever carries them: cooler power, windows,
// the exposure start and its start wait, and the built-in guider. A channel class says how a command
// block goes out (Send) and how a reply of a known number of bytes comes back (Ask), and how a head that
// never left its preparation is stopped again.
#pragma once

#include <vector>

#include "CcdBitran.h"

class CCcdBitranCommands : public CCcdBitran {
public:
    // Longest wait for an exposure to leave its preparation, in ms of the framework clock.
    static constexpr int kStartWaitMs = 10000;

    explicit CCcdBitranCommands(int cameraType) : CCcdBitran(cameraType) {}
    ~CCcdBitranCommands() override;

    int IsTracking() override { return m_bTracking; }
    int EndReadout(int) override { return 1; }
    int SetCoolerPower(int power, int main) override;
    int SetSubArray(RECT rect, int main) override;
    int SetReadWindow(RECT rect, int main) override;
    int StartExposure(BYTE dark, int main, int flag) override;
    int EndExposure(int) override { return 1; }
    int CancelGuide() override { return StopGuiding(); }
    int StartTracking(BYTE binX, int binY, double exposure, double factor, BYTE threshold, int dark,
                      int needDark, int keepShutter) override;
    int AbortTracking() override;
    int EndTracking() override { return 1; }
    int FinishTracking() override;
    int GetTrackResult(BYTE& result) override;
    int GetGuideStar(BYTE& guideState, BYTE& guideResult, double& x, double& y, int& countPercent, double& count,
                     CVelImage* image) override;
    int SetGuideParams(double senseX, double senseY, BYTE range, BYTE retry, double aggressiveX,
                       double aggressiveY, RECT area) override;
    int SetGuideCalibration(BYTE direction, double d1, double d2, double d3, double d4, double d5,
                            double d6) override;
    int StartAutoGuide(CCcdAutoGuide& settings) override;
    int SuspendGuiding(int main) override;
    int ResumeGuiding(int main) override;
    int StopGuiding() override;
    int GetGuideStatus(BYTE& state, double& x, double& y, int& n, BYTE& flag) override;
    int SetAutoGuideSettings(CCcdAutoGuide& settings) override;
    int GetAutoGuideSettings(CCcdAutoGuide& settings) override;

protected:
    // The code of a per-head command for the chip: + 0x10 on the sub command set.
    BYTE HeadCode(BYTE code, int main) const { return static_cast<BYTE>(code + (UsesSubCommands(main) ? 0x10 : 0)); }
    // One command block out; nonzero when sent.
    virtual int Send(const std::vector<BYTE>& block) = 0;
    // A query out and its reply of `length` bytes back into reply (the commands here ask for an even
    // number); nonzero when both went through.
    virtual int Ask(const std::vector<BYTE>& block, BYTE* reply, int length) = 0;
    // Stops a head whose exposure never left its preparation within kStartWaitMs.
    virtual void StopUnstartedExposure(int main) = 0;
    // Copies the guider's copy of the auto-guide record after a good GetTrackResult.
    void StoreTrackResult(const BYTE* reply);

    CCcdAutoGuide m_Guide;  // the guider's copy of the auto-guide record
};
