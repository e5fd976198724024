// Stand-ins linked in place of the MMP computation for the runner tests that
// need its failures on demand (retries, exhausted memory, a failed model
// evaluation). Each call takes the next status of the list (0 once it is
// used up) and records the temperature it was given.
#pragma once

#include <vector>

namespace varnok::test {

struct mmp_double_record {
  std::vector<int> statuses;        // per call: 0 success, other values failures
  std::vector<double> temperatures; // K, one per call
  double p_mmp = 250.0;             // atm, returned on success
  int key_index = 1;
  double distance = 0.0125;
  bool out_of_memory = false;       // the call throws std::bad_alloc
  bool fails_model = false;         // the call raises fluid.eos_error
};
extern mmp_double_record mmp_double;

}  // namespace varnok::test
