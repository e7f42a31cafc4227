// The program's run: start-up, the event loop while the main window lives, the application's end.
#include <QApplication>
#include <QPointer>
#include <QWidget>

#include "VelimgApp.h"
#include "Wnd.h"

int RunVelimgApp(CVelimgApp& app)
{
    if (!app.InitInstance()) {
        app.ExitInstance();
        return 1;
    }
    QPointer<QWidget> frame = app.m_pMainWnd ? app.m_pMainWnd->GetWidget() : nullptr;
    int result = 0;
    if (frame) {
        QObject::connect(frame.data(), &QObject::destroyed, qApp, &QCoreApplication::quit, Qt::QueuedConnection);
        result = QApplication::exec();
    }
    app.m_pMainWnd = nullptr;
    const int exitCode = app.ExitInstance();
    return exitCode ? exitCode : result;
}
