#include "tuning/regr_objective.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "core/app_settings.h"
#include "core/text_buffers.h"
#include "experiments/cme.h"
#include "experiments/comparison/compare_values.h"
#include "project/project_sections.h"
#include "project/units.h"
#include "regression/regr_residual.h"
#include "regression/regression_settings.h"
#include "stores/work_progress.h"
#include "thermo/fluid_record.h"
#include "viscosity/viscosity_task.h"

namespace varnok {

namespace {

constexpr double kFailedPoint = 100.0;  // residual of a point that has no simulated value

// Weight index of each column code of the depletion and swelling tables
// (0: the code forms no residual there).
int code_weight(int code) {
  switch (code) {
    case 3:
    case 4:
      return 7;
    case 5:
      return 3;
    case 8:
      return 4;
    case 9:
      return 2;
    case 10:
    case 11:
      return 6;
    case 12:
    case 13:
    case 14:
      return 5;
    case 15:
      return 1;
    default:
      return 0;
  }
}

}  // namespace

bool regr_depletion_code_formed(int type, int code) {
  switch (type) {
    case 1:
      return code == 3 || code == 4 || code == 5 || (code >= 10 && code <= 14);
    case 2:
      return (code >= 3 && code <= 5) || code == 8 || code == 9 || code == 10 ||
             (code >= 12 && code <= 15);
    case 3:
      return (code >= 3 && code <= 5) || (code >= 9 && code <= 14);
    default:
      return false;
  }
}

namespace {

bool swelling_code_compared(int code) { return code == 2 || code == 4; }

int table_rows(const exp_record& r) { return std::clamp(r.rows, 0, kExpRows); }
int table_cols(const exp_record& r) { return std::clamp(r.cols, 0, kExpCodes); }

// The running residual vector of one evaluation.
struct residual_sink {
  VecView<double> fvec;
  int m = 0;       // places that may be written
  int k = 0;       // residuals formed
  double s = 0.0;  // sum of the absolute relative deviations

