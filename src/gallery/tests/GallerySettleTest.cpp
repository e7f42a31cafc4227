// The gallery's wait for a window before its picture: a window that closes itself under the gallery's hands
// is named and never touched again, one still filling in at the limit is named, a finished one is not.
#include <gtest/gtest.h>

#include <QLabel>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include "GalleryCheck.h"
#include "GallerySettle.h"

TEST(GallerySettle, AWindowThatClosesItselfWhileSettlingIsNamedAndLeftAlone)
{
    // As a splash does on its timer: closed and deleted while the gallery runs the events.
    auto* window = new QWidget;
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->show();
    QTimer::singleShot(0, window, &QWidget::close);
    const QPointer<QWidget> watched(window);
    const Settled settled = Settle(window);
    EXPECT_TRUE(watched.isNull());
    EXPECT_TRUE(settled.gone);
    EXPECT_EQ(settled.faults, QStringList{QStringLiteral("the window closed itself while it was drawn")});
}

TEST(GallerySettle, AWindowIsSettledWhenItHasFilledInOrNamedAtTheLimit)
{
    QWidget window;
    auto* list = new QLabel(&window);
    list->setObjectName(QStringLiteral("files"));
    list->setProperty(kAfxGalleryFillingIn, true);
    window.show();

    // A worker that finishes: the flag cleared by an event the wait runs.
    QTimer::singleShot(0, list, [list] { list->setProperty(kAfxGalleryFillingIn, false); });
    Settled settled = Settle(&window);
    EXPECT_FALSE(settled.gone);
    EXPECT_TRUE(settled.faults.isEmpty()) << settled.faults.join(QLatin1Char('\n')).toStdString();

    // One that never does: named with its class and name once the (short, for the test) limit has passed.
    list->setProperty(kAfxGalleryFillingIn, true);
    settled = Settle(&window, 50);
    EXPECT_FALSE(settled.gone);
    ASSERT_EQ(settled.faults.size(), 1);
    EXPECT_TRUE(settled.faults[0].startsWith(QStringLiteral("QLabel files: still filling in what it shows after")))
        << settled.faults[0].toStdString();
}
