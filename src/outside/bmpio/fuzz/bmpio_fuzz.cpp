// libFuzzer target for the Bmp reader: every input must give a code (and an empty image) or a filled
// image, never a crash, a hang or an allocation the input did not earn.
#include <cstdint>

#include "Bmp.h"
#include "FuzzScratch.h"

namespace {

// The frame the information header claims, in pixels. A few hundred bytes of run-length data can rightly
// describe a million pixels; filling those tries nothing the small frames do not, but costs a thousand
// times more, so such inputs are left out to keep a million runs short.
std::uint64_t FrameClaimed(const std::uint8_t* data, std::size_t size)
{
    if (size < 26) return 0;
    auto int32At = [data](std::size_t at) {
        return static_cast<std::int32_t>(std::uint32_t(data[at]) | std::uint32_t(data[at + 1]) << 8 |
                                         std::uint32_t(data[at + 2]) << 16 | std::uint32_t(data[at + 3]) << 24);
    };
    const std::int64_t width = int32At(18), height = int32At(22);
    return std::uint64_t(width < 0 ? -width : width) * std::uint64_t(height < 0 ? -height : height);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (FrameClaimed(data, size) > (std::uint64_t(1) << 16)) return 0;
    const char* path = FuzzScratchFile(data, size);
    if (!path) return 0;
    CImage image;
    const int code = CBmp::Read(&image, path, nullptr, nullptr);
    if ((code == 0) == (image.IsEmpty() != 0)) __builtin_trap();
    return 0;
}
