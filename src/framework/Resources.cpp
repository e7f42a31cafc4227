/*
 * Finds strings and files by trying folder prefixes in a fixed order: the program's, the
 * libraries' in order of registration, then the framework's. The first hit wins, so a program can
 * override a library's text. String tables are parsed on first use and kept in m_tables. m_mutex
 * guards all of this and is not recursive: lookups call SearchOrder, which locks for itself,
 * before they lock to use the tables.
 */
#include "Resources.h"

#include <QFile>
#include <algorithm>
#include <map>
#include <memory>

namespace {

const char kFrameworkPrefix[] = ":/res/framework/";

CString PrefixOf(const char* name) { return CString(":/res/") + (name ? name : "") + "/"; }

// At most nine digits are taken, so the largest value, 999999999, cannot overflow a 32-bit UINT.
// On failure id is left alone.
bool ParseId(const std::string& s, UINT& id)
{
    if (s.empty() || s.size() > 9) return false;
    UINT v = 0;
    for (char c : s) {
        if (c < '0' || c > '9') return false;
        v = v * 10 + static_cast<UINT>(c - '0');
    }
    id = v;
    return true;
}

// \n, \t and \\; any other backslash stays as written. false on a trailing lone backslash.
bool Unescape(const std::string& in, std::string& out)
{
    out.clear();
    for (size_t i = 0; i < in.size(); ++i) {
        if (in[i] != '\\') {
            out += in[i];
            continue;
        }
        if (i + 1 >= in.size()) return false;
        const char c = in[++i];
        if (c == 'n')
            out += '\n';
        else if (c == 't')
            out += '\t';
        else if (c == '\\')
            out += '\\';
        else {
            // An unknown pair such as \q keeps both characters.
            out += '\\';
            out += c;
        }
    }
    return true;
}

}  // namespace

struct CResourceRegistry::Table {
    std::map<UINT, CString> strings;
    std::vector<CString> errors;
};

CResourceRegistry& CResourceRegistry::Instance()
{
    // Never deleted, so it can still be used while static objects are destroyed at exit.
    static CResourceRegistry* registry = new CResourceRegistry;  // used by other libraries' static objects
    return *registry;
}

CResourceRegistry::CResourceRegistry() = default;

void CResourceRegistry::RegisterProgram(const char* name) { AddPrefix(PrefixOf(name), true); }

void CResourceRegistry::RegisterLibrary(const char* name) { AddPrefix(PrefixOf(name), false); }

void CResourceRegistry::RegisterFolder(const char* folder, bool asProgram)
{
    CString prefix(folder ? folder : "");
    if (prefix.IsEmpty()) return;
    // File names are appended directly to a prefix, so it must end in a slash. This also makes
    // "/tmp/x" and "/tmp/x/" the same prefix.
    if (prefix[prefix.GetLength() - 1] != '/') prefix += '/';
    AddPrefix(prefix, asProgram);
}

void CResourceRegistry::AddPrefix(const CString& prefix, bool asProgram)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (prefix == kFrameworkPrefix) return;  // always searched last
    // A later program replaces the earlier one, while libraries add up; a library registered twice
    // keeps its first place.
    if (asProgram) {
        m_program = prefix;
        return;
    }
    if (std::find(m_libraries.begin(), m_libraries.end(), prefix) == m_libraries.end()) m_libraries.push_back(prefix);
}

// The prefix must be given in its stored form, with the closing slash, because it is compared as a
// whole.
void CResourceRegistry::UnregisterPrefix(const CString& prefix)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_program == prefix) m_program.Empty();
    m_libraries.erase(std::remove(m_libraries.begin(), m_libraries.end(), prefix), m_libraries.end());
    // A folder registered again later is read afresh.
    m_tables.erase(std::remove_if(m_tables.begin(), m_tables.end(), [&](const auto& t) { return t.first == prefix; }),
                   m_tables.end());
}

std::vector<CString> CResourceRegistry::SearchOrder() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    std::vector<CString> order;
    if (!m_program.IsEmpty()) order.push_back(m_program);
    // A prefix registered both as program and as library is searched once, in the program's place.
    for (const CString& p : m_libraries)
        if (p != m_program) order.push_back(p);
    order.emplace_back(kFrameworkPrefix);
    return order;
}

