#include "BlockFile.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <vector>

#include "ProgressGauge.h"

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
    if (buffer.size() < static_cast<size_t>(bytes)) buffer.resize(static_cast<size_t>(bytes));
    return buffer.data();
}

struct Pieces {
    std::int64_t pieceRows;
    std::int64_t slabRows;
};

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

namespace {

// Moves bytes at offset with move (pread or pwrite) until all are moved, through interruptions and short
// transfers. False at an error or the end of the file.
template <typename Byte, typename Move>
bool MoveFully(Byte* at, std::int64_t bytes, std::int64_t offset, Move move)
{
    while (bytes > 0) {
        const ssize_t moved = move(at, static_cast<size_t>(bytes), static_cast<off_t>(offset));
        if (moved < 0 && errno == EINTR) continue;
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

// Runs move(firstRow, rowCount) for pieces of whole rows on all cores, slab after slab, the gauge moving
// after each slab. False when a piece could not be moved.
template <typename Move>
bool MovePieces(std::int64_t rowBytes, std::int64_t rows, CProgressGauge* gauge, Move move)
{
    if (rowBytes <= 0 || rows <= 0) return true;
    const Pieces p = PiecesFor(rowBytes);
    for (std::int64_t slab = 0; slab < rows; slab += p.slabRows) {
        const std::int64_t slabEnd = std::min(rows, slab + p.slabRows);
        const std::int64_t pieces = (slabEnd - slab + p.pieceRows - 1) / p.pieceRows;
        bool failed = false;
#pragma omp parallel for schedule(dynamic) reduction(|| : failed) if (pieces > 1)
        for (std::int64_t k = 0; k < pieces; ++k) {
            const std::int64_t first = slab + k * p.pieceRows;
            if (!move(first, std::min(p.pieceRows, slabEnd - first))) failed = true;
        }
        if (failed) return false;
        if (gauge) gauge->Position(slabEnd, rows);
    }
    return true;
}

}  // namespace

bool ReadRowsInBlocks(int fd, std::int64_t offset, void* out, std::int64_t rowBytes, std::int64_t rows,
                      BlockRowsFn convert, void* context, CProgressGauge* gauge)
{
    char* const target = static_cast<char*>(out);
    return MovePieces(rowBytes, rows, gauge, [&](std::int64_t first, std::int64_t count) {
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
        fill(context, first, count, bytes);
        return PwriteFully(fd, bytes, count * rowBytes, offset + first * rowBytes);
    });
}
