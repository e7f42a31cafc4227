// The chart engine's Doit on the paths the program drives hardest: simple queries, the chart bar's idle
// queries, object positions at a fixed time, and a state save and replay.
#include "ChartEngine.h"
#include "FwPaths.h"

#include <QCoreApplication>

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

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
