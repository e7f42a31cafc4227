// The relay guide loop's measuring as a state machine: the first frame after a start or a resume locks
// the reference on the star; every later frame measures the star's offset from it and turns it into relay
// pulses. A frame that did not come, a star that is not found or too faint, or an offset beyond the limits
// is tried again while the cycle has attempts left, and then ends guiding. Fed one frame per call; the
// camera worker takes the frames and carries out the verdicts.
#pragma once

#include "GuideLoopBase.h"

class CRelayGuideLoop : public CGuideLoopBase {
public:
    enum State : int { ACQUIRE, TRACK };

    // What the guiding windows may read.
    struct Status {
        State state = ACQUIRE;
        int retriesLeft = 0;
        BYTE relayBits = 0;
        BYTE lastResult = 0;
        int frames = 0;  // frames fed since the start
    };

    // Guiding starts: full attempts, and the next frame locks the reference.
    void Start(int retries);
    // Guiding resumes: the next frame locks the reference again; resetRetries gives a full cycle.
    void Resume(int retries, int resetRetries);
    // A cycle ended with result (the camera resumed): a cycle that is not a retry gets full attempts.
    void EndCycle(BYTE result, int retries);
    // The next frame locks the reference (the worker measures it with the acquisition search box).
    int Acquiring() const { return m_State == ACQUIRE ? 1 : 0; }
    // This cycle retries a failed attempt.
    int Retrying(int retries) const { return m_nRetriesLeft < retries ? 1 : 0; }
    Status GetStatus() const;

    // Takes one frame: g is the worker's record (reference, limits, rates), map its direction map.
    CGuideVerdict Feed(const CGuideStar& star, const CCcdAutoGuide& g, const CRelayDirection& map);

private:
    CGuideVerdict NoFrame();
    CGuideVerdict OnAcquire(const CGuideStar& star);
    CGuideVerdict OnTrack(const CGuideStar& star, const CCcdAutoGuide& g, const CRelayDirection& map);

    State m_State = ACQUIRE;
};
