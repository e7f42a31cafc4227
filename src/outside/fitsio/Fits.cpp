#include "Fits.h"  // first: its WinTypes.h defines LONGLONG

// cfitsio would declare its own LONGLONG (long long); ours is the same 64-bit integer (long), and cfitsio's
// C functions take either alike.
#define LONGLONG_TYPE
#include <fitsio.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <charconv>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <map>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "AtomicFile.h"
#include "BlockFile.h"
#include "FitsHeader.h"
#include "FitsPlain.h"
#include "FitsRice.h"
#include "FwNumbers.h"
#include "ProgressGauge.h"

namespace {

constexpr LONGLONG kMaxAxis = 65535;
constexpr int kMaxHdus = 10000;  // a file claiming more is not searched further

struct FitsCloser {
    void operator()(fitsfile* f) const
    {
        int status = 0;
        fits_close_file(f, &status);
    }
};
using FitsPtr = std::unique_ptr<fitsfile, FitsCloser>;

int DataType(int bits)
{
    switch (bits) {
    case 8: return TBYTE;
    case 16: return TSHORT;
    case 32: return TINT;
    case -32: return TFLOAT;
    case -64: return TDOUBLE;
    default: return 0;
    }
}

int ReadErrorCode(int status)
{
    return status == MEMORY_ALLOCATION ? 6 : 5;
}

// The integer value of a fixed-format card with this keyword, or false.
bool CardInteger(const char* card, const char* key, LONGLONG* value)
{
    char name[9];
    std::snprintf(name, sizeof(name), "%-8s", key);
    if (std::strncmp(card, name, 8) != 0 || card[8] != '=' || card[9] != ' ') return false;
    const std::string field(card + 10, 70);
    char* end = nullptr;
    errno = 0;
    const long long v = std::strtoll(field.c_str(), &end, 10);
    if (end == field.c_str() || errno) return false;
    while (*end == ' ') ++end;
    if (*end && *end != '/') return false;
    *value = v;
    return true;
}

// Reads an integer card as ffgkyjj does, a real value cut to its whole part, but converts the value here:
// cfitsio's own conversion overruns its message buffer on a value of more than 28 characters that is not a
// number it can hold. The status is KEY_NO_EXIST without the card and BAD_INTKEY for a value that is none.
int ReadIntegerKey(fitsfile* f, const char* key, LONGLONG* value, int* status)
{
    char text[FLEN_VALUE] = "";
    if (ffgkey(f, key, text, nullptr, status) > 0) return *status;
    std::string field(text);
    field.erase(0, field.find_first_not_of(' '));
    field.erase(field.find_last_not_of(' ') + 1);
    char* end = nullptr;
    errno = 0;
    const long long whole = std::strtoll(field.c_str(), &end, 10);
    if (!field.empty() && *end == '\0' && errno == 0) {
        *value = whole;
        return *status;
    }
    std::replace(field.begin(), field.end(), 'D', 'E');
    std::replace(field.begin(), field.end(), 'd', 'e');
    const double real = FwStrtod(field.c_str(), &end);
    // the doubles that a long long holds whole, its largest power of two left out
    if (!field.empty() && *end == '\0' && std::isfinite(real) && real > -9.2e18 && real < 9.2e18) {
        *value = static_cast<LONGLONG>(real);
        return *status;
    }
    return *status = BAD_INTKEY;
}

// True when cfitsio reads this keyword of a table or compressed-image header as a number while it moves
// to the HDU (the table's layout and the compressed image's parameters).
bool NumericTableKey(const char* card)
{
    static const char* const kKeys[] = {"TFIELDS", "THEAP", "TBCOL", "TNULL", "TSCAL", "TZERO", "ZBITPIX",
                                        "ZNAXIS", "ZTILE", "ZVAL", "ZBLANK", "ZSCALE", "ZZERO", "ZDITHER0",
                                        "ZPCOUNT", "ZGCOUNT", "ZTHEAP"};
    std::string key(card, 8);
    key.erase(key.find_last_not_of(' ') + 1);
    for (const char* k : kKeys) {
        const size_t n = std::strlen(k);
        if (key.compare(0, n, k) != 0) continue;
        if (key.size() == n || key.find_first_not_of("0123456789", n) == std::string::npos) return true;
    }
    return false;
}

// True when a card of a table header is one cfitsio can take: a column name (TTYPEn) is a quoted
// string, and any other value of a table or compressed-image keyword (T..., Z...) is a quoted string,
// a logical or a number of at most 28 characters; a quoted value of a keyword read as a number is at most
// 28 characters to its closing quote (or to the card's end without one). cfitsio overruns buffers on the
// other kinds, the others while it builds the message that the value is not a number it can hold, which
// quotes the first 30 characters of the value as it stands in the card.
bool TableCardSound(const char* card)
{
    if ((card[0] != 'T' && card[0] != 'Z') || card[8] != '=') return true;
    std::string value(card + 9, 71);
    const size_t slash = value.find('/');
    const size_t start = value.find_first_not_of(' ');
    if (start == std::string::npos || start == slash) return true;  // no value
    if (value[start] == '\'') {
        if (!NumericTableKey(card)) return true;
        size_t close = start + 1;  // a quote inside the text is written twice
        while (close < value.size() && (value[close] != '\'' || (close + 1 < value.size() && value[close + 1] == '\'')))
            close += value[close] == '\'' ? 2 : 1;
        return close - start + 1 <= 28;
    }
    if (std::strncmp(card, "TTYPE", 5) == 0) return false;
    value = value.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
    value.erase(value.find_last_not_of(' ') + 1);
    if (value == "T" || value == "F") return true;
    if (value.size() > 28) return false;  // a number cfitsio cannot hold overflows its message too
    std::replace(value.begin(), value.end(), 'D', 'E');
    std::replace(value.begin(), value.end(), 'd', 'e');
    char* end = nullptr;
    FwStrtod(value.c_str(), &end);
    return end != value.c_str() && *end == '\0';
}

// The file's bytes as cfitsio sees them: as they are, or inflated when the file is gzipped.
class FileBytes {
public:
    FileBytes(int fd, bool gzipped) : m_fd(fd)
    {
        if (gzipped) {
            const int copy = ::dup(fd);
            m_gz = copy >= 0 ? gzdopen(copy, "rb") : nullptr;
            if (copy >= 0 && !m_gz) ::close(copy);
        }
    }
    ~FileBytes()
    {
        if (m_gz) gzclose(m_gz);
    }
    FileBytes(const FileBytes&) = delete;
    FileBytes& operator=(const FileBytes&) = delete;

