// The application's document side: its templates, "new" and "open" across them, the recent-file list
// and the command line. The application object forwards AddDocTemplate, OpenDocumentFile, OnFileNew,
// LoadStdProfileSettings, AddToRecentFileList, ParseCommandLine and ProcessShellCommand here.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "FwString.h"
#include "WinTypes.h"

class CAppProfile;
class CCmdUI;
class CDocTemplate;
class CDocument;

// The recent files, most recent first, kept in the profile section "Recent File List" as File1 .. FileN.
class CRecentFileList {
public:
    CRecentFileList(UINT start, LPCSTR section, LPCSTR entryFormat, int size);

    int GetSize() const { return static_cast<int>(m_files.size()); }
    int GetMaxSize() const { return m_nSize; }
    // The i-th file; empty past the end.
    CString operator[](int index) const;
    // Moves the path to the front (it appears once; compared as canonical paths).
    void Add(LPCSTR path);
    void Remove(int index);
    // The menu text of an entry: "&1 name" with the file name only.
    BOOL GetDisplayName(CString& name, int index) const;
    void ReadList(const CAppProfile& profile);
    void WriteList(CAppProfile& profile) const;

    UINT m_nStart;  // the command id of the first entry

private:
    CString m_section;
    CString m_entryFormat;
    int m_nSize;
    std::vector<CString> m_files;
};

class CCommandLineInfo {
public:
    enum { FileNew, FileOpen, FilePrint, FilePrintTo, FileDDE, AppRegister, AppUnregister, FileNothing = -1 } m_nShellCommand = FileNew;
    virtual ~CCommandLineInfo() = default;
    // One argument; flag: it began with '-' or '/' (which is removed); last: the final argument.
    virtual void ParseParam(LPCSTR param, BOOL flag, BOOL last);

    CString m_strFileName;
    CString m_strPrinterName;
    BOOL m_bShowSplash = TRUE;
    BOOL m_bRunEmbedded = FALSE;
    BOOL m_bRunAutomated = FALSE;
};

class CDocManager {
public:
    CDocManager() = default;
    ~CDocManager();
    CDocManager(const CDocManager&) = delete;
    CDocManager& operator=(const CDocManager&) = delete;

    // The manager owns the templates from now on.
    void AddDocTemplate(CDocTemplate* tmpl);
    POSITION GetFirstDocTemplatePosition() const;
    CDocTemplate* GetNextDocTemplate(POSITION& pos) const;
    // Deletes every template (and forgets them); the documents must be closed first.
    void RemoveAllTemplates();

    // The first template's new untitled document.
    CDocument* OnFileNew();
    // A document already open under the path is activated; otherwise the best template opens it. Null on
    // failure (reported by the template or the document).
    CDocument* OpenDocumentFile(LPCSTR path, BOOL visible = TRUE);
    BOOL SaveAllModified();
    void CloseAllDocuments(BOOL endSession);
    int GetOpenDocumentCount() const;

    // recent files: count 0 keeps no list
    void LoadStdProfileSettings(UINT maxRecentFiles = 4);
    void SaveStdProfileSettings();
    void AddToRecentFileList(LPCSTR path);
    // The list's own handling, without the hook (what the application's default does).
    void AddToRecentFileListDefault(LPCSTR path);
    CRecentFileList* GetRecentFileList() const { return m_recent.get(); }
    // Where AddToRecentFileList goes first (the application's virtual, once it has one); returning true
    // means handled.
    void SetRecentFileHook(std::function<bool(LPCSTR)> hook) { m_recentHook = std::move(hook); }
    // The update of the recent-file placeholder item: the texts of the entries, in order.
    std::vector<CString> RecentFileMenuTexts() const;
    // Command ID_FILE_MRU_FILE1 + n: opens that file; a file that cannot be opened leaves the list.
    BOOL OnOpenRecentFile(UINT id);

    // The program rewrites a "new document" request to "nothing" before this runs.
    BOOL ProcessShellCommand(CCommandLineInfo& info);

private:
    std::vector<CDocTemplate*> m_templates;
    std::unique_ptr<CRecentFileList> m_recent;
    std::function<bool(LPCSTR)> m_recentHook;
};

// The application's document manager.
CDocManager& AfxGetDocManager();

// Parses the arguments (without the program name) into info.
void AfxParseCommandLine(CCommandLineInfo& info, int argc, const char* const* argv);
