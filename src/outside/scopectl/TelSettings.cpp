/*
 * Keeps one copy of the values for the whole process behind a mutex and fills it from the settings
 * section on first use. Getters and setters reach it through a local Access object, which holds
 * the lock until the function returns. Setters for stored values write them to the settings while
 * still locked, so copy and settings change in the same order.
 */
#include "TelSettings.h"

#include <cmath>
#include <mutex>

#include "Registry.h"

namespace {

const char kSection[] = "Telescope";
const char* const kFocalNames[2] = {"FocalLen", "SubFocalLen"};
const char* const kFratioNames[2] = {"FRatio", "SubFRatio"};

struct Values {
    bool loaded = false;
    int focalLen[2] = {0, 0};
    double fratio[2] = {0.0, 0.0};
    int sub = 0;
    CString observer;
    // Not read by LoadLocked, so 1 stands until the first SetPierEast, and Reload leaves it alone.
    int pierEast = 1;
};

std::mutex g_mutex;
Values g_values;

// The caller must hold g_mutex.
void LoadLocked()
{
    for (int i = 0; i < 2; ++i) {
        CRegistry::Read(kSection, kFocalNames[i], 0, &g_values.focalLen[i]);
        CRegistry::Read(kSection, kFratioNames[i], 0.0, &g_values.fratio[i]);
    }
    CRegistry::Read(kSection, "SubTelescope", 0, &g_values.sub);
    CRegistry::Read(kSection, "Observer", "", &g_values.observer);
    g_values.loaded = true;
}

// Locks and loads on first use.
class Access {
public:
    // The lock is taken before the loaded test, so two threads cannot both do the first load. The
    // mutex is not recursive: a second Access in the same scope would deadlock.
    Access() : m_lock(g_mutex)
    {
        if (!g_values.loaded) LoadLocked();
    }
    Values* operator->() { return &g_values; }

private:
    std::lock_guard<std::mutex> m_lock;
};

bool ValidWhich(int which) { return which == 0 || which == 1; }

}  // namespace

int CTelSettings::GetFocalLen(int which)
{
    Access v;
    return ValidWhich(which) ? v->focalLen[which] : 0;
}

void CTelSettings::SetFocalLen(int mm, int which)
{
    if (!ValidWhich(which)) return;
    Access v;
    v->focalLen[which] = mm;
    CRegistry::Write(kSection, kFocalNames[which], mm);
}

double CTelSettings::GetFratio(int which)
{
    Access v;
    return ValidWhich(which) ? v->fratio[which] : 0.0;
}

void CTelSettings::SetFratio(double fratio, int which)
{
    // A NaN or infinite ratio leaves the stored value as it was.
    if (!ValidWhich(which) || !std::isfinite(fratio)) return;
    Access v;
    v->fratio[which] = fratio;
    CRegistry::Write(kSection, kFratioNames[which], fratio);
}

int CTelSettings::GetSub()
{
    Access v;
    return v->sub;
}

void CTelSettings::SetSub(int sub)
{
    Access v;
    v->sub = sub ? 1 : 0;
    CRegistry::Write(kSection, "SubTelescope", v->sub);
}

CString CTelSettings::GetObserver()
{
    Access v;
    return v->observer;
}

void CTelSettings::SetObserver(const char* name)
{
    Access v;
    v->observer = name ? name : "";
    CRegistry::Write(kSection, "Observer", v->observer.GetString());
}

int CTelSettings::GetPierEast()
{
    Access v;
    return v->pierEast;
}

void CTelSettings::SetPierEast(int east)
{
    Access v;
    v->pierEast = east ? 1 : 0;
}

void CTelSettings::Reload()
{
    // Locks directly, since Access would load twice on first use.
    std::lock_guard<std::mutex> lock(g_mutex);
    LoadLocked();
}
