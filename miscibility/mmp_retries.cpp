// The MMP retry ladder of the tasks and the comparison, apart from the
// driver so that a stand-in driver can serve it.
#include "miscibility/mmp_key_tielines.h"
#include "miscibility/mmp_work.h"

namespace varnok {

void mmp_with_retries(int nc, double t, const CompVec& z_oil, const CompVec& z_gas,
                      mmp_outputs& out, int& status) {
  for (const double t_try : {t, t - 1.0, t + 1.0}) {
    status = 0;
    out.t = t_try;
    allocate_mmp(nc);
    mmp_key_tielines(nc, t_try, z_oil, z_gas, out.p_mmp, status, out.below_gas_psat,
                     out.below_oil_psat, out.disp_distance, out.crit_tieline);
    deallocate_mmp();
    if (status == 0 || status == 1 || status == -10) return;
  }
}

}  // namespace varnok
