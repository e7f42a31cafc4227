// The gallery program run as tools/test runs it.
#include <gtest/gtest.h>

#include <algorithm>

#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QStringList>
#include <QTemporaryDir>

namespace {

struct CheckRun {
    int exitCode = -1;
    QStringList faults;  // the check's lines about the class asked for, sorted
    QString end;         // how a run that did not finish ended, and the last it said
};

// What tools/test asks of the gallery for the data it reads (SKYDECK_SHARE_DIR, else the build's share): the
// pictures of the converted chart and site data where they are there, so that the main window shows the chart
// and the sites as with the converted data.
QStringList DataArguments()
{
    const QByteArray set = qgetenv("SKYDECK_SHARE_DIR");
    const QString share = !set.isEmpty() ? QString::fromLocal8Bit(set)
                                         : QFileInfo(QStringLiteral(GALLERY_PROGRAM)).absolutePath() +
                                               QStringLiteral("/../share/skydeck");
    QStringList arguments;
    if (QFileInfo(share + QStringLiteral("/chart")).isDir()) arguments << QStringLiteral("--chart-data");
    if (QFileInfo::exists(share + QStringLiteral("/site/zones.png"))) arguments << QStringLiteral("--site-data");
    return arguments;
}

// Runs the gallery's check into folder, as tools/test does for the data there is, and keeps what it says of the
// windows of class className.
CheckRun RunCheck(const QStringList& arguments, const QString& folder, const QString& className)
{
    QProcess gallery;
    gallery.setProcessChannelMode(QProcess::MergedChannels);
    gallery.start(QStringLiteral(GALLERY_PROGRAM),
                  QStringList{QStringLiteral("--check")} + DataArguments() + arguments + QStringList{folder});
    CheckRun run;
    if (!gallery.waitForFinished(-1) || gallery.exitStatus() != QProcess::NormalExit) {
        const QStringList said = QString::fromUtf8(gallery.readAll()).split(QLatin1Char('\n'));
        run.end = gallery.errorString() + QStringLiteral(" (exit code %1); the last it said:\n").arg(gallery.exitCode()) +
                  said.mid(std::max<qsizetype>(0, said.size() - 20)).join(QLatin1Char('\n'));
        return run;
    }
    run.exitCode = gallery.exitCode();
    const QString prefix = QStringLiteral("gallery: ") + className + QStringLiteral(" (");
    for (const QString& line : QString::fromUtf8(gallery.readAll()).split(QLatin1Char('\n')))
        if (line.startsWith(prefix)) run.faults << line;
    run.faults.sort();
    return run;
}

}  // namespace

// The main window drawn alone (--only) and drawn after every other window of the gallery: the same pictures in
// every look and the same verdict, whatever the windows before it kept (settings, files, the program's icon,
// the frame's first native window), with the data the build has (run it with SKYDECK_SHARE_DIR at the other).
TEST(GalleryRun, TheMainWindowIsDrawnAndJudgedAloneAsAfterEveryOtherWindow)
{
    QTemporaryDir scratch;
    ASSERT_TRUE(scratch.isValid());
    // Both runs draw into one folder (its name shows in the file dialogs' pictures), kept apart after each.
    const QString folder = scratch.path() + QStringLiteral("/pictures");
    const QString className = QStringLiteral("CMainFrame");
    const CheckRun whole = RunCheck({}, folder, className);
    ASSERT_NE(whole.exitCode, -1) << "the gallery did not finish: " << whole.end.toStdString();
    ASSERT_TRUE(QDir().rename(folder, scratch.path() + QStringLiteral("/whole")));
    const CheckRun alone = RunCheck({QStringLiteral("--only"), className}, folder, className);
    ASSERT_NE(alone.exitCode, -1) << "the gallery did not finish: " << alone.end.toStdString();
    EXPECT_EQ(alone.faults.join(QLatin1Char('\n')).toStdString(), whole.faults.join(QLatin1Char('\n')).toStdString())
        << "the verdict alone, then after the others";
    const QStringList pictures =
        QDir(folder + QStringLiteral("/shell")).entryList({QStringLiteral("1100_CMainFrame*.png")}, QDir::Files, QDir::Name);
    EXPECT_EQ(pictures.size(), 3) << "the ordinary look and the two night styles";
    for (const QString& name : pictures) {
        const QImage drawnAlone(folder + QStringLiteral("/shell/") + name);
        const QImage drawnAfter(scratch.path() + QStringLiteral("/whole/shell/") + name);
        ASSERT_FALSE(drawnAlone.isNull()) << name.toStdString();
        EXPECT_TRUE(drawnAlone == drawnAfter) << name.toStdString() << " differs";
    }
}

// Every registered window's letters typed as an observer types them (Alt, then the letter): each letter of a label
// or a group puts the caret in the control it names, the next one of the tab order (GalleryLetters.h). The run
// names each letter that misses, with both controls.
TEST(GalleryRun, EveryLetterOfALabelOrGroupReachesTheControlItNames)
{
    QTemporaryDir scratch;
    ASSERT_TRUE(scratch.isValid());
    QProcess gallery;
    gallery.setProcessChannelMode(QProcess::MergedChannels);
    gallery.start(QStringLiteral(GALLERY_PROGRAM), {QStringLiteral("--letters"), scratch.path()});
    ASSERT_TRUE(gallery.waitForFinished(-1) && gallery.exitStatus() == QProcess::NormalExit);
    const QString said = QString::fromUtf8(gallery.readAll());
    QStringList misses;
    for (const QString& line : said.split(QLatin1Char('\n')))
        if (line.contains(QStringLiteral(", letters): "))) misses << line;
    EXPECT_EQ(gallery.exitCode(), 0) << misses.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(misses.isEmpty());
    // The walk reached the windows and typed their letters.
    const QRegularExpressionMatch walked = QRegularExpression(QStringLiteral("(\\d+) letters typed in (\\d+) windows")).match(said);
    ASSERT_TRUE(walked.hasMatch()) << said.toStdString();
    EXPECT_GT(walked.captured(1).toInt(), 0);
    EXPECT_GT(walked.captured(2).toInt(), 0);
}
