// Movable memory blocks, as packed bitmaps and the clipboard pass them. A handle is an opaque pointer to a
// small block record; GlobalLock gives the bytes. Nothing here throws: a failed allocation returns null.
// Lock, unlock and free may be called from any thread, but one block is used by one thread at a time.
#pragma once

#include <cstddef>

#include "WinTypes.h"

constexpr UINT GMEM_FIXED = 0x0000;
constexpr UINT GMEM_MOVEABLE = 0x0002;
constexpr UINT GMEM_ZEROINIT = 0x0040;
constexpr UINT GHND = GMEM_MOVEABLE | GMEM_ZEROINIT;
constexpr UINT GPTR = GMEM_FIXED | GMEM_ZEROINIT;

// A block of size bytes (size 0 gives a usable empty block), zero-filled with GMEM_ZEROINIT.
HGLOBAL GlobalAlloc(UINT flags, std::size_t size);
// The block's bytes (null for a null handle or an empty block); counts a lock.
void* GlobalLock(HGLOBAL block);
// Drops a lock; FALSE once none is left (or for a null handle).
BOOL GlobalUnlock(HGLOBAL block);
// Frees the block; null on success, the handle itself when it cannot be freed (a null handle gives null).
HGLOBAL GlobalFree(HGLOBAL block);
// Bytes in the block; 0 for a null handle.
std::size_t GlobalSize(HGLOBAL block);