// Parsed once per prefix, on first use. Caller holds m_mutex.
const CResourceRegistry::Table& CResourceRegistry::TableOf(const CString& prefix) const
{
    // Tables are held by shared pointer, so a returned reference survives growth of m_tables.
    // UnregisterPrefix can drop the table, which is why the caller keeps the lock while using it.
    for (const auto& [p, table] : m_tables)
        if (p == prefix) return *table;
    // If the file cannot be opened, the empty table is kept too, and the file is not tried again
    // until the prefix is unregistered.
    auto table = std::make_shared<Table>();
    QFile file(QString::fromUtf8((prefix + "strings.txt").GetString()));
    if (file.open(QIODevice::ReadOnly)) {
        int lineNo = 0;
        while (!file.atEnd()) {
            std::string line = file.readLine().toStdString();
            ++lineNo;
            while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
            if (line.empty() || line[0] == '#') continue;
            CString where;
            where.Format("%sstrings.txt:%d: ", prefix, lineNo);
            // Only the first tab separates; later ones belong to the text. A line that fails a
            // check is noted as an error and skipped, and a repeated id keeps its first text.
            const size_t tab = line.find('\t');
            UINT id = 0;
            std::string text;
            if (tab == std::string::npos) {
                table->errors.push_back(where + "no tab between id and text");
            } else if (!ParseId(line.substr(0, tab), id)) {
                table->errors.push_back(where + "the id is not a decimal number");
            } else if (!Unescape(line.substr(tab + 1), text)) {
                table->errors.push_back(where + "the text ends in a lone backslash");
            } else if (!table->strings.emplace(id, CString(text)).second) {
                CString msg;
                msg.Format("id %u appears twice in this table", id);
                table->errors.push_back(where + msg);
            }
        }
    }
    m_tables.emplace_back(prefix, table);
    return *table;
}

BOOL CResourceRegistry::LoadString(UINT id, CString& text) const
{
    // Must come before the lock below, since SearchOrder takes the same mutex.
    const std::vector<CString> order = SearchOrder();
    std::lock_guard<std::mutex> lock(m_mutex);
    for (const CString& prefix : order) {
        const Table& t = TableOf(prefix);
        auto it = t.strings.find(id);
        if (it != t.strings.end()) {
            text = it->second;
            return TRUE;
        }
    }
    return FALSE;
}

// Returns the full path under the first prefix that has the file, or an empty string. No table is
// touched, so the lock inside SearchOrder is enough.
CString CResourceRegistry::FindFile(const char* relativePath) const
{
    if (!relativePath || !*relativePath) return CString();
    for (const CString& prefix : SearchOrder()) {
        const CString path = prefix + relativePath;
        if (QFile::exists(QString::fromUtf8(path.GetString()))) return path;
    }
    return CString();
}

std::vector<CResourceRegistry::Duplicate> CResourceRegistry::DuplicateStringIds() const
{
    const std::vector<CString> order = SearchOrder();
    std::lock_guard<std::mutex> lock(m_mutex);
    std::map<UINT, CString> first;
    std::vector<Duplicate> out;
    for (const CString& prefix : order) {
        for (const auto& entry : TableOf(prefix).strings) {
            // The first prefix holding an id stays its owner. An id found in the program and in
            // two libraries gives two entries, both naming the program as the one that wins.
            auto [it, inserted] = first.emplace(entry.first, prefix);
            if (!inserted) out.push_back({entry.first, it->second, prefix});
        }
    }
    // The stable sort keeps search order among entries of the same id.
    std::stable_sort(out.begin(), out.end(), [](const Duplicate& a, const Duplicate& b) { return a.id < b.id; });
    return out;
}

std::vector<CString> CResourceRegistry::StringTableErrors() const
{
    const std::vector<CString> order = SearchOrder();
    std::lock_guard<std::mutex> lock(m_mutex);
    std::vector<CString> out;
    for (const CString& prefix : order) {
        // TableOf parses tables not used so far, so the list does not depend on earlier lookups.
        const Table& t = TableOf(prefix);
        out.insert(out.end(), t.errors.begin(), t.errors.end());
    }
    return out;
}

BOOL CString::LoadString(UINT id)
{
    // Loaded into a local, so this string keeps its old text when the id is unknown.
    CString text;
    if (!CResourceRegistry::Instance().LoadString(id, text)) return FALSE;
    *this = text;
    return TRUE;
}

BOOL LoadString(UINT id, CString& text) { return CResourceRegistry::Instance().LoadString(id, text); }

// An unknown id gives an empty string.
CString AfxLoadString(UINT id)
{
    CString text;
    CResourceRegistry::Instance().LoadString(id, text);
    return text;
}

void AfxFormatString2(CString& out, UINT id, LPCSTR arg1, LPCSTR arg2)
{
    CString pattern;
    if (!LoadString(id, pattern)) {
        out.Empty();
        return;
    }
    // Replaced in one pass, so a %2 inside the first argument stays as it is.
    std::string result;
    const std::string& p = pattern.str();
    for (size_t i = 0; i < p.size(); ++i) {
        // With "%1 of %2" and the arguments "a%2" and "9" the result is "a%2 of 9". Other uses of
        // %, such as "%3" or one at the end, are copied as they are.
        if (p[i] == '%' && i + 1 < p.size() && (p[i + 1] == '1' || p[i + 1] == '2')) {
            const char* arg = p[i + 1] == '1' ? arg1 : arg2;
            // A null argument removes its placeholder.
            if (arg) result += arg;
            ++i;
        } else {
            result += p[i];
        }
    }
    // out is assigned only after both arguments have been read, so they may point into its old
    // text.
    out = CString(std::move(result));
}

// A %2 in the pattern is dropped, as its argument is null.
void AfxFormatString1(CString& out, UINT id, LPCSTR arg) { AfxFormatString2(out, id, arg, nullptr); }
