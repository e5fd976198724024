// u = a x for the symmetric matrices of the mixing rules, kept in a header
// so that the evaluations that run it thousands of times a call inline it.
#pragma once

#include <cstddef>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "thermo/fluid_record.h"

namespace varnok {

#if defined(__SSE2__)
// Rows r0 .. r0 + 2K - 1 of u = a x, held in K registers across the columns.
template <int K>
inline void column_block(double* __restrict u, const double* __restrict a,
                         const double* __restrict x, int n, int r0) {
  __m128d s[K];
  for (int k = 0; k < K; ++k) s[k] = _mm_setzero_pd();
  const double* col = a + r0;
  for (int j = 0; j < n; ++j, col += MAXNC) {
    const __m128d xj = _mm_set1_pd(x[j]);
    for (int k = 0; k < K; ++k) s[k] = _mm_add_pd(s[k], _mm_mul_pd(xj, _mm_loadu_pd(col + 2 * k)));
  }
  alignas(16) double block[2 * K];
  for (int k = 0; k < K; ++k) _mm_store_pd(block + 2 * k, s[k]);
  const int rows = n - r0 < 2 * K ? n - r0 : 2 * K;
  for (int i = 0; i < rows; ++i) u[r0 + i] = block[i];
}
#endif

// u_i = sum_j a(i, j) x_j for i < n, the terms added in the order of j from
// 0.0, a column-major with leading dimension MAXNC. Rows go in blocks of
// up to sixteen held in registers across the columns (rows of a block past
// n are read, within the column, and dropped); element by element the same
// products and sums as a loop over the columns.
inline void matrix_column_sums(double* __restrict u, const double* __restrict a,
                               const double* __restrict x, int n) {
  int r0 = 0;
#if defined(__SSE2__)
  while (r0 < n) {
    const int left = n - r0;
    if (left > 8 && r0 + 16 <= MAXNC) {
      column_block<8>(u, a, x, n, r0);
      r0 += 16;
    } else if (left > 4 && r0 + 8 <= MAXNC) {
      column_block<4>(u, a, x, n, r0);
      r0 += 8;
    } else if (r0 + 4 <= MAXNC) {
      column_block<2>(u, a, x, n, r0);
      r0 += 4;
    } else {
      break;
    }
  }
  if (r0 > n) r0 = n;
#endif
  for (int i = r0; i < n; ++i) u[i] = 0.0;
  for (int j = 0; j < n; ++j) {
    const double xj = x[j];
    const double* __restrict col = a + std::ptrdiff_t(j) * MAXNC;
    for (int i = r0; i < n; ++i) u[i] += xj * col[i];
  }
}

}  // namespace varnok
