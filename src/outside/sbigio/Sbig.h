// Image files of the SBIG cameras: a 2048-byte text header ("Key = value" lines ended by CR LF, the first
// "<model> Image" or "<model> Compressed Image", the last "End", zero padding), then the rows of 16-bit
// little-endian samples, each compressed row led by its byte count.
//
// Results are 0 or a file-error code: 3 the file cannot be opened, 5 it is short or damaged, 6 out of
// memory, 2 the file cannot be created, 10 the write failed, 11 not such a file, or a layout this
// library does not write.
#pragma once

#include "FwString.h"
#include "Image.h"
#include "WinTypes.h"

// Camera type codes; +kSbigType8Bit for 8-bit data, +kSbigTypeCompressed for compressed rows.
enum : int {
    kSbigTypeST4X = 2,
    kSbigTypeST5 = 4,
    kSbigTypeST6 = 8,
    kSbigTypeST7 = 16,
    kSbigTypeST8 = 32,
    kSbigTypeST5C = 64,
    kSbigTypeST237 = 128,
    kSbigTypeST9 = 256,
    kSbigTypeST10 = 512,
    kSbigTypeSTV = 1024,
    kSbigTypeST1K = 2048,
    kSbigTypeST2K = 4096,
    kSbigTypeSBIG = 8192,
    kSbigType8Bit = 1,
    kSbigTypeCompressed = 0x8000,
};

class CSbig {
public:
    // A 16-bit unsigned, 1-plane image. Every header line is kept as a card "COMMENT [SBIG]<line>", the
    // format text is "SBIG <model>" (+ " (圧縮)" when compressed), and Background/Range become the
    // display levels.
    static int Read(CImage* image, const char* path, HWND window, const char* text);
    // One plane, written as the type says (bit 0: 8-bit values, 0x8000: compressed rows). Samples are
    // rounded and clipped to the target range. The header lines come back from the image's cards with
    // Width, Height, Background and Range replaced. The old file is replaced only when the new one is
    // complete.
    static int Write(CImage* image, const char* path, int type, HWND window, const char* text);

    // The type code of an image read from such a file (from its read-with format and bits), else 0.
    static int GetSbigType(const CImage* image);
    // Whether a file with this extension (without its dot) may hold the camera of type.
    static int IsSbigType(int type, const char* extension);
    // 1 when the image still holds what was read from such a file: the read-with format names it, one
    // plane, read-with bits 8 or 16.
    static int IsWritable(const CImage* image, int type);
    // 1 when the format text names compressed rows.
    static int GetSbigCompression(const char* formatText);
};
