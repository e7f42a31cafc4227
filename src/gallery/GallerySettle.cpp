/*
 * Pumps the event loop until no widget of a window carries the filling-in property or the limit
 * passes, then reports what is left as faults.
 */
#include "GallerySettle.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPointer>
#include <QThread>
#include <QWidget>

#include "GalleryCheck.h"

QStringList FillingIn(QWidget* window)
{
    QStringList names;
    QList<QWidget*> widgets = window->findChildren<QWidget*>();
    // findChildren leaves out the window itself.
    widgets.prepend(window);
    for (QWidget* w : widgets)
        if (w->property(kAfxGalleryFillingIn).toBool())
            names << QString::fromLatin1(w->metaObject()->className()) + QLatin1Char(' ') + w->objectName();
    return names;
}

Settled Settle(QWidget* window, int limitMs)
{
    // Becomes null when an event deletes the window, which the raw pointer cannot show.
    const QPointer<QWidget> standing(window);
    QElapsedTimer clock;
    clock.start();
    while (standing && !FillingIn(window).isEmpty() && clock.elapsed() < limitMs) {
        QApplication::processEvents(QEventLoop::AllEvents, 10);
        // Keeps the wait from spinning while workers run.
        QThread::msleep(1);
    }
    for (int i = 0; i < 10 && standing; ++i) QApplication::processEvents();
    Settled settled;
    if (!standing) {
        settled.gone = true;
        settled.faults << QStringLiteral("the window closed itself while it was drawn");
        return settled;
    }
    // A limit of 20000 ms reads as 20 s.
    for (const QString& w : FillingIn(window))
        settled.faults << QStringLiteral("%1: still filling in what it shows after %2 s").arg(w).arg(limitMs / 1000.0);
    return settled;
}
