// The least-squares solver on the MINPACK-1 test problems (More, Garbow,
// Hillstrom) and on its own edge cases.
#include "regression/lm_solver.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

namespace varnok {
namespace {

// One test problem with m residuals; the number of parameters is the length of start.
struct lm_problem {
  std::string name;
  int m;
  std::vector<double> start;
  lm_residual fcn;
  double norm;         // published final residual norm
  double norm_tol;     // absolute tolerance on it
  bool may_hit_limit;  // slow problems may end on the iteration limit (info 5)
};

// Wraps a body that works on plain arrays counted from 0. It holds the body by value, so the
// result outlives the call, and it ignores iflag, so these problems never ask the solver to stop.
lm_residual make(std::function<void(const double* x, double* f)> body) {
  return [body](int, int, VecView<const double> x, VecView<double> f, int&) {
    body(x.data(), f.data());
  };
}

std::vector<lm_problem> problems() {
  std::vector<lm_problem> p;
  // The minimum is at x = -1 for all five parameters: s = -5 makes t = 0, which leaves five
  // residuals of -1 and five of 0, so the norm is sqrt(5).
  p.push_back({"linear full rank",
               10,
               {1, 1, 1, 1, 1},
               make([](const double* x, double* f) {
                 double s = 0;
                 for (int j = 0; j < 5; ++j) s += x[j];
                 const double t = 2.0 * s / 10.0 + 1.0;
                 for (int i = 0; i < 10; ++i) f[i] = -t;
                 for (int i = 0; i < 5; ++i) f[i] += x[i];
               }),
               std::sqrt(5.0),
               1e-7,
               false});
  // Both residuals vanish at (1, 1). At the start they are -4.4 and 2.2, and the way down follows
  // a curved valley.
  p.push_back({"Rosenbrock",
               2,
               {-1.2, 1},
               make([](const double* x, double* f) {
                 f[0] = 10.0 * (x[1] - x[0] * x[0]);
                 f[1] = 1.0 - x[0];
               }),
               0.0,
               1e-7,
               false});
  p.push_back({"helical valley",
               3,
               {-1, 0, 0},
               make([](const double* x, double* f) {
                 // This is 2 pi, so theta below is an angle counted in whole turns.
                 const double tpi = 8.0 * std::atan(1.0);
                 // x[0] = 0 would divide by zero, so the angle is set to a quarter turn by the
                 // sign of x[1]. For a negative x[0] half a turn is added: the start (-1, 0, 0)
                 // gives theta = 0.5 and f[0] = -50.
                 double theta =
                     x[0] == 0.0 ? (x[1] >= 0 ? 0.25 : -0.25) : std::atan(x[1] / x[0]) / tpi;
                 if (x[0] < 0.0) theta += 0.5;
                 f[0] = 10.0 * (x[2] - 10.0 * theta);
                 f[1] = 10.0 * (std::sqrt(x[0] * x[0] + x[1] * x[1]) - 1.0);
                 f[2] = x[2];
               }),
               0.0,
               1e-7,
               false});
  // The solution is the origin, where the two squared residuals also have zero derivatives. The
  // Jacobian is singular there and convergence slow, hence the wider tolerance and the permission
  // to end on the iteration limit.
  p.push_back({"Powell singular",
               4,
               {3, -1, 0, 1},
               make([](const double* x, double* f) {
                 f[0] = x[0] + 10.0 * x[1];
                 f[1] = std::sqrt(5.0) * (x[2] - x[3]);
                 f[2] = (x[1] - 2.0 * x[2]) * (x[1] - 2.0 * x[2]);
                 f[3] = std::sqrt(10.0) * (x[0] - x[3]) * (x[0] - x[3]);
               }),
               0.0,
               1e-5,
               true});
  p.push_back({"Bard",
               15,
               {1, 1, 1},
               make([](const double* x, double* f) {
                 static const double y[15] = {0.14, 0.18, 0.22, 0.25, 0.29, 0.32, 0.35, 0.39,
                                              0.37, 0.58, 0.73, 0.96, 1.34, 2.10, 4.39};
                 for (int i = 0; i < 15; ++i) {
                   // u counts up from 1 to 15 while v counts down from 15 to 1, and w is the
                   // smaller of the two: 1 at both ends and 8 in the middle.
                   const double u = i + 1, v = 15 - i, w = std::min(u, v);
                   f[i] = y[i] - (x[0] + u / (v * x[1] + w * x[2]));
                 }
               }),
               0.09063596,
               1e-7,
               false});
  p.push_back({"Kowalik-Osborne",
               11,
               {0.25, 0.39, 0.415, 0.39},
               make([](const double* x, double* f) {
                 static const double y[11] = {0.1957, 0.1947, 0.1735, 0.1600, 0.0844, 0.0627,
                                              0.0456, 0.0342, 0.0323, 0.0235, 0.0246};
                 static const double u[11] = {4,     2,   1,      0.5,    0.25,  0.167,
                                              0.125, 0.1, 0.0833, 0.0714, 0.0625};
                 for (int i = 0; i < 11; ++i)
                   f[i] = y[i] -
                          x[0] * (u[i] * u[i] + u[i] * x[1]) / (u[i] * u[i] + u[i] * x[2] + x[3]);
               }),
               0.01753584,
               1e-7,
               false});
  p.push_back({"Meyer",
               16,
               {0.02, 4000, 250},
               make([](const double* x, double* f) {
                 static const double y[16] = {34780, 28610, 23650, 19630, 16370, 13720,
                                              11540, 9744,  8261,  7030,  6005,  5147,
                                              4427,  3820,  3307,  2872};
                 for (int i = 0; i < 16; ++i) {
                   // t runs from 50 to 125 in steps of 5. At the start the first model value is
                   // 0.02 * exp(4000 / 300), about 12,350 against a measured 34,780, and the
                   // parameters differ in size by five orders of magnitude.
                   const double t = 45.0 + 5.0 * (i + 1);
                   f[i] = x[0] * std::exp(x[1] / (t + x[2])) - y[i];
                 }
               }),
               9.377945,
               1e-4,
               true});
  // The residuals vanish at (1, 10, 1), but also at (10, 1, -1) and wherever x[0] equals x[1] and
  // x[2] is 0. The test therefore compares the norm and not the parameters.
  p.push_back({"Box 3-D",
               10,
               {0, 10, 20},
               make([](const double* x, double* f) {
                 for (int i = 0; i < 10; ++i) {
                   const double t = 0.1 * (i + 1);
                   f[i] = std::exp(-t * x[0]) - std::exp(-t * x[1]) -
                          x[2] * (std::exp(-t) - std::exp(-10.0 * t));
                 }
               }),
               0.0,
               1e-7,
               false});
  // The two parameters can be swapped without changing a residual. The fit does not reach zero, so
  // the final norm stays near 11.15; at the start the last residual alone is 22 - (exp(3) +
  // exp(4)), about -52.7.
  p.push_back({"Jennrich-Sampson",
               10,
               {0.3, 0.4},
               make([](const double* x, double* f) {
                 for (int i = 0; i < 10; ++i) {
                   const double t = i + 1;
                   f[i] = 2.0 + 2.0 * t - (std::exp(t * x[0]) + std::exp(t * x[1]));
                 }
               }),
               11.15178,
               1e-5,
               false});
  p.push_back({"Osborne 1",
               33,
               {0.5, 1.5, -1, 0.01, 0.02},
               make([](const double* x, double* f) {
                 static const double y[33] = {
                     0.844, 0.908, 0.932, 0.936, 0.925, 0.908, 0.881, 0.850, 0.818, 0.784, 0.751,
                     0.718, 0.685, 0.658, 0.628, 0.603, 0.580, 0.558, 0.538, 0.522, 0.506, 0.490,
                     0.478, 0.467, 0.457, 0.448, 0.438, 0.431, 0.424, 0.420, 0.414, 0.411, 0.406};
                 for (int i = 0; i < 33; ++i) {
                   // Times go from 0 to 320 in steps of 10. At t = 0 both exponentials are 1, so
                   // the first residual at the start is 0.844 - (0.5 + 1.5 - 1) = -0.156.
                   const double t = 10.0 * i;
                   f[i] = y[i] - (x[0] + x[1] * std::exp(-t * x[3]) + x[2] * std::exp(-t * x[4]));
                 }
               }),
               0.007392493,
               1e-8,
               false});
  return p;
}

// DynVec counts from 1 and std::vector from 0, hence the shift by one.
DynVec<double> to_vec(const std::vector<double>& v) {
  DynVec<double> x(static_cast<std::ptrdiff_t>(v.size()));
  for (std::size_t i = 0; i < v.size(); ++i) x(static_cast<std::ptrdiff_t>(i + 1)) = v[i];
  return x;
}

// Runs each problem from its start and accepts info 1 to 4 with the published norm. A problem
// marked as slow may instead end with info 5, and then has to meet the weaker checks on progress.
TEST(LmSolver, MinpackProblemsReachPublishedNorms) {
  for (const auto& p : problems()) {
    const int n = static_cast<int>(p.start.size());
    DynVec<double> x = to_vec(p.start), fvec;
    DynVec<int> ipvt;
    int info = -99;
    // The tolerance is the square root of the double precision epsilon, about 1.5e-8. fvec and
    // ipvt go in empty and get their size from the call.
    lm_minimize_simple(p.fcn, p.m, n, x, fvec, std::sqrt(2.220446049250313e-16), info, ipvt);
    const double norm = lm_enorm(p.m, fvec.view());
    // Puts info and the norm into the test report, so a change in how a problem ends can be seen
    // even while the checks pass.
    RecordProperty(p.name, std::to_string(info) + " " + std::to_string(norm));
    if (p.may_hit_limit && info == 5) {
      // The iteration limit ended the run: it must still have made progress.
      DynVec<double> x0 = to_vec(p.start), f0(p.m);
      int iflag = 1;
      p.fcn(p.m, n, x0.view(), f0.view(), iflag);
      EXPECT_LT(norm, 0.01 * lm_enorm(p.m, f0.view())) << p.name;
      // The published norm is a minimum, so a result clearly below it would point to a wrong
      // residual function or norm.
      EXPECT_GE(norm, p.norm - p.norm_tol) << p.name;
      continue;
    }
    EXPECT_GE(info, 1) << p.name;
    EXPECT_LE(info, 4) << p.name;
    EXPECT_NEAR(norm, p.norm, p.norm_tol) << p.name << " info " << info;
    // fvec belongs to the returned x.
    DynVec<double> f(p.m);
    int iflag = 1;
    p.fcn(p.m, n, x.view(), f.view(), iflag);
    // The solver also evaluates trial points that it then rejects. Evaluating again at the
    // returned x catches an fvec left over from such a point.
    for (int i = 1; i <= p.m; ++i) EXPECT_DOUBLE_EQ(f(i), fvec(i)) << p.name;
  }
}

// Input that fails the checks must end with info 0 before the first evaluation. The one counter
// runs through every case, the simple form included, and has to be 0 at the end.
TEST(LmSolver, ImproperInputNeverCallsTheResidual) {
  int calls = 0;
  lm_residual fcn = [&](int, int, VecView<const double>, VecView<double>, int&) { ++calls; };
  struct improper {
    const char* what;
    int m, n, maxfev, mode;
    double ftol, factor;
  };
  // Each row breaks one rule and leaves the other arguments as in its neighbours, so the name
  // tells which check failed.
  const improper cases[] = {
      {"n = 0", 3, 0, 100, 1, 0.0, 100.0},          {"m < n", 1, 2, 100, 1, 0.0, 100.0},
      {"negative ftol", 3, 2, 100, 1, -1.0, 100.0}, {"factor 0", 3, 2, 100, 1, 0.0, 0.0},
      {"maxfev 0", 3, 2, 0, 1, 0.0, 100.0},         {"mode 2", 3, 2, 100, 2, 0.0, 100.0}};
  for (const auto& c : cases) {
    DynVec<double> x(2, 1.0), fvec;
    DynMat<double> fjac;
    DynVec<int> ipvt;
    // The outputs start at -9, so a 0 afterwards was written by the solver and is not a leftover.
    int info = -9, nfev = -9, njev = -9;
    lm_minimize(fcn, c.m, c.n, x, fvec, c.ftol, 0.0, 0.0, c.maxfev, 0.0, c.mode, c.factor, 0, info,
                nfev, njev, fjac, ipvt);
    EXPECT_EQ(info, 0) << c.what;
    EXPECT_EQ(nfev, 0) << c.what;
    EXPECT_EQ(njev, 0) << c.what;
  }
  DynVec<double> x(2, 1.0), fvec;
  DynVec<int> ipvt;
  int info = -9;
  // The simple form has to refuse a negative tolerance in the same way.
  lm_minimize_simple(fcn, 3, 2, x, fvec, -1e-12, info, ipvt);
  EXPECT_EQ(info, 0);
  EXPECT_EQ(calls, 0);
}

// A negative iflag set by the residual function ends the run and comes back as info. Call 1
// evaluates the start; calls 2 and 3 perturb x(1) and x(2) for the first Jacobian. Stopping at
// call 3 therefore gives nfev = 1 + 2 and njev = 1.
TEST(LmSolver, ResidualFunctionStopsTheRun) {
  const int m = 3, n = 2;
  for (int stop_at : {1, 3}) {  // first call; inside the first Jacobian
    int calls = 0;
    lm_residual fcn = [&](int, int, VecView<const double> x, VecView<double> f, int& iflag) {
      ++calls;
      f(1) = x(1) - 1.0;
      f(2) = x(2) - 2.0;
      f(3) = x(1) * x(2);
      if (calls == stop_at) iflag = -1;
    };
    DynVec<double> x(n, 0.5), fvec;
    DynMat<double> fjac;
    DynVec<int> ipvt;
    int info = 0, nfev = 0, njev = 0;
    lm_minimize(fcn, m, n, x, fvec, 1e-10, 1e-10, 0.0, 100, 0.0, 1, 100.0, 0, info, nfev, njev,
                fjac, ipvt);
    EXPECT_EQ(info, -1) << stop_at;
    if (stop_at == 1) {
      EXPECT_EQ(nfev, 1);
      EXPECT_EQ(njev, 0);
    } else {
      EXPECT_EQ(nfev, 1 + n);
      EXPECT_EQ(njev, 1);
      // The stop came while perturbing x(2): it keeps its perturbed value.
      EXPECT_DOUBLE_EQ(x(1), 0.5);
      EXPECT_GT(x(2), 0.5);
    }
  }
}

// The Jacobian's difference step normally scales with the parameter, which would make it 0 at x =
// 0; there the step is the square root of epsilon itself, about 1.5e-8. The count of 2 is one
// evaluation at the start and one for the single column.
TEST(LmSolver, ZeroResidualsEndWithInfo4AndZeroGetsStepEps) {
  std::vector<double> steps;
  lm_residual fcn = [&](int, int, VecView<const double> x, VecView<double> f, int& iflag) {
    // iflag is 2 while the Jacobian is being formed, so only the perturbed points are collected.
    if (iflag == 2) steps.push_back(x(1));
    f(1) = 0.0;
    f(2) = 0.0;
  };
  DynVec<double> x(1, 0.0), fvec;
  DynMat<double> fjac;
  DynVec<int> ipvt;
  int info = 0, nfev = 0, njev = 0;
  lm_minimize(fcn, 2, 1, x, fvec, 1e-10, 1e-10, 0.0, 100, 0.0, 1, 100.0, 1, info, nfev, njev, fjac,
              ipvt);
  EXPECT_EQ(info, 4);
  EXPECT_EQ(nfev, 2);
  EXPECT_EQ(njev, 1);
  ASSERT_EQ(steps.size(), 1u);
  EXPECT_DOUBLE_EQ(steps[0], std::sqrt(2.220446049250313e-16));
}

TEST(LmSolver, IterationLimitEndsRunAfter99AcceptedSteps) {
  // exp(x) has its least-squares minimum at minus infinity: every step is
  // accepted and no tolerance is ever met.
  lm_residual fcn = [](int, int, VecView<const double> x, VecView<double> f, int&) {
    f(1) = std::exp(x(1));
  };
  std::vector<int> reported;
  // The report is set for the whole solver and not for one run. This one refers to the local
  // vector, so it has to be removed before the test returns; a later run would otherwise write to
  // a vector that is gone.
  set_lm_iteration_report(
      [&](int iter, double, VecView<const double>) { reported.push_back(iter); });
  DynVec<double> x(1, 0.0), fvec;
  DynMat<double> fjac;
  DynVec<int> ipvt;
  int info = 0, nfev = 0, njev = 0;
  int prints = 0;
  lm_residual counting = [&](int m, int n, VecView<const double> xv, VecView<double> f,
                             int& iflag) {
    // A call with iflag 0 is made for printing only, and the run is expected to make exactly one.
    if (iflag == 0) ++prints;
    fcn(m, n, xv, f, iflag);
  };
  // The evaluation limit is set very high, so that the iteration limit is what ends the run.
  lm_minimize(counting, 1, 1, x, fvec, 1e-10, 1e-10, 0.0, 100000, 0.0, 1, 100.0, 1, info, nfev,
              njev, fjac, ipvt);
  set_lm_iteration_report(nullptr);
  EXPECT_EQ(info, 5);
  EXPECT_LT(nfev, 100000);
  EXPECT_EQ(prints, 1);
  ASSERT_FALSE(reported.empty());
  EXPECT_EQ(reported.front(), 1);
  EXPECT_EQ(reported.back(), 99);
  // A full step for exp(x) is -f / f' = -1, so 99 of them lead to about -99; -50 leaves a wide
  // margin.
  EXPECT_LT(x(1), -50.0);
}

// With A P = Q R, the orthogonal Q drops out of R'R, which must equal A'A with its rows and
// columns permuted. The factors can thus be checked without forming Q.
TEST(LmSolver, QrWithPivotingReproducesTheNormalMatrix) {
  const int m = 5, n = 3;
  DynMat<double> a(m, n), a0(m, n);
  const double values[15] = {1, 2, 0, -1, 3, 4, 0.5, 1, 2, -2, 0.1, 7, -3, 1, 1};
  // The values are listed column by column. The factorisation overwrites a, so a0 keeps the matrix
  // for comparison.
  for (int j = 1; j <= n; ++j)
    for (int i = 1; i <= m; ++i) a(i, j) = a0(i, j) = values[(j - 1) * m + (i - 1)];
  DynVec<int> ipvt(n);
  DynVec<double> rdiag(n), acnorm(n);
  lm_qrfac(m, n, a.view(), true, ipvt.view(), rdiag.view(), acnorm.view());
  // R from the factorisation: diagonal in rdiag, the rest above it in a.
  auto r = [&](int i, int j) { return i == j ? rdiag(i) : (i < j ? a(i, j) : 0.0); };
  for (int j = 1; j <= n; ++j) {
    // acnorm keeps the original column order, so it is compared with column j and not with column
    // ipvt(j).
    EXPECT_NEAR(acnorm(j), lm_enorm(m, a0.col(j)), 1e-14);
    for (int k = 1; k <= n; ++k) {
      double rtr = 0.0, ata = 0.0;
      for (int i = 1; i <= n; ++i) rtr += r(i, j) * r(i, k);
      // ipvt(j) is the original column that was moved to place j.
      for (int i = 1; i <= m; ++i) ata += a0(i, ipvt(j)) * a0(i, ipvt(k));
      EXPECT_NEAR(rtr, ata, 1e-12 * (1.0 + std::fabs(ata))) << j << "," << k;
    }
  }
  // Pivoting puts the largest column first, and |R| decreases along the diagonal.
  EXPECT_EQ(ipvt(1), 3);
  EXPECT_GE(std::fabs(rdiag(1)), std::fabs(rdiag(2)));
}

// Squaring 3e-200 would give 0 and squaring 3e200 infinity, so the norm has to scale its terms.
// The results are divided by the expected norm to make the tolerance relative; compared directly,
// a result of 0 would pass for 5e-200.
TEST(LmSolver, EnormAvoidsUnderflowAndOverflow) {
  const double tiny[3] = {3e-200, 4e-200, 0.0};
  const double huge[2] = {3e200, 4e200};
  const double mixed[2] = {3.0, 4.0};
  EXPECT_NEAR(lm_enorm(3, VecView<const double>(tiny, 3)) / 5e-200, 1.0, 1e-14);
  EXPECT_NEAR(lm_enorm(2, VecView<const double>(huge, 2)) / 5e200, 1.0, 1e-14);
  EXPECT_DOUBLE_EQ(lm_enorm(2, VecView<const double>(mixed, 2)), 5.0);
  // Length 0 gives 0 even though the view has two elements.
  EXPECT_EQ(lm_enorm(0, VecView<const double>(mixed, 2)), 0.0);
}

// Bounded runs whose residual function, like the regression objective,
// holds its parameters to the box itself (a point past a limit reads the
// limit's residuals). Every point evaluated lies inside the box; the
// solution is the box's minimum, found here by its own conditions: a
// parameter inside the box has a zero gradient, one on a limit a gradient
// pointing out of it.
struct bounded_case {
  std::string name;
  std::vector<double> start, lower, upper;
  std::function<void(const double* x, double* f)> body;  // m = 2
  std::vector<double> solution;
  // True if every parameter ends on a limit; the run must then report info 4.
  bool all_on_limits;
};

std::vector<bounded_case> bounded_cases() {
  // An infinite limit leaves that side of the parameter open.
  const double inf = std::numeric_limits<double>::infinity();
  return {
      // The full step leaves the box on both parameters; the minimum has
      // one on its limit and the other inside.
      {"one on a limit",
       {1.0, 1.0},
       {0.9, 0.9},
       {1.1, 1.1},
       [](const double* x, double* f) {
         // On the limit x[0] = 0.9 the second residual vanishes at x[1] = 1.02. The first is still
         // 0.3 there and would shrink if x[0] went lower, so the limit holds it.
         f[0] = x[0] - 0.6;
         f[1] = 3.0 * (x[1] - 1.02) + 0.5 * (x[0] - 0.9);
       },
       {0.9, 1.02},
       false},
      // Both at a corner: the fit stops there and says so.
      {"corner",
       {1.0, 1.0},
       {0.9, 0.9},
       {1.1, 1.1},
       [](const double* x, double* f) {
         // Without limits the solution is (1.5, 0.3). Each parameter acts on its own residual, so
         // each stops at the limit nearest to that: 1.1 and 0.9.
         f[0] = x[0] - 1.5;
         f[1] = 2.0 * (x[1] - 0.3);
       },
       {1.1, 0.9},
       true},
      // Rosenbrock's valley cut at x1 = 0.5 (x2 unbounded): the valley's
      // floor at the limit, x2 = x1^2.
      {"Rosenbrock cut",
       {-1.2, 1.0},
       {-2.0, -inf},
       {0.5, inf},
       [](const double* x, double* f) {
         // The free minimum (1, 1) lies past the cut. At x[0] = 0.5 the first residual is 0 for
         // x[1] = 0.25 and the second stays at 0.5.
         f[0] = 10.0 * (x[1] - x[0] * x[0]);
         f[1] = 1.0 - x[0];
       },
       {0.5, 0.25},
       false},
  };
}

// Runs each case with bounds and checks three things: no evaluated point lies outside the box, the
// result is the expected solution, and the parameters that should be on a limit are exactly on it.
TEST(LmSolver, BoundedRunsKeepInsideTheBoxAndReachItsMinimum) {
  for (const bounded_case& c : bounded_cases()) {
    SCOPED_TRACE(c.name);
    const int m = 2, n = 2;
    lm_bounds bounds{DynVec<double>(n), DynVec<double>(n)};
    for (int j = 1; j <= n; ++j) {
      bounds.lower(j) = c.lower[std::size_t(j - 1)];
      bounds.upper(j) = c.upper[std::size_t(j - 1)];
    }
    bool outside = false;
    const lm_residual fcn = [&](int, int, VecView<const double> x, VecView<double> f, int&) {
      double held[2];
      for (int j = 1; j <= n; ++j) {
        // Looks at x before it is clamped, since clamping would hide a stray point. The Jacobian's
        // perturbed points pass through here too, so a parameter on its upper limit has to be
        // perturbed downwards.
        outside = outside || x(j) < bounds.lower(j) || x(j) > bounds.upper(j);
        held[j - 1] = std::clamp(x(j), bounds.lower(j), bounds.upper(j));
      }
      c.body(held, f.data());
    };
    DynVec<double> x(n), fvec(m);
    for (int j = 1; j <= n; ++j) x(j) = c.start[std::size_t(j - 1)];
    DynMat<double> fjac(m, n);
    DynVec<int> ipvt(n);
    int info = 0, nfev = 0, njev = 0;
    lm_minimize(fcn, m, n, x, fvec, 1e-10, 1e-10, 0.0, 2000, 0.0, 1, 100.0, 0, info, nfev, njev,
                fjac, ipvt, &bounds);
    EXPECT_GE(info, 1);
    EXPECT_LE(info, 4);
    EXPECT_FALSE(outside) << "a point outside the box was evaluated";
    bool on_limits = true;
    for (int j = 1; j <= n; ++j) {
      EXPECT_NEAR(x(j), c.solution[std::size_t(j - 1)], 1e-6) << "parameter " << j;
      // Exact equality is meant: a parameter held by a limit takes the limit's own value, while
      // the comparison above allows 1e-6.
      on_limits = on_limits && (x(j) == bounds.lower(j) || x(j) == bounds.upper(j));
    }
    EXPECT_EQ(on_limits, c.all_on_limits);
    if (c.all_on_limits) {
      // With every parameter held by a limit there is no free direction left, and the run ends
      // with info 4 as it does for a zero gradient.
      EXPECT_EQ(info, 4);
    }
  }
}

}  // namespace
}  // namespace varnok
