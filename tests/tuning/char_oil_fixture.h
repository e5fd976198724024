#pragma once

#include "characterization/char_input.h"

namespace varnok::test {

// The wizard's input for a 15-component oil: ten defined groups (N2 and CH4
// share one) and a C10+ of molar mass 260 split into five pseudo-components.
inline void set_char_oil_input() {
  char_fresh_start();
  char_input_record& c = char_input;
  const double light[11] = {0.005, 0.02, 1e-25, 0.45, 0.07, 0.05, 0.01, 0.02, 0.01, 0.012, 0.02};
  double sum = 0.0;
  for (int k = 1; k <= 11; ++k) sum += (c.cz(k) = light[k - 1]);
  c.nplus = 10;
  c.nchrom = 9;
  for (int k = 12; k <= 14; ++k) sum += (c.cz(k) = 0.03);
  c.cz(15) = 1.0 - sum;
  c.cmw(15) = 260.0;
  c.cdens(15) = 0.86;
  const int groups[11] = {1, 2, 3, 4, 1, 5, 6, 7, 8, 9, 10};
  for (int k = 1; k <= 11; ++k) c.group_of(k) = groups[k - 1];
  c.n_grouped = 11;
  c.n_user_groups = 10;
  c.n_total = 15;
  c.use_kij = 1;
}

}  // namespace varnok::test
