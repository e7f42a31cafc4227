// The SBIG camera class: every hardware access goes through the driver library's one entry point
// (SbigDriver.h). One camera object per link; a two-chip camera serves its imaging chip (main 1) and its
// tracking chip (main 0).
//
// Driver access: one process-wide, re-entrant driver lock serialises every call into the driver from all
// SBIG cameras and threads, so that selecting this camera's driver handle and the command after it are
// never interleaved with another camera's calls. Each operation takes it for its whole length (retries
// and waits included), selects the handle and, but for opening and closing, checks that the camera is
// open. A failed exposure, read-out, temperature, status or relay command closes the camera (IsOpen 0),
// which the worker sees as a lost link.
//
// Messages: no box is raised while the driver lock is held. Texts are kept until the operation has let
// the lock go, then shown on the user-interface thread; a worker thread posts them there and goes on.
//
// Threads: mostly the owning worker's thread; the read counters, the exposure-time range and the direct
// requests (relay, AO test, filter wheel) also come from the controller's or the UI thread.
#pragma once

#include <cstdint>
#include <vector>

#include "CcdDevice.h"
#include "SbigDriver.h"

class CCcdSbig : public CCcdDevice {
public:
    CCcdSbig();
    ~CCcdSbig() override;

    // ---- connection and identification ----
    int Open(int port) override;
    void Close() override;
    int IsOpen() override { return m_bOpen; }
    int CropOnRead(int) override { return 1; }
    int HasGuideChip() override { return m_bSingleChip ? 0 : 1; }
    void GetColorType(int& color, int main) override;
    void GetImageSize(int size[2], int main) override;
    void GetBinningCount(int& count, int main) override;
    int GetBinning(int index, int entry[2], int main) override;
    void GetPixelSize(double size[2], int main) override;
    void GetModelName(CString& model, CString& displayName, int main) override;
    void GetHeadLabel(CString& label, int main) override;
    void GetCameraOption(int& value) override;
    void SetCameraOption(int value) override;
    void SetCameraOption2(int value) override;
    void CanAutoGuide(int& can, int main) override;
    void GetCapabilityFlag(int& flag, int main) override;
    void GetSupportedOs(BYTE& mask, int main) override;
    int ClassFlagA() override { return 1; }
    int ClassFlagB() override { return 0; }
    double GetChipValue(int main) override;
    double GetDeviceValue() override;
    int GetExposureTimeRange(double& min, double& max, int main) override;
    void GetChipGeometry(double chip[2], double guideChip[2], double& a, double& b, double& c, int main) override;

    // ---- exposure, read-out and cooling ----
    int SetReadoutMode(int binXY[2], BYTE mode, int main) override;
    int SetSubArray(RECT, int) override { return 1; }
    int SetReadWindow(RECT, int) override { return 1; }
    int SetExposureTime(double seconds, int main) override;
    int StartExposure(BYTE dark, int main, int keepShutter) override;
    int EndExposure(int main) override;
    int AbortExposure(int main) override { return EndExposure(main); }
    int FinishExposure(int) override { return 1; }
    int GetExposureStatus(BYTE& state, double& remainingSec, int main) override;
    int ReadImage(RECT rect, WORD* buffer, int main) override;
    int ReadTrackingImage(RECT rect, WORD* buffer) override;
    int DumpLines(int whole, int main) override;
    int EndReadout(int main) override;
    int AfterAbort() override;
    int SetShutter(int open) override;
    int SetFan(int on) override;
    void SetCooling(int on, double targetC, int main) override;
    void GetCooling(int& on, double& targetC, int main) override;
    int GetTemperature(double& tempC, int main) override;
    int GetAmbientTemperature(double& tempC, int main) override;
    int GetCoolerPower(double& level, int& power, int main) override;
    int SetCoolerPower(int power, int main) override;
    void IdleCooling() override;

    // ---- filter wheels, guide relays, AO unit and guide settings ----
    int SetFilterWheelType(int type) override;
    int GetFilterWheelType() override;
    int GetFilterWheelModel(int& value) override;
    int GetFilterPosition(short& status) override;
    int SetFilterPosition(int slot) override;
    int InitFilterWheel(int slot) override;
    int GetFilterCount() override;
    int ActivateRelay(double xPlus, double xMinus, double yPlus, double yMinus) override;
    WORD GetRelayStatus() override;
    int AOTipTilt(int x, int y) override;
    int AODelay(double seconds) override;
    void SetPseudoStar(CPseudoStar* star) override { m_pPseudoStar = star; }
    int StartTracking(BYTE binX, int binY, double exposure, double factor, BYTE threshold, int dark,
                      int needDark, int keepShutter) override;
    int AbortTracking() override;
    int EndTracking() override;
    int FinishTracking() override;
    int IsTracking() override { return m_bTracking; }
    int GetTrackResult(BYTE& state) override;
    int GetGuideStar(BYTE& a, BYTE& b, double& x, double& y, int& percent, double& peak, CVelImage* image) override;
    int SetGuideParams(double senseX, double senseY, BYTE range, BYTE retry, double aggressiveX, double aggressiveY,
                       RECT area) override;
    int SetGuideArea(WORD x, WORD y, WORD refX, WORD refY, WORD percent, WORD, WORD, WORD, WORD) override;
    int SetGuideAreaShort(WORD x, WORD y, WORD percent, WORD, WORD) override;
    int SetGuideByteA(int value) override;
    int SetGuideByteB(int value) override;
    int GetGuideStatus(BYTE& state, double& x, double& y, int& percent, BYTE& result) override;
    int SetAutoGuideSettings(CCcdAutoGuide& settings) override;
    int GetAutoGuideSettings(CCcdAutoGuide& settings) override;
    int StartAutoGuide(CCcdAutoGuide& settings) override;
    int SuspendGuiding(int main) override;
    int ResumeGuiding(int main) override;
    int StopGuiding() override;
    int StartGuideCalibration(int, int, double, double, double, double, double, double) override { return 1; }
    int SetGuideCalibration(BYTE, double, double, double, double, double, double) override { return 1; }
    int SetGuideOption(WORD, WORD, WORD, WORD, WORD, WORD) override { return 1; }
    int CancelGuide() override { return 0; }

