/*
 * Converts between right ascension and declination in degrees and a 12-byte direction vector.
 * Decoding uses only the ratios of the three components, so the vector's length does not change
 * the angles. Both directions go through byte-wise helpers, which keeps the layout independent of
 * host byte order and pointer alignment.
 */
#include "FxConv.h"

#include <cmath>

namespace {

constexpr double kRad = 3.14159265358979323846 / 180.0;

std::int32_t ReadLe32(const unsigned char* p)
{
    // Widening to unsigned before shifting keeps a top byte of 0x80 or more out of the sign bit of
    // int.
    const std::uint32_t u = static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
                            (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
    return static_cast<std::int32_t>(u);
}

void WriteLe32(unsigned char* p, std::int32_t v)
{
    const std::uint32_t u = static_cast<std::uint32_t>(v);
    p[0] = static_cast<unsigned char>(u);
    p[1] = static_cast<unsigned char>(u >> 8);
    p[2] = static_cast<unsigned char>(u >> 16);
    p[3] = static_cast<unsigned char>(u >> 24);
}

}  // namespace

void FxToAd(const void* fixedPoint12, tagAD* position)
{
    if (!fixedPoint12 || !position) {
        return;
    }
    const auto* p = static_cast<const unsigned char*>(fixedPoint12);
    const double x = ReadLe32(p), y = ReadLe32(p + 4), z = ReadLe32(p + 8);
    if (x == 0.0 && y == 0.0 && z == 0.0) {
        position->a = 0.0;
        position->b = 0.0;
        return;
    }
    const double rho = std::hypot(x, y);
    // Right ascension is undefined on the polar axis, so 0 is stored. Elsewhere atan2 can be
    // negative: y = -2^30 gives -90, which degmal must bring to 270.
    position->a = rho == 0.0 ? 0.0 : degmal(std::atan2(y, x) / kRad);
    position->b = std::atan2(z, rho) / kRad;
}

void AdToFx(const tagAD* position, void* fixedPoint12)
{
    if (!position || !fixedPoint12) {
        return;
    }
    auto* p = static_cast<unsigned char*>(fixedPoint12);
    // NaN or infinity has no meaningful lround result, so it is caught before any trigonometry.
    if (!std::isfinite(position->a) || !std::isfinite(position->b)) {
        for (int i = 0; i < FX_POSITION_BYTES; ++i) p[i] = 0;  // decodes to (0, 0)
        return;
    }
    const double ra = position->a * kRad, dec = position->b * kRad;
    const double c = std::cos(dec);
    // Rounded components stay within +-2^30, well inside int32.
    WriteLe32(p, static_cast<std::int32_t>(std::lround(c * std::cos(ra) * FX_UNIT)));
    WriteLe32(p + 4, static_cast<std::int32_t>(std::lround(c * std::sin(ra) * FX_UNIT)));
    WriteLe32(p + 8, static_cast<std::int32_t>(std::lround(std::sin(dec) * FX_UNIT)));
}
