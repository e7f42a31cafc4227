// The position texts of the chart bar's target line: right ascension "%02dh%05.2fm" and declination
// "+%02dﾟ%04.1f' ". Minutes that round to 60 carry into the hour or degree; a position out of range
// (right ascension outside 0..24 hours, declination outside -90..90 degrees, not a number) gives no text.
#pragma once

#include "FwString.h"

CString ChartTargetRa(double hours);
CString ChartTargetDec(double degrees);
