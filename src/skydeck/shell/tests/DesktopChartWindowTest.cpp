// The program on a desktop of its own: a virtual display with a real window manager, where the window
// manager, not the program, decides which window lies above which. Skipped, saying why, when the display
// or the window manager cannot be started.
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

#include "DesktopFixture.h"
#include "SysColors.h"

namespace {

using namespace desktop_test;

class DesktopChartWindow : public OnADesktop {};
class DesktopNightBoxes : public OnADesktop {};

// A first start floats the chart at the top left of the screen, above the main window, and it stays above
// it when the user clicks the main window; so it does at the next start, which brings the floating chart
// back where it was.
TEST_F(DesktopChartWindow, TheFloatingChartStaysAboveTheMainWindow)
{

    const QString chartTitle = QString::fromUtf8("星図ｳｨﾝﾄﾞｳ"), mainTitle = QStringLiteral("Orbivane");
    for (int start = 0; start < 2; ++start) {
        SCOPED_TRACE(start == 0 ? "first start" : "next start");
        Owned program;
        desktop.Launch(program.process, home.path());
        std::optional<QString> chart, main;
        dog.Step(start == 0 ? "first start: the program's windows come up" : "next start: the program's windows come up");
        ASSERT_TRUE(WaitFor([&] {
            chart = desktop.Window(chartTitle);
            main = desktop.Window(mainTitle);
            return chart && main;
        }, program.process)) << "the program ended before its windows came up";
        // The window manager has both; once the program has laid them out (a window may come up first and be
        // made anew, or take its place after, as slowly as the build runs), the chart lies above the main window
        // at the screen's top left, over the main window, and both stand still.
        dog.Step("the program lays out its windows: the chart above the main window at the screen's top left");
        QRect chartRect, mainRect;
        EXPECT_TRUE(WaitFor([&] {
            const std::optional<QString> chartWas = chart, mainWas = main;
            const QRect chartRectWas = chartRect, mainRectWas = mainRect;
            chart = desktop.Window(chartTitle);
            main = desktop.Window(mainTitle);
            if (!chart || !main) return false;
            chartRect = desktop.Rect(*chart);
            mainRect = desktop.Rect(*main);
            return desktop.Height(*chart) > desktop.Height(*main) && chartRect.left() <= 20 && chartRect.top() <= 40 &&
                   chartRect.intersects(mainRect) && chart == chartWas && main == mainWas &&
                   chartRect == chartRectWas && mainRect == mainRectWas;
        }, program.process)) << "the chart does not lie above the main window at the screen's top left";
        ASSERT_TRUE(chart && main) << "the program's windows went";

        // A click on the main window beside the chart makes it the active window; the chart stays above.
        const QPoint click(mainRect.right() - 40, mainRect.bottom() - 40);
        ASSERT_FALSE(chartRect.contains(click));
        desktop.Run(QStringLiteral("xdotool"), {QStringLiteral("mousemove"), QString::number(click.x()), QString::number(click.y()),
                                                QStringLiteral("click"), QStringLiteral("1")});
        dog.Step("the click makes the main window active");
        EXPECT_TRUE(WaitFor([&] { return desktop.Active() == *main; }, program.process))
            << "the click did not reach the main window";
        EXPECT_GT(desktop.Height(*chart), desktop.Height(*main)) << "the chart went below the main window";

        // Closed from its close box as the user closes it, so that the next start finds the layout.
        dog.Step("the program ends after Alt+F4");
        desktop.Run(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("alt+F4")});
        program.process.waitForFinished(-1);
        EXPECT_EQ(program.process.exitStatus(), QProcess::NormalExit) << "the program crashed";
    }
}

// A question box the program raises, once it has painted itself: its icon's blue shows (what the screen held
// there before, a window of the program in any look, has none of that blue; the icon's glyph has dozens of
// such pixels, a few could be a stray edge's).
bool Painted(const QImage& box)
{
    int blue = 0;
    for (int y = 0; y < box.height(); ++y)
        for (int x = 0; x < box.width(); ++x) {
            const QRgb c = box.pixel(x, y);
            if (qRed(c) < 60 && qGreen(c) < 60 && qBlue(c) > 150) ++blue;
        }
    return blue >= 5;
}

