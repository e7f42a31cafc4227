/*
 * Moves pixels between PNG files and CImage through libpng; the image keeps its planes apart, the
 * file interleaves them. Reading checks signature and sides, takes the header, weighs the promised
 * size against the file's, allocates, then decodes rows; writing fills a temporary file and
 * commits it at the end. A libpng error jumps back into ReadHeader, ReadRows or WriteRows, which
 * turn it into a code. What must outlive such a jump sits in ReadState or WriteState, and
 * CPng::Read and CPng::Write release it after the work has ended, with or without an error.
 */
#include "Png.h"

#include <png.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "AtomicFile.h"
#include "FwString.h"
#include "ImageFileReader.h"
#include "ProgressGauge.h"

namespace {

constexpr int kMaxSide = 65535;
// zlib cannot expand data by more than about 1032 to 1; a header promising more is lying.
constexpr std::int64_t kInflateRatio = 1032;
// ReadImage puts this into the format text and GetInterlaceMode searches for it, so both must go
// on using the same constant.
constexpr const char* kInterlaceText = "インターレース";

// Chunks libpng would keep that the reader has no use for. Text, suggested palettes and profiles would each
// be allocated at the length they claim (or decompress to) before the file could prove it; skipped, they
// cost a pass over their bytes and nothing more.
constexpr png_byte kSkippedChunks[] = "bKGD\0cHRM\0eXIf\0gAMA\0hIST\0iCCP\0iTXt\0oFFs\0pCAL\0pHYs\0sBIT\0"
                                      "sCAL\0sPLT\0sRGB\0sTER\0tEXt\0tIME\0zTXt";
// Each name takes five bytes, four letters and a NUL, the last NUL being the literal's own: 90 / 5
// = 18 names. An entry of another length would shift the names after it.
constexpr int kSkippedChunkCount = static_cast<int>(sizeof(kSkippedChunks) / 5);
// The most chunks libpng keeps in memory, and the largest piece it allocates for one.
constexpr png_uint_32 kChunkCacheMax = 64;
constexpr png_alloc_size_t kChunkMallocMax = 1 << 20;

// libpng reports errors through these; the error function never returns.
void OnPngError(png_structp png, png_const_charp)
{
    // The jump lands in the setjmp made last on this png. Each guarded function therefore makes
    // its own before its first libpng call; landing in a function that has already returned would
    // be undefined.
    png_longjmp(png, 1);
}

// Without a function of its own here libpng would print its warnings to stderr.
void OnPngWarning(png_structp, png_const_charp) {}

// Everything the reader shares with the setjmp-guarded functions. Plain data only: no C++ object with a
// destructor may live in a frame that libpng jumps out of.
struct ReadState {
    std::FILE* file = nullptr;
    bool shortFile = false;
    png_structp png = nullptr;
    png_infop info = nullptr;
    png_uint_32 width = 0, height = 0;
    int depth = 0, colorType = 0, interlace = 0;
    // Points into memory that libpng owns through info: valid until the read struct is destroyed,
    // and not to be freed here.
    png_colorp palette = nullptr;
    int paletteCount = 0;
    bool greyPalette = false;
    std::size_t rowBytes = 0;
    int channels = 0;
    BYTE* rows = nullptr;  // malloc'd: one row, or every row of an interlaced file
    png_bytep* rowPointers = nullptr;
    CImage* image = nullptr;
    CProgressGauge* gauge = nullptr;
};

void ReadData(png_structp png, png_bytep data, png_size_t length)
{
    auto* state = static_cast<ReadState*>(png_get_io_ptr(png));
    if (std::fread(data, 1, length, state->file) != length) {
        // Set before png_error, which does not return. The flag is what lets the guarded functions
        // answer 5 for a short file and 9 for other decoder errors.
        state->shortFile = true;
        png_error(png, "short file");
    }
}

// True when the header chunk that follows the signature gives a side the reader does not take; libpng's own
// limit would call that damage. The file is left just after the signature.
bool TooLarge(std::FILE* file)
{
    // Chunk length, chunk type, width and height, four big-endian bytes each.
    png_byte head[16];
    const bool whole = std::fread(head, 1, sizeof head, file) == sizeof head;
    // ReadHeader tells libpng that just the eight signature bytes are gone, so the header chunk
    // must be read again from here, even after a short read.
    std::fseek(file, 8, SEEK_SET);
    if (!whole || std::memcmp(head + 4, "IHDR", 4) != 0) return false;
    const png_uint_32 width = png_get_uint_32(head + 8);
    const png_uint_32 height = png_get_uint_32(head + 12);
    // A width of 70000 is beyond and gives 11; 0x80000000 exceeds PNG_UINT_31_MAX, is not a legal
    // PNG side, and is left for libpng to reject.
    const auto beyond = [](png_uint_32 side) { return side > kMaxSide && side <= PNG_UINT_31_MAX; };
    return beyond(width) || beyond(height);
}

// Reads the chunks before the image data and sets up the transforms. 0 or a code.
int ReadHeader(ReadState* s)
{
    // The second return comes from OnPngError. s is not changed after setjmp, so it still holds
    // its value here; a local changed in between would not be reliable.
    if (setjmp(png_jmpbuf(s->png))) return s->shortFile ? 5 : 9;
    png_set_read_fn(s->png, s, ReadData);
    png_set_sig_bytes(s->png, 8);
    png_set_user_limits(s->png, kMaxSide, kMaxSide);
    png_set_chunk_cache_max(s->png, kChunkCacheMax);
    png_set_chunk_malloc_max(s->png, kChunkMallocMax);
    // With a count of 0 the call sets the rule for chunks libpng does not know; the next one
    // extends it to the listed chunks that it does know.
    png_set_keep_unknown_chunks(s->png, PNG_HANDLE_CHUNK_NEVER, nullptr, 0);
    png_set_keep_unknown_chunks(s->png, PNG_HANDLE_CHUNK_NEVER, kSkippedChunks, kSkippedChunkCount);
    png_read_info(s->png, s->info);
    int compression = 0, filter = 0;
    png_get_IHDR(s->png, s->info, &s->width, &s->height, &s->depth, &s->colorType, &s->interlace, &compression,
                 &filter);
    if (s->colorType == PNG_COLOR_TYPE_PALETTE) {
        if (!png_get_PLTE(s->png, s->info, &s->palette, &s->paletteCount)) return 5;
        // Spreads packed indices to one byte per pixel, as StoreRow expects: the 2-bit byte 0x1B
        // becomes 0, 1, 2, 3.
        png_set_packing(s->png);
    }
    // Scales to the full range as well as unpacking: 4-bit 1 becomes 17 and 15 becomes 255.
    if (s->colorType == PNG_COLOR_TYPE_GRAY && s->depth < 8) png_set_expand_gray_1_2_4_to_8(s->png);
    if (s->colorType & PNG_COLOR_MASK_ALPHA) png_set_strip_alpha(s->png);
    if (s->depth == 16 && std::endian::native == std::endian::little) png_set_swap(s->png);
    if (s->interlace != PNG_INTERLACE_NONE) png_set_interlace_handling(s->png);
    // Fixes the transforms requested above; the row size and channel count read next describe rows
    // after them, so a new transform belongs before this call.
    png_read_update_info(s->png, s->info);
    s->rowBytes = png_get_rowbytes(s->png, s->info);
    s->channels = png_get_channels(s->png, s->info);
    return 0;
}

// One decoded row (interleaved, native byte order) into the planes of the image.
void StoreRow(ReadState* s, const BYTE* row, int y)
{
    CImage* image = s->image;
    const int width = static_cast<int>(s->width);
    if (s->colorType == PNG_COLOR_TYPE_PALETTE) {
        for (int p = 0; p < image->GetPlanes(); ++p) {
            auto* dst = static_cast<BYTE*>(image->GetImageAdr(0, y, p));
            for (int x = 0; x < width; ++x) {
                const int index = row[x];
                // The file may hold an index past the end of its palette; such a pixel becomes 0
                // in each plane.
                if (index >= s->paletteCount) {
                    dst[x] = 0;
                    continue;
                }
                const png_color& c = s->palette[index];
                dst[x] = p == 0 ? c.red : (p == 1 ? c.green : c.blue);
            }
        }
        return;
    }
    const int bytes = image->GetBytesPixel();
    const int planes = image->GetPlanes();
    for (int p = 0; p < planes; ++p) {
        auto* dst = static_cast<BYTE*>(image->GetImageAdr(0, y, p));
        if (s->channels == 1) {
            std::memcpy(dst, row, static_cast<std::size_t>(width) * bytes);
            continue;
        }
        // Sample p of pixel x starts at (x * channels + p) * bytes: green of pixel 2 in 16-bit RGB
        // is at (6 + 1) * 2 = 14.
        for (int x = 0; x < width; ++x)
            std::memcpy(dst + static_cast<std::size_t>(x) * bytes,
                        row + (static_cast<std::size_t>(x) * s->channels + p) * bytes, bytes);
    }
}

// Decodes the image data into the allocated image. 0 or a code.
int ReadRows(ReadState* s)
{
    if (setjmp(png_jmpbuf(s->png))) return s->shortFile ? 5 : 9;
    const int height = static_cast<int>(s->height);
    if (s->interlace == PNG_INTERLACE_NONE) {
        for (int y = 0; y < height; ++y) {
            png_read_row(s->png, s->rows, nullptr);
            StoreRow(s, s->rows, y);
            s->gauge->Position(y + 1, height);
        }
        // Nothing after the last row is asked for, so a file that lacks only its closing chunk
        // still reads.
        return 0;
    }
    // Adam7 spreads a row over several passes, so rows are complete only at the end and all of
    // them must be in memory at once.
    png_read_image(s->png, s->rowPointers);
    for (int y = 0; y < height; ++y) StoreRow(s, s->rowPointers[y], y);
    return 0;
}

int ReadImage(CImage* image, const std::string& path, HWND window, const char* text, ReadState* s)
{
    std::int64_t fileSize = 0;
    // Must come before fopen, which would wait on a pipe that has no writer.
    if (!IsRegularFile(path, &fileSize)) return 3;
    s->file = std::fopen(path.c_str(), "rb");
    if (!s->file) return 3;
    png_byte signature[8];
    if (std::fread(signature, 1, 8, s->file) != 8 || png_sig_cmp(signature, 0, 8) != 0) return 5;
    if (TooLarge(s->file)) return 11;

    s->png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, OnPngError, OnPngWarning);
    if (!s->png) return 6;
    s->info = png_create_info_struct(s->png);
    if (!s->info) return 6;
    if (const int code = ReadHeader(s)) return code;

