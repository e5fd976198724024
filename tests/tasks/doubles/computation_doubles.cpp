#include "tests/tasks/doubles/computation_doubles.h"

#include <new>

#include "core/text_buffers.h"
#include "miscibility/mmp_key_tielines.h"
#include "thermo/fluid_record.h"

namespace varnok {

namespace test {
mmp_double_record mmp_double;
}

void mmp_key_tielines(int nc, double t, const CompVec& z_oil, const CompVec& z_gas,
                      double& p_mmp, int& status, int& below_gas_psat, int& below_oil_psat,
                      double& disp_distance, int& crit_tieline) {
  static_cast<void>(nc);
  static_cast<void>(z_oil);
  static_cast<void>(z_gas);
  test::mmp_double_record& d = test::mmp_double;
  const std::size_t call = d.temperatures.size();
  d.temperatures.push_back(t);
  if (d.out_of_memory) throw std::bad_alloc();
  if (d.fails_model) fluid.eos_error = 1;
  const int outcome = call < d.statuses.size() ? d.statuses[call] : 0;
  if (outcome != 0) {
    p_mmp = 0.0;
    set_message("MMP double failed");
    status = outcome;
    return;
  }
  p_mmp = d.p_mmp;
  below_gas_psat = 1;
  below_oil_psat = 0;
  disp_distance = d.distance;
  crit_tieline = d.key_index;
}

}  // namespace varnok
