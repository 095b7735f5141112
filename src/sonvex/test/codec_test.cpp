#include <gtest/gtest.h>

#include "sonvex/g711.h"

TEST(G711, placeholder) { EXPECT_EQ(sonvex::UlawToLinear(sonvex::LinearToUlaw(0)), 0); }