    if (s->width == 0 || s->height == 0) return 5;
    if (s->width > kMaxSide || s->height > kMaxSide) return 11;
    const int fileChannels = png_get_channels(s->png, s->info);
    // Bytes per row before compression, with one filter byte. The channel count is the one after
    // alpha was stripped, so the sum may be low but does not refuse a good file. A grey 8-bit
    // image of 1000 x 1000 needs 1001 * 1000 bytes; files under 907 bytes cannot hold that and are
    // refused before anything is allocated for the pixels.
    const std::int64_t packed =
        (static_cast<std::int64_t>(s->width) * std::max(fileChannels, 1) * s->depth + 7) / 8 + 1;
    if (packed * s->height > fileSize * kInflateRatio + 65536) return 5;
    if (s->channels != 1 && s->channels != 3) return 11;

    int planes = s->channels;
    if (s->colorType == PNG_COLOR_TYPE_PALETTE) {
        s->greyPalette = true;
        // One coloured entry is enough for three planes, even if no pixel uses it.
        for (int i = 0; i < s->paletteCount; ++i) {
            const png_color& c = s->palette[i];
            if (c.red != c.green || c.green != c.blue) s->greyPalette = false;
        }
        planes = s->greyPalette ? 1 : 3;
    }
    const int bits = s->depth == 16 ? 16 : 8;