    // Levels of the driver lock the calling thread holds (0: none).
    static int DriverLockDepth();

    static constexpr int kRetryCalls = 100;
    static constexpr DWORD kRetryPauseMs = 30;
    static constexpr std::int64_t kWheelWaitMs = 5000;
    static constexpr DWORD kWheelPollMs = 100;
    static constexpr DWORD kGoAndWaitPollMs = 10;
    static constexpr int kShutterPolls = 99;
    static constexpr DWORD kShutterPollMs = 10;
    static constexpr std::int64_t kPortFileWaitMs = 10000;
    static constexpr int kDarkSlot = 2;  // the opaque slot of a wheel that serves as shutter

protected:
    // Seams of the parallel-port discovery, which only the oldest systems need.
    virtual int ThisOS() const;
    virtual CString ProgramDir() const;
    // Starts the port probe program directly (never through a shell); -1 when it could not be started.
    virtual int RunPortProbe(const CString& program, const CString& folder);

private:
    class CDriverLock;
    friend class CDriverLock;
    struct Message {
        CString text;
        CString caption;  // empty: the application's
        UINT type;
        bool ownerless;   // MessageBox without owner rather than AfxMessageBox
    };

    // Driver calls: 1 on success.
    int Single(std::int16_t command, void* parameters, void* results);
    int Retried(std::int16_t command, void* parameters, void* results);
    int SelectHandle();
    int Enter();          // handle selected and camera open
    int CloseOnFailure(int ok);
    void Report(const CString& text, UINT type = 0);  // type: MB_* flags
    void ReportWheelError();
    static void Deliver(const std::vector<Message>& messages);

    // Opening.
    int DiscoverPorts(std::uint16_t addresses[3]);
    int ReadCameraData();
    int SetGeometry();
    int SetGeometryFromList();

    // Exposure helpers.
    int IsGuideExposure(int main) const;
    std::uint16_t CcdValue(int main) const;
    int Binning(int main, int& binY) const;
    int QueryTemperature(QueryTemperatureStatusResults& out);
    int SetTemperature(float targetC);
    int QueryMisc(std::uint16_t& status);
    int WaitWheel(int& status, int& position);

    // Wheel helpers.
    int QueryWheel(std::uint16_t model, CfwResults& out);
    int GoAndWait(std::uint16_t model, int slot, int& moved);
    void DetectWheel();
    void MovePseudoStar(double dx, double dy);
    void ReloadPseudoStar();

    CPseudoStar* m_pPseudoStar = nullptr;
    int m_nPseudoTiltX = 2048, m_nPseudoTiltY = 2048;
    double m_dGuideTimeFactor = 1.0;
    int m_nGuideWidth = 0, m_nGuideHeight = 0;
    double m_dGuidePixelWidth = 0.0, m_dGuidePixelHeight = 0.0;
    std::vector<BinningEntry> m_GuideBinning;
    double m_dGuideChipWidth = -1.0, m_dGuideChipHeight = -1.0;
    double m_dGuideChipOffset = -1.0;
    double m_dGeometry4 = 0.0, m_dGeometry5 = 0.0;
    int m_nGuideDumpExtra = 0;
    int m_nFilterPosition = 0;
    int m_nWheelModel = 0;
    int m_nRestorePosition = -1;
    double m_dImagingGain = -1.0, m_dGuideGain = -1.0;
    double m_dFirmware = -1.0;
    int m_nAOInstalled = 0;
    int m_nImagingDumpExtra = 0;
    int m_bWheelShutter = 0;
    int m_bInfoRead = 0;
    int m_bSingleChip = 0;
    int m_nCameraType = 0xFFFF;
    int m_bOpen = 0;
    double m_dImagingExpLength = 0.0;
    DWORD m_dwImagingExpStart = 0;
    double m_dGuideExpLength = 0.0;
    DWORD m_dwGuideExpStart = 0;
    CCcdExposure m_Exposure;
    CCcdAutoGuide m_Guide;
    std::int16_t m_nHandle = -1;
    int m_bImagingRunning = 0;
    std::vector<Message> m_Pending;  // under the driver lock
};
