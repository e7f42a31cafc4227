// libFuzzer target for the Bitran frame reader: every input must give a code (and an empty image) or a filled
// image, never a crash, a hang or an allocation the input did not earn.
#include <cstdint>

#include "Bitran.h"
#include "FuzzScratch.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const char* path = FuzzScratchFile(data, size);
    if (!path) return 0;
    CImage image;
    CBitranParam param;
    const int code = CBitran::Read(&image, path, &param, nullptr, nullptr);
    if ((code == 0) == (image.IsEmpty() != 0)) __builtin_trap();
    // The parameters came from the same input: the converter must take them or refuse them with a code.
    if (code == 0) CBitran::Conversion(&image, &param, nullptr, nullptr);
    return 0;
}
