// Whether an imported fluid can be used: the floors a project file is read
// with, so that the imported project can be saved and opened again.
#include <cstdio>
#include <string>

#include "project/e300_import.h"
#include "project/project_file.h"
#include "project/value_floors.h"

namespace varnok {

// Goes through the fluid in a fixed order, from component properties to critical compressibility
// factors, the two compositions and the reservoir temperature, and stops at the first fault. That
// fault goes into reason as a sentence for the user and the result is false; on true, reason is
// left as it came. The arrays are read from 1 to rec.ncomp, so each must hold at least that many
// entries.
bool check_e300_fluid(const e300_fluid& rec, std::string& reason) {
  const int n = rec.ncomp;
  // The checks a project file is read and saved with, so that the project
  // can be saved.
  struct Given {
    bool given;
    const DynVec<double>& values;
    bool (*ok)(double);
    const char* keyword;
    const char* what;
    const char* whats;
    const char* below;
    const char* above;  // empty: no bound above
  };
  const Given needed[] = {
      {rec.has_tc, rec.tc, comp_tc_ok, "TCRIT", "critical temperature", "critical temperatures",
       "1 K", ""},
      {rec.has_pc, rec.pc, comp_pc_ok, "PCRIT", "critical pressure", "critical pressures",
       "0.1 atm", ""},
      {rec.has_mw, rec.mw, comp_mw_ok, "MW", "molar mass", "molar masses", "1 g/mol",
       "100000 g/mol"}};
  for (const Given& g : needed) {
    if (!g.given) {
      reason = std::string("The file gives no ") + g.whats + " (" + g.keyword +
               "), or they cannot be read.";
      return false;
    }
    for (int i = 1; i <= n; ++i) {
      if (g.ok(g.values(i))) continue;
      // Only molar mass has an upper bound here. A refused value above the minimum is reported as
      // too high: 200000 reads "above 100000 g/mol", 0.5 reads "below 1 g/mol".
      const bool high = *g.above != '\0' && g.values(i) > kMinCompMw;
      const std::string bound =
          high ? std::string("above ") + g.above : std::string("below ") + g.below;
      reason = std::string(g.keyword) + " gives component " + std::to_string(i) + " a " + g.what +
               " " + bound + ".";
      return false;
    }
  }
  for (int i = 1; i <= n; ++i) {
    // Both bounds are exclusive, and the negated form makes a NaN fail too.
    if (!(rec.zcrit(i) > 0.0 && rec.zcrit(i) < kMaxCompZc)) {
      const std::string from =
          rec.has_zcrit ? rec.zcrit_keyword : std::string("ACF (Zc from the acentric factor)");
      reason = from + " gives component " + std::to_string(i) +
               " a critical compressibility factor outside 0 to 1.5.";
      return false;
    }
  }
  struct Feed {
    const DynVec<double>& z;
    // Held by value, because the fallback label for the oil is a temporary string.
    std::string keyword;
  };
  const Feed feeds[] = {{rec.z_oil, rec.has_z_oil ? rec.z_oil_keyword : "the oil composition"},
                        {rec.z_gas, "WELLSTRE"}};
  for (const Feed& f : feeds) {
    double sum = 0.0;
    for (int i = 1; i <= n; ++i) {
      if (f.z(i) < 0.0) {
        reason = f.keyword + " gives component " + std::to_string(i) + " a negative mole fraction.";
        return false;
      }
      if (f.z(i) > 1.0) {
        char value[32];
        std::snprintf(value, sizeof value, "%g", f.z(i));
        reason = f.keyword + " gives component " + std::to_string(i) + " a mole fraction of " +
                 value + ", above 1.";
        return false;
      }
      sum += f.z(i);
    }
    // The sum need not be 1: fractions 0.2 and 0.3 pass with 0.5, while a composition of zeros is
    // refused.
    if (!(sum > 0.0)) {
      reason = "The mole fractions of " + f.keyword + " sum to zero.";
      return false;
    }
  }
  if (!(rec.t_res > 0.0)) {
    reason = "RTEMP gives a reservoir temperature at or below 0 K.";
    return false;
  }
  return true;
}

}  // namespace varnok
