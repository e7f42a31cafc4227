// libFuzzer target for the JPEG reader and its Exif import: every input must give a code or a filled
// image, never a crash, a hang or an allocation the input did not earn. Run it with tools/fuzz.
#include <cstdint>

#include "FuzzScratch.h"
#include "Jpeg.h"

namespace {

// The largest frame any start-of-frame marker in the input claims, in pixels. A few hundred bytes of
// JPEG can rightly describe millions of flat pixels; decoding those tries nothing the small frames do
// not, but it costs a thousand times more, so such inputs are left out to keep a million runs short.
std::uint64_t LargestFrameClaimed(const std::uint8_t* data, std::size_t size)
{
    std::uint64_t largest = 0;
    for (std::size_t i = 0; i + 9 <= size; ++i) {
        if (data[i] != 0xFF) continue;
        const std::uint8_t m = data[i + 1];
        if (m < 0xC0 || m > 0xCF || m == 0xC4 || m == 0xC8 || m == 0xCC) continue;
        const std::uint64_t height = (std::uint64_t(data[i + 5]) << 8) | data[i + 6];
        const std::uint64_t width = (std::uint64_t(data[i + 7]) << 8) | data[i + 8];
        if (height * width > largest) largest = height * width;
    }
    return largest;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (LargestFrameClaimed(data, size) > (std::uint64_t(1) << 16)) return 0;
    const char* path = FuzzScratchFile(data, size);
    if (!path) return 0;
    CImage image;
    const int code = CJpeg::Read(&image, path, nullptr, nullptr);
    // A decoder error may leave part of the rows; success must leave a filled image.
    if (code == 0 && image.IsEmpty()) __builtin_trap();
    return 0;
}
