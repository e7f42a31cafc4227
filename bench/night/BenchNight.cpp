// The long night: the night scenario's start, devices, guiding and series steps, driven through the windows
// by the scenario's own fixture at night on its test clock, with hours of guiding on the night's clock
// and a long series of 60 s frames (each about a second of real time) with quiet auto-save while guiding
// goes on. Prints the frames asked for, taken, saved and
// lost, and the guiding RMS; exits nonzero when a frame is lost or a step fails.
//
//   bench_night [--frames N] [--guide-minutes M] [--time-scale S] [--settle SECONDS]
//
// Defaults: 1,000 frames, two hours of guiding with the night's clock pumped to 20 times real time, no
// settle wait between frames. The guide camera's sky (drift, periodic error, noise) is the simulator's
// settings, and its clock is the night's: the series' exposure pump (about 100x) runs guiding at that pace
// too. Pictures of the windows go to build/bench-night/.
#include "NightScenario.h"

#include <QTemporaryDir>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "App.h"
#include "Keys.h"

namespace night {

namespace {

struct LongNightFigures {
    int asked = 0, saved = 0, reportedLost = 0, guideSamples = 0;
    double rms = -1.0, guideSeconds = 0.0, seriesSeconds = 0.0;
    bool passed = false;
} figures;

double Since(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace

TEST_F(Night, LongNight)
{
    RunNight({{1, "start and site", [this] { StartAndChooseSite(); }},
              {4, "devices", [this] { ConnectDevices(); }},
              {9, "guide",
               [this] {
                   const auto start = std::chrono::steady_clock::now();
                   Guide();
                   figures.guideSeconds = Since(start);
                   figures.rms = guideRms;
                   figures.guideSamples = guideSamples;
               }},
              {10, "series",
               [this] {
                   figures.asked = nightLength.seriesFrames;
                   const auto start = std::chrono::steady_clock::now();
                   RunSeries();
                   figures.seriesSeconds = Since(start);
                   figures.saved = static_cast<int>(QDir(seriesFolder).entryList(QDir::Files).size());
                   // The controller's word for a frame it did not start or read.
                   for (const CString& box : boxes)
                       if (std::strstr(box.GetString(), "撮像されていません") ||
                           std::strstr(box.GetString(), "失われました"))
                           ++figures.reportedLost;
               }},
              {10, "stop guiding", [this] { StopGuiding(); }}});
    figures.passed = !HasFailure();
}

}  // namespace night

int main(int argc, char** argv)
{
    night::NightLength& length = night::nightLength;
    length.seriesFrames = 1000;
    length.guideMinutes = 120.0;
    length.guideTimeScale = 20.0;
    length.guideSettle = "0.0";
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string option = argv[i];
        const char* value = argv[i + 1];
        if (option == "--frames") length.seriesFrames = std::atoi(value);
        else if (option == "--guide-minutes") length.guideMinutes = std::atof(value);
        else if (option == "--time-scale") length.guideTimeScale = std::atof(value);
        else if (option == "--settle") length.guideSettle = value;
        else {
            std::fprintf(stderr, "usage: %s [--frames N] [--guide-minutes M] [--time-scale S] [--settle SECONDS]\n",
                         argv[0]);
            return 2;
        }
    }
    if (length.seriesFrames < 1 || length.guideMinutes <= 0.0 || length.guideTimeScale <= 0.0) return 2;
    // Room for the guiding, the series (a frame about a second) and the steps around them.
    length.limit = std::chrono::minutes(5) +
                   std::chrono::minutes(static_cast<int>(length.guideMinutes / length.guideTimeScale * 3.0)) +
                   std::chrono::minutes(length.seriesFrames / 20);

    // As every test program: offscreen, on fresh settings, data and scratch folders.
    if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QTemporaryDir home;
    if (!home.isValid()) return 2;
    const QByteArray config = (home.path() + "/config").toUtf8();
    const QByteArray data = (home.path() + "/data").toUtf8();
    const QByteArray scratch = (home.path() + "/tmp/").toUtf8();
    setenv("XDG_CONFIG_HOME", config.constData(), 1);
    setenv("XDG_DATA_HOME", data.constData(), 1);
    QDir().mkpath(QString::fromUtf8(scratch));
    setenv("TEST_TMPDIR", scratch.constData(), 1);
    setenv("SKYDECK_TEST", "1", 1);

    int qtArgc = 1;
    QApplication app(qtArgc, argv);
    AfxInstallKeyFilter();
    AfxLoadQtTranslation();
    AfxSetUnansweredMessageBoxHandler([](const AfxMessageBoxCall& box) {
        ADD_FAILURE() << "a message box nobody answered: \"" << box.text.GetString() << "\"";
    });
    int gtestArgc = 1;
    ::testing::InitGoogleTest(&gtestArgc, argv);
    GTEST_FLAG_SET(filter, "Night.LongNight");
    std::printf("long night: %d frames, %.0f minutes of guiding at %.0fx, settle %s s\n", length.seriesFrames,
                length.guideMinutes, length.guideTimeScale, length.guideSettle);
    std::fflush(stdout);
    const auto start = std::chrono::steady_clock::now();
    const int result = RUN_ALL_TESTS();

    const auto& f = night::figures;
    const int lost = f.asked - f.saved;
    std::printf("frames asked %d, taken %d, saved %d, lost %d (reported lost %d)\n", f.asked, f.saved + f.reportedLost,
                f.saved, lost, f.reportedLost);
    std::printf("guiding RMS %.3f px over %d guide frames; guiding %.1f s, series %.1f s (%.0f ms a frame), "
                "whole run %.1f s\n",
                f.rms, f.guideSamples, f.guideSeconds, f.seriesSeconds,
                f.asked > 0 ? 1000.0 * f.seriesSeconds / f.asked : 0.0, night::Since(start));
    const bool ok = result == 0 && f.passed && lost == 0 && f.reportedLost == 0;
    std::printf("%s\n", ok ? "PASS" : "FAIL");
    return ok ? 0 : 1;
}
