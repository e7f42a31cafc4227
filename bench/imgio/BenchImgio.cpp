// Reading and writing 4096 x 4096 images through the input and output layer, each format beside a plain
// read of the same file (the floor: what the disk and page cache give). Every case reports the file's bytes
// per second and the pixels per second; reads include the conversion to float, writes the conversion from it.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QGuiApplication>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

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

void BM_Write(benchmark::State& state)
{
    const Format& f = kFormats[state.range(0)];
    state.SetLabel(f.name);
    CVelImage image(Source());
    Prepare(f, &image);
    for (auto _ : state)
        if (!CVelImageIO::WriteImageFile(&image, PathOf(f).c_str(), 0)) state.SkipWithError("write failed");
    state.SetBytesProcessed(state.iterations() * FileSize(PathOf(f)));
    state.counters["Mpix/s"] = benchmark::Counter(state.iterations() * kPixels, benchmark::Counter::kIsRate);
}

void BM_Read(benchmark::State& state)
{
    const Format& f = kFormats[state.range(0)];
    state.SetLabel(f.name);
    EnsureFile(f);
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
}

// The floor: the file's bytes read into memory in 1 MB pieces, as cat does.
void BM_PlainRead(benchmark::State& state)
{
    const Format& f = kFormats[state.range(0)];
    state.SetLabel(f.name);
    EnsureFile(f);
    std::vector<char> buffer(1 << 20);
    for (auto _ : state) {
        const int fd = ::open(PathOf(f).c_str(), O_RDONLY);
        std::int64_t total = 0;
        for (ssize_t n; (n = ::read(fd, buffer.data(), buffer.size())) > 0;) total += n;
        ::close(fd);
        benchmark::DoNotOptimize(total);
    }
    state.SetBytesProcessed(state.iterations() * FileSize(PathOf(f)));
}

}  // namespace

BENCHMARK(BM_Write)->DenseRange(0, 4)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Read)->DenseRange(0, 4)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PlainRead)->DenseRange(0, 4)->Unit(benchmark::kMillisecond)->UseRealTime();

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
