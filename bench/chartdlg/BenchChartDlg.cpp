// The chart dialogs' graphs beside the engine's cost of one query, "? Solar.Sun.Jd.Rise", measured in the
// same run: the date dialog's day strip (the Sun and the Moon over 24 hours in 97 steps, 400 x 60 pixels),
// computed and drawn in full. Medians of repeated runs; the target is printed beside each ratio.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <vector>

#include <QApplication>
#include <QTemporaryDir>

#include "AltGraph.h"
#include "App.h"
#include "CorVel.h"
#include "Wnd.h"

namespace {

double MedianMs(int runs, const std::function<void()>& fn)
{
    std::vector<double> ms;
    for (int i = 0; i < runs; ++i) {
        const auto t0 = std::chrono::steady_clock::now();
        fn();
        ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
    }
    std::sort(ms.begin(), ms.end());
    return ms[ms.size() / 2];
}

}  // namespace

int main(int argc, char** argv)
{
    QTemporaryDir home;
    setenv("XDG_CONFIG_HOME", (home.path() + "/config").toUtf8().constData(), 1);
    setenv("XDG_DATA_HOME", (home.path() + "/data").toUtf8().constData(), 1);
    if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication qapp(argc, argv);
    CWinApp app("Orbivane");

    CCorVelEx chart;
    chart.Doit("Time.Timezone = 9; Time = UT(2024,3,15,12,0,0); location.Longitude = 139.5; "
               "location.Latitude = 35.5; location.Altitude = 0");
    CWnd frame, strip;
    if (!frame.CreateEx(0, nullptr, "bench", WS_OVERLAPPED, CRect(0, 0, 440, 100), nullptr, 0)) return 1;
    if (!strip.CreateEx(0, nullptr, "strip", WS_CHILD | WS_VISIBLE, CRect(0, 0, 400, 60), &frame, 1033)) return 1;

    // One engine query, the unit of the ratios.
    const double query = MedianMs(200, [&] { chart.Doit("? Solar.Sun.Jd.Rise"); });

    // The day strip as the date dialog draws it on every paint.
    tagADATE date{2024, 3, 15, 21, 0, 0.0, 9.0};
    tagOBS site{35.5, 139.5, 0.0, 0.0};
    CAltGraph graph;
    graph.SetState(24, 0, 1.0, 0.0);
    bool drawn = true;
    const double stripMs = MedianMs(60, [&] { drawn = graph.Draw(&strip, &chart, &date, &site) && drawn; });
    if (!drawn || graph.GetCount() != 97) {
        std::fprintf(stderr, "bench_chartdlg: the strip was not drawn (%d steps)\n", graph.GetCount());
        return 1;
    }

    std::printf("engine query \"? Solar.Sun.Jd.Rise\": %.4f ms (reply %s)\n", query,
                chart.Doit("? Solar.Sun.Jd.Rise").GetString());
    std::printf("date dialog day strip (Sun and Moon, %d steps, 400 x 60, computed and drawn): %.4f ms\n",
                graph.GetCount(), stripMs);
    std::printf("strip / query: %.2f (target <= 20)\n", stripMs / query);
    strip.DestroyWindow();
    frame.DestroyWindow();
    return 0;
}
