// Task 12: the runner, the pressure-unit follow-up, the reset and the
// "[visc_data]" section.
#include "viscosity/viscosity_task.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/app_settings.h"
#include "core/free_format.h"
#include "core/safe_write.h"
#include "core/text_buffers.h"
#include "tests/viscosity/viscosity_fixtures.h"

namespace varnok {
namespace {

using test::composition;
using test::kMethane;
using test::viscosity_fluid;

// Splits the writer's text into records at each newline. A record is added only when its newline
// is reached, so text left unterminated at the end is dropped, and the record count below also
// shows that the last line was closed.
std::vector<std::string> records_of(const RecordWriter& w) {
  std::vector<std::string> out;
  std::string line;
  for (char c : w.text()) {
    if (c == '\n') {
      out.push_back(line);
      line.clear();
    } else {
      line += c;
    }
  }
  return out;
}

// Starts from a reset, so the flags not set here are false. The three points cover a plain value,
// an unmeasured point, marked by 0, and a value small enough to be written with an exponent.
void define_sample_input() {
  reset_viscosity_input();
  viscosity_input.defined = true;
  viscosity_input.model = 1;
  viscosity_input.p_unit = 1;
  viscosity_input.ft_kc = 10.2258398575832;
  viscosity_input.npts = 3;
  const double p[3] = {300.0, 200.0, 100.0};
  const double mu[3] = {0.2804, 0.0, 1.25e-3};
  for (int i = 1; i <= 3; ++i) {
    viscosity_input.p(i) = p[i - 1];
    viscosity_input.mu_exp(i) = mu[i - 1];
  }
}

TEST(ViscosityTask, SectionRecordsAndRoundTrip) {
  define_sample_input();
  RecordWriter out;
  write_visc_data(out);
  const std::vector<std::string> rec = records_of(out);
  // One header, four scalar records (model, unit, Kc, count) and three pairs make eight. The
  // assertion stops the test here because the indexing below needs those records to exist.
  ASSERT_EQ(rec.size(), 8u);
  EXPECT_EQ(rec[0], "[visc_data]");
  EXPECT_EQ(rec[1], "           1");
  EXPECT_EQ(rec[2], "           1");
  EXPECT_EQ(rec[3], "   10.2258398575832");
  EXPECT_EQ(rec[4], "           3");
  EXPECT_EQ(rec[5], "   300.000000000000       0.280400000000000");
  EXPECT_EQ(rec[7], "   100.000000000000       1.250000000000000E-003");

  // Read back into a cleared store, then write again: the same records.
  viscosity_input_record before = viscosity_input;
  reset_viscosity_input();
  // Neither flag has a record in the section. They are set after the reset so that a reader that
  // cleared them would be noticed.
  viscosity_input.regress_exp = true;
  viscosity_input.dde_mode = true;
  // The header is left out because the reader expects to start at the model record.
  TextRecords src(std::vector<std::string>(rec.begin() + 1, rec.end()));
  int status = 9;
  read_visc_data(src, status);
  EXPECT_EQ(status, 0);
  EXPECT_TRUE(viscosity_input.defined);
  EXPECT_TRUE(viscosity_input.compare_exp);
  EXPECT_TRUE(viscosity_input.regress_exp);  // not in the file: kept
  EXPECT_TRUE(viscosity_input.dde_mode);
  EXPECT_EQ(viscosity_input.npts, 3);
  for (int i = 1; i <= 3; ++i) EXPECT_NEAR(viscosity_input.p(i), before.p(i), 1e-12);
  RecordWriter again;
  write_visc_data(again);
  // Comparing whole records also covers what is not checked singly: the middle pair with its zero
  // and the measured values that were read back.
  EXPECT_EQ(records_of(again), rec);

  // Nothing is written while the input is not complete.
  viscosity_input.defined = false;
  RecordWriter none;
  write_visc_data(none);
  EXPECT_EQ(none.size(), 0u);
}

TEST(ViscosityTask, SectionWithoutMeasurementsClearsRegression) {
  reset_viscosity_input();
  viscosity_input.regress_exp = true;
  // Both measured values are 0, so there is nothing to compare or fit, and the regression flag set
  // above must fall. In the round trip, where measurements exist, it is kept. The second pair also
  // shows that a comma may separate the values.
  TextRecords src("2\n3\n7.9483\n2\n100.0 0.0\n50.0, 0\n");
  int status = 9;
  read_visc_data(src, status);
  EXPECT_EQ(status, 0);
  EXPECT_TRUE(viscosity_input.defined);
  EXPECT_FALSE(viscosity_input.compare_exp);
  EXPECT_FALSE(viscosity_input.regress_exp);
  EXPECT_EQ(viscosity_input.model, 2);
  EXPECT_EQ(viscosity_input.p_unit, 3);
  EXPECT_DOUBLE_EQ(viscosity_input.p(2), 50.0);
}

TEST(ViscosityTask, MalformedSectionsLeaveInputUndefined) {
  struct malformed {
    const char* what;
    const char* text;
  };
  // Each text runs in file order: model, unit, Kc, count, then the pairs.
  const malformed cases[] = {
      {"count above 40", "1\n1\n7.9\n41\n"},
      {"count below 0", "1\n1\n7.9\n-1\n"},
      {"model 0", "0\n1\n7.9\n1\n100 0.1\n"},
      {"model 3", "3\n1\n7.9\n1\n100 0.1\n"},
      {"text for the unit", "1\nbar\n7.9\n1\n100 0.1\n"},
      {"non-numeric Kc", "1\n1\nKc\n1\n100 0.1\n"},
      {"too few pairs", "1\n1\n7.9\n3\n100 0.1\n90 0.2\n"},
      {"half a pair", "1\n1\n7.9\n1\n100\n"},
      {"bad pressure", "1\n1\n7.9\n2\n100 0.1\nx 0.2\n"},
      {"empty", ""},
  };
  for (const auto& c : cases) {
    // Refilled for every case, so the input is defined before each read and the cleared flag must
    // come from that read.
    define_sample_input();
    const double p3 = viscosity_input.p(3);
    TextRecords src(c.text);
    int status = 0;
    read_visc_data(src, status);
    EXPECT_NE(status, 0) << c.what;
    EXPECT_FALSE(viscosity_input.defined) << c.what;
    // Even after a failed read the count must stay within the arrays and the model must stay 1 or
    // 2, also when the text holds 41, -1, 0 or 3.
    EXPECT_GE(viscosity_input.npts, 0) << c.what;
    EXPECT_LE(viscosity_input.npts, kViscMaxPoints) << c.what;
    EXPECT_TRUE(viscosity_input.model == 1 || viscosity_input.model == 2) << c.what;
    // No case supplies a third pair, so the sample's 100.0 must survive, even where the count
    // promises three pairs and the text ends after two.
    EXPECT_EQ(viscosity_input.p(3), p3) << c.what;
  }
}

TEST(ViscosityTask, PressureUnitFollowUp) {
  reset_viscosity_input();
  viscosity_input.defined = true;
  viscosity_input.p_unit = 2;  // psi
  viscosity_input.p(1) = 1000.0;
  app_settings.p_unit = 3;  // bar
  convert_visc_pressures();
  EXPECT_EQ(viscosity_input.p_unit, 3);
  // The conversion passes through atmospheres: 1000 psi / 14.69595 = 68.046 atm, and 68.046 /
  // 0.986923 = 68.9476 bar.
  EXPECT_NEAR(viscosity_input.p(1), 1000.0 / 14.69595 / 0.986923, 1e-10);
  EXPECT_NEAR(viscosity_input.p(1), 68.9476, 1e-4);
  // The first call also stored unit 3, which now equals the display unit, so the value is not
  // divided again.
  convert_visc_pressures();  // once only
  EXPECT_NEAR(viscosity_input.p(1), 68.9476, 1e-4);

  // Unit 0 is the display unit: no conversion.
  viscosity_input.p_unit = 0;
  viscosity_input.p(1) = 55.0;
  app_settings.p_unit = 4;
  convert_visc_pressures();
  EXPECT_EQ(viscosity_input.p_unit, 4);
  EXPECT_EQ(viscosity_input.p(1), 55.0);

  // Not defined: nothing moves.
  viscosity_input.defined = false;
  app_settings.p_unit = 1;
  convert_visc_pressures();
  EXPECT_EQ(viscosity_input.p_unit, 4);
  app_settings.p_unit = 1;
}

TEST(ViscosityTask, RunInEitherUnitUsesTheSamePressures) {
  viscosity_fluid({kMethane}, 3, 300.0);
  const CompVec z = composition({1.0});
  viscosity_input.defined = true;
  viscosity_input.model = 2;
  viscosity_input.npts = 2;
  viscosity_input.p_unit = 1;
  viscosity_input.p(1) = 100.0;
  viscosity_input.p(2) = 10.0;
  viscosity_input.mu_exp(1) = 0.015;
  viscosity_input.compare_exp = true;
  viscosity_input.plot_results = true;
  app_settings.p_unit = 1;
  int status = 9;
  run_viscosity_calc(1, 300.0, z, status);
  ASSERT_EQ(status, 0);
  // A copy is needed because the second run overwrites the global results.
  const viscosity_results_record atm = viscosity_results;
  EXPECT_EQ(atm.npts, 2);
  EXPECT_TRUE(atm.compare);
  EXPECT_TRUE(atm.plot);
  EXPECT_EQ(atm.p_atm(1), 100.0);
  EXPECT_EQ(atm.mu_exp(1), 0.015);
  // The run leaves its temperature and its pressures in atm in the input record, in the same
  // fields that the LBC fit tests fill by hand before fitting.
  EXPECT_EQ(viscosity_input.run_t, 300.0);
  EXPECT_EQ(viscosity_input.run_p_atm(2), 10.0);
  app_settings.p_unit = 2;
  run_viscosity_calc(1, 300.0, z, status);
  ASSERT_EQ(status, 0);
  // The run converts the stored input itself to the display unit, so 100 atm is now held as about
  // 1469.6 psi. The results must still be in atm and match the first run.
  EXPECT_EQ(viscosity_input.p_unit, 2);
  for (int k = 1; k <= 2; ++k) {
    EXPECT_NEAR(viscosity_results.p_atm(k), atm.p_atm(k), 1e-10);
    EXPECT_NEAR(viscosity_results.mu_calc(k), atm.mu_calc(k), 1e-10);
  }
  app_settings.p_unit = 1;
}

TEST(ViscosityTask, UnknownModelReportsAndKeepsResults) {
  viscosity_fluid({kMethane}, 3, 300.0);
  viscosity_results = viscosity_results_record{};
  // A one-point run could not produce a count of 7, so finding it afterwards shows that the
  // earlier results were left alone.
  viscosity_results.npts = 7;
  viscosity_input.defined = true;
  // Set directly, since the section reader rejects model 3 and the runner's own check would not be
  // reached that way.
  viscosity_input.model = 3;
  viscosity_input.npts = 1;
  viscosity_input.p(1) = 10.0;
  int status = 0;
  run_viscosity_calc(1, 300.0, composition({1.0}), status);
  EXPECT_EQ(status, 1);
  EXPECT_NE(message_buffer.find("viscosity model"), std::string::npos);
  EXPECT_EQ(viscosity_results.npts, 7);
}

TEST(ViscosityTask, ResetRestoresInitialValues) {
  define_sample_input();
  viscosity_input.regress_exp = true;
  viscosity_input.dde_mode = true;
  viscosity_input.model = 2;
  viscosity_input.run_t = 350.0;
  reset_viscosity_input();
  const viscosity_input_record& v = viscosity_input;
  EXPECT_FALSE(v.defined || v.compare_exp || v.plot_results || v.regress_exp || v.dde_mode);
  EXPECT_EQ(v.model, 1);
  EXPECT_EQ(v.p_unit, 1);
  EXPECT_EQ(v.npts, 0);
  EXPECT_EQ(v.run_t, 0.0);
  // The sample put 300.0 and 0.2804 in the first point, so these checks show that the arrays are
  // cleared as well as the count.
  EXPECT_EQ(v.p(1), 0.0);
  EXPECT_EQ(v.mu_exp(1), 0.0);
  EXPECT_EQ(v.ft_kc, kFtKcDefault);
  EXPECT_EQ(v.ft_kc_default, kFtKcDefault);
}

}  // namespace
}  // namespace varnok
