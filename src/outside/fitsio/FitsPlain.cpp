/*
 * Moves image samples between an open file and memory as large pieces that MoveInPieces spreads
 * over the thread pool. On reading, each piece lands at its final place in the caller's buffer and
 * is converted there, while undefined samples are counted per thread and summed at the end. On
 * writing, each piece is converted into a buffer of its own thread and then written under a lock,
 * and zero fill follows once the pieces are done. Both directions pick their conversion loop by
 * bitpix and raise one shared counter.
 */
#include "FitsPlain.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cstring>
#include <mutex>
#include <vector>

#include "BlockFile.h"
#include "ProgressGauge.h"
#include "RowClones.h"
#include "WorkPool.h"

namespace {

// FitsReadPlain and FitsWritePlain do not look at this switch; whoever chooses between the two
// paths has to ask FitsBlockIo first.
std::atomic<bool> g_blockIo{true};
std::atomic<std::int64_t> g_blockIoCount{0};

static_assert(std::endian::native == std::endian::little, "samples are swapped from big-endian to little");

// Pieces one thread reads and converts at a time; a slab is what the gauge moves by.
constexpr std::int64_t kPieceBytes = std::int64_t(1) << 20;
constexpr std::int64_t kSlabBytes = std::int64_t(16) << 20;

// Swapping does nothing to a single byte; the overload lets ConvertIntegers serve 8-bit samples
// too.
inline std::uint8_t Swap(std::uint8_t v) { return v; }
inline std::uint16_t Swap(std::uint16_t v) { return __builtin_bswap16(v); }
inline std::uint32_t Swap(std::uint32_t v) { return __builtin_bswap32(v); }
inline std::uint64_t Swap(std::uint64_t v) { return __builtin_bswap64(v); }

// Integers: swapped; those equal to BLANK become the zero value. Compiled for the baseline and for AVX2,
// chosen when the program starts.
template <typename U, typename S>
SKYDECK_ROW_CLONES std::int64_t ConvertIntegers(U* p, std::int64_t n, bool hasBlank,
                                                                               U blank, U zero)
{
    std::int64_t bad = 0;
    if (!hasBlank) {
        for (std::int64_t i = 0; i < n; ++i) p[i] = Swap(p[i]);
        return 0;
    }
    for (std::int64_t i = 0; i < n; ++i) {
        // The swap comes before the comparison because blank and zero are in native order.
        const U v = Swap(p[i]);
        const bool undefined = v == blank;
        // Storing on both outcomes and adding the comparison to the count keeps the loop free of
        // branches, which suits vector code.
        p[i] = undefined ? zero : v;
        bad += undefined;
    }
    return bad;
}

// Floats: swapped; NaN and infinities (exponent all ones) become the zero value, zeros and subnormals
// (exponent 0) become +0.
template <typename U>
SKYDECK_ROW_CLONES std::int64_t ConvertFloats(U* p, std::int64_t n, U exponent,
                                                                             U zero)
{
    std::int64_t bad = 0;
    for (std::int64_t i = 0; i < n; ++i) {
        const U v = Swap(p[i]);
        // Only the exponent bits decide: 0x7F800000 (infinity) matches them in full and counts as
        // undefined, while 0x80000000 (-0.0) has none of them set and is stored as +0 without
        // being counted.
        const U e = v & exponent;
        const bool undefined = e == exponent;
        const U kept = e == 0 ? U(0) : v;
        p[i] = undefined ? zero : kept;
        bad += undefined;
    }
    return bad;
}

// Converts n samples, not bytes, in place and returns how many were undefined.
std::int64_t Convert(const FitsPlainData& d, void* p, std::int64_t n)
{
    switch (d.bitpix) {
    case 8: {
        // A BLANK outside the sample's range can match nothing. Without this test the cast below
        // would cut 300 down to 44 and wipe out genuine samples of 44.
        const bool blankFits = d.hasBlank && d.blank >= 0 && d.blank <= 255;
        return ConvertIntegers<std::uint8_t, std::uint8_t>(static_cast<std::uint8_t*>(p), n, blankFits,
                                                           static_cast<std::uint8_t>(d.blank),
                                                           static_cast<std::uint8_t>(d.zeroBits));
    }
    case 16: {
        const bool blankFits = d.hasBlank && d.blank >= -32768 && d.blank <= 32767;
        return ConvertIntegers<std::uint16_t, std::int16_t>(
            static_cast<std::uint16_t*>(p), n, blankFits, static_cast<std::uint16_t>(static_cast<std::int16_t>(d.blank)),
            static_cast<std::uint16_t>(d.zeroBits));
    }
    case 32: {
        const bool blankFits = d.hasBlank && d.blank >= INT32_MIN && d.blank <= INT32_MAX;
        return ConvertIntegers<std::uint32_t, std::int32_t>(
            static_cast<std::uint32_t*>(p), n, blankFits, static_cast<std::uint32_t>(static_cast<std::int32_t>(d.blank)),
            static_cast<std::uint32_t>(d.zeroBits));
    }
    case -32:
        return ConvertFloats<std::uint32_t>(static_cast<std::uint32_t*>(p), n, 0x7F800000u,
                                            static_cast<std::uint32_t>(d.zeroBits));
    case -64:
        return ConvertFloats<std::uint64_t>(static_cast<std::uint64_t*>(p), n, 0x7FF0000000000000ull, d.zeroBits);
    default: return 0;
    }
}

// Big-endian samples of n native ones; flip sets the top bit change of the unsigned shift.
template <typename U>
SKYDECK_ROW_CLONES void StoreBigEndian(const U* in, U* out, std::int64_t n, U flip)
{
    // Flipping the top bit equals subtracting 2^(n-1): 40000 is 0x9C40, which becomes 0x1C40, or
    // 7232, and that is 40000 - 32768. It must happen before the swap, while the top bit is still
    // in its native place.
    for (std::int64_t i = 0; i < n; ++i) out[i] = Swap(static_cast<U>(in[i] ^ flip));
}

void ToBigEndian(int bitpix, bool shiftUnsigned, const void* in, void* out, std::int64_t n)
{
    switch (bitpix) {
    case 8: std::memcpy(out, in, static_cast<size_t>(n)); break;
    case 16:
        StoreBigEndian<std::uint16_t>(static_cast<const std::uint16_t*>(in), static_cast<std::uint16_t*>(out), n,
                                      shiftUnsigned ? 0x8000u : 0u);
        break;
    case 32:
    case -32:
        // Floats share the 32-bit path but never take the flip, which would invert their sign.
        StoreBigEndian<std::uint32_t>(static_cast<const std::uint32_t*>(in), static_cast<std::uint32_t*>(out), n,
                                      shiftUnsigned && bitpix == 32 ? 0x80000000u : 0u);
        break;
    case -64:
        StoreBigEndian<std::uint64_t>(static_cast<const std::uint64_t*>(in), static_cast<std::uint64_t*>(out), n, 0);
        break;
    default: break;
    }
}

}  // namespace

