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

bool PreadFully(int fd, void* out, std::int64_t bytes, std::int64_t offset)
{
    char* to = static_cast<char*>(out);
    while (bytes > 0) {
        const ssize_t got = ::pread(fd, to, static_cast<size_t>(bytes), static_cast<off_t>(offset));
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) return false;
        to += got;
        bytes -= got;
        offset += got;
    }
    return true;
}

bool PwriteFully(int fd, const void* in, std::int64_t bytes, std::int64_t offset)
{
    const char* from = static_cast<const char*>(in);
    while (bytes > 0) {
        const ssize_t put = ::pwrite(fd, from, static_cast<size_t>(bytes), static_cast<off_t>(offset));
        if (put < 0 && errno == EINTR) continue;
        if (put <= 0) return false;
        from += put;
        bytes -= put;
        offset += put;
    }
    return true;
}

bool ReadRowsInBlocks(int fd, std::int64_t offset, void* out, std::int64_t rowBytes, std::int64_t rows,
                      BlockRowsFn convert, void* context, CProgressGauge* gauge)
{
    if (rowBytes <= 0 || rows <= 0) return true;
    const Pieces p = PiecesFor(rowBytes);
    char* const target = static_cast<char*>(out);
    for (std::int64_t slab = 0; slab < rows; slab += p.slabRows) {
        const std::int64_t slabEnd = std::min(rows, slab + p.slabRows);
        const std::int64_t pieces = (slabEnd - slab + p.pieceRows - 1) / p.pieceRows;
        bool failed = false;
#pragma omp parallel for schedule(dynamic) reduction(|| : failed) if (pieces > 1)
        for (std::int64_t k = 0; k < pieces; ++k) {
            const std::int64_t first = slab + k * p.pieceRows;
            const std::int64_t count = std::min(p.pieceRows, slabEnd - first);
            char* bytes = target ? target + first * rowBytes : ThreadBuffer(count * rowBytes);
            if (!PreadFully(fd, bytes, count * rowBytes, offset + first * rowBytes)) {
                failed = true;
                continue;
            }
            if (convert) convert(context, first, count, bytes);
        }
        if (failed) return false;
        if (gauge) gauge->Position(slabEnd, rows);
    }
    return true;
}

bool WriteRowsInBlocks(int fd, std::int64_t offset, std::int64_t rowBytes, std::int64_t rows, BlockRowsFn fill,
                       void* context, CProgressGauge* gauge)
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
            const std::int64_t count = std::min(p.pieceRows, slabEnd - first);
            char* bytes = ThreadBuffer(count * rowBytes);
            fill(context, first, count, bytes);
            if (!PwriteFully(fd, bytes, count * rowBytes, offset + first * rowBytes)) failed = true;
        }
        if (failed) return false;
        if (gauge) gauge->Position(slabEnd, rows);
    }
    return true;
}
