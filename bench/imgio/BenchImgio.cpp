// Reading and writing 4096 x 4096 images through the input and output layer, each case beside its
// reference measured in the same run: a read beside a plain read of the same file (what the disk and page
// cache give), a write beside a plain write of the same bytes to a new file, the JPEG read beside libjpeg
// decoding the same file alone. Every case reports its best time, ref_ms and ratio (best / reference), the
// file's bytes per second, the pixels per second, the cores, the load average, and the peak memory it
// added beside its output size (the image for reads, the file for writes); reads include the conversion
// to float, writes the conversion from it. The reference cases also run on their own. A tile-compressed
// FITS read (BM_ReadCompressed) stands beside the plain read of its file.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QGuiApplication>
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <thread>
#include <filesystem>
#include <string>
#include <vector>

// jpeglib.h needs size_t and FILE declared first.
#include <cstdio>
#include <jpeglib.h>
#include <png.h>

#include "../BenchReport.h"
#include "Fits.h"  // first: its WinTypes.h defines LONGLONG, as cfitsio takes it
#include "VelImage.h"
#include "VelImageIO.h"

#define LONGLONG_TYPE
#include <fitsio.h>

namespace {

constexpr int kSize = 4096;
constexpr double kPixels = double(kSize) * kSize / 1e6;  // millions

struct Format {
    const char* name;
    const char* file;
    int readBits;          // what the image remembers, so a save without the dialog picks this depth
    const char* readWith;  // its read-with format text
};
const Format kFormats[] = {
    {"FITS 16-bit", "bench16.fts", 16, "FITS"},
    {"FITS float", "bench32f.fts", -32, "FITS"},
    {"TIFF 16-bit", "bench16.tif", 16, "TIFF"},
    {"PNG 16-bit", "bench16.png", 16, "PNG"},
    {"JPEG 8-bit", "bench8.jpg", 24, "JPEG"},
    {"SBIG 16-bit", "bench16.st7", 16, "SBIG ST-7"},
    {"BMP 24-bit", "bench24.bmp", 24, "BMP"},
    {"BMP 8-bit", "bench8.bmp", 8, "BMP"},
};
constexpr int kFormatCount = static_cast<int>(std::size(kFormats));
constexpr int kJpeg = 4;
constexpr int kReferenceRuns = 5;

const std::string& Folder()
{
    static const std::string folder = [] {
        char name[] = "/tmp/bench_imgio_XXXXXX";
        if (!::mkdtemp(name)) std::abort();
        return std::string(name);
    }();
    return folder;
}

std::string PathOf(const Format& f) { return Folder() + "/" + f.file; }

// A camera-like 16-bit sky as float samples: a gradient with noise.
CVelImage& Source()
{
    static CVelImage image(-32, kSize, kSize, 1, 1.0, 0.0, 0, nullptr, nullptr);
    static bool filled = false;
    if (!filled) {
        unsigned state = 12345u;
        for (int y = 0; y < kSize; ++y) {
            float* row = image.GetRowAdr(y, 0);
            for (int x = 0; x < kSize; ++x) {
                state = state * 1664525u + 1013904223u;
                row[x] = static_cast<float>(static_cast<int>(2000.0f + 2.0f * (x + y) + static_cast<float>(state >> 22)));
            }
        }
        image.SetLevel(0, 2000.0, 20000.0);
        filled = true;
    }
    return image;
}

void Prepare(const Format& f, CVelImage* image)
{
    image->SetOrgBitsPixel(f.readBits);
    image->SetOrgFileFormat(f.readWith);
}

std::int64_t FileSize(const std::string& path)
{
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 ? st.st_size : 0;
}

// Makes each file once, through the writer being measured.
void EnsureFile(const Format& f)
{
    if (FileSize(PathOf(f)) > 0) return;
    CVelImage image(Source());
    Prepare(f, &image);
    if (!CVelImageIO::WriteImageFile(&image, PathOf(f).c_str(), 0)) std::abort();
}

// The case's own time of one pass, in milliseconds.
template <typename Fn>
double TimeMs(Fn&& fn)
{
    const auto t0 = std::chrono::steady_clock::now();
    fn();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
}

// One plain write of bytes to a new file at path, in one call.
bool PlainWrite(const std::string& bytes, const std::string& path)
{
    ::unlink(path.c_str());
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const bool ok = fd >= 0 && ::write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
    if (fd >= 0) ::close(fd);
    return ok;
}

// One plain read of the file into memory in 1 MB pieces, as cat does.
void PlainRead(const std::string& path, std::vector<char>& buffer)
{
    const int fd = ::open(path.c_str(), O_RDONLY);
    std::int64_t total = 0;
    for (ssize_t n; (n = ::read(fd, buffer.data(), buffer.size())) > 0;) total += n;
    ::close(fd);
    benchmark::DoNotOptimize(total);
}

// libjpeg alone decoding the file into interleaved rows of one reused buffer. False when it cannot open it.
bool JpegDecode(const std::string& path, std::vector<JSAMPLE>& rows)
{
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) return false;
    jpeg_decompress_struct cinfo;
    jpeg_error_mgr err;
    cinfo.err = jpeg_std_error(&err);
    jpeg_create_decompress(&cinfo);
    jpeg_stdio_src(&cinfo, file);
    jpeg_read_header(&cinfo, TRUE);
    jpeg_start_decompress(&cinfo);
    const std::size_t stride = std::size_t(cinfo.output_width) * cinfo.output_components;
    constexpr int kRows = 16;
    rows.resize(stride * kRows);
    JSAMPROW pointers[kRows];
    for (int i = 0; i < kRows; ++i) pointers[i] = rows.data() + stride * i;
    while (cinfo.output_scanline < cinfo.output_height) jpeg_read_scanlines(&cinfo, pointers, kRows);
    jpeg_finish_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);
    std::fclose(file);
    benchmark::DoNotOptimize(rows.data());
    return true;
}