bool FitsSetBlockIo(bool on) { return g_blockIo.exchange(on); }
bool FitsBlockIo() { return g_blockIo.load(); }
std::int64_t FitsBlockIoCount() { return g_blockIoCount.load(); }

std::int64_t FitsReadPlain(const FitsPlainData& d, void* out, CProgressGauge* gauge)
{
    // Counted on entry, so an empty or failed transfer counts as well.
    ++g_blockIoCount;
    const int sampleBytes = (d.bitpix < 0 ? -d.bitpix : d.bitpix) / 8;
    const std::int64_t rowBytes = d.rowSamples * sampleBytes;
    if (rowBytes <= 0 || d.rows <= 0) return 0;
    const std::int64_t total = rowBytes * d.rows;
    // pieces and slabs hold whole samples; slabs whole rows, so the gauge counts rows
    const std::int64_t piece = std::max<std::int64_t>(kPieceBytes / sampleBytes * sampleBytes, sampleBytes);
    // With rows of 8000 bytes a slab is 16777216 / 8000 = 2097 rows; a row longer than 16 MiB
    // still gets a slab of one row.
    const std::int64_t slabRows = std::max<std::int64_t>(1, kSlabBytes / rowBytes);
    char* const bytes = static_cast<char*>(out);
    // One counter per pool thread, indexed by the thread number passed to the piece function, so
    // counting needs no lock.
    std::vector<std::int64_t> undefined(static_cast<size_t>(PoolThreads()), 0);
    const bool ok = MoveInPieces(total, piece, slabRows * rowBytes, gauge, [&](std::int64_t at, std::int64_t length, int thread) {
        // Reading and converting piece by piece needs no second buffer, but after a failure out
        // may hold a mix of converted, raw and untouched pieces.
        if (!PreadFully(d.fd, bytes + at, length, d.dataStart + at)) return false;
        undefined[static_cast<size_t>(thread)] += Convert(d, bytes + at, length / sampleBytes);
        return true;
    });
    if (!ok) return -1;
    std::int64_t sum = 0;
    for (const std::int64_t u : undefined) sum += u;
    return sum;
}

bool FitsWritePlain(int fd, std::int64_t offset, int bitpix, bool shiftUnsigned, const void* data, std::int64_t rowSamples,
                    std::int64_t rows, CProgressGauge* gauge)
{
    ++g_blockIoCount;
    // The sign of bitpix only marks floats: -32 and 32 both give 4 bytes. The value divides below,
    // so it must not come out as 0.
    const int sampleBytes = (bitpix < 0 ? -bitpix : bitpix) / 8;
    const std::int64_t rowBytes = rowSamples * sampleBytes;
    const std::int64_t total = rowBytes * rows;
    const std::int64_t piece = std::max<std::int64_t>(kPieceBytes / sampleBytes * sampleBytes, sampleBytes);
    // The inner max avoids a division by zero when a row has no samples.
    const std::int64_t slabRows = std::max<std::int64_t>(1, kSlabBytes / std::max<std::int64_t>(rowBytes, 1));
    const char* const bytes = static_cast<const char*>(data);
    // The pieces are converted side by side and written one at a time: the file system lets one writer
    // into a file at once, and threads waiting for it would spin instead of working.
    std::mutex writing;
    const bool ok = MoveInPieces(total, piece, slabRows * rowBytes, gauge, [&](std::int64_t at, std::int64_t length, int) {
        // each thread keeps its piece buffer from write to write
        thread_local std::vector<char> buffer;
        // Grown to a full piece even when the thread's first one is short, so that a later longer
        // piece needs no new allocation.
        if (buffer.size() < static_cast<size_t>(length)) buffer.resize(static_cast<size_t>(piece));
        ToBigEndian(bitpix, shiftUnsigned, bytes + at, buffer.data(), length / sampleBytes);
        // Taken after the conversion, so only the write itself is serialized. Pieces may arrive in
        // any order, since each is written at its own offset.
        const std::lock_guard<std::mutex> one(writing);
        return PwriteFully(fd, buffer.data(), length, offset + at);
    });
    if (!ok) return false;
    // Rounds up to whole records: 5000 bytes need 5760, so fill is 760; exactly 5760 bytes give a
    // fill of 0 and nothing more is written.
    const std::int64_t fill = (total + 2879) / 2880 * 2880 - total;
    static const char kZeros[2880] = {};
    return fill == 0 || PwriteFully(fd, kZeros, fill, offset + total);
}
