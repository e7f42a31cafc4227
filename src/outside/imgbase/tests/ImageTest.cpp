/*
 * Tests the CImage sample store: its planar layout, scaled pixel access, allocation limits, format
 * conversion, display levels and copying. Most tests build an image, write raw stored values with
 * FillStored, run one operation and read the outcome through Physical, which applies BSCALE and
 * BZERO. Keeping stored and physical values apart matters throughout, because a conversion may
 * change one and preserve the other. The final conversion test runs two implementations on the
 * same input, chosen by a process-wide switch that has to be put back after each use.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "FwException.h"
#include "Image.h"

namespace {

// Writes stored values of any format, plane after plane, row after row.
void FillStored(CImage& img, const std::vector<double>& stored)
{
    // The list must hold exactly one value per sample. An ASSERT in a helper ends only the helper,
    // so after a mismatch the calling test carries on with an unfilled image.
    const int n = img.GetWidth() * img.GetHeight() * img.GetPlanes();
    ASSERT_EQ(static_cast<int>(stored.size()), n);
    // Samples lie without gaps across rows and planes, so one running index from the first address
    // reaches all of them.
    BYTE* base = static_cast<BYTE*>(img.GetImageAdr(0, 0, 0, 2, nullptr));
    ASSERT_NE(base, nullptr);
    for (int i = 0; i < n; ++i) {
        // The casts below drop fractions and are undefined for values outside the target type, so
        // callers pass whole numbers in range for integer formats.
        const double v = stored[static_cast<size_t>(i)];
        switch (img.GetBitsPixel()) {
        case 8: reinterpret_cast<std::uint8_t*>(base)[i] = static_cast<std::uint8_t>(v); break;
        case 16:
            if (img.GetSigned()) reinterpret_cast<std::int16_t*>(base)[i] = static_cast<std::int16_t>(v);
            else reinterpret_cast<std::uint16_t*>(base)[i] = static_cast<std::uint16_t>(v);
            break;
        case 32:
            if (img.GetSigned()) reinterpret_cast<std::int32_t*>(base)[i] = static_cast<std::int32_t>(v);
            else reinterpret_cast<std::uint32_t*>(base)[i] = static_cast<std::uint32_t>(v);
            break;
        case -32: reinterpret_cast<float*>(base)[i] = static_cast<float>(v); break;
        case -64: reinterpret_cast<double*>(base)[i] = v; break;
        }
    }
}

// Physical values are stored * BSCALE + BZERO, read through GetPixel in the same plane, row and
// column order that FillStored writes.
std::vector<double> Physical(const CImage& img)
{
    std::vector<double> out;
    for (int p = 0; p < img.GetPlanes(); ++p)
        for (int y = 0; y < img.GetHeight(); ++y)
            for (int x = 0; x < img.GetWidth(); ++x) out.push_back(img.GetPixel(x, y, p));
    return out;
}

// Runs f and tells whether it threw the framework's memory exception.
template <typename F>
bool ThrowsMemory(F f)
{
    try {
        f();
    } catch (CMemoryException* e) {
        // Framework exceptions are thrown as pointers, so the catcher has to release them with
        // Delete.
        e->Delete();
        return true;
    }
    return false;
}

}  // namespace

TEST(ImageLayout, SampleOffsetIsPlanarRowsTopFirst)
{
    struct Case { int bits; int bytes; };
    const Case cases[] = {{8, 1}, {16, 2}, {32, 4}, {-32, 4}, {-64, 8}};
    for (const auto& c : cases) {
        CImage img(c.bits, 5, 3, 3, 1.0, 0.0, 1);
        ASSERT_FALSE(img.IsEmpty());
        const BYTE* base = static_cast<const BYTE*>(img.GetImageAdr(0, 0, 0));
        const BYTE* at = static_cast<const BYTE*>(img.GetImageAdr(4, 1, 2));
        // For column 4, row 1, plane 2 of a 5x3 image the index is (2 * 3 + 1) * 5 + 4 = 39, which
        // is byte 78 at 16 bits.
        EXPECT_EQ(at - base, ((2 * 3 + 1) * 5 + 4) * c.bytes) << "bits " << c.bits;
        // The underlying store can be addressed by a flat byte offset or by coordinates; both must
        // lead to the same sample as the image's own call.
        const BYTE* viaStore = static_cast<const BYTE*>(
            img.GetVmImage()->GetImageAdr(((2 * 3 + 1) * 5 + 4) * c.bytes, 1, 0, nullptr));
        EXPECT_EQ(viaStore, at);
        EXPECT_EQ(img.GetVmImage()->GetImageAdr(4, 1, 2, 0, 1, nullptr), at);
        EXPECT_EQ(img.GetDimension(), 3);
        EXPECT_TRUE(img.IsColor());
        // outside the grid there is no address
        EXPECT_EQ(img.GetImageAdr(5, 0, 0), nullptr);
        EXPECT_EQ(img.GetImageAdr(0, 3, 0), nullptr);
        EXPECT_EQ(img.GetImageAdr(0, 0, 3), nullptr);
        // The offset is the total size, one byte past the last sample, and is already outside.
        EXPECT_EQ(img.GetVmImage()->GetImageAdr(5 * 3 * 3 * c.bytes, 1, 0, nullptr), nullptr);
    }
}

TEST(ImageLayout, NewSamplesAreZeroAndHandlesAreAccepted)
{
    CImage img(-32, 4, 2, 1, 1.0, 0.0, 0);
    EXPECT_EQ(img.GetDimension(), 2);
    EXPECT_EQ(Physical(img), std::vector<double>(8, 0.0));
    // Passing a handle pointer makes the call hand back a lock handle, which Unlock then accepts.
    // The written value must still be there once the locks are released.
    void* handle = nullptr;
    float* p = static_cast<float*>(img.GetImageAdr(1, 1, 0, 3, &handle));
    EXPECT_NE(handle, nullptr);
    *p = 7.5f;
    EXPECT_NE(img.GetVmImage()->Unlock(handle), 0);
    img.GetVmImage()->UnlockAll();
    EXPECT_EQ(img.GetPixel(1, 1, 0), 7.5);
}

TEST(ImagePixel, ScaledValueByBitDepth)
{
    struct Case { int bits; int isSigned; double stored; double bscale; double bzero; double expected; };
    // The expected value is stored * BSCALE + BZERO: 200 * 2 + 1 = 401, -2 + 32768 = 32766 and
    // 1.25 * 4 - 1 = 4. The limits of each integer type show that it is read with the right sign
    // and width.
    const Case cases[] = {
        {8, 0, 200, 1.0, 0.0, 200.0},
        {8, 1, 200, 2.0, 1.0, 401.0},            // 8 bits are unsigned whatever the flag
        {16, 1, -2, 1.0, 32768.0, 32766.0},
        {16, 0, 65535, 1.0, 0.0, 65535.0},
        {16, 1, -32768, 0.5, 0.0, -16384.0},
        {32, 1, -5, 1.0, 2147483648.0, 2147483643.0},
        {32, 0, 4294967295.0, 1.0, 0.0, 4294967295.0},
        {-32, 0, 1.25, 4.0, -1.0, 4.0},
        {-64, 1, 1e300, 1.0, 0.0, 1e300},
    };
    for (const auto& c : cases) {
        CImage img(c.bits, 2, 1, 1, c.bscale, c.bzero, c.isSigned);
        // The sample under test sits in column 1, so reading column 0 by mistake would give BZERO
        // alone.
        FillStored(img, {0, c.stored});
        EXPECT_EQ(img.GetPixel(1, 0, 0), c.expected) << "bits " << c.bits << " signed " << c.isSigned;
        // Outside the image the result is plain 0, even where BZERO is not 0.
        EXPECT_EQ(img.GetPixel(2, 0, 0), 0.0);   // outside
        EXPECT_EQ(img.GetPixel(-1, 0, 0), 0.0);
    }
}

TEST(ImageAlloc, ImpossibleSizesAreRefused)
{
    struct Case { int bits; int width; int height; int planes; };
    // Negative sides, sizes too large to allocate, an unknown depth and plane counts other than 1
    // or 3. The 64-bit case needs about 1.1e20 bytes, more than a 64-bit count holds, so a size
    // multiplied out unchecked would wrap to something smaller.
    const Case bad[] = {
        {-32, -1, 10, 1}, {-32, 10, -5, 1}, {-64, 0x7fffffff, 0x7fffffff, 3}, {16, 1 << 30, 1 << 30, 1},
        {24, 10, 10, 1}, {-32, 10, 10, 4}, {-32, 10, 10, 0},
    };
    for (const auto& c : bad) {
        EXPECT_TRUE(ThrowsMemory([&] { CImage img(c.bits, c.width, c.height, c.planes, 1.0, 0.0, 1); }))
            << c.bits << " " << c.width << "x" << c.height << "x" << c.planes;

        CImage img(-32, 2, 2, 1, 1.0, 0.0, 0);
        // The setters change only the fields and leave the pixels alone; AllocImage is the step
        // that judges the combination. When it refuses, the old store must remain.
        img.SetBitsPixel(c.bits);
        img.SetWidth(c.width);
        img.SetHeight(c.height);
        img.SetPlanes(c.planes);
        const CVmImage* before = img.GetVmImage();
        EXPECT_EQ(img.AllocImage(nullptr, nullptr), 0);
        EXPECT_EQ(img.GetVmImage(), before);  // untouched

        CImage sized(-32, 2, 2, 1, 1.0, 0.0, 0);
        // ChangeSize keeps the depth and plane count of this valid image, so the last three cases,
        // bad only in those, succeed at 10x10. The test width < 100 separates them from the huge
        // sizes.
        EXPECT_EQ(sized.ChangeSize(c.width, c.height), c.width > 0 && c.height > 0 && c.width < 100 ? 1 : 0);
    }
    CImage img(-32, 2, 2, 1, 1.0, 0.0, 0);
    EXPECT_EQ(img.ChangeSize(0, 5), 0);
    EXPECT_EQ(img.GetWidth(), 2);
    EXPECT_EQ(img.ChangePlanes(4), 0);
    EXPECT_EQ(img.ChangeBits(24, 0, 0), 0);
    // 16 bits is a valid depth, so here it is the unknown mode 7 that causes the refusal.
    EXPECT_EQ(img.ChangeBits(16, 0, 7), 0);
    EXPECT_EQ(img.GetBitsPixel(), -32);
}

TEST(ImageAlloc, ZeroSizeConstructsAnEmptyImageOfTheFormat)
{
    // Zero by zero is allowed, unlike a negative size: the constructor does not throw and keeps
    // the format, which a later ChangeSize uses to allocate.
    CImage img(16, 0, 0, 1, 1.0, 0.0, 1);
    EXPECT_TRUE(img.IsEmpty());
    EXPECT_EQ(img.GetBitsPixel(), 16);
    EXPECT_EQ(img.ChangeSize(3, 2), 1);
    EXPECT_FALSE(img.IsEmpty());
    EXPECT_EQ(Physical(img), std::vector<double>(6, 0.0));
}

// Camera data: unsigned 16-bit values as floats go to signed 16 bits for FITS and come back exactly.
TEST(ImageChangeBits, Unsigned16BitDataSurvivesBothWays)
{
    const std::vector<double> camera = {0, 1, 32767, 32768, 40000, 65535};
    CImage img(-32, 3, 2, 1, 1.0, 0.0, 0);
    FillStored(img, camera);

    CImage fits;
    ASSERT_EQ(fits.ChangeBits(&img, 16, 1, 0), 1);
    EXPECT_EQ(fits.GetBitsPixel(), 16);
    // The range 0..65535 does not fit signed 16 bits, so the values are stored 32768 lower with
    // BZERO making up the difference: 0 is stored as -32768 and 65535 as 32767.
    EXPECT_EQ(fits.GetBzero(), 32768.0);
    EXPECT_EQ(fits.GetBscale(), 1.0);
    EXPECT_EQ(Physical(fits), camera);
    EXPECT_EQ(*static_cast<const std::int16_t*>(fits.GetImageAdr(0, 0, 0)), -32768);

    // the read path: mode 1 keeps the stored values and BZERO
    CImage back(fits);
    // After this the last float holds 32767 and BZERO still adds 32768. After mode 0 below the
    // float itself holds 65535, so the physical values agree both times.
    ASSERT_EQ(back.ChangeBits(-32, 1, 1), 1);
    EXPECT_EQ(back.GetBzero(), 32768.0);
    EXPECT_EQ(Physical(back), camera);
    // mode 0 folds BZERO into the float samples
    ASSERT_EQ(back.ChangeBits(-32, 1, 0), 1);
    EXPECT_EQ(back.GetBzero(), 0.0);
    EXPECT_EQ(*static_cast<const float*>(back.GetImageAdr(2, 1, 0)), 65535.0f);
    EXPECT_EQ(Physical(back), camera);

    // the same for 32 bits
    const std::vector<double> big = {0, 4294967295.0, 2147483648.0, 7};
    // The source is 64-bit because a 32-bit float cannot hold 4294967295 exactly; it would round
    // to 4294967296.
    CImage wide(-64, 2, 2, 1, 1.0, 0.0, 0);
    FillStored(wide, big);
    ASSERT_EQ(wide.ChangeBits(32, 1, 0), 1);
    EXPECT_EQ(wide.GetBzero(), 2147483648.0);
    EXPECT_EQ(Physical(wide), big);
}

// Images large enough to be converted on several threads: every sample of every plane keeps its value.
TEST(ImageChangeBits, WholeNumbersWidenToFloatsSampleForSample)
{
    struct Case { int bits, isSigned, mode; double bscale, bzero; };
    // The mode 0 cases have BSCALE 1 and BZERO 0, so nothing is folded in and the stored numbers
    // must come through unchanged in both modes.
    const Case cases[] = {{8, 0, 1, 1.0, 0.0}, {16, 0, 0, 1.0, 0.0}, {16, 1, 1, 1.0, 32768.0}, {16, 1, 0, 1.0, 0.0}};
    const int width = 515, height = 300, planes = 3;  // rows not a multiple of any vector width
    for (const auto& c : cases) {
        CImage img(c.bits, width, height, planes, c.bscale, c.bzero, c.isSigned);
        const double lo = c.bits == 8 || !c.isSigned ? 0.0 : -32768.0;
        const double span = c.bits == 8 ? 256.0 : 65536.0;
        std::vector<double> stored(static_cast<std::size_t>(width) * height * planes);
        // 7919 is odd and so shares no factor with 256 or 65536: the sequence visits each value of
        // the range before repeating, and neighbours differ widely. A sample written to the wrong
        // place is therefore likely to show.
        for (std::size_t i = 0; i < stored.size(); ++i)
            stored[i] = lo + static_cast<double>((i * 7919) % static_cast<std::size_t>(span));
        FillStored(img, stored);
        ASSERT_EQ(img.ChangeBits(-32, 0, c.mode), 1) << c.bits << "/" << c.isSigned;
        EXPECT_EQ(img.GetBitsPixel(), -32);
        EXPECT_EQ(img.GetBzero(), c.bzero);
        const auto* out = static_cast<const float*>(img.GetImageAdr(0, 0, 0));
        std::size_t wrong = 0;
        // Counts mismatches instead of checking one by one, which could print up to 463500
        // failures. Whole numbers of 8 or 16 bits are exact in a float, so plain inequality is
        // right.
        for (std::size_t i = 0; i < stored.size(); ++i) wrong += out[i] != static_cast<float>(stored[i]);
        EXPECT_EQ(wrong, 0u) << c.bits << "/" << c.isSigned << " mode " << c.mode;
    }
}

TEST(ImageChangeBits, ModeZeroRoundsClipsAndChoosesBzero)
{
    struct Case {
        const char* what; int bits; int isSigned; std::vector<double> in; std::vector<double> out; double bzero;
    };
    const double nan = std::nan("");
    // Halves round away from zero (2.5 to 3, 127.5 to 128) and NaN becomes 0. The range -1..70000
    // fits neither signed nor unsigned 16 bits, so no BZERO is chosen and 70000 clips to 32767.
    // 32767.2 still counts as fitting because it rounds to 32767. The signed flag has no effect at
    // 8 bits.
    const Case cases[] = {
        {"signed fits", 16, 1, {-3.4, 2.5, 32767.2, -32768}, {-3, 3, 32767, -32768}, 0.0},
        {"neither range: clip", 16, 1, {-1, 70000, 5, 0}, {-1, 32767, 5, 0}, 0.0},
        {"unsigned target clips", 16, 0, {-1, 70000, 5, 65535.4}, {0, 65535, 5, 65535}, 0.0},
        {"8 bits", 8, 1, {-7, 300, 127.5, nan}, {0, 255, 128, 0}, 0.0},
        {"32 signed", 32, 1, {-1, 3e9, 0, 1}, {-1, 2147483647, 0, 1}, 0.0},
    };
    for (const auto& c : cases) {
        CImage img(-64, 2, 2, 1, 1.0, 0.0, 1);
        FillStored(img, c.in);
        ASSERT_EQ(img.ChangeBits(c.bits, c.isSigned, 0), 1) << c.what;
        EXPECT_EQ(img.GetBzero(), c.bzero) << c.what;
        EXPECT_EQ(Physical(img), c.out) << c.what;
    }
}

TEST(ImageChangeBits, ModeZeroFoldsScaleIntoFloats)
{
    // Physical values are -3 * 2 + 100 = 94 and 7 * 2 + 100 = 114. The floats must hold these
    // directly, with the scaling reset so that it is not applied twice.
    CImage img(16, 2, 1, 1, 2.0, 100.0, 1);
    FillStored(img, {-3, 7});
    ASSERT_EQ(img.ChangeBits(-32, 0, 0), 1);
    EXPECT_EQ(img.GetBscale(), 1.0);
    EXPECT_EQ(img.GetBzero(), 0.0);
    EXPECT_EQ(*static_cast<const float*>(img.GetImageAdr(0, 0, 0)), 94.0f);
    EXPECT_EQ(*static_cast<const float*>(img.GetImageAdr(1, 0, 0)), 114.0f);
}

TEST(ImageChangeBits, ModeTwoMapsDisplayLevelsPerPlane)
{
    // Each plane is stretched by its own levels: in plane 0, 20 lies halfway between 10 and 30 and
    // gives 127.5, rounded to 128. In plane 1 the value 200 is above the upper level 100 and clips
    // to 255. Afterwards the levels are 0..255 to match the new samples.
    CImage img(-32, 3, 1, 2, 1.0, 0.0, 0);
    FillStored(img, {10, 20, 30, 0, 50, 200});
    img.SetLevel(0, 10, 30);
    img.SetLevel(1, 0, 100);
    ASSERT_EQ(img.ChangeBits(8, 0, 2), 1);
    EXPECT_EQ(Physical(img), (std::vector<double>{0, 128, 255, 0, 128, 255}));
    EXPECT_EQ(img.GetLevelMin(1), 0.0);
    EXPECT_EQ(img.GetLevelMax(1), 255.0);

    CImage sixteen(-32, 2, 1, 1, 1.0, 0.0, 0);
    FillStored(sixteen, {0, 1});
    sixteen.SetLevel(0, 0, 1);
    ASSERT_EQ(sixteen.ChangeBits(16, 1, 2), 1);  // signed target keeps 0..65535 with BZERO
    EXPECT_EQ(Physical(sixteen), (std::vector<double>{0, 65535}));
}

TEST(ImageChangeBits, ModeThreeCompressesOneRangeForAllPlanes)
{
    // The range spans all planes, 1200 wide, and maps onto 0..255: 0 gives 100 / 1200 * 255 =
    // 21.25, stored as 21, and 110 gives 44.6, stored as 45. Equal inputs in different planes thus
    // stay equal, as both zeros show. The levels go through the same mapping.
    CImage img(-32, 2, 1, 3, 1.0, 0.0, 0);
    FillStored(img, {-100, 0, 110, 50, 0, 1100});  // range -100..1100
    img.SetLevel(0, -100, 1100);
    ASSERT_EQ(img.ChangeBits(8, 0, 3), 1);
    EXPECT_EQ(Physical(img), (std::vector<double>{0, 21, 45, 32, 21, 255}));
    EXPECT_DOUBLE_EQ(img.GetLevelMin(0), 0.0);
    EXPECT_DOUBLE_EQ(img.GetLevelMax(0), 255.0);
}

TEST(ImageChangeBits, FromSourceKeepsSourceAndCopiesFields)
{
    CImage src(-32, 2, 1, 1, 1.0, 0.0, 0);
    FillStored(src, {1.5, 2.5});
    src.SetOrgFileName("a.fts");
    src.GetFitsHeader().Add("OBJECT  = 'M42'");
    CImage dst;
    // The overload with a source pointer writes into dst and leaves src alone. 2.5 becoming 3 also
    // rules out rounding halves to even, which would give 2.
    ASSERT_EQ(dst.ChangeBits(&src, 16, 1, 0), 1);
    EXPECT_EQ(Physical(dst), (std::vector<double>{2, 3}));
    EXPECT_EQ(dst.GetOrgFileName(), CString("a.fts"));
    EXPECT_EQ(dst.GetFitsHeader().GetCount(), 1);
    EXPECT_EQ(src.GetBitsPixel(), -32);
    EXPECT_EQ(Physical(src), (std::vector<double>{1.5, 2.5}));
}

TEST(ImageRange, FitsTargetsAsChangeBitsKeepsThem)
{
    struct Case { int bits; double mn; double mx; int flag; int fits; };
    // With flag 1 a 16-bit target may be signed or, by way of BZERO, cover 0..65535, but not a mix
    // such as -1..40000. With flag 0 negative values do not fit. Limits are judged after rounding,
    // so 65535.4 is accepted, and the unknown depth 24 is not.
    const Case cases[] = {
        {16, -32768, 32767, 1, 1}, {16, 0, 65535, 1, 1}, {16, -1, 40000, 1, 0}, {16, -5, 5, 0, 0},
        {16, 0, 65535.4, 0, 1},   {8, 0, 255, 1, 1},     {8, -1, 10, 1, 0},     {32, 0, 4294967295.0, 1, 1},
        {-32, -1e30, 1e30, 0, 1}, {24, 0, 1, 1, 0},
    };
    CImage img(-32, 1, 1, 1, 1.0, 0.0, 0);
    // The function takes one minimum and one maximum per plane; the address of a single double is
    // enough because this image has one plane.
    for (const auto& c : cases)
        EXPECT_EQ(img.IsBitsChangeableRaw(c.bits, &c.mn, &c.mx, c.flag), c.fits)
            << c.bits << " " << c.mn << ".." << c.mx << " flag " << c.flag;

    // planes together: one signed, one unsigned range cannot share a BZERO
    CImage colour(-32, 1, 1, 3, 1.0, 0.0, 0);
    // Taken alone, the first plane fits signed and the second unsigned storage. Together they run
    // from -10 to 60000, which fits neither.
    const double mins[3] = {-10, 0, 0};
    const double maxs[3] = {10, 60000, 10};
    EXPECT_EQ(colour.IsBitsChangeableRaw(16, mins, maxs, 1), 0);
}

TEST(ImageLevels, DefaultsAndMinMax)
{
    CImage img(16, 2, 2, 1, 2.0, 10.0, 1);
    FillStored(img, {-3, 5, 4, 4});
    double mn = 0, mx = 0;
    // Extremes are physical values: -3 * 2 + 10 = 4 and 5 * 2 + 10 = 20. Plane 1 does not exist in
    // this image, so asking for it returns 0.
    ASSERT_EQ(img.GetMinMax(0, &mn, &mx), 1);
    EXPECT_EQ(mn, 4.0);
    EXPECT_EQ(mx, 20.0);
    EXPECT_EQ(img.GetMinMax(1, &mn, &mx), 0);
    img.SetDefaultLevel();
    EXPECT_EQ(img.GetLevelMin(0), 4.0);
    EXPECT_EQ(img.GetLevelRange(0), 16.0);
    // Only the lower level moves; the upper stays at 20, so the range grows from 16 to 20.
    img.SetLevelMin(0, 0.0);
    EXPECT_EQ(img.GetLevelRange(0), 20.0);

    CImage flat(-32, 2, 1, 1, 1.0, 0.0, 0);
    // NaN is left out of the extremes, so both are 3. The upper level is then raised to 4, which
    // keeps the range from being zero.
    FillStored(flat, {3, std::nan("")});
    flat.SetDefaultLevel();
    EXPECT_EQ(flat.GetLevelMin(0), 3.0);
    EXPECT_EQ(flat.GetLevelMax(0), 4.0);  // equal extremes are one apart

    // All samples are zero here, yet the upper level is 255: 8-bit images default to the full
    // range, not to their extremes.
    CImage bytes(8, 1, 1, 3, 1.0, 0.0, 0);
    bytes.SetDefaultLevel();
    EXPECT_EQ(bytes.GetLevelMax(2), 255.0);
}

TEST(ImageCopy, CopyIsDeepAndSwapExchangesEverything)
{
    CImage a(16, 2, 1, 1, 1.0, 32768.0, 1);
    FillStored(a, {1, 2});
    a.SetLevel(0, 5, 9);
    a.SetOrgFileName("a.fit");
    a.SetCameraMaker("maker");
    a.GetFitsHeader().Add("EXPTIME =                 10.0");

    CImage b(a);
    EXPECT_EQ(Physical(b), Physical(a));
    EXPECT_NE(b.GetImageAdr(0, 0, 0), a.GetImageAdr(0, 0, 0));
    EXPECT_EQ(b.GetLevelMax(0), 9.0);
    EXPECT_EQ(b.GetCameraMaker(), CString("maker"));
    *static_cast<std::int16_t*>(b.GetImageAdr(0, 0, 0)) = 100;
    // Still 1 + 32768, so the write through b did not reach a's pixels.
    EXPECT_EQ(a.GetPixel(0, 0, 0), 32769.0);

    CImage c(-64, 3, 3, 3, 1.0, 0.0, 0);
    c.SetOrgFileName("c.fit");
    // The address is remembered to show that Swap hands over the pixel store itself and does not
    // copy samples.
    const void* cStore = c.GetImageAdr(0, 0, 0);
    a.Swap(c);
    EXPECT_EQ(a.GetImageAdr(0, 0, 0), cStore);
    EXPECT_EQ(a.GetBitsPixel(), -64);
    EXPECT_EQ(a.GetOrgFileName(), CString("c.fit"));
    EXPECT_EQ(a.GetFitsHeader().GetCount(), 0);
    EXPECT_EQ(c.GetBitsPixel(), 16);
    EXPECT_EQ(c.GetBzero(), 32768.0);
    EXPECT_EQ(c.GetLevelMin(0), 5.0);
    EXPECT_EQ(c.GetFitsHeader().GetCount(), 1);

    // Assignment that freed its own pixels before copying would lose them here.
    c = c;  // self-assignment keeps the pixels
    EXPECT_EQ(c.GetPixel(1, 0, 0), 32770.0);
    // Assigning an image without pixels has to drop the ones c holds, not leave them in place.
    CImage empty;
    c = empty;
    EXPECT_TRUE(c.IsEmpty());
}

TEST(ImageCopy, CreateGivesFormatWithoutPixels)
{
    CImage src(32, 2, 2, 3, 1.0, 5.0, 0);
    FillStored(src, std::vector<double>(12, 9));
    src.SetLevel(2, 1, 2);
    src.GetFitsHeader().Add("OBJECT  = 'x'");
    CImage dst;
    // Create takes over size, format, scaling and levels but neither the header lines nor the
    // samples. The new samples are stored zeros, so they read as 0 * 1 + 5 = 5, not as the
    // source's 9 + 5.
    ASSERT_EQ(dst.Create(src), 1);
    EXPECT_EQ(dst.GetPlanes(), 3);
    EXPECT_EQ(dst.GetBzero(), 5.0);
    EXPECT_EQ(dst.GetLevelMax(2), 2.0);
    EXPECT_EQ(dst.GetFitsHeader().GetCount(), 0);
    EXPECT_EQ(dst.GetPixel(1, 1, 2), 5.0);  // stored zero
}

TEST(ImagePlanes, ChangePlanesKeepsAndCopiesPlaneZero)
{
    CImage img(-32, 2, 1, 1, 1.0, 0.0, 0);
    FillStored(img, {1, 2});
    img.SetLevel(0, 0, 10);
    // Going from one plane to three repeats plane 0, samples and levels alike.
    ASSERT_EQ(img.ChangePlanes(3), 1);
    EXPECT_EQ(img.GetDimension(), 3);
    EXPECT_EQ(Physical(img), (std::vector<double>{1, 2, 1, 2, 1, 2}));
    EXPECT_EQ(img.GetLevelMax(2), 10.0);
    *static_cast<float*>(img.GetImageAdr(0, 0, 1)) = 5;
    // Plane 1 was altered just above, so getting 1 and 2 back shows that plane 0 survives and the
    // others are dropped, not averaged in.
    ASSERT_EQ(img.ChangePlanes(1), 1);
    EXPECT_EQ(img.GetDimension(), 2);
    EXPECT_EQ(Physical(img), (std::vector<double>{1, 2}));
}

TEST(Image, PhysicalRowsOfEveryDepth)
{
    // Row 1 of plane 1 holds 3 and the type's most negative (or largest) value; BSCALE 2, BZERO 10.
    struct Case { int bits, isSigned; double low, high; };
    // The low value gives 3 * 2 + 10 = 16 in each format. The high one reveals a wrong sign or
    // width: 65535 must give 131080 and -32768 must give -65526.
    const Case cases[] = {{8, 0, 3, 255},          {16, 0, 3, 65535},       {16, 1, 3, -32768},
                          {32, 0, 3, 4294967295.0}, {32, 1, 3, -2147483648.0}, {-32, 0, 3, -0.5},
                          {-64, 0, 3, 1e300}};
    for (const auto& c : cases) {
        CImage image(c.bits, 2, 2, 3, 2.0, 10.0, c.isSigned);
        const int bytes = image.GetBytesPixel();
        auto* row = static_cast<BYTE*>(image.GetImageAdr(0, 1, 1));
        // Writes one stored value straight into the row by bytes, without going through the
        // class's own conversion code.
        auto put = [&](int x, double v) {
            BYTE* at = row + x * bytes;
            switch (c.bits) {
            case 8: *at = static_cast<BYTE>(v); break;
            case 16: {
                // A negative double may not be cast to an unsigned type directly; going through
                // the signed type first is defined and keeps the bit pattern.
                const std::uint16_t u = c.isSigned ? static_cast<std::uint16_t>(static_cast<std::int16_t>(v))
                                                   : static_cast<std::uint16_t>(v);
                std::memcpy(at, &u, 2);
                break;
            }
            case 32: {
                const std::uint32_t u = c.isSigned ? static_cast<std::uint32_t>(static_cast<std::int32_t>(v))
                                                   : static_cast<std::uint32_t>(v);
                std::memcpy(at, &u, 4);
                break;
            }
            case -32: {
                const float f = static_cast<float>(v);
                std::memcpy(at, &f, 4);
                break;
            }
            default: std::memcpy(at, &v, 8); break;
            }
        };
        put(0, c.low);
        put(1, c.high);
        // One double per column is written, so the buffer must be at least as long as the image is
        // wide. The other rows hold zeros and would read as 10, which exposes a wrong row or
        // plane.
        double out[2] = {};
        LoadPhysicalRow(&image, 1, 1, out);
        EXPECT_EQ(out[0], 16.0) << c.bits << "/" << c.isSigned;
        EXPECT_EQ(out[1], c.high * 2.0 + 10.0) << c.bits << "/" << c.isSigned;
    }
}

namespace {

// The stored bytes, format, scaling and levels ChangeBits leaves, with the typed vector loops or the
// row of doubles.
struct Converted {
    int ok = 0;
    std::vector<std::uint8_t> bytes;
    int bits = 0, isSigned = 0;
    double bscale = 0, bzero = 0, levels[6] = {};
    bool operator==(const Converted& o) const
    {
        // Doubles are compared by their bytes, since == would treat 0.0 and -0.0 as equal and NaN
        // as different from itself.
        return ok == o.ok && bytes == o.bytes && bits == o.bits && isSigned == o.isSigned &&
               std::memcmp(&bscale, &o.bscale, sizeof bscale) == 0 && std::memcmp(&bzero, &o.bzero, sizeof bzero) == 0 &&
               std::memcmp(levels, o.levels, sizeof levels) == 0;
    }
};

// scaleZero: ChangeBitsScaled with that scale and zero in place of ChangeBits (mode 1).
Converted ConvertWith(const CImage& source, int bits, int isSigned, int mode, bool typed,
                      const float* scaleZero = nullptr)
{
    // The switch is global and returns its former setting, which is restored right after the
    // conversion so that it does not leak into other tests.
    const bool was = ImageSetTypedRows(typed);
    // Works on a copy, so one source image can serve all targets and modes.
    CImage img(source);
    Converted c;
    // In the scaled call the image is its own source, so that path also has to cope with
    // converting in place.
    c.ok = scaleZero ? img.ChangeBitsScaled(&img, bits, isSigned, scaleZero[0], scaleZero[1])
                     : img.ChangeBits(bits, isSigned, mode);
    ImageSetTypedRows(was);
    const auto* p = static_cast<const std::uint8_t*>(img.GetImageAdr(0, 0, 0));
    // Takes the whole store, so a difference in any plane is seen.
    c.bytes.assign(p, p + img.GetVmImage()->GetSize());
    c.bits = img.GetBitsPixel();
    c.isSigned = img.GetSigned();
    c.bscale = img.GetBscale();
    c.bzero = img.GetBzero();
    for (int i = 0; i < 3; ++i) {
        c.levels[2 * i] = img.GetLevelMin(i);
        c.levels[2 * i + 1] = img.GetLevelMax(i);
    }
    return c;
}

}  // namespace

// The vector loops convert every format into every format in every mode exactly as the row of doubles
// does: halves of both signs, values just beside them, the limits of each range and beyond, NaN and
// infinities, signed zeros, scaled and unscaled sources, flat and empty level ranges; the extremes they
// find are the same too.
TEST(ImageChangeBits, VectorLoopsConvertAsTheRowOfDoubles)
{
    const double inf = INFINITY;
    // 0.49999999999999994 is the largest double below one half. Rounding by adding 0.5 and taking
    // the floor would turn it into 1, because the sum itself rounds up to 1.
    std::vector<double> edges = {0.5, -0.5, 1.5, -1.5, 2.5, -2.5, 0.49999999999999994, -0.49999999999999994,
                                 127.5, 254.5, 255.5, 32767.5, -32768.5, 65534.5, 65535.5, 2147483647.5,
                                 -2147483648.5, 4294967294.5, 4294967295.5, -0.0, 0.0, 1e300, -1e300, 3.4e38,
                                 std::nan(""), inf, -inf, 1e-310, 7.0, 100.25, -100.75};
    // plus a spread over each integer range, so rows are long enough for the vector loops and their tails
    for (int i = 0; i < 200; ++i) edges.push_back(std::ldexp(static_cast<double>((i * 7919) % 1000) - 400.0, i % 34) / 7.0);
    // There are 31 listed values and 200 generated ones, 231 samples a row. The odd length leaves
    // a remainder after full vectors.
    const int width = static_cast<int>(edges.size());
    struct Source { int bits, isSigned; double bscale, bzero; };
    const Source sources[] = {{8, 0, 1, 0},    {16, 1, 1, 0},  {16, 0, 1, 0},   {16, 1, 1, 32768}, {32, 1, 1, 0},
                              {32, 0, 2, -5},  {-32, 0, 1, 0}, {-32, 0, 0.5, 3}, {-64, 0, 1, 0},   {-64, 1, -1.5, 7}};
    const int targets[][2] = {{8, 0}, {16, 1}, {16, 0}, {32, 1}, {32, 0}, {-32, 0}, {-64, 0}};
    for (const auto& s : sources) {
        CImage img(s.bits, width, 3, 2, s.bscale, s.bzero, s.isSigned);
        std::vector<double> stored;
        // Six rows fill three rows in each of two planes. Odd k keeps the edge values exact, even
        // k divides them by three so that other fractions occur too.
        for (int k = 0; k < 6; ++k)
            for (double v : edges) {
                double x = v * (k % 2 ? 1.0 : 1.0 / 3.0);
                if (s.bits > 0) {  // whole numbers of the range
                    // For signed 16 bits the limits are -32768 and 32767. Clamping is required
                    // because FillStored casts to the integer type; NaN and infinities cannot be
                    // clamped to a whole number and become the lower limit.
                    const double lo = s.bits == 8 || !s.isSigned ? 0.0 : -std::ldexp(1.0, s.bits - 1);
                    const double hi = (s.bits == 8 || !s.isSigned ? std::ldexp(1.0, s.bits) : std::ldexp(1.0, s.bits - 1)) - 1;
                    x = std::isfinite(x) ? std::clamp(std::round(x), lo, hi) : lo;
                }
                stored.push_back(x);
            }
        FillStored(img, stored);
        img.SetLevel(0, -3.0, 20000.5);
        img.SetLevel(1, 7.0, 7.0);  // a flat range: values map to the top or 0
        for (const auto& t : targets)
            for (int mode = 0; mode <= 3; ++mode) {
                // Ten sources, seven targets and four modes give 280 pairs, and both runs start
                // from the same untouched image.
                const Converted typed = ConvertWith(img, t[0], t[1], mode, true);
                const Converted doubles = ConvertWith(img, t[0], t[1], mode, false);
                EXPECT_TRUE(typed == doubles) << s.bits << "/" << s.isSigned << " scale " << s.bscale << " to " << t[0]
                                              << "/" << t[1] << " mode " << mode;
            }
        // Scaled into floats while converting: the same samples as a pass over the mode-1 result in the
        // target's precision, either way, BSCALE 1 and BZERO 0 after.
        const float scaleZero[2] = {static_cast<float>(s.bscale), static_cast<float>(s.bzero)};
        for (int bits : {-32, -64}) {
            // Mode 1 leaves the scaling out of the samples, so the loop below can apply it by
            // hand. The levels are not adjusted: the scaled conversion must leave them as mode 1
            // does.
            Converted expected = ConvertWith(img, bits, 0, 1, true);
            // The step is the sample size, 4 bytes for -32 and 8 for -64. The samples are copied
            // out and back because the vector holds plain bytes.
            for (size_t i = 0; i < expected.bytes.size(); i += static_cast<size_t>(-bits / 8)) {
                if (bits == -32) {
                    float v;
                    std::memcpy(&v, &expected.bytes[i], sizeof v);
                    // Computed in float on purpose. Working in double and rounding once at the end
                    // could differ in the last bit, and the comparison is exact.
                    v = scaleZero[1] + scaleZero[0] * v;
                    std::memcpy(&expected.bytes[i], &v, sizeof v);
                } else {
                    double v;
                    std::memcpy(&v, &expected.bytes[i], sizeof v);
                    // Scale and zero were already floats, so they are widened first and the sum is
                    // done in double.
                    v = static_cast<double>(scaleZero[1]) + static_cast<double>(scaleZero[0]) * v;
                    std::memcpy(&expected.bytes[i], &v, sizeof v);
                }
            }
            expected.bscale = 1.0;
            expected.bzero = 0.0;
            for (bool typed : {true, false})
                EXPECT_TRUE(ConvertWith(img, bits, 0, 1, typed, scaleZero) == expected)
                    << s.bits << "/" << s.isSigned << " scaled to " << bits << (typed ? " typed" : " doubles");
        }
        for (int p = 0; p < 2; ++p) {
            double mn[2], mx[2];
            // Index 0 holds the result of the row of doubles and index 1 that of the vector loops.
            for (int typed = 0; typed < 2; ++typed) {
                const bool was = ImageSetTypedRows(typed != 0);
                ASSERT_EQ(img.GetMinMax(p, &mn[typed], &mx[typed]), 1);
                ImageSetTypedRows(was);
            }
            EXPECT_EQ(mn[0], mn[1]) << s.bits;
            EXPECT_EQ(mx[0], mx[1]) << s.bits;
        }
    }
    // a plane with no finite sample has no range either way
    CImage none(-32, 20, 1, 1, 1.0, 0.0, 0);
    FillStored(none, std::vector<double>(20, std::nan("")));
    // Both start at 1 so that the zeros below must have been written by the call, which still
    // reports success.
    double mn = 1, mx = 1;
    ASSERT_EQ(none.GetMinMax(0, &mn, &mx), 1);
    EXPECT_EQ(mn, 0.0);
    EXPECT_EQ(mx, 0.0);
}
