#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <cstdio>
#include <string>
#include <vector>

#include "core/app_settings.h"
#include "core/text_buffers.h"
#include "miscibility/mmp_key_tielines.h"
#include "miscibility/mmp_work.h"
#include "miscibility/slimtube_cells.h"
#include "miscibility/slimtube_mmp.h"
#include "miscibility/slimtube_phase.h"
#include "miscibility/slimtube_relperm.h"
#include "miscibility/slimtube_run.h"
#include "miscibility/slimtube_transport.h"
#include "platform/gui_kit.h"
#include "platform/script.h"
#include "stores/main_widgets.h"
#include "thermo/fugacity.h"
#include "tests/miscibility/mmp_fixtures.h"

namespace varnok {
namespace {

using namespace mmp_test;

constexpr double kT = 344.26;  // K
constexpr double kP = 150.0;   // atm
constexpr char kAborted[] = "Simulation aborted by user";
constexpr char kUnstable[] =
    "Unstable numerics: Increase v_max in slimtube configuration and re-run simulation";
constexpr char kNoOil[] = "No stock-tank oil in the slimtube; check the oil composition";
constexpr char kBadPressure[] = "Slimtube pressures must be positive";

// --- Records and relative permeability ----------------------------------

TEST(SlimtubeCells, AllocationCoversGhostCells) {
  cell_record r;
  allocate_cell_record(r, 3, 1, 5, 0.2);
  ASSERT_TRUE(cell_record_allocated(r));
  EXPECT_EQ(r.sg.lo, -2);
  EXPECT_EQ(r.sg.hi, 8);
  EXPECT_EQ(r.sg.data.size(), 11u);
  EXPECT_EQ(r.conc.data.size(), 33u);
  for (int i = -2; i <= 8; ++i) {
    EXPECT_EQ(r.u_total(i), 1.0);
    for (int c = 1; c <= 3; ++c) EXPECT_EQ(r.conc(c, i), 0.0);
  }
  deallocate_cell_record(r);
  EXPECT_FALSE(cell_record_allocated(r));
}

TEST(SlimtubeCells, ColumnCopyKeepsInjectionPressure) {
  cell_record r;
  allocate_cell_record(r, 2, 1, 4, 0.25);
  for (int i = -2; i <= 7; ++i) r.pressure(i) = 100.0 + i;
  r.conc(2, 0) = 0.7;
  r.sg(0) = 0.4;
  copy_cell_column(r, 0, -1);
  EXPECT_EQ(r.pressure(-1), 99.0);
  EXPECT_EQ(r.conc(2, -1), 0.7);
  EXPECT_EQ(r.sg(-1), 0.4);
  copy_cell_column(r, 4, 6);
  EXPECT_EQ(r.pressure(6), 104.0);
}

TEST(SlimtubeCells, RecordCopyAndSwap) {
  // A single-cell tube is copied whole (cells -2..4)
  cell_record a, b;
  allocate_cell_record(a, 2, 1, 1, 1.0);
  allocate_cell_record(b, 2, 1, 1, 1.0);
  a.temp = 350.0;
  for (int i = -2; i <= 4; ++i) {
    a.conc(1, i) = i;
    a.pressure(i) = 10.0 * i;
  }
  copy_cell_record(b, a);
  EXPECT_EQ(b.temp, 350.0);
  for (int i = -2; i <= 4; ++i) {
    EXPECT_EQ(b.conc(1, i), i);
    EXPECT_EQ(b.pressure(i), 10.0 * i);
  }
  // Swap moves storage, not scalars
  b.conc(1, 1) = 42.0;
  a.dt = 1.0;
  b.dt = 2.0;
  swap_cell_records(a, b);
  EXPECT_EQ(a.conc(1, 1), 42.0);
  EXPECT_EQ(b.conc(1, 1), 1.0);
  EXPECT_EQ(a.dt, 1.0);
  EXPECT_EQ(b.dt, 2.0);
}

TEST(SlimtubeRelperm, CoreyCurves) {
  struct Case {
    double sor, krge, kroe, sg, krg, kro;
  };
  const std::vector<Case> cases = {
      {0.25, 0.5, 1.0, 0.75, 0.5, 0.0},  {0.25, 0.5, 1.0, 0.8, 1.0, 0.0},
      {0.2, 1.0, 1.0, 0.4, 0.25, 0.25}, {0.2, 0.7, 0.6, 0.0, 0.0, 0.6},
      {0.2, 0.7, 0.6, 0.8, 0.7, 0.0},   {0.2, 0.7, 0.6, 0.9, 1.0, 0.0},
  };
  for (const Case& c : cases) {
    relperm_params = relperm_params_record{c.sor, c.krge, c.kroe, 2, 2};
    double krg = -1.0, kro = -1.0;
    const double so = 1.0 - c.sg;
    relperm_gas(c.sg, krg);
    relperm_oil(so, kro);
    EXPECT_NEAR(krg, c.krg, 1e-14) << "sor " << c.sor << " sg " << c.sg;
    EXPECT_NEAR(kro, c.kro, 1e-14) << "sor " << c.sor << " sg " << c.sg;
  }
  relperm_params = relperm_params_record{0.2, 1.0, 1.0, 2, 2};
  double kro = -1.0;
  relperm_oil(0.2, kro);
  EXPECT_EQ(kro, 0.0);
}

// --- Runs ----------------------------------------------------------------

class Slimtube : public ::testing::Test {
 protected:
  // One transport step and the cells' flashes after it; the step's status.
  static int step_cells(cell_record& state, cell_record& work, double dt) {
    copy_cell_record(work, state);
    int st = -1;
    slimtube_transport_step(state, work, dt, st);
    swap_cell_records(state, work);
    const int mode = 3;
    slimtube_evaluate_cells(state, state.conc, mode);
    return st;
  }
  void SetUp() override {
    oil_ = load({kC1, kNC4, kNC10}, {0.2, 0.4, 0.4}, 3, kT);
    gas_ = comp({0.95, 0.03, 0.02});
    app_settings.t_std = 288.71;
    app_settings.p_std = 1.0;
    app_settings.p_unit = 1;
    slimtube_p_range = slimtube_p_range_record{};
    cfg_ = slimtube_config{20, 0.3, 3.0, 0.2, 1.0, 1.0};
    slimtube_chart_hooks = {};
    message_buffer.clear();
  }
  void TearDown() override {
    script_clear();
    slimtube_chart_hooks = {};
    slimtube_p_range = slimtube_p_range_record{};
    if (main_widgets.master != 0) {
      GMCLOSEMENU();
      main_widgets = main_widgets_record{};
    }
  }
  static CompVec comp(std::initializer_list<double> z) {
    CompVec v;
    int i = 0;
    for (double a : z) v(++i) = a;
    return v;
  }
  // The run settings that slimtube_mmp prepares.
  void prepare(const CompVec& oil, const CompVec& gas, int cells, double vmax, double p) {
    for (int c = 1; c <= 3; ++c) {
      slimtube_oil(c) = oil(c) + 1e-15;
      slimtube_gas(c) = gas(c) + 1e-15;
    }
    slimtube_ncells = cells;
    slimtube_run_t = kT;
    slimtube_run_p = p;
    slimtube_cfl = 0.9;
    slimtube_vmax = vmax;
    relperm_params = relperm_params_record{cfg_.sor, cfg_.krge, cfg_.kroe, 2, 2};
  }
  void make_window() {
    GMINITIALIZEMENU();
    main_widgets = main_widgets_record{};
    main_widgets.master = GMCREATEMASTERWINDOW(1, 1, 800, 600, "Varnok");
    main_widgets.panel.pause = GMCREATETOGGLEBUTTON(main_widgets.master, 10, 10, 80, 20, "Pause", 123);
    main_widgets.panel.abort = GMCREATETOGGLEBUTTON(main_widgets.master, 100, 10, 80, 20, "Abort", 124);
    main_widgets.progress_bar = GMCREATEPROGRESSBAR(main_widgets.master, 10, 40, 200, 20, 0, 1000);
    for (int w : {main_widgets.panel.pause, main_widgets.panel.abort, main_widgets.progress_bar})
      GMSETWIDGETSTATUS(w, 1);
  }
  int mmp(Vec<double, 11>& p, Vec<double, 11>& rec, const CompVec& gas) {
    int status = 0;
    slimtube_mmp(main_widgets.progress_bar, main_widgets.panel.pause, main_widgets.panel.abort, 3,
                 cfg_, kT, p, oil_, gas, rec, status);
    return status;
  }
  static ScriptItem check(int code, int toggle = 0) {
    ScriptItem item;
    item.kind = ScriptItem::Kind::check;
    item.code = code;
    if (toggle != 0) {
      item.change.kind = WidgetChange::Kind::click_toggle;
      item.change.widget = toggle;
    }
    return item;
  }
  static ScriptItem action(int code, int toggle = 0) {
    ScriptItem item = check(code, toggle);
    item.kind = ScriptItem::Kind::action;
    return item;
  }

