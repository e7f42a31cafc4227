// Helpers for the tests of the image-file libraries (programs that link imgbase): an image's stored
// samples as bytes and back, and the check of a reader against its folder of bad input files.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "BlockFile.h"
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

// What a reader leaves: its code, the stored bytes and every field it sets; inBlocks tells whether the
// block path took the file.
struct ReadOutcome {
    int code = 0;
    std::vector<std::uint8_t> stored;
    int bits = 0, isSigned = 0, width = 0, height = 0, planes = 0, orgBits = 0, orgPlanes = 0, ownLevel = 0;
    int saveable = 0;
    double bscale = 0, bzero = 0, levels[6] = {};
    std::string format;
    std::vector<std::string> cards;
    bool inBlocks = false;

    bool operator==(const ReadOutcome& o) const
    {
        return code == o.code && stored == o.stored && bits == o.bits && isSigned == o.isSigned && width == o.width &&
               height == o.height && planes == o.planes && orgBits == o.orgBits && orgPlanes == o.orgPlanes &&
               ownLevel == o.ownLevel && saveable == o.saveable && bscale == o.bscale && bzero == o.bzero &&
               std::memcmp(levels, o.levels, sizeof levels) == 0 && format == o.format && cards == o.cards;
    }
};

using ImageFileRead = int (*)(CImage*, const char*, HWND, const char*);

inline ReadOutcome ReadOutcomeOf(ImageFileRead read, const std::string& path, bool blocks)
{
    const bool was = SetBlockFileIo(blocks);
    const std::int64_t before = BlockFileIoCount();
    CImage image;
    ReadOutcome r;
    r.code = read(&image, path.c_str(), nullptr, nullptr);
    r.inBlocks = BlockFileIoCount() != before;
    SetBlockFileIo(was);
    if (r.code != 0) return r;
    r.stored = Stored(image);
    r.bits = image.GetBitsPixel();
    r.isSigned = image.GetSigned();
    r.width = image.GetWidth();
    r.height = image.GetHeight();
    r.planes = image.GetPlanes();
    r.orgBits = image.GetOrgBitsPixel();
    r.orgPlanes = image.GetOrgPlanes();
    r.ownLevel = image.GetOwnLevel();
    r.saveable = image.GetSaveableFormat();
    r.bscale = image.GetBscale();
    r.bzero = image.GetBzero();
    for (int p = 0; p < 3; ++p) {
        r.levels[2 * p] = image.GetLevelMin(p);
        r.levels[2 * p + 1] = image.GetLevelMax(p);
    }
    r.format = image.GetOrgFileFormat().GetString();
    for (int i = 0; i < image.GetFitsHeader().GetCount(); ++i) r.cards.push_back(image.GetFitsHeader().GetAt(i).GetString());
    return r;
}

// The block path reads the file exactly as the reader's own path does, and takes it when inBlocks.
inline void ExpectSameReadEitherWay(ImageFileRead read, const std::string& path, bool inBlocks, const std::string& what)
{
    const ReadOutcome fast = ReadOutcomeOf(read, path, true);
    const ReadOutcome own = ReadOutcomeOf(read, path, false);
    EXPECT_FALSE(own.inBlocks) << what;
    EXPECT_EQ(fast.inBlocks, inBlocks) << what;
    EXPECT_TRUE(fast == own) << what << ": code " << fast.code << " / " << own.code;
}

inline std::vector<std::uint8_t> FileContents(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<std::uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// write(path) with the block path on makes the same file as with it off, and takes the block path
// when inBlocks.
template <typename Write>
void ExpectSameWriteEitherWay(Write write, const std::string& fastPath, const std::string& ownPath, bool inBlocks,
                              const std::string& what)
{
    int codes[2] = {};
    bool taken[2] = {};
    const std::string paths[2] = {fastPath, ownPath};
    for (int i = 0; i < 2; ++i) {
        const bool was = SetBlockFileIo(i == 0);
        const std::int64_t before = BlockFileIoCount();
        codes[i] = write(paths[i]);
        taken[i] = BlockFileIoCount() != before;
        SetBlockFileIo(was);
    }
    EXPECT_EQ(codes[0], codes[1]) << what;
    EXPECT_EQ(taken[0], inBlocks) << what;
    EXPECT_FALSE(taken[1]) << what;
    EXPECT_EQ(FileContents(fastPath), FileContents(ownPath)) << what;
}
