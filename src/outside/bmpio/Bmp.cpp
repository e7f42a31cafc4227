#include "Bmp.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

#include "AtomicFile.h"
#include "BlockFile.h"
#include "DiskRecords.h"
#include "FwString.h"
#include "ImageFileReader.h"
#include "ProgressGauge.h"
#include "RowClones.h"
#include "WorkPool.h"

namespace {

constexpr int kMaxSide = 65535;
// RLE data can describe many pixels in few bytes (a delta skips up to 255 x 255 pixels); a header that
// promises more than this many pixels per byte of file is lying.
constexpr std::int64_t kRleRatio = 16384;
constexpr std::uint32_t kRle8 = 1, kRle4 = 2, kAlphaBitfields = 6;
constexpr const char* kFormatPlain = "BMP (無圧縮)";
constexpr const char* kFormatRle = "BMP (RLE)";

std::uint16_t U16(const BYTE* p)
{
    return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}

std::uint32_t U32(const BYTE* p)
{
    return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
           (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

// A colour mask of a 16/32-bit file: value = ((pixel & mask) >> shift) scaled from 0..top to 0..255.
struct Channel {
    std::uint32_t mask = 0;
    int shift = 0;
    std::uint32_t top = 0;

    void Set(std::uint32_t m)
    {
        mask = m;
        if (!m) return;
        shift = std::countr_zero(m);
        const int width = std::countr_one(m >> shift);
        top = width >= 32 ? 0xFFFFFFFFu : (1u << width) - 1;
    }
    BYTE Get(std::uint32_t pixel) const
    {
        if (!mask) return 0;
        const std::uint64_t v = (pixel & mask) >> shift;
        return static_cast<BYTE>(std::min<std::uint64_t>(255, (v * 255 + top / 2) / top));
    }
};

// What the headers say, checked against the file.
struct Header {
    int width = 0, height = 0;
    bool topDown = false;
    int bitCount = 0;
    std::uint32_t compression = 0;
    std::size_t paletteAt = 0;  // offset of the colour table
    int paletteEntrySize = 4;
    int paletteCount = 0;
    std::size_t dataAt = 0;
    Channel red, green, blue;
};

// Every header, mask and colour table lies in the first bytes of a file.
constexpr std::size_t kHeadBytes = 4096;

// Parses the headers of a file of size bytes, of which d holds the first min(size, kHeadBytes) (or
// all). 0 or a code.
int ParseHeader(const BYTE* d, std::size_t size, Header* h)
{
    std::size_t infoAt = 0;
    std::uint32_t offBits = 0;
    if (size >= 2 && d[0] == 'B' && d[1] == 'M') {
        if (size < sizeof(BITMAPFILEHEADER) + 12) return 5;
        infoAt = sizeof(BITMAPFILEHEADER);
        offBits = U32(d + 10);
    } else if (size < 12) {
        return 5;
    }
    // Without a file header this is a packed bitmap: the pixels follow the colour table.
    const std::uint32_t infoSize = U32(d + infoAt);
    if (infoSize != 12 && (infoSize < 40 || infoSize > 124)) return infoAt ? 5 : 11;
    if (infoSize > size - infoAt) return 5;
    const BYTE* info = d + infoAt;
    std::int64_t height = 0;
    std::uint16_t planes = 1;
    if (infoSize == 12) {
        h->width = U16(info + 4);
        height = U16(info + 6);
        planes = U16(info + 8);
        h->bitCount = U16(info + 10);
        h->paletteEntrySize = 3;
    } else {
        h->width = static_cast<std::int32_t>(U32(info + 4));
        height = static_cast<std::int32_t>(U32(info + 8));
        planes = U16(info + 12);
        h->bitCount = U16(info + 14);
        h->compression = U32(info + 16);
    }
    (void)planes;  // many writers put nonsense here; the value is never needed
    if (height < 0) {
        h->topDown = true;
        height = -height;
    }
    if (h->width <= 0 || height <= 0) return 5;
    if (h->width > kMaxSide || height > kMaxSide) return 11;
    h->height = static_cast<int>(height);

    const std::uint32_t c = h->compression;
    const int bits = h->bitCount;
    const bool paletted = bits == 1 || bits == 2 || bits == 4 || bits == 8;
    if (c == 0) {
        if (!paletted && bits != 16 && bits != 24 && bits != 32) return 11;
    } else if (c == kRle8) {
        if (bits != 8) return 5;
    } else if (c == kRle4) {
        if (bits != 4) return 5;
    } else if (c == BI_BITFIELDS || c == kAlphaBitfields) {
        if (bits != 16 && bits != 32) return 5;
    } else {
        return 11;  // JPEG, PNG or OS/2 codings inside a bitmap
    }
    if ((c == kRle8 || c == kRle4) && h->topDown) return 5;

    std::size_t tableAt = infoAt + infoSize;
    if (c == BI_BITFIELDS || c == kAlphaBitfields) {
        if (infoSize >= 52) {  // masks inside the header
            h->red.Set(U32(info + 40));
            h->green.Set(U32(info + 44));
            h->blue.Set(U32(info + 48));
        } else {
            const std::size_t maskBytes = c == kAlphaBitfields ? 16 : 12;
            if (tableAt + maskBytes > size) return 5;
            h->red.Set(U32(d + tableAt));
            h->green.Set(U32(d + tableAt + 4));
            h->blue.Set(U32(d + tableAt + 8));
            tableAt += maskBytes;
        }
    } else if (bits == 16) {
        h->red.Set(0x7C00);
        h->green.Set(0x03E0);
        h->blue.Set(0x001F);
    } else if (bits == 32) {
        h->red.Set(0x00FF0000);
        h->green.Set(0x0000FF00);
        h->blue.Set(0x000000FF);
    }

    h->paletteAt = tableAt;
    if (paletted) {
        const std::uint32_t used = infoSize >= 40 ? U32(info + 32) : 0;
        const std::uint32_t most = 1u << bits;
        h->paletteCount = static_cast<int>(used == 0 || used > most ? most : used);
        std::size_t tableEnd = tableAt + static_cast<std::size_t>(h->paletteCount) * h->paletteEntrySize;
        if (tableEnd > size) {
            // A table cut short by the pixels is tolerated only when the file header says where they are.
            if (offBits <= tableAt || offBits > size) return 5;
            const std::size_t fit = (offBits - tableAt) / h->paletteEntrySize;
            if (fit == 0) return 5;
            h->paletteCount = static_cast<int>(std::min<std::size_t>(fit, h->paletteCount));
            tableEnd = tableAt + static_cast<std::size_t>(h->paletteCount) * h->paletteEntrySize;
        }
        h->dataAt = tableEnd;
    } else {
        h->dataAt = tableAt;
    }
    if (offBits) {
        if (offBits >= size) return 5;
        h->dataAt = offBits;
    }
    if (h->dataAt >= size) return 5;

    const std::int64_t stride = (static_cast<std::int64_t>(h->width) * bits + 31) / 32 * 4;
    const std::int64_t available = static_cast<std::int64_t>(size - h->dataAt);
    if (c == kRle8 || c == kRle4) {
        if (static_cast<std::int64_t>(h->width) * h->height > available * kRleRatio) return 5;
    } else if (stride * h->height > available) {
        return 5;
    }
    return 0;
}

// Expands RLE8/RLE4 data into an index map (row 0 at the top). Runs past a row's end are cut; codes that
// run past the data give 5.
int DecodeRle(const BYTE* data, std::size_t size, const Header& h, BYTE* indexes)
{
    const bool four = h.compression == kRle4;
    std::int64_t x = 0, row = 0;  // row counts from the bottom
    std::size_t i = 0;
    auto put = [&](int value) {
        if (x < h.width && row < h.height)
            indexes[static_cast<std::size_t>(h.height - 1 - row) * h.width + x] = static_cast<BYTE>(value);
        ++x;
    };
    while (row < h.height) {
        if (i + 2 > size) return 5;
        const int count = data[i];
        const int value = data[i + 1];
        i += 2;
        if (count > 0) {
            for (int k = 0; k < count; ++k) put(four ? ((k & 1) ? value & 15 : value >> 4) : value);
            continue;
        }
        if (value == 0) {  // end of line
            x = 0;
            ++row;
        } else if (value == 1) {  // end of bitmap
            break;
        } else if (value == 2) {  // delta
            if (i + 2 > size) return 5;
            x += data[i];
            row += data[i + 1];
            i += 2;
        } else {  // literal run of `value` pixels, padded to 16 bits
            const std::size_t bytes = four ? (static_cast<std::size_t>(value) + 1) / 2 : value;
            if (i + bytes > size) return 5;
            for (int k = 0; k < value; ++k)
                put(four ? ((k & 1) ? data[i + k / 2] & 15 : data[i + k / 2] >> 4) : data[i + k]);
            i += (bytes + 1) & ~std::size_t(1);
        }
    }
    return 0;
}

// Index k of a packed palette row.
int PaletteIndex(const BYTE* row, int x, int bits)
{
    switch (bits) {
    case 1: return (row[x >> 3] >> (7 - (x & 7))) & 1;
    case 2: return (row[x >> 2] >> (6 - 2 * (x & 3))) & 3;
    case 4: return (row[x >> 1] >> (4 - 4 * (x & 1))) & 15;
    default: return row[x];
    }
}

// A row of 24-bit pixels (blue, green, red) into three planes.
SKYDECK_ROW_CLONES void SplitBgr(const BYTE* row, int width, BYTE* r, BYTE* g, BYTE* b)
{
    for (int x = 0; x < width; ++x) {
        r[x] = row[x * 3 + 2];
        g[x] = row[x * 3 + 1];
        b[x] = row[x * 3];
    }
}

// The levels and read-with fields of an image read from a bitmap file. 0.
int Tagged(CImage* image, const std::string& path, bool rle, int bitCount)
{
    for (int p = 0; p < image->GetPlanes(); ++p) image->SetLevel(p, 0.0, 255.0);
    image->SetOwnLevel(1);
    image->SetOrgFileName(path.c_str());
    image->SetOrgFileFormat(rle ? kFormatRle : kFormatPlain);
    image->SetOrgBitsPixel(bitCount);
    image->SetOrgPlanes(image->GetPlanes());
    image->SetSaveableFormat(1);
    image->SetSaveableFile(AfxIsFileWritable(path));
    return 0;
}

struct FdCloser {
    int fd;
    ~FdCloser()
    {
        if (fd >= 0) ::close(fd);
    }
};

// Plain rows of the file and the planes of the image they go into.
struct BgrRows {
    const Header* h;
    std::int64_t stride;
    BYTE* plane[3];
    const BYTE* lut;  // 8-bit rows: the value of each index, or null to keep the indexes
};

// An 8-bit row through a table of 256 values.
void LookUpRow(const BYTE* in, int width, const BYTE* lut, BYTE* out)
{
    int x = 0;
    for (; x + 4 <= width; x += 4) {
        const BYTE a = lut[in[x]], b = lut[in[x + 1]], c = lut[in[x + 2]], d = lut[in[x + 3]];
        out[x] = a;
        out[x + 1] = b;
        out[x + 2] = c;
        out[x + 3] = d;
    }
    for (; x < width; ++x) out[x] = lut[in[x]];
}

// Plain 24-bit rows of the file into the planes, or plain 8-bit palette rows into plane 0 (through the
// table when there is one), top row first.
void PlaceFileRows(void* context, std::int64_t firstRow, std::int64_t rows, char* bytes)
{
    const auto* c = static_cast<const BgrRows*>(context);
    const int width = c->h->width;
    BYTE lut[256];  // a local copy: the stores to the plane cannot touch it
    if (c->lut) std::memcpy(lut, c->lut, sizeof lut);
    for (std::int64_t k = 0; k < rows; ++k) {
        const std::int64_t fileRow = firstRow + k;
        const std::int64_t y = c->h->topDown ? fileRow : c->h->height - 1 - fileRow;
        const BYTE* row = reinterpret_cast<const BYTE*>(bytes) + k * c->stride;
        if (c->h->bitCount == 24)
            SplitBgr(row, width, c->plane[0] + y * width, c->plane[1] + y * width, c->plane[2] + y * width);
        else if (c->lut)
            LookUpRow(row, width, lut, c->plane[0] + y * width);
        else
            std::memcpy(c->plane[0] + y * width, row, static_cast<std::size_t>(width));
    }
}

// The value of each index in plane p (0 red, 1 green, 2 blue) of a palette file: indexes past the
// palette are black.
std::array<BYTE, 256> PaletteValues(const BYTE* table, const Header& h, int p)
{
    std::array<BYTE, 256> lut{};
    for (int i = 0; i < h.paletteCount; ++i) lut[static_cast<size_t>(i)] = table[static_cast<std::size_t>(i) * h.paletteEntrySize + 2 - p];
    return lut;
}

// Plain 24-bit and 8-bit palette files, their rows read in blocks on all cores. 0, a code, or -1 for
// a file this path does not take, which the whole-file path then reads and judges.
int ReadPlain(CImage* image, const std::string& path, HWND window, const char* text)
{
    std::int64_t fileSize = 0;
    if (!IsRegularFile(path, &fileSize)) return 3;
    FdCloser fd{::open(path.c_str(), O_RDONLY | O_CLOEXEC)};
    if (fd.fd < 0) return -1;
    std::vector<BYTE> head(static_cast<std::size_t>(std::min<std::int64_t>(fileSize, kHeadBytes)));
    Header h;
    if (!PreadFully(fd.fd, head.data(), static_cast<std::int64_t>(head.size()), 0) ||
        ParseHeader(head.data(), static_cast<std::size_t>(fileSize), &h) != 0 || h.compression != 0 ||
        (h.bitCount != 24 && h.bitCount != 8))
        return -1;
    const std::int64_t stride = (static_cast<std::int64_t>(h.width) * h.bitCount + 31) / 32 * 4;
    const bool paletted = h.bitCount == 8;

    // A palette of grey entries only gives one plane whatever the pixels use: its rows are looked up as
    // they are placed (and copied as they are when each index is its own value). Otherwise the used
    // entries decide the planes, as on the whole-file path, once the indexes are in.
    const BYTE* table = head.data() + h.paletteAt;
    bool colourEntry[256] = {};
    bool anyColour = false;
    for (int i = 0; i < (paletted ? h.paletteCount : 0); ++i) {
        const BYTE* e = table + static_cast<std::size_t>(i) * h.paletteEntrySize;
        colourEntry[i] = !(e[0] == e[1] && e[1] == e[2]);
        anyColour = anyColour || colourEntry[i];
    }
    const std::array<BYTE, 256> red = paletted ? PaletteValues(table, h, 0) : std::array<BYTE, 256>{};
    bool identity = true;
    for (int i = 0; i < 256; ++i) identity = identity && red[static_cast<size_t>(i)] == i;

    image->Empty();
    image->SetBitsPixel(8);
    image->SetSigned(0);
    image->SetWidth(h.width);
    image->SetHeight(h.height);
    image->SetPlanes(paletted ? 1 : 3);
    image->SetBscale(1.0);
    image->SetBzero(0.0);
    if (!image->AllocImageToFill() || !image->AllocLevel()) return 6;  // every sample is read
    CountBlockFileIo();
    BgrRows rows{&h, stride, {}, paletted && !anyColour && !identity ? red.data() : nullptr};
    for (int p = 0; p < image->GetPlanes(); ++p) rows.plane[p] = static_cast<BYTE*>(image->GetImageAdr(0, 0, p));
    {
        CProgressGauge gauge(window, text);
        if (!ReadRowsInBlocks(fd.fd, static_cast<std::int64_t>(h.dataAt), nullptr, stride, h.height,
                              PlaceFileRows, &rows, &gauge))
            return 5;
    }
    if (!paletted || !anyColour) return Tagged(image, path, false, h.bitCount);

    // Whether any pixel uses a colour entry: the pieces stop looking once one has been found.
    const std::int64_t pixels = std::int64_t(h.width) * h.height;
    const BYTE* indexes = rows.plane[0];
    constexpr std::int64_t kPiece = std::int64_t(1) << 20;
    const int pieces = static_cast<int>((pixels + kPiece - 1) / kPiece);
    const int threads = pixels >= (1 << 16) ? PoolThreads() : 1;
    std::atomic<bool> colour{false};
    PoolRun(pieces, 1, threads, [&](int k, int, int) {
        bool colourAt[256];  // a local copy, read without going back to memory shared with other threads
        std::memcpy(colourAt, colourEntry, sizeof colourAt);
        constexpr std::int64_t kStretch = 4096;  // how far a piece looks between glances at the others
        for (std::int64_t i = k * kPiece, end = std::min(pixels, i + kPiece); i < end; i += kStretch) {
            if (colour.load(std::memory_order_relaxed)) return;
            bool found = false;
            for (std::int64_t j = i, stop = std::min(end, i + kStretch); j < stop; ++j) found |= colourAt[indexes[j]];
            if (found) {
                colour.store(true, std::memory_order_relaxed);
                return;
            }
        }
    });
    if (!colour.load()) {
        // the grey entries used give one plane
        if (!identity)
            PoolRun(pieces, 1, threads, [&](int k, int, int) {
                const std::int64_t at = k * kPiece;
                BYTE* plane = rows.plane[0] + at;
                LookUpRow(plane, static_cast<int>(std::min(kPiece, pixels - at)), red.data(), plane);
            });
        return Tagged(image, path, false, h.bitCount);
    }
    // Three planes in one pass over the indexes (plane 0 holds them until each is looked up).
    if (!image->ChangePlanes(3)) return 6;
    const std::array<BYTE, 256> green = PaletteValues(table, h, 1), blue = PaletteValues(table, h, 2);
    BYTE* plane[3];
    for (int p = 0; p < 3; ++p) plane[p] = static_cast<BYTE*>(image->GetImageAdr(0, 0, p));
    PoolRun(pieces, 1, threads, [&](int k, int, int) {
        BYTE r[256], g[256], b[256];  // local copies: the stores to the planes cannot touch them
        std::memcpy(r, red.data(), sizeof r);
        std::memcpy(g, green.data(), sizeof g);
        std::memcpy(b, blue.data(), sizeof b);
        for (std::int64_t i = k * kPiece, end = std::min(pixels, i + kPiece); i < end; ++i) {
            const BYTE index = plane[0][i];
            plane[0][i] = r[index];
            plane[1][i] = g[index];
            plane[2][i] = b[index];
        }
    });
    return Tagged(image, path, false, h.bitCount);
}

int ReadImage(CImage* image, const std::string& path, HWND window, const char* text)
{
    int code = BlockFileIo() ? ReadPlain(image, path, window, text) : -1;
    if (code >= 0) return code;

    std::vector<BYTE> file;
    code = ReadWholeFile(path, &file);
    if (code) return code;

    Header h;
    if ((code = ParseHeader(file.data(), file.size(), &h))) return code;
    const BYTE* d = file.data();
    const bool paletted = h.bitCount <= 8;
    const std::size_t pixels = static_cast<std::size_t>(h.width) * h.height;
    const std::int64_t stride = (static_cast<std::int64_t>(h.width) * h.bitCount + 31) / 32 * 4;

    // Palette files go through an index map first, so the planes follow from the entries actually used.
    std::vector<BYTE> indexes;
    int planes = 3;
    if (paletted) {
        indexes.assign(pixels, 0);
        if (h.compression == kRle8 || h.compression == kRle4) {
            if ((code = DecodeRle(d + h.dataAt, file.size() - h.dataAt, h, indexes.data()))) return code;
        } else {
            for (int y = 0; y < h.height; ++y) {
                const int fileRow = h.topDown ? y : h.height - 1 - y;
                const BYTE* row = d + h.dataAt + static_cast<std::size_t>(fileRow) * stride;
                BYTE* out = indexes.data() + static_cast<std::size_t>(y) * h.width;
                for (int x = 0; x < h.width; ++x) out[x] = static_cast<BYTE>(PaletteIndex(row, x, h.bitCount));
            }
        }
        bool used[256] = {};
        for (BYTE index : indexes) used[index] = true;
        bool grey = true;
        for (int i = 0; i < 256 && grey; ++i) {
            if (!used[i] || i >= h.paletteCount) continue;
            const BYTE* e = d + h.paletteAt + static_cast<std::size_t>(i) * h.paletteEntrySize;
            grey = e[0] == e[1] && e[1] == e[2];
        }
        planes = grey ? 1 : 3;
    }

    image->Empty();
    image->SetBitsPixel(8);
    image->SetSigned(0);
    image->SetWidth(h.width);
    image->SetHeight(h.height);
    image->SetPlanes(planes);
    image->SetBscale(1.0);
    image->SetBzero(0.0);
    if (!image->AllocImage(window, text) || !image->AllocLevel()) return 6;

    CProgressGauge gauge(window, text);
    BYTE* plane[3] = {};
    for (int p = 0; p < planes; ++p) plane[p] = static_cast<BYTE*>(image->GetImageAdr(0, 0, p));
    for (int y = 0; y < h.height; ++y) {
        const std::size_t at = static_cast<std::size_t>(y) * h.width;
        if (paletted) {
            const BYTE* row = indexes.data() + at;
            for (int x = 0; x < h.width; ++x) {
                BYTE rgb[3] = {0, 0, 0};
                if (row[x] < h.paletteCount) {
                    const BYTE* e = d + h.paletteAt + static_cast<std::size_t>(row[x]) * h.paletteEntrySize;
                    rgb[0] = e[2];
                    rgb[1] = e[1];
                    rgb[2] = e[0];
                }
                for (int p = 0; p < planes; ++p) plane[p][at + x] = rgb[p];
            }
        } else {
            const int fileRow = h.topDown ? y : h.height - 1 - y;
            const BYTE* row = d + h.dataAt + static_cast<std::size_t>(fileRow) * stride;
            if (h.bitCount == 24) {
                SplitBgr(row, h.width, plane[0] + at, plane[1] + at, plane[2] + at);
                gauge.Position(y + 1, h.height);
                continue;
            }
            for (int x = 0; x < h.width; ++x) {
                const std::uint32_t px = h.bitCount == 16 ? U16(row + x * 2) : U32(row + static_cast<std::size_t>(x) * 4);
                plane[0][at + x] = h.red.Get(px);
                plane[1][at + x] = h.green.Get(px);
                plane[2][at + x] = h.blue.Get(px);
            }
        }
        gauge.Position(y + 1, h.height);
    }

    return Tagged(image, path, h.compression == kRle8 || h.compression == kRle4, h.bitCount);
}

// A physical value through the display levels onto 0..255, clipped (NaN gives 0).
BYTE MapLevel(double v, double lo, double hi)
{
    if (!(hi > lo)) return v >= hi ? 255 : 0;
    const double t = (v - lo) / (hi - lo) * 255.0;
    if (!(t > 0.0)) return 0;
    if (t >= 255.0) return 255;
    return static_cast<BYTE>(t + 0.5);
}

// n samples through the display levels as MapLevel maps them, for hi > lo (span = hi - lo), the physical
// value being sample x scale + zero: without branches, so the loop vectorises.
template <typename T>
SKYDECK_ROW_CLONES void MapLevels(const T* in, int n, double scale, double zero, double lo, double span, BYTE* out)
{
    for (int x = 0; x < n; ++x) {
        const double t = (static_cast<double>(in[x]) * scale + zero - lo) / span * 255.0;
        double c = t > 0.0 ? t : 0.0;  // NaN too
        c = c < 255.0 ? c : 255.0;
        out[x] = static_cast<BYTE>(static_cast<int>(c + 0.5));
    }
}

// Row y of a plane through its display levels onto 0..255; physical holds a row of scratch values.
// Float samples are mapped straight from the store; others through their physical values.
void MapLevelRow(const CImage* image, int y, int p, double* physical, BYTE* out)
{
    const double lo = image->GetLevelMin(p);
    const double hi = image->GetLevelMax(p);
    const int width = image->GetWidth();
    if (!(hi > lo)) {
        LoadPhysicalRow(image, y, p, physical);
        for (int x = 0; x < width; ++x) out[x] = MapLevel(physical[x], lo, hi);
    } else if (image->GetBitsPixel() == -32) {
        const auto* row = static_cast<const float*>(image->GetImageAdr(0, y, p));
        MapLevels(row, width, image->GetBscale(), image->GetBzero(), lo, hi - lo, out);
    } else {
        LoadPhysicalRow(image, y, p, physical);
        MapLevels(physical, width, 1.0, 0.0, lo, hi - lo, out);
    }
}

void PutU16(BYTE* p, std::uint32_t v)
{
    p[0] = static_cast<BYTE>(v);
    p[1] = static_cast<BYTE>(v >> 8);
}

void PutU32(BYTE* p, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i) p[i] = static_cast<BYTE>(v >> (8 * i));
}

// The file rows of an image as the screen shows it through its display levels: file row k holds image
// row height - 1 - k (the file stores the bottom row first).
struct FileRows {
    const CImage* image;
    int bits;
    std::int64_t stride;
};

void FillFileRows(void* context, std::int64_t firstRow, std::int64_t rows, char* bytes)
{
    const auto* c = static_cast<const FileRows*>(context);
    const CImage* image = c->image;
    const int width = image->GetWidth();
    const int height = image->GetHeight();
    const int planes = image->GetPlanes();
    thread_local std::vector<double> physical;
    thread_local std::vector<BYTE> level[3];
    physical.resize(static_cast<std::size_t>(width));
    for (int p = 0; p < planes; ++p) level[p].resize(static_cast<std::size_t>(width));
    for (std::int64_t k = 0; k < rows; ++k) {
        const int y = static_cast<int>(height - 1 - (firstRow + k));
        BYTE* row = reinterpret_cast<BYTE*>(bytes) + k * c->stride;
        for (int p = 0; p < planes; ++p)
            MapLevelRow(image, y, p, physical.data(), level[p].data());
        const BYTE* r = level[0].data();
        const BYTE* g = level[planes == 3 ? 1 : 0].data();
        const BYTE* b = level[planes == 3 ? 2 : 0].data();
        if (c->bits == 24) {
            for (int x = 0; x < width; ++x) {
                row[x * 3] = b[x];
                row[x * 3 + 1] = g[x];
                row[x * 3 + 2] = r[x];
            }
        } else if (planes == 1) {
            std::memcpy(row, r, static_cast<std::size_t>(width));
        } else {
            for (int x = 0; x < width; ++x) row[x] = static_cast<BYTE>((r[x] >> 5) + 8 * (g[x] >> 5) + 64 * (b[x] >> 6));
        }
        // the padding to four bytes
        const std::int64_t used = std::int64_t(width) * (c->bits / 8);
        std::memset(row + used, 0, static_cast<std::size_t>(c->stride - used));
    }
}

int WriteImage(const CImage* image, const std::string& target, int bits, HWND window, const char* text)
{
    const int width = image->GetWidth();
    const int height = image->GetHeight();
    const int planes = image->GetPlanes();
    const std::int64_t stride = (static_cast<std::int64_t>(width) * bits + 31) / 32 * 4;
    const std::uint32_t paletteBytes = bits == 8 ? 256 * 4 : 0;
    const std::uint32_t dataAt = 14 + 40 + paletteBytes;
    const std::int64_t fileSize = dataAt + stride * height;
    if (fileSize > 0xFFFFFFFFll) return 11;

    BYTE head[14 + 40 + 256 * 4] = {};
    head[0] = 'B';
    head[1] = 'M';
    PutU32(head + 2, static_cast<std::uint32_t>(fileSize));
    PutU32(head + 10, dataAt);
    BYTE* info = head + 14;
    PutU32(info, 40);
    PutU32(info + 4, static_cast<std::uint32_t>(width));
    PutU32(info + 8, static_cast<std::uint32_t>(height));
    PutU16(info + 12, 1);
    PutU16(info + 14, static_cast<std::uint32_t>(bits));
    PutU32(info + 20, static_cast<std::uint32_t>(stride * height));
    if (bits == 8) {
        PutU32(info + 32, 256);
        BYTE* table = info + 40;
        for (int i = 0; i < 256; ++i) {
            BYTE* e = table + i * 4;
            if (planes == 1) {
                e[0] = e[1] = e[2] = static_cast<BYTE>(i);
            } else {  // index = (r >> 5) + 8 (g >> 5) + 64 (b >> 6)
                e[2] = static_cast<BYTE>((i & 7) * 255 / 7);
                e[1] = static_cast<BYTE>(((i >> 3) & 7) * 255 / 7);
                e[0] = static_cast<BYTE>((i >> 6) * 255 / 3);
            }
        }
    }

    CAtomicFile temp(target);
    if (!temp.Create()) return 2;
    if (std::fwrite(head, 1, dataAt, temp.File()) != dataAt) return 10;
    FileRows rows{image, bits, stride};
    CProgressGauge gauge(window, text);
    if (BlockFileIo()) {
        // rows made and written in blocks on all cores, after the headers
        if (std::fflush(temp.File()) != 0) return 10;
        CountBlockFileIo();
        if (!WriteRowsInBlocks(::fileno(temp.File()), dataAt, stride, height, FillFileRows, &rows, &gauge)) return 10;
        return temp.Commit() ? 0 : 10;
    }
    std::vector<BYTE> row(static_cast<std::size_t>(stride), 0);
    for (int k = 0; k < height; ++k) {
        FillFileRows(&rows, k, 1, reinterpret_cast<char*>(row.data()));
        if (std::fwrite(row.data(), 1, row.size(), temp.File()) != row.size()) return 10;
        gauge.Position(k + 1, height);
    }
    return temp.Commit() ? 0 : 10;
}

}  // namespace

int CBmp::Read(CImage* image, const char* path, HWND window, const char* text)
{
    return RunImageFileReader(ReadImage, image, path, window, text);
}

int CBmp::Write(CImage* image, const char* path, int bits, HWND window, const char* text)
{
    if (!image || image->IsEmpty() || !path) return 11;
    if (image->GetPlanes() != 1 && image->GetPlanes() != 3) return 11;
    try {
        return WriteImage(image, AfxLocalPath(path), bits == 8 ? 8 : 24, window, text);
    } catch (const std::bad_alloc&) {
        return 6;
    }
}
