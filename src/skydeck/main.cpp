// The program: the application object starts it; the event loop runs until the main frame's window is gone.
#include <QApplication>

#include "VelimgApp.h"

int main(int argc, char** argv)
{
    QApplication qtApp(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Orbivane"));
    QApplication::setOrganizationName(QStringLiteral("Kestrone"));
    QApplication::setQuitOnLastWindowClosed(false);

    CVelimgApp app;
    return RunVelimgApp(app);
}
