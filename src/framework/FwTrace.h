// Diagnostic lines for developers: TRACE and OutputDebugString write to the Qt logging category
// "fw.trace", which is off unless enabled (QT_LOGGING_RULES="fw.trace.debug=true"). Safe from any thread.
#pragma once

#include "FwString.h"

void OutputDebugString(const char* text);

namespace fw {
bool TraceEnabled();
template <typename... Args>
void Trace(const char* fmt, Args... args)
{
    if (!TraceEnabled()) return;  // format nothing while tracing is off
    OutputDebugString(VFormat(fmt, FormatArg(args)...).c_str());
}
}  // namespace fw

// printf-style; CString arguments are passed as their text.
#define TRACE(...) ::fw::Trace(__VA_ARGS__)
