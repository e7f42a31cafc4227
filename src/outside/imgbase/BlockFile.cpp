/*
 * Moves rows between a file descriptor and memory in parallel. ReadRowsInBlocks and
 * WriteRowsInBlocks turn the row size into piece and slab sizes, MoveInPieces spreads the pieces
 * over the work pool, and PreadFully or PwriteFully transfers each piece at its own file offset.
 * No shared file position is used, so pieces may finish in any order. One failure flag per run
 * makes later pieces return at once. The transfer functions neither read nor change the on/off
 * switch and the image counter.
 */
#include "BlockFile.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <vector>

#include "ProgressGauge.h"
#include "WorkPool.h"

namespace {

std::atomic<bool> g_blockIo{true};
std::atomic<std::int64_t> g_blockIoCount{0};

// A piece is what one thread moves at a time, a slab what the gauge moves by.
constexpr std::int64_t kPieceBytes = std::int64_t(1) << 20;
constexpr std::int64_t kSlabBytes = std::int64_t(16) << 20;

// Each thread keeps its piece buffer from file to file.
char* ThreadBuffer(std::int64_t bytes)
{
    thread_local std::vector<char> buffer;
    // The buffer only grows, and growing can move it, so a pointer from an earlier call on this
    // thread must not be kept.
    if (buffer.size() < static_cast<size_t>(bytes)) buffer.resize(static_cast<size_t>(bytes));
    return buffer.data();
}

struct Pieces {
    std::int64_t pieceRows;
    std::int64_t slabRows;
};

// Both counts are at least 1, so a row above 1 MiB is a piece of its own, and the slab is rounded
// up to whole pieces. With rowBytes 3000, pieceRows is 349 and slabRows 5592, which becomes 17 x
// 349 = 5933.
Pieces PiecesFor(std::int64_t rowBytes)
{
    const std::int64_t pieceRows = std::max<std::int64_t>(1, kPieceBytes / std::max<std::int64_t>(rowBytes, 1));
    const std::int64_t slabRows = std::max<std::int64_t>(1, kSlabBytes / std::max<std::int64_t>(rowBytes, 1));
    return {pieceRows, (slabRows + pieceRows - 1) / pieceRows * pieceRows};
}

}  // namespace

bool SetBlockFileIo(bool on) { return g_blockIo.exchange(on); }
bool BlockFileIo() { return g_blockIo.load(); }
std::int64_t BlockFileIoCount() { return g_blockIoCount.load(); }
void CountBlockFileIo() { ++g_blockIoCount; }

bool MoveInPieces(std::int64_t units, std::int64_t pieceUnits, std::int64_t gaugeUnits, CProgressGauge* gauge,
                  const std::function<bool(std::int64_t, std::int64_t, int)>& move)
{
    if (units <= 0) return true;
    pieceUnits = std::max<std::int64_t>(pieceUnits, 1);
    // Rounded up, so the last piece may be short: 10 units in pieces of 4 make 3 pieces, the last
    // with min(4, 10 - 8) = 2.
    const std::int64_t pieces = (units + pieceUnits - 1) / pieceUnits;
    std::atomic<bool> failed{false};
    std::int64_t shown = 0;
    const auto piece = [&](int k, int, int thread) {
        if (failed.load(std::memory_order_relaxed)) return;
        const std::int64_t first = k * pieceUnits;
        if (!move(first, std::min(pieceUnits, units - first), thread)) failed.store(true, std::memory_order_relaxed);
    };
    const auto report = [&](int done) {
        const std::int64_t doneUnits = std::min(units, done * pieceUnits);
        if (gauge && (doneUnits - shown >= gaugeUnits || doneUnits == units)) {
            gauge->Position(doneUnits, units);
            shown = doneUnits;
        }
        return !failed.load(std::memory_order_relaxed);
    };
    const int threads = pieces > 1 ? PoolThreads() : 1;
    // The flag is read again because a piece can fail after report last looked at it.
    if (!PoolRun(static_cast<int>(pieces), 1, threads, piece, report) || failed.load()) return false;
    if (gauge && shown < units) gauge->Position(units, units);
    return true;
}

namespace {

// Moves bytes at offset with move (pread or pwrite) until all are moved, through interruptions and short
// transfers. False at an error or the end of the file.
template <typename Byte, typename Move>
bool MoveFully(Byte* at, std::int64_t bytes, std::int64_t offset, Move move)
{
    while (bytes > 0) {
        const ssize_t moved = move(at, static_cast<size_t>(bytes), static_cast<off_t>(offset));
        if (moved < 0 && errno == EINTR) continue;
        // Zero bytes end the loop too: at the end of the file pread keeps returning 0, and
        // retrying would never finish.
        if (moved <= 0) return false;
        at += moved;
        bytes -= moved;
        offset += moved;
    }
    return true;
}

}  // namespace

bool PreadFully(int fd, void* out, std::int64_t bytes, std::int64_t offset)
{
    return MoveFully(static_cast<char*>(out), bytes, offset,
                     [fd](char* at, size_t n, off_t o) { return ::pread(fd, at, n, o); });
}

bool PwriteFully(int fd, const void* in, std::int64_t bytes, std::int64_t offset)
{
    return MoveFully(static_cast<const char*>(in), bytes, offset,
                     [fd](const char* at, size_t n, off_t o) { return ::pwrite(fd, at, n, o); });
}

namespace {

template <typename Move>
bool MovePieces(std::int64_t rowBytes, std::int64_t rows, CProgressGauge* gauge, Move move)
{
    if (rowBytes <= 0 || rows <= 0) return true;
    const Pieces p = PiecesFor(rowBytes);
    return MoveInPieces(rows, p.pieceRows, p.slabRows, gauge,
                        [&](std::int64_t first, std::int64_t count, int) { return move(first, count); });
}

}  // namespace

bool ReadRowsInBlocks(int fd, std::int64_t offset, void* out, std::int64_t rowBytes, std::int64_t rows,
                      BlockRowsFn convert, void* context, CProgressGauge* gauge)
{
    char* const target = static_cast<char*>(out);
    return MovePieces(rowBytes, rows, gauge, [&](std::int64_t first, std::int64_t count) {
        // Pieces cover separate rows, so threads fill target without a lock. In the thread's
        // buffer the bytes last only until its next piece, so convert has to take what it needs
        // before it returns.
        char* bytes = target ? target + first * rowBytes : ThreadBuffer(count * rowBytes);
        if (!PreadFully(fd, bytes, count * rowBytes, offset + first * rowBytes)) return false;
        if (convert) convert(context, first, count, bytes);
        return true;
    });
}

bool WriteRowsInBlocks(int fd, std::int64_t offset, std::int64_t rowBytes, std::int64_t rows, BlockRowsFn fill,
                       void* context, CProgressGauge* gauge)
{
    return MovePieces(rowBytes, rows, gauge, [&](std::int64_t first, std::int64_t count) {
        char* bytes = ThreadBuffer(count * rowBytes);
        // Can run on several threads at once with the same context, in no fixed row order. It has
        // to set all count x rowBytes bytes, since the buffer may still hold an earlier piece.
        fill(context, first, count, bytes);
        return PwriteFully(fd, bytes, count * rowBytes, offset + first * rowBytes);
    });
}
