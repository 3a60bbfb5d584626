#pragma once
// How the C library hands memory the program frees back to the system.
// Header only, like the other process-wide hints here.
#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace tressel {

// Keeps memory the program frees for its next use instead of handing it back to the system at
// once. Opening, saving and auto-saving a large project (every 30 seconds) build and free tens
// of megabytes each time; handed back, those pages return as fresh page faults at the next
// save, a cost that grows faster than the project does. Blocks up to 32 MB (a long project's
// text) then come from the heap, and up to 256 MB of freed heap is kept. Call once, first
// thing in main, before any thread starts. False where the C library takes no such setting.
inline bool keepFreedMemoryForReuse() {
#if defined(__GLIBC__)
    constexpr int kHeapBlocksUpTo = 32 << 20;
    constexpr int kKeptFree = 256 << 20;
    return mallopt(M_MMAP_THRESHOLD, kHeapBlocksUpTo) == 1 && mallopt(M_TRIM_THRESHOLD, kKeptFree) == 1;
#else
    return false;
#endif
}

} // namespace tressel
