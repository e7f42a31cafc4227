/*
 * Builds the driver list anew on each request: the built-in entry first, then the two list files
 * merged over it by section name, ignoring case. A lookup searches such a fresh list, while an
 * enumeration copies the section names when it begins and hands them out one per call under a
 * mutex. A file edited in between therefore changes the next lookup but not the running
 * enumeration, and a name already handed out can fail to load.
 */
#include "TelReg.h"

#include <fstream>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "FwPaths.h"
#include "TelCtrl.h"

namespace {

using Entry = std::pair<CString, CTelDllSetting>;  // section name, setting

CTelDllSetting Builtin()
{
    CTelDllSetting s;
    s.displayName = CTelCtrl::kSimulatorDriver;
    s.driverFile = CTelCtrl::kSimulatorDriver;
    s.kind = "COM";
    return s;
}

std::string Trim(const std::string& s)
{
    const auto b = s.find_first_not_of(" \t\r\n");
    if (b == std::string::npos) return std::string();
    const auto e = s.find_last_not_of(" \t\r\n");
    return s.substr(b, e - b + 1);
}

// Adds or replaces the entries of one list file; a missing file adds nothing.
void ReadListFile(const CString& path, std::vector<Entry>* list)
{
    std::ifstream in(path.GetString());
    if (!in) return;
    // Sections are collected here first, because whether one is usable is known only after its
    // last key has been read.
    std::vector<Entry> found;
    std::string line;
    bool first = true;
    while (std::getline(in, line)) {
        // A UTF-8 byte order mark would hide the '[' of a header on the first line.
        if (first && line.rfind("\xEF\xBB\xBF", 0) == 0) line.erase(0, 3);
        first = false;
        line = Trim(line);
        if (line.empty() || line[0] == ';' || line[0] == '#') continue;
        // A lone "[" fails the test of the last character, so size() - 2 cannot wrap below zero.
        if (line.front() == '[' && line.back() == ']') {
            const std::string section = Trim(line.substr(1, line.size() - 2));
            if (section.empty()) continue;
            CTelDllSetting s;
            s.displayName = section.c_str();
            s.kind = "COM";
            found.emplace_back(CString(section.c_str()), s);
            continue;
        }
        // Keys before the first section have no entry to go to. The first '=' splits the line, so
        // "Settings=a=b" gives the value "a=b".
        const auto eq = line.find('=');
        if (found.empty() || eq == std::string::npos) continue;
        const CString key(Trim(line.substr(0, eq)).c_str());
        const CString value(Trim(line.substr(eq + 1)).c_str());
        CTelDllSetting& s = found.back().second;
        if (key.CompareNoCase("Name") == 0 && !value.IsEmpty()) s.displayName = value;
        else if (key.CompareNoCase("Driver") == 0) s.driverFile = value;
        else if (key.CompareNoCase("Kind") == 0 && !value.IsEmpty()) s.kind = value;
        else if (key.CompareNoCase("Settings") == 0) s.settings = value;
    }
    for (auto& e : found) {
        // The built-in simulator keeps its own entry; entries without a driver cannot be used.
        if (e.first.CompareNoCase(CTelCtrl::kSimulatorDriver) == 0 || e.second.driverFile.IsEmpty()) continue;
        bool replaced = false;
        for (auto& old : *list) {
            // The whole entry is replaced in its old place, not merged key by key: a user section
            // without Settings loses the shipped Settings. Within one file the later of two equal
            // names wins.
            if (old.first.CompareNoCase(e.first) == 0) {
                old = e;
                replaced = true;
                break;
            }
        }
        if (!replaced) list->push_back(e);
    }
}

std::vector<Entry> ReadList()
{
    std::vector<Entry> list;
    list.emplace_back(CString(CTelCtrl::kSimulatorDriver), Builtin());
    ReadListFile(AfxGetShareDir() + "/" + CTelReg::kListFileName, &list);
    ReadListFile(AfxGetUserDataDir() + "/" + CTelReg::kListFileName, &list);
    return list;
}

std::mutex g_enumMutex;
bool g_enumActive = false;
std::vector<CString> g_enumNames;
size_t g_enumNext = 0;

}  // namespace

int CTelReg::ReadEnumTelescopeDllName(int mode, CString& name)
{
    std::lock_guard<std::mutex> lock(g_enumMutex);
    switch (mode) {
    case enumBegin:
        g_enumNames.clear();
        for (const auto& e : ReadList()) g_enumNames.push_back(e.first);
        g_enumNext = 0;
        g_enumActive = true;
        return 1;
    case enumNext:
        if (!g_enumActive || g_enumNext >= g_enumNames.size()) return 0;
        // The position moves on only after a successful read; at the end name keeps its old
        // content.
        name = g_enumNames[g_enumNext++];
        return 1;
    case enumEnd:
        g_enumActive = false;
        g_enumNames.clear();
        return 1;
    default:
        return 0;
    }
}

int CTelReg::LoadTelescopeDllSetting(const char* name, CTelDllSetting* rec)
{
    if (!name || !rec) return 0;
    for (const auto& e : ReadList()) {
        if (e.first.CompareNoCase(name) == 0) {
            *rec = e.second;
            return 1;
        }
    }
    return 0;
}