    ssize_t Read(void* buffer, size_t n, LONGLONG offset)
    {
        if (!m_gz) return ::pread(m_fd, buffer, n, static_cast<off_t>(offset));
        if (gzseek(m_gz, static_cast<z_off_t>(offset), SEEK_SET) != offset) return -1;
        return gzread(m_gz, buffer, static_cast<unsigned>(n));
    }

private:
    int m_fd;
    gzFile m_gz = nullptr;
};

// True when the extension header at offset can be handed to cfitsio. While it moves to the HDU, before
// any of its own checks, it divides by the tile sizes of a compressed image, sizes its column table from
// a TFIELDS value it never read when an earlier required card of a table is bad, and overruns buffers
// on some malformed values (TableCardSound).
bool ExtensionHeaderSound(FileBytes& file, LONGLONG offset)
{
    static const char* const kTableKeys[] = {"BITPIX", "NAXIS", "NAXIS1", "NAXIS2", "PCOUNT", "GCOUNT", "TFIELDS"};
    char block[2880];
    bool inTable = false;
    // the compression parameters (ZNAMEn, ZVALn): cfitsio divides by the RICE block size as it moves
    std::map<std::string, std::string> parameters;
    auto parametersSound = [&parameters] {
        for (const auto& [key, name] : parameters) {
            if (key.compare(0, 5, "ZNAME") != 0 || name.find("'BLOCKSIZE") != 0) continue;
            const auto value = parameters.find("ZVAL" + key.substr(5));
            if (value != parameters.end() && !(FwStrtod(value->second.c_str(), nullptr) >= 1.0)) return false;
        }
        return true;
    };
    for (LONGLONG at = offset;; at += sizeof(block)) {
        const ssize_t got = file.Read(block, sizeof(block), at);
        if (got <= 0) return parametersSound();  // cfitsio reports the short file itself
        const bool table = at == offset && (std::strncmp(block, "XTENSION= 'BINTABLE'", 20) == 0 ||
                                            std::strncmp(block, "XTENSION= 'TABLE   '", 20) == 0);
        if (table) {
            inTable = true;
            if (got < 8 * 80) return false;
            LONGLONG v[7] = {};
            for (int i = 0; i < 7; ++i)
                if (!CardInteger(block + 80 * (i + 1), kTableKeys[i], &v[i])) return false;
            const bool sizesSound = v[2] >= 0 && v[3] >= 0 && v[4] >= 0 && v[6] >= 0 && v[6] <= 999;
            if (v[0] != 8 || v[1] != 2 || !sizesSound || v[5] != 1) return false;
        }
        for (ssize_t c = 0; c + 80 <= got; c += 80) {
            const char* card = block + c;
            if (std::strncmp(card, "END     ", 8) == 0) return parametersSound();
            if (inTable && !TableCardSound(card)) return false;
            if (card[8] != '=') continue;
            if (std::strncmp(card, "ZNAME", 5) == 0 || std::strncmp(card, "ZVAL", 4) == 0) {
                std::string key(card, 8), value(card + 9, 71);
                key.erase(key.find_last_not_of(' ') + 1);
                value.erase(0, value.find_first_not_of(' '));
                parameters[key] = value;
            }
            if (std::strncmp(card, "ZTILE", 5) != 0) continue;
            const std::string value(card + 9, 71);
            const double tile = FwStrtod(value.c_str(), nullptr);
            if (!(tile >= 1.0)) return false;
        }
        if (got < static_cast<ssize_t>(sizeof(block))) return parametersSound();
    }
}

// A tile-compressed image may promise this many bytes per byte of file (constant tiles pack very tightly),
// and always at least kCompressedAlways.
constexpr LONGLONG kCompressionRatio = 4096;
constexpr LONGLONG kCompressedAlways = LONGLONG(64) << 20;

// True when a tile-compressed image could come from this file: its table and heap lie inside the file,
// every tile's bytes lie inside them, and neither the image nor one tile needs more memory than the file
// could fill at any real compression ratio. cfitsio takes memory for each of these as the header says.
LONGLONG CompressedLimit(LONGLONG fileSize) { return std::max(kCompressedAlways, fileSize * kCompressionRatio); }

bool CompressedSizesSound(fitsfile* f, LONGLONG fileSize, LONGLONG imageBytes, int naxis, const LONGLONG* naxes)
{
    const LONGLONG limit = CompressedLimit(fileSize);
    if (imageBytes > limit) return false;
    int status = 0;
    LONGLONG tilePixels = 1;
    for (int i = 0; i < naxis; ++i) {
        const std::string key = "ZTILE" + std::to_string(i + 1);
        LONGLONG tile = i == 0 ? naxes[0] : 1;  // the defaults: one row per tile
        if (ReadIntegerKey(f, key.c_str(), &tile, &status)) status = 0;
        if (tile < 1 || tile > limit / 8 / tilePixels) return false;
        tilePixels *= tile;
    }

    LONGLONG headStart = 0, dataStart = 0, dataEnd = 0, rowBytes = 0, rows = 0, heap = 0;
    if (fits_get_hduaddrll(f, &headStart, &dataStart, &dataEnd, &status) ||
        ReadIntegerKey(f, "NAXIS1", &rowBytes, &status) || ReadIntegerKey(f, "NAXIS2", &rows, &status) ||
        ReadIntegerKey(f, "PCOUNT", &heap, &status))
        return false;
    if (rowBytes < 0 || rows < 0 || heap < 0 || rowBytes > fileSize || rows > fileSize || heap > fileSize)
        return false;
    const LONGLONG tableBytes = rowBytes * rows + heap;
    if (dataStart + tableBytes > fileSize) return false;

    int columns = 0;
    if (fits_get_num_cols(f, &columns, &status)) return false;
    for (int c = 1; c <= columns; ++c) {
        int type = 0;
        LONGLONG repeat = 0, elementBytes = 0;
        if (fits_get_coltypell(f, c, &type, &repeat, &elementBytes, &status)) return false;
        if (type >= 0) continue;  // only variable-length columns point into the heap
        if (elementBytes < 1 || elementBytes > 16) elementBytes = 16;
        for (LONGLONG r = 1; r <= rows; ++r) {
            LONGLONG length = 0, offset = 0;
            if (fits_read_descriptll(f, c, r, &length, &offset, &status)) return false;
            if (length < 0 || offset < 0 || length > tableBytes / elementBytes ||
                offset > tableBytes - length * elementBytes)
                return false;
        }
    }
    return true;
}

// True when a PLIO line list of n words can be walked without reading past its end, and writes its
// tile. cfitsio's decoder trusts the length the list gives in its own header and never sees the real one.
bool PlioListSound(const std::vector<short>& ll)
{
    const LONGLONG n = static_cast<LONGLONG>(ll.size());
    if (n < 5) return n == 0;
    LONGLONG length = 0;  // last word, counted from 1
    LONGLONG first = 0;
    if (ll[2] > 0) {
        length = ll[2];
        first = 4;
    } else {
        length = (LONGLONG(ll[4]) << 15) + ll[3];
        first = LONGLONG(ll[1]) + 1;
    }
    if (length <= 0) return false;  // the decoder would leave the whole tile unwritten
    if (first < 1 || length > n) return false;
    bool operand = false;
    for (LONGLONG ip = first; ip <= length; ++ip) {
        if (operand) {
            operand = false;
            continue;
        }
        if (ll[ip - 1] / 4096 == 1) {  // takes the next word as its operand
            if (ip + 1 > n) return false;
            operand = true;
        }
    }
    return true;
}

// cfitsio opens a compressed file by inflating all of it into memory, first taking a buffer of the size
// the file claims (a gzip file in its trailer). Deflate packs at most 1032 bytes into one.
constexpr LONGLONG kDeflateRatio = 1032;

// The size of the FITS bytes a file holds: its own size, or for a gzip file the size its trailer claims;
// -1 when that claim is more than the file could hold, or the file is compressed some other way (zip,
// compress, pack, bzip2), whose headers cannot be checked before cfitsio takes them.
LONGLONG FitsBytesSize(int fd, LONGLONG fileSize, bool* gzipped)
{
    unsigned char magic[2] = {};
    *gzipped = false;
    if (::pread(fd, magic, 2, 0) != 2) return fileSize;
    const bool otherCompression = (magic[0] == 'P' && magic[1] == 'K') || (magic[0] == 'B' && magic[1] == 'Z') ||
                                  (magic[0] == 0x1F && (magic[1] == 0x9D || magic[1] == 0x1E || magic[1] == 0xA0));
    if (otherCompression) return -1;
    if (magic[0] != 0x1F || magic[1] != 0x8B) return fileSize;
    *gzipped = true;
    unsigned char size[4] = {};
    if (fileSize < 18 || ::pread(fd, size, 4, fileSize - 4) != 4) return -1;
    const LONGLONG claimed =
        LONGLONG(size[0]) | LONGLONG(size[1]) << 8 | LONGLONG(size[2]) << 16 | LONGLONG(size[3]) << 24;
    return claimed <= fileSize * kDeflateRatio ? claimed : -1;
}

// The size of what a gzip stream holds, or -1 when it does not come to its end within limit bytes.
LONGLONG GzipSize(std::vector<unsigned char>& in, LONGLONG limit)
{
    z_stream z{};
    if (inflateInit2(&z, 15 + 16) != Z_OK) return -1;
    std::vector<unsigned char> out(65536);
    z.next_in = in.data();
    z.avail_in = static_cast<uInt>(in.size());
    LONGLONG produced = 0;
    int rc = Z_OK;
    while (rc == Z_OK && produced <= limit) {
        z.next_out = out.data();
        z.avail_out = static_cast<uInt>(out.size());
        rc = inflate(&z, Z_NO_FLUSH);
        produced += static_cast<LONGLONG>(out.size() - z.avail_out);
        if (rc == Z_OK && z.avail_in == 0 && z.avail_out != 0) break;  // input used up before the end
    }
    inflateEnd(&z);
    return rc == Z_STREAM_END && produced <= limit ? produced : -1;
}

// True when cfitsio's RICE decoder, walking pixels samples of bytepix bytes in blocks of blockSize, stays
// inside the n bytes of a tile. It checks for the end of the bytes only between blocks, so a damaged
// block reads on past them. This walks the same bits the same way.
bool RiceTileSound(const std::vector<unsigned char>& in, LONGLONG pixels, int bytepix, LONGLONG blockSize)
{
    return FitsRiceDecode(in.data(), in.size(), nullptr, bytepix == 1 || bytepix == 2 ? bytepix : 4, pixels,
                          blockSize);
}

// True when every tile of a PLIO, HCOMPRESS, GZIP or RICE image decodes inside the memory its size allows.
// The PLIO and HCOMPRESS decoders of cfitsio take their sizes from the tile's bytes (a PLIO list its
// length, an HCOMPRESS stream its width and height) and never compare them with the buffers made for
// the tile; its GZIP reader grows its buffer for as long as the stream goes on (a damaged stream can
// make that forever) and takes a tile of the wrong size as it comes. A gzipped tile holds its samples
// as stored (quantized floats as 32-bit integers); one kept aside unquantized holds them as floats.
bool TilesSound(fitsfile* f, int bitpix, int naxis, const LONGLONG* naxes)
{
    int status = 0;
    char method[FLEN_VALUE] = {};
    if (fits_read_key_str(f, "ZCMPTYPE", method, nullptr, &status)) return true;
    const bool plio = std::strncmp(method, "PLIO", 4) == 0;
    const bool hcompress = std::strncmp(method, "HCOMPRESS", 9) == 0;
    const bool gzip = std::strncmp(method, "GZIP", 4) == 0;
    const bool rice = std::strncmp(method, "RICE", 4) == 0;
    int column = 0;
    int gzipColumn = 0;  // tiles that could not be quantized are kept here, gzipped
    LONGLONG rows = 0;
    if (fits_get_colnum(f, CASEINSEN, const_cast<char*>("COMPRESSED_DATA"), &column, &status) ||
        fits_get_num_rowsll(f, &rows, &status))
        return true;  // cfitsio refuses such a table itself
    if (fits_get_colnum(f, CASEINSEN, const_cast<char*>("GZIP_COMPRESSED_DATA"), &gzipColumn, &status)) {
        status = 0;
        gzipColumn = 0;
    }
    if (!plio && !hcompress && !gzip && !rice && !gzipColumn) return true;
    const LONGLONG sampleBytes = (bitpix < 0 ? -bitpix : bitpix) / 8;
    // RICE parameters: named ZNAMEn/ZVALn pairs, else the defaults of the sample size
    LONGLONG blockSize = 32;
    LONGLONG ricePixelBytes = bitpix == 8 ? 1 : bitpix == 16 ? 2 : 4;
    for (int i = 1; rice && i <= 999; ++i) {
        char name[FLEN_VALUE] = {};
        const std::string nameKey = "ZNAME" + std::to_string(i);
        const std::string valueKey = "ZVAL" + std::to_string(i);
        if (fits_read_key_str(f, nameKey.c_str(), name, nullptr, &status)) break;
        LONGLONG value = 0;
        const bool used = std::strcmp(name, "BLOCKSIZE") == 0 || std::strcmp(name, "BYTEPIX") == 0;
        if (ReadIntegerKey(f, valueKey.c_str(), &value, &status)) {
            // cfitsio then decodes with a sample size of its own choosing, past the end of its buffers
            if (used) return false;
            status = 0;
            continue;
        }
        if (std::strcmp(name, "BLOCKSIZE") == 0) blockSize = value;
        if (std::strcmp(name, "BYTEPIX") == 0) ricePixelBytes = value;
    }
    status = 0;
    if (rice && blockSize < 1) return false;  // the decoder would never leave its first block
    LONGLONG tile[3] = {naxes[0], 1, 1};
    LONGLONG across[3] = {1, 1, 1};  // tiles along each axis
    for (int i = 0; i < naxis; ++i) {
        const std::string key = "ZTILE" + std::to_string(i + 1);
        if (ReadIntegerKey(f, key.c_str(), &tile[i], &status)) status = 0;
        if (tile[i] < 1) return false;
        across[i] = (naxes[i] + tile[i] - 1) / tile[i];
    }
    std::vector<short> words;
    std::vector<unsigned char> bytes;
    for (LONGLONG r = 1; r <= rows; ++r) {
        // this tile's pixels: those at the image's far edges are cut short
        LONGLONG index = r - 1;
        LONGLONG pixels = 1;
        for (int i = 0; i < 3; ++i) {
            const LONGLONG at = index % across[i];
            index /= across[i];
            const LONGLONG extent = i < naxis ? naxes[i] : 1;
            pixels *= std::max<LONGLONG>(0, std::min(tile[i], extent - at * tile[i]));
        }
        int anyNull = 0;
        LONGLONG length = 0, offset = 0;
        if (gzipColumn) {
            if (fits_read_descriptll(f, gzipColumn, r, &length, &offset, &status)) return false;
            bytes.assign(static_cast<size_t>(length), 0);
            if (length > 0 &&
                (fits_read_col(f, TBYTE, gzipColumn, r, 1, length, nullptr, bytes.data(), &anyNull, &status) ||
                 GzipSize(bytes, pixels * 8) != pixels * sampleBytes))
                return false;
        }
        if (fits_read_descriptll(f, column, r, &length, &offset, &status)) return false;
        if (length == 0) continue;  // such a tile is stored some other way
        if (plio) {
            words.assign(static_cast<size_t>(length), 0);
            if (fits_read_col(f, TSHORT, column, r, 1, length, nullptr, words.data(), &anyNull, &status) ||
                !PlioListSound(words))
                return false;
        } else if (gzip) {
            bytes.assign(static_cast<size_t>(length), 0);
            if (fits_read_col(f, TBYTE, column, r, 1, length, nullptr, bytes.data(), &anyNull, &status))
                return false;
            const LONGLONG size = GzipSize(bytes, pixels * 8);
            if (size != pixels * sampleBytes && !(bitpix < 0 && size == pixels * 4)) return false;
        } else if (rice) {
            bytes.assign(static_cast<size_t>(length), 0);
            if (fits_read_col(f, TBYTE, column, r, 1, length, nullptr, bytes.data(), &anyNull, &status) ||
                !RiceTileSound(bytes, pixels, static_cast<int>(ricePixelBytes), blockSize))
                return false;
        } else if (hcompress) {
            if (length < 14) return false;
            bytes.assign(14, 0);
            if (fits_read_col(f, TBYTE, column, r, 1, 14, nullptr, bytes.data(), &anyNull, &status)) return false;
            auto be32 = [&](int at) {
                return static_cast<std::int32_t>(std::uint32_t(bytes[at]) << 24 | std::uint32_t(bytes[at + 1]) << 16 |
                                                 std::uint32_t(bytes[at + 2]) << 8 | bytes[at + 3]);
            };
            const LONGLONG streamRows = be32(2);
            const LONGLONG streamWidth = be32(6);
            // a smaller stream would leave the rest of the tile unwritten
            if (streamRows < 1 || streamWidth < 1 || streamRows * streamWidth != pixels) return false;
        }
    }
    return true;
}

// The layout of a RICE image whose tiles FitsReadRice decodes: integer samples, tiles of whole rows of
// one plane, the compressed bytes the table's only column (as astropy and fpack write them by default),
// no scaling or null mask of the tiles, the samples' own byte count. Its table and every tile's bytes lie
// inside the file. False for any other layout, which cfitsio then reads (and the checks before it judge).
bool RiceLayout(fitsfile* f, int fd, int bitpix, int naxis, const LONGLONG* naxes, LONGLONG fileSize, FitsRiceTiles* t)
{
    if (bitpix != 8 && bitpix != 16 && bitpix != 32) return false;
    int status = 0;
    char text[FLEN_VALUE] = {};
    if (fits_read_key_str(f, "ZCMPTYPE", text, nullptr, &status) ||
        (std::strcmp(text, "RICE_1") != 0 && std::strcmp(text, "RICE_ONE") != 0))
        return false;
    for (const char* key : {"ZSCALE", "ZZERO", "ZMASKCMP", "THEAP"}) {
        if (fits_read_keyword(f, key, text, nullptr, &status) == 0) return false;
        status = 0;
    }
    int columns = 0;
    char form[FLEN_VALUE] = {};
    if (fits_get_num_cols(f, &columns, &status) || columns != 1 ||
        fits_read_key_str(f, "TTYPE1", text, nullptr, &status) || std::strcmp(text, "COMPRESSED_DATA") != 0 ||
        fits_read_key_str(f, "TFORM1", form, nullptr, &status))
        return false;
    const std::string tform = form;
    const bool p = tform.rfind("1PB", 0) == 0 || tform.rfind("PB", 0) == 0;
    const bool q = tform.rfind("1QB", 0) == 0 || tform.rfind("QB", 0) == 0;
    if (!p && !q) return false;
    const int bytepix = bitpix / 8;
    LONGLONG blockSize = 32, ricePixelBytes = bytepix;
    for (int i = 1; i <= 999; ++i) {
        char name[FLEN_VALUE] = {};
        const std::string nameKey = "ZNAME" + std::to_string(i), valueKey = "ZVAL" + std::to_string(i);
        if (fits_read_key_str(f, nameKey.c_str(), name, nullptr, &status)) break;
        LONGLONG value = 0;
        if (ReadIntegerKey(f, valueKey.c_str(), &value, &status)) return false;
        if (std::strcmp(name, "BLOCKSIZE") == 0) blockSize = value;
        if (std::strcmp(name, "BYTEPIX") == 0) ricePixelBytes = value;
    }
    status = 0;
    if (blockSize < 1 || ricePixelBytes != bytepix) return false;
    LONGLONG tile[3] = {naxes[0], 1, 1};
    for (int i = 0; i < naxis; ++i) {
        const std::string key = "ZTILE" + std::to_string(i + 1);
        if (ReadIntegerKey(f, key.c_str(), &tile[i], &status)) status = 0;
    }
    if (tile[0] != naxes[0] || tile[1] < 1 || tile[2] != 1) return false;
    const LONGLONG planes = naxis == 3 ? naxes[2] : 1;
    const LONGLONG tilesPerPlane = (naxes[1] + tile[1] - 1) / tile[1];
    LONGLONG headStart = 0, dataStart = 0, dataEnd = 0, rowBytes = 0, rows = 0, heap = 0;
    if (fits_get_hduaddrll(f, &headStart, &dataStart, &dataEnd, &status) ||
        ReadIntegerKey(f, "NAXIS1", &rowBytes, &status) || ReadIntegerKey(f, "NAXIS2", &rows, &status) ||
        ReadIntegerKey(f, "PCOUNT", &heap, &status))
        return false;
    if (rowBytes != (q ? 16 : 8) || rows != tilesPerPlane * planes || heap < 0 || heap > fileSize ||
        rows > fileSize / rowBytes || (dataStart + rows * rowBytes + heap + 2879) / 2880 * 2880 > fileSize)
        return false;  // cfitsio reads whole 2880-byte records: a file cut in the last one's padding is short
    std::vector<unsigned char> table(static_cast<size_t>(rows * rowBytes));
    if (!PreadFully(fd, table.data(), static_cast<std::int64_t>(table.size()), dataStart)) return false;
    auto be = [&](size_t at, int bytes) {
        std::uint64_t v = 0;
        for (int i = 0; i < bytes; ++i) v = v << 8 | table[at + static_cast<size_t>(i)];
        return bytes == 4 ? LONGLONG(static_cast<std::int32_t>(v)) : static_cast<LONGLONG>(v);
    };
    const int field = q ? 8 : 4;
    const LONGLONG heapStart = dataStart + rows * rowBytes;
    t->offset.resize(static_cast<size_t>(rows));
    t->length.resize(static_cast<size_t>(rows));
    for (LONGLONG r = 0; r < rows; ++r) {
        const LONGLONG length = be(static_cast<size_t>(r * rowBytes), field);
        const LONGLONG offset = be(static_cast<size_t>(r * rowBytes + field), field);
        if (length < 0 || offset < 0 || length > heap || offset > heap - length) return false;
        t->offset[static_cast<size_t>(r)] = heapStart + offset;
        t->length[static_cast<size_t>(r)] = length;
    }
    t->fd = fd;
    t->bytepix = bytepix;
    t->width = naxes[0];
    t->height = naxes[1];
    t->tileRows = tile[1];
    t->blockSize = blockSize;
    return true;
}

// Moves to the first HDU holding an image with at least one axis: 0, 11 when there is none, else 5.
int MoveToImage(fitsfile* f, FileBytes& file)
{
    int status = 0;
    int type = 0;
    if (fits_movabs_hdu(f, 1, &type, &status)) return 5;
    for (int i = 0; i < kMaxHdus; ++i) {
        if (type == IMAGE_HDU) {
            int naxis = 0;
            if (fits_get_img_dim(f, &naxis, &status)) return 5;
            if (naxis > 0) return 0;
        }
        LONGLONG headStart = 0, dataStart = 0, next = 0;
        if (fits_get_hduaddrll(f, &headStart, &dataStart, &next, &status)) return 5;
        if (!ExtensionHeaderSound(file, next)) return 5;
        if (fits_movrel_hdu(f, 1, &type, &status)) return status == END_OF_FILE ? 11 : 5;
    }
    return 11;
}

// The keyword of a card, trailing blanks dropped.
std::string CardKeyword(const std::string& card)
{
    std::string key = card.substr(0, 8);
    key.erase(key.find_last_not_of(' ') + 1);
    return key;
}

// True when key is stem followed by digits only (at least one).
bool NumberedKey(const std::string& key, const char* stem)
{
    const size_t n = std::strlen(stem);
    return key.size() > n && key.compare(0, n, stem) == 0 && key.find_first_not_of("0123456789", n) == std::string::npos;
}

// The header of the image a tile-compressed table holds, from the table's cards in file order: the image's
// own required cards (ZSIMPLE or ZTENSION, ZBITPIX, ZNAXIS, ZNAXISn, ZPCOUNT, ZGCOUNT under their own
// names) first, then its other cards in file order; the table's and the compression's cards go. cfitsio's
// own conversion writes the cards in file order and so fails when the image's cards stand before ZIMAGE
// (astropy writes BSCALE and BZERO there); for the usual order the two give the same header.
void CompressedImageCards(const std::vector<std::string>& table, CFitsHeader* header)
{
    static const char* const kRenamed[][2] = {{"ZSIMPLE", "SIMPLE"},   {"ZTENSION", "XTENSION"}, {"ZBITPIX", "BITPIX"},
                                              {"ZNAXIS", "NAXIS"},     {"ZPCOUNT", "PCOUNT"},    {"ZGCOUNT", "GCOUNT"},
                                              {"ZEXTEND", "EXTEND"},   {"ZBLOCKED", "BLOCKED"},  {"ZHECKSUM", "CHECKSUM"},
                                              {"ZDATASUM", "DATASUM"}};
    static const char* const kTableKeys[] = {"XTENSION", "BITPIX", "NAXIS", "PCOUNT", "GCOUNT", "TFIELDS", "THEAP",
                                             "ZIMAGE", "ZCMPTYPE", "ZQUANTIZ", "ZDITHER0", "ZMASKCMP", "ZTHEAP",
                                             "CHECKSUM", "DATASUM", "ZBLANK", "ZSCALE", "ZZERO"};
    static const char* const kTableFamilies[] = {"NAXIS", "TTYPE", "TFORM", "TUNIT", "TNULL", "TSCAL", "TZERO",
                                                 "TDISP", "TDIM", "ZTILE", "ZNAME", "ZVAL"};
    std::vector<std::string> required, rest;
    std::map<std::string, std::string> named;  // the required cards by their image keyword
    for (const std::string& card : table) {
        const std::string key = CardKeyword(card);
        std::string renamed;
        for (const auto& pair : kRenamed)
            if (key == pair[0]) renamed = pair[1];
        if (NumberedKey(key, "ZNAXIS")) renamed = key.substr(1);
        if (!renamed.empty()) {
            char name[9];
            std::snprintf(name, sizeof name, "%-8s", renamed.c_str());
            std::string out = name + card.substr(8);
            const bool isRequired = renamed == "SIMPLE" || renamed == "XTENSION" || renamed == "BITPIX" ||
                                    renamed.compare(0, 5, "NAXIS") == 0 || renamed == "PCOUNT" || renamed == "GCOUNT";
            if (isRequired) named.emplace(renamed, out);
            else rest.push_back(out);
            continue;
        }
        bool dropped = std::find_if(std::begin(kTableKeys), std::end(kTableKeys),
                                    [&key](const char* k) { return key == k; }) != std::end(kTableKeys);
        for (const char* family : kTableFamilies) dropped = dropped || NumberedKey(key, family);
        if (key == "EXTNAME" && card.find("'COMPRESSED_IMAGE'") == 10) dropped = true;
        if (!dropped) rest.push_back(card);
    }
    auto take = [&](const std::string& key, const char* fallback) {
        const auto it = named.find(key);
        if (it != named.end()) required.push_back(it->second);
        else if (fallback) required.emplace_back(fallback);
    };
    const bool primary = named.count("SIMPLE") != 0;
    take(primary ? "SIMPLE" : "XTENSION", "XTENSION= 'IMAGE   '           / Image extension");
    take("BITPIX", nullptr);
    take("NAXIS", nullptr);
    for (int i = 1; i <= 999; ++i) {
        const std::string key = "NAXIS" + std::to_string(i);
        if (!named.count(key)) break;
        take(key, nullptr);
    }
    if (!primary) {
        take("PCOUNT", "PCOUNT  =                    0 / number of parameters");
        take("GCOUNT", "GCOUNT  =                    1 / number of groups");
    }
    header->RemoveAll();
    for (std::vector<std::string>* part : {&required, &rest}) {
        for (std::string card : *part) {
            while (!card.empty() && card.back() == ' ') card.pop_back();
            header->Add(card.c_str());
        }
    }
}

// The HDU's cards in file order, END left out, trailing blanks dropped (a compressed image gives the
// cards of the image it holds).
int ReadCards(fitsfile* f, CFitsHeader* header)
{
    int status = 0;
    if (fits_is_compressed_image(f, &status)) {
        int count = 0;
        if (fits_get_hdrspace(f, &count, nullptr, &status)) return ReadErrorCode(status);
        std::vector<std::string> table;
        for (int i = 1; i <= count; ++i) {
            char card[FLEN_CARD] = {};
            if (fits_read_record(f, i, card, &status)) return ReadErrorCode(status);
            std::string text(card);
            text.resize(80, ' ');
            table.push_back(text);
        }
        CompressedImageCards(table, header);
        return 0;
    }
    status = 0;
    char* text = nullptr;
    int count = 0;
    if (fits_convert_hdr2str(f, 0, nullptr, 0, &text, &count, &status)) {
        int freed = 0;  // cfitsio does nothing, freeing included, under a status that is already set
        if (text) fits_free_memory(text, &freed);
        return ReadErrorCode(status);
    }
    header->RemoveAll();
    const size_t length = std::strlen(text);
    for (size_t at = 0; at + 80 <= length; at += 80) {
        std::string card(text + at, 80);
        while (!card.empty() && card.back() == ' ') card.pop_back();
        if (card == "END") break;
        header->Add(card.c_str());
    }
    status = 0;
    fits_free_memory(text, &status);
    return 0;
}

// Sets invalid samples of one row to the stored value whose physical value is 0 and returns how many
// there were.
template <typename T>
long long ZeroInvalid(T* row, const char* nulls, long long n, T zero)
{
    long long count = 0;
    for (long long i = 0; i < n; ++i) {
        bool bad = nulls[i] != 0;
        if constexpr (std::is_floating_point_v<T>) bad = bad || !std::isfinite(row[i]);
        if (bad) {
            row[i] = zero;
            ++count;
        }
    }
    return count;
}

// The stored value that stands for physical 0 (stored * bscale + bzero), the nearest one the samples
// can hold when none is exact, as the bit pattern of the row's type.
template <typename T>
T StoredZero(bool isSigned, double bscale, double bzero)
{
    if constexpr (std::is_floating_point_v<T>) {
        return bscale != 0.0 && std::isfinite(bzero / bscale) ? static_cast<T>(-bzero / bscale) : T(0);
    } else {
        using U = std::make_unsigned_t<T>;
        const double lo = isSigned ? double(std::numeric_limits<std::make_signed_t<T>>::min()) : 0.0;
        const double hi = isSigned ? double(std::numeric_limits<std::make_signed_t<T>>::max())
                                   : double(std::numeric_limits<U>::max());
        double v = bscale != 0.0 ? std::nearbyint(-bzero / bscale) : 0.0;
        if (!(v >= lo)) v = lo;
        if (v > hi) v = hi;
        return isSigned ? static_cast<T>(static_cast<std::make_signed_t<T>>(v)) : static_cast<T>(static_cast<U>(v));
    }
}

long long ZeroInvalidRow(void* row, int bits, bool isSigned, double bscale, double bzero, const char* nulls,
                         long long n)
{
    switch (bits) {
    case 8: return ZeroInvalid(static_cast<std::uint8_t*>(row), nulls, n, StoredZero<std::uint8_t>(false, bscale, bzero));
    case 16: return ZeroInvalid(static_cast<std::int16_t*>(row), nulls, n, StoredZero<std::int16_t>(isSigned, bscale, bzero));
    case 32: return ZeroInvalid(static_cast<std::int32_t*>(row), nulls, n, StoredZero<std::int32_t>(isSigned, bscale, bzero));
    case -32: return ZeroInvalid(static_cast<float*>(row), nulls, n, StoredZero<float>(true, bscale, bzero));
    case -64: return ZeroInvalid(static_cast<double*>(row), nulls, n, StoredZero<double>(true, bscale, bzero));
    default: return 0;
    }
}

// Flags the samples of an integer row that hold the BLANK value; true when there is one.
int MarkBlank(const void* row, int bits, LONGLONG blank, char* nulls, long long n)
{
    int any = 0;
    for (long long i = 0; i < n; ++i) {
        LONGLONG v = 0;
        switch (bits) {
        case 8: v = static_cast<const std::uint8_t*>(row)[i]; break;
        case 16: v = static_cast<const std::int16_t*>(row)[i]; break;
        default: v = static_cast<const std::int32_t*>(row)[i]; break;
        }
        nulls[i] = v == blank ? 1 : 0;
        any |= nulls[i];
    }
    return any;
}

bool IsExcludedKey(const CString& key)
{
    static const char* const kKeys[] = {"SIMPLE", "BITPIX", "NAXIS", "EXTEND",   "BSCALE",  "BZERO", "BLANK",
                                        "PCOUNT", "GCOUNT", "XTENSION", "END", "CHECKSUM", "DATASUM"};
    for (const char* k : kKeys)
        if (key == k) return true;
    if (key.Left(5) == "NAXIS") {
        const CString rest = key.Mid(5);
        return !rest.IsEmpty() && rest.SpanIncluding("0123456789") == rest;
    }
    return false;
}

// A card as cfitsio will write it, or false when it is not valid FITS.
bool ValidCard(const CString& text, char card[FLEN_CARD])
{
    if (text.GetLength() > 80) return false;
    std::memset(card, ' ', 80);
    card[80] = '\0';
    std::memcpy(card, text.GetString(), static_cast<size_t>(text.GetLength()));
    for (int i = 0; i < 80; ++i)
        if (card[i] < 32 || card[i] > 126) return false;
    char keyword[9] = {};
    std::memcpy(keyword, card, 8);
    for (int i = 7; i >= 0 && keyword[i] == ' '; --i) keyword[i] = '\0';
    int status = 0;
    if (keyword[0] && fftkey(keyword, &status)) return false;
    if (card[8] == '=' && card[9] == ' ') {
        char value[FLEN_VALUE] = {};
        char comment[FLEN_COMMENT] = {};
        if (fits_parse_value(card, value, comment, &status)) return false;
        char type = 0;
        if (value[0] && fits_get_keytype(value, &type, &status)) return false;
    }
    return true;
}

// Text of an invalid card as a comment: printable ASCII, at most 72 characters.
std::string CommentText(const CString& text)
{
    std::string out;
    for (int i = 0; i < text.GetLength() && out.size() < 72; ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        out.push_back(c >= 32 && c <= 126 ? static_cast<char>(c) : '?');
    }
    return out;
}

// A real value card in the fewest digits that read back as the same number (with a point or an exponent,
// so that it reads as a real), the value right-aligned in the fixed format's 20 columns.
void WriteRealCard(fitsfile* f, const char* key, double value, int* status)
{
    char digits[32];
    const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
    std::string text(digits, end);
    for (char& c : text)
        if (c == 'e') c = 'E';
    if (text.find_first_of(".E") == std::string::npos) text += ".0";
    char card[FLEN_CARD];
    std::snprintf(card, sizeof card, "%-8.8s= %20s", key, text.c_str());
    fits_write_record(f, card, status);
}

int WriteCards(fitsfile* f, const CFitsHeader& header)
{
    int status = 0;
    // cfitsio's own two comment lines would pile up with every save of a file that already has them
    while (fits_delete_key(f, "COMMENT", &status) == 0) {
    }
    status = 0;
    for (int i = 0; i < header.GetCount(); ++i) {
        const CString text = header.GetAt(i);
        if (IsExcludedKey(CFitsHeader::CardKey(text))) continue;
        char card[FLEN_CARD];
        if (ValidCard(text, card)) fits_write_record(f, card, &status);
        else fits_write_comment(f, CommentText(text).c_str(), &status);
        if (status) return status;
    }
    return 0;
}

// cfitsio creates its files itself: it will neither open an empty file nor write over one. So the
// temporary's name is reserved for cfitsio to create. The temporary removes whatever is left on failure.
fitsfile* CreateFitsFile(CAtomicFile& temp)
{
    if (!temp.ReserveName()) return nullptr;
    fitsfile* f = nullptr;
    int status = 0;
    if (fits_create_diskfile(&f, temp.Path().c_str(), &status) == 0) return f;
    if (f) {
        int s = 0;
        fits_close_file(f, &s);
    }
    return nullptr;
}

struct FdCloser {
    int fd;
    ~FdCloser() { ::close(fd); }
};

// StoredZero as the bit pattern of a sample of these bits.
std::uint64_t StoredZeroBits(int bits, bool isSigned, double bscale, double bzero)
{
    auto pattern = [](auto v) {
        std::uint64_t out = 0;
        std::memcpy(&out, &v, sizeof(v));
        return out;
    };
    switch (bits) {
    case 8: return pattern(StoredZero<std::uint8_t>(false, bscale, bzero));
    case 16: return pattern(StoredZero<std::int16_t>(isSigned, bscale, bzero));
    case 32: return pattern(StoredZero<std::int32_t>(isSigned, bscale, bzero));
    case -32: return pattern(StoredZero<float>(true, bscale, bzero));
    case -64: return pattern(StoredZero<double>(true, bscale, bzero));
    default: return 0;
    }
}

// Notes, levels and read-with fields of a read image, which then goes to the caller's.
int Finish(CImage* image, CImage& img, const char* path, int saveableFile, int bitpix, int planes,
           int planesInFile, long long invalid)
{
    const CFitsHeader& header = img.GetFitsHeader();
    CFitsHeader& cards = img.GetFitsHeader();
    char note[FLEN_CARD];
    if (invalid > 0) {
        std::snprintf(note, sizeof(note), "COMMENT   %lld undefined samples (NaN/Inf/BLANK) set to 0",
                      invalid);
        cards.Add(note);
    }
    if (planesInFile != planes) {
        std::snprintf(note, sizeof(note), "COMMENT   Only the first of %d planes was read", planesInFile);
        cards.Add(note);
    }

    double dataMin = 0.0;
    double dataMax = 0.0;
    if (header.GetHeaderDouble("DATAMIN", &dataMin) && header.GetHeaderDouble("DATAMAX", &dataMax) &&
        dataMax > dataMin) {
        for (int p = 0; p < planes; ++p) img.SetLevel(p, dataMin, dataMax);
        img.SetOwnLevel(1);
    } else {
        img.SetDefaultLevel();
        img.SetOwnLevel(0);
    }
    img.SetOrgFileName(path);
    img.SetOrgFileFormat("FITS");
    img.SetOrgBitsPixel(bitpix);
    img.SetOrgPlanes(planes);
    img.SetSaveableFormat(1);
    img.SetSaveableFile(saveableFile);
    image->Swap(img);
    return 0;
}


// The samples row by row through cfitsio; 0 or 10.
int WriteRows(fitsfile* raw, CImage* image, int bits, bool shiftUnsigned, CProgressGauge& gauge)
{
    int status = 0;
    const int width = image->GetWidth();
    const int height = image->GetHeight();
    const int planes = image->GetPlanes();
    std::vector<std::int16_t> row16(shiftUnsigned && bits == 16 ? static_cast<size_t>(width) : 0);
    std::vector<std::int32_t> row32(shiftUnsigned && bits == 32 ? static_cast<size_t>(width) : 0);
    for (int p = 0; p < planes; ++p) {
        for (int y = 0; y < height; ++y) {
            gauge.Position(std::int64_t(p) * height + y + 1, std::int64_t(planes) * height);
            void* row = image->GetImageAdr(0, y, p, 0, nullptr);
            if (shiftUnsigned && bits == 16) {
                const auto* u = static_cast<const std::uint16_t*>(row);
                for (int x = 0; x < width; ++x) row16[x] = static_cast<std::int16_t>(int(u[x]) - 32768);
                row = row16.data();
            } else if (shiftUnsigned) {
                const auto* u = static_cast<const std::uint32_t*>(row);
                for (int x = 0; x < width; ++x)
                    row32[x] = static_cast<std::int32_t>(static_cast<std::int64_t>(u[x]) - 2147483648LL);
                row = row32.data();
            }
            long first[3] = {1, y + 1, p + 1};
            if (fits_write_pix(raw, DataType(bits), first, width, row, &status)) return 10;
        }
    }
    return 0;
}

// Sets the NAXISn card of the last axis in the header that starts the file and returns the header's bytes
// (where the data unit starts), or -1.
LONGLONG SetLastAxis(int fd, int naxis, LONGLONG value)
{
    struct stat st;
    if (::fstat(fd, &st) != 0 || st.st_size <= 0 || st.st_size % 2880 != 0) return -1;
    std::string header(static_cast<size_t>(st.st_size), ' ');
    if (::pread(fd, header.data(), header.size(), 0) != static_cast<ssize_t>(header.size())) return -1;
    char key[9];
    std::snprintf(key, sizeof(key), "NAXIS%-3d", naxis);
    for (size_t at = 0; at + 80 <= header.size(); at += 80) {
        if (header.compare(at, 8, "END     ") == 0) break;
        if (header.compare(at, 8, key) != 0 || header.compare(at + 8, 2, "= ") != 0) continue;
        char field[21];
        std::snprintf(field, sizeof(field), "%20lld", static_cast<long long>(value));
        if (::pwrite(fd, field, 20, static_cast<off_t>(at + 10)) != 20) return -1;
        return st.st_size;
    }
    return -1;
}

}  // namespace

