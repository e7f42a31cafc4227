// Tile-compressed FITS images of integer samples in RICE_1 (the compression astropy and fpack write by
// default), decoded here on all cores, the tiles' bytes checked as they are decoded: no tile reads
// outside its own bytes, and a tile whose bytes do not hold its samples fails the read. The samples come
// out as cfitsio's decoder gives them (the stored values, scaling off). cfitsio's path reads every other
// layout (tiles of other shapes, other compressions, quantized floats, null masks).
#pragma once

#include <cstdint>
#include <vector>

class CProgressGauge;

// Decodes one RICE tile of pixels samples of bytepix (1, 2 or 4) bytes, coded in blocks of blockSize,
// from its n bytes: into out (native order, pixels samples), or only walked when out is null. False when
// the bytes end before the samples do or hold a code that is none.
bool FitsRiceDecode(const unsigned char* in, std::size_t n, void* out, int bytepix, std::int64_t pixels,
                    std::int64_t blockSize);

// Where the tiles of an image lie and how they are coded: each tile whole rows of one plane.
struct FitsRiceTiles {
    int fd = -1;
    int bytepix = 2;              // the samples' bytes, as the image's BITPIX
    std::int64_t width = 0;       // samples per row
    std::int64_t height = 0;      // rows per plane
    std::int64_t tileRows = 1;    // rows per tile (the last of a plane may have fewer)
    std::int64_t blockSize = 32;
    std::vector<std::int64_t> offset, length;  // each tile's bytes in the file, tile by tile
    bool hasBlank = false;        // integers equal to blank are undefined and become zeroBits
    std::int64_t blank = 0;
    std::uint64_t zeroBits = 0;
};

// Reads rows [top, top + rows) of planes [0, planes) into out (each plane's rows one after another, the
// planes one after another), moving the gauge. The number of undefined samples, or -1 when a tile could
// not be read or decoded.
std::int64_t FitsReadRice(const FitsRiceTiles& tiles, int planes, std::int64_t top, std::int64_t rows, void* out,
                          CProgressGauge* gauge);