    image->Empty();
    image->SetBitsPixel(bits);
    image->SetSigned(0);
    image->SetWidth(static_cast<int>(s->width));
    image->SetHeight(static_cast<int>(s->height));
    image->SetPlanes(planes);
    image->SetBscale(1.0);
    image->SetBzero(0.0);
    if (!image->AllocImage(window, text) || !image->AllocLevel()) return 6;
    s->image = image;

    const bool interlaced = s->interlace != PNG_INTERLACE_NONE;
    const std::size_t rowCount = interlaced ? s->height : 1;
    s->rows = static_cast<BYTE*>(std::malloc(s->rowBytes * rowCount));
    if (!s->rows) return 6;
    if (interlaced) {
        s->rowPointers = static_cast<png_bytep*>(std::malloc(sizeof(png_bytep) * rowCount));
        if (!s->rowPointers) return 6;
        for (std::size_t y = 0; y < rowCount; ++y) s->rowPointers[y] = s->rows + y * s->rowBytes;
    }
    {
        // The gauge lives in this frame and not in ReadRows, so a libpng jump cannot skip its
        // destructor; the shared pointer is cleared before it goes.
        CProgressGauge gauge(window, text);
        s->gauge = &gauge;
        const int code = ReadRows(s);
        s->gauge = nullptr;
        if (code) return code;
    }

