// A capillary envelope line that cannot be continued beyond a point,
// or leaves the pore boundary, ends there, and the envelope task says so in
// its report and on its chart, run as a user runs it: a sample project, the
// pore radius typed into its dialog, the mixture in the grids, "Process
// task".
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "core/app_settings.h"
#include "core/text_buffers.h"
#include "experiments/exp_store.h"
#include "platform/display_list.h"
#include "platform/gui_kit.h"
#include "project/project_sections.h"
#include "project/units.h"
#include "stores/command_codes.h"
#include "stores/main_widgets.h"
#include "stores/task_stores.h"
#include "tasks/envelope_chart.h"
#include "tasks/report_writer.h"
#include "tasks/task_runner.h"
#include "tests/chart_notes.h"
#include "tests/sampledb/pore_reference.h"
#include "tests/sampledb/sample_saturation.h"
#include "tests/sampledb/stability_reference.h"
#include "tests/sampledb/task_line.h"
#include "tests/script_items.h"
#include "tests/ui/sample_project.h"
#include "tests/ui/ui_fixture.h"
#include "thermo/eos_setup.h"
#include "thermo/fugacity.h"
#include "ui/composition_grids.h"
#include "ui/input_check.h"
#include "ui/mission.h"

namespace varnok {
namespace {

struct cap_row {
  double t = 0.0, p_liq = 0.0, p_vap = 0.0;  // K, atm
};

// The rows of the report's "Phase Envelope including Pc" table.
std::vector<cap_row> capillary_rows(const std::string& page) {
  std::vector<cap_row> rows;
  const std::size_t title = page.find("Phase Envelope including Pc");
  if (title == std::string::npos) return rows;
  const std::size_t head = page.find("Temp(", title);
  if (head == std::string::npos) return rows;
  std::istringstream in(page.substr(page.find('\n', head) + 1));
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream fields(line);
    cap_row r;
    if (!(fields >> r.t >> r.p_liq >> r.p_vap)) break;
    rows.push_back(r);
  }
  return rows;
}

// Distance in (ln T, ln P) from a point to the segment a-b.
double segment_distance(const cap_row& q, const cap_row& a, const cap_row& b) {
  const double ax = std::log(a.t / q.t), ay = std::log(a.p_liq / q.p_liq);
  const double dx = std::log(b.t / q.t) - ax, dy = std::log(b.p_liq / q.p_liq) - ay;
  const double len2 = dx * dx + dy * dy;
  const double s = len2 > 0.0 ? std::clamp(-(ax * dx + ay * dy) / len2, 0.0, 1.0) : 0.0;
  return std::hypot(ax + s * dx, ay + s * dy);
}

// The note the chart draws in red after " The line ends here:", its
// wrapped texts joined, blanks left out.
std::string drawn_note() {
  const std::vector<testing::drawn_end_note> notes = testing::drawn_end_notes();
  std::string note = notes.empty() ? std::string() : notes.front().text;
  std::erase(note, ' ');
  return note;
}

// Points of the chart's polylines in colour `colour` (7: the capillary
// line's liquid-pressure branch).
std::size_t drawn_points(int colour) {
  std::size_t n = 0;
  const DisplayList* list = display_list(main_widgets.tabs.graphics_frame_1);
  if (list == nullptr) return n;
  for (const Primitive& p : list->items)
    if (p.kind == Primitive::Kind::polyline && p.colour == colour) n += p.points.size();
  return n;
}

std::string without_blanks(std::string s) {
  std::erase(s, ' ');
  std::erase(s, '\n');
  std::erase(s, '|');
  return s;
}

// A line the envelope task drew: its points (for a pore line the pressure
// the feed stands at), labels and marks of the stretches where the feed
// splits on both sides of it.
struct drawn_line {
  int n = 0;
  std::vector<double> t, p;
  std::vector<std::string> label;
  std::vector<int> split;
};

class CapillaryEnvelopeEnd : public testing::UiTest {
 protected:
  // The envelope task run as a user runs it: sample `fluid` opened, gas
  // fraction f of its first swelling gas in the grids, the line kind
  // chosen, the pore radius typed in its dialog (none: "") and the steps of
  // "Process task" up to its report, the store kept to be read (finish()
  // releases it).
  void run_task(int fluid, double f, bool bubble, const std::string& radius) {
    ASSERT_NO_FATAL_FAILURE(testing::open_sample_project(fluid));
    nc_ = app_settings.ncomp;
    int gas = 0;
    testing::first_swelling_gas(gas, t_swell_);
    ASSERT_GT(gas, 0);
    z_ = mixed_normalised_ ? testing::normalised_mixture(gas, f) : testing::typed_mixture(gas, f);
    // The mixture is the feed whichever kind of feed the panel takes.
    for (int i = 1; i <= nc_; ++i)
      feed_tables.oil_compositions(i, feed_tables.sel_oil) =
          feed_tables.gas_compositions(i, feed_tables.sel_gas) = z_(i);
    int mode = 2;
    disp_fluid_grids(mode);
    app_settings.env_from_bubble = bubble;
    beta_ = bubble ? 0.0 : 1.0;
    r_ = 0.0;
    if (!radius.empty()) {
      estimate_parachors();
      testing::type_pore_radius(radius);
      ASSERT_EQ(pore_radius, std::stod(radius));
      ASSERT_TRUE(capillary_switch);
      r_ = pore_radius;
    } else {
      ASSERT_FALSE(capillary_switch);
    }
    for (int t = 1; t <= kTaskCount; ++t)
      GMSETTOGGLESWITCH(main_widgets.task_toggles(t), t == kTaskEnvelope);
    app_settings.task_index = kTaskEnvelope;
    script_set({});
    int status = 3;
    check_run_input(status);
    ASSERT_EQ(status, 0);
    allocate_task(kTaskEnvelope);
    process_task(status);
    ASSERT_EQ(status, 0) << message_buffer;
    write_task_report(status);
    z_ = testing::normalised(z_);
  }
  static void finish() { deallocate_task(kTaskEnvelope); }
  // The task run so, and the line it drew (at least 10 points).
  drawn_line run_and_draw(int fluid, double f, bool bubble, const std::string& radius) {
    drawn_line d;
    run_task(fluid, f, bubble, radius);
    if (HasFatalFailure()) return d;
    d = drawn();
    finish();
    EXPECT_GE(d.n, 10);
    return d;
  }
  static double atm(double shown) {
    double p = 0.0;
    p_from_disp(app_settings.p_unit, shown, p);
    return p;
  }
  static double kelvin(double shown) {
    double t = 0.0;
    temp_from_disp(app_settings.t_unit, shown, t);
    return t;
  }
  // The main line, or with a pore the capillary line at the feed's pressure.
  drawn_line drawn() const {
    const envelope_result_record& e = envelope_result;
    const int line = r_ > 0.0 ? envelope_quality_lines.n_quality_lines + 2 : 1;
    drawn_line d;
    d.n = e.env_npts(line);
    d.t.assign(d.n + 1, 0.0);
    d.p.assign(d.n + 1, 0.0);
    d.label.assign(d.n + 1, "");
    d.split.assign(d.n + 1, 0);
    for (int j = 1; j <= d.n; ++j) {
      // The report has put the store in the project's display units.
      d.t[j] = kelvin(e.env_t(j, line));
      d.label[j] = e.env_label(j, line);
      d.split[j] = e.env_split(j, line);
      d.p[j] = atm(e.env_p(j, line));
      if (r_ > 0.0) {
        // The K-values in the store are the capillary line's, traced last.
        CompVec k;
        for (int i = 1; i <= nc_; ++i) k(i) = e.env_comp(i, j);
        eos_setup(nc_, app_settings.eos_code, d.t[j]);
        d.p[j] = test::pore_feed_pressure(nc_, z_, beta_, d.t[j], d.p[j],
                                          atm(e.env_p(j, line + 1)), k, r_);
      }
    }
    return d;
  }
  // Whether the feed at (t, p) splits: the tangent-plane test, in the pore
  // with the phases' pressures 2 sigma / r apart.
  bool unstable(double t, double p) const {
    eos_setup(nc_, app_settings.eos_code, t);
    return r_ > 0.0 ? test::reference_pore_unstable(nc_, z_, t, p, r_)
                    : test::reference_stability(nc_, z_, t, p).unstable;
  }
  // Whether the feed at (t, p) splits in the pore next to itself, where the
  // cold start can miss it: where tm's Hessian at the feed in alpha =
  // 2 sqrt(W) (by central differences of ln f) has a negative eigenvalue,
  // substitution started a little along its eigenvector, which next to the
  // feed lowers tm faster than the capillary pressure raises it.
  bool splits_next_to_feed(double t, double p) const {
    eos_setup(nc_, app_settings.eos_code, t);
    const int nc = nc_;
    CompMat h;
    for (int j = 1; j <= nc; ++j) {
      CompVec up = z_, down = z_, lnf_up, lnf_down;
      const double step = 1e-5;
      if (!(z_(j) > 2.0 * step)) return false;
      up(j) += step;
      down(j) -= step;
      double rho = 0.0;
      test::pore_fugacities(nc, testing::normalised(up), t, p, lnf_up, rho);
      test::pore_fugacities(nc, testing::normalised(down), t, p, lnf_down, rho);
      for (int i = 1; i <= nc; ++i)
        h(i, j) = std::sqrt(z_(i) * z_(j)) * (lnf_up(i) - lnf_down(i)) / (2.0 * step) +
                  std::sqrt(z_(i) * z_(j));
    }
    // The lowest eigenvalue's vector by power iteration on c I - H.
    double c = 0.0;
    for (int i = 1; i <= nc; ++i) {
      double row = 0.0;
      for (int j = 1; j <= nc; ++j) row += std::fabs(0.5 * (h(i, j) + h(j, i)));
      c = std::max(c, row);
    }
    CompVec v;
    for (int i = 1; i <= nc; ++i) v(i) = 1.0 + 0.1 * i;
    double lambda = 0.0;
    for (int it = 0; it < 2000; ++it) {
      CompVec w;
      double norm = 0.0;
      for (int i = 1; i <= nc; ++i) {
        w(i) = c * v(i);
        for (int j = 1; j <= nc; ++j) w(i) -= 0.5 * (h(i, j) + h(j, i)) * v(j);
        norm += w(i) * w(i);
      }
      norm = std::sqrt(norm);
      for (int i = 1; i <= nc; ++i) v(i) = w(i) / norm;
      lambda = c - norm;
    }
    if (!(lambda < 0.0)) return false;
    for (const double eps : {1e-2, -1e-2, 3e-2, -3e-2}) {
      CompVec w;
      for (int i = 1; i <= nc; ++i) {
        const double alpha = std::max(std::sqrt(z_(i)) + 0.5 * eps * v(i), 0.0);
        w(i) = alpha * alpha;
      }
      w = testing::normalised(w);
      if (test::reference_pore_unstable(nc, z_, t, p, r_, &w, true, nullptr, nullptr, 200000))
        return true;
    }
    return false;
  }
  // The boundary at temperature t between p_a and p_b (the feed splits at
  // one and not at the other), by bisection in P.
  double boundary_pressure(double t, double p_a, double p_b) const {
    const bool at_a = unstable(t, p_a);
    EXPECT_NE(at_a, unstable(t, p_b))
        << "no boundary at " << t << " K between " << p_a << " and " << p_b << " atm";
    while (std::fabs(p_b - p_a) > 1e-5 * p_a) {
      const double mid = 0.5 * (p_a + p_b);
      (unstable(t, mid) == at_a ? p_a : p_b) = mid;
    }
    return 0.5 * (p_a + p_b);
  }
  // Distance in (ln T, ln P) from (t, p) to the stretches of d drawn as
  // boundary (segments between two points not marked).
  static double boundary_distance(const drawn_line& d, double t, double p) {
    double best = 1e300;
    for (int j = 1; j < d.n; ++j) {
      if (d.split[j] != 0 || d.split[j + 1] != 0) continue;
      const double ax = std::log(d.t[j] / t), ay = std::log(d.p[j] / p);
      const double dx = std::log(d.t[j + 1] / t) - ax, dy = std::log(d.p[j + 1] / p) - ay;
      const double l2 = dx * dx + dy * dy;
      const double w = l2 > 0.0 ? std::clamp(-(ax * dx + ay * dy) / l2, 0.0, 1.0) : 0.0;
      best = std::min(best, std::hypot(ax + w * dx, ay + w * dy));
    }
    return best;
  }
  // On how many sides of point j the feed splits, 1e-3 across the chord
  // through its neighbours in (ln T, ln P) (-1 where there is no chord);
  // near: in the pore, also where it splits next to the feed.
  int unstable_sides(const drawn_line& d, int j, bool near = false) const {
    const int a = std::max(j - 1, 1), b = std::min(j + 1, d.n);
    double dt = std::log(d.t[b] / d.t[a]), dp = std::log(d.p[b] / d.p[a]);
    const double len = std::hypot(dt, dp);
    if (!(len > 0.0)) return -1;
    dt /= len;
    dp /= len;
    int sides = 0;
    for (const double side : {1.0, -1.0}) {
      const double t = d.t[j] * std::exp(-side * 1e-3 * dp);
      const double p = d.p[j] * std::exp(side * 1e-3 * dt);
      sides += unstable(t, p) || (near && r_ > 0.0 && splits_next_to_feed(t, p));
    }
    return sides;
  }
  // Point j drawn as boundary although the feed splits on both sides of it.
  bool splits_on_both_sides(const drawn_line& d, int j, bool near = false) const {
    return unstable_sides(d, j, near) == 2;
  }

