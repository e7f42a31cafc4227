#include "Jpeg.h"

#include <csetjmp>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <new>
#include <string>
#include <vector>

// jpeglib.h needs size_t and FILE declared first.
#include <jpeglib.h>
#include <jerror.h>

#include "AtomicFile.h"
#include "Exif.h"
#include "ImageFileReader.h"
#include "JpegStrings.h"
#include "ProgressGauge.h"
#include "RowClones.h"

namespace {

// Ends the gauge on an encoder or decoder error, which may come before the gauge started: the end
// message is sent either way, so the caller's status bar is always cleared.
void EndGauge(std::optional<CProgressGauge>* gauge, HWND window)
{
    if (gauge->has_value()) gauge->reset();
    else CProgressGauge::End(window);
}

// Limits against files that lie about their size. A Huffman-coded scan spends at least one bit per 8 x 8
// block, so no honest file holds more than about 512 pixels per byte; arithmetic-coded blank frames could,
// and are refused with the liars once they pass a million pixels.
constexpr std::uint64_t kPixelsAlwaysAllowed = 1u << 20;
constexpr std::uint64_t kPixelsPerFileByte = 1024;
constexpr std::uint64_t kMaxPixels = 1u << 30;
constexpr long kMaxDecoderMemory = 2047L * 1024 * 1024;
constexpr int kMaxScans = 1000;  // a progressive file needs about ten; thousands only burn time

// The error manager: messages are formatted and dropped, fatal errors jump back to the caller.
struct ErrorManager {
    jpeg_error_mgr pub;
    std::jmp_buf jump;
    char message[JMSG_LENGTH_MAX > 200 ? JMSG_LENGTH_MAX : 200];
};

void DropMessage(j_common_ptr cinfo)
{
    auto* err = reinterpret_cast<ErrorManager*>(cinfo->err);
    (*cinfo->err->format_message)(cinfo, err->message);
}

void JumpBack(j_common_ptr cinfo)
{
    (*cinfo->err->output_message)(cinfo);
    std::longjmp(reinterpret_cast<ErrorManager*>(cinfo->err)->jump, 1);
}

// Stops a progressive file whose scans never end.
void LimitScans(j_common_ptr cinfo)
{
    if (cinfo->is_decompressor) {
        auto* d = reinterpret_cast<j_decompress_ptr>(cinfo);
        if (d->input_scan_number > kMaxScans) {
            cinfo->err->msg_code = JERR_NOT_COMPILED;
            (*cinfo->err->error_exit)(cinfo);
        }
    }
}

// Everything the setjmp-guarded decoder shares with its caller. Plain data only: no C++ object with a
// destructor may live in a frame that libjpeg jumps out of, so the gauge lives in the caller's frame.
struct ReadState {
    const BYTE* bytes = nullptr;  // the whole file: the decoder reads from memory, so skipping a segment
    std::uint64_t fileSize = 0;   // that claims more than the file holds costs no call to the system
    CImage* image = nullptr;
    HWND window = nullptr;
    const char* text = nullptr;
    std::optional<CProgressGauge>* gauge = nullptr;
    jpeg_decompress_struct cinfo;
    ErrorManager err;
    jpeg_progress_mgr progress;
    int progressive = 0;
};

// Rows decoded per call: enough to let the decoder hand over several at once.
constexpr int kBatchRows = 16;

// Interleaved samples (the first three of each pixel's components) into three planes.
SKYDECK_ROW_CLONES void SplitRow(const JSAMPLE* in, int components, int width, BYTE* r, BYTE* g, BYTE* b)
{
    if (components == 3) {
#pragma omp simd
        for (int x = 0; x < width; ++x) {
            r[x] = in[3 * x];
            g[x] = in[3 * x + 1];
            b[x] = in[3 * x + 2];
        }
        return;
    }
    for (int x = 0; x < width; ++x, in += components) {
        r[x] = in[0];
        g[x] = in[1];
        b[x] = in[2];
    }
}

// Samples of one decoded row into row y of the image's planes.
void StoreRow(CImage* image, int y, const JSAMPLE* in, int components, J_COLOR_SPACE space)
{
    const int width = image->GetWidth();
    auto* r = static_cast<BYTE*>(image->GetImageAdr(0, y, 0));
    auto* g = static_cast<BYTE*>(image->GetImageAdr(0, y, 1));
    auto* b = static_cast<BYTE*>(image->GetImageAdr(0, y, 2));
    if (components == 1) {
        std::memcpy(r, in, static_cast<std::size_t>(width));
        std::memcpy(g, in, static_cast<std::size_t>(width));
        std::memcpy(b, in, static_cast<std::size_t>(width));
    } else if (components == 4 && (space == JCS_CMYK || space == JCS_YCCK)) {
        // Such files store inverted ink values: each colour is its ink times black.
        for (int x = 0; x < width; ++x, in += 4) {
            r[x] = static_cast<BYTE>(in[0] * in[3] / 255);
            g[x] = static_cast<BYTE>(in[1] * in[3] / 255);
            b[x] = static_cast<BYTE>(in[2] * in[3] / 255);
        }
    } else {
        SplitRow(in, components, width, r, g, b);
    }
}

// Decodes the file into the image. 0, 6 or 9. The gauge is started here and, on an error, ended.
int Decode(ReadState* s)
{
    s->cinfo.err = jpeg_std_error(&s->err.pub);
    s->err.pub.output_message = DropMessage;
    s->err.pub.error_exit = JumpBack;
    if (setjmp(s->err.jump)) {
        jpeg_destroy_decompress(&s->cinfo);
        EndGauge(s->gauge, s->window);
        return 9;
    }
    jpeg_create_decompress(&s->cinfo);
    s->progress.progress_monitor = LimitScans;
    s->cinfo.progress = &s->progress;
    s->cinfo.mem->max_memory_to_use = kMaxDecoderMemory;
    jpeg_mem_src(&s->cinfo, s->bytes, static_cast<unsigned long>(s->fileSize));
    jpeg_read_header(&s->cinfo, TRUE);

    const std::uint64_t pixels = static_cast<std::uint64_t>(s->cinfo.image_width) * s->cinfo.image_height;
    if (pixels > kPixelsAlwaysAllowed && pixels > s->fileSize * kPixelsPerFileByte) {
        jpeg_destroy_decompress(&s->cinfo);
        return 9;
    }
    if (pixels > kMaxPixels) {
        jpeg_destroy_decompress(&s->cinfo);
        return 6;
    }
    jpeg_start_decompress(&s->cinfo);
    s->progressive = jpeg_has_multiple_scans(&s->cinfo) ? 1 : 0;
    const int components = s->cinfo.output_components;
    if (components != 1 && components < 3) ERREXIT(&s->cinfo, JERR_CONVERSION_NOTIMPL);
    JSAMPARRAY rows = (*s->cinfo.mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(&s->cinfo), JPOOL_IMAGE,
                                                    s->cinfo.output_width * components, kBatchRows);

    CImage* image = s->image;
    image->SetPlanes(3);
    image->SetWidth(static_cast<int>(s->cinfo.output_width));
    image->SetHeight(static_cast<int>(s->cinfo.output_height));
    image->SetBitsPixel(8);
    image->SetSigned(0);
    image->SetBscale(1.0);
    image->SetBzero(0.0);
    if (!image->AllocImage(s->window, s->text)) {
        jpeg_destroy_decompress(&s->cinfo);
        return 6;
    }

    CProgressGauge& gauge = s->gauge->emplace(s->window, s->text);
    const int height = image->GetHeight();
    while (s->cinfo.output_scanline < s->cinfo.output_height) {
        const int y = static_cast<int>(s->cinfo.output_scanline);
        const int got = static_cast<int>(jpeg_read_scanlines(&s->cinfo, rows, kBatchRows));
        if (got < 1) ERREXIT(&s->cinfo, JERR_INPUT_EOF);
        for (int i = 0; i < got; ++i) {
            gauge.Position(y + i + 1, height);
            StoreRow(image, y + i, rows[i], components, s->cinfo.out_color_space);
        }
    }
    jpeg_finish_decompress(&s->cinfo);
    jpeg_destroy_decompress(&s->cinfo);
    return 0;
}

struct WriteState {
    std::FILE* file = nullptr;
    CImage* image = nullptr;
    HWND window = nullptr;
    const char* text = nullptr;
    std::optional<CProgressGauge>* gauge = nullptr;
    int quality = 75;
    int progressive = 0;
    JSAMPLE* buffer = nullptr;
    jpeg_compress_struct cinfo;
    ErrorManager err;
};

// Encodes the image into the open file. 0, 8, or 10 when the file could not be written (a full disk).
int Encode(WriteState* s)
{
    s->cinfo.err = jpeg_std_error(&s->err.pub);
    s->err.pub.output_message = DropMessage;  // the caller reports by code; nothing goes to the terminal
    s->err.pub.error_exit = JumpBack;
    if (setjmp(s->err.jump)) {
        const int code = s->err.pub.msg_code == JERR_FILE_WRITE ? 10 : 8;
        jpeg_destroy_compress(&s->cinfo);
        EndGauge(s->gauge, s->window);
        return code;
    }
    jpeg_create_compress(&s->cinfo);
    if (!s->buffer) ERREXIT(&s->cinfo, JERR_OUT_OF_MEMORY);
    jpeg_stdio_dest(&s->cinfo, s->file);
    CImage* image = s->image;
    s->cinfo.image_width = static_cast<JDIMENSION>(image->GetWidth());
    s->cinfo.image_height = static_cast<JDIMENSION>(image->GetHeight());
    s->cinfo.input_components = 3;
    s->cinfo.in_color_space = JCS_RGB;
    jpeg_set_defaults(&s->cinfo);
    jpeg_set_quality(&s->cinfo, s->quality, TRUE);
    if (s->progressive) jpeg_simple_progression(&s->cinfo);
    CProgressGauge& gauge = s->gauge->emplace(s->window, s->text);
    jpeg_start_compress(&s->cinfo, TRUE);

    const int width = image->GetWidth();
    const int height = image->GetHeight();
    const bool mono = image->GetPlanes() == 1;
    JSAMPROW row[1] = {s->buffer};
    for (int y = 0; y < height; ++y) {
        gauge.Position(y + 1, height);
        const auto* r = static_cast<const BYTE*>(image->GetImageAdr(0, y, 0));
        const auto* g = mono ? r : static_cast<const BYTE*>(image->GetImageAdr(0, y, 1));
        const auto* b = mono ? r : static_cast<const BYTE*>(image->GetImageAdr(0, y, 2));
        JSAMPLE* out = s->buffer;
        for (int x = 0; x < width; ++x) {
            *out++ = r[x];
            *out++ = g[x];
            *out++ = b[x];
        }
        jpeg_write_scanlines(&s->cinfo, row, 1);
    }
    jpeg_finish_compress(&s->cinfo);
    jpeg_destroy_compress(&s->cinfo);
    return 0;
}

}  // namespace

