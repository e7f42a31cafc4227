// FITS files into and out of the image container.
//
// Read: the first HDU that holds an image (a tile-compressed image extension included). NAXIS 2 gives one
// plane; NAXIS 3 with NAXIS3 3 gives colour, with NAXIS3 1 one plane, any other count the first plane and a
// COMMENT card saying so. Stored values are kept unscaled; BSCALE and BZERO go to the image. signedInts 1
// takes 16/32-bit integers as stored (signed); 0 takes them as unsigned bit patterns, unless the header
// already carries the unsigned convention (BSCALE 1 and BZERO 2^15 or 2^31). NaN, infinite and BLANK
// samples become 0 and a COMMENT card gives their count. DATAMIN/DATAMAX, when present, become the
// display levels (own levels). Every header card but END is kept in file order.
//
// Write: through a temporary file in the target's folder, renamed over the target only when complete, so
// a failed write leaves the old file as it was. Header cards that the data decides (SIMPLE, BITPIX, NAXIS,
// NAXISn, EXTEND, BSCALE, BZERO, BLANK, PCOUNT, GCOUNT, XTENSION, END, and the checksums) are written from
// the image; a card that is not valid FITS is kept as a COMMENT card holding its text.
//
// Paths may use '\\' or '/'. Progress (WM_STATUS_BAR_GAUGE: start with text, a percentage per row and
// plane, end) goes to window when it is not null; from a worker thread it is posted.
//
// Results: 0 or a file-error code: 2 temporary file cannot be created, 3 file cannot be opened, 5 file
// short or damaged, 6 out of memory, 10 write error, 11 layout not supported (NAXIS above 3, an axis above
// 65535, 64-bit integers, an image other than 8/16/32/-32/-64 bits or 1 to 3 planes).
#pragma once

#include <memory>

#include "Image.h"
#include "WinTypes.h"

class CFits {
public:
    static int Read(CImage* image, const char* path, int signedInts, HWND window, const char* text);
    // Rows firstRow .. firstRow + rows - 1 of every plane, as Read gives them (the image is that many rows
    // high; header, scaling and levels as Read sets them); fullHeight (may be null) receives the height of
    // the whole image. 11 when the rows do not lie inside the image.
    static int ReadRows(CImage* image, const char* path, int signedInts, int firstRow, int rows, int* fullHeight);
    static int Write(CImage* image, const char* path, HWND window, const char* text);
    // The width and height that a header claimed when the last read on this thread refused the image as
    // larger than memory can hold (code 6); 0 and 0 when it was refused for another reason or read.
    static void GetRefusedSize(int* width, int* height);
};

// A FITS file kept open for reading its rows a range at a time: the file is opened, its image found and
// its header read once, then each Read takes only the rows asked for. While open it holds one file
// descriptor (and, for a gzipped file, the inflated file in memory).
class CFitsRowReader {
public:
    CFitsRowReader();
    ~CFitsRowReader();
    CFitsRowReader(const CFitsRowReader&) = delete;
    CFitsRowReader& operator=(const CFitsRowReader&) = delete;

    // 0 or a file-error code as CFits::Read gives it (signedInts as there). An open reader is closed first.
    int Open(const char* path, int signedInts);
    void Close();
    bool IsOpen() const { return m_pState != nullptr; }
    // Whether the open file is held in memory whole (a gzipped file): such a reader is dear to keep open.
    bool HoldsWholeFile() const;
    // Whether the samples are read straight from the file in blocks, without cfitsio (a plain data unit,
    // or RICE tiles decoded here; such reads of different readers may run on several threads at once).
    bool ReadsInBlocks() const;
    // The image's size; 0 while closed.
    int GetWidth() const;
    int GetHeight() const;
    // Rows firstRow .. firstRow + rows - 1 of every plane, as CFits::ReadRows gives them (rows -1: the
    // whole image, as CFits::Read gives it); 11 when they do not lie inside the image, 3 while closed.
    // Progress goes to window as CFits::Read sends it. The image is left as it was on failure.
    int Read(CImage* image, int firstRow, int rows, HWND window = nullptr, const char* text = nullptr);

private:
    struct State;
    std::unique_ptr<State> m_pState;
};
