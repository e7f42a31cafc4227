// The program's application object: starts the program (splash window, registry key, recent files, the
// image-document template, the main frame, the command line, the frame placement), owns the commands that
// open images (open, open as a chosen format, unsigned FITS, recent files, paste as a new image, close
// all) and the help and home-page commands, keeps the pseudo file names off the recent-file list and runs
// the program's idle work.
#pragma once

#include <memory>
#include <vector>

#include "App.h"
#include "ReadParam.h"

class CCcdExposure;
class CDlgSplash;
class CVelImage;
class CDocTemplate;
class CDocument;
class CMainFrame;

class CVelimgApp : public CWinApp {
public:
    CVelimgApp();
    ~CVelimgApp() override;

    // The document template (resource 1101) and its document string.
    enum : UINT { IDR_MAINFRAME = 1100, IDR_IMAGETYPE = 1101 };
    static constexpr int kRecentFiles = 10;
    static constexpr const char* kRegistryKey = "Kestrone\\Orbivane\\1.0";

    BOOL InitInstance() override;
    int ExitInstance() override;
    BOOL OnIdle(LONG count) override;
    // Nothing whose path holds "TWAIN:", "CLIPBOARD:" or "CCD:" enters the list.
    void AddToRecentFileList(LPCSTR path) override;

    // The documents of the first template, and the first of them whose path name equals path (letter
    // case ignored).
    int GetDocumentCount();
    CDocument* FindDocument(const CString& path);
    CDocTemplate* GetImageTemplate();

    // The main frame start-up makes (tests make one of their own kind).
    virtual CMainFrame* CreateMainFrame();

    // The read parameters with which the next file opened by name is read.
    CReadParam m_readParam;
    // The splash window while start-up runs.
    CDlgSplash* m_pSplash = nullptr;
    // Start-up may leave the splash window out (tests).
    BOOL m_bAllowSplash = TRUE;

    // ---- the command line, one argument at a time
    // The splash window shows unless the first argument is "/Q" (letter case ignored).
    static BOOL WantsSplash(const std::vector<CString>& args);
    // The path an argument names: a switch loses its first character; a name that matches files (wildcards
    // allowed) becomes the folder of the argument followed by the first match.
    static CString ArgumentPath(const CString& argument, BOOL* isSwitch);
    // Opens each argument's file; FALSE when one cannot be opened.
    BOOL ProcessArguments(const std::vector<CString>& args);

    // ---- camera frames (VelimgAppCcd.cpp)
    // One frame of the controller: 1 when it was saved quietly or a document was made. dark may be null.
    // The header cards, the dark subtraction and the levels are applied to light itself.
    static int OnCcdImage(const CCcdExposure* exposure, CVelImage* light, CVelImage* dark);
    // Appends the frame's FITS header cards; a centred read-out window is written into exposure.
    static void SetCcdFitsHeader(CVelImage* light, CCcdExposure* exposure);
    // light - dark (never below 0), then automatic levels per plane.
    static void ApplyDarkAndLevel(CVelImage* light, CVelImage* dark);
    // An auto-save target that exists: renamed (name and path change), asked about or overwritten by the
    // stored choice. FALSE: the frame is not saved under path.
    static BOOL CheckAutoSaveOverwrite(const CCcdExposure* exposure, const CString& folder, CString& name,
                                       CString& path);

    // ---- commands
    afx_msg void OnFileOpen();
    afx_msg void OnFileOpenAs();
    afx_msg void OnFileOpenUnsignedFits();
    afx_msg void OnOpenRecentFile(UINT id);
    afx_msg void OnPasteAsNew();
    afx_msg void OnCloseAll();
    afx_msg void OnHomePage();
    afx_msg void OnAppAbout();
    // The exit command: the main window's close request, as its close box gives it (posted, so the menu
    // that chose the command is gone before the window closes).
    afx_msg void OnAppExit();
    afx_msg void OnHelp();
    afx_msg LRESULT OnCommandHelp(WPARAM wParam, LPARAM lParam);
    // The printer-setup dialog of the image windows (command 22993).
    afx_msg void OnFilePrinterSetup();

    // The printer for the image windows' printing: the application's printer defaults, then a DC for
    // asking on that printer (VelimgAppPrint.cpp).
    BOOL CreatePrinterDC(CDC& dc) override;

    // Opens every file of a list from the open dialog: "folder\0name\0...\0\0"; type < 0 takes each file's
    // type from its name, otherwise that type for every file.
    void OpenChosenFiles(const char* list, int type);
    // An open document with this path: its window is activated and TRUE returned.
    BOOL ActivateOpenDocument(const CString& path);

protected:
    DECLARE_MESSAGE_MAP()

private:
    void DestroySplash();
};

// The program's run: start-up, the event loop until the main window is gone, then ExitInstance. The exit
// status: 1 when start-up failed, else ExitInstance's.
int RunVelimgApp(CVelimgApp& app);

// The application object of the running program (null when another application object runs).
CVelimgApp* GetVelimgApp();
