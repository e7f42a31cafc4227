/*
 * Holds the state that the gallery and the windows' open functions share, each piece in a
 * function-local static: the entry table, the asked names, one pending outcome and the placement
 * function. Entries arrive during static initialisation; an open function may then leave a skip or
 * failure, which is taken and cleared before the next one. One mutex guards the first three. The
 * rest wraps an open popup in a CWnd, and freezes or marks content that would make pictures
 * differ.
 */
#include "Gallery.h"

#include <QApplication>
#include <QGuiApplication>
#include <QMenu>
#include <QStyleHints>
#include <QWidget>

#include "FwClock.h"

#include "GalleryCheck.h"

#include <algorithm>
#include <mutex>
#include <utility>

namespace {

std::mutex& GalleryMutex()
{
    static std::mutex m;
    return m;
}

std::vector<AfxGalleryEntry>& GalleryTable()
{
    // Built on first use, because registrations run from static initialisers of other source
    // files, whose order is unspecified.
    static std::vector<AfxGalleryEntry> table;
    return table;
}

std::vector<std::string>& AskedNames()
{
    static std::vector<std::string> names;
    return names;
}

AfxGalleryOutcome& Outcome()
{
    static AfxGalleryOutcome outcome;
    return outcome;
}

// The gallery's hold of an open popup: a window of the framework over the popup's widget, which it lets go
// of again when destroyed.
class CGalleryPopup : public CWnd {
public:
    CGalleryPopup(bool owned, std::unique_ptr<CWnd> host) : m_owned(owned), m_host(std::move(host)) {}
    BOOL Hold(QWidget* popup) { return AdoptWidget(popup, 0, true); }

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message != WM_DESTROY) return CWnd::WindowProc(message, wParam, lParam);
        // Released and deleted before the host goes: a popup that is a Qt child of the host's
        // widget would otherwise be deleted twice.
        if (QWidget* popup = ReleaseWidget()) {
            popup->hide();
            if (m_owned) delete popup;
        }
        if (m_host && IsWindow(m_host.get())) m_host->DestroyWindow();
        m_host.reset();
        return 0;
    }

private:
    bool m_owned;
    std::unique_ptr<CWnd> m_host;
};

}  // namespace

std::unique_ptr<CWnd> AfxGalleryPopup(QWidget* popup, bool owned, std::unique_ptr<CWnd> host, QPoint at)
{
    if (!popup) return nullptr;
    if (popup->isVisible()) {
        // opened by its own control (a box's list), where that control puts it
    } else if (auto* menu = qobject_cast<QMenu*>(popup)) {
        menu->popup(at);  // (it brings its items up to date as it opens)
    } else {
        popup->move(at);
        popup->show();
    }
    // Handling one event can post others, so several rounds let the popup lay out and paint before
    // it is adopted.
    for (int i = 0; i < 5; ++i) QApplication::processEvents();
    auto held = std::make_unique<CGalleryPopup>(owned, std::move(host));
    if (!held->Hold(popup)) {
        popup->hide();
        if (owned) delete popup;
        return nullptr;
    }
    return held;
}

bool AfxRegisterGalleryEntry(AfxGalleryEntry entry)
{
    std::lock_guard<std::mutex> lock(GalleryMutex());
    GalleryTable().push_back(std::move(entry));
    // The result only gives the macro's namespace-scope bool an initialiser, which is what makes
    // the call run.
    return true;
}

std::vector<AfxGalleryEntry> AfxGalleryEntries()
{
    std::lock_guard<std::mutex> lock(GalleryMutex());
    // A copy, so open functions run without the lock; AfxGallerySkip and AfxGalleryFail take this
    // same non-recursive mutex.
    return GalleryTable();
}

void AfxSetGalleryAsked(std::vector<std::string> names)
{
    std::lock_guard<std::mutex> lock(GalleryMutex());
    AskedNames() = std::move(names);
}

bool AfxGalleryAsked(const std::string& name)
{
    std::lock_guard<std::mutex> lock(GalleryMutex());
    return std::find(AskedNames().begin(), AskedNames().end(), name) != AskedNames().end();
}

void AfxGallerySkip(std::string why)
{
    std::lock_guard<std::mutex> lock(GalleryMutex());
    // Overwrites any earlier outcome: a skip followed by a failure reads as failed only.
    Outcome() = {true, false, std::move(why)};
}

void AfxGalleryFail(std::string why)
{
    std::lock_guard<std::mutex> lock(GalleryMutex());
    Outcome() = {false, true, std::move(why)};
}

AfxGalleryOutcome AfxTakeGalleryOutcome()
{
    std::lock_guard<std::mutex> lock(GalleryMutex());
    // After a skip, the first take returns skipped with its reason and a second returns both flags
    // false.
    return std::exchange(Outcome(), AfxGalleryOutcome{});
}

namespace {
std::function<QRect(const QRect&)>& GalleryPlacement()
{
    static std::function<QRect(const QRect&)> place;
    return place;
}
}  // namespace

void AfxSetGalleryPlacement(std::function<QRect(const QRect& stored)> place) { GalleryPlacement() = std::move(place); }

QRect AfxGalleryPlacement(const QRect& stored) { return GalleryPlacement() ? GalleryPlacement()(stored) : stored; }

void AfxGalleryHoldStill()
{
    // No blink timer: a focused edit's caret stays shown, whenever the picture is taken.
    QGuiApplication::styleHints()->setCursorFlashTime(0);
    AfxHoldWallTime(kAfxGalleryMoment, kAfxGalleryZoneMinutes);
}

void AfxMarkLiveContent(QWidget* control)
{
    if (control) control->setProperty(kAfxGalleryLiveContent, true);
}

void AfxMarkLiveContent(CWnd* control) { AfxMarkLiveContent(control ? control->GetWidget() : nullptr); }

// Unlike live content, content marked here is still compared by AfxGallerySwitchFaults; the stroke
// and bright-share checks pass over it.
void AfxMarkContent(QWidget* control)
{
    if (control) control->setProperty(kAfxGalleryContent, true);
}

void AfxMarkContent(CWnd* control) { AfxMarkContent(control ? control->GetWidget() : nullptr); }
