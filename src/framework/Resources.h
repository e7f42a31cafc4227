// Resources: each library embeds its res/ folder under :/res/<library>/ and registers that prefix here when
// it is loaded. Lookup searches the program first, then the libraries in registration order, then the
// framework's own resources; the first hit wins, so the same id in two libraries is allowed, and
// DuplicateStringIds lists such clashes for review.
//
// String tables are res/strings.txt: one "id<TAB>text" per line, \n, \t and \\ escapes in the text; empty
// lines and lines starting with '#' are skipped.
#pragma once

#include <memory>
#include <mutex>
#include <utility>
#include <vector>

#include "FwString.h"
#include "WinTypes.h"

// The framework's own string ids.
constexpr UINT AFX_IDS_IDLEMESSAGE = 57345;           // the status line's idle prompt
constexpr UINT AFX_IDS_UNTITLED = 61443;              // name of an untitled document
constexpr UINT AFX_IDP_FAILED_TO_OPEN_DOC = 61697;
constexpr UINT AFX_IDP_FAILED_TO_SAVE_DOC = 61698;
constexpr UINT AFX_IDP_ASK_TO_SAVE = 61699;           // %1: the document name
constexpr UINT AFX_IDP_FAILED_TO_CREATE_DOC = 61700;
constexpr UINT AFX_IDP_COMMAND_FAILURE = 61705;       // shown when print preview is refused
constexpr UINT AFX_IDP_PARSE_INT = 61712;
constexpr UINT AFX_IDP_PARSE_REAL = 61713;
constexpr UINT AFX_IDP_PARSE_INT_RANGE = 61714;       // %1 lowest, %2 highest
constexpr UINT AFX_IDP_PARSE_REAL_RANGE = 61715;      // %1 lowest, %2 highest
constexpr UINT AFX_IDP_PARSE_STRING_SIZE = 61716;     // %1 the most characters
constexpr UINT AFX_IDP_PARSE_RADIO_BUTTON = 61717;
constexpr UINT AFX_IDP_PARSE_BYTE = 61718;
constexpr UINT AFX_IDP_PARSE_UINT = 61719;

class CResourceRegistry {
public:
    static CResourceRegistry& Instance();

    // The program's own resources, searched before every library. Registering again replaces it.
    void RegisterProgram(const char* name);
    // A library's resources (searched in registration order). Registering the same name twice is ignored.
    void RegisterLibrary(const char* name);
    // A folder of resources on disk, laid out as a res/ folder (tests); asProgram puts it first.
    void RegisterFolder(const char* folder, bool asProgram = false);
    // Forgets a prefix as SearchOrder names it (tests).
    void UnregisterPrefix(const CString& prefix);

    // Prefixes in search order, e.g. ":/res/skydeck/".
    std::vector<CString> SearchOrder() const;

    // Text of a string id; FALSE when no table has it.
    BOOL LoadString(UINT id, CString& text) const;
    // Full resource path of the first registered file with this path under its prefix, empty if none.
    CString FindFile(const char* relativePath) const;

    struct Duplicate {
        UINT id;
        CString winner;  // prefix whose text is used
        CString other;   // prefix whose text is hidden
    };
    // Every id found in more than one table.
    std::vector<Duplicate> DuplicateStringIds() const;
    // Lines of the string tables that do not parse ("prefix:line: reason").
    std::vector<CString> StringTableErrors() const;

private:
    CResourceRegistry();
    void AddPrefix(const CString& prefix, bool asProgram);
    struct Table;
    const Table& TableOf(const CString& prefix) const;

    mutable std::mutex m_mutex;
    CString m_program;
    std::vector<CString> m_libraries;
    mutable std::vector<std::pair<CString, std::shared_ptr<Table>>> m_tables;
};

#define FW_RESOURCES_CAT2(a, b) a##b
#define FW_RESOURCES_CAT(a, b) FW_RESOURCES_CAT2(a, b)
// Registers a library's resources when the library is loaded: write once in one of its .cpp files.
#define AFX_REGISTER_RESOURCES(libraryName)                                                     \
    namespace {                                                                                 \
    const bool FW_RESOURCES_CAT(fw_resourcesRegistration_, __COUNTER__) =                       \
        (CResourceRegistry::Instance().RegisterLibrary(libraryName), true);                    \
    }

BOOL LoadString(UINT id, CString& text);
// The text of a string id; empty when no table has it.
CString AfxLoadString(UINT id);
// text with %1 replaced by arg (%2 by arg2)
void AfxFormatString1(CString& out, UINT id, LPCSTR arg);
void AfxFormatString2(CString& out, UINT id, LPCSTR arg1, LPCSTR arg2);