  void form(double measured, double simulated, double weight) {
    double residual = 0.0, deviation = 0.0;
    regr_residual(measured, simulated, weight, residual, deviation);
    put(residual, deviation);
  }
  // A point whose simulated value does not exist: counted as a full miss.
  void failed() { put(kFailedPoint, 1.0); }
  void put(double residual, double deviation) {
    if (k >= m) return;
    fvec(++k) = residual;
    s += std::fabs(deviation);
  }
};

// The comparison's values of the record being evaluated (large: kept here).
compare_record_result record_values;

// Depletion record: column by column, row by row.
void depletion_residuals(const compare_record_result& out, residual_sink& sink) {
  const Vec<double, kRegrWeights>& w = regression_setup.reg_weights;
  for (int b = 1; b <= out.n_blocks; ++b) {
    const compare_block& block = out.blocks(b);
    if (code_weight(block.code) == 0) continue;
    const double weight = w(code_weight(block.code));
    for (int j = 1; j <= block.rows; ++j) {
      double m = block.meas(j), c = block.calc(j);
      if (block.found(j) == 0) {
        sink.failed();
        continue;
      }
      // Rs and Bg are compared in the display unit, as the report does.
      if (block.code == 9) {
        rs_to_disp(block.meas(j), m);
        rs_to_disp(block.calc(j), c);
      } else if (block.code == 15) {
        bg_to_disp(block.meas(j), m);
        bg_to_disp(block.calc(j), c);
      }
      sink.form(m, c, weight);
    }
  }
}

// Swelling record: row by row, within a row column by column.
void swelling_residuals(const compare_record_result& out, residual_sink& sink) {
  const Vec<double, kRegrWeights>& w = regression_setup.reg_weights;
  const int rows = out.n_blocks >= 1 ? out.blocks(1).rows : 0;
  for (int j = 1; j <= rows; ++j)
    for (int b = 1; b <= out.n_blocks; ++b) {
      const compare_block& block = out.blocks(b);
      if (block.code == 2) {
        // A saturation point not found compares its 1000 atm preset.
        double m = 0.0, c = 0.0;
        p_to_disp(app_settings.p_unit, block.meas(j), m);
        p_to_disp(app_settings.p_unit, block.calc(j), c);
        sink.form(m, c, w(8));
      } else if (block.found(j) == 0) {
        sink.failed();
      } else {
        sink.form(block.meas(j), block.calc(j), w(7));
      }
    }
}

// Separator test: Bo, then Rs, each when its measured value is given.
void separator_residuals(const compare_record_result& out, residual_sink& sink) {
  const Vec<double, kRegrWeights>& w = regression_setup.reg_weights;
  for (int b = 1; b <= out.n_blocks; ++b) {
    const compare_block& block = out.blocks(b);
    if (!(block.meas(1) > 0.0)) continue;
    if (block.code == 8) {
      sink.form(block.meas(1), block.calc(1), w(4));
    } else if (block.code == 9) {
      double m = 0.0, c = 0.0;
      rs_to_disp(block.meas(1), m);
      rs_to_disp(block.calc(1), c);
      sink.form(m, c, w(2));
    }
  }
}

void row_residuals(const compare_record_result& out, residual_sink& sink, double weight) {
  for (int b = 1; b <= out.n_blocks; ++b)
    for (int j = 1; j <= out.blocks(b).rows; ++j)
      sink.form(out.blocks(b).meas(j), out.blocks(b).calc(j), weight);
}

// The viscosity calculation of a record fits no coefficients of its own.
void viscosity_values(int r, const CompVec& oil, compare_record_result& out) {
  const bool kept = viscosity_input.regress_exp;
  viscosity_input.regress_exp = false;
  compare_record_values(r, oil, out);
  viscosity_input.regress_exp = kept;
}

// Clears sim_quiet on every return of the objective.
struct quiet_scope {
  quiet_scope() { sim_quiet = true; }
  ~quiet_scope() { sim_quiet = false; }
};

}  // namespace

int regr_record_residuals(const exp_record& rec) {
  const int rows = table_rows(rec), cols = table_cols(rec);
  int columns = 0;
  switch (rec.type) {
    case 1:
    case 2:
    case 3:
      for (int c = 2; c <= cols; ++c)
        columns += regr_depletion_code_formed(rec.type, rec.col_code(c));
      return rows * columns;
    case 4:
      for (int c = 2; c <= cols; ++c) columns += swelling_code_compared(rec.col_code(c));
      return rows * columns;
    case 5:
      return 1;
    case 6: {
      bool bo = false, rs = false;
      for (int c = 1; c <= cols; ++c) {
        bo = bo || rec.col_code(c) == 8;
        rs = rs || rec.col_code(c) == 9;
      }
      return rows >= 1 ? int(bo) + int(rs) : 0;
    }
    case 7:
      return std::min(rows, kViscMaxPoints);
    default:
      return 0;
  }
}

std::vector<std::string> regr_unformed_columns() {
  std::vector<std::string> lines;
  for (int r = 1; r <= std::clamp(exp_count, 0, EXP_CAPACITY); ++r) {
    const exp_record& rec = exp_records(r);
    if (!rec.in_use || !rec.in_regression || rec.type < 1 || rec.type > 3) continue;
    for (int c = 2; c <= table_cols(rec); ++c) {
      const int code = rec.col_code(c);
      if (regr_depletion_code_formed(rec.type, code)) continue;
      const std::string title =
          code >= 1 && code <= kExpCodes ? exp_column_titles[static_cast<std::size_t>(code - 1)]
                                         : std::to_string(code);
      const std::string record = exp_type_names[static_cast<std::size_t>(rec.type - 1)] +
                                 (rec.name.empty() ? "" : " " + rec.name);
      lines.push_back("Not regressed: " + record + ", column \"" + title + "\"|  ");
    }
  }
  return lines;
}

void regr_objective(int m, int /*n*/, VecView<const double> x, VecView<double> fvec, int& iflag) {
  regression_setup_record& setup = regression_setup;
  const int nc = std::clamp(app_settings.ncomp, 0, MAXNC);
  const int places = std::clamp<int>(m, 0, static_cast<int>(fvec.size()));
  setup.reg_obj_calls += 1;
  step_work_progress(setup.reg_obj_calls,
                     "Regression: evaluation " + std::to_string(setup.reg_obj_calls));
  const quiet_scope quiet;

  // The first evaluation keeps the base fluid of the run.
  if (setup.reg_obj_calls == 1) fluid_saved = fluid;
  bool rejected = false;
  apply_regr_parameters(nc, x, rejected);
  if (rejected) {
    for (int i = 1; i <= places; ++i) fvec(i) = 1.0;
    iflag = 1;
    return;
  }

  CompVec oil;
  double sum = 0.0;
  comparison_oil(oil, sum);
  if (sum < 1e-6) {
    // Zeros would pass for a perfect fit: stop the run with the message.
    message_buffer = " Please check your input composition";
    iflag = -1;
    return;
  }

  for (int i = 1; i <= places; ++i) fvec(i) = 0.0;
  residual_sink sink{fvec, places};
  const Vec<double, kRegrWeights>& w = setup.reg_weights;

  if (res_specs.has_t_psat) {
    double p_calc = 0.0;
    int status = 0;
    compare_psat_value(oil, res_specs.t_res, p_calc, status);
    sink.form(res_specs.psat_exp, p_calc, w(8));
  }

  compare_options options;
  options.cme_kind = 2;
  options.forms = regr_depletion_code_formed;
  compare_record_result& out = record_values;
  for (int r = 1; r <= std::clamp(exp_count, 0, EXP_CAPACITY); ++r) {
    const exp_record& rec = exp_records(r);
    if (!rec.in_use || !rec.in_regression) continue;
    if (rec.type == 7)
      viscosity_values(r, oil, out);
    else
      compare_record_values(r, oil, out, options);
    if (out.stops) {
      // At the base fluid the run cannot start; later, a trial fluid whose
      // MMP is refused is a poor one, not a perfect one.
      if (setup.reg_obj_calls == 1) {
        iflag = -1;
        return;
      }
      for (int i = sink.k + 1; i <= places; ++i) fvec(i) = kFailedPoint;
      return;
    }
    // The simulation's status is the evaluation's: a refusal stops the run
    // with its message; no saturation point or no liquid left is scored
    // and passed on.
    if (out.sim_status < 0) {
      iflag = -1;
      return;
    }
    if (out.sim_status != 0) iflag = out.sim_status;
    switch (rec.type) {
      case 1:
      case 2:
      case 3:
        depletion_residuals(out, sink);
        break;
      case 4:
        swelling_residuals(out, sink);
        break;
      case 5:
        row_residuals(out, sink, w(8));
        break;
      case 6:
        separator_residuals(out, sink);
        break;
      case 7:
        row_residuals(out, sink, 1.0);
        break;
      default:
        break;
    }
  }

  // A simulated value that is no number leaves nothing to fit to.
  if (!std::isfinite(sink.s)) {
    set_message(kCalculationErrorText);
    iflag = -1;
    return;
  }
  setup.regr_average_error = sink.k > 0 ? 100.0 * sink.s / sink.k : 0.0;
}

}  // namespace varnok
