#include "VmImage.h"

#include <sys/mman.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <utility>
#include <vector>

#include "FwException.h"
#include "WorkPool.h"

namespace {

constexpr std::uintptr_t kAlignment = 64;

// Large stores are mapped on 2 MB boundaries and offered huge pages: touching fresh memory costs far less
// in 2 MB pages than in 4 KB ones. The sanitizer builds keep every store on the heap, where they watch it.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr std::int64_t kMapFrom = std::int64_t(1) << 62;
#else
constexpr std::int64_t kMapFrom = std::int64_t(4) << 20;
#endif
constexpr std::uintptr_t kHugePage = std::uintptr_t(2) << 20;

// Released large stores are kept for the next ones, up to these limits: memory this process has already
// touched costs far less to fill again than fresh memory costs to touch (a reader or a conversion that
// runs again and again then works in the same memory).
constexpr size_t kKeptBlocks = CVmImage::kKeptStores;
constexpr std::int64_t kKeptBytes = std::int64_t(512) << 20;

struct KeptBlock {
    void* block;
    std::int64_t mapped;
};

struct KeptBlocks {
    std::mutex lock;
    std::vector<KeptBlock> blocks;
    std::int64_t bytes = 0;
};

KeptBlocks& Kept()
{
    static KeptBlocks* kept = new KeptBlocks;  // never destroyed: stores may be released during exit
    return *kept;
}

// A kept block of at least size bytes and not more than twice that, zero-filled when zero is set, or
// null.
void* TakeKept(std::int64_t size, std::int64_t* mapped, bool zero)
{
    KeptBlock found{nullptr, 0};
    {
        KeptBlocks& kept = Kept();
        const std::lock_guard<std::mutex> guard(kept.lock);
        size_t best = kept.blocks.size();  // the smallest that fits
        for (size_t i = 0; i < kept.blocks.size(); ++i) {
            const KeptBlock& b = kept.blocks[i];
            if (b.mapped >= size && b.mapped / 2 <= size &&
                (best == kept.blocks.size() || b.mapped < kept.blocks[best].mapped))
                best = i;
        }
        if (best < kept.blocks.size()) {
            found = kept.blocks[best];
            kept.bytes -= found.mapped;
            kept.blocks.erase(kept.blocks.begin() + static_cast<std::ptrdiff_t>(best));
        }
    }
    if (!found.block) return nullptr;
    *mapped = found.mapped;
    if (!zero) return found.block;
    auto* bytes = static_cast<unsigned char*>(found.block);
    constexpr std::int64_t kPiece = std::int64_t(1) << 20;
    const std::int64_t pieces = (size + kPiece - 1) / kPiece;
    PoolRun(static_cast<int>(pieces), 1, PoolThreads(), [&](int k, int, int) {
        std::memset(bytes + k * kPiece, 0, static_cast<size_t>(std::min(kPiece, size - k * kPiece)));
    });
    *mapped = found.mapped;
    return found.block;
}

// Keeps a released block, dropping the blocks kept longest when the limits are reached: the latest
// released are the likeliest to be asked for again (a reader's buffers, read after read).
void Release(void* block, std::int64_t mapped)
{
    std::vector<KeptBlock> dropped;
    {
        KeptBlocks& kept = Kept();
        const std::lock_guard<std::mutex> guard(kept.lock);
        if (mapped <= kKeptBytes) {
            kept.blocks.push_back({block, mapped});
            kept.bytes += mapped;
            size_t drop = 0;
            while (kept.blocks.size() - drop > kKeptBlocks || kept.bytes > kKeptBytes) {
                kept.bytes -= kept.blocks[drop].mapped;
                dropped.push_back(kept.blocks[drop++]);
            }
            kept.blocks.erase(kept.blocks.begin(), kept.blocks.begin() + static_cast<std::ptrdiff_t>(drop));
        } else {
            dropped.push_back({block, mapped});
        }
    }
    for (const KeptBlock& b : dropped) ::munmap(b.block, static_cast<size_t>(b.mapped));
}

// A mapping of at least size bytes starting on a huge-page boundary, or null: a kept one (zero-filled
// when zero is set) or a fresh one, whose pages are zero.
void* MapHuge(std::int64_t size, std::int64_t* mapped, bool zero)
{
    if (void* kept = TakeKept(size, mapped, zero)) return kept;
    const std::uintptr_t length = (static_cast<std::uintptr_t>(size) + kHugePage - 1) & ~(kHugePage - 1);
    void* raw = ::mmap(nullptr, length + kHugePage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (raw == MAP_FAILED) return nullptr;
    const auto start = reinterpret_cast<std::uintptr_t>(raw);
    const std::uintptr_t aligned = (start + kHugePage - 1) & ~(kHugePage - 1);
    if (aligned > start) ::munmap(raw, aligned - start);
    const std::uintptr_t tail = start + length + kHugePage - (aligned + length);
    if (tail) ::munmap(reinterpret_cast<void*>(aligned + length), tail);
    ::madvise(reinterpret_cast<void*>(aligned), length, MADV_HUGEPAGE);
    *mapped = static_cast<std::int64_t>(length);
    return reinterpret_cast<void*>(aligned);
}

// Largest block we ask for: keeps every byte offset and size arithmetic of the callers in range.
constexpr std::int64_t kMaxBlockBytes = std::int64_t(1) << 46;

}  // namespace

CVmImage::~CVmImage()
{
    Free();
}

std::int64_t CVmImage::SizeFor(std::int64_t width, std::int64_t height, std::int64_t planes,
                               std::int64_t bytesPerSample)
{
    if (width <= 0 || height <= 0 || planes <= 0 || bytesPerSample <= 0) return -1;
    std::int64_t size = 0;
    if (__builtin_mul_overflow(width, height, &size)) return -1;
    if (__builtin_mul_overflow(size, planes, &size)) return -1;
    if (__builtin_mul_overflow(size, bytesPerSample, &size)) return -1;
    if (size > kMaxBlockBytes) return -1;
    return size;
}

int CVmImage::Alloc(int width, int height, int planes, int bytesPerSample, bool zero)
{
    const std::int64_t size = SizeFor(width, height, planes, bytesPerSample);
    if (size < 0) {
        // a grid too large for any store counts as memory running out; an impossible size does not
        if (width > 0 && height > 0 && planes > 0 && bytesPerSample > 0) AfxNoteOutOfMemory();
        return 0;
    }
    // calloc hands out large blocks as fresh zero pages without touching them.
    std::int64_t mapped = 0;
    void* block = size >= kMapFrom ? MapHuge(size, &mapped, zero) : std::calloc(static_cast<size_t>(size) + kAlignment, 1);
    if (!block) {
        AfxNoteOutOfMemory();
        return 0;
    }
    Free();
    m_pBlock = block;
    m_nMapped = mapped;
    const auto start = reinterpret_cast<std::uintptr_t>(block);
    m_pData = reinterpret_cast<BYTE*>((start + kAlignment - 1) & ~(kAlignment - 1));
    m_nSize = size;
    m_nWidth = width;
    m_nHeight = height;
    m_nPlanes = planes;
    m_nBytes = bytesPerSample;
    return 1;
}

void CVmImage::Free()
{
    if (m_pBlock && m_nMapped) {
        Release(m_pBlock, m_nMapped);
    } else if (m_pBlock) {
#ifndef NDEBUG
        // A caller still writing through an old address now spoils a recognisable pattern.
        std::memset(m_pData, 0xDD, static_cast<size_t>(m_nSize));
#endif
        std::free(m_pBlock);
    }
    m_pBlock = nullptr;
    m_nMapped = 0;
    m_pData = nullptr;
    m_nSize = 0;
    m_nWidth = m_nHeight = m_nPlanes = m_nBytes = 0;
}

void CVmImage::Swap(CVmImage& other) noexcept
{
    std::swap(m_pBlock, other.m_pBlock);
    std::swap(m_nMapped, other.m_nMapped);
    std::swap(m_pData, other.m_pData);
    std::swap(m_nSize, other.m_nSize);
    std::swap(m_nWidth, other.m_nWidth);
    std::swap(m_nHeight, other.m_nHeight);
    std::swap(m_nPlanes, other.m_nPlanes);
    std::swap(m_nBytes, other.m_nBytes);
}

void* CVmImage::GetImageAdr(std::int64_t offset, int, int, void** handle) const
{
    void* address = (m_pData && offset >= 0 && offset < m_nSize) ? m_pData + offset : nullptr;
    if (handle) *handle = address;
    return address;
}

void* CVmImage::GetImageAdr(int x, int y, int plane, int a, int b, void** handle) const
{
    if (x < 0 || y < 0 || plane < 0 || x >= m_nWidth || y >= m_nHeight || plane >= m_nPlanes) {
        if (handle) *handle = nullptr;
        return nullptr;
    }
    const std::int64_t offset =
        ((std::int64_t(plane) * m_nHeight + y) * m_nWidth + x) * std::int64_t(m_nBytes);
    return GetImageAdr(offset, a, b, handle);
}

int CVmImage::Unlock(void*) const
{
    return 1;
}

void CVmImage::UnlockAll() const {}
