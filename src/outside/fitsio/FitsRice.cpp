/*
 * Decodes RICE tiles of integer samples on the thread pool. FitsReadRice works out which tiles
 * cover the wanted rows of each plane, and MoveInPieces hands them out in groups. A thread reads a
 * tile's bytes into its own buffer, decodes them through FitsRiceDecode, either straight into the
 * output or by way of a scratch buffer, and then replaces blank samples. Tiles do not depend on
 * each other, but within a tile each sample builds on the one before, so decoding has to start at
 * the tile's first sample.
 */
#include "FitsRice.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <type_traits>

#include "BlockFile.h"
#include "WorkPool.h"

namespace {

// The RICE_1 code as the tile compression convention defines it: the first sample as it is (big-endian),
// then blocks of blockSize differences, each led by its code: all zero, the samples' bits as they are, or
// Rice codes with fs low bits. Each difference is folded (0, -1, 1, -2 ... as 0, 1, 2, 3 ...). Sample
// arithmetic wraps at the samples' width, as the coders' does. Every byte is taken through next(), which
// fails at the tile's end.
template <typename U, bool kStore>
bool Decode(const unsigned char* in, std::size_t n, U* out, std::int64_t pixels, std::int64_t blockSize)
{
    constexpr int kBytes = sizeof(U);
    // Width of the code that leads a block. For 16-bit samples its 4 bits hold 0 to 15, and less 1
    // that is -1 to 14: -1 means no differences, 0 to 13 the count of low bits, and 14 (kFsMax)
    // plain bits.
    constexpr int kFsBits = kBytes == 1 ? 3 : kBytes == 2 ? 4 : 5;
    constexpr int kFsMax = kBytes == 1 ? 6 : kBytes == 2 ? 14 : 25;
    constexpr int kSampleBits = 8 * kBytes;
    const unsigned char* c = in;
    const unsigned char* const end = in + n;
    // The tile must hold the leading sample and one byte to start the bit buffer. A blockSize
    // below 1 would keep i from advancing.
    if (n < static_cast<std::size_t>(kBytes) + 1 || blockSize < 1) return false;
    // The leading sample only seeds last; out[0] is still formed by adding the first coded
    // difference to it.
    std::uint32_t last = 0;
    for (int i = 0; i < kBytes; ++i) last = (last << 8) | *c++;
    std::uint64_t b = *c++;  // the bits not yet used: the low nbits of b
    int nbits = 8;
    // The lowest bit carries the sign: 4 gives 2, and 3 gives ~1, which is -2. The result is
    // unsigned, so adding a negative difference relies on wrap-around.
    auto unfold = [](std::uint32_t d) { return (d & 1) == 0 ? d >> 1 : ~(d >> 1); };
    for (std::int64_t i = 0; i < pixels;) {
        nbits -= kFsBits;
        // A negative nbits is the number of bits still lacking; whole bytes are appended until the
        // field is covered.
        while (nbits < 0) {
            if (c == end) return false;
            b = (b << 8) | *c++;
            nbits += 8;
        }
        const int fs = static_cast<int>(b >> nbits) - 1;
        b &= (std::uint64_t(1) << nbits) - 1;
        const std::int64_t blockEnd = std::min(pixels, i + blockSize);
        // The block repeats last and takes no further bytes, so a short tile can rightly hold very
        // many samples.
        if (fs < 0) {
            if constexpr (kStore) std::fill(out + i, out + blockEnd, static_cast<U>(last));
            i = blockEnd;
        } else if (fs == kFsMax) {
            for (; i < blockEnd; ++i) {
                // Takes kSampleBits bits across byte borders. With 16-bit samples and nbits 5, k
                // is 11: the 5 held bits go to the top, a whole byte is shifted by 3, and the top
                // 3 bits of another byte finish the value. Its low 5 bits stay in b, so nbits is
                // the same for the next sample.
                int k = kSampleBits - nbits;
                std::uint64_t d = b << k;
                for (k -= 8; k >= 0; k -= 8) {
                    if (c == end) return false;
                    b = *c++;
                    d |= b << k;
                }
                if (nbits > 0) {
                    if (c == end) return false;
                    b = *c++;
                    d |= b >> -k;
                    b &= (std::uint64_t(1) << nbits) - 1;
                } else {
                    // The last byte was used up entirely; left in b, its bits would be read again
                    // as part of the next code.
                    b = 0;
                }
                last = static_cast<U>(unfold(static_cast<std::uint32_t>(d)) + last);
                if constexpr (kStore) out[i] = static_cast<U>(last);
            }
        } else if (fs > kFsMax) {
            return false;  // no such code
        } else {
            for (; i < blockEnd; ++i) {
                // The high part of a difference is the number of zero bits before the next 1. An
                // empty buffer adds its zeros to the run through nbits.
                while (b == 0) {
                    if (c == end) return false;
                    nbits += 8;
                    b = *c++;
                }
                // Example with fs 2, nbits 3 and b 0: reading 00010110 makes nbits 11 and the bit
                // width 5, so zeros is 6. Once the 1 is removed, the next two bits are 01, so d is
                // 6 * 4 + 1 = 25, which unfolds to -13, and the bits 10 remain.
                const int zeros = nbits - std::bit_width(b);  // b < 256 here
                nbits -= zeros + 1;
                b ^= std::uint64_t(1) << nbits;
                nbits -= fs;
                while (nbits < 0) {
                    if (c == end) return false;
                    b = (b << 8) | *c++;
                    nbits += 8;
                }
                const std::uint64_t d = (std::uint64_t(zeros) << fs) | (b >> nbits);
                b &= (std::uint64_t(1) << nbits) - 1;
                last = static_cast<U>(unfold(static_cast<std::uint32_t>(d)) + last);
                if constexpr (kStore) out[i] = static_cast<U>(last);
            }
        }
    }
    // Reached as soon as the samples are complete; bytes left over in the tile are not an error.
    return true;
}

// A null out selects the variant without stores, which makes the same checks on the bytes but
// needs no sample buffer.
template <typename U>
bool DecodeInto(const unsigned char* in, std::size_t n, void* out, std::int64_t pixels, std::int64_t blockSize)
{
    return out ? Decode<U, true>(in, n, static_cast<U*>(out), pixels, blockSize)
               : Decode<U, false>(in, n, nullptr, pixels, blockSize);
}

// Integers equal to blank become zero; how many there were.
template <typename U>
std::int64_t ZeroBlank(U* samples, std::int64_t n, std::int64_t blank, std::uint64_t zeroBits)
{
    U zero;
    std::memcpy(&zero, &zeroBits, sizeof zero);
    // the stored value as the sample's signed bit pattern
    using S = std::make_signed_t<U>;
    std::int64_t count = 0;
    for (std::int64_t i = 0; i < n; ++i) {
        // Bytes compare as 0 to 255 and wider samples as signed, so 0x8000 is -32768. Comparing in
        // 64 bits means a blank outside the sample's range simply never matches.
        const std::int64_t v = sizeof(U) == 1 ? std::int64_t(samples[i]) : std::int64_t(static_cast<S>(samples[i]));
        if (v == blank) {
            samples[i] = zero;
            ++count;
        }
    }
    return count;
}

}  // namespace

