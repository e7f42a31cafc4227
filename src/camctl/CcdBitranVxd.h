// A Bitran BT-200 controller's PCI card on systems without its device driver: the legacy virtual device
// gives the card's I/O port base, and the commands go straight through the ports. Same command codes as
// CCcdBitranProtocol, bit-clocked out on the serial port, replies read as 16-bit words.
//
// Channel error flag: 0 none, 1 a reply word timed out, 5 a status reply did not repeat its code. While
// set, sends are skipped and word reads return 0, so every command fails. It belongs to this camera
// object and is cleared by the next Open.
#pragma once

#include <vector>

#include "CcdBitranCommands.h"

class CCcdBitranVxd : public CCcdBitranCommands {
public:
    static constexpr int kWordWaitMs = 3000;    // longest wait for one reply word
    static constexpr int kBlockWaitMs = 10000;  // longest wait for an image block or word
    static constexpr int kAbortGraceMs = 10000;  // beyond the exposure time left, for an abort's wait
    static constexpr int kBlockWords = 32768;
    enum : int { ERROR_NONE = 0, ERROR_WORD_TIMEOUT = 1, ERROR_BAD_ECHO = 5 };

    explicit CCcdBitranVxd(int cameraType) : CCcdBitranCommands(cameraType) {}
    ~CCcdBitranVxd() override;

    int Open(int port) override;  // the port is not used
    void Close() override;
    int IsOpen() override { return m_bOpen; }
    int GetTemperature(double& tempC, int main) override;
    int GetAmbientTemperature(double& tempC, int main) override;
    int GetExposureStatus(BYTE& state, double& remainingSec, int main) override;
    int GetControllerStatus(BYTE& error, int& value, int& p3, BYTE& version, CString& text, BYTE& flags) override;
    int GetHeadInfo(int& value, BYTE& flags, CString& name, int main) override;
    int ReadImage(RECT rect, WORD* buffer, int main) override;
    int GetCoolerPower(double& level, int& power, int main) override;
    int SetReadoutMode(int binXY[2], BYTE mode, int main) override;
    int SetExposureTime(double seconds, int main) override;
    int AbortExposure(int main) override;
    int FinishExposure(int main) override;

    int GetErrorFlag() const { return m_nError; }

    // Port primitives. kind 0: a reply follows; 1: more bytes or the end of a write-only command.
    void SendByte(BYTE value, int kind);
    WORD ReadWord(int last);

protected:
    int Send(const std::vector<BYTE>& block) override;
    // Reads length / 2 reply words; fails at once while the error flag is set.
    int Ask(const std::vector<BYTE>& block, BYTE* reply, int length) override { return AskWords(block, reply, length / 2); }
    // The abort alone: AbortExposure would wait for the exposure to end first.
    void StopUnstartedExposure(int main) override { Send({HeadCode(0x14, main)}); }

private:
    // Sends a query and reads `words` reply words into reply (2 bytes each).
    int AskWords(const std::vector<BYTE>& block, BYTE* reply, int words);
    int WaitStatus(BYTE& status, bool (*ready)(BYTE), int limitMs);

    int m_bOpen = 0;
    int m_nError = ERROR_NONE;
    WORD m_nSerialPort = 0;
    WORD m_nControlPort = 0;
    WORD m_nStatusPort = 0;
    WORD m_nDataPort = 0;
};
