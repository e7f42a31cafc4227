#include <gtest/gtest.h>

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMainWindow>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QSizeGrip>
#include <QTabBar>
#include <QToolBar>
#include <QVBoxLayout>
#include <QIcon>
#include <QPixmap>
#include <QWidget>
#include <QRegularExpression>
#include <QStyleHints>
#include <QTimerEvent>
#include <cmath>
#include <functional>
#include <memory>

#include "Dc.h"
#include "FwClock.h"
#include "Gallery.h"
#include "GalleryCheck.h"
#include "GdiObject.h"
#include "NightLooks.h"
#include "PathText.h"
#include "SysColors.h"

namespace {

QString Joined(const QStringList& faults) { return faults.join(QLatin1Char('\n')); }

template <class W>
W* Put(QWidget* parent, const QString& name, const QRect& at)
{
    auto* w = new W(parent);
    w->setObjectName(name);
    w->setGeometry(at);
    return w;
}

}  // namespace

TEST(GalleryCheck, FinishedWindowHasNoFaults)
{
    QWidget window;
    window.resize(300, 200);
    auto* group = Put<QGroupBox>(&window, "id10", {10, 10, 200, 100});
    group->setTitle("表示");
    Put<QCheckBox>(group, "id11", {10, 20, 150, 20})->setText("恒星");
    // A group box drawn around its siblings (a flat template) encloses them by design.
    Put<QPushButton>(&window, "id12", {20, 40, 80, 24})->setText("OK");
    Put<QLabel>(&window, "id13", {10, 120, 200, 20})->setText("ﾗﾍﾞﾙ");
    new QSizeGrip(&window);  // over the corner, as the file dialogs have it
    window.show();
    EXPECT_TRUE(AfxGalleryLayoutFaults(&window).isEmpty()) << Joined(AfxGalleryLayoutFaults(&window)).toStdString();
}

TEST(GalleryCheck, NamesEachFaultAndItsControl)
{
    struct Case {
        const char* what;
        std::function<void(QWidget*)> build;
        const char* expected;
    };
    const Case cases[] = {
        {"label too narrow", [](QWidget* w) { Put<QLabel>(w, "id20", {0, 0, 20, 20})->setText("ﾍﾙﾌﾟを表示します"); },
         "QLabel id20"},
        {"button text too wide",
         [](QWidget* w) { Put<QPushButton>(w, "id21", {0, 0, 30, 24})->setText("ｷｬﾝｾﾙ(&C)"); }, "QPushButton id21"},
        {"check box too low", [](QWidget* w) { Put<QCheckBox>(w, "id22", {0, 0, 150, 5})->setText("黄道"); },
         "px high"},
        {"cut by the window's edge", [](QWidget* w) { Put<QPushButton>(w, "id23", {250, 10, 80, 24})->setText("OK"); },
         "id23"},
        {"cut by its group",
         [](QWidget* w) {
             auto* group = Put<QGroupBox>(w, "id24", {0, 0, 100, 100});
             Put<QCheckBox>(group, "id25", {50, 10, 90, 20})->setText("A");
         },
         "QCheckBox id25"},
        {"siblings overlap",
         [](QWidget* w) {
             Put<QPushButton>(w, "id26", {0, 0, 80, 24})->setText("OK");
             Put<QPushButton>(w, "id27", {60, 10, 80, 24})->setText("No");
         },
         "overlaps"},
    };
    for (const Case& c : cases) {
        QWidget window;
        window.resize(300, 200);
        c.build(&window);
        window.show();
        const QString faults = Joined(AfxGalleryLayoutFaults(&window));
        EXPECT_TRUE(faults.contains(QString::fromUtf8(c.expected))) << c.what << ": " << faults.toStdString();
    }
}

TEST(GalleryCheck, ParkedControlsAndHiddenOnesAreNotSeen)
{
    QWidget window;
    window.resize(300, 200);
    Put<QPushButton>(&window, "id30", {-900, -500, 80, 24})->setText("OK");  // a layout with no room parks it
    auto* hidden = Put<QPushButton>(&window, "id31", {0, 0, 80, 24});
    hidden->setText("ｷｬﾝｾﾙ");
    hidden->hide();
    Put<QPushButton>(&window, "id32", {10, 10, 80, 24})->setText("OK");
    window.show();
    EXPECT_TRUE(AfxGalleryLayoutFaults(&window).isEmpty()) << Joined(AfxGalleryLayoutFaults(&window)).toStdString();
}

TEST(GalleryCheck, SamePictureComparesPixels)
{
    QImage a(8, 8, QImage::Format_RGB32);
    a.fill(Qt::black);
    QImage b = a.convertToFormat(QImage::Format_ARGB32);
    EXPECT_TRUE(AfxGallerySamePicture(a, b));
    b.setPixel(3, 3, qRgb(0x33, 0xDC, 0x33));
    EXPECT_FALSE(AfxGallerySamePicture(a, b));
    EXPECT_FALSE(AfxGallerySamePicture(a, a.scaled(9, 8)));
}

