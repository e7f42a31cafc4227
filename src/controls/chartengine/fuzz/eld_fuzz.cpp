// libFuzzer target for the element files of comets and minor planets (.eld): every input is read as one
// by the reader and then by the engine's comet list. The reader must refuse it with a reason or give
// records it earned (each at least a short record's bytes) whose objects lie inside them; the engine must
// then answer the list's queries (names, element sets, places at a few dates) without a crash or a hang.
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "ChartCatalogs.h"
#include "ChartElements.h"
#include "ChartEngine.h"
#include "FuzzScratch.h"

using namespace chart;

namespace {

// One engine for the whole run, on the built-in sky, with its default element files in a scratch folder
// (removed at exit) instead of the user's data folder.
ChartEngine& Engine()
{
    static char folder[] = "/tmp/eld_fuzz-XXXXXX";
    static ChartEngine* engine = [] {
        if (!::mkdtemp(folder)) std::abort();
        std::atexit([] {
            std::error_code ec;
            std::filesystem::remove_all(folder, ec);
        });
        ::setenv("XDG_DATA_HOME", folder, 1);
        SetCurrentCatalogs(BuiltInCatalogs());
        return new ChartEngine;
    }();
    return *engine;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    std::string why;
    const auto file = ParseElementRecords(bytes, why);
    if (!file) {
        if (why.empty()) __builtin_trap();  // a refusal always says why
        return 0;
    }
    if (file->records.size() * 187 > size) __builtin_trap();
    std::size_t covered = 0;
    for (const ElementObject& o : file->objects) {
        if (o.firstRecord < 0 || o.recordCount < 1 ||
            static_cast<std::size_t>(o.firstRecord) + static_cast<std::size_t>(o.recordCount) > file->records.size())
            __builtin_trap();
        for (double jd : {2415020.5, 2451545.0, 2488069.5}) (void)ChooseElementSet(*file, o, jd);
        covered += static_cast<std::size_t>(o.recordCount);
    }
    if (covered > file->records.size()) __builtin_trap();

    const char* path = FuzzScratchFile(data, size);
    if (!path) return 0;
    ChartEngine& engine = Engine();
    engine.Doit(std::string("solar.comet.file = ") + path);
    const int count = std::atoi(engine.Doit("? solar.comet.count").c_str());
    if (count != static_cast<int>(file->objects.size())) __builtin_trap();  // the engine reads what the reader read
    for (int n = 1; n <= count && n <= 8; ++n) {
        const std::string object = "Solar.Comet.no" + std::to_string(n);
        for (const char* time : {"UT(1900,1,1,0,0,0)", "UT(2024,4,21,0,0,0)", "UT(2100,12,31,12,0,0)"}) {
            engine.Doit(std::string("Time = ") + time);
            engine.Doit("? " + object + ".Position.RA;? " + object + ".Position.Dec;? " + object + ".Magnitude;? " +
                        object + ".RevolutionPeriod;? " + object + ".name;? " + object + ".id");
        }
    }
    (void)engine.GetTables()->ElementTable(true);
    engine.TakeDataNotices();  // a cut file is told once per reason: the list stays small
    return 0;
}
