/*
 * Compares the stored experiments with the fluid model and produces one text page plus charts.
 * compare_experiments checks the input, removes the previous charts and then, for each record,
 * writes a header, lets compare_record_values fill reported_record and calls the report for the
 * record's type. The reports send their lines through put to a scratch channel, which is loaded
 * into the text window at the end. Depletion and swelling reports also leave each property in the
 * cmp_ arrays, from which chart draws it. The order matters because reported_record, the cmp_
 * arrays and chart_count are shared and reused from record to record.
 */
#include "experiments/comparison/compare_experiments.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "core/app_settings.h"
#include "core/fortran_format.h"
#include "core/pore_lines.h"
#include "core/text_buffers.h"
#include "experiments/comparison/compare_values.h"
#include "experiments/exp_store.h"
#include "platform/gui_kit.h"
#include "project/project_sections.h"
#include "project/units.h"
#include "regression/regr_residual.h"
#include "stores/fluid_grid_hooks.h"
#include "stores/main_widgets.h"
#include "stores/scratch_text.h"
#include "stores/text_page.h"
#include "stores/work_progress.h"

namespace varnok {

// Restarted at 0 by each run and raised once per property handed to the plot, including those the
// plot declines to draw.
int chart_count = 0;

namespace {

// Working arrays of the property being charted, zero behind the last row.
Vec<double, kExpRows> cmp_x;
// Longer than cmp_x; a row index must fit cmp_x as well, since the reports fill all three with the
// same i.
Vec<double, 100> cmp_meas, cmp_calc;
// The simulated values of the record being reported.
compare_record_result reported_record;

// Layout items. A value that is not a finite number fills its field with
// asterisks like one that does not fit.
std::string F(double v, int w, int d) {
  return std::isfinite(v) ? fmt_f(v, w, d) : std::string(std::size_t(w), '*');
}
std::string I(int v, int w) { return fmt_i(v, w); }
std::string A(std::string_view t, int w) { return fmt_a(t, w); }
std::string X(int n) { return fmt_x(n); }

// The channel must be open, so no report may run before compare_experiments has called
// open_scratch.
void put(const std::string& record) { write_scratch(kCompareChannel, record); }

std::string t_letter() { return std::string(shown_unit(unit_kind::temperature)); }
std::string p_name() { return std::string(shown_unit(unit_kind::pressure)); }
std::string bo_name() { return std::string(shown_unit(unit_kind::bo)); }
std::string bg_name() { return std::string(shown_unit(unit_kind::bg)); }
std::string rs_name() { return std::string(shown_unit(unit_kind::rs)); }
double rs_disp(double rs) {
  double v = 0.0;
  rs_to_disp(rs, v);
  return v;
}
double bg_disp(double bg) {
  double v = 0.0;
  bg_to_disp(bg, v);
  return v;
}

// 100 x the weighted residual of one row.
double error_percent(double measured, double calculated) {
  // Only the weighted residual is used, at weight 1.0; r is dropped. A change in regr_residual
  // therefore also changes the error figures on this page.
  double w = 0.0, r = 0.0;
  regr_residual(measured, calculated, 1.0, w, r);
  return 100.0 * w;
}

void temperature_line(double t) {
  put("Temperature  = " + F(disp_t(t), 8, 3) + A(t_letter(), 3) + "||");
}

// rec.type indexes titles directly, so the caller must have rejected types outside the table
// first.
void experiment_header(int a, const exp_record& rec) {
  const int dashes = (rec.type == 1 || rec.type == 4 || rec.type == 5) ? 49 : 50;
  static const char* const titles[] = {"",
                                       ": Constant Mass Expansion (CME)|",
                                       ": Differential liberation (DDE) |",
                                       ": Constant Vol. Depletion (CVD) |",
                                       ": Swelling test                |",
                                       ": Minimum Miscibility Pressure |",
                                       ": Sequential Separator test |",
                                       ": Liquid viscosity |"};
  put(std::string(std::size_t(dashes), '-') + "|");
  put("Experiment #" + I(a, 2) + titles[rec.type]);
  // A separator test is always headed as the original fluid, even when its record is marked as a
  // mixture.
  if (rec.type != 6 && rec.is_mixture) {
    put("Mixture of reservoir fluid and Gas" + I(rec.mix_gas, 2) + "|");
    put("Mole fraction of gas in mixture = " + F(rec.mix_fraction, 8, 4) + "|");
  } else {
    put("Original reservoir fluid|");
  }
  put(std::string(std::size_t(dashes), '-') + "||");
}

// Texts and layout of one compared depletion code.
enum class Header { D, N };
// The conversion applied to measured and calculated values alike before they are printed and
// charted; none leaves them as stored.
enum class Conv { none, rs, bg };
// type and code together form the key, since the same code occurs under several experiment types
// with different texts or layouts. layout selects the case in row_text.
struct property_text {
  int type, code;
  const char* line;  // property line; nullptr for the Bo, Rs and Bg lines built with their unit
  Header header;
  int layout;  // L1..L6
  const char* suffix;
  int suffix_width;
  const char* y_title;
  int y_width;
  Conv conv;
};

// By experiment type and column code: property line, column header, row
// layout, chart suffix and y-axis title, each with the field width it is written in.
const property_text kProperties[] = {
    {1, 3, "Property : Global density [kg/m3] ||", Header::D, 1, " - CME cell density", 19,
     "Cell density [kg/m3]", 20, Conv::none},
    {1, 4, "Property : Liquid density [kg/m3] ||", Header::D, 1, " - CME Liq density", 18,
     "Liquid density [kg/m3]", 22, Conv::none},
    {1, 5, "Property : Relative volume ||", Header::N, 2, " - CME rel. vol.", 16,
     "Relative volume [-]", 19, Conv::none},
    {1, 10, "Property : Liquid dropout [% of Vsat] ||", Header::N, 3, " - CME liq. drop", 16,
     "Liq. dropout [% of Vsat]", 24, Conv::none},
    {1, 11, "Property : Liquid dropout [% of Vtot] ||", Header::N, 3, " - CME liq. drop", 16,
     "Liq. dropout [% of Vtot]", 24, Conv::none},
    {1, 12, "Property : Vapor compressibility factor ||", Header::N, 4, " - CME z-gas", 12,
     "Gas compressibility factor [-]", 30, Conv::none},
    {1, 13, "Property : Liquid compressibility factor ||", Header::N, 4, " - CME z-liq", 12,
     "Liq compressibility factor [-]", 30, Conv::none},
    {1, 14, "Property : Total compressibility factor ||", Header::N, 4, " - CME z-tot", 12,
     "Tot compressibility factor [-]", 30, Conv::none},
    {2, 3, "Property : Global density [kg/m3] ||", Header::D, 1, " - DDE cell density", 19,
     "Cell density [Kg/m3]", 20, Conv::none},
    {2, 4, "Property : Liquid density [kg/m3] ||", Header::D, 1, " - DDE liq. density", 19,
     "Liquid density [Kg/m3]", 22, Conv::none},
    {2, 5, "Property : Relative volume ||", Header::N, 5, " - DDE rel. vol.", 16,
     "Relative volume [-]", 19, Conv::none},
    {2, 8, nullptr, Header::N, 4, " - DDE FVF (Bo) ", 16, "FVF (Bo) [Rm3/Sm3] ", 19, Conv::none},
    {2, 9, nullptr, Header::N, 3, " - DDE GOR (Rs) ", 16, "Solution GOR (Rs) [Sm3/Sm3]", 27,
     Conv::rs},
    {2, 10, "Property : Liquid dropout [% of Vsat] ||", Header::N, 3,
     " - DDE liquid dropout (%vsat)", 29, "Liquid dropout [% of vsat] ", 27, Conv::none},
    {2, 12, "Property : Vapor compressibility factor ||", Header::N, 4,
     " - DDE gas compressibility ", 27, "Vapor z-factor [-]  ", 20, Conv::none},
    {2, 13, "Property : Liquid compressibility factor ||", Header::N, 4,
     " - DDE Liq. compressibility", 27, "Liquid z-factor [-] ", 20, Conv::none},
    {2, 14, "Property : Total compressibility factor ||", Header::N, 4,
     " - DDE Tot. compressibility", 27, "Total z-factor [-] ", 19, Conv::none},
    {2, 15, nullptr, Header::N, 4, " - DDE FVF (Bg) ", 16, "FVF (Bg) [Rm3/Sm3] ", 19, Conv::bg},
    {3, 4, "Property : Liquid density [kg/m3] ||", Header::D, 1, " - CVD liq. density", 20,
     "Liquid density [Kg/m3] ", 23, Conv::none},
    {3, 10, "Property : Liquid dropout [% of Vsat] ||", Header::N, 6, " - CVD liq. dropout", 20,
     "Liquid dropout [% of vsat] ", 27, Conv::none},
    {3, 12, "Property : Vapor compressibility factor ||", Header::N, 4, " - CVD gas z-factor", 20,
     "Gas z-factor [-]", 16, Conv::none},
    {3, 13, "Property : Liquid compressibility factor ||", Header::N, 4, " - CVD liq z-factor", 20,
     "Liquid z-factor [-]", 19, Conv::none},
    {3, 14, "Property : Total compressibility factor ||", Header::N, 4, " - CVD Tot z-factor", 20,
     "Total z-factor [-] ", 19, Conv::none},
};

// Gives nullptr for a pair not in the table, such as type 3 with code 5; depletion_report then
// passes over that block without text or chart.
const property_text* property_of(int type, int code) {
  for (const property_text& p : kProperties) {
    if (p.type == type && p.code == code) return &p;
  }
  return nullptr;
}

// Formats pressure, measured, calculated and error with the widths and decimals that suit the
// property. The width bounds the printable value: layout 5 gives 5 characters with 3 decimals, so
// 9.999 fits, while 12.500 needs 6 and turns into asterisks. Numbers outside 1 to 5 take the
// layout of the default branch.
std::string row_text(int layout, double x, double m, double c, double e) {
  std::string s = F(x, 9, 2);
  switch (layout) {
    case 1:
      return s + X(5) + F(m, 7, 2) + X(3) + F(c, 7, 2) + X(3) + F(e, 6, 2) + "|";
    case 2:
      return s + X(4) + F(m, 6, 3) + X(3) + F(c, 6, 3) + X(4) + F(e, 6, 2) + "|";
    case 3:
      return s + X(5) + F(m, 6, 2) + X(3) + F(c, 6, 2) + X(3) + F(e, 6, 2) + "|";
    case 4:
      return s + X(5) + F(m, 6, 4) + X(3) + F(c, 6, 4) + X(3) + F(e, 6, 2) + "|";
    case 5:
      return s + X(5) + F(m, 5, 3) + X(4) + F(c, 5, 3) + X(4) + F(e, 6, 2) + "|";
    default:
      return s + X(3) + F(m, 8, 4) + X(1) + F(c, 8, 4) + X(3) + F(e, 7, 2) + "|";
  }
}

// resize cuts as well as pads, so the result is exactly 100 characters whatever comes in.
std::string padded(std::string s) {
  s.resize(100, ' ');
  return s;
}

// The plot finds the end of a series by its first zero row. Without this clearing, a block of 8
// rows after one of 12 would still show rows 9 to 12 of the earlier property.
void clear_property_arrays() {
  cmp_x = {};
  cmp_meas = {};
  cmp_calc = {};
}

// Counts the chart and draws it from the property arrays.
void chart(int a, const std::string& suffix, int suffix_width, const std::string& x_title,
           const std::string& y_title) {
  // For record 3 and the CME cell density this gives "Exp# 3 - CME cell density".
  const std::string title = A("Exp#", 4) + I(a, 2) + A(suffix, suffix_width);
  // Raised before the call because the plot's slots count from 1. Beyond kCompareCharts the count
  // goes on, but the plot returns without drawing.
  ++chart_count;
  // The padded texts are temporaries passed as views; they live until this call returns, so the
  // plot must copy whatever it keeps.
  plot_experiment_compare(
      chart_count, std::span<const double>(&cmp_x(1), kExpRows),
      std::span<const double>(&cmp_calc(1), 100), std::span<const double>(&cmp_x(1), kExpRows),
      std::span<const double>(&cmp_meas(1), 100), padded(title), padded(x_title), padded(y_title));
}

void depletion_block(int a, const compare_block& b, const property_text& p) {
  const std::string pn = A(p_name(), 3);
  // The three table entries with a null line must all be caught by these branches, because
  // put(p.line) would build a string from a null pointer. A new entry without a line needs its own
  // branch here.
  if (p.code == 8 && p.type == 2) {
    put("Property : FVF (Bo) [" + A(bo_name(), 7) + "] ||");
  } else if (p.code == 9) {
    put("Property : Solution GOR (Rs) [" + A(rs_name(), 7) + "] ||");
  } else if (p.code == 15) {
    put("Property : FVF (Bg) [" + A(bg_name(), 7) + "] ||");
  } else {
    put(p.line);
  }
  put(p.header == Header::D ? "   P [" + pn + "]      Exp.     Calc.    Error(%)|"
                            : "   P [" + pn + "]     Exp.    Calc.    Error(%)|");
  for (int i = 1; i <= b.rows; ++i) {
    double m = b.meas(i), c = b.calc(i);
    // Converted before the error is taken, so the percentage belongs to the two numbers printed
    // beside it.
    if (p.conv == Conv::rs) {
      m = rs_disp(m);
      c = rs_disp(c);
    } else if (p.conv == Conv::bg) {
      m = bg_disp(m);
      c = bg_disp(c);
    }
    // The arrays take display units, to agree with the units named in the chart's axis titles.
    cmp_meas(i) = m;
    cmp_calc(i) = c;
    const double x = disp_p(b.x(i));
    put(row_text(p.layout, x, m, c, error_percent(m, c)));
    cmp_x(i) = x;
  }
  put("|");
  chart(a, p.suffix, p.suffix_width, "Pressure [" + pn + "]", A(p.y_title, p.y_width));
}

// Walks the record's columns from 2 and takes the next block when its column comes up. With blocks
// for columns 3 and 5, m = 3 takes the first, m = 4 nothing and m = 5 the second. The blocks must
// be in ascending column order: one whose column has already gone by would never match and would
// hold up all blocks after it.
void depletion_report(int a, const exp_record& rec) {
  // Of the three depletion types, only the constant mass expansion gets its temperature line here.
  if (rec.type == 1) temperature_line(rec.t);
  int next = 1;
  for (int m = 2; m <= rec.cols; ++m) {
    clear_property_arrays();
    // The count is tested first, so blocks(next) is not read once the blocks are used up.
    if (next > reported_record.n_blocks || reported_record.blocks(next).column != m) continue;
    const compare_block& b = reported_record.blocks(next++);
    const property_text* p = property_of(rec.type, b.code);
    if (p != nullptr) depletion_block(a, b, *p);
  }
}

// Uses the same column walk as depletion_report, with the gas fraction as x. Code 2 is the
// saturation pressure; any other code is reported as saturated liquid density.
void swelling_report(int a, const exp_record& rec) {
  temperature_line(rec.t);
  const std::string pn = A(p_name(), 3);
  int next = 1;
  for (int m = 2; m <= rec.cols; ++m) {
    clear_property_arrays();
    if (next > reported_record.n_blocks || reported_record.blocks(next).column != m) continue;
    const compare_block& b = reported_record.blocks(next++);
    const bool psat = b.code == 2;
    if (psat) {
      put("Property : Saturation pressure [" + pn + "] ||");
      put("  Solvent frac.   Exp.      Calc.    Error(%)|");
    } else {
      put("Property : Saturated liq. dens.[kg/m3] ||");
      put("  Solvent frac.    Exp.       Calc.    Error(%)|");
    }
    for (int i = 1; i <= b.rows; ++i) {
      // Only pressures have a display unit here; densities are printed in kg/m3 as stored.
      const double mv = psat ? disp_p(b.meas(i)) : b.meas(i);
      const double cv = psat ? disp_p(b.calc(i)) : b.calc(i);
      const double e = error_percent(mv, cv);
      // Without a calculated saturation point the row shows "na" and a fixed 100.00 in place of
      // the computed error.
      if (b.found(i) == 0) {
        put(F(b.x(i), 11, 3) + X(5) + F(mv, 7, 2) + X(4) + A("   na  ", 7) + X(4) + F(100.0, 6, 2) +
            "|");
      } else {
        put(F(b.x(i), 11, 3) + X(5) + F(mv, 7, 2) + X(4) + F(cv, 7, 2) + X(4) + F(e, 6, 2) + "|");
      }
      cmp_x(i) = b.x(i);
      cmp_meas(i) = mv;
      cmp_calc(i) = cv;
    }
    put("|");
    if (psat) {
      chart(a, " - Swelling (psat)", 18, "Fraction of gas [-]", "Saturation pressure [" + pn + "]");
    } else {
      chart(a, " - Swelling (dens)", 18, "Fraction of gas [-]", "Saturated density [Kg/m3]");
    }
  }
}

// Reads row 1 of the block only, as this experiment has a single result, and draws no chart. The
// error is taken from the stored pressures, before conversion for display.
void mmp_report(const compare_block& b) {
  const std::string pn = A(p_name(), 5);
  const double e = error_percent(b.meas(1), b.calc(1));
  put("Experimental = " + F(disp_p(b.meas(1)), 8, 3) + pn + "|");
  put("Calculated   = " + F(disp_p(b.calc(1)), 8, 3) + pn + "|");
  put("Deviation    = " + F(e, 8, 3) + "  % ||");
}

// Lists the reservoir and stage conditions held in the result record, then one comparison per
// block. Blocks with a code other than 8 or 9 are passed over, and no chart is drawn.
void separator_report(const exp_record& rec) {
  const compare_record_result& v = reported_record;
  put("Reservoir temperature = " + F(disp_t(rec.t), 12, 2) + X(2) + A(t_letter(), 3) + "|");
  put("Reservoir pressure    = " + F(disp_p(v.sep_p_res), 12, 2) + X(2) + A(p_name(), 5) + "||");
  put("Stage  Temp [" + A(t_letter(), 1) + "]  Pres [" + A(p_name(), 3) + "]|");
  for (int k = 1; k <= v.sep_rows; ++k) {
    put(X(2) + I(k, 1) + X(5) + F(disp_t(v.sep_t(k)), 6, 2) + X(5) + F(disp_p(v.sep_p(k)), 6, 2) +
        "|");
  }
  put("|");
  for (int n = 1; n <= v.n_blocks; ++n) {
    const compare_block& b = v.blocks(n);
    if (b.code == 8) {
      const double e = error_percent(b.meas(1), b.calc(1));
      put("Property : Oil FVF (Bo)  ||");
      put("  Experimental value = " + F(b.meas(1), 6, 3) + X(1) + A(bo_name(), 7) + "|");
      put("  Calculated value   = " + F(b.calc(1), 6, 3) + X(1) + A(bo_name(), 7) + "|");
      put("  Deviation          = " + F(e, 6, 2) + X(1) + A("   %   ", 7) + "||");
    } else if (b.code == 9) {
      // Rs is converted before its error is taken, whereas the Bo branch prints and compares the
      // stored values.
      const double m = rs_disp(b.meas(1)), c = rs_disp(b.calc(1));
      const double e = error_percent(m, c);
      put("Property : Solution GOR (Rs)||");
      put("  Experimental value = " + F(m, 7, 2) + X(1) + A(rs_name(), 7) + "|");
      put("  Calculated value   = " + F(c, 7, 2) + X(1) + A(rs_name(), 7) + "|");
      put("  Deviation          = " + F(e, 7, 2) + X(1) + A("   %   ", 7) + "||");
    }
  }
}

// A table without a chart: pressures are converted to the display unit, viscosities stay in cP.
void viscosity_report(const compare_block& b) {
  put("Property : Liquid viscosity [cp] ||");
  put("   P [" + A(p_name(), 3) + "]     Exp.    Calc.    Error(%)|");
  for (int i = 1; i <= b.rows; ++i) {
    const double e = error_percent(b.meas(i), b.calc(i));
    put(F(disp_p(b.x(i)), 9, 2) + X(3) + F(b.meas(i), 7, 3) + X(2) + F(b.calc(i), 7, 3) + X(4) +
        F(e, 6, 2) + "|");
  }
}

void saturation_pressure_block(const CompVec& z_oil, int& status) {
  put("--------------------|");
  put("Saturation pressure |");
  put("--------------------||");
  // This starting value would be the figure reported if compare_psat_value left p_calc untouched.
  double p_calc = 1000.0;
  // Writes into the run's own status, which a later record may replace.
  compare_psat_value(z_oil, res_specs.t_res, p_calc, status);
  const double e = error_percent(res_specs.psat_exp, p_calc);
  const std::string pn = A(p_name(), 5);
  put("Temperature  = " + F(disp_t(res_specs.t_res), 8, 3) + A(t_letter(), 3) + "|");
  put("Experimental = " + F(disp_p(res_specs.psat_exp), 8, 3) + pn + "|");
  put("Calculated   = " + F(disp_p(p_calc), 8, 3) + pn + "|");
  put("Deviation    = " + F(e, 8, 3) + "  % ||");
}

}  // namespace

// selection from 1 to exp_count compares that record alone; any other value compares them all. On
// return status is -1 without experiments or when the fluid grids cannot be read, and -2 for an
// empty composition; otherwise it is 0 or the last value set by the saturation pressure block or a
// record.
void compare_experiments(int selection, int& status) {
  chart_count = 0;
  if (exp_count == 0) {
    status = -1;
    return;
  }
  status = 0;
  main_widgets_record& mw = main_widgets;
  for (int k = 1; k <= kCompareCharts; ++k) {
    // A zero handle marks a free slot. Clearing all slots before the input checks below means that
    // a run stopped by them leaves no charts of the previous run on screen.
    if (mw.result_widgets(k) != 0) {
      GMERASEWIDGET(mw.result_widgets(k));
      mw.result_widgets(k) = 0;
      mw.result_frames(k) = 0;
    }
  }
  read_fluid_grids(true, status);
  if (status == -1) return;  // a cell that is no number has been named

  CompVec z_oil;
  double sum = 0.0;
  comparison_oil(z_oil, sum);
  // Catches an empty composition before any flash is tried. The scratch channel is not open yet,
  // so this return has nothing to close.
  if (sum < 1e-6) {
    set_message(" Please check your input composition ");
    status = -2;
    set_text_window(message_buffer, -2, static_cast<int>(message_buffer.size()));
    return;
  }

  // From here on, a return before the text is loaded has to close the channel itself, as the type
  // 5 branch does.
  open_scratch(kCompareChannel);
  put("Simulation of experimental data ||");
  // In a pore the flashes hold the liquid's pressure; the MMP takes no
  // capillary pressure and says so under its own header.
  if (const std::string pore = pore_header_line(PorePressures::liquid); !pore.empty())
    put(pore + "|");
  // With five records, selection 3 gives first = last = 3 and a count of 1, while 0 or 9 gives 1
  // to 5.
  const bool single = selection >= 1 && selection <= exp_count;
  const int first = single ? selection : 1;
  const int last = single ? selection : exp_count;
  const int count = last - first + 1;
  // It has to be a named object: it then lives until the function returns, by whichever path,
  // while a temporary would end with this statement.
  const work_progress_scope progress(
      "Simulating experiment 1 of " + std::to_string(count), count);
  // Only an exact 0 adds this block; another out-of-range selection runs all records without it.
  if (selection == 0 && res_specs.has_t_psat) saturation_pressure_block(z_oil, status);

  for (int a = first; a <= last; ++a) {
    const exp_record& rec = exp_records(a);
    // The first argument is the number of records already done, so it is 0 for the first one; the
    // text counts from 1.
    step_work_progress(a - first, "Simulating experiment " + std::to_string(a - first + 1) +
                                      " of " + std::to_string(count));
    // Must precede experiment_header, which uses the type as an index. The progress has already
    // advanced, so a skipped record still counts.
    if (rec.type < 1 || rec.type > kExpTypes) continue;
    experiment_header(a, rec);
    // Each block says which pressures it compares: the swelling block's
    // saturation points are the pore's, at the liquid's pressure.
    if (rec.type == 4 && capillary_switch) put(pore_header_line(PorePressures::liquid) + "|");
    if (rec.type == 5 && capillary_switch) put(pore_header_line(PorePressures::bulk) + "|");
    if (rec.type == 5) temperature_line(rec.t);
    // Fills the shared result that the reports below read, so it must run before the switch.
    compare_record_values(a, z_oil, reported_record);
    // Taken over only when the record set one, so that a failure reported earlier is not wiped out
    // by a record with nothing to say.
    if (reported_record.status_set) status = reported_record.status;
    switch (rec.type) {
      case 1:
      case 2:
      case 3:
        depletion_report(a, rec);
        break;
      case 4:
        swelling_report(a, rec);
        break;
      case 5:
        // Here the whole comparison ends: the text written so far is dropped with the channel, the
        // window shows message_buffer instead, and the remaining records are not run.
        if (reported_record.stops) {
          close_scratch(kCompareChannel);
          set_text_window(message_buffer, -2, static_cast<int>(trim_blanks(message_buffer).size()));
          status = reported_record.status;
          return;
        }
        // A record may yield no block, and blocks(1) must then not be reported.
        if (reported_record.n_blocks >= 1) mmp_report(reported_record.blocks(1));
        break;
      case 6:
        separator_report(rec);
        break;
      case 7:
        temperature_line(rec.t);
        if (reported_record.n_blocks >= 1) viscosity_report(reported_record.blocks(1));
        break;
      default:
        break;
    }
  }

  text_buffer.clear();
  int length = 0;
  load_scratch_text(kCompareChannel, length);
  // A negative length from the load is shown as an empty text.
  set_text_window(text_buffer, -2, std::max(length, 0));
}

}  // namespace varnok
