#include "Tiff.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <tiffio.h>
#include <unistd.h>

#include <cerrno>

#include <algorithm>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "AtomicFile.h"
#include "BlockFile.h"
#include "ImageFileReader.h"
#include "ProgressGauge.h"
#include "RowClones.h"

namespace {

constexpr int kMaxSide = 65535;
constexpr int kMaxSamples = 64;  // samples per pixel; more is no image this program shows
// Largest block libtiff may ask for at once (a strip or tile buffer); larger strips are refused.
constexpr tmsize_t kMaxSingleAlloc = tmsize_t(512) << 20;

// libtiff reports through these per-handle handlers: nothing is printed, the first message is kept.
int OnTiffError(TIFF*, void* user, const char*, const char* fmt, va_list ap)
{
    auto* message = static_cast<std::string*>(user);
    if (message && message->empty()) {
        char buffer[256];
        std::vsnprintf(buffer, sizeof buffer, fmt, ap);
        *message = buffer;
        if (message->empty()) *message = "error";
    }
    return 1;
}

int OnTiffWarning(TIFF*, void*, const char*, const char*, va_list)
{
    return 1;
}

// Opens through libtiff's own file access, or through the one of ClientFile below when client is given.
struct ClientFile;
TIFF* OpenTiff(const std::string& path, const char* mode, std::string* errors, ClientFile* client = nullptr);

// The file access of the block writer over a descriptor open for writing: libtiff lays out the file and
// writes its header and directory, while the strips it is handed as `skip` only take their room in the file
// (their bytes are written in blocks afterwards). The position and the end are kept here, so a skipped strip
// costs no call to the system; the file reaches its end when the strips are written (or Extend makes it).
struct ClientFile {
    int fd = -1;
    const void* skip = nullptr;
    std::uint64_t at = 0;   // where the next write goes
    std::uint64_t end = 0;  // the end of everything written or skipped

    // Makes the file as long as its end. False when it cannot be.
    bool Extend() const
    {
        struct stat st {};
        if (::fstat(fd, &st) != 0) return false;
        return static_cast<std::uint64_t>(st.st_size) >= end || ::ftruncate(fd, static_cast<off_t>(end)) == 0;
    }

    static tmsize_t Read(thandle_t, void*, tmsize_t) { return 0; }
    static tmsize_t Write(thandle_t h, void* data, tmsize_t size)
    {
        auto* f = static_cast<ClientFile*>(h);
        if (size < 0) return 0;
        if (data != f->skip && !PwriteFully(f->fd, data, size, static_cast<std::int64_t>(f->at))) return 0;
        f->at += static_cast<std::uint64_t>(size);
        f->end = std::max(f->end, f->at);
        return size;
    }
    static toff_t Seek(thandle_t h, toff_t offset, int whence)
    {
        auto* f = static_cast<ClientFile*>(h);
        if (whence != SEEK_SET && whence != SEEK_CUR && whence != SEEK_END) return static_cast<toff_t>(-1);
        const std::uint64_t base = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? f->at : f->end;
        const std::uint64_t to = base + offset;  // offset may be negative in two's complement
        if (to > static_cast<std::uint64_t>(std::numeric_limits<off_t>::max())) return static_cast<toff_t>(-1);
        f->at = to;
        return static_cast<toff_t>(to);
    }
    static int Close(thandle_t) { return 0; }
    static toff_t Size(thandle_t h) { return static_cast<ClientFile*>(h)->end; }
    static int Map(thandle_t, void**, toff_t*) { return 0; }
    static void Unmap(thandle_t, void*, toff_t) {}
};

TIFF* OpenTiff(const std::string& path, const char* mode, std::string* errors, ClientFile* client)
{
    TIFFOpenOptions* options = TIFFOpenOptionsAlloc();
    if (!options) return nullptr;
    TIFFOpenOptionsSetMaxSingleMemAlloc(options, kMaxSingleAlloc);
    TIFFOpenOptionsSetErrorHandlerExtR(options, OnTiffError, errors);
    TIFFOpenOptionsSetWarningHandlerExtR(options, OnTiffWarning, nullptr);
    TIFF* tif = client ? TIFFClientOpenExt(path.c_str(), mode, client, ClientFile::Read, ClientFile::Write,
                                           ClientFile::Seek, ClientFile::Close, ClientFile::Size, ClientFile::Map,
                                           ClientFile::Unmap, options)
                       : TIFFOpenExt(path.c_str(), mode, options);
    TIFFOpenOptionsFree(options);
    return tif;
}

struct TiffCloser {
    void operator()(TIFF* tif) const
    {
        if (tif) TIFFClose(tif);
    }
};
using TiffHandle = std::unique_ptr<TIFF, TiffCloser>;

// What the reader needs to know about the first directory.
struct Layout {
    std::uint32_t width = 0, height = 0;
    std::uint16_t spp = 1, bps = 1, format = SAMPLEFORMAT_UINT, photometric = PHOTOMETRIC_MINISBLACK;
    std::uint16_t planar = PLANARCONFIG_CONTIG, compression = COMPRESSION_NONE;
    bool tiled = false;
    std::uint32_t tileWidth = 0, tileLength = 0;
    int planes = 1;        // planes of the image
    int bits = 8;          // bits of the image (BITPIX form)
    int isSigned = 0;
    bool palette = false;  // index samples looked up in the colour map
    bool invert = false;   // MinIsWhite integers
};

// Rows decoded into the image: one row of one file sample (separate planes) or of all samples (contig).
class CRowSink {
public:
    CRowSink(CImage* image, const Layout& layout, const std::uint16_t* map[3], bool greyMap)
        : m_image(image), m_l(layout), m_greyMap(greyMap)
    {
        for (int i = 0; i < 3; ++i) m_map[i] = map[i];
        m_shift8 = false;
    }
    void SetMapIs8Bit(bool is8) { m_shift8 = !is8; }

