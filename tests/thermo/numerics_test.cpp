/*
 * Exercises the dense linear solvers, the composition helpers and the bounded Newton step with
 * small systems whose answers can be checked by hand or by residual. Indices start at 1, and the
 * solvers take a leading dimension of 40 apart from the active size n. Factors and solutions
 * overwrite their inputs, so the tests copy matrix and right-hand side first and measure residuals
 * against the copies. A solve must follow the factor call that filled the same matrix and, for LU,
 * the same pivot vector. Bit-exact comparisons against plain reference eliminations guard the
 * order of the arithmetic, not just its accuracy.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <utility>

#include "thermo/numerics.h"

namespace varnok {
namespace {

using M4 = Mat<double, 40, 40>;

TEST(LuFactor, SolvesWithPartialPivoting) {
  M4 a;
  const double rows[3][3] = {{0, 1, 2}, {2, 1, 1}, {1, 3, 1}};
  for (int i = 1; i <= 3; ++i)
    for (int j = 1; j <= 3; ++j) a(i, j) = rows[i - 1][j - 1];
  const M4 a0 = a;
  Vec<int, 40> ipvt;
  // Starts at a value that is not success, so a factor that never writes the status fails the
  // check below.
  int status = -1;
  lu_factor(40, 3, ipvt.view(), a.view(), status);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(ipvt(1), 2);  // first column (0, 2, 1): row 2 is the pivot
  Vec<double, 40> b;
  b(1) = 3;
  b(2) = 4;
  b(3) = 5;
  const Vec<double, 40> b0 = b;
  lu_solve(40, 3, ipvt.view(), a.view(), b.view());
  for (int i = 1; i <= 3; ++i) {
    double r = -b0(i);
    for (int j = 1; j <= 3; ++j) r += a0(i, j) * b(j);
    EXPECT_NEAR(r, 0.0, 1e-14);
  }
}

// A column without a pivot is reported to the callers that can react.
TEST(LuFactor, ReportsZeroPivotColumn) {
  // Row 2 wins the first pivot with 2 against 1 and 0. Column 2 holds only zeros, so elimination
  // cannot create a pivot there, and the status is that column's index, 2.
  M4 a;
  a(1, 1) = 1;
  a(2, 1) = 2;  // column 2 all zero
  a(1, 3) = 1;
  a(2, 3) = 1;
  a(3, 3) = 4;
  Vec<int, 40> ipvt;
  int status = 0;
  lu_factor(40, 3, ipvt.view(), a.view(), status);
  EXPECT_EQ(status, 2);
  a.fill(0.0);
  // A NaN pivot must be reported like a zero one, although a plain comparison with zero would let
  // it through.
  a(1, 1) = std::numeric_limits<double>::quiet_NaN();
  lu_factor(40, 1, ipvt.view(), a.view(), status);
  EXPECT_EQ(status, 1);
}

// The Crout order the column kernel must reproduce to the bit.
void crout_reference(int n, M4& a, Vec<int, 40>& ipvt) {
  // Step i completes column i: rows above the diagonal subtract k < j products, the rest k < i,
  // and the pivot is then sought among the latter. Because it divides by the pivot without testing
  // it, the matrix must be nonsingular.
  for (int i = 1; i <= n; ++i) {
    for (int j = 1; j < i; ++j) {
      double s = a(j, i);
      for (int k = 1; k < j; ++k) s -= a(j, k) * a(k, i);
      a(j, i) = s;
    }
    int piv = i;
    // Any real magnitude beats -1, so a zero entry can still be chosen. The strict comparison
    // below keeps the first row among equals, which the expected pivot vector depends on.
    double big = -1.0;
    for (int j = i; j <= n; ++j) {
      double s = a(j, i);
      for (int k = 1; k < i; ++k) s -= a(j, k) * a(k, i);
      a(j, i) = s;
      if (std::fabs(s) > big) {
        big = std::fabs(s);
        piv = j;
      }
    }
    ipvt(i) = piv;
    // Whole rows move, including the multipliers already stored on the left and the columns not
    // yet reduced, so later steps see one consistent row order.
    if (piv != i)
      for (int c = 1; c <= n; ++c) std::swap(a(i, c), a(piv, c));
    // The diagonal keeps the reciprocal of the pivot. Multiplying by it can round differently from
    // dividing by the pivot, so the kernel has to do the same to match exactly.
    a(i, i) = 1.0 / a(i, i);
    for (int j = i + 1; j <= n; ++j) a(j, i) *= a(i, i);
  }
}

TEST(LuFactor, ColumnKernelMatchesCroutAndSolvesManyRightHandSides) {
  for (const int n : {1, 2, 7, 31, 40}) {
    M4 a;
    unsigned seed = 12345u + n;
    // Repeatable values from -1 to 1 in steps of 0.0001; the unsigned arithmetic wraps by
    // definition. The right-hand sides further down continue the same sequence.
    auto next = [&seed]() {
      seed = seed * 1103515245u + 12345u;
      return static_cast<double>((seed >> 8) % 20001) / 10000.0 - 1.0;
    };
    for (int j = 1; j <= n; ++j)
      for (int i = 1; i <= n; ++i) a(i, j) = next() + (i == j ? 0.1 : 0.0);
    const M4 a0 = a;
    M4 ref = a;
    Vec<int, 40> piv, piv_ref;
    int status = -1;
    lu_factor(40, n, piv.view(), a.view(), status);
    crout_reference(n, ref, piv_ref);
    EXPECT_EQ(status, 0) << "n = " << n;
    for (int j = 1; j <= n; ++j) {
      EXPECT_EQ(piv(j), piv_ref(j)) << "n = " << n;
      for (int i = 1; i <= n; ++i) EXPECT_EQ(a(i, j), ref(i, j)) << "n = " << n;
    }
    // Three right-hand sides at once, each as the single solve leaves it,
    // and each a solution of the original system.
    Mat<double, 40, 3> b;
    for (int c = 1; c <= 3; ++c)
      for (int i = 1; i <= n; ++i) b(i, c) = next();
    const Mat<double, 40, 3> b0 = b;
    lu_solve_many(40, n, piv.view(), a.view(), b.view(), 3);
    for (int c = 1; c <= 3; ++c) {
      Vec<double, 40> x;
      for (int i = 1; i <= n; ++i) x(i) = b0(i, c);
      lu_solve(40, n, piv.view(), a.view(), x.view());
      for (int i = 1; i <= n; ++i) {
        EXPECT_EQ(b(i, c), x(i)) << "n = " << n << ", column " << c;
        double r = -b0(i, c);
        for (int j = 1; j <= n; ++j) r += a0(i, j) * x(j);
        EXPECT_NEAR(r, 0.0, 1e-10) << "n = " << n;
      }
    }
  }
}

TEST(NormalizeComp, SumAndEmpty) {
  Vec<double, 40> x;
  x(1) = 1;
  x(2) = 1;
  double s = 0;
  normalize_comp(2, x.view(), s);
  EXPECT_DOUBLE_EQ(x(1), 0.5);
  // In double precision 2 + 1e-50 is exactly 2, so the small term shows up only in the empty case
  // below, where it keeps the sum off zero and x(1) stays 3.
  EXPECT_EQ(s, 2.0 + 1e-50);
  x(1) = 3;
  normalize_comp(0, x.view(), s);
  EXPECT_EQ(x(1), 3.0);
  EXPECT_EQ(s, 1e-50);
}

// The points lie on y = x squared, whose slope 2x is 4 at the last point, x = 2; the middle point
// would give 2.
TEST(QuadSlope3, Parabola) {
  Vec<double, 3> x, y;
  x(1) = 0;
  x(2) = 1;
  x(3) = 2;
  y(1) = 0;
  y(2) = 1;
  y(3) = 4;
  double slope = 0;
  quad_slope3(x.view(), y.view(), slope);
  EXPECT_NEAR(slope, 4.0, 1e-13);
}

struct RrCase {
  const char* name;
  double z[3];
  double k[3];
  double beta0;
};

TEST(RachfordRice, SplitsAndBalances) {
  const RrCase cases[] = {
      {"two-phase", {0.5, 0.3, 0.2}, {3.0, 0.8, 0.1}, 0.5},
      {"start at 0", {0.5, 0.3, 0.2}, {3.0, 0.8, 0.1}, 0.0},
      {"start at 1", {0.5, 0.3, 0.2}, {3.0, 0.8, 0.1}, 1.0},
      {"near dew", {0.9, 0.09, 0.01}, {1.2, 0.5, 0.01}, 0.5},
      {"all K = 1", {0.5, 0.3, 0.2}, {1.0, 1.0, 1.0}, 0.5},
      {"all vapour", {0.5, 0.3, 0.2}, {5.0, 2.0, 1.1}, 0.5},
  };
  for (const RrCase& c : cases) {
    Vec<double, 40> z, lnk, xl, yv;
    for (int i = 1; i <= 3; ++i) {
      z(i) = c.z[i - 1];
      lnk(i) = std::log(c.k[i - 1]);
    }
    double beta = c.beta0;
    rachford_rice(3, xl.view(), yv.view(), z.view(), lnk.view(), beta);
    EXPECT_GE(beta, 0.0) << c.name;
    EXPECT_LE(beta, 1.0) << c.name;
    for (int i = 1; i <= 3; ++i)
      EXPECT_NEAR((1 - beta) * xl(i) + beta * yv(i), z(i), 1e-12) << c.name;
    // The unit sums hold only for a split inside the range. For "all vapour" the sum of z/K is 0.1
    // + 0.15 + 0.18 = 0.43, so a liquid computed as z/K would not add up to one.
    if (beta > 0 && beta < 1) {
      double sx = 0, sy = 0;
      for (int i = 1; i <= 3; ++i) {
        sx += xl(i);
        sy += yv(i);
      }
      EXPECT_NEAR(sx, 1.0, 1e-7) << c.name;
      EXPECT_NEAR(sy, 1.0, 1e-7) << c.name;
    }
  }
  // all K = 1: beta 0, xl = yv = z; all K > 1 with sum z/K <= 1: beta 1, yv = z
  Vec<double, 40> z, lnk, xl, yv;
  // lnk is left at its initial zeros, which makes both K values 1.
  z(1) = 0.5;
  z(2) = 0.5;
  double beta = 0.4;
  rachford_rice(2, xl.view(), yv.view(), z.view(), lnk.view(), beta);
  EXPECT_EQ(beta, 0.0);
  EXPECT_EQ(xl(1), 0.5);
  EXPECT_EQ(yv(2), 0.5);
  lnk(1) = std::log(5.0);
  lnk(2) = std::log(2.0);
  rachford_rice(2, xl.view(), yv.view(), z.view(), lnk.view(), beta);
  EXPECT_EQ(beta, 1.0);
  EXPECT_DOUBLE_EQ(yv(1), 0.5);
}

// Non-finite data end in bounded time with the trivial split.
TEST(RachfordRice, NonFiniteGivesTrivialSplit) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  Vec<double, 40> z, lnk, xl, yv;
  z(1) = 0.5;
  z(2) = 0.5;
  lnk(1) = nan;
  lnk(2) = -1.0;
  double beta = 0.5;
  rachford_rice(2, xl.view(), yv.view(), z.view(), lnk.view(), beta);
  EXPECT_EQ(beta, 0.0);
  EXPECT_EQ(xl(1), 0.5);
  EXPECT_EQ(yv(1), 0.5);
  // The K values are now e and 1/e, and a finite start would have a root at beta = 0.5 by
  // symmetry. The NaN start alone leads to the trivial split.
  lnk(1) = 1.0;
  beta = nan;
  rachford_rice(2, xl.view(), yv.view(), z.view(), lnk.view(), beta);
  EXPECT_EQ(beta, 0.0);
  EXPECT_TRUE(std::isfinite(yv(1)));
}

TEST(LinSolve, SymmetricFactorAndZeroPivot) {
  M4 a;
  a(1, 1) = 4;
  a(1, 2) = 1;
  a(2, 2) = 3;
  a(1, 3) = 0.5;
  a(2, 3) = -1;
  a(3, 3) = 5;
  const M4 a0 = a;
  Vec<double, 40> b;
  b(1) = 1;
  b(2) = 2;
  b(3) = 3;
  const Vec<double, 40> b0 = b;
  int status = -1;
  // The mode argument 0 factors and solves, 1 factors only, and 2 solves with a factor left by an
  // earlier call. Only the upper triangle is filled, so the residual below mirrors it.
  lin_solve(40, 3, a.view(), b.view(), 0, status);
  EXPECT_EQ(status, 0);
  for (int i = 1; i <= 3; ++i) {
    double r = -b0(i);
    for (int j = 1; j <= 3; ++j) r += (i <= j ? a0(i, j) : a0(j, i)) * b(j);
    EXPECT_NEAR(r, 0.0, 1e-14);
  }
  M4 z;
  z(1, 1) = 0.0;
  z(2, 2) = 1.0;
  lin_solve(40, 2, z.view(), b.view(), 1, status);
  EXPECT_EQ(status, 1);
  lin_solve(40, 2, z.view(), b.view(), 2, status);
  EXPECT_EQ(status, 1);  // a solve does not touch the status
}

// The factor, whatever order it runs its updates in, is to the bit the
// elimination that sums each row of the factor at once, term by term in
// the order of the rows above it; odd and even sizes, a zero pivot on
// either row of a pair.
TEST(LinSolve, FactorIsTheRowSummedEliminationToTheBit) {
  auto fill = [](int n, int seed, M4& a) {
    unsigned x = 12345u + 977u * unsigned(seed);
    for (int j = 1; j <= n; ++j)
      for (int i = 1; i <= j; ++i) {
        x = x * 1103515245u + 12345u;
        a(i, j) = double(int(x >> 8) % 2001 - 1000) / 997.0 + (i == j ? 0.3 * n : 0.0);
      }
  };
  // Row-summed elimination; -1/pivot into recip, 0 past a zero pivot.
  auto reference = [](int n, M4& a, double* recip) {
    for (int i = 1; i <= n; ++i) {
      for (int c = i; c <= n; ++c) {
        double s = a(i, c);
        for (int k = 1; k < i; ++k) s += a(k, i) * a(k, c) * recip[k];
        a(i, c) = s;
      }
      if (a(i, i) == 0.0) {
        for (int k = i; k <= n; ++k) recip[k] = 0.0;
        return 1;
      }
      recip[i] = -1.0 / a(i, i);
    }
    return 0;
  };
  for (int n = 1; n <= 40; ++n) {
    M4 a;
    fill(n, n, a);
    M4 r = a;
    double recip[41] = {};
    ASSERT_EQ(reference(n, r, recip), 0) << n;
    int status = -1;
    Vec<double, 40> b, x;
    for (int i = 1; i <= n; ++i) b(i) = x(i) = std::sin(double(i));
    const M4 a0 = a;
    lin_solve(40, n, a.view(), x.view(), 0, status);
    ASSERT_EQ(status, 0) << n;
    for (int j = 1; j <= n; ++j)
      for (int i = 1; i <= j; ++i) ASSERT_EQ(a(i, j), r(i, j)) << n << " " << i << " " << j;
    for (int i = 1; i <= n; ++i) {
      double res = -b(i);
      for (int j = 1; j <= n; ++j) res += (i <= j ? a0(i, j) : a0(j, i)) * x(j);
      EXPECT_NEAR(res, 0.0, 1e-11) << n << " " << i;
    }
  }
  // Pivot 2 is 1 - 1 = 0 (second row of a pair), pivot 3 is 0 (first row).
  for (int zero_at : {2, 3}) {
    M4 a;
    fill(5, 7, a);
    if (zero_at == 2) {
      a(1, 1) = a(1, 2) = a(2, 2) = 1.0;
    } else {
      // An identity block with its third diagonal entry cleared: the zero off-diagonals leave
      // nothing to update, so pivot 3 is exactly 0.
      for (int i = 1; i <= 3; ++i)
        for (int j = i; j <= 3; ++j) a(i, j) = i == j ? 1.0 : 0.0;
      a(3, 3) = 0.0;
    }
    int status = -1;
    Vec<double, 40> x;
    lin_solve(40, 5, a.view(), x.view(), 1, status);
    // The status is a flag here, 1 for a zero pivot in row 2 or row 3, unlike the column index
    // from lu_factor.
    EXPECT_EQ(status, 1) << zero_at;
    for (int j = 1; j <= 5; ++j) x(j) = 1.0;
    lin_solve(40, 5, a.view(), x.view(), 2, status);
    for (int j = 1; j <= 5; ++j) EXPECT_TRUE(std::isfinite(x(j))) << zero_at << " " << j;
    // From the zero pivot onward the solution is exactly 0, as a reciprocal of 0 gives, while the
    // earlier components need only be finite.
    for (int j = zero_at; j <= 5; ++j) EXPECT_EQ(x(j), 0.0) << zero_at << " " << j;
  }
}

TEST(NewtonStep, InsideAndOnTheBoundary) {
  M4 h, hs;
  h(1, 1) = 2;
  h(1, 2) = 0.5;
  h(2, 2) = 1;
  Vec<double, 40> g, d, d2, u;
  g(1) = 1;
  g(2) = 1;
  double lam = 0, dnorm = 0;
  // The unshifted solution is about (0.286, 0.857) with length 0.90, well inside the radius 10, so
  // no shift is needed.
  newton_step(2, 40, h.view(), hs.view(), g.view(), 10.0, 1e-6, lam, d.view(), d2.view(),
              u.view(), dnorm);
  EXPECT_EQ(lam, 0.0);  // the unshifted step is inside
  EXPECT_NEAR(2 * d(1) + 0.5 * d(2), 1.0, 1e-14);
  EXPECT_NEAR(0.5 * d(1) + 1 * d(2), 1.0, 1e-14);

  // Radius 0.1 is shorter than that step, so lam must grow until the length meets it. h and g are
  // passed again without refilling and must have survived the first call.
  newton_step(2, 40, h.view(), hs.view(), g.view(), 0.1, 1e-8, lam, d.view(), d2.view(),
              u.view(), dnorm);
  EXPECT_GT(lam, 0.0);
  EXPECT_NEAR(dnorm, 0.1, 1e-8);
  EXPECT_NEAR((2 + lam) * d(1) + 0.5 * d(2), 1.0, 1e-12);
}

// A singular or non-finite system ends in bounded time.
TEST(NewtonStep, SingularAndNonFiniteEnd) {
  M4 h, hs;
  Vec<double, 40> g, d, d2, u;
  g(1) = 1;
  g(2) = 1;
  double lam = 0, dnorm = 0;
  newton_step(2, 40, h.view(), hs.view(), g.view(), 0.5, 1e-8, lam, d.view(), d2.view(),
              u.view(), dnorm);  // H = 0: the shift alone makes the system solvable
  // With H = 0 the step is g / lam, and g has length 1.414, so radius 0.5 needs lam near 2.83.
  EXPECT_GT(lam, 0.0);
  EXPECT_NEAR(dnorm, 0.5, 1e-6);
  h(1, 1) = std::numeric_limits<double>::quiet_NaN();
  h(2, 2) = 1;
  lam = 0;
  newton_step(2, 40, h.view(), hs.view(), g.view(), 0.5, 1e-8, lam, d.view(), d2.view(),
              u.view(), dnorm);
  // There is no status argument, so a caller learns of the failure from a non-finite dnorm.
  EXPECT_FALSE(std::isfinite(dnorm));
}

}  // namespace
}  // namespace varnok
