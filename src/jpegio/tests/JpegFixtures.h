// Small JPEG files for the tests, made with libjpeg and libexif directly.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <jpeglib.h>
#include <libexif/exif-data.h>
#include <libexif/exif-utils.h>

#include <gtest/gtest.h>

#include "ScratchFolder.h"

namespace jpegtest {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

// A file that cannot be opened gives an empty vector, not an error.
inline Bytes ReadBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Replaces the whole content. The stream is a temporary, so the file is closed before the function
// returns and can be read at once.
inline void WriteBytes(const std::string& path, const Bytes& bytes)
{
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                static_cast<std::streamsize>(bytes.size()));
}

// A JPEG of width x height from interleaved samples (components 1 grey, 3 RGB), through libjpeg's memory
// destination.
inline Bytes EncodeJpeg(int width, int height, int components, const Bytes& samples, bool progressive = false)
{
    jpeg_compress_struct c{};
    jpeg_error_mgr err{};
    // The error manager has to be in place before jpeg_create_compress, which may already report
    // through it. The standard one ends the process on a fatal error.
    c.err = jpeg_std_error(&err);
    jpeg_create_compress(&c);
    unsigned char* out = nullptr;
    unsigned long size = 0;
    // With out null, libjpeg allocates the buffer itself and the caller has to free it.
    jpeg_mem_dest(&c, &out, &size);
    c.image_width = width;
    c.image_height = height;
    c.input_components = components;
    c.in_color_space = components == 1 ? JCS_GRAYSCALE : JCS_RGB;
    // The defaults are derived from in_color_space, so that is set before; quality and progression
    // change the defaults and so come after.
    jpeg_set_defaults(&c);
    jpeg_set_quality(&c, 100, TRUE);
    if (progressive) jpeg_simple_progression(&c);
    jpeg_start_compress(&c, TRUE);
    for (int y = 0; y < height; ++y) {
        // In a 16 x 8 RGB image row 1 starts at sample 1 x 16 x 3 = 48. The cast is needed because
        // JSAMPROW is not const.
        JSAMPROW row = const_cast<JSAMPLE*>(samples.data() + static_cast<std::size_t>(y) * width * components);
        jpeg_write_scanlines(&c, &row, 1);
    }
    // The buffer address and size are final only after this call, as the buffer may be replaced
    // while it grows.
    jpeg_finish_compress(&c);
    jpeg_destroy_compress(&c);
    Bytes bytes(out, out + size);
    std::free(out);
    return bytes;
}

// Exif entries to put in a file: ASCII texts and rationals of the main and Exif directories.
struct ExifText {
    ExifIfd ifd;
    ExifTag tag;
    std::string text;
};
struct ExifRationalValue {
    ExifIfd ifd;
    ExifTag tag;
    std::uint32_t numerator, denominator;
};

// jpeg with an APP1 Exif segment right after its SOI marker.
inline Bytes WithExif(const Bytes& jpeg, const std::vector<ExifText>& texts,
                      const std::vector<ExifRationalValue>& rationals)
{
    ExifData* data = exif_data_new();
    // Keeps libexif from correcting the entries to suit the specification, so the file holds what
    // the test asked for.
    exif_data_unset_option(data, EXIF_DATA_OPTION_FOLLOW_SPECIFICATION);
    exif_data_set_byte_order(data, EXIF_BYTE_ORDER_INTEL);
    for (const auto& t : texts) {
        ExifEntry* e = exif_entry_new();
        e->tag = t.tag;
        e->format = EXIF_FORMAT_ASCII;
        // The count includes the closing null: "Maker" gives 6.
        e->components = t.text.size() + 1;
        e->size = static_cast<unsigned int>(e->components);
        // The entry owns this memory and releases it with free, so it has to come from malloc.
        e->data = static_cast<unsigned char*>(std::malloc(e->size));
        std::memcpy(e->data, t.text.c_str(), e->size);
        exif_content_add_entry(data->ifd[t.ifd], e);
        // The directory holds its own reference by now, so only the local one is dropped.
        exif_entry_unref(e);
    }
    for (const auto& r : rationals) {
        ExifEntry* e = exif_entry_new();
        e->tag = r.tag;
        e->format = EXIF_FORMAT_RATIONAL;
        e->components = 1;
        e->size = 8;
        e->data = static_cast<unsigned char*>(std::malloc(8));
        // The byte order must match the one set for the whole block above, or the two 4-byte
        // numbers would be read back swapped.
        exif_set_rational(e->data, EXIF_BYTE_ORDER_INTEL, ExifRational{r.numerator, r.denominator});
        exif_content_add_entry(data->ifd[r.ifd], e);
        exif_entry_unref(e);
    }
    unsigned char* block = nullptr;
    unsigned int length = 0;
    exif_data_save_data(data, &block, &length);
    exif_data_unref(data);
    // The length field counts its own two bytes but not the marker: a block of 100 bytes gives
    // 102, stored high byte first as 0x00 0x66. It has 16 bits, so the block may be at most 65533
    // bytes.
    const unsigned segment = length + 2;
    Bytes out;
    out.reserve(jpeg.size() + length + 4);
    out.push_back(jpeg.at(0));
    out.push_back(jpeg.at(1));
    out.push_back(0xFF);
    out.push_back(0xE1);
    out.push_back(static_cast<std::uint8_t>(segment >> 8));
    out.push_back(static_cast<std::uint8_t>(segment));
    out.insert(out.end(), block, block + length);
    // Everything after the two SOI bytes follows unchanged.
    out.insert(out.end(), jpeg.begin() + 2, jpeg.end());
    std::free(block);
    return out;
}

// A fresh folder per test.
class TempFolder : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_dir = MakeScratchFolder("jpegio-");
    }
    // Takes everything in the folder with it, including files the tested code left behind.
    void TearDown() override { fs::remove_all(m_dir); }
    std::string PathOf(const std::string& name) const { return (m_dir / name).string(); }
    std::string Put(const std::string& name, const Bytes& bytes) const
    {
        WriteBytes(PathOf(name), bytes);
        return PathOf(name);
    }
    fs::path m_dir;
};

}  // namespace jpegtest
