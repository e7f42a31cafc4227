// The below-horizon graph of an artificial satellite: the night graph (24 hours around midnight) with
// the satellite's position asked of the engine at each of its 97 steps, computed and drawn in full, as a
// ratio to one "? Solar.Sun.Jd.Rise" query measured in the same run (target: at most 200 times).
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <functional>
#include <vector>

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>

#include "../BenchTiming.h"
#include "AltGraph.h"
#include "App.h"
#include "CorVel.h"

using benchtiming::MedianMs;

int main(int argc, char** argv)
{
    QTemporaryDir home;
    setenv("XDG_CONFIG_HOME", (home.path() + "/config").toUtf8().constData(), 1);
    setenv("XDG_DATA_HOME", (home.path() + "/data").toUtf8().constData(), 1);
    if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication qapp(argc, argv);
    CWinApp app("Orbivane");

    // One satellite for the engine to read at its start.
    const QString chartDir = home.path() + "/data/Kestrone/Orbivane/chart";
    QDir().mkpath(chartDir);
    std::ofstream((chartDir + "/satellites.tle").toStdString())
        << "ISS (ZARYA)\n"
        << "1 25544U 98067A   08264.51782528 -.00002182  00000-0 -11606-4 0  2927\n"
        << "2 25544  51.6416 247.4627 0006703 130.5360 325.0288 15.72125391563537\n";

    CCorVel chart;
    chart.Doit("Initialize Velar");
    chart.Doit("Location = location(139.69, 35.69, 40); Time.Timezone = 9; Time = UT(2008,9,20,12,0,0)");
    if (chart.Doit("? ArtificialSatellite.Count") != CString("1")) {
        std::fprintf(stderr, "the satellite file was not read: %s\n", (const char*)chart.Doit("? Engine.LastError"));
        return 1;
    }

    CWnd area;
    area.CreateEx(0, nullptr, "graph", WS_OVERLAPPED, CRect(0, 0, 400, 120), nullptr, 0);
    tagADATE date{2008, 9, 20, 21, 0, 0.0, 9.0};
    tagOBS site{35.69, 139.69, 40.0, 0.0};

    const double query = MedianMs(400, [&] { chart.Doit("? Solar.Sun.Jd.Rise"); });
    int steps = 0;
    const double graph = MedianMs(20, [&] {
        CAltGraph g;
        g.SetState(24, 1, 1.0, 0.0);
        g.SetTarget("ArtificialSatellite.no1");
        g.Draw(&area, &chart, &date, &site);
        steps = g.GetTargetSeries().GetSize();
    });
    std::printf("one \"? Solar.Sun.Jd.Rise\" query: %.4f ms\n", query);
    std::printf("satellite night graph (%d engine positions, computed and drawn): %.3f ms, %.1f queries "
                "(target <= 200)\n",
                steps, graph, graph / query);
    return 0;
}
