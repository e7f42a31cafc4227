// The window gallery: each window class of the program registers one line beside itself, and the gallery
// program (tools/gallery) opens every registered window in a representative state, draws it to a picture
// and closes it again. Registration costs a table entry; nothing runs until the gallery asks.
//
//     AFX_GALLERY_DIALOG("imgio", CDlgSaveJpeg)                         // default constructor, DoModal
//     AFX_GALLERY_WINDOW("widgets", 24011, CSetColorDialog, AFX_GALLERY_TWO_LOOKS, [] { ...; return nullptr; })
//
// The open function runs a modal dialog with DoModal (the gallery pictures it once it is up and closes it
// with Cancel) and returns null, or creates a modeless window, shows it and returns it (the gallery
// pictures it and destroys it).
#pragma once

#include <QPoint>
#include <QRect>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Wnd.h"

constexpr int AFX_GALLERY_ONE_LOOK = 1;
// A window with a dark look of its own ("General"/"ColorScheme" 1) is drawn in it too; every window is drawn
// in the ordinary look and in the settings menu's red and black night styles.
constexpr int AFX_GALLERY_TWO_LOOKS = 2;

struct AfxGalleryEntry {
    const char* library;
    UINT templateId;
    const char* className;
    int looks;
    std::function<std::unique_ptr<CWnd>()> open;
};

bool AfxRegisterGalleryEntry(AfxGalleryEntry entry);
// Every registered entry, in registration order.
std::vector<AfxGalleryEntry> AfxGalleryEntries();

// What the gallery was asked for on its command line: "--chart-data" makes AfxGalleryAsked("chart-data")
// true. A picture that needs something the build may lack (the converted chart data) draws only when asked.
void AfxSetGalleryAsked(std::vector<std::string> names);
bool AfxGalleryAsked(const std::string& name);

// An open function that cannot draw its window says why and returns null: a skipped picture is only
// noted, a failed one fails the gallery with the reason.
void AfxGallerySkip(std::string why);
void AfxGalleryFail(std::string why);
struct AfxGalleryOutcome {
    bool skipped = false;
    bool failed = false;
    std::string why;  // the reason given for a skip or a failure
};
// The outcome of the last open function, cleared as it is taken.
AfxGalleryOutcome AfxTakeGalleryOutcome();

// Holds still what moves by itself while the gallery draws, so that two pictures of a window differ only where
// the window does, in one run as in the next: the text caret shows without blinking, and the program's wall
// time stands at the gallery's moment, a summer evening in Tokyo (the chart and every control that shows the
// present time draw that moment). The gallery calls it before it opens the first window; AfxReleaseWallTime
// and the style hints' flash time undo it.
inline constexpr double kAfxGalleryMoment = 1723723200.0;  // 2024-08-15 12:00:00 UTC, 21:00 JST
inline constexpr int kAfxGalleryZoneMinutes = 9 * 60;
void AfxGalleryHoldStill();

// The gallery's second opening of a window from stored places: while set, every stored placement a top-level
// window puts in force (CWnd::SetWindowPlacement) is first given to the function, which returns the place to
// use instead (the window's own stored place made smaller or larger, moved partly off the screen, ...).
// Unset (empty) the stored placements stand.
void AfxSetGalleryPlacement(std::function<QRect(const QRect& stored)> place);
QRect AfxGalleryPlacement(const QRect& stored);

// An open popup (a menu, a box's open list) as a window for the gallery to draw: shown at the place unless it
// is open already, drawn as it stands, then hidden (and deleted when owned) when the gallery is done, and the
// host that opened it (its frame, null for none) destroyed with it. Null when the popup cannot be shown.
std::unique_ptr<CWnd> AfxGalleryPopup(QWidget* popup, bool owned, std::unique_ptr<CWnd> host, QPoint at = QPoint(8, 8));

// What a window shows that is not its UI, marked for the gallery's check (the marks of GalleryCheck.h). Live
// content differs between two openings (a camera picture, a chart, a clock, a measured figure); content is
// what the user's data or the world fixes (the user's image, a page of paper, a colour picker's spectrum, the
// splash picture). A mark holds for the control and all inside it; a null control is passed over.
void AfxMarkLiveContent(QWidget* control);
void AfxMarkLiveContent(CWnd* control);
void AfxMarkContent(QWidget* control);
void AfxMarkContent(CWnd* control);

#define FW_GALLERY_CAT2(a, b) a##b
#define FW_GALLERY_CAT(a, b) FW_GALLERY_CAT2(a, b)
#define AFX_GALLERY_WINDOW(library, templateId, className, looks, ...)                                   \
    namespace {                                                                                         \
    const bool FW_GALLERY_CAT(fw_galleryEntry_, __COUNTER__) = ::AfxRegisterGalleryEntry(               \
        {(library), static_cast<UINT>(templateId), #className, (looks),                                 \
         std::function<std::unique_ptr<CWnd>()>(__VA_ARGS__)});                                         \
    }
// A dialog made by its default constructor and run modal, in the one look it has.
#define AFX_GALLERY_DIALOG(library, className)                                                           \
    AFX_GALLERY_WINDOW(library, className::IDD, className, AFX_GALLERY_ONE_LOOK, []() {                 \
        className dialog;                                                                               \
        dialog.DoModal();                                                                               \
        return std::unique_ptr<CWnd>();                                                                 \
    })