int CJpeg::Read(CImage* image, const char* path, HWND window, const char* text)
{
    if (!image || !path) return 3;
    const std::string local = AfxLocalPath(path);
    // Only regular files: opening a pipe or a device could wait forever.
    std::vector<BYTE> bytes;
    try {
        if (const int code = ReadWholeFile(local, &bytes)) return code;
    } catch (const std::bad_alloc&) {
        return 6;
    }

    std::optional<CProgressGauge> gauge;  // started by the decoder, ended when everything is read
    auto* s = static_cast<ReadState*>(std::calloc(1, sizeof(ReadState)));
    if (!s) return 6;
    s->bytes = bytes.data();
    s->fileSize = bytes.size();
    s->image = image;
    s->window = window;
    s->text = text;
    s->gauge = &gauge;
    const int code = Decode(s);
    const int progressive = s->progressive;
    std::free(s);
    if (code) return code;

    if (!image->AllocLevel()) return 6;
    for (int p = 0; p < image->GetPlanes(); ++p) image->SetLevel(p, 0.0, 255.0);
    image->SetOwnLevel(1);
    image->SetSaveableFormat(1);
    image->SetSaveableFile(AfxIsFileWritable(local));

    CExif exif;
    const bool hasExif = exif.FitsWriteHeader(image, path) && exif.ReadHeader(image, path);
    const UINT format = hasExif ? (progressive ? IDS_JPEG_FORMAT_PROGRESSIVE_EXIF : IDS_JPEG_FORMAT_EXIF)
                                : (progressive ? IDS_JPEG_FORMAT_PROGRESSIVE : IDS_JPEG_FORMAT);
    image->SetOrgFileName(path);
    image->SetOrgFileFormat(JpegLoadString(format));
    image->SetOrgBitsPixel(24);
    image->SetOrgPlanes(0);
    return 0;
}