namespace {

QString ReadingFaults(QWidget& window)
{
    window.show();
    return Joined(AfxGalleryReadingFaults(&window, window.grab().toImage()));
}

// A button that paints the same face whatever its state, as an owner-drawn button that forgets the state.
class StatelessButton : public QPushButton {
public:
    using QPushButton::QPushButton;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.fillRect(rect(), QColor(0x10, 0x10, 0x10));
        p.setPen(QColor(0x33, 0xDC, 0x33));
        p.drawText(rect(), Qt::AlignCenter, text());
    }
};

}  // namespace

TEST(GalleryCheck, ContrastRatioFollowsRelativeLuminance)
{
    EXPECT_NEAR(AfxContrastRatio(qRgb(0, 0, 0), qRgb(255, 255, 255)), 21.0, 1e-9);
    EXPECT_NEAR(AfxContrastRatio(qRgb(0x33, 0xDC, 0x33), qRgb(0x33, 0xDC, 0x33)), 1.0, 1e-9);
    // #777777 on white is the guidelines' own example of just under 4.5:1.
    EXPECT_NEAR(AfxContrastRatio(qRgb(0x77, 0x77, 0x77), qRgb(255, 255, 255)), 4.48, 0.01);
}

TEST(GalleryCheck, FaintTextOrPictogramOnItsFaceIsSeen)
{
    QWidget window;
    window.resize(300, 120);
    QPalette dark = window.palette();
    dark.setColor(QPalette::Window, QColor(0x10, 0x10, 0x10));
    window.setPalette(dark);
    window.setAutoFillBackground(true);
    auto* faint = Put<QLabel>(&window, "id40", {10, 10, 200, 24});
    faint->setText("ｶﾒﾗ名 東西南北");
    QPalette navy = faint->palette();
    navy.setColor(QPalette::WindowText, QColor(0x1c, 0x24, 0x48));  // navy on near-black
    faint->setPalette(navy);
    auto* plain = Put<QLabel>(&window, "id41", {10, 50, 200, 24});
    plain->setText("ｶﾒﾗ名 東西南北");
    QPalette green = plain->palette();
    green.setColor(QPalette::WindowText, QColor(0x33, 0xDC, 0x33));
    plain->setPalette(green);
    const QString faults = ReadingFaults(window);
    EXPECT_TRUE(faults.contains("QLabel id40")) << faults.toStdString();
    EXPECT_FALSE(faults.contains("id41")) << faults.toStdString();
}

TEST(GalleryCheck, DisabledControlDrawnAsEnabledIsSeen)
{
    QWidget window;
    window.resize(300, 120);
    auto* stateless = new StatelessButton(QStringLiteral("削除"), &window);
    stateless->setObjectName("id50");
    stateless->setGeometry(10, 10, 80, 24);
    stateless->setEnabled(false);
    auto* ordinary = Put<QPushButton>(&window, "id51", {10, 50, 80, 24});
    ordinary->setText("実行");
    ordinary->setEnabled(false);
    const QString faults = ReadingFaults(window);
    EXPECT_TRUE(faults.contains("id50") && faults.contains("disabled exactly as enabled")) << faults.toStdString();
    EXPECT_FALSE(faults.contains("id51")) << faults.toStdString();
    EXPECT_FALSE(stateless->isEnabled());  // the check leaves the control as it found it
}

TEST(GalleryCheck, ListRowsAreSeen)
{
    auto makeList = [](QWidget* window, const char* name, int top) {
        auto* list = Put<QListWidget>(window, name, {10, top, 200, 10});
        for (int i = 0; i < 12; ++i) list->addItem(QStringLiteral("M%1").arg(i + 1));
        return list;
    };
    QWidget window;
    window.resize(300, 400);
    // A selection in the colours of an unselected row.
    auto* same = makeList(&window, "id60", 10);
    QPalette p = same->palette();
    for (QPalette::ColorGroup g : {QPalette::Active, QPalette::Inactive}) {
        p.setColor(g, QPalette::Highlight, p.color(g, QPalette::Base));
        p.setColor(g, QPalette::HighlightedText, p.color(g, QPalette::Text));
    }
    same->setPalette(p);
    // Black on dark grey.
    auto* dim = makeList(&window, "id61", 200);
    QPalette q = dim->palette();
    q.setColor(QPalette::Base, QColor(0x33, 0x33, 0x33));
    q.setColor(QPalette::Text, QColor(0, 0, 0));
    dim->setPalette(q);
    window.show();
    const int row = same->visualItemRect(same->item(0)).height();
    const int frame = same->height() - same->viewport()->height();
    same->resize(200, frame + row * 4 + row / 2);  // four rows and a half
    dim->resize(200, frame + row * 5);             // five whole rows
    same->setCurrentRow(1);
    dim->setCurrentRow(1);
    const QString faults = ReadingFaults(window);
    EXPECT_TRUE(faults.contains("QListWidget id60 at 10,10 200x" + QString::number(same->height()) +
                                ": the selected row hardly stands out"))
        << faults.toStdString();
    EXPECT_TRUE(faults.contains("id60") && faults.contains("bottom edge cuts row 4")) << faults.toStdString();
    EXPECT_TRUE(faults.contains("id61") && faults.contains("row 0 \"M1\"")) << faults.toStdString();
    EXPECT_FALSE(faults.contains(QRegularExpression("id61[^\n]*bottom edge"))) << faults.toStdString();
}

