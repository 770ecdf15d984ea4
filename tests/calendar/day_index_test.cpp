/*
 * Checks one value: DayIndexOf(1, 3), that is 1 March, gives index 61.
 */
#include "day_index.h"

#include <gtest/gtest.h>

TEST(DayIndex, Placeholder) { EXPECT_EQ(DayIndexOf(1, 3), 61); }