std::string FileBytes(const Format& f)
{
    std::ifstream in(PathOf(f), std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Beside a plain write of the same bytes to a new file.
void BM_Write(benchmark::State& state)
{
    const Format& f = kFormats[state.range(0)];
    state.SetLabel(f.name);
    EnsureFile(f);
    CVelImage image(Source());
    Prepare(f, &image);
    const long resident = benchreport::StartPeak();
    double best = 1e300;
    // Like the plain write, each save makes a new file. Saving over an existing file costs more on file systems
    // that start writing the new file out when it replaces the old one (ext4): that keeps a save that a power
    // failure interrupts from leaving an empty file in place of both, and is kept.
    for (auto _ : state) {
        ::unlink(PathOf(f).c_str());
        best = std::min(best, TimeMs([&] {
            if (!CVelImageIO::WriteImageFile(&image, PathOf(f).c_str(), 0)) state.SkipWithError("write failed");
        }));
    }
    const std::int64_t size = FileSize(PathOf(f));
    state.SetBytesProcessed(state.iterations() * size);
    state.counters["Mpix/s"] = benchmark::Counter(state.iterations() * kPixels, benchmark::Counter::kIsRate);
    benchreport::Report(state, resident, static_cast<double>(size));
    const std::string bytes = FileBytes(f);
    const std::string copy = PathOf(f) + ".plain";
    benchreport::Beside(state, best, benchreport::BestMs([&] { PlainWrite(bytes, copy); }, kReferenceRuns));
    ::unlink(copy.c_str());
}

// The floor of a write: the same bytes written to a new file in one call.
void BM_PlainWrite(benchmark::State& state)
{
    const Format& f = kFormats[state.range(0)];
    state.SetLabel(f.name);
    EnsureFile(f);
    const std::string bytes = FileBytes(f);
    const std::string copy = PathOf(f) + ".plain";
    const long resident = benchreport::StartPeak();
    for (auto _ : state)
        if (!PlainWrite(bytes, copy)) state.SkipWithError("write failed");
    ::unlink(copy.c_str());
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(bytes.size()));
    benchreport::Report(state, resident, static_cast<double>(bytes.size()));
}

// Beside a plain read of the same file; the JPEG case beside libjpeg's decode alone too (jpeg_ms and
// jpeg_ratio).
void BM_Read(benchmark::State& state)
{
    const Format& f = kFormats[state.range(0)];
    state.SetLabel(f.name);
    EnsureFile(f);
    const long resident = benchreport::StartPeak();
    double best = 1e300;
    for (auto _ : state)
        best = std::min(best, TimeMs([&] {
            CVelImage image;
            CReadParam param;
            param.SetFileTypeDefaulted(PathOf(f).c_str());
            int autoLevel = 0;
            if (!CVelImageIO::ReadFile(&image, PathOf(f).c_str(), &param, -32, &autoLevel))
                state.SkipWithError("read failed");
        }));
    state.SetBytesProcessed(state.iterations() * FileSize(PathOf(f)));
    state.counters["Mpix/s"] = benchmark::Counter(state.iterations() * kPixels, benchmark::Counter::kIsRate);
    benchreport::Report(state, resident, double(kSize) * kSize * sizeof(float));
    std::vector<char> buffer(1 << 20);
    benchreport::Beside(state, best, benchreport::BestMs([&] { PlainRead(PathOf(f), buffer); }, kReferenceRuns));
    if (state.range(0) == kJpeg) {
        std::vector<JSAMPLE> rows;
        const double decode = benchreport::BestMs([&] { JpegDecode(PathOf(f), rows); }, kReferenceRuns);
        state.counters["jpeg_ms"] = decode;
        state.counters["jpeg_ratio"] = best / decode;
    }
}

// The JPEG reference on its own: libjpeg alone decoding the same file.
void BM_JpegDecodeOnly(benchmark::State& state)
{
    const Format& f = kFormats[kJpeg];
    state.SetLabel("JPEG 8-bit, libjpeg decode alone");
    EnsureFile(f);
    const long resident = benchreport::StartPeak();
    std::vector<JSAMPLE> rows;
    for (auto _ : state)
        if (!JpegDecode(PathOf(f), rows)) {
            state.SkipWithError("open failed");
            break;
        }
    state.SetBytesProcessed(state.iterations() * FileSize(PathOf(f)));
    state.counters["Mpix/s"] = benchmark::Counter(state.iterations() * kPixels, benchmark::Counter::kIsRate);
    benchreport::Report(state, resident, static_cast<double>(rows.size()));
}

// The floor of a read on its own: the file's bytes read into memory in 1 MB pieces.
void BM_PlainRead(benchmark::State& state)
{
    const Format& f = kFormats[state.range(0)];
    state.SetLabel(f.name);
    EnsureFile(f);
    std::vector<char> buffer(1 << 20);
    const long resident = benchreport::StartPeak();
    for (auto _ : state) PlainRead(PathOf(f), buffer);
    state.SetBytesProcessed(state.iterations() * FileSize(PathOf(f)));
    benchreport::Report(state, resident, static_cast<double>(buffer.size()));
}

// A tile-compressed FITS file as astropy and fpack write them by default: RICE_1, one row a tile, unsigned
// 16-bit samples (BZERO 32768), the sky of the other cases. BENCH_IMGIO_COMPRESSED names another such file
// to read instead (one written by astropy, say).
const std::string& CompressedPath()
{
    static const std::string path = [] {
        if (const char* other = std::getenv("BENCH_IMGIO_COMPRESSED")) return std::string(other);
        const std::string made = Folder() + "/bench16rice.fits";
        fitsfile* f = nullptr;
        int status = 0;
        fits_create_diskfile(&f, made.c_str(), &status);
        fits_set_compression_type(f, RICE_1, &status);
        long naxes[2] = {kSize, kSize};
        fits_create_img(f, USHORT_IMG, 2, naxes, &status);
        std::vector<unsigned short> row(kSize);
        for (int y = 0; y < kSize && !status; ++y) {
            const float* source = Source().GetRowAdr(y, 0);
            for (int x = 0; x < kSize; ++x) row[x] = static_cast<unsigned short>(source[x]);
            fits_write_img(f, TUSHORT, LONGLONG(y) * kSize + 1, kSize, row.data(), &status);
        }
        fits_close_file(f, &status);
        if (status) std::abort();
        return made;
    }();
    return path;
}

// The compressed file read by the FITS reader (its samples as stored, what astropy's read gives) and by
// the image layer (to float, as BM_Read), beside a plain read of the same bytes: ratio is the FITS
// reader's best / the plain read's, image_ms the image layer's best. Compare fits_ms with astropy's
// read of the same file (BENCH_IMGIO_COMPRESSED) in the same minutes, taking turns.
void BM_ReadCompressed(benchmark::State& state)
{
    state.SetLabel("FITS RICE 16-bit, row tiles");
    const std::string& path = CompressedPath();
    const long resident = benchreport::StartPeak();
    double best = 1e300, image = 1e300;
    for (auto _ : state) {
        best = std::min(best, TimeMs([&] {
            CImage read;
            if (CFits::Read(&read, path.c_str(), 1, nullptr, nullptr) != 0) state.SkipWithError("read failed");
        }));
        image = std::min(image, TimeMs([&] {
            CVelImage read;
            CReadParam param;
            param.SetFileTypeDefaulted(path.c_str());
            int autoLevel = 0;
            if (!CVelImageIO::ReadFile(&read, path.c_str(), &param, -32, &autoLevel)) state.SkipWithError("read failed");
        }));
    }
    state.SetBytesProcessed(state.iterations() * FileSize(path));
    state.counters["fits_ms"] = best;
    state.counters["image_ms"] = image;
    benchreport::Report(state, resident, double(kSize) * kSize * sizeof(float));
    std::vector<char> buffer(1 << 20);
    benchreport::Beside(state, best, benchreport::BestMs([&] { PlainRead(path, buffer); }, kReferenceRuns));
}

constexpr int kPng16 = 3;
constexpr int kPngLevel = 4;  // the writer's default: compression setting 5 of 1..10

// The 16-bit PNG file's rows as libpng reads them (big-endian samples).
std::vector<png_byte> PngRows(const std::string& path, png_uint_32* width, png_uint_32* height)
{
    std::vector<png_byte> rows;
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) return rows;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    if (setjmp(png_jmpbuf(png))) std::abort();
    png_init_io(png, file);
    png_read_info(png, info);
    *width = png_get_image_width(png, info);
    *height = png_get_image_height(png, info);
    const std::size_t stride = png_get_rowbytes(png, info);
    rows.resize(stride * *height);
    std::vector<png_bytep> pointers(*height);
    for (png_uint_32 y = 0; y < *height; ++y) pointers[y] = rows.data() + stride * y;
    png_read_image(png, pointers.data());
    png_destroy_read_struct(&png, &info, nullptr);
    std::fclose(file);
    return rows;
}

