/*
 * Runs the calculation that belongs to a stored experiment's type and lays each compared column
 * out as a block of positions, measured values and calculated values. compare_record_values is the
 * entry for one record: it sets the equation of state up, forms the feed and hands over to one
 * routine per group of types. The depletion and separator routines leave their simulation in one
 * shared record and read their numbers back from it, so the simulation has to come before any
 * value is taken. Swelling rows and the volume references rest on separate saturation-point
 * calculations, whose success is kept in the found flags. The shared record makes these routines
 * unfit for overlapping calls.
 */
#include "experiments/comparison/compare_values.h"

#include <algorithm>
#include <cmath>

#include "core/app_settings.h"
#include "experiments/experiment_sim.h"
#include "experiments/saturation_point.h"
#include "miscibility/mmp_key_tielines.h"
#include "miscibility/mmp_work.h"
#include "project/units.h"
#include "thermo/eos_setup.h"
#include "thermo/numerics.h"
#include "thermo/viscosity/viscosity_task.h"

namespace varnok {

namespace {

// Every output of one simulate_experiment call, kept between calls so that
// the stage loops take no stack.
struct compare_sim_record {
  ExpVec p, p_phase, t_rows, p_rows, row_values, step_vapour_fraction;
  ExpIntVec phases;
  // In table, as the depletion codes read it, the first columns are liquid and vapour pairs: 1 and
  // 2 are weighted by moles, 3 and 4 by volume, and 5 and 6 are the volumes per mole that turn a
  // mole fraction into a volume fraction.
  ExpTable x, y, table;
  double sat_1 = 0.0, sat_2 = 0.0;
  CompVec x_sat, y_sat;
  int gas_flag = 0, status = 0;
};
compare_sim_record simulated;  // the outputs of the last simulation of a record

struct saturation_outcome {
  double p = 1000.0;     // atm; the preset stays when none is found
  double v_feed = -1.0;  // cm3/mol
  int status = 0;
};

// Saturation point of z (a copy, normalised by the call) at t.
saturation_outcome saturation_of(int nc, CompVec& z, double t, double v_before) {
  saturation_outcome s;
  s.v_feed = v_before;
  double p_other = 0.0, v_dense = 0.0, v_feed = v_before;
  CompVec x, y;
  int incipient = 0;
  saturation_point(nc, z, t, s.p, p_other, v_dense, v_feed, x, y, incipient, s.status);
  if (s.status == 0) s.v_feed = v_feed;
  return s;
}

void run_simulation(int nc, CompVec& z, double t, int kind, const exp_record& rec) {
  // The whole record is cleared first, so rows and saturation volumes of an earlier, longer
  // experiment cannot show up in this one. Column 1 of the record's table must hold the pressures.
  simulated = compare_sim_record{};
  for (int i = 1; i <= rec.rows; ++i) simulated.p(i) = rec.table(i, 1);
  compare_sim_record& s = simulated;
  simulate_experiment(nc, z, t, kind, rec.rows, s.p, s.p_phase, 0, s.t_rows, s.p_rows, s.phases,
                      s.x, s.y, s.row_values, s.table, s.sat_1, s.sat_2, s.x_sat, s.y_sat,
                      s.gas_flag, s.status, s.step_vapour_fraction);
}

// The comparison's own set for CVD is narrower than what depletion_value can form: 3, 5, 9 and 11
// have formulas there but are reached only through a caller's forms function.
bool compares(int type, int code) {
  switch (type) {
    case 1:
      return code == 3 || code == 4 || code == 5 || (code >= 10 && code <= 14);
    case 2:
      return code == 3 || code == 4 || code == 5 || code == 8 || code == 9 || code == 10 ||
             (code >= 12 && code <= 15);
    case 3:
      return code == 4 || code == 10 || (code >= 12 && code <= 14);
    case 4:
      return code == 2 || code == 4;
    default:
      return false;
  }
}

// The count is raised before the slot is taken, since blocks are numbered from 1. Every compared
// row starts as found, so a routine has to clear the flag itself where a value has no basis.
compare_block& new_block(compare_record_result& out, int column, int code, int rows) {
  compare_block& b = out.blocks(++out.n_blocks);
  b = compare_block{};
  b.column = column;
  b.code = code;
  b.rows = rows;
  for (int i = 1; i <= rows; ++i) b.found(i) = 1;
  return b;
}

// Vapour volume fraction of row i with vapour mole fraction beta.
double vapour_volume_fraction(int i, double beta) {
  // Example: beta 0.25 with 300 cm3/mol vapour and 100 cm3/mol liquid gives 75 / (75 + 75) = 0.5.
  // If both volumes are zero the result is not a number, which depletion_values then marks as not
  // found.
  const double vv = simulated.table(i, 6), vl = simulated.table(i, 5);
  return beta * vv / (beta * vv + (1.0 - beta) * vl);
}

double total_z(int i, double beta) {
  return beta * simulated.table(i, 2) + (1.0 - beta) * simulated.table(i, 1);
}

// Calculated value of depletion code at row i (measured m for the DDE gas Z
// rule).
double depletion_value(int type, int code, int i, double m, double v_feed) {
  const ExpTable& r = simulated.table;
  const double rv = simulated.row_values(i);
  const double b_stage = simulated.step_vapour_fraction(i);
  if (type == 1) {
    switch (code) {
      case 3: {
        const double q = vapour_volume_fraction(i, rv);
        return (1.0 - q) * r(i, 3) + q * r(i, 4);
      }
      case 4:
        return r(i, 3);
      case 5:
        return r(i, 11);
      case 10:
        return r(i, 10);
      case 11:
        return 100.0 * (1.0 - vapour_volume_fraction(i, rv));
      case 12:
        return r(i, 2);
      case 13:
        return r(i, 1);
      case 14:
        return total_z(i, rv);
    }
  } else if (type == 2) {
    switch (code) {
      case 3: {
        const double q = vapour_volume_fraction(i, b_stage);
        return (1.0 - q) * r(i, 3) + q * r(i, 4);
      }
      case 4:
        return r(i, 3);
      // Remaining liquid per mole charged over the saturated oil's volume.
      case 5:
        // Example: row value 0.2, liquid volume 100 and reference 120 cm3/mol give 0.8 * 100 / 120
        // = 0.667; code 10 reports the same state as 66.7 %.
        return (1.0 - rv) * r(i, 5) / v_feed;
      case 8:
        return r(i, 10);
      case 9:
        return r(i, 12);
      case 10:
        return 100.0 * (1.0 - rv) * r(i, 5) / v_feed;
      // No gas measured and none liberated yet: nothing to compare.
      case 12:
        // Returning the measured value makes the difference exactly zero, so the row adds no
        // deviation.
        return (m < 1e-12 && rv < 1e-12) ? m : r(i, 2);
      case 13:
        return r(i, 1);
      case 14:
        return total_z(i, b_stage);
      case 15:
        return r(i, 11);
    }
  } else if (type == 3) {
    switch (code) {
      case 3: {
        const double q = vapour_volume_fraction(i, b_stage);
        return (1.0 - q) * r(i, 3) + q * r(i, 4);
      }
      case 4:
        return r(i, 3);
      // The stage's liquid per mole in the cell over the feed's volume at
      // saturation.
      case 5:
        return (1.0 - b_stage) * r(i, 5) / v_feed;
      case 9:
        return r(i, 12);
      // Liquid in % of the cell contents' volume at the stage: column 10 is
      // in % of the saturation volume, the contents fill the cell plus the
      // excess in column 11.
      case 11:
        // Example: 20 % in column 10, both saturation volumes 100 and an excess of 25 give 20 *
        // 100 / 125 = 16 %.
        return r(i, 10) * simulated.sat_1 / (simulated.sat_2 + r(i, 11));
      case 10:
        return r(i, 10);
      case 12:
        return r(i, 2);
      case 13:
        return r(i, 1);
      case 14:
        return total_z(i, b_stage);
    }
  }
  // A code without a formula gives a finite zero whose row still counts as found, so a forms
  // function must accept only the codes handled above.
  return 0.0;
}

void depletion_values(const exp_record& rec, int nc, double t, const compare_options& options,
                      compare_record_result& out) {
  CompVec z_work = out.z_feed;
  int kind = 4;
  if (rec.type == 1) kind = options.cme_kind;
  if (rec.type == 2) kind = 5;
  if (rec.type == 3) kind = 3;
  if (rec.type == 1) {
    // CME hands over the result's own feed while the other types hand over a copy, so their z_feed
    // is still the mixed feed when the saturation point is calculated below.
    run_simulation(nc, out.z_feed, t, kind, rec);
  } else {
    run_simulation(nc, z_work, t, kind, rec);
  }
  out.sim_status = simulated.status;
  const auto formed = [&](int code) {
    return options.forms != nullptr ? options.forms(rec.type, code) : compares(rec.type, code);
  };
  // The volume reference of the DDE and CVD, once per record when a code
  // needs it.
  const auto uses_saturation_volume = [&](int code) {
    return (rec.type == 2 && (code == 5 || code == 10)) || (rec.type == 3 && code == 5);
  };
  bool v_feed_found = true;
  if (rec.type == 2 || rec.type == 3) {
    // The saturation point is calculated only when a formed column needs it, because it also sets
    // status and status_set, which otherwise stay untouched for a depletion record.
    bool needed = false;
    for (int m = 2; m <= rec.cols; ++m) {
      needed = needed || (formed(rec.col_code(m)) && uses_saturation_volume(rec.col_code(m)));
    }
    if (needed) {
      CompVec z = out.z_feed;
      const saturation_outcome s = saturation_of(nc, z, t, -1.0);
      out.v_feed = s.v_feed;
      out.status = s.status;
      out.status_set = true;
      v_feed_found = s.status == 0;
    }
  }
  for (int m = 2; m <= rec.cols; ++m) {
    const int code = rec.col_code(m);
    if (!formed(code)) continue;
    compare_block& b = new_block(out, m, code, rec.rows);
    const bool uses_v_feed = uses_saturation_volume(code);
    for (int i = 1; i <= rec.rows; ++i) {
      b.x(i) = rec.table(i, 1);
      b.meas(i) = rec.table(i, m);
      b.calc(i) = depletion_value(rec.type, code, i, b.meas(i), out.v_feed);
      // This flag is needed besides the finiteness test: with the reference left at -1 the
      // quotient is finite, only negative, and would pass as a real value.
      if (uses_v_feed && !v_feed_found) b.found(i) = 0;
      // A CVD stage without a volume to refer its liquid to.
      if (!std::isfinite(b.calc(i))) b.found(i) = 0;
    }
  }
}

void swelling_values(const exp_record& rec, int nc, double t, compare_record_result& out) {
  CompVec z_inj;
  if (rec.gas >= 1 && rec.gas <= kFeedCols) {
    for (int k = 1; k <= nc; ++k) z_inj(k) = feed_tables.gas_compositions(k, rec.gas);
  }
  double s = 0.0;
  // The small term keeps the divisor above zero when the gas number is out of range or its column
  // is empty; the injected gas then stays all zero instead of becoming not a number.
  for (int k = 1; k <= nc; ++k) s += z_inj(k) + 1e-15;
  for (int k = 1; k <= nc; ++k) z_inj(k) /= s;
  // One saturation point per row; blocks after the first reuse them, with
  // the volume a failed point leaves carried on as the row sequence would.
  ExpVec p_row, v_row, mass_row;
  ExpIntVec status_row;
  bool computed = false;
  double v_last = -1.0;
  for (int m = 2; m <= rec.cols; ++m) {
    const int code = rec.col_code(m);
    if (!compares(4, code)) continue;
    compare_block& b = new_block(out, m, code, rec.rows);
    for (int i = 1; i <= rec.rows; ++i) {
      const double x = rec.table(i, 1);
      if (!computed) {
        CompVec z_work;
        // x is the injected gas's mole fraction: at 0.25 the mixture is three parts feed to one
        // part gas.
        for (int k = 1; k <= nc; ++k) z_work(k) = (1.0 - x) * out.z_feed(k) + x * z_inj(k);
        const saturation_outcome sat = saturation_of(nc, z_work, t, -1.0);
        p_row(i) = sat.p;
        v_row(i) = sat.v_feed;
        status_row(i) = sat.status;
        double mass = 0.0;
        for (int k = 1; k <= nc; ++k) mass += z_work(k) * fluid.mw(k);
        mass_row(i) = mass;
      }
      // A failed row keeps the volume of the last row that succeeded. With 90 cm3/mol in row 1 and
      // a failure in row 2, row 2 still divides by 90, but its found flag is 0.
      if (status_row(i) == 0) v_last = v_row(i);
      // Overwritten on every row, so the record ends with the status of its last row, even if an
      // earlier one failed.
      out.status = status_row(i);
      out.status_set = true;
      b.x(i) = x;
      b.meas(i) = rec.table(i, m);
      // Mass in g/mol over volume in cm3/mol is g/cm3, and the factor 1000 makes it kg/m3: 100 /
      // 125 becomes 800.
      b.calc(i) = code == 2 ? p_row(i) : 1000.0 * mass_row(i) / v_last;
      b.found(i) = status_row(i) == 0 ? 1 : 0;
    }
    // Set only after a full pass over the rows, so the first compared column fills all row arrays
    // and later columns just read them.
    computed = true;
  }
}

void mmp_value(const exp_record& rec, int nc, double t, compare_record_result& out) {
  compare_block& b = new_block(out, 1, rec.col_code(1), 1);
  CompVec z_inj;
  if (rec.gas >= 1 && rec.gas <= kFeedCols) {
    for (int k = 1; k <= nc; ++k) z_inj(k) = feed_tables.gas_compositions(k, rec.gas);
  }
  mmp_outputs r;
  int status = 0;
  mmp_with_retries(nc, t, out.z_feed, z_inj, r, status);
  const double p_mmp = r.p_mmp;
  out.status_set = true;
  if (status == -10 || status == 1) {
    out.status = status;
    // The block already exists here, with its values unset and found still 1, so a caller has to
    // test stops before it reads the blocks.
    out.stops = true;
    return;
  }
  out.status = status;
  b.x(1) = rec.t;
  b.meas(1) = rec.table(1, 1);
  b.calc(1) = p_mmp;
  b.found(1) = status == 0 ? 1 : 0;
}

void separator_values(const exp_record& rec, int nc, double t, compare_record_result& out) {
  // Filled here and not through run_simulation, because the stage pressures and temperatures go
  // into the row lists while p holds just the reservoir pressure in its first entry.
  simulated = compare_sim_record{};
  const int n = rec.rows;
  simulated.p(1) = rec.p;
  int bo_col = 0, rs_col = 0;
  for (int c = 1; c <= rec.cols; ++c) {
    switch (rec.col_code(c)) {
      case 1:
        for (int i = 1; i <= n; ++i) simulated.p_rows(i) = rec.table(i, c);
        break;
      case 16:
        for (int i = 1; i <= n; ++i) simulated.t_rows(i) = rec.table(i, c);
        break;
      case 8:
        bo_col = c;
        break;
      case 9:
        rs_col = c;
        break;
      default:
        break;
    }
  }
  CompVec z_work = out.z_feed;
  compare_sim_record& s = simulated;
  simulate_experiment(nc, z_work, t, 6, n, s.p, s.p_phase, n, s.t_rows, s.p_rows, s.phases, s.x,
                      s.y, s.row_values, s.table, s.sat_1, s.sat_2, s.x_sat, s.y_sat, s.gas_flag,
                      s.status, s.step_vapour_fraction);
  out.sim_status = simulated.status;
  out.sep_rows = n;
  // Taken after the simulation, since the run may rewrite the row conditions.
  out.sep_t = simulated.t_rows;
  out.sep_p = simulated.p_rows;
  out.sep_p_res = rec.p;
  // Bo and Rs of the reservoir row (also copied to row n + 1 while it fits).
  if (bo_col > 0) {
    compare_block& b = new_block(out, bo_col, 8, 1);
    b.x(1) = rec.p;
    // The measured value sits in the record's last row, the calculated one in row 1 of the
    // simulated table.
    b.meas(1) = rec.table(n, bo_col);
    b.calc(1) = simulated.table(1, 13);
  }
  if (rs_col > 0) {
    compare_block& b = new_block(out, rs_col, 9, 1);
    b.x(1) = rec.p;
    b.meas(1) = rec.table(n, rs_col);
    b.calc(1) = simulated.table(1, 14);
  }
}

void viscosity_values(const exp_record& rec, int nc, double t, compare_record_result& out) {
  viscosity_input_record& v = viscosity_input;
  // The lists are written in the display unit; bring any kept list there first.
  convert_visc_pressures();
  for (int c = 1; c <= rec.cols; ++c) {
    if (rec.col_code(c) == 1) {
      for (int i = 1; i <= rec.rows; ++i) p_to_disp(app_settings.p_unit, rec.table(i, c), v.p(i));
      // The unit is recorded along with the pressures just written in it; the conversion above
      // must come first, as it depends on the unit the kept list had until now.
      if (app_settings.p_unit >= 1 && app_settings.p_unit <= 4) v.p_unit = app_settings.p_unit;
    } else if (rec.col_code(c) == 17) {
      for (int i = 1; i <= rec.rows; ++i) v.mu_exp(i) = rec.table(i, c);
    }
  }
  int status = 0;
  run_viscosity_calc(nc, t, out.z_feed, status, rec.rows);
  out.status = status;
  out.status_set = true;
  // Positions and measured values are read back from the results and not from the record, so all
  // three series come from the same run. The found flags stay 1 even if it failed; only status
  // tells.
  compare_block& b = new_block(out, 1, 17, rec.rows);
  for (int i = 1; i <= rec.rows; ++i) {
    b.x(i) = viscosity_results.p_atm(i);
    b.meas(i) = viscosity_results.mu_exp(i);
    b.calc(i) = viscosity_results.mu_calc(i);
  }
}

}  // namespace

void comparison_oil(CompVec& z_oil, double& sum) {
  z_oil = CompVec{};
  const int nc = app_settings.ncomp;
  const int col = feed_tables.sel_oil;
  // With no valid oil column the composition stays zero, and the caller learns of it through sum.
  if (col >= 1 && col <= kFeedCols) {
    for (int k = 1; k <= nc && k <= MAXNC; ++k) z_oil(k) = feed_tables.oil_compositions(k, col);
  }
  sum = 0.0;
  normalize_comp(nc, z_oil.view(), sum);
}

void compare_record_values(int a, const CompVec& z_oil, compare_record_result& out,
                           const compare_options& options) {
  // Cleared before any test, so a record number out of range leaves an empty result. z_oil must
  // therefore not refer to out.z_feed, which would be wiped before it is copied.
  out = compare_record_result{};
  if (a < 1 || a > exp_count) return;
  const exp_record& rec = exp_records(a);
  const int nc = app_settings.ncomp;
  out.type = rec.type;
  out.t = rec.t;
  out.z_feed = z_oil;
  eos_setup(nc, app_settings.eos_code, rec.t);
  // The mixture takes the gas as stored; the separator test always runs on the oil.
  if (rec.is_mixture && rec.type != 6 && rec.mix_gas >= 1 && rec.mix_gas <= kFeedCols) {
    const double f = rec.mix_fraction;
    for (int k = 1; k <= nc; ++k) {
      // The gas is not normalised: a column summing to 0.98 mixed at 0.5 gives a feed summing to
      // 0.99.
      out.z_feed(k) = f * feed_tables.gas_compositions(k, rec.mix_gas) + (1.0 - f) * out.z_feed(k);
    }
  }
  const int rows = std::min(std::max(rec.rows, 0), kExpRows);
  // An MMP record passes without rows, since its one measured value is read directly from the
  // first table cell.
  if (rows < 1 && rec.type != 5) return;
  switch (rec.type) {
    case 1:
    case 2:
    case 3:
      depletion_values(rec, nc, rec.t, options, out);
      break;
    case 4:
      swelling_values(rec, nc, rec.t, out);
      break;
    case 5:
      mmp_value(rec, nc, rec.t, out);
      break;
    case 6:
      separator_values(rec, nc, rec.t, out);
      break;
    case 7:
      viscosity_values(rec, nc, rec.t, out);
      break;
    default:
      break;
  }
}

void compare_psat_value(const CompVec& z_oil, double t_res, double& p_calc, int& status) {
  const int nc = app_settings.ncomp;
  // Leaves the equation of state set up at t_res; compare_record_values sets it up again for its
  // own record, so the two can be called in either order.
  eos_setup(nc, app_settings.eos_code, t_res);
  CompVec z = z_oil;
  const saturation_outcome s = saturation_of(nc, z, t_res, -1.0);
  p_calc = s.p;
  status = s.status;
}

}  // namespace varnok
