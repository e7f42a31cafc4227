#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <limits>

#include "DiskRecords.h"
#include "GlobalMem.h"

TEST(GlobalMem, MovableBlockLockCountAndZeroFill)
{
    HGLOBAL h = GlobalAlloc(GHND, 64);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(GlobalSize(h), 64u);
    auto* p = static_cast<unsigned char*>(GlobalLock(h));
    ASSERT_NE(p, nullptr);
    EXPECT_NE(static_cast<void*>(p), h);  // the handle is not the memory
    for (int i = 0; i < 64; ++i) ASSERT_EQ(p[i], 0) << i;
    std::memset(p, 0xAB, 64);
    EXPECT_EQ(GlobalLock(h), p);       // second lock, same bytes
    EXPECT_TRUE(GlobalUnlock(h));      // one lock left
    EXPECT_FALSE(GlobalUnlock(h));     // none left
    EXPECT_FALSE(GlobalUnlock(h));     // not locked at all
    EXPECT_EQ(static_cast<unsigned char*>(GlobalLock(h))[63], 0xAB);
    GlobalUnlock(h);
    EXPECT_EQ(GlobalFree(h), nullptr);
}

TEST(GlobalMem, FixedBlockIsItsOwnMemory)
{
    HGLOBAL h = GlobalAlloc(GPTR, sizeof(BITMAPINFOHEADER));
    ASSERT_NE(h, nullptr);
    auto* header = static_cast<BITMAPINFOHEADER*>(h);  // used directly, as callers of GPTR do
    EXPECT_EQ(header->biSize, 0u);
    header->biSize = sizeof(BITMAPINFOHEADER);
    EXPECT_EQ(GlobalLock(h), h);
    EXPECT_FALSE(GlobalUnlock(h));
    EXPECT_EQ(GlobalSize(h), 40u);
    EXPECT_EQ(GlobalFree(h), nullptr);
}

TEST(GlobalMem, BadHandlesAndFailuresAreRefusedQuietly)
{
    EXPECT_EQ(GlobalAlloc(GMEM_MOVEABLE, std::numeric_limits<std::size_t>::max() / 2), nullptr);
    EXPECT_EQ(GlobalFree(nullptr), nullptr);
    EXPECT_EQ(GlobalLock(nullptr), nullptr);
    EXPECT_EQ(GlobalSize(nullptr), 0u);

    HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, 8);
    ASSERT_NE(h, nullptr);
    ASSERT_EQ(GlobalFree(h), nullptr);
    EXPECT_EQ(GlobalFree(h), h);  // a second free fails instead of freeing twice
    EXPECT_EQ(GlobalLock(h), nullptr);
    EXPECT_EQ(GlobalSize(h), 0u);

    int local = 0;
    EXPECT_EQ(GlobalFree(&local), &local);  // never ours

    HGLOBAL empty = GlobalAlloc(GHND, 0);
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(GlobalSize(empty), 0u);
    EXPECT_EQ(GlobalLock(empty), nullptr);
    EXPECT_EQ(GlobalFree(empty), nullptr);
}

// A large freed block may serve the next large request: zero-filled when asked, and its bytes are the new
// block's own (a block of another size class is not handed out).
TEST(GlobalMem, LargeBlocksAreReusedAndZeroFilledWhenAsked)
{
    const std::size_t size = std::size_t{3} << 20;
    HGLOBAL first = GlobalAlloc(GMEM_MOVEABLE, size);
    ASSERT_NE(first, nullptr);
    auto* bytes = static_cast<unsigned char*>(GlobalLock(first));
    std::memset(bytes, 0xCD, size);
    GlobalUnlock(first);
    ASSERT_EQ(GlobalFree(first), nullptr);

    HGLOBAL small = GlobalAlloc(GMEM_MOVEABLE, size / 2);  // wastes half of the kept block: not given it
    ASSERT_NE(small, nullptr);
    EXPECT_NE(GlobalLock(small), bytes);
    GlobalUnlock(small);

    HGLOBAL zeroed = GlobalAlloc(GHND, size - 100);
    ASSERT_NE(zeroed, nullptr);
    EXPECT_EQ(GlobalSize(zeroed), size - 100);
    auto* again = static_cast<unsigned char*>(GlobalLock(zeroed));
    EXPECT_EQ(again, bytes) << "the kept block is reused";
    for (std::size_t i = 0; i < size - 100; i += 4093) ASSERT_EQ(again[i], 0) << i;
    ASSERT_EQ(again[size - 101], 0);
    GlobalUnlock(zeroed);
    EXPECT_EQ(GlobalFree(zeroed), nullptr);
    EXPECT_EQ(GlobalFree(small), nullptr);
}
