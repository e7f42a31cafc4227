// Reading and writing 4096 x 4096 images through the input and output layer, each format beside a plain
// read of the same file and a plain write of the same bytes to a new file (the floors: what the disk and
// page cache give), measured in the same run. Every case reports the file's bytes per second, the pixels
// per second, the cores, and the peak memory it added beside its output size (the image for reads, the
// file for writes); reads include the conversion to float, writes the conversion from it.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QGuiApplication>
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

#include "VelImage.h"
#include "VelImageIO.h"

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
};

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

// Resident and peak resident memory of the process, in bytes (Linux /proc).
std::int64_t StatusBytes(const char* key)
{
    std::ifstream in("/proc/self/status");
    std::string word;
    while (in >> word)
        if (word == key) {
            std::int64_t kb = 0;
            in >> kb;
            return kb * 1024;
        }
    return 0;
}

// Starts a new peak: the peak resident memory is set back to what is resident now.
std::int64_t StartPeak()
{
    std::ofstream("/proc/self/clear_refs") << "5";
    return StatusBytes("VmRSS:");
}

void Report(benchmark::State& state, std::int64_t residentBefore, std::int64_t outputBytes)
{
    state.counters["cores"] = std::thread::hardware_concurrency();
    state.counters["peakAddedMB"] = double(StatusBytes("VmHWM:") - residentBefore) / (1 << 20);
    state.counters["outputMB"] = double(outputBytes) / (1 << 20);
}

void BM_Write(benchmark::State& state)
{
    const Format& f = kFormats[state.range(0)];
    state.SetLabel(f.name);
    CVelImage image(Source());
    Prepare(f, &image);
    const std::int64_t resident = StartPeak();
    for (auto _ : state)
        if (!CVelImageIO::WriteImageFile(&image, PathOf(f).c_str(), 0)) state.SkipWithError("write failed");
    state.SetBytesProcessed(state.iterations() * FileSize(PathOf(f)));
    state.counters["Mpix/s"] = benchmark::Counter(state.iterations() * kPixels, benchmark::Counter::kIsRate);
    Report(state, resident, FileSize(PathOf(f)));
}

// The floor of a write: the same bytes written to a new file in one call.
void BM_PlainWrite(benchmark::State& state)
{
    const Format& f = kFormats[state.range(0)];
    state.SetLabel(f.name);
    EnsureFile(f);
    std::ifstream in(PathOf(f), std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::string copy = PathOf(f) + ".plain";
    const std::int64_t resident = StartPeak();
    for (auto _ : state) {
        ::unlink(copy.c_str());
        const int fd = ::open(copy.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (fd < 0 || ::write(fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size()))
            state.SkipWithError("write failed");
        ::close(fd);
    }
    ::unlink(copy.c_str());
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(bytes.size()));
    Report(state, resident, static_cast<std::int64_t>(bytes.size()));
}

void BM_Read(benchmark::State& state)
{
    const Format& f = kFormats[state.range(0)];
    state.SetLabel(f.name);
    EnsureFile(f);
    const std::int64_t resident = StartPeak();
    for (auto _ : state) {
        CVelImage image;
        CReadParam param;
        param.SetFileTypeDefaulted(PathOf(f).c_str());
        int autoLevel = 0;
        if (!CVelImageIO::ReadFile(&image, PathOf(f).c_str(), &param, -32, &autoLevel))
            state.SkipWithError("read failed");
    }
    state.SetBytesProcessed(state.iterations() * FileSize(PathOf(f)));
    state.counters["Mpix/s"] = benchmark::Counter(state.iterations() * kPixels, benchmark::Counter::kIsRate);
    Report(state, resident, std::int64_t(kSize) * kSize * sizeof(float));
}

// The JPEG reference: libjpeg alone decoding the same file into interleaved rows of one reused buffer.
void BM_JpegDecodeOnly(benchmark::State& state)
{
    const Format& f = kFormats[4];
    state.SetLabel("JPEG 8-bit, libjpeg decode alone");
    EnsureFile(f);
    const std::int64_t resident = StartPeak();
    std::vector<JSAMPLE> rows;
    for (auto _ : state) {
        std::FILE* file = std::fopen(PathOf(f).c_str(), "rb");
        if (!file) {
            state.SkipWithError("open failed");
            break;
        }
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
    }
    state.SetBytesProcessed(state.iterations() * FileSize(PathOf(f)));
    state.counters["Mpix/s"] = benchmark::Counter(state.iterations() * kPixels, benchmark::Counter::kIsRate);
    Report(state, resident, static_cast<std::int64_t>(rows.size()));
}

// The floor: the file's bytes read into memory in 1 MB pieces, as cat does.
void BM_PlainRead(benchmark::State& state)
{
    const Format& f = kFormats[state.range(0)];
    state.SetLabel(f.name);
    EnsureFile(f);
    std::vector<char> buffer(1 << 20);
    const std::int64_t resident = StartPeak();
    for (auto _ : state) {
        const int fd = ::open(PathOf(f).c_str(), O_RDONLY);
        std::int64_t total = 0;
        for (ssize_t n; (n = ::read(fd, buffer.data(), buffer.size())) > 0;) total += n;
        ::close(fd);
        benchmark::DoNotOptimize(total);
    }
    state.SetBytesProcessed(state.iterations() * FileSize(PathOf(f)));
    Report(state, resident, static_cast<std::int64_t>(buffer.size()));
}

}  // namespace

BENCHMARK(BM_Write)->DenseRange(0, 4)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Read)->DenseRange(0, 4)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PlainRead)->DenseRange(0, 4)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PlainWrite)->DenseRange(0, 4)->Unit(benchmark::kMillisecond)->UseRealTime();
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
