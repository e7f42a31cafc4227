// Pixel surfaces in the layouts of device-independent bitmaps, and the screen depth the display code asks
// for. A surface is a top-down QImage; a packed bitmap (header, colour table, rows bottom-up padded to
// 4 bytes) is what movable blocks and the clipboard carry.
//
//   depth  QImage format                        bytes of a pixel
//   8      Format_Indexed8 + 256-entry table    palette index (QPainter cannot paint on it: write bytes)
//   16     Format_RGB555                         5-5-5 in a little-endian word
//   24     Format_BGR888                         B, G, R
//   32     Format_RGB32                          B, G, R, X
#pragma once

#include <QImage>
#include <cstddef>

#include "DiskRecords.h"
#include "WinTypes.h"

class CWnd;

// The surface format of a depth; Format_Invalid for any other depth.
QImage::Format AfxSurfaceFormat(int bitsPerPixel);
// The depth of a surface format (8, 16, 24, 32), 0 for formats that are not surfaces.
int AfxSurfaceDepth(QImage::Format format);

// The screen's depth as a device context of window (or of the primary screen) reports it: the real depth,
// or the one set for tests.
int AfxGetScreenDepth(CWnd* window = nullptr);
// Makes the display paths of another screen depth (8, 16, 24 or 32) run; 0 returns to the real depth.
void AfxSetScreenDepthForTest(int bits);

// Bytes of one packed row: width * bits / 8 raised to a multiple of 4; -1 when it does not fit.
long long AfxDibStride(int width, int bitsPerPixel);

// A movable block holding the image packed: 8-bit surfaces keep their depth and a 256-entry table, 16,
// 24 and 32-bit surfaces theirs, any other format is packed as 32 bits. Null for a null image or when the
// block cannot be had. The caller frees the block.
HGLOBAL AfxPackDib(const QImage& image);
// The surface of a packed bitmap of size bytes (header, table, rows). A null image when the header is not
// one this program reads (1, 4, 8, 16, 24, 32 bits, no compression or standard 32-bit fields) or the
// bytes are too few.
QImage AfxUnpackDib(const void* packed, std::size_t size);
// The same for a header and rows given apart (StretchDIBits); the rows must hold the header's image.
QImage AfxImageFromDib(const BITMAPINFO* info, const void* bits);
