// The bounds on a run's texts, at their exact sizes: the longest text, and the sum a run's
// values may hold once a large text is made.
#include <gtest/gtest.h>

#include <cstdint>
#include <new>

#include "support/readme_limits.h"
#include "value/text_budget.h"

namespace {

size_t heldByTest = 0;
size_t heldFor(const void*) { return heldByTest; }

bool grows(size_t length, size_t room) {
    try {
        checkTextGrowth(length, room);
        return true;
    } catch (const std::bad_alloc&) {
        return false;
    }
}

TEST(TextBudget, TheLongestTextAndTheRunsCeilingAreTheStatedOnes) {
    const auto longest = static_cast<size_t>(testing_support::readmeLimit("longest text"));
    const auto ceiling = static_cast<size_t>(testing_support::readmeLimit("texts a run holds"));
    EXPECT_TRUE(grows(longest, 0));
    EXPECT_FALSE(grows(longest + 1, 0));
    EXPECT_FALSE(grows(longest + 1, longest + 1));  // not even where it would fit
    const RunTextBudget budget(&heldByTest, &heldFor);
    heldByTest = ceiling - longest;
    EXPECT_TRUE(grows(longest, 0));
    heldByTest = ceiling - longest + 1;
    EXPECT_FALSE(grows(longest, 0));
    EXPECT_TRUE(grows(longest, longest));  // no more room needed: nothing added
    // Below a large text the sum is not taken.
    heldByTest = ceiling;
    EXPECT_TRUE(grows(kLargeText - 1, 0));
    EXPECT_FALSE(grows(kLargeText, 0));
}

TEST(TextBudget, WithoutARunOnlyTheLongestTextIsBounded) {
    heldByTest = SIZE_MAX / 2;
    EXPECT_TRUE(grows(kLongestText, 0));
    {
        const RunTextBudget budget(&heldByTest, &heldFor);
        EXPECT_FALSE(grows(kLongestText, 0));
    }
    EXPECT_TRUE(grows(kLongestText, 0));
}

}  // namespace
