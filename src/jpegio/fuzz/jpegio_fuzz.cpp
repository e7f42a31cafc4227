// libFuzzer target for the JPEG reader and its Exif import: every input must give a code or a filled
// image, never a crash, a hang or an allocation the input did not earn. Seed it with tests/corpus.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "Jpeg.h"

namespace {

// The reader takes a path, so each input goes through one scratch file.
const std::string& ScratchPath()
{
    static const std::string path = [] {
        char name[] = "/tmp/jpegio_fuzz_XXXXXX";
        const int fd = ::mkstemp(name);
        if (fd < 0) std::abort();
        ::close(fd);
        return std::string(name);
    }();
    return path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::FILE* f = std::fopen(ScratchPath().c_str(), "wb");
    if (!f) return 0;
    const bool written = std::fwrite(data, 1, size, f) == size;
    if (std::fclose(f) != 0 || !written) return 0;
    CImage image;
    const int code = CJpeg::Read(&image, ScratchPath().c_str(), nullptr, nullptr);
    // A decoder error may leave part of the rows; success must leave a filled image.
    if (code == 0 && image.IsEmpty()) __builtin_trap();
    return 0;
}
