// A chart window over the real engine for dialog tests: it logs every command a dialog sends, answers
// chosen commands from a script, and passes everything else to the engine. The engine starts at a fixed
// instant and place, so replies that depend on the sky are the same in every run.
//
// A test that links this needs the corvel library (every chart-side library links it).
#pragma once

#include <deque>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "CorVel.h"

class RecordingChart : public CCorVelEx {
public:
    // The fixed start: 2024-03-15 21:00 at zone +9 (12:00 UT), 35.5 N 139.5 E, sea level.
    static constexpr const char* kFixedStart =
        "Time.Timezone = 9; Time = UT(2024,3,15,12,0,0); location.Longitude = 139.5; "
        "location.Latitude = 35.5; location.Altitude = 0";

    RecordingChart() { CCorVelEx::Doit(kFixedStart); }
    // fixStart false: the engine keeps its own start (the computer's clock, the default site).
    explicit RecordingChart(bool fixStart)
    {
        if (fixStart) CCorVelEx::Doit(kFixedStart);
    }

    CString Doit(const char* command) override
    {
        const std::string text = command ? command : "";
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            sent.push_back(text);
            const auto once = m_once.find(text);
            if (once != m_once.end() && !once->second.empty()) {
                CString reply(once->second.front());
                once->second.pop_front();
                return reply;
            }
            const auto it = m_replies.find(text);
            if (it != m_replies.end()) return CString(it->second);
            if (!HasScriptedPart(text)) return CCorVelEx::Doit(command);
        }
        // Several statements in one call, some of them scripted: each goes on its own, and the replies
        // are joined with ";" as the engine joins them.
        std::string joined;
        bool first = true;
        for (const std::string& part : Parts(text)) {
            std::string reply;
            bool scripted = false;
            {
                std::lock_guard<std::mutex> lock(m_mutex);
                const auto it = m_replies.find(part);
                if (it != m_replies.end()) {
                    reply = it->second;
                    scripted = true;
                }
            }
            if (!scripted) reply = CCorVelEx::Doit(part.c_str()).str();
            if (!IsQuery(part)) continue;  // statements answer nothing
            if (!first) joined += ';';
            joined += reply;
            first = false;
        }
        return CString(joined);
    }

    // Every later command exactly equal to command gets reply instead of the engine's answer (the
    // engine is not asked). Script("? View.Trace", "true") makes a dialog read a lower-case flag. In a call
    // of several statements joined by ";", a statement equal to command is answered the same way.
    void Script(const std::string& command, const std::string& reply)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_replies[command] = reply;
    }
    // The next use of command gets reply; several calls queue their replies in order. A queued reply
    // goes before a Script reply of the same command.
    void ScriptOnce(const std::string& command, const std::string& reply)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_once[command].push_back(reply);
    }
    void Unscript(const std::string& command)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_replies.erase(command);
        m_once.erase(command);
    }

    // The engine's own answer, not logged and not scripted: for reading the state back in a test.
    CString Ask(const std::string& command) { return CCorVelEx::Doit(command.c_str()); }

    // What was sent since the last Clear.
    void Clear()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        sent.clear();
    }
    // The commands that are not queries (that do not begin with "?"), in order.
    std::vector<std::string> Statements() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        std::vector<std::string> out;
        for (const std::string& s : sent)
            if (!IsQuery(s)) out.push_back(s);
        return out;
    }
    std::vector<std::string> Queries() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        std::vector<std::string> out;
        for (const std::string& s : sent)
            if (IsQuery(s)) out.push_back(s);
        return out;
    }
    // Whether some command sent contains part.
    bool Sent(const std::string& part) const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        for (const std::string& s : sent)
            if (s.find(part) != std::string::npos) return true;
        return false;
    }
    // How many commands sent were exactly command.
    int Count(const std::string& command) const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        int n = 0;
        for (const std::string& s : sent)
            if (s == command) ++n;
        return n;
    }

    // The statements of a call, split at ";" and trimmed.
    static std::vector<std::string> Parts(const std::string& command)
    {
        std::vector<std::string> parts;
        size_t start = 0;
        while (start <= command.size()) {
            size_t end = command.find(';', start);
            if (end == std::string::npos) end = command.size();
            std::string part = command.substr(start, end - start);
            const size_t a = part.find_first_not_of(" \t"), b = part.find_last_not_of(" \t");
            if (a != std::string::npos) parts.push_back(part.substr(a, b - a + 1));
            start = end + 1;
        }
        return parts;
    }

    static bool IsQuery(const std::string& command)
    {
        const size_t first = command.find_first_not_of(" \t");
        return first != std::string::npos && command[first] == '?';
    }

    std::vector<std::string> sent;

private:
    bool HasScriptedPart(const std::string& command) const
    {
        if (command.find(';') == std::string::npos || m_replies.empty()) return false;
        for (const std::string& part : Parts(command))
            if (m_replies.count(part)) return true;
        return false;
    }

    mutable std::mutex m_mutex;
    std::map<std::string, std::string> m_replies;
    std::map<std::string, std::deque<std::string>> m_once;
};
