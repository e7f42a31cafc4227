// A chart over the real engine that records every text sent to it and can answer chosen queries with
// scripted replies (the rest go to the engine).
#pragma once

#include <map>
#include <string>
#include <vector>

#include "CorVel.h"

class CFindChartRecorder : public CCorVel {
public:
    CString Doit(const char* command) override
    {
        m_sent.emplace_back(command);
        auto it = m_replies.find(command);
        if (it != m_replies.end()) return CString(it->second.c_str());
        return CCorVel::Doit(command);
    }
    void Reply(const std::string& query, const std::string& reply) { m_replies[query] = reply; }
    // Statements only (no queries), in order.
    std::vector<std::string> Statements() const
    {
        std::vector<std::string> out;
        for (const std::string& s : m_sent)
            if (s.rfind("?", 0) != 0) out.push_back(s);
        return out;
    }
    std::vector<std::string> m_sent;
    std::map<std::string, std::string> m_replies;
};
