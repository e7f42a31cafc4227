/*
 * Checks decoding against hand-written bytes, then encoding and decoding together, then null and
 * non-finite input. The hand-written bytes pin byte order and axis directions without the encoder;
 * a round trip alone would miss mistakes that cancel out.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "FxConv.h"

TEST(FxConv, DecodesHandMadeBytes)
{
    struct Case { unsigned char bytes[12]; double ra, dec; };
    const Case cases[] = {
        {{0, 0, 0, 0x40, 0, 0, 0, 0, 0, 0, 0, 0}, 0.0, 0.0},            // x = 2^30: RA 0h on the equator
        {{0, 0, 0, 0, 0, 0, 0, 0x40, 0, 0, 0, 0}, 90.0, 0.0},           // y = 2^30
        {{0, 0, 0, 0xC0, 0, 0, 0, 0, 0, 0, 0, 0}, 180.0, 0.0},          // x = -2^30
        {{0, 0, 0, 0, 0, 0, 0, 0xC0, 0, 0, 0, 0}, 270.0, 0.0},          // y = -2^30
        {{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x40}, 0.0, 90.0},           // north pole
        {{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xC0}, 0.0, -90.0},          // south pole
        {{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, 0.0, 0.0},               // zero vector
        {{1, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0}, 45.0, 0.0},              // scale does not matter
    };
    for (const auto& c : cases) {
        // Starting from -1 makes an output that was never written fail, even where 0 is expected.
        tagAD p{-1.0, -1.0};
        FxToAd(c.bytes, &p);
        EXPECT_NEAR(p.a, c.ra, 1e-9);
        EXPECT_NEAR(p.b, c.dec, 1e-9);
    }
}

TEST(FxConv, RoundTripsWithinTheResolution)
{
    const tagAD positions[] = {{83.63308, 22.01450}, {359.9999, -0.0001}, {0.0, 89.9999}, {180.0, -45.5},
                               {279.23473, 38.78369}, {0.00001, 0.0}};
    for (const auto& in : positions) {
        unsigned char bytes[FX_POSITION_BYTES];
        AdToFx(&in, bytes);
        tagAD out{};
        FxToAd(bytes, &out);
        // The remainder measures across the 0/360 seam, so 359.9999 against 0.0001 differs by
        // 0.0002, and the cosine shrinks the difference to true sky distance near the poles.
        const double dra = std::remainder(out.a - in.a, 360.0) * std::cos(in.b * 3.14159265358979 / 180.0);
        // The limit is in arcseconds; one encoded unit is about 0.0002 arcseconds, so rounding
        // fits within it.
        EXPECT_LT(std::hypot(dra, out.b - in.b) * 3600.0, 0.001) << in.a << "," << in.b;
        EXPECT_GE(out.a, 0.0);
        EXPECT_LT(out.a, 360.0);
    }
    // Little-endian layout: Orion's x component is small and positive, z is positive.
    unsigned char bytes[FX_POSITION_BYTES];
    const tagAD orion{90.0, 30.0};
    AdToFx(&orion, bytes);
    std::int32_t y = 0;
    std::memcpy(&y, bytes + 4, 4);
    EXPECT_NEAR(y, std::lround(FX_UNIT * std::cos(30.0 * 3.14159265358979323846 / 180.0)), 1);
}

TEST(FxConv, NullArgumentsAreIgnored)
{
    tagAD p{1.0, 2.0};
    FxToAd(nullptr, &p);
    EXPECT_EQ(p.a, 1.0);
    unsigned char bytes[FX_POSITION_BYTES] = {};
    FxToAd(bytes, nullptr);
    const tagAD bad{NAN, 0.0};
    // All 0xFF bytes decode to a nonzero direction, so the zeros expected below can only come from
    // AdToFx overwriting the buffer.
    std::memset(bytes, 0xFF, sizeof bytes);
    AdToFx(&bad, bytes);
    FxToAd(bytes, &p);
    EXPECT_EQ(p.a, 0.0);
    EXPECT_EQ(p.b, 0.0);
}