namespace {
thread_local long long t_refusedWidth = 0, t_refusedHeight = 0;
}

void CFits::GetRefusedSize(int* width, int* height)
{
    const auto clamp = [](long long v) { return static_cast<int>(std::min<long long>(v, std::numeric_limits<int>::max())); };
    if (width) *width = clamp(t_refusedWidth);
    if (height) *height = clamp(t_refusedHeight);
}

int CFits::Read(CImage* image, const char* path, int signedInts, HWND window, const char* text)
{
    t_refusedWidth = t_refusedHeight = 0;
    if (!image) return 3;
    CFitsRowReader reader;
    if (const int code = reader.Open(path, signedInts)) return code;
    return reader.Read(image, 0, -1, window, text);
}

int CFits::ReadRows(CImage* image, const char* path, int signedInts, int firstRow, int rows, int* fullHeight)
{
    if (firstRow < 0 || rows < 1) return 11;
    if (!image) return 3;
    CFitsRowReader reader;
    if (const int code = reader.Open(path, signedInts)) return code;
    if (fullHeight) *fullHeight = reader.GetHeight();
    return reader.Read(image, firstRow, rows);
}

// What Open finds out once: where the image lies in the file, its layout, header and scaling, and how its
// rows are read (in blocks straight from the file, or through cfitsio).
struct CFitsRowReader::State {
    std::string localPath;  // the image's file name
    int fd = -1;            // kept for block reads
    FitsPtr f;              // kept for cfitsio reads
    bool gzipped = false;
    int bitpix = 0;
    int width = 0;
    int height = 0;
    int planesInFile = 1;
    int planes = 1;
    int storedSigned = 0;
    double bscale = 1.0;
    double bzero = 0.0;
    bool ownNullFlags = false;
    bool hasBlank = false;
    LONGLONG blank = 0;
    bool plainRead = false;
    FitsPlainData plain;    // all but rows and dataStart, which each read sets
    bool riceRead = false;  // RICE tiles decoded here (FitsReadRice)
    FitsRiceTiles rice;
    LONGLONG dataStart = 0;
    int saveableFile = 0;
    CFitsHeader header;