TEST(GalleryCheck, CaptionAwayFromItsColumnIsSeen)
{
    QWidget window;
    window.resize(500, 200);
    auto* list = Put<QListWidget>(&window, "id70", {10, 40, 480, 150});
    list->addItem(QStringLiteral("Alpha 100      2x2  9.0"));
    window.show();
    const QFontMetrics fm(list->font());
    const int column = fm.horizontalAdvance(QStringLiteral("Alpha 100      "));
    const int left = list->viewport()->mapTo(&window, list->visualItemRect(list->item(0)).topLeft()).x();
    auto* over = Put<QLabel>(&window, "id71", {left, 20, 40, 18});
    over->setText("ｶﾒﾗ名");
    over->setIndent(0);
    over->setMargin(0);
    auto* off = Put<QLabel>(&window, "id72", {left + column + 150, 20, 50, 18});
    off->setText("ﾋﾞﾆﾝｸﾞ");
    over->show();
    off->show();
    const QString faults = ReadingFaults(window);
    EXPECT_TRUE(faults.contains("QLabel id72") && faults.contains("nearest column")) << faults.toStdString();
    EXPECT_FALSE(faults.contains("id71")) << faults.toStdString();
}

TEST(GalleryCheck, ToolBarThatDoesNotFitItsDockIsSeen)
{
    for (const int width : {200, 1000}) {
        QMainWindow frame;
        frame.resize(width, 200);
        QToolBar* bar = frame.addToolBar(QStringLiteral("表示"));
        bar->setObjectName("id80");
        for (int i = 0; i < 12; ++i) bar->addAction(QStringLiteral("B%1").arg(i));
        frame.show();
        const QString faults = ReadingFaults(frame);
        EXPECT_EQ(faults.contains("does not fit its dock"), width == 200) << width << ": " << faults.toStdString();
    }
}

namespace {

// A control that writes its text itself, in the colours given, on a face of its own; through a memory
// surface made for it when offscreen is set, as a window drawing off-screen before it shows the picture.
class PaintedText : public QWidget {
public:
    PaintedText(QWidget* parent, QColor face, QColor ink, bool offscreen)
        : QWidget(parent), m_face(face), m_ink(ink), m_offscreen(offscreen)
    {
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        if (!m_offscreen) {
            p.fillRect(rect(), m_face);
            p.setPen(m_ink);
            p.drawText(rect(), Qt::AlignCenter, QStringLiteral("12 14 16"));
            return;
        }
        QImage surface(size(), QImage::Format_RGB32);
        surface.fill(m_face);
        CDC dc;
        dc.AttachImage(&surface);
        dc.SetBkMode(TRANSPARENT);
        dc.SetTextColor(RGB(m_ink.red(), m_ink.green(), m_ink.blue()));
        dc.TextOut(4, 4, "12 14 16");
        dc.DeleteDC();
        p.drawImage(0, 0, surface);
    }

private:
    QColor m_face, m_ink;
    bool m_offscreen;
};

// A window on the dark grey of the dark look, its texts in the ink given.
void DarkGround(QWidget& window, const QColor& ink)
{
    QPalette dark = window.palette();
    for (QPalette::ColorRole role : {QPalette::Window, QPalette::Base, QPalette::Button}) dark.setColor(role, QColor(0x33, 0x33, 0x33));
    for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText}) dark.setColor(role, ink);
    window.setPalette(dark);
    window.setAutoFillBackground(true);
}

}  // namespace

