#include "FwTrace.h"

#include <QLoggingCategory>
#include <cstring>

Q_LOGGING_CATEGORY(fwTraceCategory, "fw.trace", QtInfoMsg)

namespace fw {
bool TraceEnabled() { return fwTraceCategory().isDebugEnabled(); }
}  // namespace fw

void OutputDebugString(const char* text)
{
    if (!text || !fwTraceCategory().isDebugEnabled()) return;
    // Callers end their lines with "\n"; the log adds its own line end.
    size_t n = std::strlen(text);
    if (n > 0 && text[n - 1] == '\n') --n;
    if (n > 0 && text[n - 1] == '\r') --n;
    qCDebug(fwTraceCategory).noquote() << QString::fromUtf8(text, static_cast<qsizetype>(n));
}
