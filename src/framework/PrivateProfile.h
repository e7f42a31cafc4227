// Private-profile INI files: the plain "[section]" / "key=value" texts in which dialogs keep their
// parameter files. Our own parser with the Windows semantics the code relies on:
//  - sections and keys match without regard to letter case, and the first match wins;
//  - blanks around names and values are dropped, and a value wrapped in one pair of matching quotes
//    (' or ") is read without them;
//  - lines the parser does not understand (comments, junk, a damaged file) are skipped on reading and kept
//    as they are on writing, so a damaged file never stops the program;
//  - a missing file, section or key gives the default.
// Files are read as UTF-8; a file that is not valid UTF-8 is read as code page 932 (written on Windows),
// and one with a UTF-16 byte-order mark as UTF-16. Writes go out as UTF-8 with CR LF line ends, through a
// temporary file and a rename, so a failed write leaves the old file as it was.
// A file name without any folder lies in the user's data folder (AfxGetUserDataDir), where Windows would
// have used its own folder. "\" and "/" both separate folders.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "FwString.h"
#include "WinTypes.h"

// One INI file's text, parsed once by the rules above: the parser behind the functions below, and the
// reader for those that read many values of one file (an index finds each section and entry at once).
class CProfileText {
public:
    // What one line of the file is.
    struct Line {
        enum Kind { other, header, entry } kind = other;
        std::string name;   // section or key name, blanks dropped
        std::string value;  // an entry's value, blanks dropped, quotes kept
    };

    CProfileText() = default;
    // From a file's bytes, decoded as the files are read.
    explicit CProfileText(std::string bytes);
    // The file at path; nullopt when it cannot be read or holds more than maxBytes (when maxBytes >= 0).
    static std::optional<CProfileText> Read(const std::string& path, long long maxBytes = -1);

    // The header line of the first section of that name, -1 when none.
    int FindSection(std::string_view section) const;
    // One past the last line of the section whose header is at header.
    int SectionEnd(int header) const;
    // The line of the first entry of that name in the section whose header is at header, -1 when none.
    int FindKey(int header, std::string_view key) const;
    // The value of key in the first section of that name, without its pair of quotes; nullopt when missing.
    std::optional<std::string> Value(std::string_view section, std::string_view key) const;
    // The longest start of text of at most limit bytes that cuts no UTF-8 character.
    static size_t FitUtf8(const std::string& text, size_t limit);

    std::vector<std::string> lines;  // as read, without line ends (a writer edits them)
    std::vector<Line> info;          // what each line is

private:
    static std::string Fold(std::string_view name);
    std::unordered_map<std::string, int> m_sections;  // folded name: its first header
    std::unordered_map<std::string, int> m_entries;   // header, '/', folded key: its first entry
};

// Copies the value into buffer (at most size - 1 bytes, never a partial character, always terminated) and
// returns the bytes copied without the terminator. A null default means "". A null key lists the keys of
// the section, a null section lists the sections: each name terminated, the list ending with an extra
// NUL; when the list does not fit it is cut and the result is size - 2.
DWORD GetPrivateProfileString(LPCSTR section, LPCSTR key, LPCSTR defaultValue, LPSTR buffer, DWORD size,
                              LPCSTR fileName);
// The value read as an integer: decimal with an optional sign, or hexadecimal after "0x". A missing or
// empty value gives the default; a value that does not start with a number gives 0.
UINT GetPrivateProfileInt(LPCSTR section, LPCSTR key, INT defaultValue, LPCSTR fileName);
// Writes key=value into the section, creating the file and the section when missing. A null value deletes
// the key, a null key the whole section. FALSE when a name is missing or the file cannot be written.
BOOL WritePrivateProfileString(LPCSTR section, LPCSTR key, LPCSTR value, LPCSTR fileName);

// The same read into a CString (no buffer limit).
CString AfxGetPrivateProfileString(LPCSTR section, LPCSTR key, LPCSTR defaultValue, LPCSTR fileName);
