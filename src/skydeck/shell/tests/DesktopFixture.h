// The program on a desktop of its own, for the tests that start it as the observer does: a virtual display
// with a real window manager, the program a process of its own on the X platform with its settings and data
// in the test's home, keys typed into the window that has the keyboard, windows found by their titles.
#pragma once

#include <gtest/gtest.h>

#include <QColor>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRect>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QStringList>
#include <QTemporaryDir>
#include <QThread>

#include <chrono>
#include <functional>
#include <optional>

#include "Watchdog.h"

namespace desktop_test {

// A process of this test's own, ended when the test ends.
class Owned {
public:
    ~Owned()
    {
        if (process.state() == QProcess::NotRunning) return;
        process.kill();
        process.waitForFinished(5000);
    }
    QProcess process;
};

// Waits until done() holds; false once the process it waits on has ended without it. A wait that never ends
// is ended by the test's watchdog, which names the step it was stuck at: how long the program takes follows
// the build and the machine's load, not a limit of the test's.
inline bool WaitFor(const std::function<bool()>& done, QProcess& on)
{
    for (;;) {
        if (done()) return true;
        // (the process's end is seen by a wait, there being no event loop here to see it)
        if (on.state() == QProcess::NotRunning || on.waitForFinished(0)) return done();
        QThread::msleep(100);
    }
}

class Desktop {
public:
    // What is missing or failed; empty when the desktop runs.
    QString Start(const QString& home)
    {
        for (const char* tool : {"Xvfb", "openbox", "xprop", "xwininfo", "xdotool"})
            if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty())
                return QString::fromLatin1("%1 is not installed (tools/packages.txt lists it)").arg(QString::fromLatin1(tool));
        // The display picks a free number and writes it on its standard output.
        m_display.process.start(QStringLiteral("Xvfb"), {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                                                         QStringLiteral("0"), QStringLiteral("1600x1000x24"),
                                                         QStringLiteral("-nolisten"), QStringLiteral("tcp")});
        QString number;
        WaitFor([&] {
            m_display.process.waitForReadyRead(100);
            number += QString::fromLatin1(m_display.process.readAllStandardOutput());
            return number.contains('\n');
        }, m_display.process);
        if (!number.contains('\n')) return QStringLiteral("the virtual display did not start");
        m_env = QProcessEnvironment::systemEnvironment();
        m_env.insert(QStringLiteral("DISPLAY"), QStringLiteral(":") + number.trimmed());
        m_env.insert(QStringLiteral("HOME"), home);
        m_wm.process.setProcessEnvironment(m_env);
        m_wm.process.setStandardOutputFile(QProcess::nullDevice());
        m_wm.process.setStandardErrorFile(QProcess::nullDevice());
        m_wm.process.start(QStringLiteral("openbox"), {});
        if (!WaitFor([&] { return Run(QStringLiteral("xprop"), {QStringLiteral("-root"), QStringLiteral("_NET_SUPPORTING_WM_CHECK")}).contains(QStringLiteral("window id")); }, m_wm.process))
            return QStringLiteral("the window manager did not start");
        return QString();
    }
    // The program started on this desktop, on the X platform, its settings and data in home. With
    // boxesWait its boxes wait for an answer as they do for the observer (in a test run one fails at once).
    void Launch(QProcess& program, const QString& home, bool boxesWait = false) const
    {
        QProcessEnvironment env = OnX();
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/config"));
        env.insert(QStringLiteral("XDG_DATA_HOME"), home + QStringLiteral("/data"));
        if (boxesWait) env.remove(QStringLiteral("SKYDECK_TEST"));
        program.setProcessEnvironment(env);
        program.setStandardOutputFile(QProcess::nullDevice());
        program.setStandardErrorFile(QProcess::nullDevice());
        program.start(QStringLiteral(SKYDECK_PROGRAM), {});
    }
    QString Run(const QString& tool, const QStringList& args) const
    {
        QProcess p;
        p.setProcessEnvironment(m_env);
        p.start(tool, args);
        p.waitForFinished(-1);  // (the tools end by themselves)
        return QString::fromUtf8(p.readAllStandardOutput());
    }
    // The program's windows from the bottom of the stack to its top, as the window manager stacks them.
    QStringList Stack() const
    {
        QStringList ids = Run(QStringLiteral("xprop"), {QStringLiteral("-root"), QStringLiteral("-notype"), QStringLiteral("_NET_CLIENT_LIST_STACKING")})
                              .section('#', 1)
                              .split(',', Qt::SkipEmptyParts);
        for (QString& id : ids) id = id.trimmed();
        return ids;
    }
    QString Title(const QString& id) const
    {
        return Run(QStringLiteral("xprop"), {QStringLiteral("-id"), id, QStringLiteral("-notype"), QStringLiteral("_NET_WM_NAME")})
            .section('"', 1, 1);
    }
    std::optional<QString> Window(const QString& title) const
    {
        for (const QString& id : Stack())
            if (Title(id) == title) return id;
        return std::nullopt;
    }
    int Height(const QString& id) const { return Stack().indexOf(id); }
    QRect Rect(const QString& id) const
    {
        const QString info = Run(QStringLiteral("xwininfo"), {QStringLiteral("-id"), id});
        auto field = [&](const char* name) {
            const QRegularExpression re(QString::fromLatin1(name) + QStringLiteral(":\\s*(-?\\d+)"));
            return re.match(info).captured(1).toInt();
        };
        return QRect(field("Absolute upper-left X"), field("Absolute upper-left Y"), field("Width"), field("Height"));
    }
    // One key, typed as the observer types it, into the window that has the keyboard.
    void Key(const char* key) const { Run(QStringLiteral("xdotool"), {QStringLiteral("key"), QString::fromLatin1(key)}); }
    void Activate(const QString& id) const
    {
        Run(QStringLiteral("xdotool"), {QStringLiteral("windowactivate"), QStringLiteral("--sync"), QString::number(id.toULongLong(nullptr, 0))});
    }
    // The screen's picture of a rectangle, as it stands now.
    QImage Grab(const QRect& r, const QString& file) const
    {
        QProcess p;
        p.setProcessEnvironment(OnX());
        p.start(QStringLiteral(DESKTOP_GRAB), {QString::number(r.x()), QString::number(r.y()), QString::number(r.width()),
                                               QString::number(r.height()), file});
        p.waitForFinished(-1);
        return QImage(file).convertToFormat(QImage::Format_RGB32);
    }
    // The main window: the largest of the program's windows of its name (the splash window bears it too,
    // and a box the program raises).
    std::optional<QString> MainWindow() const
    {
        std::optional<QString> largest;
        int area = 0;
        for (const QString& id : Stack())
            if (Title(id) == QStringLiteral("Orbivane")) {
                const QRect r = Rect(id);
                if (r.width() * r.height() > area) {
                    area = r.width() * r.height();
                    largest = id;
                }
            }
        return largest;
    }
    // Whether the window with the keyboard focus is the active one: the window manager has activated a
    // window before the X server gives it the keys, and a key typed between goes nowhere.
    bool ActiveHasKeys() const
    {
        const QString active = Active();
        const QString focus = Run(QStringLiteral("xdotool"), {QStringLiteral("getwindowfocus")}).trimmed();
        return !active.isEmpty() && active.toULongLong(nullptr, 0) == focus.toULongLong();
    }
    QString Active() const
    {
        return Run(QStringLiteral("xprop"), {QStringLiteral("-root"), QStringLiteral("-notype"), QStringLiteral("_NET_ACTIVE_WINDOW")})
            .section('#', 1)
            .trimmed();
    }

private:
    QProcessEnvironment OnX() const
    {
        QProcessEnvironment env = m_env;
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        return env;
    }
    Owned m_display, m_wm;
    QProcessEnvironment m_env;
};

// A test on a desktop of its own, in a home of its own; skipped, saying why, where the desktop cannot be
// started. A hang is reported with its step, well inside the test runner's limit.
class OnADesktop : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(home.isValid());
        dog.Step("the virtual display and its window manager start");
        if (const QString why = desktop.Start(home.path()); !why.isEmpty()) GTEST_SKIP() << why.toStdString();
    }
    Watchdog dog{std::chrono::seconds(270)};
    QTemporaryDir home;
    Desktop desktop;
};

}  // namespace desktop_test
