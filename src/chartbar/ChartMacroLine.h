// What replaying a user macro does with one line of its file. A macro holds plain settings: a line that
// re-centres or redraws is kept back (the replay centres and redraws once at its end), and a line that
// holds a second statement or an action (saving, playing a script, re-initialising ...) is refused, so an
// edited macro file can only change what the chart shows.
#pragma once

#include "FwString.h"

enum class ChartMacroLine { Send, Kept, Refused };

ChartMacroLine ChartMacroLineKind(const CString& line);
