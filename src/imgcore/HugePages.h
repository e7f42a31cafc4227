// Large fresh buffers cost a page fault per 4 KB page on first touch; backed by 2 MB pages they cost one
// per 2 MB. The kernel may be set to give huge pages only where asked for.
#pragma once

#include <cstddef>

// Asks for huge pages over the 2 MB pages lying wholly inside [data, data + bytes), before they are first
// written; nothing for blocks under 4 MB or where the kernel does not offer them.
void AdviseHugePages(void* data, std::size_t bytes);
