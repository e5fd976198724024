// Qt's application set-up and its raster painting leave the upper halves of
// the vector registers dirty; until something clears them, every call from
// our SSE code into the AVX variants of the C library's exp, log and pow
// pays a transition penalty of the order of 100 ns. The platform calls that
// run Qt clear the state before control returns to the program. Internal to
// platform/.
#pragma once

namespace varnok {

// Clears the upper vector state (vzeroupper) on CPUs with AVX; else nothing.
void clear_vector_state();

// Clears the state when the scope ends, whichever way it is left.
struct VectorStateGuard {
  VectorStateGuard() = default;
  VectorStateGuard(const VectorStateGuard&) = delete;
  VectorStateGuard& operator=(const VectorStateGuard&) = delete;
  ~VectorStateGuard() { clear_vector_state(); }
};

}  // namespace varnok
