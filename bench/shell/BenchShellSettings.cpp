// Start-up against damaged and oversized settings, offscreen: fresh processes start the program with no
// file until its first idle pass, with empty settings, with a settings file that holds a site count of
// 1,000,000,000 (two sites stored), and with that file grown by some 10 MB of other values (read once).
// Target: the start with the damaged count stays under a second. Each kind starts several times over the same settings folder, as a user
// starts the program day after day; best and median, timed from the launch of the process to its "ready"
// line.
#include <QApplication>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

#include "BenchStartChild.h"
#include "MsgBox.h"
#include "VelimgApp.h"
#include "Wnd.h"

namespace {

constexpr int kRuns = 5;
constexpr int kFillerValues = 200000;  // about 10 MB


// A settings folder whose product key holds a huge site count and, with filler, many other values.
std::string MakeHugeSettings(int filler)
{
    char folderTemplate[] = "/tmp/bench_settings_XXXXXX";
    const std::string folder = mkdtemp(folderTemplate);
    const std::string dir = folder + "/Kestrone/Orbivane";
    std::filesystem::create_directories(dir);
    std::ofstream out(dir + "/1.0.ini");
    out << "[Location]\nCount=1000000000\nCurrent=1\n"
        << "item000=\"135.0, 35.0, 0, 9.0, A\"\nitem001=\"139.7, 35.7, 40, 9.0, B\"\n[Filler]\n";
    for (int i = 0; i < filler; ++i) out << "value" << i << "=a stored text of about fifty bytes\n";
    return folder;
}

std::string MakeEmptySettings()
{
    char folderTemplate[] = "/tmp/bench_settings_XXXXXX";
    return mkdtemp(folderTemplate);
}

double Launch(const std::string& self, const std::string& config)
{
    const std::string command = "XDG_CONFIG_HOME='" + config + "' XDG_DATA_HOME='" + config +
                                "/data' QT_QPA_PLATFORM=offscreen exec '" + self + "' --start";
    const auto t0 = std::chrono::steady_clock::now();
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) std::abort();
    char line[64] = {};
    const bool ready = std::fgets(line, sizeof line, pipe) && std::strncmp(line, "ready", 5) == 0;
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    if (pclose(pipe) != 0 || !ready) {
        std::fprintf(stderr, "start failed\n");
        std::exit(1);
    }
    return seconds;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc == 2 && std::strcmp(argv[1], "--start") == 0) return benchstart::RunStartChild(1, argv, nullptr);

    char self[4096] = {};
    if (readlink("/proc/self/exe", self, sizeof self - 1) <= 0) return 1;
    const std::string empty = MakeEmptySettings(), counts = MakeHugeSettings(0), huge = MakeHugeSettings(kFillerValues);
    std::vector<double> plain, damaged, large;
    for (int run = 0; run < kRuns; ++run) {
        plain.push_back(Launch(self, empty) * 1e3);
        damaged.push_back(Launch(self, counts) * 1e3);
        large.push_back(Launch(self, huge) * 1e3);
    }
    for (auto* times : {&plain, &damaged, &large}) std::sort(times->begin(), times->end());
    std::printf("program start to its first idle pass, offscreen, %d runs each, %u cores\n", kRuns,
                std::thread::hardware_concurrency());
    std::printf("  empty settings                                  best %8.1f ms  median %8.1f ms\n", plain.front(),
                plain[kRuns / 2]);
    std::printf("  site count 1e9                                  best %8.1f ms  median %8.1f ms  (target < 1000)\n",
                damaged.front(), damaged[kRuns / 2]);
    std::printf("  site count 1e9, %d other values (~10 MB)   best %8.1f ms  median %8.1f ms\n", kFillerValues,
                large.front(), large[kRuns / 2]);
    for (const std::string& folder : {empty, counts, huge}) std::filesystem::remove_all(folder);
    return 0;
}
