// The telescope driver list: the built-in simulated mount, then the entries of "telescopes.ini" in the
// shipped data folder and in the user's data folder (a user entry replaces a shipped one of the same name).
// Each section of the file is one entry:
//   [MyMount]
//   Name=display name        (default: the section name)
//   Driver=driver file name  (required; must name a back end for a connection to succeed)
//   Kind=COM or IP           (default COM)
//   Settings=free text for the driver
#pragma once

#include "FwString.h"

// One driver of the list.
struct CTelDllSetting {
    CString displayName;
    CString driverFile;
    CString settings;
    CString kind;  // "IP": the driver reads its IP address itself; anything else: a COM port
};

class CTelReg {
public:
    enum { enumBegin = 0, enumNext = 1, enumEnd = 3 };
    static constexpr const char* kListFileName = "telescopes.ini";

    // mode 0 begins (takes a snapshot of the list), 1 yields the next entry name in name while it returns
    // nonzero, 3 ends. One enumeration at a time per process; beginning again restarts it.
    static int ReadEnumTelescopeDllName(int mode, CString& name);
    // The entry of that name; nonzero on success, rec untouched on failure.
    static int LoadTelescopeDllSetting(const char* name, CTelDllSetting* rec);
};