    // raw: one decoded row holding `samples` interleaved samples per pixel, starting at file sample
    // `first`.
    void Row(const BYTE* raw, std::uint32_t y, int first, int samples)
    {
        const int width = static_cast<int>(m_l.width);
        for (int s = 0; s < samples; ++s) {
            const int fileSample = first + s;
            if (m_l.palette) {
                if (fileSample != 0) continue;
                for (int p = 0; p < m_image->GetPlanes(); ++p) {
                    auto* dst = static_cast<BYTE*>(m_image->GetImageAdr(0, static_cast<int>(y), p));
                    const int component = m_greyMap ? 0 : p;
                    for (int x = 0; x < width; ++x) {
                        const std::uint32_t index = Sample(raw, x, s, samples);
                        const std::uint16_t v = m_map[component][index];
                        dst[x] = static_cast<BYTE>(m_shift8 ? v >> 8 : v);
                    }
                }
                continue;
            }
            if (fileSample >= m_l.planes) continue;
            BYTE* dst = static_cast<BYTE*>(m_image->GetImageAdr(0, static_cast<int>(y), fileSample));
            StoreSamples(raw, dst, s, samples, width);
        }
    }

private:
    // Integer sample x of a packed row (bits below 8 are packed most significant first).
    std::uint32_t Sample(const BYTE* raw, int x, int s, int samples) const
    {
        const std::int64_t index = static_cast<std::int64_t>(x) * samples + s;
        switch (m_l.bps) {
        case 1: return (raw[index >> 3] >> (7 - (index & 7))) & 1u;
        case 2: return (raw[index >> 2] >> (6 - 2 * (index & 3))) & 3u;
        case 4: return (raw[index >> 1] >> (4 - 4 * (index & 1))) & 15u;
        case 8: return raw[index];
        case 16: {
            std::uint16_t v;
            std::memcpy(&v, raw + index * 2, 2);
            return v;
        }
        default: return 0;
        }
    }

    void StoreSamples(const BYTE* raw, BYTE* dst, int s, int samples, int width) const
    {
        const int bytes = m_l.bps / 8;
        if (m_l.bps < 8) {
            const std::uint32_t top = (1u << m_l.bps) - 1;
            for (int x = 0; x < width; ++x) {
                std::uint32_t v = Sample(raw, x, s, samples) * 255 / top;
                dst[x] = static_cast<BYTE>(m_l.invert ? 255 - v : v);
            }
            return;
        }
        if (m_l.bps == 8 && m_l.format == SAMPLEFORMAT_INT) {  // signed bytes widen to signed 16 bits
            auto* out = reinterpret_cast<std::int16_t*>(dst);
            for (int x = 0; x < width; ++x) out[x] = static_cast<std::int8_t>(raw[x * samples + s]);
            return;
        }
        for (int x = 0; x < width; ++x)
            std::memcpy(dst + static_cast<std::size_t>(x) * bytes,
                        raw + (static_cast<std::size_t>(x) * samples + s) * bytes, bytes);
        if (!m_l.invert) return;
        if (m_l.bps == 8) {
            for (int x = 0; x < width; ++x) dst[x] = static_cast<BYTE>(255 - dst[x]);
        } else if (m_l.bps == 16) {
            auto* out = reinterpret_cast<std::uint16_t*>(dst);
            for (int x = 0; x < width; ++x) out[x] = static_cast<std::uint16_t>(65535 - out[x]);
        } else if (m_l.bps == 32) {
            auto* out = reinterpret_cast<std::uint32_t*>(dst);
            for (int x = 0; x < width; ++x) out[x] = 0xFFFFFFFFu - out[x];
        }
    }

