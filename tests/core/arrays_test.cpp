/*
 * Pins down the conventions of the array types: indices start at one, matrices are stored column
 * by column, and views write through to their array.
 */
#include "core/arrays.h"

#include <gtest/gtest.h>

namespace varnok {
namespace {

TEST(Arrays, FixedVectorIsOneBasedAndZeroInitialised) {
  Vec<double, 4> v;
  for (int i = 1; i <= 4; ++i) EXPECT_EQ(v(i), 0.0);
  v(1) = 1.5;
  v(4) = 4.5;
  EXPECT_EQ(v.data()[0], 1.5);
  EXPECT_EQ(v.data()[3], 4.5);
  auto h = v.head(2);
  EXPECT_EQ(h.size(), 2);
  h(2) = 2.5;
  EXPECT_EQ(v(2), 2.5);
}

TEST(Arrays, MatrixIsColumnMajor) {
  Mat<int, 3, 2> m;
  m(2, 1) = 21;
  m(1, 2) = 12;
  EXPECT_EQ(m.data()[1], 21);  // (2,1) is the second element of column 1
  EXPECT_EQ(m.data()[3], 12);  // (1,2) starts column 2
  EXPECT_EQ(m.col(2)(1), 12);
  auto b = m.block(2, 2);
  EXPECT_EQ(b(2, 1), 21);
  // The 2 by 2 block keeps its parent's column stride of 3.
  EXPECT_EQ(b.ld(), 3);
}

TEST(Arrays, ViewsAliasTheirArray) {
  DynVec<double> w(5, 1.0);
  auto s = w.view().sub(2, 4);
  // Both ends are included: 2 to 4 is three elements.
  EXPECT_EQ(s.size(), 3);
  s(1) = 7.0;
  EXPECT_EQ(w(2), 7.0);
  DynMat<double> a(2, 3, 0.0);
  a.col(3)(2) = 9.0;
  EXPECT_EQ(a(2, 3), 9.0);
  EXPECT_EQ(a.view()(2, 3), 9.0);
}

#ifndef NDEBUG
TEST(ArraysDeathTest, OutOfBoundsIsCaughtInDebug) {
  Vec<int, 3> v;
  EXPECT_DEATH(v(0) = 1, "");
  EXPECT_DEATH(v(4) = 1, "");
}
#endif

}  // namespace
}  // namespace varnok
