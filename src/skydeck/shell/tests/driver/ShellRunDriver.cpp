// The program's run in a process of its own, offscreen: starts the application with one image file on the
// command line, and at its first idle pass closes the main window, either by the window's close request
// ("close", the close box) or by the exit command of the file menu ("exit"), then ends as the program does.
//   shell_run_driver close|exit IMAGE
// Exit status: the program's, or 3 when a message box came up, 4 when the image did not open, 5 when the
// window did not close in time, 2 for bad arguments.
#include <QApplication>
#include <QTimer>
#include <QWidget>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "FrameInternal.h"
#include "MDIFrame.h"
#include "MsgBox.h"
#include "VelimgApp.h"
#include "FwNumbers.h"

namespace {

constexpr UINT kExitCommand = 57665;
constexpr int kCloseLimitMs = 60000;

class CRunApp : public CVelimgApp {
public:
    explicit CRunApp(bool byCommand) : m_byCommand(byCommand) {}

    BOOL OnIdle(LONG count) override
    {
        const BOOL more = CVelimgApp::OnIdle(count);
        if (!m_asked && ::IsWindow(m_pMainWnd)) {
            m_asked = true;
            m_documents = GetDocumentCount();
            QTimer::singleShot(0, qApp, [this] { Close(); });
        }
        return more;
    }

    int m_documents = -1;

private:
    void Close()
    {
        auto* frame = ::IsWindow(m_pMainWnd) ? dynamic_cast<CFrameWnd*>(m_pMainWnd) : nullptr;
        if (!frame) return;
        if (m_byCommand) fw::RunFrameCommand(frame, kExitCommand, 0);  // as the menu item runs it
        else frame->GetWidget()->close();                               // as the close box asks
    }

    bool m_byCommand;
    bool m_asked = false;
};

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 3 || (std::strcmp(argv[1], "close") != 0 && std::strcmp(argv[1], "exit") != 0)) return 2;
    QApplication qtApp(argc, argv);
    FwUseUserLocale();  // numbers in files keep their point under every LANG
    QApplication::setApplicationName(QStringLiteral("Orbivane"));
    QApplication::setOrganizationName(QStringLiteral("Kestrone"));
    QApplication::setQuitOnLastWindowClosed(false);

    int boxes = 0;
    AfxSetMessageBoxResponder([&boxes](const AfxMessageBoxCall& call) {
        ++boxes;
        std::fprintf(stderr, "message box: %s\n", call.text.GetString());
        return IDOK;
    });
    QTimer::singleShot(kCloseLimitMs, qApp, [] {
        std::fprintf(stderr, "the main window did not close\n");
        std::_Exit(5);
    });

    CRunApp app(std::strcmp(argv[1], "exit") == 0);
    app.m_bAllowSplash = FALSE;
    app.SetCommandLine({CString(argv[2])});
    const int status = RunVelimgApp(app);
    if (boxes) return 3;
    if (app.m_documents != 1) return 4;
    return status;
}