    CImage* m_image;
    const Layout& m_l;
    const std::uint16_t* m_map[3];
    bool m_greyMap;
    bool m_shift8;
};

// Fills layout from the directory; 0 or the code that refuses the file.
int ReadLayout(TIFF* tif, Layout* l)
{
    if (!TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &l->width) || !TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &l->height))
        return 5;
    TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLESPERPIXEL, &l->spp);
    TIFFGetFieldDefaulted(tif, TIFFTAG_BITSPERSAMPLE, &l->bps);
    TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLEFORMAT, &l->format);
    TIFFGetFieldDefaulted(tif, TIFFTAG_PLANARCONFIG, &l->planar);
    TIFFGetFieldDefaulted(tif, TIFFTAG_COMPRESSION, &l->compression);
    if (!TIFFGetField(tif, TIFFTAG_PHOTOMETRIC, &l->photometric))
        l->photometric = l->spp >= 3 ? PHOTOMETRIC_RGB : PHOTOMETRIC_MINISBLACK;
    l->tiled = TIFFIsTiled(tif) != 0;
    if (l->tiled) {
        if (!TIFFGetField(tif, TIFFTAG_TILEWIDTH, &l->tileWidth) ||
            !TIFFGetField(tif, TIFFTAG_TILELENGTH, &l->tileLength) || l->tileWidth == 0 || l->tileLength == 0)
            return 5;
    }
    if (l->width == 0 || l->height == 0 || l->spp == 0) return 5;
    if (l->width > kMaxSide || l->height > kMaxSide || l->spp > kMaxSamples) return 11;
    if (l->tiled && (l->tileWidth > kMaxSide + 1 || l->tileLength > kMaxSide + 1)) return 11;

    switch (l->photometric) {
    case PHOTOMETRIC_MINISBLACK: l->planes = 1; break;
    case PHOTOMETRIC_MINISWHITE: l->planes = 1; l->invert = true; break;
    case PHOTOMETRIC_RGB:
        if (l->spp < 3) return 11;
        l->planes = 3;
        break;
    case PHOTOMETRIC_PALETTE:
        if (l->format != SAMPLEFORMAT_UINT ||
            (l->bps != 1 && l->bps != 2 && l->bps != 4 && l->bps != 8 && l->bps != 16))
            return 11;
        l->palette = true;
        l->planes = 3;
        l->bits = 8;
        return 0;
    default: return 11;
    }

    const bool isUint = l->format == SAMPLEFORMAT_UINT || l->format == SAMPLEFORMAT_VOID;
    if (isUint && (l->bps == 1 || l->bps == 2 || l->bps == 4 || l->bps == 8)) {
        l->bits = 8;
    } else if (l->format == SAMPLEFORMAT_INT && l->bps == 8) {
        l->bits = 16;
        l->isSigned = 1;
        l->invert = false;
    } else if ((isUint || l->format == SAMPLEFORMAT_INT) && (l->bps == 16 || l->bps == 32)) {
        l->bits = l->bps;
        l->isSigned = l->format == SAMPLEFORMAT_INT ? 1 : 0;
        if (l->isSigned) l->invert = false;
    } else if (l->format == SAMPLEFORMAT_IEEEFP && (l->bps == 32 || l->bps == 64)) {
        l->bits = -l->bps;
        l->invert = false;
    } else {
        return 11;
    }
    return 0;
}

// A header that promises far more pixels than the file could hold (even at the best compression ratio
// of its codec) is refused before anything is allocated for it.
bool PlausibleSize(const Layout& l, std::int64_t fileSize)
{
    const std::int64_t bytes = (static_cast<std::int64_t>(l.width) * l.spp * l.bps + 7) / 8 * l.height;
    std::int64_t ratio = 4096;
    if (l.compression == COMPRESSION_NONE) ratio = 1;
    else if (l.compression == COMPRESSION_PACKBITS) ratio = 64;
    return bytes <= fileSize * ratio + 65536;
}

// Every strip or tile the directory points at must lie inside the file (a truncated file is damaged,
// not undecodable).
bool ChunksInsideFile(TIFF* tif, std::int64_t fileSize)
{
    const bool tiled = TIFFIsTiled(tif) != 0;
    const std::uint32_t count = tiled ? TIFFNumberOfTiles(tif) : TIFFNumberOfStrips(tif);
    // Each chunk needs an offset entry in the file, so a count beyond the file size is a lie.
    if (count == 0 || count > fileSize / 4) return false;
    for (std::uint32_t i = 0; i < count; ++i) {
        int error = 0;
        const std::uint64_t offset = TIFFGetStrileOffsetWithErr(tif, i, &error);
        if (error) return false;
        const std::uint64_t bytes = TIFFGetStrileByteCountWithErr(tif, i, &error);
        if (error) return false;
        if (bytes > static_cast<std::uint64_t>(fileSize) || offset > static_cast<std::uint64_t>(fileSize) - bytes)
            return false;
    }
    return true;
}

