// The real chart engine at a fixed time and place, with single replies replaced where a test needs a value
// the sky does not give at that moment. Every statement sent is recorded.
#pragma once

#include <QCoreApplication>
#include <map>
#include <string>
#include <vector>

#include "CorVel.h"

class ScriptedChart : public CCorVelEx {
public:
    ScriptedChart()
    {
        CCorVelEx::Doit("Time.Timezone = 9; Time = UT(2024,3,15,12,0,0); location.Longitude = 139.5; "
                        "location.Latitude = 35.5; location.Altitude = 0");
    }
    CString Doit(const char* command) override
    {
        sent.push_back(command);
        const auto it = replies.find(command);
        if (it != replies.end()) return CString(it->second);
        return CCorVelEx::Doit(command);
    }
    // The reply of "? " + reference + suffix.
    void Reply(const std::string& reference, const std::string& suffix, const std::string& reply)
    {
        replies["? " + reference + suffix] = reply;
    }
    // The engine's first match of a search, such as "1P" or "Ceres".
    std::string Find(const char* name)
    {
        CCorVelEx::Doit((std::string("Lookup = \"") + name + "\"").c_str());
        return CCorVelEx::Doit("? Lookup.No1.Object").str();
    }
    bool Sent(const std::string& part) const
    {
        for (const std::string& s : sent)
            if (s.find(part) != std::string::npos) return true;
        return false;
    }

    std::map<std::string, std::string> replies;
    std::vector<std::string> sent;
};

// Runs the posted events and the deletions they queued, as the event loop would between two user actions.
inline void Deliver()
{
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}
