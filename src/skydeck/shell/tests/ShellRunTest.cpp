// The program's whole run in a process of its own: start with an image, close by the close box or by the
// exit command, end with status 0 and the settings of the close stored.
#include <gtest/gtest.h>

#include <QProcess>
#include <QProcessEnvironment>
#include <QSettings>
#include <QTemporaryDir>

#include "VelImage.h"
#include "VelImageIO.h"

namespace {

TEST(ShellRun, EveryWayOfClosingEndsTheProcessCleanlyAndStoresTheSettings)
{
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    const QString image = home.filePath(QStringLiteral("sky.fts"));
    {
        CVelImage sky(-32, 64, 48, 1, 1.0, 0.0, 0, nullptr, nullptr);
        sky.SetOrgBitsPixel(16);
        sky.SetOrgFileFormat("FITS");
        ASSERT_TRUE(CVelImageIO::WriteImageFile(&sky, image.toUtf8().constData(), 0));
    }
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral("config")));
    env.insert(QStringLiteral("XDG_DATA_HOME"), home.filePath(QStringLiteral("data")));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    const QString settingsFile = home.filePath(QStringLiteral("config/Kestrone/Orbivane/1.0.ini"));

    int run = 0;
    for (const char* how : {"close", "exit"}) {
        SCOPED_TRACE(how);
        ++run;
        QProcess program;
        program.setProcessEnvironment(env);
        program.start(QStringLiteral(SHELL_RUN_DRIVER), {QString::fromLatin1(how), image});
        ASSERT_TRUE(program.waitForFinished(120000)) << "the program did not end";
        EXPECT_EQ(program.exitStatus(), QProcess::NormalExit) << "the program crashed";
        EXPECT_EQ(program.exitCode(), 0) << program.readAllStandardError().toStdString();

        // The destroy step stored the shell's settings; the run count grows by one per orderly end.
        QSettings stored(settingsFile, QSettings::IniFormat);
        EXPECT_EQ(stored.value(QStringLiteral("General/SkydeckCount")).toInt(), run);
        EXPECT_FALSE(stored.value(QStringLiteral("General/FramePosition")).toString().isEmpty());
        EXPECT_EQ(stored.value(QStringLiteral("Color/Foreground")).toString(), QStringLiteral("16777215"));
        EXPECT_TRUE(stored.contains(QStringLiteral("BarCorVel/Visible")));
        EXPECT_TRUE(stored.contains(QStringLiteral("Telescope/GetPositionInterval")));
    }
}

}  // namespace
