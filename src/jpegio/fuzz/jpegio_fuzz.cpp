// libFuzzer target for the JPEG reader and its Exif import: every input must give a code or a filled
// image, never a crash, a hang or an allocation the input did not earn. Run it with tools/fuzz.
#include <cstdint>

#include "FuzzScratch.h"
#include "Jpeg.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const char* path = FuzzScratchFile(data, size);
    if (!path) return 0;
    CImage image;
    const int code = CJpeg::Read(&image, path, nullptr, nullptr);
    // A decoder error may leave part of the rows; success must leave a filled image.
    if (code == 0 && image.IsEmpty()) __builtin_trap();
    return 0;
}
