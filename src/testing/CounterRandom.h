// Random numbers from a counter, so that the rows of a made-up picture can be drawn on any thread and come
// out the same: the counter's value mixed, as uniform and as about normal values. Shared by the tests' and
// the benchmarks' made-up frames.
#pragma once

#include <cstdint>

namespace counterrandom {

inline std::uint64_t Mix(std::uint64_t x)
{
    x += 0x9e3779b97f4a7c15ull;
    x = (x ^ (x >> 30)) * 0xbf58476d1ce4e5b9ull;
    x = (x ^ (x >> 27)) * 0x94d049bb133111ebull;
    return x ^ (x >> 31);
}

struct Random {
    std::uint64_t state;
    // uniform in [0, 1)
    double Next() { return static_cast<double>(Mix(state++) >> 11) * (1.0 / 9007199254740992.0); }
    // about normal: the sum of four uniforms, centred and scaled to unit variance
    double Normal() { return (Next() + Next() + Next() + Next() - 2.0) * 1.7320508075688772; }
};

}  // namespace counterrandom
