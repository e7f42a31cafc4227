/*
 * Turns element records into the texts of an editor and back, and reads records from a file. One
 * table, g_ElementFields, steers both directions: BuildElementRecord walks it to check each text
 * and write it into its columns, and ReadElementFields walks it to cut the columns out again.
 * ParseCometElement widens shorter stored records to the full length, so the column positions hold
 * for them too. No state is kept between calls.
 */
#include "ElementRecord.h"

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "Cp932.h"
#include "FwClock.h"
#include "Resources.h"
#include "FwNumbers.h"

namespace {

constexpr UINT IDS_ENTER_NUMBER = 13234;
constexpr UINT IDS_RANGE_FORMAT = 13246;  // + range mode
constexpr int kMaxFieldText = 418;

bool IsCp932Lead(unsigned char c) { return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC); }

// A mode other than 1 to 3 includes both ends. A month has the limits 1 and 13 in mode 1, so 12
// passes and 13 fails; q has 0 and 100 in mode 3, so 0 itself fails.
bool InRange(double v, const RECFIELD& f)
{
    const double lo = f.minimum, hi = f.maximum;
    switch (f.rangeMode) {
    case 1: return lo <= v && v < hi;
    case 2: return lo < v && v <= hi;
    case 3: return lo < v && v < hi;
    default: return lo <= v && v <= hi;
    }
}

// Formats twice: the resource for the range mode takes up to three pieces of the label, and the
// result is the format for the two limits. The resource must therefore leave two floating-point
// conversions standing after the first pass.
CString RangeMessage(const RECFIELD& f)
{
    CString label = AfxLoadString(f.labelId);
    CString parts[3];
    int part = 0;
    for (int i = 0; i < label.GetLength(); ++i) {
        if (label[i] == '|' && part < 2) ++part;
        else parts[part] += label[i];
    }
    CString format;
    format.Format(AfxLoadString(IDS_RANGE_FORMAT + f.rangeMode), (const char*)parts[0], (const char*)parts[1],
                  (const char*)parts[2]);
    CString message;
    message.Format(format, double(f.minimum), double(f.maximum));
    return message;
}

bool Fail(const RECFIELD& f, CString message, ElementFieldError& error)
{
    error.controlId = f.controlId;
    error.message = std::move(message);
    return false;
}

// Code-page-932 bytes of text, at most width bytes and never a lead byte without its trail byte. Control
// characters would break the fixed columns and become blanks.
std::string FitCp932(const CString& text, int width)
{
    const std::string bytes = AfxToCp932(text.Left(kMaxFieldText));
    std::string out;
    for (size_t i = 0; i < bytes.size();) {
        const unsigned char c = static_cast<unsigned char>(bytes[i]);
        const size_t n = (IsCp932Lead(c) && i + 1 < bytes.size()) ? 2 : 1;
        // Stops before a character that would not fit whole: with 59 of 60 bytes used, a two-byte
        // character is left out and the last column keeps the caller's blank.
        if (out.size() + n > size_t(width)) break;
        if (n == 1) out += (c < 0x20 || c == 0x7F) ? ' ' : char(c);
        else out.append(bytes, i, 2);
        i += n;
    }
    return out;
}

