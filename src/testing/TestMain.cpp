// The main of every test program: a QApplication on the offscreen platform, with the settings and data
// folders pointed at fresh temporary folders so no test sees the user's files or another test's.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTemporaryDir>
#include <cstdlib>
#include <memory>

int main(int argc, char** argv)
{
    if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    auto home = std::make_unique<QTemporaryDir>();
    if (!home->isValid()) return 2;
    const QByteArray config = (home->path() + "/config").toUtf8();
    const QByteArray data = (home->path() + "/data").toUtf8();
    setenv("XDG_CONFIG_HOME", config.constData(), 1);
    setenv("XDG_DATA_HOME", data.constData(), 1);

    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
