// The program: the application object starts it; the event loop runs until the main frame's window is gone.
#include <QApplication>
#include <QWidget>

#include "VelimgApp.h"
#include "Wnd.h"

int main(int argc, char** argv)
{
    QApplication qtApp(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Orbivane"));
    QApplication::setOrganizationName(QStringLiteral("Kestrone"));
    QApplication::setQuitOnLastWindowClosed(false);

    CVelimgApp app;
    if (!app.InitInstance()) {
        app.ExitInstance();
        return 1;
    }
    QWidget* frame = app.m_pMainWnd ? app.m_pMainWnd->GetWidget() : nullptr;
    if (!frame) return app.ExitInstance();
    QObject::connect(frame, &QObject::destroyed, &qtApp, &QCoreApplication::quit, Qt::QueuedConnection);
    const int result = QApplication::exec();
    app.m_pMainWnd = nullptr;
    const int exitCode = app.ExitInstance();
    return exitCode ? exitCode : result;
}
