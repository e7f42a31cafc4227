// libFuzzer target for the FITS reader: every input must give a code (and an empty image) or a filled
// image, never a crash, a hang, a leak or an allocation the input did not earn. Seed it with tests/corpus
// and run it with allocator_may_return_null=1 (cfitsio asks calloc for impossible sizes and handles the
// refusal):
//   export ASAN_OPTIONS=allocator_may_return_null=1
//   fitsio_fuzz -rss_limit_mb=2048 -malloc_limit_mb=1024 corpus-dir
#include <cstdint>

#include "Fits.h"
#include "FuzzScratch.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const char* path = FuzzScratchFile(data, size);
    if (!path) return 0;
    CImage image;
    // Both ways of taking integers: the unsigned one goes through the BZERO convention check.
    const int code = CFits::Read(&image, path, size % 2, nullptr, nullptr);
    if ((code == 0) == (image.IsEmpty() != 0)) __builtin_trap();
    if (code != 0 && code != 5 && code != 6 && code != 11) __builtin_trap();
    return 0;
}
