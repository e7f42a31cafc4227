// Large fresh buffers cost a page fault per 4 KB page on first touch; backed by 2 MB pages they cost one
// per 2 MB. The kernel may be set to give huge pages only where asked for.
#pragma once

#include <cstddef>
#include <vector>

// Asks for huge pages over the 2 MB pages lying wholly inside [data, data + bytes), before they are first
// written; nothing for blocks under 4 MB or where the kernel does not offer them.
void AdviseHugePages(void* data, std::size_t bytes);

// v's capacity made at least n floats, its contents kept: fresh memory is asked for huge pages before it is
// first written. Throws std::bad_alloc (or std::length_error) as the vector does.
void ReserveOnHugePages(std::vector<float>& v, std::size_t n);
