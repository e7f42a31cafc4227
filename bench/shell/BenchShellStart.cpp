// Cold start of the program, offscreen: a fresh process that starts the application (splash window,
// settings, template, main frame with its status bar, the controller and its worker, the command line
// with a 4096 x 4096 16-bit FITS file) until its first idle pass, beside a fresh process that only reads
// the same file with the image library (target: start-up adds under 300 ms to the read). Both are timed
// from the launch of the process to its "ready" line (the program's with the image's window open); best
// and median of several runs, and their difference.
#include <QApplication>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

#include "../BenchSky.h"
#include "BenchStartChild.h"
#include "DocManager.h"
#include "MsgBox.h"
#include "ReadParam.h"
#include "VelImage.h"
#include "VelImageIO.h"
#include "VelimgApp.h"
#include "Wnd.h"

namespace {

constexpr int kSize = 4096;
constexpr int kRuns = 7;


int ChildRead(int argc, char** argv, const char* path)
{
    QApplication qapp(argc, argv);
    CReadParam params;
    params.SetFileTypeDefaulted(path);
    CVelImage image;
    int autoLevel = 0;
    if (!CVelImageIO::ReadFile(&image, path, &params, -32, &autoLevel)) return 1;
    std::printf("ready\n");
    std::fflush(stdout);
    return 0;
}

std::string MakeFile()
{
    const std::string path = "/tmp/bench_shell_" + std::to_string(getpid()) + ".fts";
    CVelImage image(-32, kSize, kSize, 1, 1.0, 0.0, 0, nullptr, nullptr);
    FillBenchSky(image, kSize, 1);
    image.SetOrgBitsPixel(16);
    image.SetOrgFileFormat("FITS");
    if (!CVelImageIO::WriteImageFile(&image, path.c_str(), 0)) std::abort();
    return path;
}

// Launch to "ready" of one child process, in seconds.
double Launch(const std::string& self, const char* mode, const std::string& path, const std::string& config)
{
    const std::string command = "XDG_CONFIG_HOME='" + config + "' QT_QPA_PLATFORM=offscreen exec '" + self + "' " + mode +
                                " '" + path + "'";
    const auto t0 = std::chrono::steady_clock::now();
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) std::abort();
    char line[64] = {};
    const bool ready = std::fgets(line, sizeof line, pipe) && std::strncmp(line, "ready", 5) == 0;
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    if (pclose(pipe) != 0 || !ready) {
        std::fprintf(stderr, "%s run failed\n", mode);
        std::exit(1);
    }
    return seconds;
}

double LoadAverage()
{
    double load = 0;
    if (FILE* f = std::fopen("/proc/loadavg", "r")) {
        if (std::fscanf(f, "%lf", &load) != 1) load = 0;
        std::fclose(f);
    }
    return load;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc == 3 && std::strcmp(argv[1], "--start") == 0) return benchstart::RunStartChild(1, argv, argv[2]);
    if (argc == 3 && std::strcmp(argv[1], "--read") == 0) return ChildRead(1, argv, argv[2]);

    if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    std::string path;
    {
        QApplication qapp(argc, argv);
        path = MakeFile();
    }
    char self[4096] = {};
    if (readlink("/proc/self/exe", self, sizeof self - 1) <= 0) return 1;
    char configTemplate[] = "/tmp/bench_shell_config_XXXXXX";
    const std::string config = mkdtemp(configTemplate);

    const double loadBefore = LoadAverage();
    std::vector<double> reads, starts;
    for (int run = 0; run < kRuns; ++run) {
        reads.push_back(Launch(self, "--read", path, config));
        starts.push_back(Launch(self, "--start", path, config));
    }
    std::sort(reads.begin(), reads.end());
    std::sort(starts.begin(), starts.end());
    const double readBest = reads.front() * 1e3, startBest = starts.front() * 1e3;
    const double readMedian = reads[kRuns / 2] * 1e3, startMedian = starts[kRuns / 2] * 1e3;
    std::printf("program start, %d x %d 16-bit FITS on the command line, offscreen, %d runs each, %u cores, load %.1f-%.1f\n",
                kSize, kSize, kRuns, std::thread::hardware_concurrency(), loadBefore, LoadAverage());
    std::printf("  process that reads the file alone        best %8.1f ms  median %8.1f ms\n", readBest, readMedian);
    std::printf("  program to its first idle pass           best %8.1f ms  median %8.1f ms\n", startBest, startMedian);
    std::printf("  start-up adds                            best %8.1f ms  median %8.1f ms  (target < 300)\n",
                startBest - readBest, startMedian - readMedian);
    std::remove(path.c_str());
    std::filesystem::remove_all(config);
    return 0;
}
