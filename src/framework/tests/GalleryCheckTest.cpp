#include <gtest/gtest.h>

#include <QCheckBox>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QListWidget>
#include <QMainWindow>
#include <QPainter>
#include <QPushButton>
#include <QSizeGrip>
#include <QToolBar>
#include <QWidget>
#include <QRegularExpression>
#include <functional>
#include <memory>

#include "GalleryCheck.h"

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
