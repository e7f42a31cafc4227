// Fitting a text into a field of the chart bar: cut at a late blank or character by character until it
// fits with an ellipsis. width(text) measures a text in pixels in the field's font.
#pragma once

#include <functional>

#include "FwString.h"

CString ChartFitText(const CString& text, int clientWidth, const std::function<int(const CString&)>& width);
