// The chart engine's Doit on the paths the program drives hardest: simple queries, the chart bar's idle
// queries, object positions at a fixed time, and a state save and replay.
#include "ChartCatalogs.h"
#include "ChartEngine.h"
#include "ChartRenderer.h"
#include "ChartSnapshot.h"
#include "FwPaths.h"

#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>

#include "../BenchReport.h"

using chart::ChartEngine;

namespace {

void SimpleQuery(benchmark::State& state)
{
    ChartEngine engine;
    for (auto _ : state) benchmark::DoNotOptimize(engine.Doit("? View.Angle"));
}
BENCHMARK(SimpleQuery);

void IdleQueries(benchmark::State& state)
{
    ChartEngine engine;
    const std::string text =
        "? View.Projection;? View.Coordinate;? View.Angle;? View.Angle.Maximum;? View.Zooming;? View.Flip.Horizontal;"
        "? View.Flip.Vertical;? View.Center.Track;? Star.AutoMagnitudeLimit;? Star.AutoMagnitudeLimit.Minimum;"
        "? Star.FixedMagnitudeLimit.Minimum;? Constellation.JapaneseName.Visible;? Constellation.Line.Visible;"
        "? Milkyway.Visible;? DeepSky.Mark.Visible;? CoordinatesLine.EquatorialGrid.Visible;? FieldOfView.Visible;"
        "? AngleOfField.Visible;? Skylight.Visible;? Animation.Stop;? Time.Lock;? Measure.Visible;"
        "? Solar.Planet.Name.Visible;? Star.Name.Visible";
    for (auto _ : state) benchmark::DoNotOptimize(engine.Doit(text));
}
BENCHMARK(IdleQueries);

void PlanetAltitude(benchmark::State& state)
{
    ChartEngine engine;
    engine.Doit("Time = UT(2024,5,12,12,0,0)");
    for (auto _ : state) benchmark::DoNotOptimize(engine.Doit("? Solar.Planet.Mars.Position.Altitude"));
}
BENCHMARK(PlanetAltitude);

void SunRise(benchmark::State& state)
{
    ChartEngine engine;
    engine.Doit("Time = UT(2024,5,12,12,0,0)");
    for (auto _ : state) benchmark::DoNotOptimize(engine.Doit("? Solar.Sun.Jd.Rise"));
}
BENCHMARK(SunRise);

// Element files as large as the converted chart data's default ones (3,768 comets, and numbered minor
// planets), made once from the records of the engine's default files in the user's data folder.
std::string LargeElementFile(const char* source, const char* name, int objects)
{
    const std::string dir = std::string(AfxGetUserDataDir().GetString());
    const std::string target = dir + "/bench-" + name;
    QFile in(QString::fromStdString(dir + "/" + source));
    if (!in.open(QIODevice::ReadOnly)) return {};
    const QList<QByteArray> lines = in.readAll().split('\n');
    std::vector<QByteArray> records;
    for (const QByteArray& line : lines)
        if (line.size() > 60) records.push_back(line);
    if (records.empty()) return {};
    QFile out(QString::fromStdString(target));
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate)) return {};
    for (int i = 0; i < objects; ++i) {
        QByteArray line = records[size_t(i) % records.size()];
        // a number and names of its own in the id and name columns
        const QByteArray id = QByteArray::number(100000 + i).leftJustified(19, ' ');
        line.replace(1, 19, id);
        out.write(line);
        out.write("\n");
    }
    return target;
}

// The chart bar saves the state at every exit and replays it at start: "Save Velar", then "Initialize
// Velar" and the saved script played, with the large element files in use. Printed beside the engine's
// full frame of the same view (frame_ms; ratio = save and play / frame, target under 0.1) with the state
// script's size.
void SaveAndPlayState(benchmark::State& state)
{
    ChartEngine engine;
    engine.Doit("View.Angle = 30; DeepSky.Mark.Visible = FALSE; Star.Name.Size = 14");
    const std::string comets = LargeElementFile("comets.eld", "comets.eld", 3768);
    const std::string minor = LargeElementFile("minorplanets.eld", "minorplanets.eld", 40000);
    if (!comets.empty()) engine.Doit("Solar.Comet.File = \"" + comets + "\"");
    if (!minor.empty()) engine.Doit("Solar.MinorPlanet.File = \"" + minor + "\"");
    const std::string path = std::string(AfxGetUserDataDir().GetString()) + "/bench.crs";
    double best = 1e300;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        engine.Doit("Save Velar,\"" + path + "\"");
        engine.Doit("Initialize Velar; Play Script(" + path + ")");
        best = std::min(best, std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
    // The full frame of the same view, as the chart bar draws it at 1920 x 1080.
    QImage image(1920, 1080, QImage::Format_RGB32);
    double frame = 1e300;
    for (int i = 0; i < 5; ++i) {
        const auto start = std::chrono::steady_clock::now();
        const chart::RenderSnapshot snap =
            engine.WithLock([](chart::ChartExecutor& e) { return chart::BuildSnapshot(e, 1920, 1080); });
        QPainter painter(&image);
        chart::PaintSnapshot(painter, snap);
        painter.end();
        frame = std::min(frame, std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
    state.counters["best_ms"] = best;
    state.counters["frame_ms"] = frame;
    state.counters["ratio"] = best / frame;
    state.counters["target"] = 0.1;
    state.counters["state_bytes"] = double(QFileInfo(QString::fromStdString(path)).size());
    state.counters["comets"] = comets.empty() ? 0 : 3768;
    state.counters["minor_planets"] = minor.empty() ? 0 : 40000;
    state.counters["load"] = benchreport::LoadAverage();
    state.SetLabel("save + initialize + play of the state; ratio = that / full frame of the same view");
    for (const std::string& file : {comets, minor, path})
        if (!file.empty()) QFile::remove(QString::fromStdString(file));
}
BENCHMARK(SaveAndPlayState)->Unit(benchmark::kMillisecond)->Iterations(20);

// A full frame at 1920 x 1080 of the default 60-degree view with the star catalogue in use (the converted
// data when installed, else the built-in minimum), constellation figures, deep sky and the Milky Way:
// building the frame under the lock and painting it, on one core.
void FullFrame(benchmark::State& state)
{
    ChartEngine engine;
    engine.Doit("Location = location(139.69, 35.69, 40); Time = UT(2024,12,15,12,0,0); View.Mode = Mode(HRZ);"
                "View.Center = Hrz(0, 45); View.Angle = 60; CoordinatesLine.EquatorialGrid.Visible = TRUE;"
                "Constellation.Boundary.Visible = TRUE; View.Subpixel = TRUE");
    QImage image(1920, 1080, QImage::Format_RGB32);
    size_t stars = 0;
    engine.WithLock([](chart::ChartExecutor& e) { return chart::BuildSnapshot(e, 64, 36); });  // loads the data
    for (auto _ : state) {
        const chart::RenderSnapshot snap = engine.WithLock([](chart::ChartExecutor& e) { return chart::BuildSnapshot(e, 1920, 1080); });
        QPainter painter(&image);
        chart::PaintSnapshot(painter, snap);
        stars = 0;
        for (const chart::RenderMark& m : snap.marks) stars += m.reference.compare(0, 5, "Star.") == 0;
    }
    const auto catalog = chart::CurrentCatalogs();
    state.counters["stars_drawn"] = double(stars);
    state.counters["stars_in_catalogue"] = double(catalog->stars.size());
    state.SetLabel(catalog->fromFiles ? "converted data" : "built-in minimum (no converted data installed)");
}
BENCHMARK(FullFrame)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
