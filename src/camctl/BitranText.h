// Text tests shared by the sources of the Bitran camera family.
#pragma once

#include "FwString.h"

namespace bitran {

// True when part occurs anywhere in text (case counts).
inline bool Contains(const CString& text, const char* part) { return text.Find(part) >= 0; }

}  // namespace bitran