// libpng alone writing those rows to a new file with the writer's settings: 16-bit grey, not interlaced,
// the compression level above and libpng's default filters, row by row.
bool LibpngWrite(const std::vector<png_byte>& rows, png_uint_32 width, png_uint_32 height, const std::string& path)
{
    ::unlink(path.c_str());
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    if (setjmp(png_jmpbuf(png))) std::abort();
    png_init_io(png, file);
    png_set_IHDR(png, info, width, height, 16, PNG_COLOR_TYPE_GRAY, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_set_compression_level(png, kPngLevel);
    png_write_info(png, info);
    const std::size_t stride = std::size_t(width) * 2;
    for (png_uint_32 y = 0; y < height; ++y) png_write_row(png, rows.data() + stride * y);
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return std::fclose(file) == 0;
}

// The 16-bit PNG save beside libpng's own write of the same rows at the same settings, taking turns
// (libpng_ms, libpng_ratio, target 1.3); same_bytes says whether both files are byte for byte the same.
void BM_PngWriteBesideLibpng(benchmark::State& state)
{
    const Format& f = kFormats[kPng16];
    state.SetLabel("PNG 16-bit 4096^2; libpng_ratio = save / libpng's write of the same rows");
    EnsureFile(f);
    CVelImage image(Source());
    Prepare(f, &image);
    png_uint_32 width = 0, height = 0;
    const std::vector<png_byte> rows = PngRows(PathOf(f), &width, &height);
    const std::string reference = PathOf(f) + ".libpng.png";
    double best = 1e300, libpng = 1e300;
    for (auto _ : state) {
        ::unlink(PathOf(f).c_str());
        best = std::min(best, TimeMs([&] {
            if (!CVelImageIO::WriteImageFile(&image, PathOf(f).c_str(), 0)) state.SkipWithError("write failed");
        }));
        libpng = std::min(libpng, TimeMs([&] {
            if (!LibpngWrite(rows, width, height, reference)) state.SkipWithError("libpng write failed");
        }));
    }
    state.counters["libpng_ms"] = libpng;
    state.counters["libpng_ratio"] = best / libpng;
    state.counters["target"] = 1.3;
    state.counters["same_bytes"] = FileBytes(f) == [&] {
        std::ifstream in(reference, std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }();
    state.counters["load"] = benchreport::LoadAverage();
    ::unlink(reference.c_str());
}

}  // namespace

BENCHMARK(BM_PngWriteBesideLibpng)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_Write)->DenseRange(0, kFormatCount - 1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Read)->DenseRange(0, kFormatCount - 1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ReadCompressed)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_PlainRead)->DenseRange(0, kFormatCount - 1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PlainWrite)->DenseRange(0, kFormatCount - 1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_JpegDecodeOnly)->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::filesystem::remove_all(Folder());
    return 0;
}
