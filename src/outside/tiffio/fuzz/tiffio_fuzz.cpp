// libFuzzer target for the Tiff reader: every input must give a code (and an empty image) or a filled
// image, never a crash, a hang or an allocation the input did not earn.
#include <cstdint>

#include "FuzzScratch.h"
#include "Tiff.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const char* path = FuzzScratchFile(data, size);
    if (!path) return 0;
    CImage image;
    const int code = CTiff::Read(&image, path, nullptr, nullptr);
    if ((code == 0) == (image.IsEmpty() != 0)) __builtin_trap();
    return 0;
}
