// The AO guide loop's measuring as a state machine: the acquisition frame of the whole chip locks the
// reference on the star and narrows the read-out to the tracking box around it; every guide-box frame
// after that turns the star's offset into a new mirror tilt, and when the tilt leaves the mirror's band
// eight times, hands the offset to the mount's relays. A box that did not come or a star not found is
// tried again while attempts are left, and then ends guiding. Fed one frame per call; the camera worker
// takes the frames and carries out the verdicts.
#pragma once

#include <memory>

#include "AOTiltSolver.h"
#include "GuideLoopBase.h"

class CAOGuideLoop : public CGuideLoopBase {
public:
    enum State : int { ACQUIRE, TRACK };
    // Out-of-band tilts after which the offset goes to the relays.
    static constexpr int kHandOverCount = 8;

    // What the guiding windows may read.
    struct Status {
        State state = TRACK;
        int retriesLeft = 0;
        int outOfBand = 0;  // tilts outside the band since the last hand-over
        BYTE lastResult = 0;
        int frames = 0;     // frames fed since the start
    };

    // AO guiding starts: the tilt solver from the record's AO calibration and the guide chip; full
    // attempts; the frames track the reference the record holds.
    void Start(const CCcdAutoGuide& g, const CCcdCamera& guideChip, int retries);
    // Guiding resumes (the loop goes on where it was); resetRetries gives a full cycle.
    void Resume(int retries, int resetRetries) { Rearm(retries, resetRetries); }
    // The next frame is an acquisition frame again (after an exposure of the main chip).
    void Reacquire() { m_State = ACQUIRE; }
    int Acquiring() const { return m_State == ACQUIRE ? 1 : 0; }
    Status GetStatus() const;

    // Takes one frame: g is the worker's record (reference, limits, rates, tilt, read-out rectangle).
    CGuideVerdict Feed(const CGuideStar& star, const CCcdAutoGuide& g, const CRelayDirection& map);

private:
    CGuideVerdict OnAcquire(const CGuideStar& star, const CCcdAutoGuide& g);
    CGuideVerdict OnTrack(const CGuideStar& star, const CCcdAutoGuide& g, const CRelayDirection& map);

    State m_State = TRACK;
    std::unique_ptr<CAOTiltSolver> m_pSolver;
    int m_nOutOfBand = 0;
};
