// libFuzzer target for the chart engine's hostile data files: every input is read as a two-line element
// file and as an extension catalogue. Each must be refused with a reason or give sets and records that
// can be used (propagated, looked at, read) without a crash, a hang or memory the input did not earn.
#include <cstdint>
#include <string>

#include "ChartCxs.h"
#include "ChartSatellites.h"
#include "FuzzScratch.h"

using namespace chart;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::string why;
    if (auto set = ParseSatelliteText(text, why)) {
        for (const Satellite& s : set->satellites) {
            for (double minutes : {-1440.0, 0.0, 720.0, 10080.0}) (void)s.orbit.At(minutes);
            (void)LookAt(s.orbit, ObserverSite{35.0, 135.0, 0.0}, s.orbit.EpochJd() + 0.3);
        }
    } else if (why.empty()) {
        __builtin_trap();  // a refusal always says why
    }

    why.clear();
    const auto header = ValidateCxs(data, size, why);
    if (!header && why.empty()) __builtin_trap();
    const char* path = FuzzScratchFile(data, size);
    if (!path) return 0;
    auto catalog = ExtensionCatalog::Open(path, why);
    if (bool(catalog) != bool(header)) __builtin_trap();  // the mapped file is judged as the bytes are
    if (!catalog) return 0;
    std::uint64_t covered = 0;
    for (int z = 0; z < kCxsZones; ++z) {
        const auto [first, count] = catalog->Zone(z);
        for (std::uint32_t i = first; i < first + count; ++i) (void)catalog->Star(i);
        covered += count;
    }
    if (covered != catalog->Header().records) __builtin_trap();
    return 0;
}