int ReadStrips(TIFF* tif, const Layout& l, CRowSink& sink, CProgressGauge& gauge)
{
    const tmsize_t lineSize = TIFFScanlineSize(tif);
    if (lineSize <= 0) return 5;
    if (lineSize > kMaxSingleAlloc) return 11;
    std::vector<BYTE> line;
    try {
        line.resize(static_cast<std::size_t>(lineSize));
    } catch (const std::bad_alloc&) {
        return 6;
    }
    const bool separate = l.planar == PLANARCONFIG_SEPARATE && l.spp > 1;
    const int passes = separate ? (l.palette ? 1 : std::min<int>(l.spp, l.planes)) : 1;
    const std::int64_t total = static_cast<std::int64_t>(passes) * l.height;
    for (int s = 0; s < passes; ++s) {
        for (std::uint32_t y = 0; y < l.height; ++y) {
            if (TIFFReadScanline(tif, line.data(), y, static_cast<std::uint16_t>(s)) < 0) return 9;
            if (separate) sink.Row(line.data(), y, s, 1);
            else sink.Row(line.data(), y, 0, l.spp);
            gauge.Position(static_cast<std::int64_t>(s) * l.height + y + 1, total);
        }
    }
    return 0;
}

int ReadTiles(TIFF* tif, const Layout& l, CRowSink& sink, CProgressGauge& gauge)
{
    const bool separate = l.planar == PLANARCONFIG_SEPARATE && l.spp > 1;
    const int perPixel = separate ? 1 : l.spp;
    const tmsize_t tileSize = TIFFTileSize(tif);
    const tmsize_t tileRow = TIFFTileRowSize(tif);
    if (tileSize <= 0 || tileRow <= 0) return 5;
    if (tileSize > kMaxSingleAlloc) return 11;
    if ((static_cast<std::int64_t>(l.tileWidth) * perPixel * l.bps) % 8 != 0) return 11;
    const std::uint32_t across = (l.width + l.tileWidth - 1) / l.tileWidth;
    // One band of tile rows across the whole width, so whole image rows can be handed on.
    const std::int64_t bandRow = (static_cast<std::int64_t>(across) * l.tileWidth * perPixel * l.bps + 7) / 8;
    if (static_cast<std::int64_t>(l.tileLength) * bandRow > kMaxSingleAlloc) return 11;
    std::vector<BYTE> tile, band;
    try {
        tile.resize(static_cast<std::size_t>(tileSize));
        band.resize(static_cast<std::size_t>(bandRow * l.tileLength));
    } catch (const std::bad_alloc&) {
        return 6;
    }
    const int passes = separate ? (l.palette ? 1 : std::min<int>(l.spp, l.planes)) : 1;
    const std::int64_t total = static_cast<std::int64_t>(passes) * l.height;
    for (int s = 0; s < passes; ++s) {
        for (std::uint32_t ty = 0; ty < l.height; ty += l.tileLength) {
            for (std::uint32_t tx = 0; tx < across; ++tx) {
                if (TIFFReadTile(tif, tile.data(), tx * l.tileWidth, ty, 0, static_cast<std::uint16_t>(s)) < 0)
                    return 9;
                for (std::uint32_t r = 0; r < l.tileLength; ++r)
                    std::memcpy(band.data() + r * bandRow + tx * static_cast<std::size_t>(tileRow),
                                tile.data() + r * static_cast<std::size_t>(tileRow), static_cast<std::size_t>(tileRow));
            }
            for (std::uint32_t r = 0; r < l.tileLength && ty + r < l.height; ++r) {
                sink.Row(band.data() + r * bandRow, ty + r, separate ? s : 0, perPixel);
                gauge.Position(static_cast<std::int64_t>(s) * l.height + ty + r + 1, total);
            }
        }
    }
    return 0;
}

// Plain rows of a file as they lie in it: one block of contiguous strips of whole rows.
struct PlainRows {
    CImage* image;
    int width;
    int planes;      // samples per pixel, each a plane
    int bytes;       // per sample
    bool swap;       // the file's byte order is not this machine's
};

template <typename U>
inline U SwapBytes(U v)
{
    if constexpr (sizeof(U) == 1) return v;
    else if constexpr (sizeof(U) == 2) return static_cast<U>(__builtin_bswap16(v));
    else if constexpr (sizeof(U) == 4) return static_cast<U>(__builtin_bswap32(v));
    else return static_cast<U>(__builtin_bswap64(v));
}

