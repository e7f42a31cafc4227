/*
 * Moves a float vector onto huge pages by advising the new block between its reservation and its
 * first write.
 */
#include "HugePages.h"

#include <cstdint>

#if defined(__linux__)
#include <sys/mman.h>
#endif

void AdviseHugePages(void* data, std::size_t bytes)
{
#if defined(__linux__) && defined(MADV_HUGEPAGE)
    constexpr std::uintptr_t kHuge = std::uintptr_t{1} << 21;
    if (!data || bytes < 2 * kHuge) return;
    // Start rounds up and end down, so neighbouring memory is left out: 5 MB at address 3 MB gives
    // 4 MB to 8 MB.
    const std::uintptr_t begin = (reinterpret_cast<std::uintptr_t>(data) + kHuge - 1) & ~(kHuge - 1);
    const std::uintptr_t end = (reinterpret_cast<std::uintptr_t>(data) + bytes) & ~(kHuge - 1);
    // Only advice: a kernel without huge pages refuses it and the block keeps its small pages.
    if (end > begin) madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
#else
    (void)data;
    (void)bytes;
#endif
}

void ReserveOnHugePages(std::vector<float>& v, std::size_t n)
{
    if (v.capacity() >= n) return;
    std::vector<float> fresh;
    fresh.reserve(n);
    AdviseHugePages(fresh.data(), n * sizeof(float));
    // Fits the reserved capacity, so the advised block stays.
    fresh.assign(v.begin(), v.end());
    v.swap(fresh);
}