// The questions before a device action and before a dark, on a real desktop, after the night styles were
// switched through the settings menu with the keys, in the orders an observer switches them: each box comes
// up in the look in force, never in the ordinary look (a white box on the red screen at the telescope).
TEST_F(DesktopNightBoxes, TheQuestionsTakeTheLookInForceAfterSwitches)
{
    // The emulated imaging camera, which needs nothing attached; the questions before device actions stay on.
    ASSERT_TRUE(QDir().mkpath(home.filePath(QStringLiteral("config/Kestrone/Orbivane"))));
    QFile ini(home.filePath(QStringLiteral("config/Kestrone/Orbivane/1.0.ini")));
    ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
    ini.write("[CcdEmulation]\nEmulation=1\n");
    ini.close();

    Owned program;
    desktop.Launch(program.process, home.path(), true);
    const QString mainTitle = QStringLiteral("Orbivane");
    auto mainWindow = [&] { return desktop.MainWindow(); };
    dog.Step("the main window and the chart come up");
    ASSERT_TRUE(WaitFor([&] {
        const std::optional<QString> main = mainWindow();
        return main && desktop.Rect(*main).width() > 600 && desktop.Window(QString::fromUtf8("星図ｳｨﾝﾄﾞｳ"));
    }, program.process));

    auto activeTitle = [&] { return desktop.Title(desktop.Active()); };
    auto waitActive = [&](const QString& title) {
        return WaitFor([&] { return activeTitle() == title; }, program.process);
    };
    // The box a key raises, once painted: its face is the look's button face.
    auto faceOf = [](int scheme) {
        const COLORREF c = AfxNightSchemeColor(scheme, COLOR_BTNFACE);
        return QColor(GetRValue(c), GetGValue(c), GetBValue(c));
    };
    // The main window's status bar, its bottom rows, mostly of the face of the look in force (the ordinary
    // look: neither night face).
    int shownLook = -1;
    auto showsLook = [&](int look) {
        const std::optional<QString> main = mainWindow();
        if (!main) return false;
        const QRect r = desktop.Rect(*main);
        const QImage strip = desktop.Grab(QRect(r.left(), r.bottom() - 5, r.width(), 4), home.filePath(QStringLiteral("strip.png")));
        int face = 0;
        for (int y = 0; y < strip.height(); ++y)
            for (int x = 0; x < strip.width(); ++x) {
                const QColor c = strip.pixelColor(x, y);
                face += look >= 0 ? c == faceOf(look) : (c != faceOf(0) && c != faceOf(1));
            }
        return face * 2 > strip.width() * strip.height();
    };
    // 設定 > ﾅｲﾄﾋﾞｼﾞｮﾝ > ﾚｯﾄﾞｽﾀｲﾙ or ﾌﾞﾗｯｸｽﾀｲﾙ, typed key by key on the main window; the style in force
    // chosen again puts the ordinary look back. The next step waits until the main window shows the new look:
    // the program has then read the keys and closed its menus, whose closing gives the keyboard back to the
    // main window (on a loaded machine after the test's next activation, if the test went on at once).
    auto style = [&](const char* letter) {
        desktop.Activate(*mainWindow());
        ASSERT_TRUE(waitActive(mainTitle));
        for (const char* key : {"alt+s", "v", letter}) desktop.Key(key);
        const int chosen = letter[0] == 'r' ? 0 : 1;
        shownLook = shownLook == chosen ? -1 : chosen;
        ASSERT_TRUE(WaitFor([&] { return showsLook(shownLook); }, program.process)) << "the look did not change";
    };
    const QColor red = faceOf(0), black = faceOf(1);
    int shot = 0;
    // (then answered by `answer`, and gone)
    auto expectBox = [&](const char* key, const QColor& face, const char* what, const char* answer) {
        SCOPED_TRACE(what);
        const QStringList before = desktop.Stack();
        desktop.Key(key);
        std::optional<QString> box;
        ASSERT_TRUE(WaitFor([&] {
            const QString id = desktop.Active();
            if (before.contains(id) || desktop.Title(id) != mainTitle) return false;
            box = id;
            return true;
        }, program.process)) << "the box did not come up";
        const QRect r = desktop.Rect(*box);
        const QString file = home.filePath(QStringLiteral("box%1.png").arg(++shot));
        QImage picture;
        ASSERT_TRUE(WaitFor([&] { return Painted(picture = desktop.Grab(r, file)); }, program.process))
            << "the box was never painted";
        EXPECT_EQ(QColor(picture.pixel(3, 3)).name().toStdString(), face.name().toStdString())
            << "the box's face at its top left corner (" << file.toStdString() << ")";
        EXPECT_EQ(QColor(picture.pixel(picture.width() - 4, picture.height() - 4)).name().toStdString(), face.name().toStdString())
            << "the box's face at its bottom right corner (" << file.toStdString() << ")";
        desktop.Key(answer);
        ASSERT_TRUE(WaitFor([&] { return !desktop.Stack().contains(*box); }, program.process)) << "the box stayed";
    };

    dog.Step("ﾌﾞﾗｯｸｽﾀｲﾙ, then ﾚｯﾄﾞｽﾀｲﾙ");
    ASSERT_NO_FATAL_FAILURE(style("b"));
    ASSERT_NO_FATAL_FAILURE(style("r"));
    // 設定 > 機器の接続・設定: the emulated camera chosen in 撮像用 (the fifth of the list) and 接続(&I).
    dog.Step("the device dialog: the camera's connection question");
    desktop.Key("ctrl+e");
    ASSERT_TRUE(waitActive(QString::fromUtf8("機器の接続・設定")));
    desktop.Key("alt+m");
    for (int i = 0; i < 4; ++i) desktop.Key("Down");
    ASSERT_NO_FATAL_FAILURE(expectBox("alt+i", red, "メインCCDを接続します。 in ﾚｯﾄﾞｽﾀｲﾙ after ﾌﾞﾗｯｸｽﾀｲﾙ", "Return"));
    ASSERT_TRUE(waitActive(QString::fromUtf8("機器の接続・設定")));
    desktop.Key("Escape");
    // ｶﾒﾗ > 撮像, ﾌﾚｰﾑ ﾀﾞｰｸ, 撮像(&E): the question before a dark, cancelled.
    dog.Step("the exposure window: the question before a dark");
    ASSERT_TRUE(waitActive(mainTitle));
    desktop.Key("ctrl+t");
    const QString exposure = QString::fromUtf8("撮像");
    ASSERT_TRUE(waitActive(exposure));
    desktop.Key("alt+y");
    desktop.Key("Down");
    auto darkQuestion = [&](const QColor& face, const char* what) {
        const std::optional<QString> window = desktop.Window(exposure);
        ASSERT_TRUE(window) << "the exposure window went";
        desktop.Activate(*window);
        ASSERT_TRUE(waitActive(exposure));
        expectBox("alt+e", face, what, "Escape");
    };
    ASSERT_NO_FATAL_FAILURE(darkQuestion(red, "ﾀﾞｰｸﾌﾚｰﾑを撮像します。 in ﾚｯﾄﾞｽﾀｲﾙ after ﾌﾞﾗｯｸｽﾀｲﾙ"));
    // With the exposure window open: to black, and from black back to red through the ordinary look.
    dog.Step("the question before a dark after more switches");
    ASSERT_NO_FATAL_FAILURE(style("b"));
    ASSERT_NO_FATAL_FAILURE(darkQuestion(black, "ﾀﾞｰｸﾌﾚｰﾑを撮像します。 in ﾌﾞﾗｯｸｽﾀｲﾙ after ﾚｯﾄﾞｽﾀｲﾙ"));
    ASSERT_NO_FATAL_FAILURE(style("b"));
    ASSERT_NO_FATAL_FAILURE(style("r"));
    ASSERT_NO_FATAL_FAILURE(darkQuestion(red, "ﾀﾞｰｸﾌﾚｰﾑを撮像します。 in ﾚｯﾄﾞｽﾀｲﾙ after ﾌﾞﾗｯｸｽﾀｲﾙ and the ordinary look"));
    ASSERT_NO_FATAL_FAILURE(style("r"));
    ASSERT_NO_FATAL_FAILURE(style("b"));
    ASSERT_NO_FATAL_FAILURE(darkQuestion(black, "ﾀﾞｰｸﾌﾚｰﾑを撮像します。 in ﾌﾞﾗｯｸｽﾀｲﾙ after the ordinary look"));
    ASSERT_NO_FATAL_FAILURE(style("r"));
    ASSERT_NO_FATAL_FAILURE(darkQuestion(red, "ﾀﾞｰｸﾌﾚｰﾑを撮像します。 in ﾚｯﾄﾞｽﾀｲﾙ straight after ﾌﾞﾗｯｸｽﾀｲﾙ"));

    dog.Step("the program ends");
    program.process.kill();
    program.process.waitForFinished(-1);
}

}  // namespace