// Interleaved samples of n pixels into the planes (byte order turned when asked); one plane is turned
// in place.
template <typename U>
SKYDECK_ROW_CLONES void SplitSamples(const U* in, int planes, std::int64_t n, bool swap, U* out0, U* out1, U* out2)
{
    if (planes == 1) {
        for (std::int64_t i = 0; i < n; ++i) out0[i] = swap ? SwapBytes(in[i]) : in[i];
        return;
    }
    for (std::int64_t i = 0; i < n; ++i) {
        out0[i] = swap ? SwapBytes(in[3 * i]) : in[3 * i];
        out1[i] = swap ? SwapBytes(in[3 * i + 1]) : in[3 * i + 1];
        out2[i] = swap ? SwapBytes(in[3 * i + 2]) : in[3 * i + 2];
    }
}

template <typename U>
void PlaceRows(const PlainRows& c, std::int64_t firstRow, std::int64_t rows, const char* bytes)
{
    const std::int64_t n = rows * c.width;
    U* out[3] = {};
    for (int p = 0; p < c.planes; ++p) out[p] = static_cast<U*>(c.image->GetImageAdr(0, static_cast<int>(firstRow), p));
    SplitSamples(reinterpret_cast<const U*>(bytes), c.planes, n, c.swap, out[0], out[1], out[2]);
}

void PlacePlainRows(void* context, std::int64_t firstRow, std::int64_t rows, char* bytes)
{
    const auto& c = *static_cast<const PlainRows*>(context);
    if (c.planes == 1 && !c.swap) return;  // read in place
    switch (c.bytes) {
    case 1: PlaceRows<std::uint8_t>(c, firstRow, rows, bytes); break;
    case 2: PlaceRows<std::uint16_t>(c, firstRow, rows, bytes); break;
    case 4: PlaceRows<std::uint32_t>(c, firstRow, rows, bytes); break;
    default: PlaceRows<std::uint64_t>(c, firstRow, rows, bytes); break;
    }
}

// Where the rows of an uncompressed, striped file of whole-byte samples, one plane per sample, lie as
// one block, as libtiff would hand them over unchanged but for their byte order; -1 for any other file.
std::int64_t PlainBlockAt(TIFF* tif, const Layout& l, std::int64_t fileSize)
{
    if (l.tiled || l.compression != COMPRESSION_NONE || l.palette || l.invert || l.spp != l.planes) return -1;
    if (l.bps != 8 && l.bps != 16 && l.bps != 32 && l.bps != 64) return -1;
    if (l.bps == 8 && l.format == SAMPLEFORMAT_INT) return -1;  // widened to 16 bits
    if (l.spp > 1 && l.planar != PLANARCONFIG_CONTIG) return -1;
    std::uint16_t fillOrder = FILLORDER_MSB2LSB;
    TIFFGetFieldDefaulted(tif, TIFFTAG_FILLORDER, &fillOrder);
    if (fillOrder != FILLORDER_MSB2LSB) return -1;
    std::uint32_t rowsPerStrip = 0;
    TIFFGetFieldDefaulted(tif, TIFFTAG_ROWSPERSTRIP, &rowsPerStrip);
    if (rowsPerStrip == 0) return -1;
    const std::int64_t lineBytes = static_cast<std::int64_t>(l.width) * l.spp * (l.bps / 8);
    if (TIFFScanlineSize64(tif) != static_cast<std::uint64_t>(lineBytes)) return -1;
    const std::uint32_t strips = TIFFNumberOfStrips(tif);
    const std::uint64_t expected = (static_cast<std::uint64_t>(l.height) + rowsPerStrip - 1) / rowsPerStrip;
    if (strips != expected) return -1;
    std::int64_t start = -1;
    std::int64_t next = 0;
    for (std::uint32_t i = 0; i < strips; ++i) {
        int error = 0;
        const std::uint64_t offset = TIFFGetStrileOffsetWithErr(tif, i, &error);
        if (error) return -1;
        const std::uint64_t count = TIFFGetStrileByteCountWithErr(tif, i, &error);
        if (error) return -1;
        const std::int64_t rows = std::min<std::int64_t>(rowsPerStrip, std::int64_t(l.height) - std::int64_t(i) * rowsPerStrip);
        if (count < static_cast<std::uint64_t>(rows * lineBytes)) return -1;
        if (i == 0) start = static_cast<std::int64_t>(offset);
        else if (static_cast<std::int64_t>(offset) != next) return -1;
        next = static_cast<std::int64_t>(offset) + rows * lineBytes;
    }
    return next <= fileSize ? start : -1;
}

