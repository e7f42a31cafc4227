// The actions of the camera worker's auto-guide request (CCcdCtrl::AutoGuide) and of its queued
// auto-guide words. The worker also takes AG_START and AG_ONE_SHOT_STAR as the codes of SetAGFlag's
// status targets (the guide cycle's and the one-shot frame's). Numbers without a name do nothing.
#pragma once

enum CcdAutoGuideAction : int {
    AG_CALIB_START = 0,      // start the guide calibration
    AG_STAR_INFO = 2,        // the guide state (answered at once)
    AG_CALIB_RESULT = 3,     // the worker's record (answered at once)
    AG_START = 4,            // start guiding
    AG_PAUSE = 5,            // pause guiding; also the guide loops' stop after a failure
    AG_END = 6,              // end guiding
    AG_SET_CALIBRATION = 7,  // hand the record's rates and backlash to the camera
    AG_GUIDE_STATUS = 8,     // the camera's guide status into the record
    AG_RESUME = 9,           // resume guiding
    AG_DETECT_STAR = 13,     // find the guide star in the caller's image (carried out at once)
    AG_SET_INFO = 14,        // new guide settings (answered at once)
    AG_CALIB_END = 15,       // end the calibration
    AG_GET_INFO = 16,        // the camera's guide settings (answered at once)
    AG_RESULT = 17,          // the worker's record (answered at once)
    AG_ONE_SHOT_STAR = 18,   // one-shot guide frame
    AG_CALIB_ABORT = 20,     // abort a running calibration (at once)
    AG_COPY_DARK = 23,       // copy the caller's dark into the worker (at once)
    AG_AO_CALIB_START = 24,  // AO calibration
    AG_AO_PAUSE = 25,        // AO correction off
    AG_AO_RESUME = 26,       // AO correction on
    AG_FAN_ON = 27,
    AG_FAN_OFF = 28,
};