    if (bits == 8) {
        for (int p = 0; p < planes; ++p) image->SetLevel(p, 0.0, 255.0);
        image->SetOwnLevel(1);
    } else {
        image->SetDefaultLevel();
        image->SetOwnLevel(0);
    }
    CString format("PNG");
    if (s->interlace != PNG_INTERLACE_NONE) format += CString(" (") + kInterlaceText + ")";
    image->SetOrgFileName(path.c_str());
    image->SetOrgFileFormat(format);
    image->SetOrgBitsPixel(bits);
    image->SetOrgPlanes(planes);
    image->SetSaveableFormat(1);
    image->SetSaveableFile(AfxIsFileWritable(path));
    return 0;
}

// A physical value through the display levels onto 0..top, clipped (NaN gives 0).
unsigned MapLevel(double v, double lo, double hi, unsigned top)
{
    // An empty or reversed range would divide by zero or flip the scale, so it becomes a step at
    // hi. A NaN level also ends up here, because the comparison is negated.
    if (!(hi > lo)) return v >= hi ? top : 0;
    const double t = (v - lo) / (hi - lo) * top;
    if (!(t > 0.0)) return 0;
    // Clipping comes before the cast, since converting a double too large for unsigned is
    // undefined. With levels 0..100 and top 255, 50 gives 127.5 and rounds to 128.
    if (t >= top) return top;
    return static_cast<unsigned>(t + 0.5);
}

// How the writer turns the image's samples into file samples.
enum class Source { Raw, RawFolded16, Levels };

// Shared with WriteRows across libpng's jumps. CPng::Write frees png, info, row and physical; file
// belongs to the CAtomicFile in WriteImage and is not closed there.
struct WriteState {
    std::FILE* file = nullptr;
    png_structp png = nullptr;
    png_infop info = nullptr;
    const CImage* image = nullptr;
    int depth = 8;
    int level = 6;
    int interlace = 0;
    Source source = Source::Levels;
    BYTE* row = nullptr;        // malloc'd file row
    double* physical = nullptr; // malloc'd, one plane row
    CProgressGauge* gauge = nullptr;
};

void MakeRow(WriteState* s, int y)
{
    const CImage* image = s->image;
    const int width = image->GetWidth();
    const int planes = image->GetPlanes();
    for (int p = 0; p < planes; ++p) {
        if (s->source == Source::Levels) {
            LoadPhysicalRow(image, y, p, s->physical);
            const double lo = image->GetLevelMin(p);
            const double hi = image->GetLevelMax(p);
            if (s->depth == 16) {
                auto* out = reinterpret_cast<std::uint16_t*>(s->row);
                for (int x = 0; x < width; ++x)
                    out[static_cast<std::size_t>(x) * planes + p] =
                        static_cast<std::uint16_t>(MapLevel(s->physical[x], lo, hi, 65535));
            } else {
                for (int x = 0; x < width; ++x)
                    s->row[static_cast<std::size_t>(x) * planes + p] =
                        static_cast<BYTE>(MapLevel(s->physical[x], lo, hi, 255));
            }
            continue;
        }
        const auto* src = static_cast<const BYTE*>(image->GetImageAdr(0, y, p));
        if (s->depth == 16) {
            const auto* in = reinterpret_cast<const std::uint16_t*>(src);
            auto* out = reinterpret_cast<std::uint16_t*>(s->row);
            // Flipping the top bit equals adding 32768: stored -32768 becomes 0, 0 becomes 32768
            // and 32767 becomes 65535.
            const std::uint16_t flip = s->source == Source::RawFolded16 ? 0x8000 : 0;
            for (int x = 0; x < width; ++x)
                out[static_cast<std::size_t>(x) * planes + p] = static_cast<std::uint16_t>(in[x] ^ flip);
        } else {
            for (int x = 0; x < width; ++x) s->row[static_cast<std::size_t>(x) * planes + p] = src[x];
        }
    }
}

