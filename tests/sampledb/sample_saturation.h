// The program's saturation point of a feed of the open project and the
// stability-criterion boundary it is checked against, each at t with the
// fluid's equation set up there.
#pragma once

#include <string>

#include "core/app_settings.h"
#include "core/arrays.h"
#include "core/text_buffers.h"
#include "experiments/saturation_point.h"
#include "tests/sampledb/stability_reference.h"
#include "thermo/eos_setup.h"
#include "thermo/fluid_record.h"

namespace varnok::test {

struct sat_out {
  double p_sat = 0.0, p_other = 0.0, v_dense = 0.0, v_feed = 0.0;  // atm, cm3/mol
  CompVec x, y;
  int kind = -1, status = -1;
};

inline sat_out program_saturation(CompVec z, double t) {
  const int nc = app_settings.ncomp;
  sat_out o;
  set_message("");
  eos_setup(nc, app_settings.eos_code, t);
  saturation_point(nc, z, t, o.p_sat, o.p_other, o.v_dense, o.v_feed, o.x, o.y, o.kind, o.status);
  return o;
}

// The highest pressure up to the envelope settings' maximum at which the
// criterion finds z unstable.
inline reference_boundary reference_at(const CompVec& z, double t) {
  const int nc = app_settings.ncomp;
  eos_setup(nc, app_settings.eos_code, t);
  eos_temp_matrix(t);
  return reference_saturation(nc, z, t, app_settings.env_p_max);
}

}  // namespace varnok::test
