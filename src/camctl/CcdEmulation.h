// The emulated camera: a one-head NIL-interface camera without hardware, so that the camera worker, the
// dialogs and the image path run anywhere. It answers the head and controller queries with fixed values,
// times the exposure on the framework clock and delivers a synthetic frame: the star sky around the
// simulated mount's pointing while one is published (SimStarSky.h), otherwise flat 256, or 128 for a dark,
// with one bright row of 32767 that moves down 16 rows per light frame.
//
// Fault switch for tests: SimulateLinkLoss(n) makes the next read-out fail after n full blocks, as an
// unplugged camera would; the camera then reports itself closed.
#pragma once

#include <cstdint>

#include "CcdBitran.h"

// Times one exposure: exposing (2) until the exposure time has passed on the framework clock, then done
// (5) once the conversion wait is over.
class CCcdEmulationTimer {
public:
    enum : BYTE { STATE_IDLE = 0, STATE_EXPOSING = 2, STATE_DONE = 5 };

    int Start(double exposureSec, double conversionWaitSec);
    void Stop();
    // The state now; the call that finds the exposure time over waits the conversion wait.
    BYTE State();
    // The state as last found, without waiting.
    bool IsExposing() const { return m_byState == STATE_EXPOSING; }
    bool IsDone() const { return m_byState == STATE_DONE; }
    // Interval in ms that the exposure time gives (truncated).
    DWORD Interval() const { return m_nInterval; }

private:
    BYTE m_byState = STATE_IDLE;
    std::int64_t m_nStartTick = 0;
    DWORD m_nInterval = 0;
    double m_dConversionWait = 0.0;
};

class CCcdEmulation : public CCcdBitran {
public:
    CCcdEmulation() = default;
    ~CCcdEmulation() override;

    int Open(int port) override;
    void Close() override;
    int IsOpen() override { return m_bOpen; }
    int EndReadout(int) override { return 1; }
    int GetTemperature(double& tempC, int main) override;
    int GetExposureStatus(BYTE& state, double& remainingSec, int main) override;
    int GetControllerStatus(BYTE& error, int& value, int& p3, BYTE& version, CString& text, BYTE& flags) override;
    int GetHeadInfo(int& value, BYTE& flags, CString& name, int main) override;
    int ReadImage(RECT rect, WORD* buffer, int main) override;
    int GetCoolerPower(double& level, int& power, int main) override;
    int SetCoolerPower(int power, int main) override;
    int SetReadoutMode(int binXY[2], BYTE mode, int main) override;
    int SetSubArray(RECT rect, int main) override;
    int SetExposureTime(double seconds, int main) override;
    int StartExposure(BYTE dark, int main, int flag) override;
    int AbortExposure(int main) override;
    int EndExposure(int main) override;
    int FinishExposure(int main) override;
    int SetReadWindow(RECT rect, int main) override;
    // The emulated camera is the program's own: a flat shows an evenly lit field and a dark no stars,
    // whatever the simulated sky's panel setting.
    void SetFrameKind(int frameType, int) override { m_nFrameKind = frameType; }

    void SimulateLinkLoss(int afterBlocks) { m_nLoseAfterBlocks = afterBlocks; }
    DWORD GetTimerInterval() const { return m_Timer.Interval(); }

    // Longest read or conversion wait taken from the settings, in seconds.
    static constexpr double kMaxWaitSec = 60.0;
    // Samples per read-out block.
    static constexpr int kBlockSamples = 1280;

private:
    CCcdEmulationTimer m_Timer;
    int m_bOpen = 0;
    BYTE m_byDark = 0;
    std::int64_t m_nStartTick = 0;
    double m_dExpTime = 0.0;
    double m_dRunningExp = 0.0;
    double m_dReadWait = 0.0;
    double m_dConversionWait = 0.0;
    int m_nLoseAfterBlocks = -1;
    int m_nBin = 1;
    BYTE m_byCenterRead = 0;  // 1..4: the frames are the middle 256 .. 2048 pixels a side of the chip
    unsigned m_nFrameSeed = 0;
    int m_nFrameKind = CCD_FRAME_LIGHT;  // of the running exposure
};

// Waits seconds on the framework clock (at most the emulation's longest wait).
void CcdEmulationWait(double seconds);
