// A simulated Bitran controller: the BT-200 PCI controller with its main and sub head, a BJ- or BN-series
// camera on USB, or a BPU interface unit with one camera. It speaks the controllers' byte protocol: a
// command block (code, parameters) goes in, a reply block (code repeated, data) and image samples come out.
//
// Heads sit in two slots: the main slot answers the main command set (0x1x, 0x9x), the sub slot the sub
// command set (0x2x, 0xAx). A BT-200 puts its main head in the main slot and its sub head in the sub slot;
// a camera on USB sits in the main slot; an interface unit puts its camera in the sub slot.
//
// Thread-safe: every call takes the controller's lock. Time is the framework clock.
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "BitranSimModels.h"
#include "SimStarSky.h"
#include "WinTypes.h"

struct CBitranSimHeadSetup {
    std::string name;  // up to 16 characters, zero-padded: model, blanks, "-", label ("BT-200  -0042")
    BYTE flags = 0x0F;  // bit 0 auto-guider, bit 1 capability, bit 2 wide OS mask, bit 3 feature
    BYTE value = 12;    // low byte: firmware version in tenths
    int width = 768;    // chip pixels
    int height = 512;
    double pixelUm = 9.0;  // pixel size, for the simulated sky's scale
};

struct CBitranSimControllerSetup {
    BYTE error = 0;           // error byte of the status reply
    BYTE value = 3;           // value byte (bit 0 option, bit 1 second value)
    BYTE version = 23;        // firmware version (tenths, hundredths for BN)
    std::string text = "BT200A";  // six characters
    BYTE flags = 0x04;        // bit 2 wide OS mask
};

// One sample of the simulated frame while no simulated mount points the telescope: a pattern whose high and
// low bytes differ, so a swapped byte order shows, and which tells the heads and dark frames apart. While a
// mount points it (SimStarSky.h), a head reads the star sky there.
WORD BitranSimPixel(int slot, int x, int y, bool dark);

class CBitranSimController {
public:
    enum : int { SLOT_MAIN = 0, SLOT_SUB = 1 };

    explicit CBitranSimController(const CBitranSimControllerSetup& setup = {});

    void SetHead(int slot, const CBitranSimHeadSetup& head);
    std::string HeadName(int slot);  // empty when the slot has no head

    // A whole command block (PCI and USB channels).
    void Receive(const BYTE* data, size_t size);
    // The byte stream of the port channel, one byte at a time.
    void ReceiveByte(BYTE value);
    void EndQuery();  // the port channel's "reply follows" handshake
    void EndWrite();  // the port channel's "more bytes or end of a write-only command" handshake

    // Takes up to size bytes of the pending reply; the count taken.
    size_t TakeReply(BYTE* data, size_t size);
    size_t ReplyPending();
    void ClearOutput();
    // Takes up to count pending image samples.
    size_t TakeSamples(WORD* data, size_t count);
    size_t SamplesPending();

    // ---- fault switches ----
    // The controller takes commands but sends nothing back.
    void SetSilent(bool silent);
    bool IsSilent();
    // The status reply (0x80) does not repeat its code.
    void SetBadStatusEcho(bool bad);
    // Error byte of the status reply (nonzero: the controller reports a fault).
    void SetErrorByte(BYTE error);
    // The head of a slot never leaves the preparing state after a start.
    void SetExposureStuck(int slot, bool stuck);
    // Bit 0 of R[1] in the temperature replies (the sensor reports a fault).
    void SetTemperatureFault(bool fault);

    // ---- what the tests look at ----
    struct HeadView {
        double temperature;
        int power;
        BYTE exposureState;
        double exposureSeconds;  // as decoded from the last exposure-time command
        BYTE dark;
        BYTE binX, binY;         // as sent (binning - 1)
        std::array<int, 4> window;  // left, top, width, height of the last read window
    };
    HeadView View(int slot);
    void SetTemperature(int slot, double tempC);
    std::vector<std::vector<BYTE>> Commands();  // every block received, in order
    // The parameter blocks of the built-in guider, as last received.
    std::vector<BYTE> GuideParams();
    bool IsTracking();

private:
    struct Head {
        bool present = false;
        CBitranSimHeadSetup setup;
        CBitranSimExposure exposure;
        CBitranSimCooler cooler;
        double exposureSeconds = 0.0;
        BYTE dark = 0;
        BYTE binX = 0, binY = 0;
        std::array<int, 4> window{0, 0, 0, 0};
        bool sky = false;       // the exposure sees the simulated sky
        CSimSkyFrame skyFrame;  // its stars, prepared when it starts
    };

    void Execute(const std::vector<BYTE>& block);
    void ExecuteHeadCommand(int slot, BYTE code, const std::vector<BYTE>& block);
    void ExecuteGuideCommand(BYTE code, const std::vector<BYTE>& block);
    void Reply(std::vector<BYTE> bytes);
    void QueueImage(int slot);
    static int PayloadOf(BYTE code);  // parameter bytes of a write-only command; -1 for a query

    std::mutex m_mutex;
    CBitranSimControllerSetup m_Setup;
    std::array<Head, 2> m_Heads;
    std::deque<BYTE> m_Reply;
    std::vector<WORD> m_Samples;
    size_t m_nSamplePos = 0;
    std::vector<BYTE> m_Partial;  // bytes of the port channel's current block
    std::vector<std::vector<BYTE>> m_Commands;
    std::vector<BYTE> m_GuideParams;
    bool m_bTracking = false;
    CBitranSimExposure m_Tracking;
    bool m_bSilent = false;
    bool m_bBadStatusEcho = false;
    bool m_bTemperatureFault = false;
    unsigned m_nSkySeed = 0;
};
