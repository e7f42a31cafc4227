// The application object: one per program, created before the main window. Test programs create a
// minimal one.
#pragma once

#include <vector>

#include "CmdTarget.h"
#include "FwString.h"
#include "WinTypes.h"

class CCommandLineInfo;
class CDC;
class CDocTemplate;
class CDocument;
class CWnd;
struct AfxPrinterSettings;

class CWinApp : public CCmdTarget {
    DECLARE_DYNAMIC(CWinApp)
public:
    // appName is the title used by message boxes; null takes the executable's name.
    explicit CWinApp(LPCSTR appName = nullptr);
    ~CWinApp() override;
    CWinApp(const CWinApp&) = delete;
    CWinApp& operator=(const CWinApp&) = delete;

    virtual BOOL InitInstance();
    virtual int ExitInstance();
    // Idle work between events; return TRUE to be called again with count + 1.
    virtual BOOL OnIdle(LONG count);

    // ---- the profile (the framework's application profile; sections nest at "\\" and "/")
    // The company key the profile lies under; the profile's name is the application's name.
    void SetRegistryKey(LPCSTR key);
    CString GetProfileString(LPCSTR section, LPCSTR entry, LPCSTR defaultValue = nullptr);
    UINT GetProfileInt(LPCSTR section, LPCSTR entry, int defaultValue);
    BOOL WriteProfileString(LPCSTR section, LPCSTR entry, LPCSTR value);
    BOOL WriteProfileInt(LPCSTR section, LPCSTR entry, int value);
    // *data is allocated with new[] and the caller deletes it.
    BOOL GetProfileBinary(LPCSTR section, LPCSTR entry, BYTE** data, UINT* bytes);
    BOOL WriteProfileBinary(LPCSTR section, LPCSTR entry, const BYTE* data, UINT bytes);

    // ---- documents (the framework's document manager)
    // The manager owns the template from now on.
    void AddDocTemplate(CDocTemplate* tmpl);
    POSITION GetFirstDocTemplatePosition() const;
    CDocTemplate* GetNextDocTemplate(POSITION& pos) const;
    // A document open under the path is activated; null when the file could not be opened (reported).
    virtual CDocument* OpenDocumentFile(LPCSTR path);
    // A new untitled document of the first template.
    afx_msg void OnFileNew();
    // The framework's open dialog, then the chosen file.
    afx_msg void OnFileOpen();
    // The recent-file list with count entries (0: none), read from the profile.
    void LoadStdProfileSettings(UINT count = 4);
    // Every document path that enters the recent-file list passes here (SetPathName, opens).
    virtual void AddToRecentFileList(LPCSTR path);
    // The program's arguments (without the program's name) parsed into info.
    void ParseCommandLine(CCommandLineInfo& info);
    // Carries out the parsed command line; FALSE when it failed.
    BOOL ProcessShellCommand(CCommandLineInfo& info);
    // The arguments ParseCommandLine reads; by default those of the running program.
    void SetCommandLine(std::vector<CString> args) { m_args = std::move(args); m_argsSet = true; }
    std::vector<CString> GetCommandLineArgs() const;

    // Start-up calls of the desktop's shell: nothing to do here; they report success.
    BOOL Enable3dControls() { return TRUE; }
    void EnableShellOpen() {}
    void RegisterShellFileTypes(BOOL compatibility = FALSE) { (void)compatibility; }

    // ---- the application's printer (Print.h): the settings every print job, preview and printer dialog
    // starts from. FALSE when there is no printer to print on.
    BOOL GetPrinterDeviceDefaults(AfxPrinterSettings* settings);
    // A printer DC for asking (page size, resolution) on the application's printer; FALSE when none.
    virtual BOOL CreatePrinterDC(CDC& dc);
    // The printer and page settings the user chose become the application's.
    void SelectPrinter(const AfxPrinterSettings& settings, BOOL freeOld = TRUE);

    // The wait cursor, nested: shown from the first Begin to the matching last End.
    void BeginWaitCursor();
    void EndWaitCursor();
    void RestoreWaitCursor();

    CWnd* m_pMainWnd = nullptr;
    LPCSTR m_pszAppName = nullptr;

private:
    CString m_appName;
    std::vector<CString> m_args;
    bool m_argsSet = false;
};

CWinApp* AfxGetApp();
CWnd* AfxGetMainWnd();
LPCSTR AfxGetAppName();

// Shows the wait cursor for its lifetime.
class CWaitCursor {
public:
    CWaitCursor();
    ~CWaitCursor();
    CWaitCursor(const CWaitCursor&) = delete;
    CWaitCursor& operator=(const CWaitCursor&) = delete;
    void Restore();
};

// The wait cursor's nesting count (0 when not shown).
int AfxWaitCursorDepth();
// While one of the framework's modal boxes is open the normal cursor shows; these bracket such a box.
void AfxSuspendWaitCursor();
void AfxResumeWaitCursor();

// Loads the Japanese translation of Qt's own texts (qtbase_ja.qm) when installed; true when loaded.
// Idempotent; needs the application.
bool AfxLoadQtTranslation();