  int nc_ = 0;
  double t_swell_ = 0.0, beta_ = 1.0, r_ = 0.0;
  CompVec z_;
  // The feed mixed from oil and gas each normalised first (else each
  // component's share divided by its column's sum in one expression).
  bool mixed_normalised_ = false;
};

// Sample 12 with 40 % of its swelling gas, dew line in a 100 nm pore, ends
// where a phase would leave its stable root; the line of sample 13's
// swelling gas alone, a single component whose plain line has one point,
// ends next to its critical point, where no point beyond converges: its
// chart showed nothing, neither the capillary line nor its note.
TEST_F(CapillaryEnvelopeEnd, LineThatEndsShortEndsWithItsReason) {
  struct line_case {
    int fluid;
    double f;
    bool bubble;
    const char* radius;  // as typed in the dialog, m
    int end_short;       // the reason's code
    const char* reason;
  };
  const line_case cases[] = {
      {12, 0.40, false, "1e-7", 4,
       "beyond it a phase would lie on a root of the equation of state that is not its stable "
       "one"},
      {13, 1.00, false, "1e-7", 1,
       "no point beyond it converges to equal fugacities, with the step shortened or another "
       "variable held"}};
  open_window();
  for (const line_case& lc : cases) {
    SCOPED_TRACE(::testing::Message() << "fluid " << lc.fluid << ", gas fraction " << lc.f
                                      << (lc.bubble ? ", bubble" : ", dew") << " line, r "
                                      << lc.radius);
    ASSERT_NO_FATAL_FAILURE(testing::open_sample_project(lc.fluid));
    const int nc = app_settings.ncomp;
    int gas = 0;
    for (int e = 1; e <= exp_count && gas == 0; ++e)
      if (exp_records(e).type == 4) gas = exp_records(e).gas;
    ASSERT_GT(gas, 0);
    const CompVec z = testing::typed_mixture(gas, lc.f);
    // The mixture is the feed whichever kind of feed the panel takes.
    for (int i = 1; i <= nc; ++i)
      feed_tables.oil_compositions(i, feed_tables.sel_oil) =
          feed_tables.gas_compositions(i, feed_tables.sel_gas) = z(i);
    int mode = 2;
    disp_fluid_grids(mode);
    app_settings.env_from_bubble = lc.bubble;

    testing::type_pore_radius(lc.radius);
    ASSERT_EQ(pore_radius, std::stod(lc.radius));
    ASSERT_TRUE(capillary_switch);
    for (int t = 1; t <= kTaskCount; ++t)
      GMSETTOGGLESWITCH(main_widgets.task_toggles(t), t == kTaskEnvelope);
    script_set({});
    run_command(kCmdProcessTask);

    const std::string shown = page();
    const std::vector<cap_row> rows = capillary_rows(shown);
    ASSERT_GE(rows.size(), 10u) << shown.substr(0, 3000);
    const cap_row& last = rows.back();
    if (lc.end_short == 5) {
      // The line did run back: its last point lies on the stretch it traced
      // before it turned.
      double back = 1e300;
      for (std::size_t j = 0; j + 5 < rows.size(); ++j)
        back = std::min(back, segment_distance(last, rows[j], rows[j + 1]));
      EXPECT_LT(back, 0.01) << "last point " << last.t << " K, " << last.p_liq << " atm";
    }

    const std::size_t at = shown.find(" The capillary envelope line ends at ");
    ASSERT_NE(at, std::string::npos) << shown.substr(shown.find("Phase Envelope including Pc"));
    EXPECT_NE(without_blanks(shown.substr(at, 400)).find(without_blanks(lc.reason)),
              std::string::npos)
        << shown.substr(at, 400);
    EXPECT_EQ(envelope_result.env_cap_end_short, lc.end_short);
    EXPECT_NEAR(envelope_result.env_cap_end_t, last.t, 1e-3);
    EXPECT_NE(drawn_note().find(without_blanks(lc.reason)), std::string::npos) << drawn_note();
    EXPECT_GE(drawn_points(7), rows.size());
    // The log entry's chart, drawn again from the report's text, marks it too.
    graphics_clear_frame(main_widgets.tabs.graphics_frame_1);
    envelope_result.env_cap_end_short = 0;
    envelope_result.env_cap_end_t = 0.0;
    replay_envelope_log(1);
    EXPECT_EQ(envelope_result.env_cap_end_short, lc.end_short);
    EXPECT_NEAR(envelope_result.env_cap_end_t, last.t, 0.01);
    EXPECT_NE(drawn_note().find(without_blanks(lc.reason)), std::string::npos) << drawn_note();
    EXPECT_GE(drawn_points(7), rows.size());

    // The first run came right after the project was opened, before any
    // task; run again with the switch as that task left it, nothing typed.
    graphics_clear_frame(main_widgets.tabs.graphics_frame_1);
    script_set({});
    run_command(kCmdProcessTask);
    ASSERT_TRUE(capillary_switch);
    EXPECT_EQ(envelope_result.env_cap_end_short, lc.end_short);
    EXPECT_NEAR(envelope_result.env_cap_end_t, last.t, 1e-3);
    EXPECT_NE(drawn_note().find(without_blanks(lc.reason)), std::string::npos) << drawn_note();
  }
}

// Lines that ran into a stretch where the feed splits on both sides of
// them (a three-phase pocket, a second liquid's region) were cut back there
// and the boundary beyond was lost: they are traced on, and reach boundary
// points the reference finds past that place (the tangent-plane test; in
// the pore its criterion with the phases 2 sigma / r apart), bubble and
// dew side, in the bulk and in pores of 100 nm and 10 nm. So does a line
// that turned back where its steepest variable passed its extreme inside a
// step (5/0.45 dew at 100 nm, which ended at 301.4 K / 306.8 atm): the
// boundary goes on down to 234 K and up again to 1000 atm.
TEST_F(CapillaryEnvelopeEnd, LinesGoOnWhereTheBoundaryGoesOn) {
  const struct {
    int fluid;
    double f;
    bool bubble;
    const char* radius;
    double t, p_a, p_b;  // K; atm, a bracket of the boundary at t
  } cases[] = {
      {5, 0.40, false, "", 190.0, 200.0, 260.0},      {10, 0.90, false, "", 200.0, 40.0, 80.0},
      {10, 0.90, false, "1e-7", 260.0, 150.0, 160.0}, {12, 0.30, true, "1e-7", 180.0, 10.0, 40.0},
      {10, 0.90, false, "1e-8", 250.0, 120.0, 150.0}, {5, 0.45, false, "1e-7", 270.0, 255.0, 275.0},
      {5, 0.45, false, "1e-7", 180.0, 440.0, 490.0},
  };
  open_window();
  for (const auto& lc : cases) {
    SCOPED_TRACE(::testing::Message()
                 << "fluid " << lc.fluid << ", gas fraction " << lc.f
                 << (lc.bubble ? ", bubble" : ", dew") << " line, r '" << lc.radius << "'");
    drawn_line d;
    ASSERT_NO_FATAL_FAILURE(d = run_and_draw(lc.fluid, lc.f, lc.bubble, lc.radius));
    const double p_ref = boundary_pressure(lc.t, lc.p_a, lc.p_b);
    EXPECT_LT(boundary_distance(d, lc.t, p_ref), 0.01)
        << "boundary at " << lc.t << " K, " << p_ref << " atm; line ends at " << d.t[d.n] << " K, "
        << d.p[d.n] << " atm";
  }
}

// Sample 12 with 40 % of its swelling gas in a 10 nm pore: where the
// incipient phase, liquid-like in the vapour's role, comes to leave its
// stable root, both lines ended at the last point before the step that
// passed there (the bubble line at 194.26 K / 20.0 atm, the dew line at
// 186.73 K / 1.865 atm), and the boundary up to that passage was lost. It
// is drawn: the bubble line's edge at 193.8 and 193.7 K (the criterion,
// bisected in P), the dew line's saturation points at 186.70 to 186.68 K
// (the feed unstable in the pore 0.1 % below each, stable 0.1 % above, by
// the criterion from the point's incipient phase). Past the three-phase
// point of 12/0.40 to 12/0.55 (about 198 K) the boundary is another
// phase's, which the bubble line does not reach: the dew line, the task's
// default, draws it (some 71 atm at 206.7 K for 0.40, 89 atm for 0.45), in
// the bulk and in the pore.
TEST_F(CapillaryEnvelopeEnd, LinesGoOnToWhereTheirIncipientPhaseLeavesItsStableRoot) {
  open_window();
  {
    SCOPED_TRACE("bubble line, r 1e-8");
    drawn_line d;
    ASSERT_NO_FATAL_FAILURE(d = run_and_draw(12, 0.40, true, "1e-8"));
    for (const double t : {193.8, 193.7}) {
      const double p_ref = boundary_pressure(t, 17.0, 20.0);
      EXPECT_LT(boundary_distance(d, t, p_ref), 5e-3)
          << "boundary at " << t << " K, " << p_ref << " atm; line ends at " << d.t[d.n] << " K, "
          << d.p[d.n] << " atm";
    }
  }
  {
    SCOPED_TRACE("dew line, r 1e-8");
    drawn_line d;
    ASSERT_NO_FATAL_FAILURE(d = run_and_draw(12, 0.40, false, "1e-8"));
    for (const double t : {186.70, 186.69, 186.68}) {
      const test::sat_out o = test::program_saturation(z_, t);
      ASSERT_EQ(o.status, 0) << t << " K";
      eos_setup(nc_, app_settings.eos_code, t);
      const CompVec& w = o.kind == 1 ? o.x : o.y;
      EXPECT_TRUE(test::reference_pore_unstable(nc_, z_, t, o.p_sat * (1.0 - 1e-3), r_, &w))
          << t << " K, below " << o.p_sat << " atm";
      EXPECT_FALSE(test::reference_pore_unstable(nc_, z_, t, o.p_sat * (1.0 + 1e-3), r_, &w))
          << t << " K, above " << o.p_sat << " atm";
      EXPECT_LT(boundary_distance(d, t, o.p_sat), 5e-3)
          << "saturation point " << t << " K, " << o.p_sat << " atm; line ends at " << d.t[d.n]
          << " K, " << d.p[d.n] << " atm";
    }
  }
  const struct {
    double f;
    const char* radius;
  } past[] = {{0.40, ""},     {0.40, "1e-7"}, {0.40, "1e-8"}, {0.45, ""}, {0.45, "1e-7"},
              {0.45, "1e-8"}, {0.50, ""},     {0.50, "1e-7"}, {0.55, ""}, {0.55, "1e-8"}};
  for (const auto& lc : past) {
    SCOPED_TRACE(::testing::Message()
                 << "dew line, gas fraction " << lc.f << ", r '" << lc.radius << "'");
    drawn_line d;
    ASSERT_NO_FATAL_FAILURE(d = run_and_draw(12, lc.f, false, lc.radius));
    for (const double t : {202.0, 206.7}) {
      const double p_ref = boundary_pressure(t, 45.0, 300.0);
      EXPECT_LT(boundary_distance(d, t, p_ref), 5e-3)
          << "boundary at " << t << " K, " << p_ref << " atm";
    }
  }
}

// Lines that ran on where the feed splits on both sides of them and drew
// that stretch as boundary, some with labels of turns there: every point
// drawn as boundary (and every labelled point) has the feed split on one
// side of it at most, and every point marked has it split on both (nothing
// real is hidden). So did the loop of a swallowtail, the line folding back
// at a minimum of P and T (10/0.90 and 10/0.95 bubble-start, about 228-232
// K / 73-83 atm, labelled PMAX, TMAX, PMIN and TMIN, CRIT for 0.95), and
// pore bubble lines of oils that start at their lower bound where the feed
// splits into two liquids on both sides (13 at 100 nm, 143-253 K; 4 at 10
// nm), as their plain lines mark it.
TEST_F(CapillaryEnvelopeEnd, PointsWhereTheFeedSplitsOnBothSidesAreMarked) {
  const struct {
    int fluid;
    double f;
    bool bubble;
    const char* radius;
  } cases[] = {
      {4, 0.10, true, ""},       {13, 0.40, false, "1e-7"}, {12, 0.80, false, "1e-7"},
      {13, 0.40, false, "1e-8"}, {10, 0.90, true, ""},      {10, 0.95, true, ""},
      {13, 0.00, true, "1e-7"},  {4, 0.00, true, "1e-8"},
      // A plain line in a stretch from its cold start pressure, or to it,
      // without a turn.
      {6, 0.50, true, ""},       {12, 0.10, false, ""},
      // Two stretches with boundary between them (a cold start, then a
      // second liquid's region): the boundary between was marked with them.
      {6, 0.55, true, "1e-7"},
      // Pore lines that pass a second liquid's region next to the three-
      // phase pocket (12/0.35 about 205-208 K / 50-56 atm, 12/0.40 bubble
      // 199-203 K): on the stable side of the incipient vapour the feed
      // splits to a phase between it and the vapour, and the pore test's
      // trials all ran to the vapour, which its capillary pressure holds
      // stable. The same mixtures at 10 nm.
      {12, 0.35, true, "1e-7"},  {12, 0.35, false, "1e-7"}, {12, 0.40, true, "1e-7"},
      {12, 0.40, true, "1e-8"}, {12, 0.35, true, ""}, {12, 0.40, true, ""},
      // Pore lines through a stretch without a turn, where the feed itself
      // is not a local minimum of tm (10 nm: the bubble-start line's points
      // about 5-38, the dew-start line's 59-91).
      {6, 0.50, true, "1e-8"},  {6, 0.50, false, "1e-8"},
  };
  open_window();
  for (const auto& lc : cases) {
    SCOPED_TRACE(::testing::Message()
                 << "fluid " << lc.fluid << ", gas fraction " << lc.f
                 << (lc.bubble ? ", bubble" : ", dew") << " line, r '" << lc.radius << "'");
    drawn_line d;
    ASSERT_NO_FATAL_FAILURE(d = run_and_draw(lc.fluid, lc.f, lc.bubble, lc.radius));
    int wrong = 0, hidden = 0, marked = 0;
    for (int j = 1; j <= d.n; ++j) {
      const bool both = splits_on_both_sides(d, j);
      if (d.split[j] != 0) {
        ++marked;
        EXPECT_EQ(d.label[j], "") << "point " << j;
        // The first and last point of a stretch lie at its edge, where the
        // verdict 1e-3 to either side may go either way. A split next to
        // the feed, which the reference's cold start can miss, counts.
        const bool edge = j == 1 || j == d.n || d.split[j - 1] == 0 || d.split[j + 1] == 0;
        if (!both && !edge && !splits_on_both_sides(d, j, true) && ++hidden <= 3)
          ADD_FAILURE() << "point " << j << " at " << d.t[j] << " K, " << d.p[j]
                        << " atm is marked; the feed is stable on one side";
        continue;
      }
      if (both && ++wrong <= 3)
        ADD_FAILURE() << "point " << j << " (" << d.label[j] << ") at " << d.t[j] << " K, "
                      << d.p[j] << " atm is drawn as boundary; the feed splits on both sides";
    }
    EXPECT_EQ(wrong, 0) << marked << " points marked of " << d.n;
    EXPECT_EQ(hidden, 0) << marked << " points marked of " << d.n;
    EXPECT_GT(marked, 0);
  }
}

// Sample 9 with half its swelling gas: the dew line in a pore stored a last
// point above its upper bound (some 1180 to 1290 atm); it ends solved at
// 1000 atm as the plain line does, at every pore radius (0.1 m the largest
// the task takes as a pore). Dew lines of samples 5 and 8 rich in their
// gases ended on a point the corrector had carried past the bound from a
// prediction inside it, up to 0.12 atm above (5/0.95 at 10 nm).
TEST_F(CapillaryEnvelopeEnd, PoreLineEndsAtItsUpperBound) {
  const struct {
    int fluid;
    double f;
    const char* radius;
  } cases[] = {{9, 0.50, "0.1"},  {9, 0.50, "1e-7"}, {9, 0.50, "1e-8"}, {5, 0.95, "1e-8"},
               {5, 0.90, "1e-7"}, {5, 0.80, "1e-8"}, {8, 0.95, "1e-8"}};
  open_window();
  for (const auto& lc : cases) {
    SCOPED_TRACE(::testing::Message()
                 << "fluid " << lc.fluid << ", gas fraction " << lc.f << ", r " << lc.radius);
    ASSERT_NO_FATAL_FAILURE(run_task(lc.fluid, lc.f, false, lc.radius));
    ASSERT_EQ(app_settings.env_p_max, 1000.0);
    const envelope_result_record& e = envelope_result;
    const int line = envelope_quality_lines.n_quality_lines + 2;
    const int n = e.env_npts(line);
    // The store holds pressures in the project's unit.
    const double bound = disp_p(1000.0);
    double top = 0.0, last = 0.0, plain_top = 0.0;
    for (int j = 1; j <= e.env_npts(1); ++j) plain_top = std::max(plain_top, e.env_p(j, 1));
    for (int j = 1; j <= n; ++j) {
      last = std::max(e.env_p(j, line), e.env_p(j, line + 1));
      top = std::max(top, last);
    }
    const int end_short = e.env_cap_end_short;
    const drawn_line d = drawn();
    finish();
    ASSERT_GE(n, 10);
    EXPECT_EQ(end_short, 0);
    EXPECT_NEAR(plain_top / bound, 1.0, 1e-9);
    EXPECT_LE(top, bound * (1.0 + 1e-9)) << top - bound << " above the bound";
    EXPECT_NEAR(last / bound, 1.0, 1e-6);
    // The point solved on the bound is one of the pore boundary's: the line
    // lost nothing between its last step and the bound.
    EXPECT_EQ(unstable_sides(d, d.n), 1) << "last point " << d.t[d.n] << " K, " << d.p[d.n] << " atm";
  }
}

// Where a single component's liquid and vapour coexist in the pore: the
// liquid (on the liquid root) at p_l, the vapour (on the vapour root) at
// p_v = p_l + 2 sigma / r, with equal fugacities; component c, temperature
// t. Bisection in p_v over [lo, hi], p_l from Newton on the fugacity. False
// where the roots are not apart.
bool pure_pore_point(int nc, const CompVec& z, int c, double t, double r, double lo, double hi,
                     double& p_l, double& p_v) {
  eos_setup(nc, app_settings.eos_code, t);
  const auto lnf = [&](double p, int sel, double& zf, double& rho) {
    CompVec lnphi, dt, dp, aux, l;
    static CompMat dn;
    int flag = 0;
    fugacity_dispatch(nc, 1, sel, flag, t, p, zf, z.head(nc), lnphi, dt, dp, dn, aux);
    test::pore_fugacities(nc, z, t, p, l, rho, sel);
    return std::log(p) + lnphi(c);
  };
  bool apart = true;
  // Capillary misfit at p_v: above 0 where p_v lies below the pore's point.
  const auto misfit = [&](double pv) {
    apart = true;
    double zv = 0.0, zl = 0.0, rho_v = 0.0, rho_l = 0.0;
    const double fv = lnf(pv, -1, zv, rho_v);
    double pl = pv;
    for (int it = 0; it < 50; ++it) {
      const double step = (lnf(pl, 1, zl, rho_l) - fv) * pl / zl;
      pl -= step;
      if (std::fabs(step) < 1e-14 * pl) break;
    }
    lnf(pl, 1, zl, rho_l);
    apart = std::fabs(zl - zv) > 1e-4;
    p_l = pl;
    return pv - pl - test::pore_capillary_atm(nc, z, rho_l, z, rho_v, r);
  };
  if (!(misfit(lo) > 0.0) || !(misfit(hi) < 0.0)) return false;
  while (hi - lo > 1e-12 * hi) {
    const double mid = 0.5 * (lo + hi);
    (misfit(mid) > 0.0 ? lo : hi) = mid;
  }
  p_v = 0.5 * (lo + hi);
  misfit(p_v);
  return apart;
}

// Sample 13's swelling gas alone, a single component, in a pore: the line
// ended for the stable-root reason (at 210.4 K at 0.1 m, 303.62 K at
// 100 nm, 304.09 K at 10 nm), where the liquid, held in the pore just below
// its vapour's pressure, stands on the root that is not its stable one in
// bulk by less than that pressure difference's work. The pore's own
// coexistence, solved here, goes on up to next to the critical point
// (304.2 K): the line reaches it.
TEST_F(CapillaryEnvelopeEnd, SingleComponentsPoreLineGoesOnToItsCriticalPoint) {
  const struct {
    const char* radius;
    double t, lo, hi;  // K; atm, a bracket of the vapour's pressure
  } cases[] = {{"0.1", 250.0, 17.0, 18.5},        {"0.1", 300.0, 66.0, 66.49},
               {"0.1", 303.9, 72.42, 72.4276},    {"1e-7", 303.8, 72.26, 72.2704},
               {"1e-7", 304.05, 72.655, 72.6634}, {"1e-8", 304.1, 72.740, 72.7422}};
  open_window();
  for (const auto& lc : cases) {
    SCOPED_TRACE(::testing::Message() << "r " << lc.radius << ", " << lc.t << " K");
    ASSERT_NO_FATAL_FAILURE(run_task(13, 1.00, true, lc.radius));
    const envelope_result_record& e = envelope_result;
    const int line = envelope_quality_lines.n_quality_lines + 2;
    // The drawn line's liquid pressures.
    test::task_line d;
    d.n = e.env_npts(line);
    for (int j = 1; j <= d.n; ++j) {
      d.t(j) = kelvin(e.env_t(j, line));
      d.p(j) = atm(e.env_p(j, line));
    }
    finish();
    int c = 0;
    for (int i = 1; i <= nc_; ++i)
      if (z_(i) > 0.5) c = i;
    ASSERT_GT(c, 0);
    ASSERT_GE(d.n, 10);
    double p_l = 0.0, p_v = 0.0;
    ASSERT_TRUE(pure_pore_point(nc_, z_, c, lc.t, r_, lc.lo, lc.hi, p_l, p_v));
    EXPECT_GT(p_v - p_l, 0.0);
    EXPECT_LT(test::distance_to_line(d, lc.t, p_l), 1e-4)
        << "pore point " << p_l << " / " << p_v << " atm; line ends at " << d.t(d.n) << " K, "
        << d.p(d.n) << " atm";
  }
}

// The chart's end notes, each its texts joined, in drawing order.
std::vector<std::string> drawn_notes() {
  std::vector<std::string> notes;
  for (const testing::drawn_end_note& n : testing::drawn_end_notes()) notes.push_back(n.text);
  return notes;
}

// The marks the chart draws where lines end short (a red stroke of one
// point).
std::size_t drawn_end_marks() {
  std::size_t n = 0;
  const DisplayList* list = display_list(main_widgets.tabs.graphics_frame_1);
  if (list == nullptr) return n;
  for (const Primitive& p : list->items)
    if (p.kind == Primitive::Kind::polyline && p.colour == 2 && p.points.size() == 2 &&
        p.points[0].x == p.points[1].x && p.points[0].y == p.points[1].y)
      ++n;
  return n;
}

// Sample 12 with 40 % of its swelling gas in a 100 nm pore: the plain dew
// line and the capillary line both end where a phase would leave its
// stable root, 0.05 K and 0.17 atm apart. Both were given the same note,
// drawn a fraction of a pixel over each other. Each line keeps its mark;
// the one note serves both, live and replayed from the report.
TEST_F(CapillaryEnvelopeEnd, LinesEndingNextToEachOtherShareTheirNote) {
  open_window();
  ASSERT_NO_FATAL_FAILURE(run_task(12, 0.40, false, "1e-7"));
  const envelope_result_record& e = envelope_result;
  ASSERT_EQ(e.env_end_short, 4);
  ASSERT_EQ(e.env_cap_end_short, 4);
  ASSERT_LT(std::fabs(e.env_end_t - e.env_cap_end_t), 0.1);
  const std::string note =
      " The line ends here: beyond it a phase would lie on a root of the equation of state that "
      "is not its stable one";
  const auto expect_one_note = [&](const std::string& what) {
    EXPECT_EQ(drawn_notes(), std::vector<std::string>{note}) << what;
    EXPECT_EQ(drawn_end_marks(), 2u) << what;
  };
  expect_one_note("run");
  // VARNOK_CHART_COPY names a file to keep the picture in, for a look by eye.
  if (const char* keep = std::getenv("VARNOK_CHART_COPY")) {
    EXPECT_EQ(save_frame_png(main_widgets.tabs.graphics_frame_1, keep), 0);
  }
  graphics_clear_frame(main_widgets.tabs.graphics_frame_1);
  replay_envelope_log(1);
  expect_one_note("replayed");
  finish();
}

// How far point (t, p_liq, p_vap, K) of a pore line misses the pore's
// equations with the lighter phase (by mass density at its own pressure) at
// the higher pressure, p_vap: equal fugacities and p_vap - p_liq = 2 sigma / r.
// The phase at p_liq is on its liquid root, the one at p_vap on its vapour
// root or its root of lowest Gibbs energy; HUGE_VAL where no such roles
// hold the lighter phase above.
double lighter_above_miss(int nc, const CompVec& z, double beta, double t, double p_liq,
                          double p_vap, const CompVec& k, double r) {
  CompVec x, y;
  double sx = 0.0, sy = 0.0;
  test::phases_from_k(nc, z, beta, k, x, y, sx, sy);
  for (int i = 1; i <= nc; ++i) {
    x(i) /= sx;
    y(i) /= sy;
  }
  double best = HUGE_VAL;
  for (const bool x_below : {true, false}) {
    const CompVec& below = x_below ? x : y;
    const CompVec& above = x_below ? y : x;
    double m_below = 0.0, m_above = 0.0;
    for (int i = 1; i <= nc; ++i) {
      m_below += below(i) * fluid.mw(i);
      m_above += above(i) * fluid.mw(i);
    }
    for (const int sel : {-1, 0}) {
      CompVec lnf_b, lnf_a;
      double rho_b = 0.0, rho_a = 0.0;
      test::pore_fugacities(nc, below, t, p_liq, lnf_b, rho_b, 1);
      test::pore_fugacities(nc, above, t, p_vap, lnf_a, rho_a, sel);
      if (rho_a * m_above > rho_b * m_below * (1.0 + 1e-9)) continue;
      double miss = std::max(std::fabs(sx - 1.0), std::fabs(sy - 1.0));
      for (int i = 1; i <= nc; ++i) miss = std::max(miss, std::fabs(lnf_a(i) - lnf_b(i)));
      const double pcap = test::pore_capillary_atm(nc, below, rho_b, above, rho_a, r);
      best = std::min(best, std::max(miss, std::fabs(p_vap - p_liq - pcap) / p_vap));
    }
  }
  return best;
}

// Sample 10 with 95 % of its first swelling gas, the task's default dew
// line. At 100 nm it passes a near-trivial pinch at 223.88 K / 50.14 atm
// (the incipient phase the feed itself), past which the incipient phase is
// the lighter. With the feed mixed from oil and gas each normalised first,
// 0.05 x 19 of gas, the line kept the phases' roles there: it drew 233.7 to
// 179.8 K as boundary with the lighter phase 2 sigma / r below the denser,
// where the feed is stable on both sides, and ended without convergence at
// 179.8 K; so did typed feeds of 0.94983, 0.94991 and 0.94999. Others a
// bit apart missed the crossing there, where the cubic predictor throws T
// kelvins off, and crawled over points next to the trivial solution: 0.9496
// ended for want of progress at 225.2 K. Each point drawn holds the pore's
// equations with the lighter phase above; no point drawn as boundary has
// the feed stable on both sides (the criterion from
// every start; next to the critical state, |ln K| below 0.1, rounding
// decides); and the lines of these feeds agree with the typed 0.95 line, at
// 100 nm, 10 nm and in bulk.
TEST_F(CapillaryEnvelopeEnd, PoreLineKeepsTheLighterPhaseAboveThroughANearTrivialPinch) {
  const struct {
    double f;
    bool normalised;
  } feeds[] = {{0.95, false},    {0.05 * 19, true}, {0.94983, false},
               {0.94991, false}, {0.94999, false},  {0.9496, false},
               {0.94953, false}, {0.95001, true},   {0.95, true}};
  open_window();
  for (const char* radius : {"1e-7", "1e-8", ""}) {
    drawn_line first;
    int first_end = 0;
    for (const auto& feed : feeds) {
      SCOPED_TRACE(::testing::Message()
                   << "gas fraction " << feed.f << (feed.normalised ? " (normalised)" : "")
                   << ", r '" << radius << "'");
      mixed_normalised_ = feed.normalised;
      ASSERT_NO_FATAL_FAILURE(run_task(10, feed.f, false, radius));
      const envelope_result_record& e = envelope_result;
      const int line = r_ > 0.0 ? envelope_quality_lines.n_quality_lines + 2 : 1;
      const int n = e.env_npts(line);
      int off = 0;
      for (int j = 1; j <= n && r_ > 0.0; ++j) {
        const double t = kelvin(e.env_t(j, line));
        const double p_liq = atm(e.env_p(j, line)), p_vap = atm(e.env_p(j, line + 1));
        CompVec k;
        for (int i = 1; i <= nc_; ++i) k(i) = e.env_comp(i, j);
        eos_setup(nc_, app_settings.eos_code, t);
        const double miss = lighter_above_miss(nc_, z_, beta_, t, p_liq, p_vap, k, r_);
        if (!(miss <= 1e-8) && ++off <= 3)
          ADD_FAILURE() << "point " << j << " at " << t << " K, " << p_liq << " / " << p_vap
                        << " atm misses the pore's equations, the lighter phase above, by " << miss;
      }
      EXPECT_EQ(off, 0);
      const int end = r_ > 0.0 ? e.env_cap_end_short : e.env_end_short;
      const drawn_line d = drawn();
      std::vector<double> lnk(d.n + 1, 0.0), p_low(d.n + 1, 0.0);
      for (int j = 1; j <= d.n; ++j) {
        for (int i = 1; i <= nc_; ++i)
          lnk[j] = std::max(lnk[j], std::fabs(std::log(e.env_comp(i, j))));
        p_low[j] = r_ > 0.0 ? std::min(atm(e.env_p(j, line)), atm(e.env_p(j, line + 1))) : d.p[j];
      }
      finish();
      ASSERT_GE(d.n, 10);
      EXPECT_EQ(end, 0) << "line ends short at " << d.t[d.n] << " K, " << d.p[d.n] << " atm";
      int stable = 0;
      for (int j = 1; j <= d.n; ++j) {
        // The criterion's trial stands 2 sigma / r below a vapour-like feed:
        // where that falls below the line's lower bound it proves nothing.
        if (d.split[j] != 0 || (r_ > 0.0 && (lnk[j] < 0.1 || p_low[j] < 3.0))) continue;
        if (unstable_sides(d, j) == 0 && unstable_sides(d, j, true) == 0 && ++stable <= 3)
          ADD_FAILURE() << "point " << j << " at " << d.t[j] << " K, " << d.p[j]
                        << " atm is drawn as boundary; the feed is stable on both sides";
      }
      EXPECT_EQ(stable, 0);
      if (first.n == 0) {
        first = d;
        first_end = end;
        continue;
      }
      // The same line: the same end, every point drawn as boundary on the
      // first feed's line (to its chords' bend over the tracer's long
      // steps) and the ends at one temperature (on the lower bound one
      // phase's pressure or the other's, by the step before).
      EXPECT_EQ(end, first_end);
      int apart = 0;
      for (int j = 1; j < d.n; ++j) {
        if (d.split[j] != 0) continue;
        double off_line = 1e300;
        for (int m = 1; m < first.n; ++m) {
          const double ax = std::log(first.t[m] / d.t[j]), ay = std::log(first.p[m] / d.p[j]);
          const double dx = std::log(first.t[m + 1] / d.t[j]) - ax;
          const double dy = std::log(first.p[m + 1] / d.p[j]) - ay;
          const double l2 = dx * dx + dy * dy;
          const double w = l2 > 0.0 ? std::clamp(-(ax * dx + ay * dy) / l2, 0.0, 1.0) : 0.0;
          off_line = std::min(off_line, std::hypot(ax + w * dx, ay + w * dy));
        }
        if (!(off_line < 5e-3) && ++apart <= 3)
          ADD_FAILURE() << "point " << j << " at " << d.t[j] << " K, " << d.p[j] << " atm lies "
                        << off_line << " off the first feed's line";
      }
      EXPECT_EQ(apart, 0);
      EXPECT_LT(std::fabs(std::log(d.t[d.n] / first.t[first.n])), 1e-2)
          << "ends at " << d.t[d.n] << " K, the first feed's line at " << first.t[first.n] << " K";
    }
  }
  mixed_normalised_ = false;
}

// Dew lines of gas-rich mixtures of samples 3 and 6 pass their critical
// point, every ln K reversed, within a step with T or a pressure held
// (sample 6 with 95 % of its gas between 162.6 K / 340.6 atm and 135.0 K /
// 372.8 atm at 100 nm): the roles stayed, and from there up to 1000 atm the
// denser phase stood 2 sigma / r above the lighter. Every point holds the
// pore's equations with the lighter phase above.
TEST_F(CapillaryEnvelopeEnd, PoreLinePassingItsCriticalPointWithinAStepExchangesTheRoles) {
  const struct {
    int fluid;
    double f;
    const char* radius;
  } cases[] = {{6, 0.95, "1e-7"}, {6, 0.90, "1e-8"}, {3, 0.95, "1e-8"}};
  open_window();
  for (const auto& lc : cases) {
    SCOPED_TRACE(::testing::Message()
                 << "fluid " << lc.fluid << ", gas fraction " << lc.f << ", r " << lc.radius);
    ASSERT_NO_FATAL_FAILURE(run_task(lc.fluid, lc.f, false, lc.radius));
    const envelope_result_record& e = envelope_result;
    const int line = envelope_quality_lines.n_quality_lines + 2;
    const int n = e.env_npts(line);
    int off = 0;
    for (int j = 1; j <= n; ++j) {
      const double t = kelvin(e.env_t(j, line));
      const double p_liq = atm(e.env_p(j, line)), p_vap = atm(e.env_p(j, line + 1));
      CompVec k;
      for (int i = 1; i <= nc_; ++i) k(i) = e.env_comp(i, j);
      eos_setup(nc_, app_settings.eos_code, t);
      const double miss = lighter_above_miss(nc_, z_, beta_, t, p_liq, p_vap, k, r_);
      if (!(miss <= 1e-8) && ++off <= 3)
        ADD_FAILURE() << "point " << j << " of " << n << " at " << t << " K, " << p_liq << " / "
                      << p_vap << " atm misses the pore's equations, the lighter phase above, by "
                      << miss;
    }
    finish();
    EXPECT_EQ(off, 0);
  }
}

}  // namespace
}  // namespace varnok