int ReadImage(CImage* image, const std::string& path, HWND window, const char* text)
{
    std::int64_t fileSize = 0;
    if (!IsRegularFile(path, &fileSize)) return 3;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return 3;
    ::close(fd);

    std::string errors;
    TiffHandle tif(OpenTiff(path, "rm", &errors));  // "m": no memory mapping, a file shrinking under us is an error
    if (!tif) return fileSize < 8 ? 5 : 9;

    Layout l;
    if (const int code = ReadLayout(tif.get(), &l)) return code;
    if (!PlausibleSize(l, fileSize) || !ChunksInsideFile(tif.get(), fileSize)) return 5;

    // The colour map: three arrays of 2^bps entries.
    const std::uint16_t* map[3] = {nullptr, nullptr, nullptr};
    bool greyMap = false;
    bool map8 = false;
    if (l.palette) {
        std::uint16_t *r = nullptr, *g = nullptr, *b = nullptr;
        if (!TIFFGetField(tif.get(), TIFFTAG_COLORMAP, &r, &g, &b) || !r || !g || !b) return 5;
        map[0] = r;
        map[1] = g;
        map[2] = b;
        const std::uint32_t entries = 1u << l.bps;
        greyMap = true;
        map8 = true;  // some writers store 0..255 instead of 0..65535
        for (std::uint32_t i = 0; i < entries; ++i) {
            if (r[i] != g[i] || g[i] != b[i]) greyMap = false;
            if (r[i] > 255 || g[i] > 255 || b[i] > 255) map8 = false;
        }
        if (greyMap) l.planes = 1;
    }

    image->Empty();
    image->SetBitsPixel(l.bits);
    image->SetSigned(l.isSigned);
    image->SetWidth(static_cast<int>(l.width));
    image->SetHeight(static_cast<int>(l.height));
    image->SetPlanes(l.planes);
    image->SetBscale(1.0);
    image->SetBzero(0.0);
    // the block reader reads every sample, so its store is not zero-filled first
    const std::int64_t blockAt = BlockFileIo() ? PlainBlockAt(tif.get(), l, fileSize) : -1;
    if (!(blockAt >= 0 ? image->AllocImageToFill() : image->AllocImage(window, text)) || !image->AllocLevel()) return 6;

    CRowSink sink(image, l, map, greyMap);
    sink.SetMapIs8Bit(map8);
    if (blockAt >= 0) {
        const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) return 3;
        CountBlockFileIo();
        const bool swap = TIFFIsByteSwapped(tif.get()) != 0 && l.bps > 8;
        PlainRows rows{image, static_cast<int>(l.width), l.planes, l.bps / 8, swap};
        // one plane lands in place and is turned there; interleaved samples go through the thread's buffer
        void* in = l.planes == 1 ? image->GetImageAdr(0, 0, 0) : nullptr;
        CProgressGauge gauge(window, text);
        const bool read = ReadRowsInBlocks(fd, blockAt, in, std::int64_t(l.width) * l.spp * (l.bps / 8), l.height,
                                           PlacePlainRows, &rows, &gauge);
        ::close(fd);
        if (!read) return 9;
    } else {
        CProgressGauge gauge(window, text);
        const int code = l.tiled ? ReadTiles(tif.get(), l, sink, gauge) : ReadStrips(tif.get(), l, sink, gauge);
        if (code) return code;
    }

    if (l.bits == 8) {
        for (int p = 0; p < l.planes; ++p) image->SetLevel(p, 0.0, 255.0);
        image->SetOwnLevel(1);
    } else {
        image->SetDefaultLevel();
        image->SetOwnLevel(0);
    }
    const std::uint16_t byteOrder = TIFFIsBigEndian(tif.get()) ? 0x4D4D : 0x4949;
    image->SetOrgFileName(path.c_str());
    image->SetOrgFileFormat(CTiff::GetFileFormatString(l.compression, byteOrder));
    image->SetOrgBitsPixel(l.bits);
    image->SetOrgPlanes(l.planes);
    // The writer takes 8/16-bit integers and 32-bit floats back; other depths are read only.
    const bool writable = l.bits == 8 || (l.bits == 16 && !l.isSigned) || l.bits == -32;
    image->SetSaveableFormat(writable ? 1 : 0);
    image->SetSaveableFile(writable ? AfxIsFileWritable(path) : 0);
    return 0;
}

// Interleaves row y of every plane into line.
void PackRow(const CImage* image, int y, int bytes, BYTE* line)
{
    const int planes = image->GetPlanes();
    const int width = image->GetWidth();
    for (int p = 0; p < planes; ++p) {
        const auto* src = static_cast<const BYTE*>(image->GetImageAdr(0, y, p));
        if (planes == 1) {
            std::memcpy(line, src, static_cast<std::size_t>(width) * bytes);
            return;
        }
        for (int x = 0; x < width; ++x)
            std::memcpy(line + (static_cast<std::size_t>(x) * planes + p) * bytes, src + static_cast<std::size_t>(x) * bytes,
                        bytes);
    }
}

// File rows of an uncompressed file: the samples interleaved, unsigned 16-bit folded when asked, in the
// file's byte order.
struct FileRows {
    const CImage* image;
    int bytes;
    std::size_t lineBytes;
    bool foldUnsigned16;
    bool swap;
};

