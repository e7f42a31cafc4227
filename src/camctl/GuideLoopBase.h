// What the relay and the AO guide loop share: the measurement of one guide frame that the camera worker
// feeds them, the verdict they hand back, the measuring attempts left in a cycle, the relay direction
// bits and the judgement of a star against the guide settings (found, bright enough, offset within the
// limits). The loops do no camera work: the worker takes the frames, measures the star, and carries out
// the verdict (relay pulses, mirror tilt, the record, the guide log).
#pragma once

#include "CcdRecords.h"
#include "FwString.h"
#include "RelayDirection.h"
#include "RelayPulse.h"
#include "WinTypes.h"

// One guide frame as the worker measured it.
struct CGuideStar {
    int framed = 1;        // 0: no frame came this attempt
    int found = 0;         // a centre of gravity in the search box
    double x = 0.0;        // the star on the chip (read-out origin added), pixels
    double y = 0.0;
    double level = 0.0;    // star level at the centre
    unsigned tick = 0;     // when the frame was measured (framework ticks)
};

// What the worker is to do after a frame.
struct CGuideVerdict {
    enum Next : int { NEXT_CYCLE, RETRY, STOP };
    Next next = NEXT_CYCLE;   // go on with the next cycle; measure again at once; stop guiding
    int measured = 1;         // 0: the measurement failed (RETRY or STOP follow)
    BYTE result = 0;          // the record's GuideResult
    int hasLevel = 0;         // the record's Count becomes level
    double level = 0.0;
    int hasPosition = 0;      // the record's CoordX, CoordY, CountPercent (once the pulses went out)
    double x = 0.0, y = 0.0;
    int countPercent = 0;
    int referenced = 0;       // the record's RefX, RefY become the position (a new reference)
    int pulse = 0;            // pulse the relays for these seconds
    double raPlus = 0.0, raMinus = 0.0, decPlus = 0.0, decMinus = 0.0;
    int tilt = 0;             // AO: tilt the mirror to tiltX, tiltY (the record keeps it when it went)
    int tiltX = 0, tiltY = 0;
    int narrowed = 0;         // AO: the record's ReadRect becomes readRect
    CRect readRect;
    CString log;              // guide-log text, every line with its end
};

class CGuideLoopBase {
public:
    enum : BYTE { RESULT_GOOD = 0, RESULT_LOST = 1, RESULT_OVER_LIMIT = 2, RESULT_RETRY = 3 };

    int RetriesLeft() const { return m_nRetriesLeft; }
    // Full attempts for the next measurement.
    void Refill(int retries) { m_nRetriesLeft = retries; }
    BYTE RelayBits() const { return m_byRelayBits; }
    // Percent of full scale of a star level.
    static int Percent(double level) { return static_cast<int>(level * 100.0 / 65536.0); }

protected:
    // Guiding starts or resumes: the relays count as last pulsed plus; resetRetries gives a full cycle.
    void Rearm(int retries, int resetRetries);
    // The result of a failed attempt: another try while attempts are left, else finalResult.
    BYTE Missed(BYTE finalResult) const { return m_nRetriesLeft > 0 ? BYTE{RESULT_RETRY} : finalResult; }
    // Checks the star against the record (found, level above CountLimit x RefCount). 1 usable, with line
    // holding its "X, Y, level" part and v its level; 0 with v's result and log saying why.
    int Usable(const CGuideStar& star, const CCcdAutoGuide& g, CString& line, CGuideVerdict& v) const;
    // Relay pulses for the offset (dX, dY): the times, the pulse when the offset is outside the sense box
    // (always without limits), the direction bits; logTimes adds the drift times to line. The relay
    // timing's result (0 when the offset broke the limits).
    int RelayPulses(const CCcdAutoGuide& g, const CRelayDirection& map, double dX, double dY, bool withLimits,
                    bool logTimes, CString& line, CGuideVerdict& v);
    // A measured star: position, level and a good result.
    static void Measured(const CGuideStar& star, CGuideVerdict& v);
    // Counts a frame and keeps its result for the status query.
    CGuideVerdict Noted(const CGuideVerdict& v);
    // Back to no frames and no result (a new start).
    void ClearHistory() { m_nFrames = 0, m_byLastResult = 0; }

    int m_nRetriesLeft = 0;
    BYTE m_byRelayBits = CRelayPulse::START_DIRECTION_BITS;
    BYTE m_byLastResult = 0;
    int m_nFrames = 0;
};