  CompVec oil_, gas_;
  slimtube_config cfg_;
};

TEST_F(Slimtube, MassBalancePerComponent) {
  prepare(oil_, gas_, 30, 3.0, kP);
  cell_record state, work;
  slimtube_init(state);
  allocate_cell_record(work, state.nc, state.first, state.last, state.dx);
  std::vector<double> start(4, 0.0), through(4, 0.0);
  for (int c = 1; c <= 3; ++c)
    for (int i = 1; i <= 30; ++i) start[c] += state.conc(c, i) * state.dx;
  const double dt = 0.9 * state.dx / 3.0;
  double min_amount = 1.0;
  for (int step = 1; step <= 60; ++step) {
    EXPECT_EQ(step_cells(state, work, dt), 0);
    for (int c = 1; c <= 3; ++c) {
      through[c] += dt * (state.flux(c, 30) - state.flux(c, 0));
      for (int i = 1; i <= 30; ++i) min_amount = std::min(min_amount, state.conc(c, i));
    }
  }
  EXPECT_GT(min_amount, 1e-6);  // the floor never clipped
  for (int c = 1; c <= 3; ++c) {
    double end = 0.0;
    for (int i = 1; i <= 30; ++i) end += state.conc(c, i) * state.dx;
    EXPECT_NEAR(end + through[c], start[c], 1e-12 * start[c]) << "component " << c;
  }
  // The gas front has entered: a two-phase zone behind the injection cell
  EXPECT_GT(state.sg(1), 0.0);
  deallocate_cell_record(work);
  deallocate_cell_record(state);
}

// After each step the warm-started flash of every two-phase cell is a split
// of the cell's own composition with equal fugacities in both phases.
TEST_F(Slimtube, WarmCellFlashesBalanceAndHaveEqualFugacities) {
  prepare(oil_, gas_, 30, 3.0, kP);
  cell_record state, work;
  slimtube_init(state);
  allocate_cell_record(work, state.nc, state.first, state.last, state.dx);
  const double dt = 0.9 * state.dx / 3.0;
  int two_phase = 0;
  for (int step = 1; step <= 60; ++step) {
    step_cells(state, work, dt);
    for (int i = 1; i <= 30; ++i) {
      const double sg = state.sg(i);
      if (!(sg > 0.0 && sg < 1.0)) continue;
      ++two_phase;
      const std::string what = "step " + std::to_string(step) + " cell " + std::to_string(i);
      // vapour mole fraction from the phase volumes and molar densities
      const double vap = state.rho_vap(i) * sg;
      const double beta = vap / ((1.0 - sg) * state.rho_liq(i) + vap);
      double sum = 0.0;
      for (int c = 1; c <= 3; ++c) sum += state.conc(c, i);
      CompVec x, y, lnphi_x, lnphi_y;
      CompMat dn;
      for (int c = 1; c <= 3; ++c) {
        x(c) = state.x_liq(c, i);
        y(c) = state.y_vap(c, i);
        EXPECT_NEAR((1.0 - beta) * x(c) + beta * y(c), state.conc(c, i) / sum, 1e-10)
            << what << " component " << c;
      }
      double z_x = 0.0, z_y = 0.0;
      eos_phase(1, 1, 0, kT, kP, z_x, x, lnphi_x, dn);
      eos_phase(1, -1, 0, kT, kP, z_y, y, lnphi_y, dn);
      // The warm kernel stops on the size of its last step, which leaves the
      // fugacities equal to a few 1e-8 here.
      for (int c = 1; c <= 3; ++c)
        EXPECT_NEAR(std::log(x(c)) + lnphi_x(c), std::log(y(c)) + lnphi_y(c), 1e-7)
            << what << " component " << c;
    }
  }
  EXPECT_GT(two_phase, 100);
  deallocate_cell_record(work);
  deallocate_cell_record(state);
}

TEST_F(Slimtube, SetUpState) {
  prepare(oil_, gas_, 10, 3.0, kP);
  slimtube_run_t = 373.15;
  cell_record state;
  slimtube_init(state);
  EXPECT_NEAR(state.inv_rt, 0.0326586533, 1e-10);
  // The single-phase oil is its own reference
  for (int i = 1; i <= 13; ++i) {
    EXPECT_NEAR(state.rho_liq(i), 1.0, 1e-9) << "cell " << i;
    EXPECT_EQ(state.sg(i), 0.0);
  }
  // Ghost cells copy the injection cell and the outlet cell
  for (int c = 1; c <= 3; ++c) {
    EXPECT_EQ(state.conc(c, -2), state.conc(c, 0));
    EXPECT_EQ(state.conc(c, 13), state.conc(c, 10));
  }
  deallocate_cell_record(state);
}

// Within a run the injection cell's flash from scratch is kept for its feed:
// the kept result is the flash's own, and another feed is flashed anew.
TEST_F(Slimtube, InjectionCellFlashKeptForItsFeed) {
  prepare(oil_, gas_, 10, 3.0, kP);
  cell_record state;
  slimtube_init(state);
  const int inj = state.first - 1;
  struct Seen {
    std::vector<double> v;
    bool operator==(const Seen&) const = default;
  };
  auto evaluate = [&](VecView<const double> z, int& calls) {
    const int before = fluid.flash_calls;
    slimtube_evaluate_cell(state, inj, z, 0);
    calls = fluid.flash_calls - before;
    Seen s;
    for (int c = 1; c <= 3; ++c) {
      s.v.push_back(state.x_liq(c, inj));
      s.v.push_back(state.y_vap(c, inj));
    }
    for (double f : {state.rho_liq(inj), state.rho_vap(inj), state.sg(inj), state.fg(inj),
                     state.mu_ratio(inj)})
      s.v.push_back(f);
    return s;
  };
  CompVec gas, oil;
  for (int c = 1; c <= 3; ++c) gas(c) = state.conc(c, inj), oil(c) = state.conc(c, state.last);
  int calls = 0;
  const Seen gas_plain = evaluate(gas.head(3), calls);
  EXPECT_EQ(calls, 1);
  const Seen oil_plain = evaluate(oil.head(3), calls);
  slimtube_keep_injection_flash(true);
  EXPECT_EQ(evaluate(gas.head(3), calls), gas_plain);
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(evaluate(gas.head(3), calls), gas_plain);
  EXPECT_EQ(calls, 0) << "the same feed again";
  EXPECT_EQ(evaluate(oil.head(3), calls), oil_plain);
  EXPECT_EQ(calls, 1) << "another feed";
  slimtube_keep_injection_flash(false);
  EXPECT_EQ(evaluate(oil.head(3), calls), oil_plain);
  EXPECT_EQ(calls, 1) << "nothing kept outside a run";
  deallocate_cell_record(state);
}

// Within a run a one-phase cell keeps its Z for its composition: the kept
// value follows every change of the composition and gives what the
// evaluation computes afresh, bit for bit.
TEST_F(Slimtube, OnePhaseCellZKeptForItsComposition) {
  prepare(oil_, gas_, 10, 3.0, kP);
  cell_record state;
  slimtube_init(state);
  const int cell = 5;  // oil, like the cell before it: not flashed at mode 3
  ASSERT_EQ(state.sg(cell), 0.0);
  ASSERT_EQ(state.sg(cell - 1), 0.0);
  CompVec heavier = oil_;
  heavier(1) *= 0.9;
  heavier(3) *= 1.1;
  auto density = [&](const CompVec& z) {
    slimtube_evaluate_cell(state, cell, z.head(3), 3);
    EXPECT_EQ(state.sg(cell), 0.0);
    return std::vector<double>{state.rho_liq(cell), state.rho_vap(cell), state.x_liq(1, cell),
                               state.x_liq(3, cell)};
  };
  const auto oil_plain = density(oil_);
  const auto heavier_plain = density(heavier);
  ASSERT_NE(oil_plain, heavier_plain);
  slimtube_keep_injection_flash(true);
  for (int round = 0; round < 2; ++round) {
    EXPECT_EQ(density(oil_), oil_plain) << "round " << round;
    EXPECT_EQ(density(oil_), oil_plain) << "round " << round << ", the same composition again";
    EXPECT_EQ(density(heavier), heavier_plain) << "round " << round;
  }
  slimtube_keep_injection_flash(false);
  deallocate_cell_record(state);
}

TEST_F(Slimtube, TimeStepRule) {
  prepare(oil_, gas_, 100, 3.0, kP);
  int status = 1;
  run_slimtube(0, 0, 0, 3, 1.2, status, false);
  EXPECT_EQ(status, 0);
  EXPECT_TRUE(slimtube_steps == 400 || slimtube_steps == 401) << slimtube_steps;
  EXPECT_DOUBLE_EQ(slimtube_time, 1.2);
  EXPECT_GT(sto_produced, 0.0);
  EXPECT_LT(sto_produced, sto_initial);

  // Nothing to inject: no step, oil in place all the same
  run_slimtube(0, 0, 0, 3, 0.0, status, false);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(slimtube_steps, 0);
  EXPECT_EQ(sto_produced, 0.0);
  EXPECT_GT(sto_initial, 0.0);
}

TEST_F(Slimtube, InjectingTheOilKeepsTheTubeUniform) {
  // Oil into oil is single-phase in every mixture: the screening asks
  ScriptItem yes;
  yes.kind = ScriptItem::Kind::message_reply;
  yes.reply = 6;
  script_set({yes});
  cfg_.pvi = 1.2;
  Vec<double, 11> p, rec;
  p(1) = kP;
  ASSERT_EQ(mmp(p, rec, oil_), 0) << message_buffer;
  EXPECT_NEAR(rec(1), 1.2, 1e-9);
  EXPECT_EQ(p(1), kP);
  EXPECT_EQ(transcript().size(), 1u);
  EXPECT_FALSE(lnk_profile.allocated);  // released at the end
}

TEST_F(Slimtube, ScreeningDeclined) {
  ScriptItem no;
  no.kind = ScriptItem::Kind::message_reply;
  no.reply = 7;
  script_set({no});
  message_buffer = " ";
  Vec<double, 11> p, rec;
  p(1) = kP;
  EXPECT_EQ(mmp(p, rec, oil_), -1);
  EXPECT_EQ(message_buffer, " ");
}

TEST_F(Slimtube, FailuresEndTheRun) {
  // A step nine times the cell's stability limit on a two-phase front
  prepare(oil_, comp({0.9, 0.06, 0.04}), 400, 0.1, kP);
  int status = 0;
  run_slimtube(0, 0, 0, 3, 1.2, status, false);
  EXPECT_EQ(status, -1);
  EXPECT_EQ(message_buffer, kUnstable);

  // A gas in the tube has no stock-tank oil
  message_buffer.clear();
  prepare(comp({0.98, 0.02, 0.0}), gas_, 10, 3.0, kP);
  run_slimtube(0, 0, 0, 3, 0.3, status, false);
  EXPECT_EQ(status, -1);
  EXPECT_EQ(message_buffer, kNoOil);
}

TEST_F(Slimtube, DeadOilHasStockTankOil) {
  // Single-phase at standard pressure and at 0.1 atm: liquid by its root
  prepare(comp({0.0, 0.0, 1.0}), comp({1.0, 0.0, 0.0}), 10, 3.0, kP);
  int status = 1;
  run_slimtube(0, 0, 0, 3, 1.2, status, false);
  EXPECT_EQ(status, 0) << message_buffer;
  EXPECT_GT(sto_initial, 0.0);
  const double r = sto_produced / sto_initial;
  EXPECT_TRUE(r > 0.0 && r < 1.0) << r;
}

TEST_F(Slimtube, OneCellTube) {
  prepare(oil_, gas_, 1, 3.0, kP);
  int status = 1;
  run_slimtube(0, 0, 0, 3, 1.2, status, false);
  EXPECT_EQ(status, 0) << message_buffer;
  EXPECT_TRUE(std::isfinite(sto_produced));
  EXPECT_GT(sto_produced, 0.0);
  EXPECT_LE(sto_produced, 1.2 * sto_initial * (1.0 + 1e-9));
}

TEST_F(Slimtube, PressuresMustBePositive) {
  Vec<double, 11> p, rec;
  p(1) = 0.0;
  EXPECT_EQ(mmp(p, rec, gas_), -1);
  EXPECT_EQ(message_buffer, kBadPressure);
  slimtube_p_range = slimtube_p_range_record{1, 300.0, 0.0};
  message_buffer.clear();
  EXPECT_EQ(mmp(p, rec, gas_), -1);
  EXPECT_EQ(message_buffer, kBadPressure);
  // A reversed range whose last pressure falls below zero
  slimtube_p_range = slimtube_p_range_record{1, -10.0, 50.0};
  message_buffer.clear();
  EXPECT_EQ(mmp(p, rec, gas_), -1);
  EXPECT_EQ(message_buffer, kBadPressure);
}

// Input that holds nothing to displace, or no tube, is refused before the
// screening asks anything and before any run.
TEST_F(Slimtube, InputRefusedBeforeTheScreening) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct refusal {
    const char* name;
    CompVec oil, gas;
    double t;  // K
    int cells;
    const char* text;
  };
  const char* composition = " Please check your input composition ";
  const std::vector<refusal> cases = {
      {"oil of zeros", comp({0.0, 0.0, 0.0}), gas_, kT, 20, composition},
      {"gas of zeros", oil_, comp({0.0, 0.0, 0.0}), kT, 20, composition},
      {"oil with NaN", comp({nan, 0.5, 0.5}), gas_, kT, 20, composition},
      {"0 K", oil_, gas_, 0.0, 20, "Slimtube temperature must be positive"},
      {"NaN K", oil_, gas_, nan, 20, "Slimtube temperature must be positive"},
      {"no cells", oil_, gas_, kT, 0, "Number of slimtube cells must be positive"},
      {"-5 cells", oil_, gas_, kT, -5, "Number of slimtube cells must be positive"},
  };
  for (const refusal& c : cases) {
    script_set({});  // a question would find no reply
    message_buffer.clear();
    slimtube_config cfg = cfg_;
    cfg.cells = c.cells;
    Vec<double, 11> p, rec;
    p(1) = kP;
    int status = 0;
    slimtube_mmp(0, 0, 0, 3, cfg, c.t, p, c.oil, c.gas, rec, status);
    EXPECT_EQ(status, -1) << c.name;
    EXPECT_EQ(message_buffer, c.text) << c.name;
    EXPECT_TRUE(transcript().empty()) << c.name;
    EXPECT_EQ(rec(1), 0.0) << c.name;
    script_clear();
  }
}

TEST_F(Slimtube, SweepStoresAtm) {
  make_window();
  app_settings.p_unit = 2;  // psi: only the chart sees display values
  slimtube_p_range = slimtube_p_range_record{1, 300.0, 100.0};
  cfg_.cells = 10;
  std::vector<int> points;
  std::vector<double> shown;
  slimtube_chart_hooks.plot_recovery = [&](int n, double lo, double hi, Vec<double, 11>& pd,
                                           Vec<double, 11>&, int) {
    points.push_back(n);
    shown.push_back(pd(n));
    EXPECT_NEAR(lo, 100.0 * 14.69595, 1e-9);
    EXPECT_NEAR(hi, 300.0 * 14.69595, 1e-9);
  };
  Vec<double, 11> p, rec;
  ASSERT_EQ(mmp(p, rec, gas_), 0) << message_buffer;
  ASSERT_EQ(points.size(), 11u);
  for (int k = 1; k <= 11; ++k) {
    EXPECT_NEAR(p(k), 100.0 + 20.0 * (k - 1), 1e-9) << k;
    EXPECT_NEAR(shown[k - 1], p(k) * 14.69595, 1e-9) << k;
    EXPECT_EQ(points[k - 1], k);
    EXPECT_TRUE(rec(k) > 0.0 && rec(k) <= 0.999999) << k;
  }
  // Recovery rises with pressure towards miscibility
  EXPECT_GT(rec(11), rec(1));
}

TEST_F(Slimtube, SweepAbortInFourthRun) {
  make_window();
  slimtube_p_range = slimtube_p_range_record{1, 300.0, 100.0};
  cfg_.cells = 10;  // ten steps a run: one poll
  const int abort = main_widgets.panel.abort;
  script_set({check(124), check(124), check(124), check(124, abort)});
  int last_points = 0;
  slimtube_chart_hooks.plot_recovery = [&](int n, double, double, Vec<double, 11>&,
                                           Vec<double, 11>&, int) { last_points = n; };
  Vec<double, 11> p, rec;
  EXPECT_EQ(mmp(p, rec, gas_), -1);
  EXPECT_EQ(message_buffer, kAborted);
  EXPECT_EQ(last_points, 3);
  EXPECT_EQ(p(4), 160.0);
  EXPECT_EQ(rec(1), 0.0);  // not filled
  EXPECT_TRUE(script_exhausted());
}

TEST_F(Slimtube, PauseHoldsAndResumes) {
  make_window();
  Vec<double, 11> p, rec0, rec1;
  p(1) = kP;
  ASSERT_EQ(mmp(p, rec0, gas_), 0) << message_buffer;

  const int pause = main_widgets.panel.pause, abort = main_widgets.panel.abort;
  int abort_state_seen = -5;
  // While paused the user clicks into nothing; then releases Pause
  ScriptItem idle = action(0);
  idle.change.kind = WidgetChange::Kind::right_click;
  idle.change.widget = abort;
  script_set({check(123, pause), idle, action(123, pause)});
  int profiles = 0;
  slimtube_chart_hooks.plot_profiles = [&](int&, int&, double, int mode) {
    if (mode == 1) ++profiles;
    GMENQWIDGETSTATUS(abort, abort_state_seen);
  };
  ASSERT_EQ(mmp(p, rec1, gas_), 0) << message_buffer;
  EXPECT_TRUE(script_exhausted());
  EXPECT_FALSE(script_failed()) << script_diagnostic();
  EXPECT_EQ(rec1(1), rec0(1));  // the same state resumed
  EXPECT_GT(profiles, 0);
  EXPECT_EQ(abort_state_seen, 1);  // active again after the pause
  int st = 0;
  GMENQWIDGETSTATUS(pause, st);
  EXPECT_EQ(st, 1);
}

TEST_F(Slimtube, AbortAndChartClick) {
  make_window();
  const int abort = main_widgets.panel.abort;
  Vec<double, 11> p, rec;
  p(1) = kP;
  // A click in a chart holds until the next click in a chart
  script_set({check(666), action(5), action(666)});
  ASSERT_EQ(mmp(p, rec, gas_), 0) << message_buffer;
  EXPECT_TRUE(script_exhausted());
  EXPECT_FALSE(script_failed()) << script_diagnostic();
  int st = 0;
  GMENQWIDGETSTATUS(abort, st);
  EXPECT_EQ(st, 1);

  script_set({check(124, abort)});
  EXPECT_EQ(mmp(p, rec, gas_), -1);
  EXPECT_EQ(message_buffer, kAborted);
}

}  // namespace
}  // namespace varnok

