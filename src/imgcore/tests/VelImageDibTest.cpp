/*
 * Checks the conversion between CVelImage and packed bitmaps. GetDib returns a global block that
 * starts with a 40-byte header, followed for 8 bits by a 1024-byte colour table, then by bottom-up
 * rows padded to 4 bytes. TakeDibBlock copies that block into a vector and frees it, and the tests
 * compare offsets within the copy against hand-worked bytes or against GetPixelGray256. SetLevel
 * decides which sample becomes 0 and which 255, so it has to come before GetDib. AttachDIB goes
 * the other way and leaves the block to its caller.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <set>

#include "DiskRecords.h"
#include "GlobalMem.h"
#include "ImgTestUtil.h"
#include "VelImage.h"

namespace {

// The bytes of a packed bitmap; frees the block.
std::vector<BYTE> TakeDibBlock(HGLOBAL handle)
{
    std::vector<BYTE> bytes;
    if (!handle) return bytes;
    const BYTE* p = static_cast<const BYTE*>(GlobalLock(handle));
    bytes.assign(p, p + GlobalSize(handle));
    GlobalUnlock(handle);
    GlobalFree(handle);
    return bytes;
}

// Needs at least 40 bytes, which the callers assert first. The copy avoids reading a struct
// through a byte pointer.
BITMAPINFOHEADER HeaderOf(const std::vector<BYTE>& bytes)
{
    BITMAPINFOHEADER h{};
    std::memcpy(&h, bytes.data(), sizeof(h));
    return h;
}

}  // namespace

TEST(VelImageDib, OnlyEightAndTwentyFourBits)
{
    const CVelImage image = MakeFlat(2, 2, 1.0f);
    EXPECT_EQ(image.GetDib(16), nullptr);
    EXPECT_EQ(image.GetDib(32), nullptr);
    EXPECT_EQ(CVelImage().GetDib(8), nullptr);
}

TEST(VelImageDib, EightBitMonoRowsAreBottomUpAndPadded)
{
    // Width 3: stride 4. Levels 10..20.
    CVelImage image = MakeImage(3, 2, {10, 20, 15,  //
                                       21, 9, 12});
    // A sample v becomes (v - 10) * 255 / 10, cut to 0..255 and truncated: 12 gives 51, 15 gives
    // 127 from 127.5, while 9 and 21 end at 0 and 255.
    image.SetLevel(0, 10, 20);
    const std::vector<BYTE> dib = TakeDibBlock(image.GetDib(8));
    ASSERT_EQ(dib.size(), 40u + 1024u + 8u);
    const BITMAPINFOHEADER h = HeaderOf(dib);
    EXPECT_EQ(h.biSize, 40u);
    EXPECT_EQ(h.biWidth, 3);
    EXPECT_EQ(h.biHeight, 2);
    EXPECT_EQ(h.biPlanes, 1);
    EXPECT_EQ(h.biBitCount, 8);
    EXPECT_EQ(h.biCompression, BI_RGB);
    EXPECT_EQ(h.biSizeImage, 8u);
    // In a bitmap header 0 stands for the full table, here 256 entries.
    EXPECT_EQ(h.biClrUsed, 0u);
    const BYTE* table = dib.data() + 40;
    EXPECT_EQ(table[4 * 200 + 0], 200);
    EXPECT_EQ(table[4 * 200 + 2], 200);
    EXPECT_EQ(table[4 * 200 + 3], 0);
    const BYTE* rows = dib.data() + 40 + 1024;
    // Block row 0 is the image's last row.
    EXPECT_EQ(std::vector<BYTE>(rows, rows + 4), (std::vector<BYTE>{255, 0, 51, 0}));
    EXPECT_EQ(std::vector<BYTE>(rows + 4, rows + 8), (std::vector<BYTE>{0, 255, 127, 0}));
}

TEST(VelImageDib, TwentyFourBitsStoreBlueGreenRed)
{
    // Planes follow each other: red 255, 0, green 128, 64, blue 0, 255. Pixel 0 is thus (255, 128,
    // 0) and is stored as 0, 128, 255; the 6 bytes of the row get 2 of padding.
    CVelImage colour = MakeImage(2, 1, {255, 0, 128, 64, 0, 255}, 3);
    const std::vector<BYTE> dib = TakeDibBlock(colour.GetDib(24));
    ASSERT_EQ(dib.size(), 40u + 8u);
    EXPECT_EQ(HeaderOf(dib).biBitCount, 24);
    const BYTE* px = dib.data() + 40;
    EXPECT_EQ(std::vector<BYTE>(px, px + 8), (std::vector<BYTE>{0, 128, 255, 255, 64, 0, 0, 0}));

    CVelImage mono = MakeImage(1, 1, {100});
    const std::vector<BYTE> grey = TakeDibBlock(mono.GetDib(24));
    EXPECT_EQ(std::vector<BYTE>(grey.begin() + 40, grey.end()), (std::vector<BYTE>{100, 100, 100, 0}));
}

TEST(VelImageDib, FewColoursKeepTheirOwnCellCentres)
{
    // Twelve distinct colours in several lightness bands; each pixel must map to its own cell's centre.
    const int colours[][3] = {{0, 0, 0},     {255, 255, 255}, {255, 0, 0},   {0, 255, 0},
                              {0, 0, 255},   {128, 128, 128}, {200, 100, 50}, {30, 60, 90},
                              {250, 250, 10}, {12, 200, 180},  {90, 10, 140},  {64, 64, 64}};
    // The 12 pixels form one row whose length is already a multiple of 4, so row[i] is pixel i.
    const int n = 12;
    std::vector<float> samples(3 * n);
    for (int i = 0; i < n; ++i)
        for (int p = 0; p < 3; ++p) samples[static_cast<size_t>(p * n + i)] = static_cast<float>(colours[i][p]);
    CVelImage image = MakeImage(n, 1, samples, 3);
    const std::vector<BYTE> dib = TakeDibBlock(image.GetDib(8));
    ASSERT_EQ(dib.size(), 40u + 1024u + 12u);
    const BYTE* table = dib.data() + 40;
    const BYTE* row = table + 1024;
    for (int i = 0; i < n; ++i) {
        const BYTE* e = table + 4 * row[i];
        // A cell is 8 levels wide: 200 lies in cell 25 and comes out as 25 * 8 + 4 = 204. The
        // entry holds blue first, hence 2 - p.
        for (int p = 0; p < 3; ++p)
            EXPECT_EQ(e[2 - p], (colours[i][p] >> 3) * 8 + 4) << "colour " << i << " channel " << p;
        EXPECT_EQ(e[3], 0);
    }
}

TEST(VelImageDib, ManyColoursMapToNearbyEntries)
{
    // A smooth colour ramp with far more cells than entries: every pixel lands on a close colour.
    const int w = 96, h = 64;
    std::vector<float> samples(static_cast<size_t>(3 * w * h));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            samples[static_cast<size_t>(y * w + x)] = x * 255.0f / (w - 1);
            samples[static_cast<size_t>(w * h + y * w + x)] = y * 255.0f / (h - 1);
            samples[static_cast<size_t>(2 * w * h + y * w + x)] = 255.0f - x * 255.0f / (w - 1);
        }
    CVelImage image = MakeImage(w, h, samples, 3);
    const std::vector<BYTE> dib = TakeDibBlock(image.GetDib(8));
    ASSERT_EQ(dib.size(), 40u + 1024u + static_cast<size_t>(w * h));
    const BYTE* table = dib.data() + 40;
    const BYTE* rows = table + 1024;
    std::set<int> used;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // Rows are stored from the bottom; a width of 96 needs no padding, so w serves as the
            // stride.
            const int entry = rows[(h - 1 - y) * w + x];
            used.insert(entry);
            const BYTE* e = table + 4 * entry;
            for (int p = 0; p < 3; ++p) {
                const int want = image.GetPixelGray256(x, y, p);
                EXPECT_LE(std::abs(e[2 - p] - want), 48) << x << "," << y << " plane " << p;
            }
        }
    // The tolerance alone would let a much coarser table through, so more than 200 of the 256
    // entries must be in use.
    EXPECT_GT(used.size(), 200u);
}

TEST(VelImageDib, AttachedBitmapBecomesAFloatImage)
{
    // 300 and -4 lie outside 0..255 and are expected back as 255 and 0.
    CVelImage colour = MakeImage(3, 2, {0, 50, 255, 300, 10, 20,  //
                                        1, 2, 3, 4, 5, 6,         //
                                        9, 8, 7, 6, 5, -4},
                                 3);
    HGLOBAL dib = colour.GetDib(24);
    ASSERT_NE(dib, nullptr);
    CVelImage back;
    ASSERT_NE(back.AttachDIB(dib), 0);
    // Freed before the samples are read, so back must hold its own copy of them.
    GlobalFree(dib);
    EXPECT_EQ(back.GetBitsPixel(), -32);
    EXPECT_EQ(back.GetPlanes(), 3);
    EXPECT_EQ(Samples(back), (std::vector<float>{0, 50, 255, 255, 10, 20, 1, 2, 3, 4, 5, 6, 9, 8, 7, 6, 5, 0}));
    EXPECT_EQ(CVelImage().AttachDIB(nullptr), 0);
}

// Rows long enough for the vector paths, on levels where every whole sample sits on a step between two
// bytes (0..255), samples beside the steps of other levels (0..1000), and levels far from zero, with samples beyond both ends and
// not a number: every byte is the one GetPixelGray256 gives, in blue, green, red order, rows padded with 0.
TEST(VelImageDib, WideRowsGiveTheBytesOfTheLevels)
{
    const int w = 53, h = 25;
    // Step k of the levels 0..1000 moved by `by` units in the last place.
    auto NearStep = [](int k, int by) {
        // Step 51 lies at 1000 * 51 / 255 = 200. At most one of the two loops runs, moving s to
        // the next float below or above each time.
        float s = static_cast<float>(1000.0 * k / 255.0);
        for (; by < 0; ++by) s = std::nextafter(s, -1e9f);
        for (; by > 0; --by) s = std::nextafter(s, 1e9f);
        return s;
    };
    std::vector<float> values(static_cast<size_t>(w) * h * 3);
    for (size_t i = 0; i < values.size(); ++i) {
        const int plane = static_cast<int>(i / (static_cast<size_t>(w) * h)), k = static_cast<int>(i % 97);
        // Plane 0 goes from -20 to 268 in steps of 3. In plane 1 five samples in a row share a
        // step and lie -2 to 2 units from it; its 1325 samples cover all 256 steps. Plane 2 goes
        // from 59999.375 to 60011.375 in eighths, which a float holds exactly at that size.
        values[i] = plane == 0   ? static_cast<float>(k * 3 - 20)
                    : plane == 1 ? NearStep(static_cast<int>(i / 5 % 256), static_cast<int>(i % 5) - 2)
                                 : 60000.0f + 0.125f * static_cast<float>(k - 5);
    }
    values[5] = std::numeric_limits<float>::quiet_NaN();
    values[6] = std::numeric_limits<float>::infinity();
    values[w * h + 9] = -std::numeric_limits<float>::infinity();
    CVelImage image = MakeImage(w, h, values, 3);
    image.SetLevel(0, 0, 255);
    image.SetLevel(1, 0, 1000);
    image.SetLevel(2, 60000, 60010);
    // Pinned to a number here because the loops below take GetPixelGray256 itself as the
    // reference.
    EXPECT_EQ(image.GetPixelGray256(5, 0, 0), 0) << "not a number reads as black";
    for (int planes : {3, 1}) {
        CVelImage source = planes == 3 ? image : MakeImage(w, h, std::vector<float>(values.begin(), values.begin() + w * h));
        // The mono image is built anew from the samples of plane 0, so it does not have the levels
        // set on image.
        if (planes == 1) source.SetLevel(0, 0, 255);
        const std::vector<BYTE> dib = TakeDibBlock(source.GetDib(24));
        // 159 bytes of pixels round up to 160, which leaves one padding byte a row.
        const int stride = (3 * w + 3) & ~3;
        ASSERT_EQ(dib.size(), 40u + static_cast<size_t>(stride) * h);
        for (int y = 0; y < h; ++y) {
            const BYTE* row = dib.data() + 40 + static_cast<size_t>(stride) * (h - 1 - y);
            for (int x = 0; x < w; ++x)
                for (int c = 0; c < 3; ++c)
                    ASSERT_EQ(row[3 * x + c], static_cast<BYTE>(source.GetPixelGray256(x, y, planes == 3 ? 2 - c : 0)))
                        << planes << " planes at " << x << "," << y << " byte " << c;
            for (int pad = 3 * w; pad < stride; ++pad) ASSERT_EQ(row[pad], 0);
        }
        // Only for a grey image is the 8-bit byte the level itself; for colour it is an index into
        // a table.
        if (planes == 1) {
            const std::vector<BYTE> mono = TakeDibBlock(source.GetDib(8));
            const int monoStride = (w + 3) & ~3;
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x)
                    ASSERT_EQ(mono[40 + 1024 + static_cast<size_t>(monoStride) * (h - 1 - y) + x],
                              static_cast<BYTE>(source.GetPixelGray256(x, y, 0)));
        }
    }
}

// A large bitmap may be given the memory of a block freed just before (it is not zeroed first): its row
// ends are still 0.
TEST(VelImageDib, ReusedMemoryLeavesNoBytesInTheRowEnds)
{
    const int w = 37, h = 30000;
    const CVelImage image = MakeFlat(w, h, 1.0f);
    const int stride = (w + 3) & ~3;
    const size_t total = 40 + 1024 + static_cast<size_t>(stride) * h;
    // Has the size of the block GetDib will need, which makes its reuse likely; with other memory
    // the check still holds but proves less.
    HGLOBAL dirty = GlobalAlloc(GMEM_MOVEABLE, total);
    ASSERT_NE(dirty, nullptr);
    std::memset(GlobalLock(dirty), 0xAB, total);
    GlobalUnlock(dirty);
    GlobalFree(dirty);
    const std::vector<BYTE> dib = TakeDibBlock(image.GetDib(8));
    ASSERT_EQ(dib.size(), total);
    for (int y = 0; y < h; ++y)
        for (int pad = w; pad < stride; ++pad) ASSERT_EQ(dib[40 + 1024 + static_cast<size_t>(stride) * y + pad], 0) << y;
}
