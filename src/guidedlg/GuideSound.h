// The event sounds of the guiding windows and the one way they play them: through the controller's sound
// object. Tests watch what would play with SetGuideSoundObserver.
#pragma once

#include <functional>

class CCat;

enum : int {
    GUIDE_SOUND_CALIB_SUCCESS = 36,
    GUIDE_SOUND_CORRECTION_OVER = 37,
    GUIDE_SOUND_CALIB_FAIL = 38,
    GUIDE_SOUND_ABORT = 39,
    GUIDE_SOUND_TOO_BACKLASH = 40,
    GUIDE_SOUND_STAR_TOO_MOVE = 42,
    GUIDE_SOUND_LOST_STAR = 43,
    GUIDE_SOUND_STAR_CANT_MOVE = 45,
};

// Plays the event through the controller (nothing without one) and tells the observer.
void GuidePlaySound(CCat* cat, int event);

// Sees every event the guiding windows play (an empty function removes it); UI thread.
void SetGuideSoundObserver(std::function<void(int)> observer);
