// Bitmap records as they lie in files and on the clipboard: packed, fixed-width, little-endian fields.
#pragma once

#include <cstddef>
#include <cstdint>

#pragma pack(push, 1)

// One-byte packing puts bfSize at offset 2 and makes the record 14 bytes; natural alignment would
// move bfSize to offset 4 and no longer match the stored layout.
struct BITMAPFILEHEADER {
    std::uint16_t bfType;  // "BM"
    std::uint32_t bfSize;
    std::uint16_t bfReserved1;
    std::uint16_t bfReserved2;
    std::uint32_t bfOffBits;
};

struct BITMAPINFOHEADER {
    std::uint32_t biSize;
    std::int32_t biWidth;
    std::int32_t biHeight;  // negative: rows top-down
    std::uint16_t biPlanes;
    std::uint16_t biBitCount;
    std::uint32_t biCompression;
    std::uint32_t biSizeImage;
    std::int32_t biXPelsPerMeter;
    std::int32_t biYPelsPerMeter;
    std::uint32_t biClrUsed;
    std::uint32_t biClrImportant;
};

struct RGBQUAD {
    std::uint8_t rgbBlue;
    std::uint8_t rgbGreen;
    std::uint8_t rgbRed;
    std::uint8_t rgbReserved;
};

// sizeof already counts one colour, so a table of n colours needs 40 + 4 * n bytes in all: 256
// colours take 1064, not 44 + 1024.
struct BITMAPINFO {
    BITMAPINFOHEADER bmiHeader;
    RGBQUAD bmiColors[1];  // the colour table continues past the record
};

#pragma pack(pop)

// These checks stop the build when a field type or the packing changes; bfOffBits, for example,
// must sit at 2 + 4 + 2 + 2 = 10.
static_assert(sizeof(BITMAPFILEHEADER) == 14);
static_assert(sizeof(BITMAPINFOHEADER) == 40);
static_assert(sizeof(RGBQUAD) == 4);
static_assert(sizeof(BITMAPINFO) == 44);
static_assert(offsetof(BITMAPFILEHEADER, bfOffBits) == 10);
static_assert(offsetof(BITMAPINFOHEADER, biBitCount) == 14);
static_assert(offsetof(BITMAPINFOHEADER, biClrImportant) == 36);

constexpr std::uint32_t BI_RGB = 0;
constexpr std::uint32_t BI_BITFIELDS = 3;
constexpr unsigned int DIB_RGB_COLORS = 0;