    ~State()
    {
        if (fd >= 0) ::close(fd);
    }
};

CFitsRowReader::CFitsRowReader() = default;
CFitsRowReader::~CFitsRowReader() = default;

void CFitsRowReader::Close()
{
    m_pState.reset();
}

bool CFitsRowReader::HoldsWholeFile() const
{
    return m_pState && m_pState->gzipped;
}

bool CFitsRowReader::ReadsInBlocks() const
{
    return m_pState && (m_pState->plainRead || m_pState->riceRead);
}

int CFitsRowReader::GetWidth() const
{
    return m_pState ? m_pState->width : 0;
}

int CFitsRowReader::GetHeight() const
{
    return m_pState ? m_pState->height : 0;
}

int CFitsRowReader::Open(const char* pathArg, int signedInts)
{
    Close();
    if (!pathArg || !*pathArg) return 3;
    auto s = std::make_unique<State>();
    s->localPath = AfxLocalPath(pathArg);
    const char* path = s->localPath.c_str();
    struct stat st;
    if (::stat(path, &st) != 0 || !S_ISREG(st.st_mode) || ::access(path, R_OK) != 0) return 3;

    s->fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (s->fd < 0) return 3;
    const LONGLONG fileSize = FitsBytesSize(s->fd, st.st_size, &s->gzipped);
    if (fileSize < 0) return 5;
    fitsfile* raw = nullptr;
    int status = 0;
    if (fits_open_diskfile(&raw, path, READONLY, &status)) {
        if (raw) FitsCloser()(raw);
        return status == FILE_NOT_OPENED ? 3 : ReadErrorCode(status);
    }
    s->f.reset(raw);
    fitsfile* f = raw;
    int moved = 0;
    {
        FileBytes bytes(s->fd, s->gzipped);
        moved = MoveToImage(f, bytes);
    }
    if (moved) return moved;

    int bitpix = 0;
    int naxis = 0;
    LONGLONG naxes[3] = {0, 0, 0};
    if (fits_get_img_paramll(f, 3, &bitpix, &naxis, naxes, &status)) return ReadErrorCode(status);
    if (naxis < 2 || naxis > 3 || !DataType(bitpix)) return 11;
    for (int i = 0; i < naxis; ++i)
        if (naxes[i] < 1) return 11;
    for (int i = 0; i < naxis; ++i)
        if (naxes[i] > kMaxAxis) {
            // An image larger than an image can be here: out of memory, for the size it claims.
            t_refusedWidth = naxes[0];
            t_refusedHeight = naxes[1];
            return 6;
        }
    const int width = static_cast<int>(naxes[0]);
    const int height = static_cast<int>(naxes[1]);
    const int planesInFile = naxis == 3 ? static_cast<int>(naxes[2]) : 1;
    const int planes = planesInFile == 3 ? 3 : 1;
    const int bytes = (bitpix < 0 ? -bitpix : bitpix) / 8;

    // The data must be in the file before any memory is taken for it.
    const int compressed = fits_is_compressed_image(f, &status);
    status = 0;
    LONGLONG dataStart = 0;
    LONGLONG dataEnd = 0;
    if (!compressed) {
        LONGLONG headStart = 0;
        if (fits_get_hduaddrll(f, &headStart, &dataStart, &dataEnd, &status)) return ReadErrorCode(status);
        const LONGLONG needed = dataStart + LONGLONG(width) * height * planes * bytes;
        if (fileSize < needed) return 5;
    } else {
        // RICE tiles of the usual layout are checked as they are decoded; cfitsio's path is checked first
        const LONGLONG imageBytes = LONGLONG(width) * height * planes * bytes;
        s->riceRead = !s->gzipped && FitsBlockIo() && imageBytes <= CompressedLimit(fileSize) &&
                      RiceLayout(f, s->fd, bitpix, naxis, naxes, fileSize, &s->rice);
        if (!s->riceRead && (!CompressedSizesSound(f, fileSize, imageBytes, naxis, naxes) ||
                             !TilesSound(f, bitpix, naxis, naxes)))
            return 5;
    }

    if (const int code = ReadCards(f, &s->header)) return code;
    double bscale = 1.0;
    double bzero = 0.0;
    if (!s->header.GetHeaderDouble("BSCALE", &bscale)) bscale = 1.0;
    if (!s->header.GetHeaderDouble("BZERO", &bzero)) bzero = 0.0;
    // A file that already follows the unsigned convention reads the same either way (else BZERO would be
    // added to a bit pattern that is already unsigned).
    const bool unsignedConvention =
        bscale == 1.0 && ((bitpix == 16 && bzero == 32768.0) || (bitpix == 32 && bzero == 2147483648.0));
    const int storedSigned = bitpix == 8 ? 0 : (bitpix < 0 || signedInts || unsignedConvention) ? 1 : 0;

    // Stored values as they are; BSCALE and BZERO stay with the image.
    if (fits_set_bscale(f, 1.0, 0.0, &status)) return ReadErrorCode(status);
    // cfitsio (4.2) crashes when it is asked for the null flags of a tile-compressed image whose tiles span
    // several rows (it copies them from its tile cache, which has none). Such images are read without
    // them: undefined samples of a float image come back as NaN, and the BLANK samples of an integer one
    // are found here.
    s->ownNullFlags = compressed != 0;
    if (s->ownNullFlags && bitpix > 0) {
        s->hasBlank = ReadIntegerKey(f, "ZBLANK", &s->blank, &status) == 0;
        status = 0;
        if (!s->hasBlank) s->hasBlank = ReadIntegerKey(f, "BLANK", &s->blank, &status) == 0;
        status = 0;
    }
    // A plain data unit of the file as it is, with a BLANK cfitsio takes as we do, is read in blocks.
    // cfitsio reads whole 2880-byte records, and its data unit is the image's samples and no more.
    const auto records = [](LONGLONG n) { return (n + 2879) / 2880 * 2880; };
    const LONGLONG readBytes = LONGLONG(width) * height * planes * bytes;
    const LONGLONG unitBytes = LONGLONG(width) * height * planesInFile * bytes;
    bool plainRead = !compressed && !s->gzipped && FitsBlockIo() && dataEnd == dataStart + records(unitBytes) &&
                     fileSize >= records(dataStart + readBytes);
    if (plainRead && bitpix > 0) {
        s->plain.hasBlank = ReadIntegerKey(f, "BLANK", &s->plain.blank, &status) == 0;
        plainRead = (s->plain.hasBlank || status == KEY_NO_EXIST) &&
                    s->plain.blank != 1234554321;  // cfitsio's own mark for "no BLANK"
        status = 0;
    }
    s->plainRead = plainRead;
    if (s->riceRead) {
        s->rice.hasBlank = s->hasBlank;
        s->rice.blank = s->blank;
        s->rice.zeroBits = StoredZeroBits(bitpix, storedSigned, bscale, bzero);
        s->f.reset();  // tiles are read from the descriptor alone
    } else if (plainRead) {
        s->plain.fd = s->fd;
        s->plain.bitpix = bitpix;
        s->plain.rowSamples = width;
        s->plain.zeroBits = StoredZeroBits(bitpix, storedSigned, bscale, bzero);
        s->f.reset();  // blocks are read from the descriptor alone
    } else {
        ::close(s->fd);  // cfitsio has its own
        s->fd = -1;
    }
    s->bitpix = bitpix;
    s->width = width;
    s->height = height;
    s->planesInFile = planesInFile;
    s->planes = planes;
    s->storedSigned = storedSigned;
    s->bscale = bscale;
    s->bzero = bzero;
    s->dataStart = dataStart;
    s->saveableFile = AfxIsFileWritable(s->localPath);
    m_pState = std::move(s);
    return 0;
}

