#include <gtest/gtest.h>

#include <QCheckBox>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QSizeGrip>
#include <QWidget>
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
