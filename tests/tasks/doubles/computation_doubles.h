// Stand-ins linked in place of the MMP and slimtube computations for the
// runner tests that need their failures on demand (retries, an aborted run,
// exhausted memory, a failed model evaluation). Each MMP call takes the
// next status of the list (0 once it is used up) and records the
// temperature it was given.
#pragma once

#include <vector>

namespace varnok::test {

struct mmp_double_record {
  std::vector<int> statuses;         // per call: 0 success, other values failures
  std::vector<double> temperatures;  // K, one per call
  double p_mmp = 250.0;              // atm, returned on success
  int key_index = 1;
  double distance = 0.0125;
  bool out_of_memory = false;  // the call throws std::bad_alloc
  bool fails_model = false;    // the call raises fluid.eos_error
};
extern mmp_double_record mmp_double;

// One slimtube run: what it was given and the widget states it saw.
struct slimtube_double_record {
  int status = 0;  // returned; a non-zero one with message
  const char* message = "";
  int calls = 0;
  int nc = 0;
  double t = 0.0;   // K
  double p1 = 0.0;  // atm, p_list(1) on entry
  int bar = 0, pause = 0, abort = 0;
  int bar_state = 0, pause_state = 0, abort_state = 0;  // during the run
  double recovery = 0.0;                                // returned in recovery(1)
};
extern slimtube_double_record slimtube_double;

}  // namespace varnok::test
