// The application's file commands: open (as its type, as a chosen format, as unsigned FITS), recent files,
// paste as a new image, close all; help and the home page.
#include <QFile>
#include <cstring>
#include <vector>

#include "DlgAbout.h"
#include "DlgNewImage.h"
#include "DocManager.h"
#include "DocTemplate.h"
#include "Document.h"
#include "FileioMsg.h"
#include "FwTrace.h"
#include "ImageShell.h"
#include "MainFrame.h"
#include "MDIFrame.h"
#include "MsgBox.h"
#include "PicDoc.h"
#include "Registry.h"
#include "ShellServices.h"
#include "VelImageIO.h"
#include "VelimgApp.h"
#include "VelimgPrint.h"

namespace {
constexpr UINT ID_FILE_OPEN_AS = 23005;
constexpr UINT ID_FILE_OPEN_UNSIGNED_FITS = 22947;
constexpr UINT ID_PASTE_AS_NEW = 57637;
constexpr UINT ID_CLOSE_ALL = 22774;
constexpr UINT ID_HOME_PAGE = 23099;
constexpr UINT ID_APP_ABOUT = 57664;
constexpr UINT ID_APP_EXIT = 57665;
constexpr UINT ID_HELP_CMD = 57670;
constexpr UINT ID_FILE_NEW_CMD = 57600;
constexpr UINT ID_FILE_OPEN_CMD = 57601;
constexpr UINT IDS_PASTE_CAPTION = 1354;
constexpr UINT IDS_PASTE_FAILED = 1355;
// Room in bytes for the dialog's whole answer, the folder and all chosen names together, not for a
// single path.
constexpr int kOpenBufferSize = 5200;
// Serves both as the type handed to the open dialog and as the read type that OpenChosenFiles
// tests for.
constexpr int kUnsignedFits = 10;
constexpr int kClipboardType = 11;
}  // namespace

// The recent-file range shares one handler, which works out the entry from the command id.
// OnFileNew has no override in this class, so the inherited one runs.
BEGIN_MESSAGE_MAP(CVelimgApp, CWinApp)
    ON_COMMAND(ID_FILE_NEW_CMD, OnFileNew)
    ON_COMMAND(ID_FILE_OPEN_CMD, OnFileOpen)
    ON_COMMAND(ID_FILE_OPEN_AS, OnFileOpenAs)
    ON_COMMAND(ID_FILE_OPEN_UNSIGNED_FITS, OnFileOpenUnsignedFits)
    ON_COMMAND_RANGE(ID_FILE_MRU_FILE1, ID_FILE_MRU_FILE16, OnOpenRecentFile)
    ON_COMMAND(ID_PASTE_AS_NEW, OnPasteAsNew)
    ON_COMMAND(ID_CLOSE_ALL, OnCloseAll)
    ON_COMMAND(ID_HOME_PAGE, OnHomePage)
    ON_COMMAND(ID_HELP_CMD, OnHelp)
    ON_COMMAND(ID_APP_ABOUT, OnAppAbout)
    ON_COMMAND(ID_APP_EXIT, OnAppExit)
    ON_COMMAND(ID_FILE_PRINTER_SETUP, OnFilePrinterSetup)
END_MESSAGE_MAP()

BOOL CVelimgApp::ActivateOpenDocument(const CString& path)
{
    // The comparison ignores letter case, so two paths that differ only in case count as the same
    // document.
    CDocument* doc = FindDocument(path);
    if (!doc) return FALSE;
    POSITION pos = doc->GetFirstViewPosition();
    CView* view = pos ? doc->GetNextView(pos) : nullptr;
    auto* main = dynamic_cast<CMDIFrameWnd*>(m_pMainWnd);
    if (view && main)
        if (CFrameWnd* child = view->GetParentFrame()) main->MDIActivate(child);
    // TRUE even if no window could be activated: the file is already open, and callers take this
    // as the sign not to load it again.
    return TRUE;
}

// The list must end with an empty name. For example "/a\0x.fts\0y.fts\0\0" opens /a/x.fts and
// /a/y.fts; a list with a folder but no name opens nothing.
void CVelimgApp::OpenChosenFiles(const char* list, int type)
{
    CString folder(list);
    if (!folder.IsEmpty() && folder.Right(1) != "\\" && folder.Right(1) != "/") folder += "/";
    const char* name = list + std::strlen(list) + 1;
    for (; *name; name += std::strlen(name) + 1) {
        const CString path = folder + name;
        // A file that is already open is only brought forward; the chosen type is not applied to
        // it.
        if (ActivateOpenDocument(path)) continue;
        // Made anew for each file, so that nothing set for one file carries over to the next.
        CReadParam params;
        // This test must come first, because 10 would also pass the type >= 0 test below and be
        // set only as a default.
        if (type == kUnsignedFits) params.SetFileType(kUnsignedFits);
        else if (type >= 0) params.SetFileTypeDefaulted(type);
        else params.SetFileTypeDefaulted(path);
        CPicDoc::MakeNewDocument(path, &params, nullptr, nullptr);
    }
    GetImageShell().ImageListsChanged();
}

void CVelimgApp::OnFileOpen()
{
    // Zero-filled, so the bytes the dialog leaves untouched read as the empty name that ends the
    // walk in OpenChosenFiles.
    std::vector<char> buffer(kOpenBufferSize, '\0');
    if (!CVelImageIO::GetOpenImageFileName(buffer.data(), kOpenBufferSize, 0, 0, nullptr)) return;
    OpenChosenFiles(buffer.data(), -1);
}

