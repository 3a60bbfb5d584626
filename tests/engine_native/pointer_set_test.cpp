// The flat set of addresses behind the scene's and the tracks' membership tests.
#include "quelm_engine/pointer_set.h"

#include <gtest/gtest.h>

#include <random>
#include <set>
#include <vector>

namespace {

// Any sequence of insertions and removals answers as an ordinary set would: neighbouring
// addresses crowd the same slots, so removals from the middle of long runs are exercised,
// through several doublings and back down to empty.
TEST(PointerSet, AnswersLikeAnOrdinarySet) {
    for (const std::size_t objects : {std::size_t(3), std::size_t(40), std::size_t(5000)}) {
        std::vector<int> storage(objects);
        std::vector<const int*> pool{nullptr};
        for (const int& o : storage) pool.push_back(&o);
        std::mt19937 random{unsigned(objects)};
        std::uniform_int_distribution<std::size_t> pick(0, pool.size() - 1);
        quelm::PointerSet<int> set;
        std::set<const int*> expected;
        for (std::size_t step = 0; step < objects * 20; ++step) {
            const int* p = pool[pick(random)];
            // Growing for the first half of the steps, shrinking for the second.
            const bool growing = step < objects * 10;
            if ((random() % 4 != 0) == growing) {
                ASSERT_EQ(set.insert(p), expected.insert(p).second) << objects << " step " << step;
            } else {
                ASSERT_EQ(set.erase(p), expected.erase(p) == 1) << objects << " step " << step;
            }
            ASSERT_EQ(set.size(), expected.size()) << objects << " step " << step;
        }
        for (const int* p : pool) EXPECT_EQ(set.contains(p), expected.count(p) == 1) << objects;
        for (const int* p : pool) set.erase(p);
        EXPECT_EQ(set.size(), 0u);
        for (const int* p : pool) EXPECT_FALSE(set.contains(p));
        set.insert(pool.back());
        set.clear();
        EXPECT_FALSE(set.contains(pool.back()));
    }
}

} // namespace
