// The plain data unit of a FITS image (uncompressed, in the file as it is) read in large blocks, without
// cfitsio: big-endian samples to native order and undefined samples to the caller's zero value, in
// parallel vector loops. The stored values come out exactly as cfitsio's fits_read_pixnull with scaling
// off leaves them, after the reader sets its undefined samples to the zero value: integer samples equal to
// BLANK and non-finite float samples are undefined; float samples with a zero exponent (zeros and
// subnormals) become +0, as cfitsio's underflow rule makes them.
#pragma once

#include <cstdint>

class CProgressGauge;

struct FitsPlainData {
    int fd = -1;
    std::int64_t dataStart = 0;  // byte offset of the data unit
    int bitpix = 0;              // 8, 16, 32, -32 or -64
    std::int64_t rowSamples = 0;
    std::int64_t rows = 0;       // rows of all planes read
    bool hasBlank = false;       // integers: the BLANK value
    std::int64_t blank = 0;
    std::uint64_t zeroBits = 0;  // bit pattern (native order, low bytes) an undefined sample becomes
};

// Reads data.rows rows into out (rows * rowSamples samples of |bitpix| / 8 bytes), reporting progress per
// block of rows. The number of undefined samples, or -1 when the file could not be read.
std::int64_t FitsReadPlain(const FitsPlainData& data, void* out, CProgressGauge* gauge);

// Whether CFits::Read and CFits::Write may move plain data units this way (on at start; the tests switch
// it off to compare with cfitsio's own path). Returns the previous setting.
bool FitsSetBlockIo(bool on);
bool FitsBlockIo();
// How many data units were read or written this way since the program started.
std::int64_t FitsBlockIoCount();

// Writes rows * rowSamples samples of |bitpix| / 8 bytes from data at offset of fd, big-endian, then the
// zero fill to the next 2880-byte record; 16/32-bit samples stored unsigned are shifted by 2^(n-1) to the
// signed form. Progress per block of rows. False when the file could not be written.
bool FitsWritePlain(int fd, std::int64_t offset, int bitpix, bool shiftUnsigned, const void* data, std::int64_t rowSamples,
                    std::int64_t rows, CProgressGauge* gauge);