void FillFileRows(void* context, std::int64_t firstRow, std::int64_t rows, char* out)
{
    const auto* c = static_cast<const FileRows*>(context);
    for (std::int64_t r = 0; r < rows; ++r) {
        BYTE* line = reinterpret_cast<BYTE*>(out) + static_cast<std::size_t>(r) * c->lineBytes;
        PackRow(c->image, static_cast<int>(firstRow + r), c->bytes, line);
        if (c->foldUnsigned16) {
            auto* v = reinterpret_cast<std::uint16_t*>(line);
            for (std::size_t i = 0; i < c->lineBytes / 2; ++i) v[i] = static_cast<std::uint16_t>(v[i] ^ 0x8000u);
        }
        if (!c->swap) continue;
        if (c->bytes == 2) {
            auto* v = reinterpret_cast<std::uint16_t*>(line);
            for (std::size_t i = 0; i < c->lineBytes / 2; ++i) v[i] = __builtin_bswap16(v[i]);
        } else if (c->bytes == 4) {
            auto* v = reinterpret_cast<std::uint32_t*>(line);
            for (std::size_t i = 0; i < c->lineBytes / 4; ++i) v[i] = __builtin_bswap32(v[i]);
        }
    }
}

// Sets the fields of the file the writer makes. False when libtiff refuses one.
bool SetWriteFields(TIFF* t, int width, int height, int bytes, int planes, std::uint16_t sampleFormat, std::uint16_t tag,
                    std::uint32_t rowsPerStrip)
{
    return TIFFSetField(t, TIFFTAG_IMAGEWIDTH, static_cast<std::uint32_t>(width)) &&
           TIFFSetField(t, TIFFTAG_IMAGELENGTH, static_cast<std::uint32_t>(height)) &&
           TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, static_cast<std::uint16_t>(bytes * 8)) &&
           TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, static_cast<std::uint16_t>(planes)) &&
           TIFFSetField(t, TIFFTAG_SAMPLEFORMAT, sampleFormat) &&
           TIFFSetField(t, TIFFTAG_PHOTOMETRIC, planes == 3 ? PHOTOMETRIC_RGB : PHOTOMETRIC_MINISBLACK) &&
           TIFFSetField(t, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG) &&
           TIFFSetField(t, TIFFTAG_ORIENTATION, ORIENTATION_TOPLEFT) && TIFFSetField(t, TIFFTAG_COMPRESSION, tag) &&
           TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, std::min<std::uint32_t>(rowsPerStrip, height));
}

// An uncompressed file written in blocks on all cores: libtiff lays the strips out one after another as its
// own scanline writer does, and writes the header and the directory; the strips' bytes follow in blocks.
// 0, 10, or -1 when libtiff did not place the strips one after another (nothing is lost: the caller
// writes the file its own way).
int WritePlainInBlocks(CAtomicFile& temp, bool bigEndian, const FileRows& rows, int width, int height, int planes,
                       std::uint16_t sampleFormat, std::uint32_t rowsPerStrip, HWND window, const char* text)
{
    if (std::fflush(temp.File()) != 0) return 10;
    const int fd = ::fileno(temp.File());
    const std::uint32_t perStrip = std::min<std::uint32_t>(rowsPerStrip, static_cast<std::uint32_t>(height));
    std::vector<BYTE> skip(rows.lineBytes * perStrip);
    ClientFile client{fd, skip.data()};
    std::string errors;
    TiffHandle tif(OpenTiff(temp.Path(), bigEndian ? "wb" : "wl", &errors, &client));
    if (!tif) return 10;
    TIFF* t = tif.get();
    if (!SetWriteFields(t, width, height, rows.bytes, planes, sampleFormat, COMPRESSION_NONE, rowsPerStrip)) return 10;
    const std::uint32_t strips = (static_cast<std::uint32_t>(height) + perStrip - 1) / perStrip;
    for (std::uint32_t i = 0; i < strips; ++i) {
        const std::uint32_t stripRows = std::min<std::uint32_t>(perStrip, static_cast<std::uint32_t>(height) - i * perStrip);
        if (TIFFWriteRawStrip(t, i, skip.data(), static_cast<tmsize_t>(stripRows * rows.lineBytes)) < 0) return 10;
    }
    const std::uint64_t start = TIFFGetStrileOffset(t, 0);
    for (std::uint32_t i = 0; i < strips; ++i)
        if (TIFFGetStrileOffset(t, i) != start + std::uint64_t(i) * perStrip * rows.lineBytes) return -1;
    if (!TIFFFlush(t) || !errors.empty()) return 10;
    tif.reset();
    if (!errors.empty() || !client.Extend()) return 10;
    CountBlockFileIo();
    CProgressGauge gauge(window, text);
    if (!WriteRowsInBlocks(fd, static_cast<std::int64_t>(start), static_cast<std::int64_t>(rows.lineBytes), height,
                           FillFileRows, const_cast<FileRows*>(&rows), &gauge))
        return 10;
    return temp.Commit() ? 0 : 10;
}

}  // namespace