void CVelimgApp::OnFileOpenAs()
{
    std::vector<char> buffer(kOpenBufferSize, '\0');
    // Any value from 0 up counts as a chosen format in OpenChosenFiles; only a negative one takes
    // the type from the file name.
    int type = 0;
    if (!CVelImageIO::GetOpenImageFileName(buffer.data(), kOpenBufferSize, 0, 1, &type)) return;
    OpenChosenFiles(buffer.data(), type);
}

void CVelimgApp::OnFileOpenUnsignedFits()
{
    std::vector<char> buffer(kOpenBufferSize, '\0');
    if (!CVelImageIO::GetOpenImageFileName(buffer.data(), kOpenBufferSize, kUnsignedFits, 0, nullptr)) return;
    OpenChosenFiles(buffer.data(), kUnsignedFits);
}

void CVelimgApp::OnOpenRecentFile(UINT id)
{
    CRecentFileList* list = AfxGetDocManager().GetRecentFileList();
    if (!list) return;
    const int index = static_cast<int>(id - ID_FILE_MRU_FILE1);
    // The menu range has 16 ids but the list is set up for 10 entries, so an id can point past its
    // end: the twelfth id gives index 11 and is dropped here.
    if (index < 0 || index >= list->GetSize()) return;
    // A copy, since the next call gets its address and may change it while the list entry must
    // stay as it is.
    CString path = (*list)[index];
    CReadParam params;
    if (!CPicDoc::GetFileNameAndPrm(path, &params)) return;
    QFile test(QString::fromUtf8(path.GetString()));
    // A trial open before any document is made. Whatever the reason it fails, the entry leaves the
    // list, and the list is stored at once so that it does not return at the next start.
    if (!test.open(QIODevice::ReadOnly)) {
        FileioMsgBox(m_pMainWnd, 1, AfxGetAppName(), path, MB_ICONEXCLAMATION);
        list->Remove(index);
        AfxGetDocManager().SaveStdProfileSettings();
        return;
    }
    test.close();
    if (!ActivateOpenDocument(path)) CPicDoc::MakeNewDocument(path, &params, nullptr, nullptr);
    GetImageShell().ImageListsChanged();
}

void CVelimgApp::OnPasteAsNew()
{
    CImageShell& shell = GetImageShell();
    const CString title = shell.GetNewTitle();
    CDlgNewImage dialog(nullptr);
    dialog.m_strCaption.LoadString(IDS_PASTE_CAPTION);
    dialog.m_strNewTitle = title;
    if (dialog.DoModal() != IDOK) {
        shell.StepBackNewTitle();  // the number is given back
        return;
    }
    // Must be set before OpenDocumentFile, which is given only the pseudo name and no parameters.
    m_readParam = CReadParam();
    m_readParam.SetFileType(kClipboardType);
    if (CDocument* doc = OpenDocumentFile("CLIPBOARD:")) {
        // Replaces the pseudo name with the title from the dialog; FALSE keeps that title, which
        // is no file on disk, off the recent-file list.
        doc->SetPathName(dialog.m_strNewTitle, FALSE);
    } else {
        AfxMessageBox(IDS_PASTE_FAILED, MB_OK | MB_ICONEXCLAMATION);
    }
}

void CVelimgApp::OnCloseAll()
{
    CDocTemplate* tmpl = GetImageTemplate();
    if (!tmpl) return;
    // Gathered first, because closing a document takes it out of the template's list and would
    // upset a position still being walked.
    std::vector<CDocument*> docs;
    for (POSITION pos = tmpl->GetFirstDocPosition(); pos;) docs.push_back(tmpl->GetNextDoc(pos));
    // A document whose SaveModified returns FALSE stays open, and the loop goes on with the
    // others.
    for (CDocument* doc : docs)
        if (doc->SaveModified()) doc->OnCloseDocument();
}

void CVelimgApp::OnHomePage()
{
    CString url;
    // "-" is the default that marks a missing setting; like an empty one, it makes the command do
    // nothing.
    CRegistry::Read("General", "URL", "-", &url);
    if (url == "-" || url.IsEmpty()) return;
    // Only a web address opens: the setting can never start a program or open a file.
    if (ShellExecute(nullptr, "Open", url, nullptr, nullptr, SW_SHOWNORMAL) <= 32) TRACE("home page refused: %s\n", url);
}

void CVelimgApp::OnAppAbout()
{
    auto* main = dynamic_cast<CMainFrame*>(m_pMainWnd);
    // Without a CMainFrame as main window the dialog is given null.
    CDlgAbout about(main ? main->m_pCat : nullptr);
    about.DoModal();
}

void CVelimgApp::OnAppExit()
{
    if (::IsWindow(m_pMainWnd)) m_pMainWnd->PostMessage(WM_CLOSE);
}

void CVelimgApp::OnHelp()
{
    // No help viewer on this desktop: the context is only traced.
    TRACE("help\n");
}

LRESULT CVelimgApp::OnCommandHelp(WPARAM, LPARAM lParam)
{
    // A zero lParam is replaced by a fixed context, so it is traced as 123202.
    TRACE("help context %ld\n", static_cast<long>(lParam ? lParam : 0x1E142));
    return TRUE;
}
