// Memory the program frees is kept for its next use: a large block freed and asked for again
// comes back without the system handing out its pages afresh.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <cstdlib>

#include "tressel/runtime/memory_reuse.h"

namespace {

#if defined(__SANITIZE_ADDRESS__)
TEST(MemoryReuse, AFreedLargeBlockComesBackWithoutFreshPages) {
    GTEST_SKIP() << "the address sanitizer keeps memory with an allocator of its own";
}
#else
long minorFaults() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_minflt;
}

// Writes every page of the block and reads it back, so that nothing is left out as unused.
long touch(char* block, std::size_t size) {
    for (std::size_t i = 0; i < size; i += 4096) block[i] = char(i / 4096);
    long sum = 0;
    for (std::size_t i = 0; i < size; i += 4096) sum += block[i];
    return sum;
}

TEST(MemoryReuse, AFreedLargeBlockComesBackWithoutFreshPages) {
    ASSERT_TRUE(tressel::keepFreedMemoryForReuse());
    // A project text's size: above the C library's own threshold for handing blocks back.
    constexpr std::size_t kSize = 24u << 20;
    constexpr long kPages = long(kSize / 4096);
    char* first = static_cast<char*>(std::malloc(kSize));
    ASSERT_NE(first, nullptr);
    const long written = touch(first, kSize);
    std::free(first);

    const long before = minorFaults();
    char* again = static_cast<char*>(std::malloc(kSize));
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(touch(again, kSize), written);
    const long fresh = minorFaults() - before;
    std::free(again);
    EXPECT_LT(fresh, kPages / 10) << fresh << " of " << kPages << " pages came afresh from the system";
}
#endif

} // namespace
