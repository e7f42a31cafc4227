#include "App.h"

#include <QApplication>
#include <QCursor>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QTranslator>

#include "FwCheck.h"
#include "Idle.h"
#include "MDIFrame.h"
#include "Keys.h"
#include "UiInbox.h"
#include "WndInternal.h"

IMPLEMENT_DYNAMIC(CWinApp, CCmdTarget)

namespace {
CWinApp* g_app = nullptr;
int g_waitDepth = 0;
int g_suspended = 0;  // modal boxes open while the wait cursor is shown
}  // namespace

CWinApp::CWinApp(LPCSTR appName)
{
    FW_CHECK(g_app == nullptr, "only one application object may exist");
    g_app = this;
    if (appName && *appName) {
        m_appName = appName;
    } else if (QCoreApplication::instance()) {
        m_appName = CString(QCoreApplication::applicationName().toUtf8().toStdString());
    }
    m_pszAppName = m_appName;
    if (QCoreApplication::instance()) {
        AfxInstallKeyFilter();
        AfxInstallIdleHook();
        AfxLoadQtTranslation();
    }
}

CWinApp::~CWinApp()
{
    if (g_app == this) g_app = nullptr;
}

BOOL CWinApp::InitInstance() { return TRUE; }
int CWinApp::ExitInstance() { return 0; }
BOOL CWinApp::OnIdle(LONG count)
{
    // The first pass of a burst brings the main frame's toolbars, status panes and dialog bars up to date.
    if (count == 0)
        if (auto* frame = dynamic_cast<CFrameWnd*>(m_pMainWnd); frame && ::IsWindow(frame)) frame->OnIdleUpdateCmdUI();
    return FALSE;
}

void CWinApp::BeginWaitCursor()
{
    FW_UI_ONLY("BeginWaitCursor");
    if (g_waitDepth++ == 0) QApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
}

void CWinApp::EndWaitCursor()
{
    FW_UI_ONLY("EndWaitCursor");
    if (g_waitDepth == 0) return;  // an unmatched End changes nothing
    if (--g_waitDepth == 0) QApplication::restoreOverrideCursor();
}

void CWinApp::RestoreWaitCursor()
{
    FW_UI_ONLY("RestoreWaitCursor");
    if (g_waitDepth > 0) QApplication::changeOverrideCursor(QCursor(Qt::WaitCursor));
}

CWinApp* AfxGetApp() { return g_app; }
CWnd* AfxGetMainWnd() { return g_app ? g_app->m_pMainWnd : nullptr; }

LPCSTR AfxGetAppName()
{
    if (g_app && g_app->m_pszAppName) return g_app->m_pszAppName;
    return "";
}

// The wait cursor belongs to the application; without an application object it still works.
namespace {
void BeginWait()
{
    if (CWinApp* app = AfxGetApp()) {
        app->BeginWaitCursor();
    } else if (g_waitDepth++ == 0) {
        QApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
    }
}
void EndWait()
{
    if (CWinApp* app = AfxGetApp()) {
        app->EndWaitCursor();
    } else if (g_waitDepth > 0 && --g_waitDepth == 0) {
        QApplication::restoreOverrideCursor();
    }
}
}  // namespace

CWaitCursor::CWaitCursor() { BeginWait(); }
CWaitCursor::~CWaitCursor() { EndWait(); }
void CWaitCursor::Restore()
{
    if (g_waitDepth > 0) QApplication::changeOverrideCursor(QCursor(Qt::WaitCursor));
}

int AfxWaitCursorDepth() { return g_waitDepth; }

void AfxSuspendWaitCursor()
{
    if (g_waitDepth > 0 && g_suspended++ == 0) QApplication::setOverrideCursor(QCursor(Qt::ArrowCursor));
}

void AfxResumeWaitCursor()
{
    if (g_suspended > 0 && --g_suspended == 0) QApplication::restoreOverrideCursor();
}

bool AfxLoadQtTranslation()
{
    static QTranslator* translator = nullptr;
    if (translator) return true;
    QCoreApplication* app = QCoreApplication::instance();
    if (!app) return false;
    auto* t = new QTranslator(app);
    if (!t->load(QStringLiteral("qtbase_ja"), QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        delete t;
        return false;
    }
    QCoreApplication::installTranslator(t);
    translator = t;
    return true;
}
