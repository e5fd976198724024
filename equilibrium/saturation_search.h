// The settings the bulk and the pore saturation-point searches share: their
// pressure scan, bracket and bisection, and their Newton on (ln K, ln P).
#pragma once

namespace varnok {

inline constexpr double kScanRatio = 0.5;           // pressure ratio between scan points
inline constexpr double kBracketRatio = 1.1;        // Newton is tried on a bracket this narrow
inline constexpr double kBoundaryTolerance = 1e-6;  // relative width of the bisected boundary
inline constexpr double kAboveRoot = 1e-6;  // relative step above (below) a root for the checks
inline constexpr int kSaturationNewtonIterations = 40;
inline constexpr double kSaturationStepConverged = 1e-10;  // step 2-norm of the last iteration
// Near the critical point the Jacobian is nearly singular and the steps
// stall at the rounding floor: a step below this that no longer halves ends
// the iteration as converged.
inline constexpr double kRoundingFloor = 1e-7;
// Every |ln K| (|ln(w_i / z_i)|) below this: the incipient phase is the
// feed, the trivial solution.
inline constexpr double kSaturationTrivialLnK = 1e-5;
// Steps below which Newton converges quadratically: the last one below
// kQuadraticStart, this one below kQuadraticWindow.
inline constexpr double kQuadraticStart = 0.05;
inline constexpr double kQuadraticWindow = 1e-4;
// A point whose |ln K| reaches this for some component is clear of the
// critical point, where the Jacobian is nearly singular and the steps need
// not contract quadratically.
inline constexpr double kClearOfCritical = 1.0;

}  // namespace varnok
