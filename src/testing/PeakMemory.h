// The resident memory a piece of work adds at its peak, from the kernel's high-water mark of this process:
// construct before the work, ask after it. Shared by the tests that bound a reader's memory and by the
// benchmarks that print what a case added.
#pragma once

#include <cstdio>
#include <cstring>

class PeakMemory {
public:
    // Resets the process's high-water mark to what it holds now and remembers that as the start.
    PeakMemory()
    {
        if (std::FILE* f = std::fopen("/proc/self/clear_refs", "w")) {
            m_reset = std::fputs("5", f) >= 0;
            m_reset = std::fclose(f) == 0 && m_reset;
        }
        m_startKb = Field("VmRSS:");
    }

    // Kilobytes the peak rose above the start; -1 when the kernel could not reset or tell it.
    long AddedKb() const
    {
        const long peak = Field("VmHWM:");
        if (!m_reset || peak < 0 || m_startKb < 0) return -1;
        return peak > m_startKb ? peak - m_startKb : 0;
    }

private:
    static long Field(const char* name)
    {
        std::FILE* f = std::fopen("/proc/self/status", "r");
        if (!f) return -1;
        char line[256];
        long value = -1;
        const std::size_t length = std::strlen(name);
        while (std::fgets(line, sizeof line, f))
            if (std::strncmp(line, name, length) == 0) {
                std::sscanf(line + length, "%ld", &value);
                break;
            }
        std::fclose(f);
        return value;
    }

    bool m_reset = false;
    long m_startKb = -1;
};
