/*
 * Reads and writes INI files behind the Windows private-profile functions. The bytes of a file are
 * decoded to UTF-8, split into lines, and each line is classified as header, entry or neither; two
 * maps then lead from case-folded names to line numbers. Lookups go through those maps, while a
 * write edits the list of lines and puts the whole file back through CAtomicFile. Nothing is
 * cached between calls, so each access parses the file again. One mutex guards the reads and the
 * complete read-modify-write within the program.
 */
#include "PrivateProfile.h"

#include <QString>
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

#include "AtomicFile.h"
#include "Cp932.h"
#include "FwPaths.h"

namespace {

// One read-modify-write at a time within the program.
std::mutex& FileMutex()
{
    // Not recursive: ReadValue locks it itself, so code that already holds it must not call
    // ReadValue.
    static std::mutex mutex;
    return mutex;
}

std::string ResolvePath(LPCSTR fileName)
{
    std::string path = AfxLocalPath(fileName);
    // A bare name such as app.ini is placed in the user data directory; a path containing a slash
    // is used as it stands.
    if (path.find('/') == std::string::npos) path = std::string(AfxGetUserDataDir().GetString()) + "/" + path;
    return path;
}

// Decides between UTF-8 and code page 932 for a file without a byte order mark. Plain ASCII
// passes, which does no harm since it needs no conversion.
bool IsValidUtf8(const std::string& s)
{
    size_t i = 0;
    while (i < s.size()) {
        const auto c = static_cast<unsigned char>(s[i]);
        int follow = 0;
        // The lead byte tells how many bytes follow. C0 and C1 could only start overlong forms,
        // and leads above F4 lie beyond U+10FFFF, so both are refused.
        if (c < 0x80) follow = 0;
        else if ((c & 0xE0) == 0xC0 && c >= 0xC2) follow = 1;
        else if ((c & 0xF0) == 0xE0) follow = 2;
        else if ((c & 0xF8) == 0xF0 && c <= 0xF4) follow = 3;
        else return false;
        // A character cut off at the end of the text makes it invalid; this also keeps the loop
        // below within the string.
        if (i + static_cast<size_t>(follow) >= s.size()) return false;
        for (int k = 1; k <= follow; ++k)
            if ((static_cast<unsigned char>(s[i + static_cast<size_t>(k)]) & 0xC0) != 0x80) return false;
        i += static_cast<size_t>(follow) + 1;
    }
    return true;
}

// A file's bytes as UTF-8 text.
std::string DecodeText(std::string bytes)
{
    if (bytes.size() >= 2 && static_cast<unsigned char>(bytes[0]) == 0xFF &&
        static_cast<unsigned char>(bytes[1]) == 0xFE) {
        // After the two mark bytes the rest is taken as 16-bit units; the division drops an odd
        // last byte.
        const QString text = QString::fromUtf16(reinterpret_cast<const char16_t*>(bytes.data() + 2),
                                                static_cast<qsizetype>((bytes.size() - 2) / 2));
        return text.toStdString();
    }
    if (bytes.size() >= 3 && bytes.compare(0, 3, "\xEF\xBB\xBF") == 0) bytes.erase(0, 3);
    if (IsValidUtf8(bytes)) return bytes;
    // One invalid sequence is enough to have the entire file read as code page 932.
    return AfxFromCp932(bytes.data(), static_cast<int>(bytes.size())).str();
}

// Accepts LF and CRLF. A line break at the very end adds no empty line: "a\r\nb\r\n" gives two
// lines, so writing a file back does not make it grow.
std::vector<std::string> SplitLines(const std::string& text)
{
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        // A NUL inside a damaged line would end the names it yields early; read it as a blank.
        std::replace(line.begin(), line.end(), '\0', ' ');
        lines.push_back(std::move(line));
        start = end + 1;
    }
    return lines;
}

std::string Trim(const std::string& s)
{
    const size_t first = s.find_first_not_of(" \t");
    if (first == std::string::npos) return {};
    const size_t last = s.find_last_not_of(" \t");
    return s.substr(first, last - first + 1);
}