// Every control that shows text is read as it draws the text, against the face behind it: edits, boxes,
// group titles, tabs and text a window paints itself; the colours a window's design fixes are exempt.
TEST(GalleryCheck, EveryDrawnTextIsReadAgainstItsFace)
{
    QWidget window;
    window.resize(420, 360);
    DarkGround(window, QColor(0x2a, 0x32, 0x3c));  // the ink of a light ground on a dark one
    Put<QLineEdit>(&window, "id90", {10, 10, 150, 24})->setText("12.5");
    auto* box = Put<QComboBox>(&window, "id91", {10, 40, 150, 24});
    box->addItem(QStringLiteral("全天"));
    Put<QGroupBox>(&window, "id92", {10, 70, 180, 50})->setTitle(QStringLiteral("表示する天体"));
    auto* tabs = Put<QTabBar>(&window, "id93", {10, 130, 200, 30});
    tabs->addTab(QStringLiteral("恒星"));
    tabs->addTab(QStringLiteral("惑星"));
    auto* painted = new PaintedText(&window, QColor(0, 0, 128), QColor(0, 0, 0), false);  // black on navy
    painted->setObjectName("id94");
    painted->setGeometry(10, 170, 120, 24);
    auto* offscreen = new PaintedText(&window, QColor(0, 0, 128), QColor(0, 0, 0), true);
    offscreen->setObjectName("id95");
    offscreen->setGeometry(140, 170, 120, 24);
    auto* fixed = new PaintedText(&window, QColor(0, 0, 255), QColor(0, 0, 0), true);  // the day strip's own
    fixed->setObjectName("id96");
    fixed->setGeometry(270, 170, 120, 24);
    auto* legible = Put<QLineEdit>(&window, "id97", {10, 210, 150, 24});
    legible->setText("35.7");
    QPalette green = legible->palette();
    green.setColor(QPalette::Text, QColor(0x33, 0xDC, 0x33));
    legible->setPalette(green);
    const QString faults = ReadingFaults(window);
    for (const char* faint : {"QLineEdit id90", "QComboBox id91", "QGroupBox id92", "QTabBar id93", "id94", "id95"})
        EXPECT_TRUE(faults.contains(QLatin1String(faint))) << faint << "\n" << faults.toStdString();
    for (const char* read : {"id96", "id97"}) EXPECT_FALSE(faults.contains(QLatin1String(read))) << read << "\n" << faults.toStdString();
}

// Disabled text is dimmer than the same text enabled; drawn as brightly, it is a fault of its own.
TEST(GalleryCheck, DisabledTextIsDimmerThanEnabled)
{
    QWidget window;
    window.resize(300, 120);
    auto* same = Put<QLabel>(&window, "id100", {10, 10, 200, 24});
    same->setText(QStringLiteral("ﾋﾟｸｾﾙｻｲｽﾞ"));
    QPalette p = same->palette();
    p.setColor(QPalette::Disabled, QPalette::WindowText, p.color(QPalette::Active, QPalette::WindowText));
    same->setPalette(p);
    same->setEnabled(false);
    auto* grey = Put<QLabel>(&window, "id101", {10, 50, 200, 24});
    grey->setText(QStringLiteral("ﾁｯﾌﾟｻｲｽﾞ"));
    grey->setEnabled(false);
    const QString faults = ReadingFaults(window);
    EXPECT_TRUE(faults.contains("id100") && faults.contains("no dimmer than enabled")) << faults.toStdString();
    EXPECT_FALSE(faults.contains("id101")) << faults.toStdString();
    EXPECT_FALSE(same->isEnabled());
}

// An indicator shows its state: its mark stands out from its box, and the box does not outshine its text.
TEST(GalleryCheck, IndicatorsShowTheirState)
{
    QWidget window;
    window.resize(300, 160);
    DarkGround(window, QColor(0x33, 0xDC, 0x33));
    struct Case {
        const char* name;
        QColor fill, mark;
        const char* fault;  // null: none
    } cases[] = {{"id110", Qt::white, Qt::black, "outshines"},
                 {"id111", QColor(0xCF, 0xCF, 0xCF), QColor(0xC8, 0xC8, 0xC8), "hardly shows"},
                 {"id112", QColor(0xCF, 0xCF, 0xCF), QColor(0x10, 0x10, 0x10), nullptr}};
    int top = 10;
    for (const Case& c : cases) {
        auto* box = Put<QCheckBox>(&window, c.name, {10, top, 200, 24});
        box->setText(QStringLiteral("赤道座標"));
        QPalette own = box->palette();
        own.setColor(QPalette::Base, c.fill);
        own.setColor(QPalette::Text, c.mark);
        box->setPalette(own);
        top += 40;
    }
    const QString faults = ReadingFaults(window);
    for (const Case& c : cases) {
        const QRegularExpression line(QStringLiteral("%1[^\n]*%2").arg(c.name, c.fault ? c.fault : "indicator"));
        EXPECT_EQ(faults.contains(line), c.fault != nullptr) << c.name << "\n" << faults.toStdString();
    }
    EXPECT_FALSE(window.findChild<QCheckBox*>("id110")->isChecked());  // left as found
}

// A row or a closed box that names a file by its path shows the file name whole.
TEST(GalleryCheck, PathsShowTheirFileNameWhole)
{
    const QString path = QStringLiteral("/home/observer/Observations 2027/2027-01-20 M42 Orion Nebula/night/series/"
                                        "M42_Light_120s_001.fts");
    for (const bool shown : {false, true}) {
        QWidget window;
        window.resize(400, 200);
        auto* list = Put<QListWidget>(&window, "id120", {10, 10, 200, 120});
        list->addItem(path);
        auto* box = Put<QComboBox>(&window, "id121", {10, 140, 200, 24});
        box->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
        box->addItem(path);
        if (shown) {
            AfxShowPathRowsWhole(list);
            AfxShowPathChoiceWhole(box);
        }
        const QString faults = ReadingFaults(window);
        for (const char* control : {"QListWidget id120", "QComboBox id121"})
            EXPECT_EQ(faults.contains(QRegularExpression(QStringLiteral("%1[^\n]*M42_Light_120s_001.fts\" is not shown whole").arg(control))),
                      !shown)
                << control << " " << shown << "\n" << faults.toStdString();
    }
}

