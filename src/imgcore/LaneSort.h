// Vector helpers of the pixel loops: the clone attribute that builds a loop for wider vector units as
// well as the plain one, and a sorting network over eight pixels at once (one pixel per lane).
#pragma once

#include <cstddef>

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
