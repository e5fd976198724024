#include "project/pvt_sim_input.h"

namespace varnok {

pvt_exp_record pvt_exp;

}  // namespace varnok
