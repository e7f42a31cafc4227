// The gallery's check of a drawn window: what a user would see as unfinished and eyes easily miss.
#pragma once

#include <QImage>
#include <QRgb>
#include <QString>
#include <QStringList>

#include "IconStrip.h"  // AfxContrastRatio

class QWidget;

// Lists the layout faults of a shown window, one line each naming the control (object name, class and
// text): a text wider or taller than its control, a control standing partly outside its window or group,
// and two sibling controls that overlap. A group box or a plain frame that wholly holds a sibling is the
// template's enclosure and no overlap. Empty when the window is finished.
QStringList AfxGalleryLayoutFaults(QWidget* window);

// True when the two pictures of a window's looks show the same pixels.
bool AfxGallerySamePicture(const QImage& a, const QImage& b);

// Marks a window sets on its widgets (a true dynamic property) for the gallery's check. Live content shows
// what is measured or kept at the moment (a camera picture, a chart, a clock, a memory figure, a measured
// value): two openings of the window differ there, so the switch comparison passes over it, and it is content
// to the night check too. Content is what the user's data or the world fixes, not the program's UI (the user's
// image, a page of paper, a colour picker's spectrum, the splash picture): the night share of bright pixels
// does not count it. A mark holds for the widget and all inside it.
inline constexpr char kAfxGalleryLiveContent[] = "galleryLiveContent";
inline constexpr char kAfxGalleryContent[] = "galleryContent";
// What a widget fills in from a worker thread (a file dialog's folder, which Qt lists on a thread of its own)
// arrives after the window stands, later the busier the machine: the widget carries this mark as true until it
// has, and the gallery pictures a window only once none of its widgets does.
inline constexpr char kAfxGalleryFillingIn[] = "galleryFillingIn";

// Lists where a window that stood while the look was switched (its picture switched) shows otherwise than the
// same window made in that look (fresh): one line per control (the innermost shown one) with pixels that
// differ, with how many, where, and the colours most of them have in each picture; a window of another
// size is one line. Pixels in a widget marked as live content are not compared. Empty when the switch restyled
// the window whole.
QStringList AfxGallerySwitchFaults(QWidget* window, const QImage& switched, const QImage& fresh);

// Lists what a user of a shown window would read badly in its picture (the window's own grab, at the
// window's origin), one line each naming the control: a text below 3:1 contrast with the face behind it
// (every text the window's widgets draw, recorded with its colour as it is painted, and the texts its memory
// surfaces write); disabled text no dimmer than enabled; a disabled item of a menu or list that stands out as
// much as its enabled items, or over an etched copy of itself that stands out more; a pictogram below 3:1, and
// a toolbar pictogram of the program's strips stroke kind by stroke kind; a toolbar separator below 3:1; a
// control disabled on its own that draws exactly as when enabled, or whose pictogram stands out more than
// disabled text would; a check or radio indicator that hardly shows its state or outshines its text; a list
// row or closed box naming a file by its path that does not show the file name whole; a selected row that
// hardly stands out from the others (below 1.6:1), a row cut by the list's bottom edge; a caption over a list
// that stands over none of its columns; a docked toolbar that does not fit and hides buttons behind its
// extension; a line, curve or shape outline the window's code draws below 3:1 from the ground it lies on, or
// in that ground's own colour; in a night style, more than a small share of bright pixels. Colours a window's
// design fixes are exempt by the list beside the rules (never a mark drawn in its ground's own colour). Empty
// when the window reads well.
QStringList AfxGalleryReadingFaults(QWidget* window, const QImage& picture);