// Refuses a plus sign or an exponent. count measures the part before the point, sign included,
// while digits counts on both sides of it, so ".5" and "5." pass in a field with decimals.
bool WriteNumeric(const RECFIELD& f, const CString& typed, std::string& record, ElementFieldError& error)
{
    std::string t(static_cast<const char*>(typed));
    size_t b = t.find_first_not_of(' ');
    if (b == std::string::npos) return true;  // blank: the editor's own checks decide
    t.erase(0, b);
    t.erase(t.find_last_not_of(' ') + 1);

    size_t i = 0;
    int count = 0;
    if (t[0] == '-') ++i, ++count;
    int digits = 0;
    while (i < t.size() && std::isdigit(static_cast<unsigned char>(t[i]))) ++i, ++count, ++digits;
    if (i < t.size()) {
        if (!f.decimals || t[i] != '.') return Fail(f, AfxLoadString(IDS_ENTER_NUMBER), error);
        for (++i; i < t.size(); ++i, ++digits)
            if (!std::isdigit(static_cast<unsigned char>(t[i]))) return Fail(f, AfxLoadString(IDS_ENTER_NUMBER), error);
    }
    if (digits == 0) return Fail(f, AfxLoadString(IDS_ENTER_NUMBER), error);  // "-", "." or "-." alone

    if (!InRange(FwStrtod(t.c_str(), nullptr), f)) return Fail(f, RangeMessage(f), error);

    const char pad = f.zeroFill ? '0' : ' ';
    // With decimals the padding lines up the point: "58.8601" in a field of 3 integer digits has
    // count 2 and gets one blank in front. Without decimals the number is set to the right of the
    // field, so month "3" becomes "03" with zero fill.
    const int padCount = f.decimals ? f.intDigits - count : f.width - count;
    std::string field;
    if (padCount > 0) field.assign(size_t(padCount), pad);
    field += t;
    // Decimals past the width are cut, not rounded: "0.9671429999" in the 10 columns of e is
    // stored as "0.96714299".
    field.resize(std::min(field.size(), size_t(f.width)));
    record.replace(size_t(f.firstColumn), field.size(), field);
    return true;
}

std::string StripOneZero(std::string s)
{
    if (!s.empty() && s[0] == '0') s.erase(0, 1);
    return s;
}

}  // namespace

// clang-format off
const RECFIELD g_ElementFields[kElementFieldCount] = {
    {1082,   2,   6, 0, 0,    0,     0,     0, 0, 0},  // provisional designation
    {1060,   9,  10, 0, 0,    0,     0,     0, 0, 0},  // permanent designation
    {1047,  20,  30, 0, 0,    0,     0,     0, 0, 0},  // English name
    {1030, 252,  60, 0, 0,    0,     0,     0, 0, 0},  // Japanese name
    {1081,  51,   4, 4, 0, -999, 10000, 13226, 1, 0},  // T year
    {1069,  55,   2, 2, 0,    1,    13, 13225, 1, 1},  // T month
    {1068,  57,   9, 2, 6,    1,    32, 13224, 1, 1},  // T day
    {1008,  67,  10, 1, 8,    0,    10, 13206, 1, 0},  // e
    {1057,  78,  11, 2, 8,    0,   100, 13223, 3, 0},  // q
    {1054,  90,  10, 3, 6,    0,   360, 13222, 1, 0},  // argument of perihelion
    {1049, 101,  10, 3, 6,    0,   360, 13221, 1, 0},  // ascending node
    {1023, 112,  10, 3, 6,    0,   360, 13211, 1, 0},  // inclination
    {1016, 123,   6, 3, 1, -999, 10000, 13210, 1, 0},  // equinox
    {1041, 130,   6, 3, 2,  -99,   100, 13220, 1, 0},  // H
    {1032, 137,   5, 2, 2,   -9,   100, 13213, 1, 0},  // K or G
    {1007, 143,   4, 1, 2,    0,    10, 13205, 1, 0},  // dust tail
    {1029, 148,   4, 1, 2,    0,    10, 13212, 1, 0},  // ion tail
    {1005, 153,   3, 1, 1,    0,    10, 13204, 3, 0},  // beta max
    {1043, 313, 100, 0, 0,    0,     0,     0, 0, 0},  // memo
    {1020, 188,  15, 0, 0,    0,     0,     0, 0, 0},  // identification
    {1015, 204,   4, 4, 0, -999, 10000, 13209, 1, 0},  // epoch year
    {1010, 208,   2, 2, 0,    1,    13, 13208, 1, 1},  // epoch month
    {1009, 210,   9, 2, 6,    1,    32, 13207, 1, 1},  // epoch day
    {1036, 220,   4, 4, 0, -999, 10000, 13216, 1, 0},  // validity start year
    {1035, 224,   2, 2, 0,    1,    13, 13215, 1, 1},
    {1034, 226,   9, 2, 6,    1,    32, 13214, 1, 1},
    {1039, 236,   4, 4, 0, -999, 10000, 13219, 1, 0},  // validity end year
    {1038, 240,   2, 2, 0,    1,    13, 13218, 1, 1},
    {1037, 242,   9, 2, 6,    1,    32, 13217, 1, 1},
};
// clang-format on