// A box that gets its first path keeps its width by the contents-length adjustment, which counts an icon's
// height: without icons the box keeps the height it had (and a window laid out on it its size); with an icon
// the box still holds it.
TEST(GalleryCheck, APathBoxKeepsItsHeightWhenItsFirstPathComes)
{
    const QString path = QStringLiteral("/home/observer/Observations/night/dark_120s.fts");
    for (bool icon : {false, true}) {
        SCOPED_TRACE(icon);
        QWidget window;
        auto* layout = new QVBoxLayout(&window);
        auto* box = new QComboBox(&window);
        layout->addWidget(box);
        AfxShowPathChoiceWhole(box);
        window.show();
        QApplication::processEvents();
        const QSize before = window.size();
        const int height = box->sizeHint().height();
        QPixmap mark(16, 16);
        mark.fill(Qt::red);
        if (icon)
            box->addItem(QIcon(mark), path);
        else
            box->addItem(path);
        QApplication::processEvents();
        EXPECT_EQ(box->sizeAdjustPolicy(), QComboBox::AdjustToMinimumContentsLengthWithIcon);
        if (icon) {
            EXPECT_GE(box->sizeHint().height(), box->iconSize().height() + 2);
            EXPECT_EQ(box->iconSize().height(), 16);
        } else {
            EXPECT_EQ(box->sizeHint().height(), height);
            EXPECT_EQ(window.size(), before);
        }
    }
}

TEST(GalleryCheck, PathsElideTheirFolderBeforeTheFileName)
{
    const QFontMetrics fm(QApplication::font());
    const QString name = QStringLiteral("M42_Light_120s_001.fts");
    const QString path = QStringLiteral("/home/observer/Observations/night/series/") + name;
    struct Case {
        QString text;
        int width;
        QString expectStart, expectEnd;
    } cases[] = {
        {path, fm.horizontalAdvance(path) + 4, path, path},                                      // fits: whole
        {path, fm.horizontalAdvance(name) + fm.horizontalAdvance(QStringLiteral("/home/o\u2026/series/")), "/home", "/" + name},
        {path, fm.horizontalAdvance(name) / 2, QString(), QString()},                              // the name alone elided
        {QStringLiteral("C:\\Data\\night\\") + name + QStringLiteral("<USF>"),
         fm.horizontalAdvance(name + QStringLiteral("<USF>")) + fm.horizontalAdvance(QStringLiteral("C:\\\u2026\\")) + 2, "C:",
         name + QStringLiteral("<USF>")},
    };
    for (const Case& c : cases) {
        const QString shown = AfxElidePath(c.text, fm, c.width);
        EXPECT_LE(fm.horizontalAdvance(shown), std::max(c.width, fm.horizontalAdvance(shown.left(1)))) << shown.toStdString();
        if (!c.expectStart.isEmpty()) EXPECT_TRUE(shown.startsWith(c.expectStart)) << shown.toStdString();
        if (!c.expectEnd.isEmpty()) EXPECT_TRUE(shown.endsWith(c.expectEnd)) << shown.toStdString();
        if (c.expectStart.isEmpty()) EXPECT_TRUE(shown.contains(QChar(0x2026))) << shown.toStdString();
    }
    EXPECT_TRUE(AfxIsFilePath(path));
    EXPECT_TRUE(AfxIsFilePath(QStringLiteral("D:/frames/a.fts")));
    EXPECT_FALSE(AfxIsFilePath(QStringLiteral("2027/01/20 21:30")));
}

