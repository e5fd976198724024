// The main panel's settings as far as the fluid-property numerics read them.
// The record belongs to the user interface, which owns and extends it; only
// the fields read here are declared so far.
#pragma once

namespace varnok {

struct app_settings_record {
  int ncomp = 0;     // the project's component count, 1..40
  int eos_code = 0;  // 1 SRK, 2 PR76, 3 PR78, 4 sCPA, 5 water and salt model
};

extern app_settings_record app_settings;

}  // namespace varnok
