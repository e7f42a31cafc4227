/*
 * Resolves the observing-site data folder: a mutex-guarded override wins while it is non-empty,
 * otherwise the path is built under the share folder.
 */
#include "SiteData.h"

#include <mutex>

#include "FwPaths.h"

namespace {
std::mutex g_mutex;
std::string g_override;
}  // namespace

std::string SiteDataDir()
{
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        if (!g_override.empty()) return g_override;
    }
    return AfxGetShareDir().str() + "/site";
}

void SiteSetDataDir(const std::string& dir)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    g_override = dir;
}
