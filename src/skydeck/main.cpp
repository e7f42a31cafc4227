// The program. The shell grows here; for now a main window titled with the product name.
#include <QApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QMainWindow>
#include <QTranslator>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Orbivane"));
    QApplication::setOrganizationName(QStringLiteral("Kestrone"));

    QTranslator qtTranslator;
    if (qtTranslator.load(QLocale(QLocale::Japanese), QStringLiteral("qtbase"), QStringLiteral("_"),
                          QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        app.installTranslator(&qtTranslator);
    }

    QMainWindow frame;
    frame.setWindowTitle(QStringLiteral("Orbivane"));
    frame.resize(1024, 720);
    frame.show();
    return app.exec();
}
