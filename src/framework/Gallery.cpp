#include "Gallery.h"

#include <mutex>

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