const RECFIELD* FindElementField(int controlId)
{
    for (const RECFIELD& f : g_ElementFields)
        if (f.controlId == controlId) return &f;
    return nullptr;
}

// record must already reach past the field's columns, because std::string::replace throws for a
// start beyond the end. The columns are blanked first, so a shorter text leaves nothing of the old
// one behind and a refused number leaves its field blank.
bool WriteElementField(const RECFIELD& field, const CString& text, std::string& record, ElementFieldError& error)
{
    record.replace(size_t(field.firstColumn), size_t(field.width), size_t(field.width), ' ');
    if (field.intDigits == 0) {
        const std::string bytes = FitCp932(text, field.width);
        record.replace(size_t(field.firstColumn), bytes.size(), bytes);
        return true;
    }
    return WriteNumeric(field, text, record, error);
}

bool BuildElementRecord(char kind, const std::function<CString(int controlId)>& text, std::string& record,
                        ElementFieldError& error)
{
    // Works on a local string, so a refused field leaves the caller's record as it was. Columns
    // that belong to no field, such as the mark column 414, stay blank here.
    std::string built(kElementDataColumns, ' ');
    built += "\r\n";
    built[0] = kind;
    for (const RECFIELD& f : g_ElementFields)
        if (!WriteElementField(f, text(f.controlId), built, error)) return false;
    record = std::move(built);
    return true;
}

std::string ElementColumns(const std::string& record, int column, int width)
{
    if (size_t(column) >= record.size()) return {};
    std::string s = record.substr(size_t(column), size_t(width));
    // For an all-blank field find_last_not_of gives npos, and npos + 1 wraps to 0, so the whole
    // string is erased.
    s.erase(s.find_last_not_of(' ') + 1);
    return s;
}

std::string ElementTrimmed(const std::string& text)
{
    const size_t b = text.find_first_not_of(" \t");
    if (b == std::string::npos) return {};
    return text.substr(b, text.find_last_not_of(" \t") - b + 1);
}

std::string ElementIdKey(const std::string& id)
{
    std::string key = ElementTrimmed(id);
    for (char& c : key) c = char(std::tolower(static_cast<unsigned char>(c)));
    return key;
}

std::map<int, CString> ReadElementFields(const std::string& record)
{
    std::map<int, CString> texts;
    for (const RECFIELD& f : g_ElementFields) {
        const std::string raw = ElementColumns(record, f.firstColumn, f.width);
        if (f.intDigits == 0) {
            texts[f.controlId] = AfxFromCp932(raw.data(), int(raw.size()));
            continue;
        }
        std::string s = ElementTrimmed(raw);
        switch (f.controlId) {
        case 1081:
        // atoi drops the zero fill, so "02" shows as "2", and turns a blank year or month of T
        // into "0". The fields that go through StripOneZero stay empty when blank.
        case 1069: s = std::to_string(std::atoi(s.c_str())); break;
        case 1068: case 1010: case 1009: case 1035: case 1034: case 1038: case 1037: s = StripOneZero(s); break;
        default: break;
        }
        texts[f.controlId] = CString(s.c_str());
    }
    return texts;
}

// Sets common defaults, then overwrites what depends on year and kind. put replaces as many bytes
// as its text has, so the length stays 417, and a shorter value needs blanks to cover a longer one
// beneath it.
std::string MakeNewElementRecord(char kind, int year)
{
    std::string r(kElementRecordBytes, ' ');
    auto put = [&r](int column, const char* text) { r.replace(size_t(column), std::strlen(text), text); };
    put(51, "20000101.0");
    put(67, "1.0");
    put(79, "1.0");
    put(92, "0.0");
    put(103, "0.0");
    put(114, "0.0");
    put(123, "2000.0");
    put(132, "6.0");
    put(137, "10.0");
    put(143, "0.01");
    put(148, "0.01");
    put(153, "1.0");
    r[415] = '\r', r[416] = '\n';
    const bool comet = kind == 'C';
    r[0] = comet ? 'C' : 'M';
    const std::string y = std::to_string(year);
    const int first = 55 - int(y.size());
    // Sets the year to the right in columns 51 to 54: 2026 starts at 51, 987 at 52 after a blank.
    // A longer year does not fit, and the default 2000 stays.
    if (first >= 51) r.replace(51, 4, 4, ' '), r.replace(size_t(first), y.size(), y);
    put(137, comet ? "10.0 " : " 0.23");
    put(67, comet ? " 1.0" : " 0.0");
    if (!comet) put(143, "    "), put(148, "    "), put(153, "   ");
    return r;
}

