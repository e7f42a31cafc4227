#include "GlobalMem.h"

#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>
#include <unordered_map>
#include <vector>

namespace {

struct Block {
    std::size_t size = 0;
    std::size_t capacity = 0;  // bytes of data (at least size)
    int locks = 0;
    bool fixed = false;
    void* data = nullptr;
};

// Live blocks by handle, so a stale or foreign handle is refused instead of touched. A movable block's
// handle is its record; a fixed block's handle is its memory itself, as callers of GPTR use it directly.
std::mutex g_mutex;
std::unordered_map<void*, Block*>& Blocks()
{
    static auto* blocks = new std::unordered_map<void*, Block*>;  // outlives every static destructor
    return *blocks;
}

// Large freed blocks are kept for the next large request: fresh memory is faulted in page by page on its
// first write, which costs more than filling it, and the same sizes (display bitmaps) come back again and
// again. The oldest go first when more would be kept than kKeepAtMost. Guarded by g_mutex.
constexpr std::size_t kKeepFrom = std::size_t{1} << 20;
constexpr std::size_t kKeepAtMost = std::size_t{128} << 20;
struct Spare {
    void* data;
    std::size_t capacity;
};
std::vector<Spare>& Spares()
{
    static auto* spares = new std::vector<Spare>;
    return *spares;
}
std::size_t g_spareBytes = 0;

// A kept block of at least size bytes that wastes at most a quarter of itself; null when none.
void* TakeSpare(std::size_t size, std::size_t& capacity)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    auto& spares = Spares();
    auto best = spares.end();
    for (auto it = spares.begin(); it != spares.end(); ++it)
        if (it->capacity >= size && it->capacity - size <= it->capacity / 4 &&
            (best == spares.end() || it->capacity < best->capacity))
            best = it;
    if (best == spares.end()) return nullptr;
    void* data = best->data;
    capacity = best->capacity;
    g_spareBytes -= capacity;
    spares.erase(best);
    return data;
}

// Keeps the freed bytes of a large block, or frees them.
void Release(void* data, std::size_t capacity)
{
    if (capacity >= kKeepFrom && capacity <= kKeepAtMost) {
        std::vector<void*> dropped;
        try {
            std::lock_guard<std::mutex> lock(g_mutex);
            auto& spares = Spares();
            spares.push_back({data, capacity});
            g_spareBytes += capacity;
            while (g_spareBytes > kKeepAtMost) {
                g_spareBytes -= spares.front().capacity;
                dropped.push_back(spares.front().data);
                spares.erase(spares.begin());
            }
            data = nullptr;
        } catch (const std::bad_alloc&) {
        }
        for (void* d : dropped) std::free(d);
    }
    std::free(data);
}

Block* Find(HGLOBAL handle)
{
    if (!handle) return nullptr;
    auto it = Blocks().find(handle);
    return it == Blocks().end() ? nullptr : it->second;
}

}  // namespace

HGLOBAL GlobalAlloc(UINT flags, std::size_t size)
{
    auto* block = new (std::nothrow) Block;
    if (!block) return nullptr;
    const std::size_t bytes = size ? size : 1;  // a distinct address even for an empty block
    block->capacity = bytes;
    block->data = bytes >= kKeepFrom ? TakeSpare(bytes, block->capacity) : nullptr;
    if (block->data) {
        if (flags & GMEM_ZEROINIT) std::memset(block->data, 0, bytes);
    } else {
        block->capacity = bytes;
        block->data = (flags & GMEM_ZEROINIT) ? std::calloc(1, bytes) : std::malloc(bytes);
    }
    if (!block->data) {
        delete block;
        return nullptr;
    }
    block->size = size;
    block->fixed = !(flags & GMEM_MOVEABLE);
    HGLOBAL handle = block->fixed ? block->data : static_cast<HGLOBAL>(block);
    try {
        std::lock_guard<std::mutex> lock(g_mutex);
        Blocks().emplace(handle, block);
    } catch (...) {
        Release(block->data, block->capacity);
        delete block;
        return nullptr;
    }
    return handle;
}

void* GlobalLock(HGLOBAL handle)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    Block* block = Find(handle);
    if (!block) return nullptr;
    if (block->fixed) return block->data;
    if (block->size == 0) return nullptr;
    ++block->locks;
    return block->data;
}

BOOL GlobalUnlock(HGLOBAL handle)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    Block* block = Find(handle);
    if (!block || block->locks == 0) return FALSE;
    return --block->locks > 0;
}

HGLOBAL GlobalFree(HGLOBAL handle)
{
    if (!handle) return nullptr;
    Block* block = nullptr;
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        block = Find(handle);
        if (!block) return handle;  // unknown or already freed
        Blocks().erase(handle);
    }
    Release(block->data, block->capacity);
    delete block;
    return nullptr;
}

std::size_t GlobalSize(HGLOBAL handle)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    const Block* block = Find(handle);
    return block ? block->size : 0;
}