// Blank lines and those starting with a semicolon keep the default kind, so they are neither
// header nor entry.
CProfileText::Line Classify(const std::string& line)
{
    CProfileText::Line info;
    const std::string t = Trim(line);
    if (t.empty() || t[0] == ';') return info;
    if (t[0] == '[') {
        const size_t close = t.find(']');
        info.kind = CProfileText::Line::header;
        // The name ends at the first closing bracket, and text after it is ignored: "[ abc ] x"
        // gives abc. Without a bracket the rest of the line is the name.
        info.name = Trim(t.substr(1, close == std::string::npos ? std::string::npos : close - 1));
        return info;
    }
    info.kind = CProfileText::Line::entry;
    const size_t eq = t.find('=');
    if (eq == std::string::npos) {
        // A line without an equals sign still counts as an entry, with an empty value.
        info.name = t;
    } else {
        // Only the first equals sign separates, so "a=b=c" has the name a and the value b=c.
        info.name = Trim(t.substr(0, eq));
        info.value = Trim(t.substr(eq + 1));
    }
    return info;
}

std::string Unquote(const std::string& value)
{
    // Removes one matching pair only; the size test keeps a lone quote character from counting as
    // both ends.
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front())
        return value.substr(1, value.size() - 2);
    return value;
}

std::string EntryKey(int header, const std::string& foldedKey) { return std::to_string(header) + "/" + foldedKey; }

// The size must be at least 1, since one byte is kept for the terminator; the result does not
// count that byte.
DWORD CopyValue(const std::string& value, LPSTR buffer, DWORD size)
{
    const size_t n = CProfileText::FitUtf8(value, size - 1);
    std::memcpy(buffer, value.data(), n);
    buffer[n] = '\0';
    return static_cast<DWORD>(n);
}

// Names, each terminated, with a final extra NUL; cut to size - 2 when they do not fit.
DWORD CopyList(const std::vector<std::string>& names, LPSTR buffer, DWORD size)
{
    if (size < 2) {
        buffer[0] = '\0';
        return 0;
    }
    size_t pos = 0;
    for (const std::string& name : names) {
        if (pos + name.size() + 1 > size - 1) {
            const size_t n = CProfileText::FitUtf8(name, size - 2 - pos);
            std::memcpy(buffer + pos, name.data(), n);
            pos += n;
            buffer[pos] = '\0';
            if (pos + 1 < size) buffer[pos + 1] = '\0';
            return size - 2;
        }
        std::memcpy(buffer + pos, name.data(), name.size());
        pos += name.size();
        buffer[pos++] = '\0';
    }
    buffer[pos] = '\0';
    // The final NUL is not counted: abc and de take 4 + 3 bytes, so 7 is returned. Without names
    // it is 0.
    return static_cast<DWORD>(pos);
}

// The file's text; empty when it cannot be read.
CProfileText ReadProfile(const std::string& path) { return CProfileText::Read(path).value_or(CProfileText()); }

bool HasLineBreak(const char* text) { return text && std::strpbrk(text, "\r\n") != nullptr; }

// Needs a section and a key that are not null; callers check both. The flag tells a value found in
// the file from the default, even when the two are equal.
std::string ReadValue(LPCSTR section, LPCSTR key, LPCSTR defaultValue, LPCSTR fileName, bool* found)
{
    *found = false;
    std::lock_guard<std::mutex> lock(FileMutex());
    if (std::optional<std::string> value = ReadProfile(ResolvePath(fileName)).Value(section, key)) {
        *found = true;
        return std::move(*value);
    }
    std::string def = defaultValue ? defaultValue : "";
    // For a default of blanks alone the search gives npos, and npos + 1 wraps to 0, so the whole
    // text is erased.
    def.erase(def.find_last_not_of(" \t") + 1);  // Windows drops the default's trailing blanks
    return def;
}

}  // namespace

// Keeps info parallel to lines, so an index found through either map fits both. Entries above the
// first header are classified but not indexed, so a lookup cannot find them.
CProfileText::CProfileText(std::string bytes) : lines(SplitLines(DecodeText(std::move(bytes))))
{
    info.reserve(lines.size());
    int header = -1;
    for (const std::string& line : lines) {
        info.push_back(Classify(line));
        const Line& l = info.back();
        const int at = static_cast<int>(info.size()) - 1;
        if (l.kind == Line::header) {
            header = at;
            m_sections.emplace(Fold(l.name), at);  // the first of a name stays
        } else if (l.kind == Line::entry && header >= 0) {
            // As with sections, the first of equal keys wins. Entries under a repeated header are
            // filed under that later header, which FindSection does not return.
            m_entries.emplace(EntryKey(header, Fold(l.name)), at);
        }
    }
}

