// One orbital-element record of an .eld file: 415 fixed columns and CR LF (417 bytes). The field table
// drives the element editor: each field is validated and written into its columns, and read back into the
// texts the editor shows. Names and memo are code-page-932 bytes in the file and UTF-8 in the controls.
#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <map>
#include <string>

#include "FwString.h"

constexpr int kElementRecordBytes = 417;
constexpr int kElementDataColumns = 415;
constexpr int kElementMarkColumn = 414;  // "*": the first record of an object the user added or changed
constexpr int kElementIdColumn = 188;
constexpr int kElementIdWidth = 15;
constexpr int kElementEnglishColumn = 20;
constexpr int kElementEnglishWidth = 30;
constexpr int kElementJapaneseColumn = 252;
constexpr int kElementJapaneseWidth = 60;

// Range modes: 0 [min, max], 1 [min, max), 2 (min, max], 3 (min, max).
struct RECFIELD {
    std::int32_t controlId;
    std::int32_t firstColumn;
    std::int32_t width;
    std::int32_t intDigits;  // 0: a text field
    std::int32_t decimals;   // nonzero: the value may carry a decimal point
    std::int32_t minimum;
    std::int32_t maximum;
    std::uint16_t labelId;
    std::uint16_t rangeMode;
    std::int32_t zeroFill;  // nonzero: the integer part is padded with "0"
};

constexpr int kElementFieldCount = 29;
// The fields in the order they are validated and written.
extern const RECFIELD g_ElementFields[kElementFieldCount];
const RECFIELD* FindElementField(int controlId);

// Why a field refused its text: the message for the user and the control to focus.
struct ElementFieldError {
    int controlId = 0;
    CString message;
};

// Builds a full record of kind ("C" or "M") from the texts of the fields' controls; false with the
// first field's error, nothing built.
bool BuildElementRecord(char kind, const std::function<CString(int controlId)>& text, std::string& record,
                        ElementFieldError& error);
// Writes one field's text into its columns of record (417 bytes); false with the error.
bool WriteElementField(const RECFIELD& field, const CString& text, std::string& record, ElementFieldError& error);
// The texts the editor shows for a record, by control id (a and M are not stored and not given).
std::map<int, CString> ReadElementFields(const std::string& record);

// A new record of kind "C" or "M" with the defaults of its kind; year is the current UTC year.
std::string MakeNewElementRecord(char kind, int year);
// The current year in UTC, by the program's clock.
int ElementCurrentYear();

// The engine's answer to "? Solar.%s.DataPtr": counts and addresses; false when a part is missing.
struct ElementDataPtr {
    int recordCount = 0;
    std::uint64_t elements = 0;
    int objectCount = 0;
    std::uint64_t firstRecords = 0;
};
bool ParseElementDataPtr(const char* reply, ElementDataPtr& out);

// Reads one record at offset (-1: where the stream stands) into buffer (at least 418 bytes), completing a
// short record of 187, 203 or 254 columns with blanks; the record ends in CR LF or in LF alone (as the
// chart reads it), and the file's last full record may end with the file. buffer always gets CR LF. The
// bytes consumed, 0 at the end of the file, -1 when the record is damaged or the read fails; the stream
// stands after the record.
int ReadCometElement(std::FILE* stream, long offset, char* buffer);
// The same over bytes in memory: size bytes from data; wholeRest says they run to the end of the file.
int ParseCometElement(const char* data, size_t size, char* buffer, bool wholeRest = true);

// Columns [column, column + width) of record with blanks trimmed at the right, or at both ends.
std::string ElementColumns(const std::string& record, int column, int width);
std::string ElementTrimmed(const std::string& text);
// The identification of a record as compared: trimmed and in lower case.
std::string ElementIdKey(const std::string& id);
