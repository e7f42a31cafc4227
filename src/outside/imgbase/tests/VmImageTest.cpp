#include <gtest/gtest.h>

#include <cstring>

#include "VmImage.h"

// Released large stores are kept for the next ones; when more are released than are kept, the ones kept
// longest go first, so the store a reader released last is the one it gets back.
TEST(VmImage, LatestReleasedLargeStoresAreKept)
{
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "the sanitizer builds keep every store on the heap";
#endif
    constexpr int kStores = CVmImage::kKeptStores + 2;  // more than are kept
    constexpr int kWidth = 1024;
    // 4 MB, then growing from just over 8 MB: a kept block serves a size from half its own up, so none of
    // the later ones serves the first, and only the last serves its own size.
    auto heightOf = [](int k) { return k == 0 ? 1024 : 2048 + 16 * k; };
    {
        CVmImage stores[kStores];
        for (int k = 0; k < kStores; ++k) {
            ASSERT_EQ(stores[k].Alloc(kWidth, heightOf(k), 1, 4, false), 1);
            std::memset(stores[k].GetData(), 0x40 + k, static_cast<size_t>(stores[k].GetSize()));
        }
        for (int k = 0; k < kStores; ++k) stores[k].Free();
    }
    // Taken back without zeroing, a kept block still holds its pattern; a fresh one is zero.
    CVmImage last, first;
    ASSERT_EQ(last.Alloc(kWidth, heightOf(kStores - 1), 1, 4, false), 1);
    EXPECT_EQ(last.GetData()[0], 0x40 + kStores - 1);
    EXPECT_EQ(last.GetData()[last.GetSize() - 1], 0x40 + kStores - 1);
    ASSERT_EQ(first.Alloc(kWidth, heightOf(0), 1, 4, false), 1);
    EXPECT_EQ(first.GetData()[0], 0) << "the store released first should have been dropped";
    // Asked for zeroed, a kept block comes back zeroed.
    CVmImage again;
    last.Free();
    ASSERT_EQ(again.Alloc(kWidth, heightOf(kStores - 1), 1, 4, true), 1);
    EXPECT_EQ(again.GetData()[again.GetSize() - 1], 0);
}