namespace {

// A control that draws a curve and a mark with a DC's pen on a face of its own: on its window through the
// window's painter, or on a memory surface it then shows; when covered is set, the face is painted over them
// afterwards, as a window that clears what it drew.
class PaintedLines : public QWidget {
public:
    enum Kind { Plain, Covered, Frame, Filled, Dotted };
    PaintedLines(QWidget* parent, QColor face, QColor curve, QColor mark, bool offscreen, Kind kind = Plain)
        : QWidget(parent), m_face(face), m_curve(curve), m_mark(mark), m_offscreen(offscreen), m_covered(kind == Covered),
          m_frame(kind == Frame), m_filled(kind == Filled), m_dotted(kind == Dotted)
    {
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        QImage surface(size(), QImage::Format_RGB32);
        CDC dc;
        if (m_offscreen) {
            surface.fill(m_face);
            dc.AttachImage(&surface);
        } else {
            p.fillRect(rect(), m_face);
            dc.AttachPainter(&p, this);
        }
        const auto colour = [](const QColor& c) { return RGB(c.red(), c.green(), c.blue()); };
        if (m_curve.isValid() && m_frame) {  // a bevel all round the control's edge
            CPen pen(PS_SOLID, 1, colour(m_curve));
            CPen* old = dc.SelectObject(&pen);
            CGdiObject* oldBrush = dc.SelectStockObject(NULL_BRUSH);
            dc.Rectangle(0, 0, width(), height());
            dc.SelectObject(oldBrush);
            dc.SelectObject(old);
        } else if (m_curve.isValid()) {
            CPen pen(PS_SOLID, 1, colour(m_curve));
            CPen* old = dc.SelectObject(&pen);
            POINT curve[40];
            for (int i = 0; i < 40; ++i) curve[i] = {4 + 4 * i, 20 + static_cast<int>(10 * std::sin(i / 4.0))};
            dc.Polyline(curve, 40);
            if (m_dotted) {  // a filled dot of the curve's colour on every point of it, as the guide history draws
                CBrush dot(colour(m_curve));
                CBrush* oldBrush = dc.SelectObject(&dot);
                for (const POINT& at : curve) dc.Ellipse(at.x - 3, at.y - 3, at.x + 3, at.y + 3);
                dc.SelectObject(oldBrush);
            }
            dc.SelectObject(old);
        }
        if (m_mark.isValid()) {
            CPen pen(PS_SOLID, 1, colour(m_mark));
            CPen* old = dc.SelectObject(&pen);
            CBrush fill(colour(m_mark));
            CGdiObject* oldBrush = m_filled ? dc.SelectObject(&fill) : dc.SelectStockObject(NULL_BRUSH);
            dc.Rectangle(100, 4, 140, 36);
            if (m_filled) dc.Ellipse(60, 4, 92, 36);  // a filled disc edged in its own colour
            dc.SelectObject(static_cast<CBrush*>(oldBrush));
            dc.SelectObject(old);
        }
        dc.DeleteDC();
        if (m_offscreen) p.drawImage(0, 0, surface);
        if (m_covered) p.fillRect(rect(), m_face);
    }

private:
    QColor m_face, m_curve, m_mark;
    bool m_offscreen, m_covered, m_frame, m_filled, m_dotted;
};

// A window of a template's name, grey, with one control of the colour given over the share of it given.
void BrightWindow(QWidget& window, const char* name, QColor colour, double share)
{
    window.setObjectName(name);
    window.resize(200, 200);
    QPalette grey = window.palette();
    grey.setColor(QPalette::Window, QColor(0x33, 0x33, 0x33));
    window.setPalette(grey);
    window.setAutoFillBackground(true);
    auto* area = Put<QWidget>(&window, "id140", {0, 0, 200, static_cast<int>(200 * share)});
    QPalette own = area->palette();
    own.setColor(QPalette::Window, colour);
    area->setPalette(own);
    area->setAutoFillBackground(true);
}

}  // namespace

// Lines, curves and marks a window's code draws are read against the ground they lie on, on the window as on
// a memory surface it shows: a graph's daytime curve on a night ground is a fault, the same curve on white
// is not; a mark drawn in its ground's own colour is a fault of its own; what was painted over, a bevel along
// the control's edge and the edge of a filled shape in its own fill are not judged.
TEST(GalleryCheck, DrawnLinesAndMarksAreReadAgainstTheirGround)
{
    const QColor black(0x33, 0x33, 0x33), red(255, 0, 0), white(255, 255, 255);
    const QColor maroon(128, 0, 0), blue(0, 0, 255), yellow(255, 255, 0);
    using K = PaintedLines::Kind;
    struct Case {
        const char* name;
        QColor face, curve, mark;
        K kind;
        const char* fault;  // a part of the fault's line; null: none
    } cases[] = {
        {"id130", black, maroon, QColor(), K::Plain, "a line or curve (156 px) in #800000 at 1.15:1 contrast with its ground #333333"},
        {"id131", black, blue, QColor(), K::Plain, "in #0000ff at 1.47:1"},
        {"id132", red, maroon, QColor(), K::Plain, "in #800000 at 2.74:1"},
        {"id133", white, maroon, blue, K::Plain, nullptr},
        {"id134", black, yellow, QColor(0x99, 0x99, 0x99), K::Plain, nullptr},
        {"id135", red, QColor(), red, K::Plain, "a mark's outline (140 px) drawn in the colour of the ground it lies on, #ff0000"},
        {"id136", red, QColor(), QColor(0, 0, 0), K::Plain, nullptr},
        {"id137", black, maroon, red, K::Covered, nullptr},  // on the window only: a surface's picture is not seen
        {"id138", black, QColor(0x54, 0x54, 0x54), QColor(), K::Frame, nullptr},  // on the window only
        {"id139", white, QColor(), red, K::Filled, nullptr},
        {"id140", white, blue, QColor(), K::Dotted, nullptr},  // its own dots are not its ground
        {"id141", blue, blue, QColor(), K::Dotted, "drawn in the colour of the ground it lies on, #0000ff"},
    };
    for (const bool offscreen : {false, true}) {
        SCOPED_TRACE(offscreen ? "on a memory surface" : "on the window");
        QWidget window;
        window.resize(400, 560);
        int top = 0;
        for (const Case& c : cases) {
            if (offscreen && (c.kind == K::Covered || c.kind == K::Frame)) continue;
            auto* w = new PaintedLines(&window, c.face, c.curve, c.mark, offscreen, c.kind);
            w->setObjectName(c.name);
            w->setGeometry(10, top, 160, 40);
            top += 45;
        }
        const QString faults = ReadingFaults(window);
        for (const Case& c : cases) {
            if (c.fault)
                EXPECT_TRUE(faults.contains(QRegularExpression(QStringLiteral("id%1[^\n]*").arg(c.name + 2) +
                                                               QRegularExpression::escape(QString::fromUtf8(c.fault)))))
                    << c.name << "\n" << faults.toStdString();
            else
                EXPECT_FALSE(faults.contains(QLatin1String(c.name))) << c.name << "\n" << faults.toStdString();
        }
    }
}

