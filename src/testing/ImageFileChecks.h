// Helpers for the tests of the image-file libraries (programs that link imgbase): an image's stored
// samples as bytes and back, and the check of a reader against its folder of bad input files.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "Image.h"
#include "WinTypes.h"

// The bytes of values as they lie in memory.
template <typename T>
std::vector<std::uint8_t> AsBytes(const std::vector<T>& values)
{
    std::vector<std::uint8_t> out(values.size() * sizeof(T));
    std::memcpy(out.data(), values.data(), out.size());
    return out;
}

// Stored bytes of the whole image, plane after plane.
inline std::vector<std::uint8_t> Stored(const CImage& image)
{
    const auto* p = static_cast<const std::uint8_t*>(image.GetImageAdr(0, 0, 0));
    return std::vector<std::uint8_t>(p, p + static_cast<std::size_t>(image.GetWidth()) * image.GetHeight() *
                                                image.GetPlanes() * image.GetBytesPixel());
}

// The samples of an 8-bit image plane after plane, rows top first.
inline std::vector<int> ByteSamples(const CImage& image)
{
    std::vector<int> out;
    for (int p = 0; p < image.GetPlanes(); ++p)
        for (int y = 0; y < image.GetHeight(); ++y)
            for (int x = 0; x < image.GetWidth(); ++x)
                out.push_back(*static_cast<const std::uint8_t*>(image.GetImageAdr(x, y, p)));
    return out;
}

// An unscaled unsigned image holding stored (plane after plane, as Stored gives them).
inline CImage MakeImage(int bits, int width, int height, int planes, const std::vector<std::uint8_t>& stored)
{
    CImage image(bits, width, height, planes, 1.0, 0.0, 0);
    std::memcpy(image.GetImageAdr(0, 0, 0), stored.data(), stored.size());
    return image;
}

// Every file in dir, whose name begins with the code the reader must give for it, is refused with that
// code and leaves the image empty. The folder must hold at least one file.
inline void ExpectCorpusCodes(const char* dir, int (*read)(CImage*, const char*, HWND, const char*))
{
    int files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
        const std::string name = entry.path().filename().string();
        const int expected = std::atoi(name.c_str());
        CImage image;
        EXPECT_EQ(read(&image, entry.path().string().c_str(), nullptr, nullptr), expected) << name;
        EXPECT_TRUE(image.IsEmpty()) << name;
        ++files;
    }
    EXPECT_GT(files, 0) << dir;
}
