/*
 * Turns port accesses into command bytes for the controller and hands back its reply words and
 * samples. Rising clock edges assemble a byte, the control handshake decides whether that byte
 * ends a write or a query, and status and data reads then draw on the answer. The public calls
 * that touch this state take the mutex, and the private helpers expect it held, because std::mutex
 * cannot be locked twice by one thread.
 */
#include "BitranSimPort.h"

namespace {

enum : WORD { PORT_SERIAL = 0, PORT_CONTROL = 4, PORT_STATUS = 8, PORT_DATA = 12 };
enum : BYTE { STATUS_WORD_READY = 0x04, STATUS_BLOCK_BUSY = 0x08 };

}  // namespace

void CBitranSimPortDevice::Out(WORD port, BYTE value)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    switch (port - m_nBase) {
    case PORT_SERIAL: {
        // The edge is found against the last value written, so holding the clock high does not
        // take the bit twice.
        const bool rising = !(m_bySerial & 2) && (value & 2);
        m_bySerial = value;
        if (!rising) return;
        m_byShift = static_cast<BYTE>((m_byShift << 1) | (value & 1));
        if (++m_nBits == 8) {
            m_Controller.ReceiveByte(m_byShift);
            ++m_nBytesClocked;
            m_nBits = 0;
            m_byShift = 0;
            m_bByteWaiting = true;
            m_bControlOne = false;
        }
        return;
    }
    case PORT_CONTROL:
        m_nBits = 0;
        m_byShift = 0;
        if (value == 1) {
            // A 1 counts as a handshake once a full byte is waiting; otherwise the 0 that follows
            // is taken as the end of a reply.
            m_bControlOne = m_bByteWaiting;
        } else if (value == 0) {
            if (m_bControlOne) {
                CompletePending(false);
            } else {
                // The end of a reply or of a read-out: whatever is left is dropped.
                m_Controller.ClearOutput();
                m_nBlockLeft = 0;
                m_nBlockLooks = 0;
            }
        }
        return;
    default: return;
    }
}

void CBitranSimPortDevice::CompletePending(bool query)
{
    if (query) m_Controller.EndQuery();
    else m_Controller.EndWrite();
    m_bByteWaiting = false;
    m_bControlOne = false;
    m_nBlockLeft = 0;
    m_nBlockLooks = 0;
}

BYTE CBitranSimPortDevice::Status()
{
    // A 1 still standing at a status look marks a query; a write would have gone back to 0 by now.
    if (m_bControlOne) CompletePending(true);
    if (m_Controller.IsSilent()) return 0;
    if (m_Controller.ReplyPending()) return STATUS_WORD_READY;
    const size_t samples = m_Controller.SamplesPending();
    if (!samples) return 0;
    // A new block needs a full block of samples: of 32769, the last one is reported ready at once.
    if (m_nBlockLeft == 0 && samples >= static_cast<size_t>(kBlockWords)) {
        m_nBlockLeft = kBlockWords;
        m_nBlockLooks = 0;
    }
    if (m_nBlockLeft > 0 && m_nBlockLooks++ == 0) return STATUS_BLOCK_BUSY;
    return STATUS_WORD_READY;
}

BYTE CBitranSimPortDevice::In(WORD port)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (port - m_nBase == PORT_STATUS) return Status();
    if (port - m_nBase == PORT_SERIAL) return m_bySerial;
    return 0xFF;
}

WORD CBitranSimPortDevice::InWord(WORD port)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (port - m_nBase != PORT_DATA) return 0xFFFF;
    if (m_bControlOne) CompletePending(true);
    BYTE pair[2] = {0, 0};
    const size_t n = m_Controller.TakeReply(pair, 2);
    if (n) return static_cast<WORD>((pair[0] << 8) | pair[1]);
    WORD sample = 0xFFFF;
    if (m_Controller.TakeSamples(&sample, 1) && m_nBlockLeft > 0) --m_nBlockLeft;
    return sample;
}

int CBitranSimPortDevice::BytesClocked()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_nBytesClocked;
}