// No value means that the file could not be opened or read, or is larger than maxBytes; a negative
// maxBytes sets no limit. An empty file gives an empty profile instead.
std::optional<CProfileText> CProfileText::Read(const std::string& path, long long maxBytes)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    in.seekg(0, std::ios::end);
    const long long size = in.tellg();
    if (size < 0 || (maxBytes >= 0 && size > maxBytes)) return std::nullopt;
    in.seekg(0);
    std::string bytes(static_cast<size_t>(size), '\0');
    if (!in.read(bytes.data(), size)) return std::nullopt;
    return CProfileText(std::move(bytes));
}

// Makes names comparable without regard to case. Pure ASCII is handled in place; any other name is
// folded anew from the original by Qt.
std::string CProfileText::Fold(std::string_view name)
{
    std::string folded(name);
    bool ascii = true;
    for (char& c : folded) {
        if (static_cast<unsigned char>(c) >= 0x80) ascii = false;
        else if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    if (ascii) return folded;
    return QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size())).toCaseFolded().toStdString();
}

int CProfileText::FindSection(std::string_view section) const
{
    const auto it = m_sections.find(Fold(section));
    return it == m_sections.end() ? -1 : it->second;
}

// Gives the line after the section's last one: the next header, or the number of lines when there
// is none. Comments and blank lines belong to the section.
int CProfileText::SectionEnd(int header) const
{
    size_t i = static_cast<size_t>(header) + 1;
    while (i < info.size() && info[i].kind != Line::header) ++i;
    return static_cast<int>(i);
}

int CProfileText::FindKey(int header, std::string_view key) const
{
    const auto it = m_entries.find(EntryKey(header, Fold(key)));
    return it == m_entries.end() ? -1 : it->second;
}

std::optional<std::string> CProfileText::Value(std::string_view section, std::string_view key) const
{
    const int header = FindSection(section);
    const int line = header < 0 ? -1 : FindKey(header, key);
    if (line < 0) return std::nullopt;
    // Quotes are removed only here; info keeps the value as it stands in the file.
    return Unquote(info[static_cast<size_t>(line)].value);
}

// Returns how many bytes to keep so that no character is split. For "aあ" (1 + 3 bytes) and a limit
// of 3, the byte at 3 and the one at 2 are continuation bytes, so n falls back to 1.
size_t CProfileText::FitUtf8(const std::string& text, size_t limit)
{
    if (text.size() <= limit) return text.size();
    size_t n = limit;
    while (n > 0 && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80) --n;
    return n;
}

DWORD GetPrivateProfileString(LPCSTR section, LPCSTR key, LPCSTR defaultValue, LPSTR buffer, DWORD size,
                              LPCSTR fileName)
{
    if (!buffer || size == 0) return 0;
    if (!fileName || !*fileName) {
        buffer[0] = '\0';
        return 0;
    }
    // Without a section the names of all headers are listed, repeated ones included; without a
    // key, the entry names of the section.
    if (!section || !key) {
        std::vector<std::string> names;
        {
            std::lock_guard<std::mutex> lock(FileMutex());
            const CProfileText profile = ReadProfile(ResolvePath(fileName));
            if (!section) {
                for (const CProfileText::Line& info : profile.info)
                    if (info.kind == CProfileText::Line::header) names.push_back(info.name);
            } else if (const int header = profile.FindSection(section); header >= 0) {
                const int end = profile.SectionEnd(header);
                for (int i = header + 1; i < end; ++i)
                    if (profile.info[static_cast<size_t>(i)].kind == CProfileText::Line::entry)
                        names.push_back(profile.info[static_cast<size_t>(i)].name);
            }
        }
        return CopyList(names, buffer, size);
    }
    bool found = false;
    return CopyValue(ReadValue(section, key, defaultValue, fileName, &found), buffer, size);
}

CString AfxGetPrivateProfileString(LPCSTR section, LPCSTR key, LPCSTR defaultValue, LPCSTR fileName)
{
    if (!section || !key || !fileName || !*fileName) return CString(defaultValue);
    bool found = false;
    return CString(ReadValue(section, key, defaultValue, fileName, &found));
}