namespace varnok {
namespace {

// Refinement study, not part of the suite (run with
// --gtest_also_run_disabled_tests --gtest_filter='*RefinementStudy*'):
// recoveries at 1.2 pore volumes around the key tie-line MMP of C1 into a
// C1/nC4/nC10 oil for 50 to 400 cells.
TEST_F(Slimtube, DISABLED_RefinementStudy) {
  const CompVec gas = comp({1.0, 0.0, 0.0});
  allocate_mmp(3);
  double mmp = 0.0, dd = 0.0;
  int status = 0, below_gas = 0, below_oil = 0, crit = 0;
  mmp_key_tielines(3, kT, oil_, gas, mmp, status, below_gas, below_oil, dd, crit);
  deallocate_mmp();
  ASSERT_EQ(status, 0) << message_buffer;
  std::printf("key tie-line MMP %.2f atm (T %.2f K)\n", mmp, kT);
  const std::vector<double> factors = {0.6, 0.7, 0.8, 0.9, 0.95, 1.0, 1.05, 1.1, 1.2, 1.3};
  for (int cells : {50, 100, 200, 400}) {
    std::printf("cells %4d:", cells);
    std::vector<double> rec;
    for (double f : factors) {
      prepare(oil_, gas, cells, 3.0, f * mmp);
      int st = 0;
      run_slimtube(0, 0, 0, 3, 1.2, st, false);
      ASSERT_EQ(st, 0) << message_buffer;
      rec.push_back(sto_produced / sto_initial);
      std::printf(" %.4f", rec.back());
      std::fflush(stdout);
    }
    // Apparent MMP at the break-over: the straight line through the four
    // lowest pressures meets the plateau of the two highest
    double sx = 0.0, sy = 0.0, sxx = 0.0, sxy = 0.0;
    for (std::size_t k = 0; k < 4; ++k) {
      sx += factors[k];
      sy += rec[k];
      sxx += factors[k] * factors[k];
      sxy += factors[k] * rec[k];
    }
    const double slope = (4.0 * sxy - sx * sy) / (4.0 * sxx - sx * sx);
    const double icept = (sy - slope * sx) / 4.0;
    const double plateau = 0.5 * (rec[rec.size() - 1] + rec[rec.size() - 2]);
    const double apparent = mmp * (plateau - icept) / slope;
    std::printf("  | break-over %.1f atm\n", apparent);
  }
}

}  // namespace
}  // namespace varnok
