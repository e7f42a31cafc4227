// Plate solving of synthetic fields: 1024 x 1024 pixels covering 1 degree, a catalogue to magnitude 12
// (300 stars per square degree), Gaussian stars of FWHM 2.5 px on a background of 1000 with noise sigma
// 10, the 200 brightest stars of the field drawn with 20 % of them moved to random places (false stars),
// the expected centre up to 0.5 degree off. Each case solves 100 random fields and reports milliseconds
// per solve (the field making is not timed), the share solved and the number of wrong positions reported
// as a match (off by more than 5 arcseconds).
//   Locator: the matcher alone, handed the catalogue stars the worker would hand it.
//   Worker:  the whole image-matching worker: catalogue files read, noise cut, matcher.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QTemporaryDir>
#include <cmath>
#include <random>

#include "AngleMath.h"
#include "CatGscWriter.h"
#include "CatImageMatching.h"
#include "SyntheticSky.h"
#include "Tessel2ImageLocator.h"
#include "VelImage.h"

namespace {

constexpr int kFields = 100;
constexpr double kWrongArcsec = 5.0;

struct Case {
    synth::Field field;
    std::vector<synth::SkyStar> catalogue;
    double hintRa = 0, hintDec = 0;
};

Case MakeCase(unsigned seed)
{
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    Case c;
    c.field.ra = 360.0 * unit(rng);
    c.field.dec = std::asin(2.0 * unit(rng) - 1.0) * 180.0 / M_PI;
    c.field.roll = 360.0 * unit(rng);
    c.field.seed = seed;
    c.catalogue = synth::MakeCatalogue(c.field.ra, c.field.dec, 3.5, 12.0, 300, seed);
    synth::Offset(c.field.ra, c.field.dec, 0.5 * unit(rng), seed + 1, &c.hintRa, &c.hintDec);
    return c;
}

double Dist(double ra1, double dec1, double ra2, double dec2)
{
    double d = 0;
    Deg2Point(ra1, dec1, ra2, dec2, &d, nullptr);
    return d;
}

void Report(benchmark::State& state, int solved, int wrong, int fields)
{
    state.counters["solved_%"] = 100.0 * solved / std::max(fields, 1);
    state.counters["wrong"] = wrong;
}

void BM_LocatorSolve(benchmark::State& state)
{
    int solved = 0, wrong = 0, fields = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const Case c = MakeCase(1000u + static_cast<unsigned>(fields));
        const synth::Image img = synth::Render(c.field, c.catalogue);
        const std::vector<short> samples = img.Samples();
        Tessel2ImageLocator loc;
        for (const auto& s : c.catalogue)
            if (Dist(c.hintRa, c.hintDec, s.ra, s.dec) <= 1.1 * (1.0 + 1.0 / 3)) loc.AddStar(s.ra, s.dec, s.mag);
        loc.SetSearchRadius(1.0);
        loc.SetValue2(2);
        state.ResumeTiming();
        loc.SetImage(img.width, img.height, samples.data(), 32768.0, 1.0);
        bool ok = true;
        try {
            loc.Locate(c.hintRa, c.hintDec, 1.0, 1.0);
        } catch (const Tessel2Exception&) {
            ok = false;
        }
        state.PauseTiming();
        ++fields;
        if (ok) {
            if (Dist(loc.GetFoundRa(), loc.GetFoundDec(), c.field.ra, c.field.dec) * 3600 > kWrongArcsec)
                ++wrong;
            else
                ++solved;
        }
        state.ResumeTiming();
    }
    Report(state, solved, wrong, fields);
}

void BM_WorkerSolve(benchmark::State& state)
{
    int solved = 0, wrong = 0, fields = 0;
    CCatImageMatching worker;
    worker.OutputStarData(0);
    for (auto _ : state) {
        state.PauseTiming();
        const Case c = MakeCase(5000u + static_cast<unsigned>(fields));
        QTemporaryDir dir;
        std::vector<CCatGscWriterStar> list;
        for (const auto& s : c.catalogue) list.push_back({s.ra, s.dec, s.mag, 1});
        CCatGscWriter().Write(dir.path().toUtf8().constData(), list);
        const synth::Image img = synth::Render(c.field, c.catalogue);
        CVelImage image(-32, img.width, img.height, 1, 1.0, 0.0, 1, nullptr, nullptr);
        for (int y = 0; y < img.height; ++y)
            std::copy_n(img.values.data() + static_cast<size_t>(y) * img.width, img.width, image.GetRowAdr(y, 0));
        worker.SetGscPath(CString(dir.path().toStdString()));
        worker.SetCenterPos(c.hintRa / 15.0, c.hintDec);
        worker.SetAngle(1.0, 1.0);
        worker.SetLimitMag(12.0);
        worker.SetSearchRadius(1.0);
        worker.SetImage(&image);
        state.ResumeTiming();
        const int ok = worker.Calc(0);
        state.PauseTiming();
        ++fields;
        if (ok) {
            double ra = 0, dec = 0;
            worker.GetImageMatchPos(&ra, &dec);
            if (Dist(ra * 15.0, dec, c.field.ra, c.field.dec) * 3600 > kWrongArcsec)
                ++wrong;
            else
                ++solved;
        }
        state.ResumeTiming();
    }
    Report(state, solved, wrong, fields);
}

BENCHMARK(BM_LocatorSolve)->Iterations(kFields)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WorkerSolve)->Iterations(kFields)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    // Settings and output files of the worker go to a scratch folder, not the user's.
    QTemporaryDir home;
    qputenv("XDG_CONFIG_HOME", (home.path() + "/config").toUtf8());
    qputenv("XDG_DATA_HOME", (home.path() + "/data").toUtf8());
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