int CFitsRowReader::Read(CImage* image, int firstRow, int rowCount, HWND window, const char* text)
{
    if (!m_pState) return 3;
    if (!image) return 3;
    State& s = *m_pState;
    // The rows read: all, or the range asked for, which must lie inside the image.
    const int top = rowCount < 0 ? 0 : firstRow;
    const int rows = rowCount < 0 ? s.height : rowCount;
    if (top < 0 || rows < 1 || top + static_cast<LONGLONG>(rows) > s.height) return 11;
    const int width = s.width;
    const int bitpix = s.bitpix;
    const int planes = s.planes;
    const int bytes = (bitpix < 0 ? -bitpix : bitpix) / 8;

    CImage img;
    img.GetFitsHeader() = s.header;
    img.SetBitsPixel(bitpix);
    img.SetSigned(s.storedSigned);
    img.SetWidth(width);
    img.SetHeight(rows);
    img.SetPlanes(planes);
    img.SetBscale(s.bscale);
    img.SetBzero(s.bzero);

    // the block reader writes every sample, so its store is not zero-filled first
    if (!(s.plainRead || s.riceRead ? img.AllocImageToFill() : img.AllocImage(nullptr, nullptr))) {
        t_refusedWidth = width;
        t_refusedHeight = rows;
        return 6;
    }
    long long invalid = 0;
    CProgressGauge gauge(window, text);
    if (s.plainRead) {
        FitsPlainData plain = s.plain;
        std::int64_t undefined = 0;
        if (rows == s.height) {
            // the planes follow one another in the file as in the store: one run
            plain.dataStart = s.dataStart;
            plain.rows = std::int64_t(s.height) * planes;
            undefined = FitsReadPlain(plain, img.GetImageAdr(0, 0, 0, 2, nullptr), &gauge);
        } else {
            plain.rows = rows;
            for (int p = 0; p < planes && undefined >= 0; ++p) {
                plain.dataStart = s.dataStart + (LONGLONG(p) * s.height + top) * width * bytes;
                const std::int64_t n = FitsReadPlain(plain, img.GetImageAdr(0, 0, p, 2, nullptr), &gauge);
                undefined = n < 0 ? n : undefined + n;
            }
        }
        if (undefined < 0) return 5;
        invalid = undefined;
    } else if (s.riceRead) {
        const std::int64_t undefined = FitsReadRice(s.rice, planes, top, rows, img.GetImageAdr(0, 0, 0, 2, nullptr), &gauge);
        if (undefined < 0) return 5;
        invalid = undefined;
    } else {
        fitsfile* f = s.f.get();
        int status = 0;
        float nanFloat = std::numeric_limits<float>::quiet_NaN();
        double nanDouble = std::numeric_limits<double>::quiet_NaN();
        void* nulval = nullptr;
        if (bitpix == -32) nulval = &nanFloat;
        if (bitpix == -64) nulval = &nanDouble;
        std::vector<char> nulls(static_cast<size_t>(width));
        for (int p = 0; p < planes; ++p) {
            for (int y = 0; y < rows; ++y) {
                gauge.Position(std::int64_t(p) * rows + y + 1, std::int64_t(planes) * rows);
                long first[3] = {1, top + y + 1, p + 1};
                void* row = img.GetImageAdr(0, y, p, 2, nullptr);
                int anyNull = 0;
                if (s.ownNullFlags) {
                    if (fits_read_pix(f, DataType(bitpix), first, width, nulval, row, &anyNull, &status))
                        return ReadErrorCode(status);
                    anyNull = s.hasBlank ? MarkBlank(row, bitpix, s.blank, nulls.data(), width) : anyNull;
                } else if (fits_read_pixnull(f, DataType(bitpix), first, width, row, nulls.data(), &anyNull,
                                             &status)) {
                    return ReadErrorCode(status);
                }
                if (anyNull || bitpix < 0)
                    invalid += ZeroInvalidRow(row, bitpix, s.storedSigned, s.bscale, s.bzero, nulls.data(), width);
            }
        }
    }
    return Finish(image, img, s.localPath.c_str(), s.saveableFile, bitpix, planes, s.planesInFile, invalid);
}

