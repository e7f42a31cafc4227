// The program: the application object starts it; the event loop runs until the main frame's window is gone.
#include <QApplication>

#include "VelimgApp.h"
#include "FwNumbers.h"
#include "ProgramName.h"

int main(int argc, char** argv)
{
    QApplication qtApp(argc, argv);
    FwUseUserLocale();  // numbers in files keep their point under every LANG
    QApplication::setApplicationName(QString::fromUtf8(kProgramName));
    QApplication::setOrganizationName(QStringLiteral("Kestrone"));
    QApplication::setQuitOnLastWindowClosed(false);

    CVelimgApp app;
    return RunVelimgApp(app);
}
