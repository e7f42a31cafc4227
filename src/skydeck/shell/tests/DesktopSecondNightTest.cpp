// The next night: what one run of the program stored, found by the next run started as the observer starts it
// (a process of its own on a desktop of its own, on the settings file the first run wrote), through the keys
// and menus the observer uses, the questions before device actions answered as they come up. Skipped, saying
// why, where the desktop cannot be started.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRect>
#include <QScreen>
#include <QString>
#include <QStringList>

#include <optional>
#include <string>

#include "DesktopFixture.h"
#include "SavedFrameCheck.h"

namespace {

using namespace desktop_test;

class SecondNight : public OnADesktop {
protected:
    void SetUp() override
    {
        OnADesktop::SetUp();
        if (IsSkipped()) return;
        // Frames saved without a question into a folder of the test's (what 自動保存設定 stores).
        ASSERT_TRUE(QDir().mkpath(home.filePath(QStringLiteral("config/Kestrone/Orbivane"))));
        ASSERT_TRUE(QDir().mkpath(Frames()));
        QFile ini(SettingsFile());
        ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
        ini.write(QStringLiteral("[DlgExposureAutoSave]\nAutoGenerating=1\nAutoSave=1\nQuietMode=1\nOverwrite=0\n"
                                 "FormatStr=f$(F)\nDigits=3\nStartNum=1\nPath=%1\n")
                      .arg(Frames())
                      .toUtf8());
    }
    QString SettingsFile() const { return home.filePath(QStringLiteral("config/Kestrone/Orbivane/1.0.ini")); }
    QString Frames() const { return home.filePath(QStringLiteral("frames")); }
    // A value of the settings file as the program left it; empty when it is not there.
    QString Setting(const QString& section, const QString& name) const
    {
        QFile ini(SettingsFile());
        if (!ini.open(QIODevice::ReadOnly)) return QString();
        bool inSection = false;
        for (const QString& raw : QString::fromUtf8(ini.readAll()).split('\n')) {
            const QString line = raw.trimmed();
            if (line.startsWith('[')) inSection = line == '[' + section + ']';
            else if (inSection && line.section('=', 0, 0) == name) return line.section('=', 1);
        }
        return QString();
    }
    QStringList SavedFrames() const
    {
        return QDir(Frames()).entryList({QStringLiteral("*.fts"), QStringLiteral("*.fit"), QStringLiteral("*.fits")},
                                        QDir::Files, QDir::Name);
    }

    // The program started as the observer starts it; its boxes wait for an answer. Back once its main window
    // and the chart have come up.
    void Start(const char* what)
    {
        dog.Step(std::string(what) + ": the program starts");
        desktop.Launch(program.process, home.path(), true);
        ASSERT_TRUE(WaitFor([&] {
            const std::optional<QString> main = desktop.MainWindow();
            return main && desktop.Rect(*main).width() > 600 && desktop.Window(QString::fromUtf8("星図ｳｨﾝﾄﾞｳ"));
        }, program.process)) << "the program ended before its windows came up";
    }
    // Closed by Alt+F4 on the main window, as the observer ends the night.
    void Quit()
    {
        dog.Step("the program ends after Alt+F4 on its main window");
        const std::optional<QString> main = desktop.MainWindow();
        ASSERT_TRUE(main);
        desktop.Activate(*main);
        ASSERT_TRUE(WaitActive(QStringLiteral("Orbivane")));
        desktop.Key("alt+F4");
        program.process.waitForFinished(-1);
        EXPECT_EQ(program.process.exitStatus(), QProcess::NormalExit) << "the program crashed";
    }
    bool WaitActive(const QString& title)
    {
        return WaitFor([&] { return desktop.Title(desktop.Active()) == title && desktop.ActiveHasKeys(); }, program.process);
    }
    bool WaitActive(const char* title) { return WaitActive(QString::fromUtf8(title)); }
    // A key that raises a question: the question comes up over `window` and is answered by Return (はい);
    // back once `window` has the keyboard again.
    void KeyWithQuestion(const char* key, const char* window)
    {
        const QString before = desktop.Active();
        desktop.Key(key);
        ASSERT_TRUE(WaitFor([&] { return desktop.Active() != before && desktop.Title(desktop.Active()) == "Orbivane"; },
                            program.process))
            << key << ": no question came up";
        desktop.Key("Return");
        ASSERT_TRUE(WaitActive(window)) << key << ": the question stayed";
    }
    // A combo's entry chosen from the keyboard: its letter, the first entry, then `down` entries below it.
    void Choose(const char* letter, int down)
    {
        desktop.Key(letter);
        desktop.Key("Home");
        for (int i = 0; i < down; ++i) desktop.Key("Down");
    }

