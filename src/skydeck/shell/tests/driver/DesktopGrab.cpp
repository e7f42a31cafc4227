// A part of the X screen as the observer sees it, saved as a PNG: desktop_grab X Y WIDTH HEIGHT FILE. The
// desktop tests see the program's windows through it, window manager and all, as they stand on the screen.
#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>
#include <cstdlib>

int main(int argc, char** argv)
{
    if (argc != 6) return 2;
    QGuiApplication app(argc, argv);
    QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen) return 1;
    const QPixmap part = screen->grabWindow(0, std::atoi(argv[1]), std::atoi(argv[2]), std::atoi(argv[3]), std::atoi(argv[4]));
    return !part.isNull() && part.save(QString::fromLocal8Bit(argv[5]), "PNG") ? 0 : 1;
}