UINT GetPrivateProfileInt(LPCSTR section, LPCSTR key, INT defaultValue, LPCSTR fileName)
{
    if (!section || !key || !fileName || !*fileName) return static_cast<UINT>(defaultValue);
    bool found = false;
    const std::string value = ReadValue(section, key, "", fileName, &found);
    // An entry that exists but is empty yields the default, just like a missing one.
    if (!found || value.empty()) return static_cast<UINT>(defaultValue);
    const char* p = value.c_str();
    bool negative = false;
    if (*p == '+' || *p == '-') negative = *p++ == '-';
    unsigned long long number = 0;
    if (p[0] == '0' && (p[1] == 'x' || p[1] == 'X')) {
        number = std::strtoull(p + 2, nullptr, 16);
    } else {
        // Stops at the first character that is no digit, so "12abc" gives 12 and "abc" gives 0,
        // not the default. The mask keeps the low 32 bits: 4294967297 becomes 1.
        for (; *p >= '0' && *p <= '9'; ++p) number = (number * 10 + static_cast<unsigned>(*p - '0')) & 0xFFFFFFFFull;
    }
    const auto result = static_cast<UINT>(number);
    // Unsigned negation wraps, so "-5" returns 4294967291, which is -5 again when taken as an INT.
    return negative ? 0u - result : result;
}

// A null key removes the whole section and a null value removes one entry; otherwise the entry is
// replaced or added.
BOOL WritePrivateProfileString(LPCSTR section, LPCSTR key, LPCSTR value, LPCSTR fileName)
{
    if (!section || !*section || !fileName || !*fileName) return FALSE;
    // A line break would split the entry and change what the file says.
    if (HasLineBreak(section) || HasLineBreak(key) || HasLineBreak(value)) return FALSE;
    // Reading splits at the first equals sign, so a key containing one could not be found again.
    if (key && (!*key || std::strchr(key, '='))) return FALSE;
    // Held until the function returns, so no other write can slip in between reading the file and
    // committing it.
    std::lock_guard<std::mutex> lock(FileMutex());
    const std::string path = ResolvePath(fileName);
    CProfileText profile = ReadProfile(path);
    std::vector<std::string>& lines = profile.lines;
    const int header = profile.FindSection(section);
    if (!key || !value) {
        // Removing what is not there counts as success, and the file is left untouched.
        if (header < 0) return TRUE;
        if (!key) {
            // The line numbers come from the parse, so they hold for just one edit; after it,
            // lines and info no longer match.
            lines.erase(lines.begin() + header, lines.begin() + profile.SectionEnd(header));
        } else {
            const int line = profile.FindKey(header, key);
            if (line < 0) return TRUE;
            lines.erase(lines.begin() + line);
        }
    } else if (header < 0) {
        // Parts the new section from the text before it with a blank line, unless the file is
        // empty or already ends with one.
        if (!lines.empty() && !Trim(lines.back()).empty()) lines.emplace_back();
        lines.push_back("[" + std::string(section) + "]");
        lines.push_back(std::string(key) + "=" + value);
    } else if (const int line = profile.FindKey(header, key); line >= 0) {
        // Keeps the key's spelling from the file; the caller's may differ in case.
        lines[static_cast<size_t>(line)] = profile.info[static_cast<size_t>(line)].name + "=" + value;
    } else {
        // after the section's last entry, before the blank lines that part it from the next
        int at = profile.SectionEnd(header);
        while (at > header + 1 && Trim(lines[static_cast<size_t>(at - 1)]).empty()) --at;
        lines.insert(lines.begin() + at, std::string(key) + "=" + value);
    }
    std::string text;
    // The whole file is written as UTF-8 without a byte order mark and with CRLF line ends,
    // whatever encoding it was read in.
    for (const std::string& line : lines) text += line + "\r\n";
    CAtomicFile file(path);
    if (!file.Create()) return FALSE;
    // A short write returns before Commit is reached.
    if (!text.empty() && std::fwrite(text.data(), 1, text.size(), file.File()) != text.size()) return FALSE;
    return file.Commit() ? TRUE : FALSE;
}