int CFits::Write(CImage* image, const char* pathArg, HWND window, const char* text)
{
    if (!image || !pathArg || !*pathArg) return 2;
    const std::string localPath = AfxLocalPath(pathArg);
    const char* path = localPath.c_str();
    const int bits = image->GetBitsPixel();
    const int planes = image->GetPlanes();
    const CVmImage* store = image->GetVmImage();
    if (!DataType(bits) || planes < 1 || planes > CImage::kMaxPlanes || !store) return 11;
    const int width = image->GetWidth();
    const int height = image->GetHeight();
    if (store->GetWidth() != width || store->GetHeight() != height || store->GetPlanes() != planes ||
        store->GetBytesPerSample() != image->GetBytesPixel())
        return 11;

    CAtomicFile temp(localPath);
    fitsfile* raw = CreateFitsFile(temp);
    if (!raw) return 2;
    int status = 0;
    auto fail = [&](fitsfile* f) {
        int s = 0;
        fits_close_file(f, &s);  // the temporary then removes itself
        return 10;
    };

    LONGLONG naxes[3] = {width, height, planes};
    const int naxis = planes > 1 ? 3 : 2;
    // The data unit may be written here in blocks: cfitsio then writes the header of an image with no
    // samples (it would write zeros over the whole data unit first), and the last axis is set after.
    const bool blockWrite = FitsBlockIo();
    if (blockWrite) naxes[naxis - 1] = 0;
    if (fits_create_imgll(raw, bits, naxis, naxes, &status)) return fail(raw);

    // Unsigned integers are stored signed, shifted by 2^(n-1) and carried back by BZERO.
    const bool shiftUnsigned = (bits == 16 || bits == 32) && !image->GetSigned();
    const double shift = bits == 16 ? 32768.0 : 2147483648.0;
    const double bscale = image->GetBscale();
    const double bzero = image->GetBzero() + (shiftUnsigned ? shift * bscale : 0.0);
    if (bscale != 1.0) WriteRealCard(raw, "BSCALE", bscale, &status);
    if (bzero != 0.0) WriteRealCard(raw, "BZERO", bzero, &status);
    if (status || WriteCards(raw, image->GetFitsHeader())) return fail(raw);
    // Stored values go out as they are.
    if (fits_set_hdustruc(raw, &status) || fits_set_bscale(raw, 1.0, 0.0, &status)) return fail(raw);

    CProgressGauge gauge(window, text);
    if (blockWrite) {
        if (fits_close_file(raw, &status)) return 10;
        const int fd = ::open(temp.Path().c_str(), O_RDWR | O_CLOEXEC);
        if (fd < 0) return 10;
        const FdCloser closer{fd};
        const LONGLONG axis = naxis == 3 ? planes : height;
        const LONGLONG headerBytes = SetLastAxis(fd, naxis, axis);
        if (headerBytes <= 0 ||
            !FitsWritePlain(fd, headerBytes, bits, shiftUnsigned, image->GetImageAdr(0, 0, 0, 0, nullptr), width,
                            std::int64_t(height) * planes, &gauge))
            return 10;
    } else {
        if (WriteRows(raw, image, bits, shiftUnsigned, gauge)) return fail(raw);
        if (fits_close_file(raw, &status)) return 10;
    }

    // A replaced file keeps its owner and permissions (the commit gives them).
    if (!temp.Commit()) return 10;
    image->SetOrgFileName(path);
    image->SetOrgFileFormat("FITS");
    image->SetOrgBitsPixel(bits);
    image->SetOrgPlanes(planes);
    return 0;
}
