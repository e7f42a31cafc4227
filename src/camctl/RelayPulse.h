// Guide-relay pulse lengths for a star offset: calibrated drift rates, aggressiveness, backlash on a drive
// reversal and the offset limits of the auto-guide record. Runs on the camera worker thread; pure
// arithmetic, the caller pulses the relays and writes the trace line to its guide log.
#pragma once

#include "CcdRecords.h"
#include "FwString.h"
#include "RelayDirection.h"
#include "WinTypes.h"

// Result of one offset. Times in seconds.
struct CRelayPulseTimes {
    double txNoBack = 0.0, tyNoBack = 0.0;  // drift time of the X and the Y offset, without backlash
    double tRAplus = 0.0, tRAminus = 0.0, tDECplus = 0.0, tDECminus = 0.0;
    BYTE relayX = 0, relayY = 0;  // relay bit chosen for the X and for the Y offset
};

class CRelayPulse {
public:
    // Relay bits handed back per axis.
    enum : BYTE { BIT_RA_PLUS = 8, BIT_RA_MINUS = 4, BIT_DEC_PLUS = 2, BIT_DEC_MINUS = 1 };
    // Relay direction bits: which way each drive was last pulsed (set = plus). 3 at every guide start.
    enum : BYTE { LAST_RA_PLUS = 2, LAST_DEC_PLUS = 1, START_DIRECTION_BITS = 3 };

    // 1 when the offset (pixels) is within the record's limits, 0 when it is rejected; out is written in
    // both cases. A drift rate that is not positive or an offset that is not finite gives a pulse time of
    // 0 for that relay and rejects the offset, so no pulse is ever endless. limitLine receives the guide-log
    // line of a rejection, and is emptied otherwise.
    static int GetRelayTime(const CCcdAutoGuide& guide, const CRelayDirection& map, BYTE directionBits,
                            double dX, double dY, CRelayPulseTimes* out, CString* limitLine);

    // Relay direction bits after a frame pulsed the two chosen relays (also one whose time was 0). With
    // xOnly the DEC bit is left as it was.
    static BYTE UpdateDirectionBits(BYTE bits, BYTE relayX, BYTE relayY, int xOnly);
};
