// The program's name: the application's (AfxGetAppName, which every message box is titled with unless it
// names its own caption), Qt's, and the galleries' stand-in application's.
#pragma once

inline constexpr char kProgramName[] = "Orbivane";
