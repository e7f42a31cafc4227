// The element update's control file: a file of 2,000 and of 20,000 sections read into its sections, beside
// a plain read of the same bytes measured in the same run. The file is parsed once, so the time grows with
// the file's length, not with its square.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QTemporaryDir>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <string>

#include "BenchReport.h"
#include "EluUpdate.h"

namespace {

std::string ControlFile(int sections)
{
    std::string text = "[GLOBAL]\r\nKEY=SKYDECK10-DATA-UPDATE-1.0\r\nCOMMENT=bench\r\n";
    for (int n = 1; n <= sections; ++n) text += "SECTION" + std::to_string(n) + "=S" + std::to_string(n) + "\r\n";
    for (int n = 1; n <= sections; ++n)
        text += "[S" + std::to_string(n) + "]\r\nNAME=Object " + std::to_string(n) + "\r\nFILE=CORVEL2:f" +
                std::to_string(n) + ".eld\r\nDATA=d" + std::to_string(n) + ".eld\r\nSIZE=1000\r\nDATE=2030/01/01\r\n";
    return text;
}

void BM_ReadControlFile(benchmark::State& state)
{
    QTemporaryDir dir;
    const std::string path = dir.path().toStdString() + "/ctl.ini";
    const std::string text = ControlFile(int(state.range(0)));
    std::ofstream(path, std::ios::binary) << text;
    const double plainMs = benchreport::BestMs(
        [&]() {
            std::ifstream in(path, std::ios::binary);
            const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            benchmark::DoNotOptimize(bytes.data());
        },
        5);
    const long startKb = benchreport::StartPeak();
    double bestMs = 1e300;
    for (auto _ : state) {
        EluControl control;
        bestMs = std::min(bestMs, benchreport::BestMs([&]() { ReadEluControlFile(path, control); }, 1));
        if (control.sections.size() != size_t(state.range(0))) state.SkipWithError("sections lost");
    }
    benchreport::Report(state, startKb, double(text.size()));
    benchreport::Beside(state, bestMs, plainMs);
}

BENCHMARK(BM_ReadControlFile)->Arg(2000)->Arg(20000)->Iterations(5)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