int WriteRows(WriteState* s)
{
    if (setjmp(png_jmpbuf(s->png))) return 10;
    const CImage* image = s->image;
    png_init_io(s->png, s->file);
    png_set_IHDR(s->png, s->info, static_cast<png_uint_32>(image->GetWidth()),
                 static_cast<png_uint_32>(image->GetHeight()), s->depth,
                 image->GetPlanes() == 3 ? PNG_COLOR_TYPE_RGB : PNG_COLOR_TYPE_GRAY,
                 s->interlace ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_set_compression_level(s->png, s->level);
    png_write_info(s->png, s->info);
    // libpng wants write transforms set after png_write_info; PNG stores 16-bit samples
    // big-endian.
    if (s->depth == 16 && std::endian::native == std::endian::little) png_set_swap(s->png);
    const int passes = s->interlace ? png_set_interlace_handling(s->png) : 1;
    const int height = image->GetHeight();
    for (int pass = 0; pass < passes; ++pass) {
        for (int y = 0; y < height; ++y) {
            // Each Adam7 pass takes the full height and libpng picks its pixels, so every row is
            // made seven times; 100 rows count as 700 gauge steps.
            MakeRow(s, y);
            png_write_row(s->png, s->row);
            s->gauge->Position(static_cast<std::int64_t>(pass) * height + y + 1,
                               static_cast<std::int64_t>(passes) * height);
        }
    }
    png_write_end(s->png, s->info);
    return 0;
}

int WriteImage(const CImage* image, const std::string& target, WriteState* s, HWND window, const char* text)
{
    CAtomicFile temp(target);
    if (!temp.Create()) return 2;
    s->file = temp.File();
    s->png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, OnPngError, OnPngWarning);
    if (!s->png) return 6;
    s->info = png_create_info_struct(s->png);
    if (!s->info) return 6;
    const std::size_t samples = static_cast<std::size_t>(image->GetWidth()) * image->GetPlanes();
    s->row = static_cast<BYTE*>(std::malloc(samples * (s->depth / 8)));
    s->physical = static_cast<double*>(std::malloc(sizeof(double) * static_cast<std::size_t>(image->GetWidth())));
    if (!s->row || !s->physical) return 6;
    {
        CProgressGauge gauge(window, text);
        s->gauge = &gauge;
        const int code = WriteRows(s);
        s->gauge = nullptr;
        if (code) return code;
    }
    s->file = nullptr;
    // Any return above leaves without Commit, so the previous file at the target stays in place.
    return temp.Commit() ? 0 : 10;
}

}  // namespace

int CPng::Read(CImage* image, const char* path, HWND window, const char* text)
{
    ReadState state;
    // The state is declared outside the callback, so the cleanup below sees whatever ReadImage had
    // reached when it returned.
    const int code = RunImageFileReader(
        [&state](CImage* target, const std::string& localPath, HWND owner, const char* caption) {
            return ReadImage(target, localPath, owner, caption, &state);
        },
        image, path, window, text);
    if (state.png) png_destroy_read_struct(&state.png, state.info ? &state.info : nullptr, nullptr);
    std::free(state.rowPointers);
    std::free(state.rows);
    if (state.file) std::fclose(state.file);
    return code;
}

int CPng::Write(CImage* image, const char* path, int level, int interlace, int depth, HWND window,
                const char* text)
{
    if (!image || image->IsEmpty() || !path) return 11;
    if (image->GetPlanes() != 1 && image->GetPlanes() != 3) return 11;
    WriteState state;
    state.image = image;
    state.level = std::clamp(level, 0, 9);
    state.interlace = interlace ? 1 : 0;
    state.depth = depth == 16 ? 16 : 8;
    const int bits = image->GetBitsPixel();
    const bool identity = image->GetBscale() == 1.0 && image->GetBzero() == 0.0;
    // These tests use the depth argument, not state.depth: an 8-bit image written with depth -32
    // still gives an 8-bit file, but through its display levels. Raw copies need samples that
    // already equal their physical values.
    if (depth == 8 && bits == 8 && identity) state.source = Source::Raw;
    else if (depth == 16 && bits == 16 && !image->GetSigned() && identity) state.source = Source::Raw;
    else if (depth == 16 && bits == 16 && image->GetSigned() && image->GetBscale() == 1.0 &&
             image->GetBzero() == 32768.0)
        state.source = Source::RawFolded16;  // the FITS unsigned convention holds unsigned values exactly
    int code = 6;
    try {
        code = WriteImage(image, AfxLocalPath(path), &state, window, text);
    } catch (const std::bad_alloc&) {
        code = 6;
    }
    if (state.png) png_destroy_write_struct(&state.png, state.info ? &state.info : nullptr);
    std::free(state.row);
    std::free(state.physical);
    return code;
}

int CPng::GetInterlaceMode(const char* formatText)
{
    CString text(formatText);
    if (text.Find(kInterlaceText) >= 0) return 1;
    text.MakeUpper();
    return text.Find("INTERLACE") >= 0 ? 1 : 0;
}