// In a night style a window keeps its bright pixels to a small share of its picture; the colours the list
// fixes for a window (the date dialog's day strip) are not counted; the ordinary look has no such limit.
TEST(GalleryCheck, NightPicturesKeepTheirBrightAreasSmall)
{
    const QColor paper(0xF4, 0xF6, 0xF8), sky(0, 192, 255);
    struct Case {
        const char* window;
        QColor colour;
        double share;
        bool night;
        bool fault;
        const char* mark = nullptr;  // set on the bright area
    } cases[] = {
        {"Dlg10001", paper, 0.47, true, true},   {"Dlg10001", paper, 0.03, true, false},
        {"Dlg10001", paper, 0.47, false, false}, {"Dlg10001", sky, 0.47, true, true},
        {"Dlg11016", sky, 0.47, true, false},    {"Dlg11016", paper, 0.47, true, true},
        // The user's picture, paper or a spectrum, and a live camera picture, are content, not the window's UI.
        {"Dlg10001", paper, 0.47, true, false, kAfxGalleryContent},
        {"Dlg10001", paper, 0.47, true, false, kAfxGalleryLiveContent},
    };
    const int indices[] = {COLOR_BTNFACE, COLOR_WINDOW};
    const COLORREF night[] = {RGB(51, 51, 51), RGB(51, 51, 51)};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.window << " " << QColor(c.colour).name().toStdString() << " " << c.share
                                        << (c.night ? " at night" : " by day"));
        if (c.night) ASSERT_TRUE(SetSysColors(2, indices, night));
        QWidget window;
        BrightWindow(window, c.window, c.colour, c.share);
        if (c.mark) window.findChild<QWidget*>("id140")->setProperty(c.mark, true);
        const QString faults = ReadingFaults(window);
        AfxRestoreSysColors();
        EXPECT_EQ(faults.contains("of the night picture is bright (limit 5 %)"), c.fault) << faults.toStdString();
        if (c.fault) EXPECT_TRUE(faults.contains("most of it in QWidget id140")) << faults.toStdString();
    }
}

// A window that stood through a switch of the look is compared with the window made in that look: a control
// left in the old colours is named with its pixels; the same picture gives nothing; another size is one line.
TEST(GalleryCheck, AWindowThatStoodThroughASwitchIsComparedWithOneMadeAfterIt)
{
    QWidget window;
    window.resize(300, 120);
    Put<QPushButton>(&window, "id150", {10, 10, 80, 24})->setText("ｸﾘｱ");
    auto* help = Put<QPushButton>(&window, "id151", {100, 10, 80, 24});
    help->setText("ﾍﾙﾌﾟ");
    window.show();
    const QImage fresh = window.grab().toImage();
    EXPECT_TRUE(AfxGallerySwitchFaults(&window, fresh, fresh).isEmpty());
    QPalette old = help->palette();
    old.setColor(QPalette::Button, QColor(0x33, 0x33, 0x33));
    old.setColor(QPalette::ButtonText, QColor(0x99, 0x99, 0x99));
    help->setPalette(old);
    const QImage stale = window.grab().toImage();
    const QStringList faults = AfxGallerySwitchFaults(&window, stale, fresh);
    ASSERT_EQ(faults.size(), 1) << Joined(faults).toStdString();
    EXPECT_TRUE(faults[0].startsWith("QPushButton id151")) << faults[0].toStdString();
    EXPECT_TRUE(faults[0].contains(QRegularExpression("px at 100,10 80x24 show #[0-9a-f]{6} where the window made in the look shows #")))
        << faults[0].toStdString();
    const QStringList size = AfxGallerySwitchFaults(&window, stale, fresh.scaled(301, 120));
    ASSERT_EQ(size.size(), 1);
    EXPECT_TRUE(size[0].contains("300x120 after the switch, 301x120 when made in the look")) << size[0].toStdString();
}

