// The child side of the start-up benchmarks: a fresh process that starts the program offscreen and prints
// "ready" at its first idle pass (with an image file, once the image's window is open), then ends at once:
// the program's own end (settings written back, the controller stopped) is not part of the start, and the
// settings the next start reads stay as the parent made them.
#pragma once

#include <QApplication>
#include <QTimer>
#include <cstdio>
#include <cstdlib>

#include "DocManager.h"
#include "MsgBox.h"
#include "VelimgApp.h"

namespace benchstart {

class CStartApp : public CVelimgApp {
public:
    explicit CStartApp(bool waitForImage) : m_bWaitForImage(waitForImage) {}
    BOOL OnIdle(LONG count) override
    {
        const BOOL more = CVelimgApp::OnIdle(count);
        if (!m_bWaitForImage || AfxGetDocManager().GetOpenDocumentCount() > 0) {
            std::printf("ready\n");
            std::fflush(stdout);
            std::_Exit(0);
        }
        return more;
    }

private:
    bool m_bWaitForImage;
};

// Starts the program with the image file `path` on its command line (none when null); returns only when
// the start fails (1) or never gets ready within two minutes (2), so the parent never waits for ever.
inline int RunStartChild(int argc, char** argv, const char* path)
{
    QApplication qapp(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Orbivane"));
    AfxSetMessageBoxResponder([](const AfxMessageBoxCall& call) {
        std::fprintf(stderr, "message box: %s\n", call.text.GetString());
        return IDOK;
    });
    CStartApp app(path != nullptr);
    if (!path) app.m_bAllowSplash = FALSE;  // the settings runs time the start without the splash
    if (path) app.SetCommandLine({CString(path)});
    else app.SetCommandLine({});
    if (!app.InitInstance()) return 1;
    QTimer::singleShot(120000, qApp, [] { QCoreApplication::exit(2); });
    QApplication::exec();
    return 2;
}

}  // namespace benchstart
