#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <new>
#include <string>
#include <vector>

#include "ImageFileReader.h"
#include "ScratchFolder.h"

namespace {

// Written by Succeeds alone, so it still holds the path of the last successful run when it is
// checked after the loop.
std::string g_seenPath;

// Readers that fill the image and then succeed, fail with code 5, or run out of memory.
int Fill(CImage* image)
{
    // The format fields come first because AllocImage takes its size from them. A failed
    // allocation returns 6, the same code that running out of memory is expected to give.
    image->SetWidth(2);
    image->SetHeight(2);
    image->SetPlanes(1);
    image->SetBitsPixel(8);
    return image->AllocImage(nullptr, nullptr) ? 0 : 6;
}
int Succeeds(CImage* image, const std::string& path, HWND, const char*)
{
    g_seenPath = path;
    return Fill(image);
}
int Fails(CImage* image, const std::string&, HWND, const char*)
{
    // Pixels are allocated before the failure on purpose: an image that was never filled would be
    // empty anyway and prove nothing.
    Fill(image);
    return 5;
}
int RunsOutOfMemory(CImage* image, const std::string&, HWND, const char*)
{
    Fill(image);
    // The exception has to stop inside RunImageFileReader, which turns it into code 6 and empties
    // the image.
    throw std::bad_alloc();
}

}  // namespace

TEST(ImageFileReader, FailuresLeaveTheImageEmptyAndGiveTheirCode)
{
    struct Case {
        ImageFileReader read;
        int code;
        bool filled;
    } cases[] = {{Succeeds, 0, true}, {Fails, 5, false}, {RunsOutOfMemory, 6, false}};
    for (const auto& c : cases) {
        CImage image;
        EXPECT_EQ(RunImageFileReader(c.read, &image, "C:\\img\\a.bmp", nullptr, nullptr), c.code);
        EXPECT_EQ(!image.IsEmpty(), c.filled) << c.code;
    }
    // The reader receives forward slashes although the caller passed backslashes.
    EXPECT_EQ(g_seenPath, "C:/img/a.bmp");

    // No image or no path: nothing is read and the image is left as it was.
    CImage kept;
    // Filled directly, without the wrapper, so that there are pixels to lose if a refused call
    // touched the image.
    ASSERT_EQ(Fill(&kept), 0);
    EXPECT_EQ(RunImageFileReader(Succeeds, nullptr, "a.bmp", nullptr, nullptr), 3);
    // Fails would have returned 5, so getting 3 shows that the reader was not called at all.
    EXPECT_EQ(RunImageFileReader(Fails, &kept, nullptr, nullptr, nullptr), 3);
    EXPECT_FALSE(kept.IsEmpty());
}

TEST(ImageFileReader, ReadsOnlyWholeRegularFiles)
{
    const std::filesystem::path dir = MakeScratchFolder("imgbase-");
    const std::string data = (dir / "data.bin").string();
    // The length 4 is given because the text holds a zero byte, at which a plain literal would
    // end. The temporary stream closes at the end of the statement, so the data is on disk before
    // it is read back.
    std::ofstream(data, std::ios::binary) << std::string("ab\0c", 4);
    const std::string empty = (dir / "empty.bin").string();
    std::ofstream(empty, std::ios::binary).flush();

    std::vector<BYTE> bytes;
    // Starts at -1 so that a size that was never written cannot pass for a real one.
    std::int64_t size = -1;
    EXPECT_TRUE(IsRegularFile(data, &size));
    EXPECT_EQ(size, 4);
    EXPECT_EQ(ReadWholeFile(data, &bytes), 0);
    EXPECT_EQ(bytes, (std::vector<BYTE>{'a', 'b', 0, 'c'}));
    // The vector still holds four bytes from the read above, so this also shows that an empty file
    // clears old contents and counts as success.
    EXPECT_EQ(ReadWholeFile(empty, &bytes), 0);
    EXPECT_TRUE(bytes.empty());
    // A folder, a missing file and a device are not read.
    for (const std::string& path : {dir.string(), (dir / "missing").string(), std::string("/dev/null")}) {
        EXPECT_FALSE(IsRegularFile(path)) << path;
        EXPECT_EQ(ReadWholeFile(path, &bytes), 3) << path;
    }
    // The checks above are EXPECTs, which let the test go on, so a failed one still reaches this
    // cleanup.
    std::filesystem::remove_all(dir);
}