// What a window marks as live content (a clock, a measured figure, a camera picture) differs between any two
// openings and is passed over, the mark holding for all inside the marked widget; a text that changed in an
// unmarked label is still reported.
TEST(GalleryCheck, LiveContentIsNotComparedThroughASwitch)
{
    QWidget window;
    window.resize(300, 120);
    auto* clock = Put<QLabel>(&window, "id1007", {10, 10, 120, 20});
    auto* picture = Put<QFrame>(&window, "id124", {10, 40, 120, 70});
    auto* peak = Put<QLabel>(picture, "id4103", {10, 10, 100, 20});
    auto* plain = Put<QLabel>(&window, "id1008", {150, 10, 120, 20});
    clock->setProperty(kAfxGalleryLiveContent, true);
    picture->setProperty(kAfxGalleryLiveContent, true);
    clock->setText("06h00m13.66s");
    peak->setText("64414.0");
    plain->setText("ﾃｽﾄ 1");
    window.show();
    const QImage fresh = window.grab().toImage();
    clock->setText("06h00m14.02s");
    peak->setText("61802.5");
    EXPECT_TRUE(AfxGallerySwitchFaults(&window, window.grab().toImage(), fresh).isEmpty());
    plain->setText("ﾃｽﾄ 2");
    const QStringList faults = AfxGallerySwitchFaults(&window, window.grab().toImage(), fresh);
    ASSERT_EQ(faults.size(), 1) << Joined(faults).toStdString();
    EXPECT_TRUE(faults[0].startsWith("QLabel id1008")) << faults[0].toStdString();
}

namespace {

// Delivers every timer that the widget and what it holds have running, as the event loop would once each is
// due: the caret's blink among them.
int RunTimersOf(QWidget* widget)
{
    std::vector<std::pair<QObject*, int>> due;
    QList<QObject*> objects = widget->findChildren<QObject*>();
    objects.prepend(widget);
    for (QObject* o : objects)
        for (const QAbstractEventDispatcher::TimerInfo& t : QAbstractEventDispatcher::instance()->registeredTimers(o))
            due.emplace_back(o, t.timerId);
    for (const auto& [object, id] : due) {
        QTimerEvent event(id);
        QCoreApplication::sendEvent(object, &event);
    }
    return static_cast<int>(due.size());
}

// A window whose edit has the focus, made in the look in force.
std::unique_ptr<QWidget> WindowWithFocusedEdit()
{
    auto window = std::make_unique<QWidget>();
    window->resize(240, 80);
    auto* edit = Put<QLineEdit>(window.get(), "id1573", {10, 10, 120, 22});
    edit->setText("12.5");
    Put<QPushButton>(window.get(), "id1", {140, 10, 80, 24})->setText("OK");
    window->show();
    QApplication::setActiveWindow(window.get());
    edit->setFocus();
    QApplication::processEvents();
    return window;
}

}  // namespace

// A focused edit drawn through the switch comparison, the caret's blink timer run between the two pictures so
// that each picture has each phase of the caret: under the gallery's hold both pictures agree; without it the
// comparison sees the caret's column, which is why the gallery holds it.
TEST(GalleryCheck, AFocusedEditsCaretIsHeldThroughTheSwitchComparison)
{
    const int blinking = QGuiApplication::styleHints()->cursorFlashTime();
    struct Restore {
        int flashTime;
        ~Restore()
        {
            QGuiApplication::styleHints()->setCursorFlashTime(flashTime);
            AfxReleaseWallTime();
            AfxRestoreSysColors();
        }
    } restore{blinking};
    ASSERT_GE(blinking, 2) << "the platform's caret does not blink: nothing to hold";
    const TestLook& ordinary = TestLooks()[0];
    const TestLook& red = TestLooks()[1];
    for (const bool held : {false, true}) {
        if (held) AfxGalleryHoldStill();
        // blinkFirst: the picture of the window made in the look is taken after one blink, the other before.
        for (const bool blinkFirst : {false, true}) {
            SCOPED_TRACE(std::string(held ? "held" : "blinking") +
                         (blinkFirst ? ", blink before the fresh picture" : ", blink before the switched picture"));
            PutLookInForce(red);
            std::unique_ptr<QWidget> made = WindowWithFocusedEdit();
            const int timers = blinkFirst ? RunTimersOf(made.get()) : 0;
            const QImage fresh = made->grab().toImage();
            made.reset();
            PutLookInForce(ordinary);
            std::unique_ptr<QWidget> standing = WindowWithFocusedEdit();
            PutLookInForce(red);
            QApplication::processEvents();
            if (!blinkFirst) RunTimersOf(standing.get());
            const QStringList faults = AfxGallerySwitchFaults(standing.get(), standing->grab().toImage(), fresh);
            if (held) {
                EXPECT_TRUE(faults.isEmpty()) << Joined(faults).toStdString();
            } else {
                if (blinkFirst) {
                    EXPECT_GE(timers, 1) << "the caret's blink timer";
                }
                ASSERT_EQ(faults.size(), 1) << Joined(faults).toStdString();
                EXPECT_TRUE(faults[0].startsWith("QLineEdit id1573")) << faults[0].toStdString();
            }
        }
    }
}
