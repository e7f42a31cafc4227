// The gallery's wait for a window to be ready for its picture: what it still fills in from workers, and
// whether it closed itself meanwhile.
#pragma once

#include <QStringList>

class QWidget;

// How long a window may take to fill in what it lists from a worker before it is pictured anyway, and the
// gallery fails: a folder of a few files is listed in milliseconds, also on a machine busy with a build.
constexpr int kFillingInLimitMs = 20000;

// The widgets of the window that still fill in what they show from a worker (kAfxGalleryFillingIn), by class
// and name.
QStringList FillingIn(QWidget* window);

// What settling a window left: the faults of its picture, and whether the window closed itself meanwhile (as a
// splash does on its timer); a window that is gone is not touched again.
struct Settled {
    bool gone = false;
    QStringList faults;
};

// Runs the events until the window has filled in all it lists from workers (at most limitMs), then what that
// sets off (a list sorting itself, a row chosen) and what the window has queued; the widgets still filling in
// at the limit are a fault of the picture, and so is the window closing itself under the gallery's hands.
Settled Settle(QWidget* window, int limitMs = kFillingInLimitMs);