int ElementCurrentYear()
{
    const std::time_t now = static_cast<std::time_t>(AfxGetUnixTime());
    std::tm utc{};
    gmtime_r(&now, &utc);
    return utc.tm_year + 1900;
}

// "12, 0x1F00, 3, 0x2A00" gives 12 records, elements 7936, 3 objects and firstRecords 10752. The
// lambdas share p and move it along the reply, so their order in the condition is the order of the
// parts. A failed parse leaves out unchanged.
bool ParseElementDataPtr(const char* reply, ElementDataPtr& out)
{
    if (!reply) return false;
    const char* p = reply;
    while (*p == ' ') ++p;
    auto count = [&p](int& value) {
        if (!std::isdigit(static_cast<unsigned char>(*p))) return false;
        value = std::atoi(p);
        return true;
    };
    auto address = [&p](std::uint64_t& value) {
        p = std::strchr(p, ',');
        if (!p) return false;
        ++p;
        while (*p == ' ') ++p;
        // The two characters of the prefix are skipped without being compared, so at least a third
        // must follow.
        if (std::strlen(p) < 3) return false;
        value = std::strtoull(p + 2, nullptr, 16);
        return true;
    };
    auto next = [&p]() {
        p = std::strchr(p, ',');
        if (!p) return false;
        ++p;
        while (*p == ' ') ++p;
        return true;
    };
    ElementDataPtr r;
    if (!count(r.recordCount) || !address(r.elements) || !next() || !count(r.objectCount) || !address(r.firstRecords))
        return false;
    out = r;
    return true;
}

// Reads up to 417 bytes and seeks back to the end that ParseCometElement finds: a record of 187
// columns with CR LF uses 189 bytes, and the other 228 are given back. After a damaged record the
// stream is not moved back.
int ReadCometElement(std::FILE* stream, long offset, char* buffer)
{
    if (offset >= 0 && std::fseek(stream, offset, SEEK_SET) != 0) return -1;
    // At most a full record with CR LF; the rest is put back by the seek to where the record ends.
    const long start = std::ftell(stream);
    char bytes[kElementRecordBytes];
    const size_t got = std::fread(bytes, 1, sizeof bytes, stream);
    if (got == 0) return std::ferror(stream) ? -1 : 0;
    const bool atEnd = got < sizeof bytes && std::feof(stream);
    const int n = ParseCometElement(bytes, got, buffer, atEnd);
    if (n > 0 && start >= 0 && std::fseek(stream, start + n, SEEK_SET) != 0) return -1;
    return n;
}

// Looks for a line break at each known length, shortest first, and takes the first match. 187
// columns stop just before the identification at 188, and 203 end with it. size is tested before a
// byte is looked at, so data that is too short gives -1.
int ParseCometElement(const char* data, size_t size, char* buffer, bool wholeRest)
{
    if (size == 0) return 0;
    for (int columns : {187, 203, 254, 415}) {
        int consumed = 0;
        if (size > size_t(columns) + 1 && data[columns] == '\r' && data[columns + 1] == '\n') consumed = columns + 2;
        else if (size > size_t(columns) && data[columns] == '\n') consumed = columns + 1;
        else if (columns == 415 && wholeRest && size == size_t(columns)) consumed = columns;  // the file's last line
        if (!consumed) continue;
        std::memcpy(buffer, data, size_t(columns));
        if (columns < kElementDataColumns) std::memset(buffer + columns, ' ', size_t(kElementDataColumns - columns));
        buffer[415] = '\r', buffer[416] = '\n', buffer[417] = '\0';
        return consumed;
    }
    return -1;
}
