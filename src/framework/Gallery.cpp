#include "Gallery.h"

#include <QGuiApplication>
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

}  // namespace

bool AfxRegisterGalleryEntry(AfxGalleryEntry entry)
{
    std::lock_guard<std::mutex> lock(GalleryMutex());
    GalleryTable().push_back(std::move(entry));
    return true;
}

std::vector<AfxGalleryEntry> AfxGalleryEntries()
{
    std::lock_guard<std::mutex> lock(GalleryMutex());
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
    return std::exchange(Outcome(), AfxGalleryOutcome{});
}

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

void AfxMarkContent(QWidget* control)
{
    if (control) control->setProperty(kAfxGalleryContent, true);
}

void AfxMarkContent(CWnd* control) { AfxMarkContent(control ? control->GetWidget() : nullptr); }
