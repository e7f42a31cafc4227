// Readers of the chart's replies, as the chart-side dialogs take them. The chart answers a query with a
// text; a dialog reads a flag from it in one of four ways, or the number it begins with.
//
//   ReplyIsTrue        exactly "TRUE" (letter case counts: "True" is not TRUE)
//   ReplyIsTrueAnyCase "TRUE" in any letter case
//   ReplyStartsWithT   the first letter is an upper-case 'T'
//   ReplyIsNotFalse    anything but exactly "FALSE" (an empty reply counts as set)
//   ReplyNumber        the decimal number at the start (blanks before it skipped), 0 when there is none;
//                      never infinite or NaN, so a reply such as "nan" or "1e999" reads as 0
//   ReplyInt           the whole number at the start, 0 when there is none, limited to the int range
//
// The Ask... forms send the query to the chart first; without a chart they send nothing, every flag reads
// as not set and every number as 0.
#pragma once

#include "FwString.h"

class CCorVel;

bool ReplyIsTrue(const CString& reply);
bool ReplyIsTrueAnyCase(const CString& reply);
bool ReplyStartsWithT(const CString& reply);
bool ReplyIsNotFalse(const CString& reply);
double ReplyNumber(const CString& reply);
int ReplyInt(const CString& reply);

// The chart's reply to command, or an empty text without a chart.
CString AskChart(CCorVel* chart, const char* command);
bool AskIsTrue(CCorVel* chart, const char* command);
bool AskIsTrueAnyCase(CCorVel* chart, const char* command);
bool AskStartsWithT(CCorVel* chart, const char* command);
bool AskIsNotFalse(CCorVel* chart, const char* command);
double AskNumber(CCorVel* chart, const char* command);
int AskInt(CCorVel* chart, const char* command);
