#include "GlobalMem.h"

#include <cstdlib>
#include <mutex>
#include <new>
#include <unordered_map>

namespace {

struct Block {
    std::size_t size = 0;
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
    block->data = (flags & GMEM_ZEROINIT) ? std::calloc(1, bytes) : std::malloc(bytes);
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
        std::free(block->data);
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
    std::free(block->data);
    delete block;
    return nullptr;
}

std::size_t GlobalSize(HGLOBAL handle)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    const Block* block = Find(handle);
    return block ? block->size : 0;
}
