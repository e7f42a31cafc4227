// The simulated I/O ports of the legacy BT-200 PCI card, in front of a simulated controller.
//
// Ports from the base B: B serial (bit 0 data, bit 1 clock; a bit is taken on the rising clock edge, most
// significant first), B + 4 control (after each byte: 1 = byte done; 1 then 0 = more bytes or the end of a
// write-only command; 1 alone, followed by a look at the status, = a reply follows; 0 after a reply = the
// reply is done), B + 8 status (bit 2 a reply word or single sample is ready, bit 3 an image block is not
// ready yet), B + 12 data (16-bit reply words, R[2k] high and R[2k + 1] low, then image samples).
//
// A control write ends the byte being clocked in: stray bits before it are dropped.
// An image block of kBlockWords words reports "not ready" (bit 3) on the first status look and ready after.
#pragma once

#include <mutex>

#include "BitranSimController.h"

class CBitranSimPortDevice {
public:
    static constexpr int kBlockWords = 32768;

    CBitranSimPortDevice(CBitranSimController& controller, WORD base) : m_Controller(controller), m_nBase(base) {}

    WORD Base() const { return m_nBase; }
    bool Owns(WORD port) const { return port >= m_nBase && port < m_nBase + 16; }

    void Out(WORD port, BYTE value);
    BYTE In(WORD port);
    WORD InWord(WORD port);

    // Bytes clocked in so far (for tests of the bit clocking).
    int BytesClocked();

private:
    void CompletePending(bool query);
    BYTE Status();

    CBitranSimController& m_Controller;
    WORD m_nBase;
    std::mutex m_mutex;
    BYTE m_bySerial = 2;  // the clock idles high
    int m_nBits = 0;
    BYTE m_byShift = 0;
    bool m_bByteWaiting = false;  // a full byte was clocked in, its handshake has not ended
    bool m_bControlOne = false;   // the last control write was 1
    int m_nBytesClocked = 0;
    int m_nBlockLooks = 0;        // status looks since the current image block began
    size_t m_nBlockLeft = 0;      // words of the current image block not yet read
};
