// The command protocol of the Bitran controllers and cameras over an abstract byte channel: a command
// block (code, parameters) goes out with Write, a reply block of known length comes back with Read. The
// PCI and USB channels implement Write and Read; the legacy port channel sends the same codes itself. The
// blocks are encoded by CCcdBitranCodec; the commands every channel sends alike are CCcdBitranCommands'.
//
// Per-head commands use the sub command set (code + 0x10) when UsesSubCommands says so. Every command
// fails (0) when the channel is closed or a Write or Read fails; nothing is retried here.
#pragma once

#include <vector>

#include "CcdBitranCommands.h"

class CCcdBitranProtocol : public CCcdBitranCommands {
public:
    // Wait between writing the head-information query and reading its reply.
    static constexpr int kHeadInfoWaitMs = 300;

    explicit CCcdBitranProtocol(int cameraType) : CCcdBitranCommands(cameraType) {}
    ~CCcdBitranProtocol() override;

    virtual int Write(const BYTE* data, int length);  // 98: one command block; nonzero when sent
    virtual int Read(BYTE* data, int length);         // 99: one reply block of exactly length bytes

    int Synchronize();

    int GetTemperature(double& tempC, int main) override;
    int GetAmbientTemperature(double& tempC, int main) override;
    int GetExposureStatus(BYTE& state, double& remainingSec, int main) override;
    int GetControllerStatus(BYTE& error, int& value, int& p3, BYTE& version, CString& text, BYTE& flags) override;
    int GetHeadInfo(int& value, BYTE& flags, CString& name, int main) override;
    int GetCoolerPower(double& level, int& power, int main) override;
    int SetReadoutMode(int binXY[2], BYTE mode, int main) override;
    int SetExposureTime(double seconds, int main) override;
    int AbortExposure(int main) override;
    int FinishExposure(int main) override;
    int StartGuideCalibration(int xOnly, int option, double tCalibX, double tCalibY, double senseX, double x,
                              double y, double count) override;
    int GetGuideParams(BYTE& calibState, BYTE& calibResult, BYTE& direction, double& ppsRA, double& ppsDEC,
                       double& backlashRAplus, double& backlashRAminus, double& backlashDECplus,
                       double& backlashDECminus) override;
    // The table's 84 raw entry bytes (14 entries of 6) go to `table`; see ReadGuideTable for the values.
    int GetGuideTable(BYTE* table) override;
    int SetGuideOption(WORD, WORD, WORD, WORD, WORD, WORD) override { return 1; }
    int GetFilterWheelModel(int&) override { return 1; }
    int SetFilterPosition(int) override { return 1; }

    struct GuideTableEntry {
        BYTE id;
        double time;
        double x;
        double y;
    };
    // Appends the guider's calibration table to `table`.
    int ReadGuideTable(std::vector<GuideTableEntry>& table);


protected:
    int Send(const std::vector<BYTE>& block) override;
    int Ask(const std::vector<BYTE>& block, BYTE* reply, int length) override;
    void StopUnstartedExposure(int main) override { AbortExposure(main); }
};
