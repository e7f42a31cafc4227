// The application object: one per program, created before the main window. Test programs create a
// minimal one.
#pragma once

#include "CmdTarget.h"
#include "FwString.h"
#include "WinTypes.h"

class CWnd;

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

    // The wait cursor, nested: shown from the first Begin to the matching last End.
    void BeginWaitCursor();
    void EndWaitCursor();
    void RestoreWaitCursor();

    CWnd* m_pMainWnd = nullptr;
    LPCSTR m_pszAppName = nullptr;

private:
    CString m_appName;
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
