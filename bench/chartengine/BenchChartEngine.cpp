// The chart engine's Doit on the paths the program drives hardest: simple queries, the chart bar's idle
// queries, object positions at a fixed time, and a state save and replay.
#include "ChartCatalogs.h"
#include "ChartEngine.h"
#include "ChartRenderer.h"
#include "ChartSnapshot.h"
#include "FwPaths.h"

#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include <benchmark/benchmark.h>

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

void SaveAndPlayState(benchmark::State& state)
{
    ChartEngine engine;
    engine.Doit("View.Angle = 30; DeepSky.Mark.Visible = FALSE; Star.Name.Size = 14");
    const std::string path = std::string(AfxGetUserDataDir().GetString()) + "/bench.crs";
    for (auto _ : state) {
        engine.Doit("Save Velar,\"" + path + "\"");
        engine.Doit("Initialize Velar; Play Script(" + path + ")");
    }
}
BENCHMARK(SaveAndPlayState);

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
