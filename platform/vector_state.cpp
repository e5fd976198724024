#include "platform/vector_state.h"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

namespace varnok {

namespace {

#if defined(__x86_64__) || defined(__i386__)
// Only this function is built for AVX; it runs only where the CPU has it.
__attribute__((target("avx"))) void zero_upper() { _mm256_zeroupper(); }

bool cpu_has_avx() {
  static const bool has = __builtin_cpu_supports("avx");
  return has;
}
#endif

}  // namespace

void clear_vector_state() {
#if defined(__x86_64__) || defined(__i386__)
  if (cpu_has_avx()) zero_upper();
#endif
}

}  // namespace varnok
