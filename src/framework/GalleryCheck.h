// The gallery's check of a drawn window: what a user would see as unfinished and eyes easily miss.
#pragma once

#include <QImage>
#include <QString>
#include <QStringList>

class QWidget;

// Lists the layout faults of a shown window, one line each naming the control (object name, class and
// text): a text wider or taller than its control, a control standing partly outside its window or group,
// and two sibling controls that overlap. A group box or a plain frame that wholly holds a sibling is the
// template's enclosure and no overlap. Empty when the window is finished.
QStringList AfxGalleryLayoutFaults(QWidget* window);

// True when the two pictures of a window's looks show the same pixels.
bool AfxGallerySamePicture(const QImage& a, const QImage& b);
