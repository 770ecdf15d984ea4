#include "comma_text.h"

#include <gtest/gtest.h>

TEST(CommaText, Placeholder) { EXPECT_EQ(ItemsOfCommaText("a,b").size(), 2u); }
