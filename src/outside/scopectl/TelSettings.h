// The optics, the observer and the pier side, shared by every CTelCtrl and CPrcTelescopeSetting of the
// process, so that the value the device dialog sets is the one the FITS header and the chart read.
// Optics and observer persist in the settings section "Telescope"; the pier side lives only as long as
// the process (a connected mount reports its own). All members may be called from any thread.
//
// which: 0 the main telescope, 1 the guide scope. A focal length below 1 or an F-ratio of 0 means unknown.
#pragma once

#include "FwString.h"

class CTelSettings {
public:
    static int GetFocalLen(int which);        // millimetres; 0 for a bad which
    static void SetFocalLen(int mm, int which);
    static double GetFratio(int which);
    static void SetFratio(double fratio, int which);
    static int GetSub();                      // the guide camera sits on its own scope
    static void SetSub(int sub);
    static CString GetObserver();
    static void SetObserver(const char* name);
    static int GetPierEast();
    static void SetPierEast(int east);

    // Reads every value from the settings file again (after the file was replaced).
    static void Reload();
};
