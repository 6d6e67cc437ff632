#pragma once
// Huge pages for the big blocks of a compile: one page fault per 2 MiB instead of
// one per 4 KiB, which is most of a big profile's compile time otherwise.

#include <sys/mman.h>

#include <cstddef>
#include <cstdint>

inline constexpr size_t kHugePageBytes = size_t{2} << 20;

// Asks for huge pages for the whole huge pages within bytes at block; only advice.
inline void AdviseHugePages(const void* block, size_t bytes) {
#ifdef MADV_HUGEPAGE
    const auto begin = reinterpret_cast<uintptr_t>(block);
    const uintptr_t first = (begin + kHugePageBytes - 1) / kHugePageBytes * kHugePageBytes;
    const uintptr_t last = (begin + bytes) / kHugePageBytes * kHugePageBytes;
    if (block && last > first) {
        madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
    }
#else
    (void)block;
    (void)bytes;
#endif
}
