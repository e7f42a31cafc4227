// Vector helpers of the pixel loops: the clone attribute that builds a loop for wider vector units as
// well as the plain one, and a sorting network over eight pixels at once (one pixel per lane).
#pragma once

#include <array>
#include <cstddef>
#include <utility>

#include "RowClones.h"

namespace lanesort {

constexpr int kLanes = 8;
// Eight values, one per pixel; plain processors run them as two or four narrower operations.
typedef float Lanes __attribute__((vector_size(32)));
typedef int LaneKeys __attribute__((vector_size(32)));

template <class V>
[[gnu::always_inline]] inline void Exchange(V& a, V& b)
{
    const V lo = a < b ? a : b;
    const V hi = a < b ? b : a;
    a = lo;
    b = hi;
}

// Sorts v[0..n-1] ascending in every lane (bitonic network, n a power of two). Float lanes are not for NaN.
template <int n, class V>
[[gnu::always_inline]] inline void Sort(V* v)
{
    for (int k = 2; k <= n; k <<= 1)
        for (int j = k >> 1; j > 0; j >>= 1)
            for (int i = 0; i < n; ++i) {
                const int l = i ^ j;
                if (l <= i) continue;
                if ((i & k) == 0)
                    Exchange(v[i], v[l]);
                else
                    Exchange(v[l], v[i]);
            }
}

// One comparator of a network: v[lo] receives the smaller value, v[hi] the larger.
struct Comparator {
    unsigned char lo, hi;
};

// The comparators of Sort<n> that a selection of rank `rank` among `count` values (count <= n) needs: those
// that only move the padding (n - count values above all others) become renamings, and those whose results
// cannot reach the selected value are left out. v[out] receives the value of that rank; v[count .. n - 1]
// are neither read nor written.
template <int n>
struct Selection {
    static constexpr int kMax = n * 64;
    std::array<Comparator, kMax> comparators{};
    int size = 0;
    int out = 0;
};

template <int n>
constexpr Selection<n> MakeSelection(int count, int rank)
{
    // The bitonic network as Sort<n> runs it, over wires; slot[w]: the place of wire w's value.
    Selection<n> all;
    int slot[n] = {};
    bool padding[n] = {};
    for (int w = 0; w < n; ++w) {
        slot[w] = w;
        padding[w] = w >= count;
    }
    for (int k = 2; k <= n; k <<= 1)
        for (int j = k >> 1; j > 0; j >>= 1)
            for (int i = 0; i < n; ++i) {
                const int l = i ^ j;
                if (l <= i) continue;
                const int lo = (i & k) == 0 ? i : l, hi = (i & k) == 0 ? l : i;
                if (padding[hi]) continue;  // nothing moves
                if (padding[lo]) {          // the value moves down, the padding up
                    std::swap(slot[lo], slot[hi]);
                    padding[lo] = false;
                    padding[hi] = true;
                    continue;
                }
                all.comparators[all.size++] = {static_cast<unsigned char>(slot[lo]), static_cast<unsigned char>(slot[hi])};
            }
    // Backwards from the selected place: a comparator is kept when one of its places is still needed.
    bool needed[n] = {};
    needed[slot[rank]] = true;
    bool keep[Selection<n>::kMax] = {};
    int kept = 0;
    for (int c = all.size - 1; c >= 0; --c) {
        const Comparator& e = all.comparators[c];
        if (!needed[e.lo] && !needed[e.hi]) continue;
        keep[c] = true;
        needed[e.lo] = needed[e.hi] = true;
        ++kept;
    }
    Selection<n> pruned;
    for (int c = 0; c < all.size; ++c)
        if (keep[c]) pruned.comparators[pruned.size++] = all.comparators[c];
    pruned.out = slot[rank];
    (void)kept;
    return pruned;
}

template <int n, int count, int rank>
inline constexpr Selection<n> kSelection = MakeSelection<n>(count, rank);

// Leaves in v[kSelection<n, count, rank>.out] the value of rank `rank` among v[0 .. count - 1] in every lane,
// as Sort<n> over them with padding above all values would leave it in v[rank].
template <int n, int count, int rank, class V>
[[gnu::always_inline]] inline void Select(V* v)
{
    constexpr const Selection<n>& s = kSelection<n, count, rank>;
    [&]<std::size_t... I>(std::index_sequence<I...>) {
        (Exchange(v[s.comparators[I].lo], v[s.comparators[I].hi]), ...);
    }(std::make_index_sequence<static_cast<std::size_t>(s.size)>{});
}

// The helpers pass vectors by reference: returning one by value would tie the plain build's calling
// convention to the wider unit's.
template <class V>
[[gnu::always_inline]] inline void Load(V& v, const void* p)
{
    __builtin_memcpy(&v, p, sizeof v);
}

template <class V>
[[gnu::always_inline]] inline void Put(void* p, const V& v)
{
    __builtin_memcpy(p, &v, sizeof v);
}

// Float bits to signed keys that order as the floats do, -0 before +0 and NaN at the ends by sign; the
// mapping is its own inverse.
[[gnu::always_inline]] inline void OrderKeys(LaneKeys& v)
{
    v ^= (v >> 31) & 0x7fffffff;
}

}  // namespace lanesort