    struct Devices {
        const char* name;
        bool mount;
        bool guideChipAndAo;
    };
    // 設定 > 機器の接続・設定 (Ctrl+E): 撮像用 "SBIG STｼﾘｰｽﾞ ｲﾒｰｼﾞﾝｸﾞCCD" on USB1, and as asked the guide chip with
    // the AO-7 (一括接続) and the simulated mount; 閉じる.
    void Connect(const Devices& devices)
    {
        dog.Step(std::string(devices.name) + ": the device dialog connects");
        desktop.Key("ctrl+e");
        const char* dialog = "機器の接続・設定";
        ASSERT_TRUE(WaitActive(dialog));
        Choose("alt+m", 1);
        if (devices.guideChipAndAo) {
            Choose("alt+s", 1);
            desktop.Key("alt+w");  // SBIG AO-7を使用
            ASSERT_NO_FATAL_FAILURE(KeyWithQuestion("alt+u", dialog));
        } else {
            ASSERT_NO_FATAL_FAILURE(KeyWithQuestion("alt+i", dialog));
        }
        if (devices.mount) {
            Choose("alt+v", 0);  // the simulator, the list's first driver
            ASSERT_NO_FATAL_FAILURE(KeyWithQuestion("alt+t", dialog));
        }
        desktop.Key("Escape");  // 閉じる
        if (devices.mount) {
            // The mount's hand pad comes up; the observer goes back to the main window.
            ASSERT_TRUE(WaitActive("望遠鏡ﾊﾝﾄﾞﾊﾟｯﾄﾞ")) << "the hand pad did not come up";
            desktop.Activate(*desktop.MainWindow());
        }
        ASSERT_TRUE(WaitActive("Orbivane")) << "the device dialog stayed";
    }
    // 設定 > ﾌｨﾙﾀ設定, then `steps` in it, then OK; back once the dialog has gone.
    void FilterDialog(const std::function<void()>& steps)
    {
        dog.Step("設定 > ﾌｨﾙﾀ設定");
        for (const char* key : {"alt+s", "f"}) desktop.Key(key);
        ASSERT_TRUE(WaitActive("ﾌｨﾙﾀ設定"));
        steps();
        desktop.Key("Return");
        ASSERT_TRUE(WaitActive("Orbivane")) << "the filter dialog stayed";
    }
    // ｶﾒﾗ > 撮像 (Ctrl+T): one frame of 0.2 s, 撮像(&E); the name of the file it was saved as.
    QString TakeFrame()
    {
        dog.Step("one frame from the exposure window");
        const QStringList before = SavedFrames();
        desktop.Key("ctrl+t");
        if (!WaitActive("撮像")) return QString();
        // (a field reached by its label's letter has its text selected: what is typed replaces it)
        desktop.Key("alt+t");
        desktop.Run(QStringLiteral("xdotool"), {QStringLiteral("type"), QStringLiteral("0.2")});
        for (const char* key : {"alt+n", "1", "alt+e"}) desktop.Key(key);
        QString saved;
        WaitFor([&] {
            for (const QString& name : SavedFrames())
                if (!before.contains(name)) saved = name;
            return !saved.isEmpty();
        }, program.process);
        desktop.Key("alt+c");  // 閉じる
        if (!WaitActive("Orbivane")) return QString();
        return saved;
    }
    std::string Filter(const QString& frame) const
    {
        const SavedFrameCards cards = ReadSavedFrameCards(QDir(Frames()).filePath(frame).toStdString());
        EXPECT_TRUE(cards.readable) << frame.toStdString();
        for (const auto& [key, value] : cards.values)
            if (key.rfind("FILTER", 0) == 0) return key + "=" + value;
        return "no FILTER card";
    }