bool FitsRiceDecode(const unsigned char* in, std::size_t n, void* out, int bytepix, std::int64_t pixels,
                    std::int64_t blockSize)
{
    switch (bytepix) {
    case 1: return DecodeInto<std::uint8_t>(in, n, out, pixels, blockSize);
    case 2: return DecodeInto<std::uint16_t>(in, n, out, pixels, blockSize);
    case 4: return DecodeInto<std::uint32_t>(in, n, out, pixels, blockSize);
    default: return false;
    }
}

std::int64_t FitsReadRice(const FitsRiceTiles& t, int planes, std::int64_t top, std::int64_t rows, void* out,
                          CProgressGauge* gauge)
{
    if (rows <= 0 || planes <= 0 || t.tileRows < 1) return 0;
    const std::int64_t rowBytes = t.width * t.bytepix;
    // Rounded up: 1000 rows in tiles of 300 make 4 tiles, the last with 100 rows. Asking for 100
    // rows from row 250 then touches tiles 0 and 1, so tilesRead is 2.
    const std::int64_t tilesPerPlane = (t.height + t.tileRows - 1) / t.tileRows;
    const std::int64_t firstTile = top / t.tileRows;
    const std::int64_t lastTile = (top + rows - 1) / t.tileRows;
    const std::int64_t tilesRead = lastTile - firstTile + 1;
    std::vector<std::int64_t> undefined(static_cast<std::size_t>(PoolThreads()), 0);
    // The unit of work is a tile, numbered through the wanted tiles of one plane after another; 16
    // go to a piece and 64 to a slab.
    const bool ok = MoveInPieces(tilesRead * planes, 16, 64, gauge, [&](std::int64_t first, std::int64_t count, int thread) {
        thread_local std::vector<unsigned char> bytes;
        thread_local std::vector<unsigned char> samples;
        for (std::int64_t unit = first; unit < first + count; ++unit) {
            // With 4 tiles per plane, 2 of them read and firstTile 0, unit 3 is plane 1, tile 1 of
            // that plane, and entry 1 * 4 + 1 = 5 of the tables.
            const std::int64_t plane = unit / tilesRead;
            const std::int64_t tileInPlane = firstTile + unit % tilesRead;
            const std::size_t tile = static_cast<std::size_t>(plane * tilesPerPlane + tileInPlane);
            // Tables shorter than the geometry calls for fail the read. Only offset is tested, so
            // length must have as many entries.
            if (tile >= t.offset.size()) return false;
            const std::int64_t tileTop = tileInPlane * t.tileRows;
            const std::int64_t tileHeight = std::min(t.tileRows, t.height - tileTop);
            bytes.resize(static_cast<std::size_t>(t.length[tile]));
            if (!PreadFully(t.fd, bytes.data(), t.length[tile], t.offset[tile])) return false;
            // rows of the tile that were asked for
            const std::int64_t from = std::max(top, tileTop), to = std::min(top + rows, tileTop + tileHeight);
            // The output holds just the wanted rows, so planes lie rows apart here, not height.
            unsigned char* const plane0 = static_cast<unsigned char*>(out) + plane * rows * rowBytes;
            unsigned char* target = plane0 + (from - top) * rowBytes;
            // A tile wanted in full is decoded in place. One cut by the range goes through
            // samples, because its unwanted rows have no room in out.
            const bool whole = from == tileTop && to == tileTop + tileHeight;
            if (!whole) samples.resize(static_cast<std::size_t>(tileHeight * rowBytes));
            unsigned char* decoded = whole ? target : samples.data();
            if (!FitsRiceDecode(bytes.data(), bytes.size(), decoded, t.bytepix, tileHeight * t.width, t.blockSize))
                return false;
            // For rows 250 to 349 and tiles of 300, tile 0 skips its first 250 rows and copies 50;
            // tile 1 supplies the other 50, starting at output row 50.
            if (!whole) std::memcpy(target, decoded + (from - tileTop) * rowBytes, static_cast<std::size_t>((to - from) * rowBytes));
            // Blanks are handled after the copy, so those in rows that were not asked for are not
            // counted.
            if (!t.hasBlank) continue;
            const std::int64_t n = (to - from) * t.width;
            std::int64_t& u = undefined[static_cast<std::size_t>(thread)];
            switch (t.bytepix) {
            case 1: u += ZeroBlank(reinterpret_cast<std::uint8_t*>(target), n, t.blank, t.zeroBits); break;
            case 2: u += ZeroBlank(reinterpret_cast<std::uint16_t*>(target), n, t.blank, t.zeroBits); break;
            default: u += ZeroBlank(reinterpret_cast<std::uint32_t*>(target), n, t.blank, t.zeroBits); break;
            }
        }
        return true;
    });
    if (!ok) return -1;
    std::int64_t sum = 0;
    for (const std::int64_t u : undefined) sum += u;
    return sum;
}
