// Plain sample data of an image file moved in large blocks on all cores: pieces of about 1 MB of whole
// rows are read or written with pread/pwrite by each thread and converted by the same thread while they
// are in its cache. The readers and writers use it for the layouts they can take this way and their
// own row-by-row path for everything else.
#pragma once

#include <cstdint>
#include <functional>

class CProgressGauge;

// Whether readers and writers may take the block path (on at start; the tests switch it off to compare
// with each library's own path). Returns the previous setting.
bool SetBlockFileIo(bool on);
bool BlockFileIo();
// How many images were read or written in blocks since the program started.
std::int64_t BlockFileIoCount();
void CountBlockFileIo();

// The whole of bytes at offset, through interruptions and short transfers. False at an error or the
// end of the file.
bool PreadFully(int fd, void* out, std::int64_t bytes, std::int64_t offset);
bool PwriteFully(int fd, const void* in, std::int64_t bytes, std::int64_t offset);

// Runs move(first, count, thread) over the units [0, units) in pieces of pieceUnits on all cores (the work
// pool: nothing waits for a worker the machine has not run yet; thread numbers 0 .. PoolThreads() - 1).
// The gauge moves on the calling thread at least every gaugeUnits. A false answer from move stops the
// run: pieces not yet taken are left and the run answers false.
bool MoveInPieces(std::int64_t units, std::int64_t pieceUnits, std::int64_t gaugeUnits, CProgressGauge* gauge,
                  const std::function<bool(std::int64_t first, std::int64_t count, int thread)>& move);

// Called for the rows [firstRow, firstRow + rows) with their file bytes (rows x rowBytes).
using BlockRowsFn = void (*)(void* context, std::int64_t firstRow, std::int64_t rows, char* bytes);

// Reads rows of rowBytes each, stored one after another from offset of fd. With out, the rows land at
// out + row x rowBytes; without, in a buffer of the reading thread's own. Then convert (when given)
// runs on them. Progress per slab of rows. False when the file could not be read.
bool ReadRowsInBlocks(int fd, std::int64_t offset, void* out, std::int64_t rowBytes, std::int64_t rows,
                      BlockRowsFn convert, void* context, CProgressGauge* gauge);

// Writes rows of rowBytes each one after another from offset of fd: fill makes the file bytes of a piece
// of rows in a buffer of the writing thread's own. Progress per slab of rows. False when the file could
// not be written.
bool WriteRowsInBlocks(int fd, std::int64_t offset, std::int64_t rowBytes, std::int64_t rows, BlockRowsFn fill,
                       void* context, CProgressGauge* gauge);