int CJpeg::Write(CImage* image, const char* path, int quality, int progressive, HWND window, const char* text)
{
    if (!path) return 2;
    // Declared first, so the gauge ends after the new file is in place or removed.
    std::optional<CProgressGauge> gauge;
    CAtomicFile temp(AfxLocalPath(path));
    if (!temp.Create()) return 2;
    if (!image || image->IsEmpty() || image->GetBitsPixel() != 8 ||
        (image->GetPlanes() != 1 && image->GetPlanes() != 3))
        return 8;

    auto* s = static_cast<WriteState*>(std::calloc(1, sizeof(WriteState)));
    if (!s) return 8;
    s->file = temp.File();
    s->image = image;
    s->window = window;
    s->text = text;
    s->gauge = &gauge;
    s->quality = quality;
    s->progressive = progressive;
    s->buffer = static_cast<JSAMPLE*>(std::malloc(static_cast<std::size_t>(image->GetWidth()) * 3));
    const int code = Encode(s);
    std::free(s->buffer);
    std::free(s);
    if (code) return code;  // the encoder has ended the gauge
    return temp.Commit() ? 0 : 10;
}

int CJpeg::GetProgressiveMode(const CString& format)
{
    return format.Find(JpegLoadString(IDS_JPEG_FORMAT_PROGRESSIVE)) >= 0 ? 1 : 0;
}
