// Runs in a process of its own: the first parses of a process get handles 1 and 2.
#include <gtest/gtest.h>

#include "zentrel/zentrel.h"

TEST(FirstParse, HandlesStartAtOneWhetherOrNotTheParseSucceeds) {
    int32_t first = 0, second = 0;
    parse_simple_calc2(nullptr, "x = (", &first);
    parse_simple_calc2(nullptr, "x = 1", &second);
    EXPECT_EQ(first, 1);
    EXPECT_EQ(second, 2);
    free_simple_calc(first);
    free_simple_calc(second);
}
