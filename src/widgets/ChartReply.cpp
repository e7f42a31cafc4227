#include "ChartReply.h"

#include <cctype>
#include <climits>
#include <cmath>
#include <cstdlib>

#include "CorVel.h"
#include "FwNumbers.h"

namespace {

// The reply after leading blanks, as the C library's conversions skip them.
const char* SkipBlanks(const CString& reply)
{
    const char* p = reply.GetString();
    while (*p != '\0' && std::isspace(static_cast<unsigned char>(*p))) ++p;
    return p;
}

// True when p starts a decimal number: an optional sign, then a digit or a point followed by a digit.
// This keeps out what strtod would also take ("inf", "nan", hexadecimal).
bool StartsDecimal(const char* p)
{
    if (*p == '+' || *p == '-') ++p;
    if (std::isdigit(static_cast<unsigned char>(*p))) return true;
    return *p == '.' && std::isdigit(static_cast<unsigned char>(p[1]));
}

}  // namespace

bool ReplyIsTrue(const CString& reply) { return reply == "TRUE"; }

bool ReplyIsTrueAnyCase(const CString& reply) { return reply.CompareNoCase("TRUE") == 0; }

bool ReplyStartsWithT(const CString& reply) { return reply.GetAt(0) == 'T'; }

bool ReplyIsNotFalse(const CString& reply) { return reply != "FALSE"; }

double ReplyNumber(const CString& reply)
{
    const char* p = SkipBlanks(reply);
    if (!StartsDecimal(p)) return 0.0;
    // A decimal number that starts with "0x" would read as hexadecimal: stop it after the zero.
    const char* digits = (*p == '+' || *p == '-') ? p + 1 : p;
    if (digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X')) return 0.0;
    const double value = FwStrtod(p, nullptr);
    return std::isfinite(value) ? value : 0.0;
}

int ReplyInt(const CString& reply)
{
    const char* p = SkipBlanks(reply);
    if (!StartsDecimal(p) || p[0] == '.' || ((p[0] == '+' || p[0] == '-') && p[1] == '.')) return 0;
    const long long value = std::strtoll(p, nullptr, 10);
    if (value > INT_MAX) return INT_MAX;
    if (value < INT_MIN) return INT_MIN;
    return static_cast<int>(value);
}

CString AskChart(CCorVel* chart, const char* command) { return chart ? chart->Doit(command) : CString(); }

bool AskIsTrue(CCorVel* chart, const char* command) { return chart && ReplyIsTrue(chart->Doit(command)); }

bool AskIsTrueAnyCase(CCorVel* chart, const char* command)
{
    return chart && ReplyIsTrueAnyCase(chart->Doit(command));
}

bool AskStartsWithT(CCorVel* chart, const char* command)
{
    return chart && ReplyStartsWithT(chart->Doit(command));
}

bool AskIsNotFalse(CCorVel* chart, const char* command)
{
    return chart && ReplyIsNotFalse(chart->Doit(command));
}

double AskNumber(CCorVel* chart, const char* command) { return ReplyNumber(AskChart(chart, command)); }

int AskInt(CCorVel* chart, const char* command) { return ReplyInt(AskChart(chart, command)); }