    Owned program;
};

// The wheel set up on one night (ｶﾒﾗ > ﾌｨﾙﾀ設定: SBIG CFW-8A, its first two filters named) is the camera's on
// the next, however the devices are connected: its filter dialog shows the wheel with its names, its OK keeps
// the wheel, and the frames before and after name the filter.
TEST_F(SecondNight, TheWheelSetUpOnTheFirstNightIsKeptOnTheNext)
{
    Start("the first night");
    ASSERT_NO_FATAL_FAILURE(Connect({"the first night", false, false}));
    ASSERT_NO_FATAL_FAILURE(FilterDialog([&] {
        Choose("alt+w", 2);  // SBIG CFW-8A
        for (const char* name : {"Halpha", "OIII"}) {
            // ﾌｨﾙﾀｰn: its name, over the built-in one
            desktop.Key("Tab");
            desktop.Key("ctrl+a");
            desktop.Run(QStringLiteral("xdotool"), {QStringLiteral("type"), QString::fromLatin1(name)});
            desktop.Key("Tab");
            desktop.Key("Tab");
        }
    }));
    ASSERT_EQ(Setting(QStringLiteral("FilterWheel"), QStringLiteral("Main_WheelType")).toStdString(), "3");
    ASSERT_NO_FATAL_FAILURE(Quit());

    for (const Devices& devices : {Devices{"the imaging chip alone", false, false}, Devices{"with the mount", true, false},
                                   Devices{"with the guide chip and the AO-7", false, true}}) {
        SCOPED_TRACE(devices.name);
        ASSERT_NO_FATAL_FAILURE(Start(devices.name));
        ASSERT_NO_FATAL_FAILURE(Connect(devices));
        const QString first = TakeFrame();
        ASSERT_FALSE(first.isEmpty()) << "no frame was saved";
        EXPECT_EQ(Filter(first), "FILTER01=Halpha");
        // The dialog's OK as it opened: what it showed is what it stores.
        ASSERT_NO_FATAL_FAILURE(FilterDialog([] {}));
        EXPECT_EQ(Setting(QStringLiteral("FilterWheel"), QStringLiteral("Main_WheelType")).toStdString(), "3")
            << "the filter dialog did not show the stored wheel";
        EXPECT_EQ(Setting(QStringLiteral("FilterWheel"), QStringLiteral("CFW8\\Main_Filter1")).toStdString(), "Halpha");
        const QString second = TakeFrame();
        ASSERT_FALSE(second.isEmpty()) << "no frame was saved after the filter dialog";
        EXPECT_EQ(Filter(second), "FILTER01=Halpha");
        ASSERT_NO_FATAL_FAILURE(Quit());
    }
}

// The focus window on the next night: it opens where the exposure window was left (a window wider than its
// own), on the screen and at least at the size its controls need, and its exposure time is the one left in
// it, even when the program ended with the window open.
TEST_F(SecondNight, TheFocusWindowOpensWholeWithTheExposureLeftInIt)
{
    const QString focus = QString::fromUtf8("ﾌｫｰｶｽ");
    Start("the first night");
    ASSERT_NO_FATAL_FAILURE(Connect({"the first night", false, false}));
    // The exposure window made wider than the focus window will be, then closed.
    dog.Step("the exposure window resized and closed");
    desktop.Key("ctrl+t");
    ASSERT_TRUE(WaitActive("撮像"));
    desktop.Run(QStringLiteral("xdotool"), {QStringLiteral("windowsize"), QStringLiteral("--sync"),
                                            QString::number(desktop.Active().toULongLong(nullptr, 0)),
                                            QStringLiteral("791"), QStringLiteral("359")});
    desktop.Key("alt+c");
    ASSERT_TRUE(WaitActive("Orbivane"));
    dog.Step("the focus window: 露出 0.5 s typed, the program ended with the window open");
    desktop.Key("ctrl+u");
    ASSERT_TRUE(WaitActive(focus));
    // Clicked into 露出 (a fixed distance from the window's right edge, which its column keeps), the text
    // chosen and typed over. (The keys typed at once after the window opens do not reach it yet.)
    const QRect opened = desktop.Rect(desktop.Active());
    desktop.Run(QStringLiteral("xdotool"), {QStringLiteral("mousemove"), QString::number(opened.right() - 113),
                                            QString::number(opened.top() + 72), QStringLiteral("click"), QStringLiteral("1")});
    for (const char* key : {"End", "shift+Home"}) desktop.Key(key);
    desktop.Run(QStringLiteral("xdotool"), {QStringLiteral("type"), QStringLiteral("0.5")});
    desktop.Key("Tab");
    ASSERT_NO_FATAL_FAILURE(Quit());
    EXPECT_EQ(Setting(QStringLiteral("DlgCcdFocus"), QStringLiteral("Time_Main")).toDouble(), 0.5);
    EXPECT_EQ(Setting(QStringLiteral("DlgExposure"), QStringLiteral("Position")).section(',', 2, 2), "791");

    ASSERT_NO_FATAL_FAILURE(Start("the next night"));
    ASSERT_NO_FATAL_FAILURE(Connect({"the next night", false, false}));
    dog.Step("the focus window opens");
    desktop.Key("ctrl+u");
    ASSERT_TRUE(WaitActive(focus));
    const QRect window = desktop.Rect(desktop.Active());
    EXPECT_GE(window.width(), 791) << "the exposure window's width";
    EXPECT_GE(window.height(), 506) << "the height its controls need";
    EXPECT_TRUE(QRect(0, 0, 1600, 1000).contains(window)) << "off the screen";
    desktop.Key("Escape");  // 閉じる
    ASSERT_TRUE(WaitActive("Orbivane"));
    ASSERT_NO_FATAL_FAILURE(Quit());
    EXPECT_EQ(Setting(QStringLiteral("DlgCcdFocus"), QStringLiteral("Time_Main")).toDouble(), 0.5)
        << "the exposure time did not come back";
}

}  // namespace