int CTiff::Read(CImage* image, const char* path, HWND window, const char* text)
{
    return RunImageFileReader(ReadImage, image, path, window, text);
}

int CTiff::Write(CImage* image, const char* path, int compression, int byteOrder, HWND window, const char* text)
{
    if (!image || image->IsEmpty() || !path) return 11;
    const int bits = image->GetBitsPixel();
    const int planes = image->GetPlanes();
    if ((bits != 8 && bits != 16 && bits != -32) || (planes != 1 && planes != 3)) return 11;
    const int width = image->GetWidth();
    const int height = image->GetHeight();
    const int bytes = image->GetBytesPixel();

    // A signed 16-bit image in the FITS unsigned convention (BZERO 32768) is written as the unsigned
    // values it stands for; any other signed image keeps its signed samples.
    const bool foldUnsigned16 = bits == 16 && image->GetSigned() && image->GetBscale() == 1.0 &&
                                image->GetBzero() == 32768.0;
    std::uint16_t sampleFormat = SAMPLEFORMAT_UINT;
    if (bits == -32) sampleFormat = SAMPLEFORMAT_IEEEFP;
    else if (bits == 16 && image->GetSigned() && !foldUnsigned16) sampleFormat = SAMPLEFORMAT_INT;

    std::uint16_t tag = COMPRESSION_NONE;
    if (compression == 1) tag = COMPRESSION_LZW;
    else if (compression == 2) tag = COMPRESSION_PACKBITS;

    try {
        const std::string target = AfxLocalPath(path);
        CAtomicFile temp(target);
        if (!temp.Create()) return 2;
        const std::size_t lineBytes = static_cast<std::size_t>(width) * planes * bytes;
        const std::uint32_t rowsPerStrip =
            static_cast<std::uint32_t>(std::max<std::size_t>(1, 65536 / std::max<std::size_t>(1, lineBytes)));
        if (tag == COMPRESSION_NONE && BlockFileIo()) {
            const bool swap = bytes > 1 && (byteOrder != 0) != (__BYTE_ORDER__ == __ORDER_BIG_ENDIAN__);
            const FileRows rows{image, bytes, lineBytes, foldUnsigned16, swap};
            const int code = WritePlainInBlocks(temp, byteOrder != 0, rows, width, height, planes, sampleFormat,
                                                rowsPerStrip, window, text);
            if (code >= 0) return code;
            // not laid out as expected: the file is made again the library's way
            if (::ftruncate(::fileno(temp.File()), 0) != 0 || ::lseek(::fileno(temp.File()), 0, SEEK_SET) != 0) return 10;
        }
        if (!temp.CloseStream()) return 2;
        std::string errors;
        TiffHandle tif(OpenTiff(temp.Path(), byteOrder ? "wb" : "wl", &errors));
        if (!tif) return 2;
        TIFF* t = tif.get();
        if (!SetWriteFields(t, width, height, bytes, planes, sampleFormat, tag, rowsPerStrip)) return 10;

        std::vector<BYTE> line(lineBytes);
        {
            CProgressGauge gauge(window, text);
            for (int y = 0; y < height; ++y) {
                PackRow(image, y, bytes, line.data());
                if (foldUnsigned16) {
                    auto* v = reinterpret_cast<std::uint16_t*>(line.data());
                    for (std::size_t i = 0; i < lineBytes / 2; ++i) v[i] = static_cast<std::uint16_t>(v[i] ^ 0x8000u);
                }
                if (TIFFWriteScanline(t, line.data(), static_cast<std::uint32_t>(y), 0) < 0) return 10;
                gauge.Position(y + 1, height);
            }
        }
        if (!TIFFFlush(t) || !errors.empty()) return 10;
        tif.reset();
        if (!errors.empty() || !temp.Commit()) return 10;
        return 0;
    } catch (const std::bad_alloc&) {
        return 6;
    }
}

int CTiff::GetCompressionType(const char* formatText)
{
    CString text(formatText);
    text.MakeUpper();
    if (text.Find("(LZW)") >= 0) return 1;
    if (text.Find("(PACKBITS)") >= 0) return 2;
    return 0;
}

int CTiff::GetByteOrderType(const char* formatText)
{
    CString text(formatText);
    text.MakeUpper();
    const int at = text.Find(" MM");
    return (at >= 0 && (at + 3 == text.GetLength() || text[at + 3] == ' ')) ? 1 : 0;
}

CString CTiff::GetFileFormatString(int compressionTag, int byteOrderTag)
{
    CString text("TIFF");
    if (compressionTag == COMPRESSION_LZW) text += " (LZW)";
    else if (compressionTag == COMPRESSION_PACKBITS) text += " (PackBits)";
    if (byteOrderTag == 0x4D4D) text += " MM";
    return text;
}
