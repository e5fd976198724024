#include "miscibility/mme_calculation.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "core/text_buffers.h"
#include "miscibility/mmp_key_tielines.h"
#include "miscibility/mmp_saturation.h"
#include "miscibility/mmp_work.h"
#include "platform/script.h"
#include "tests/miscibility/mmp_fixtures.h"
#include "tests/script_items.h"

namespace varnok {
namespace {

using namespace mmp_test;

// The progress dialog as the series drives it.
struct dialog_log {
  static inline int opened = 0, closed = 0, sets = 0, stop_at = 0, kind = -1;
  static inline std::vector<int> overall;
  static void reset() {
    opened = closed = sets = stop_at = 0;
    kind = -1;
    overall.clear();
  }
};

class Mme : public testing::Test {
 protected:
  void SetUp() override {
    saved_ = mme_progress_hooks;
    script_set({});  // a box no test expects fails the script instead of waiting
    dialog_log::reset();
    mme_progress_hooks.open = [](int kind) {
      ++dialog_log::opened;
      dialog_log::kind = kind;
    };
    mme_progress_hooks.set = [](double v, int& status) {
      EXPECT_EQ(v, 1.0);
      if (++dialog_log::sets == dialog_log::stop_at) status = -2;
    };
    mme_progress_hooks.overall = [](int c) { dialog_log::overall.push_back(c); };
    mme_progress_hooks.close = [] { ++dialog_log::closed; };
    oil_ = load({kC1, kC3, kNC10}, {0.3, 0.1, 0.6}, 3, t_);
    fluid.mw(2) = 44.097;  // the handbook value of the check below
    gas_a_(1) = 1.0;
    gas_b_(2) = 1.0;
    for (DynVec<double>* v : {&enrichment_, &mmp_, &mass_}) {
      v->resize(2000);
      for (int j = 1; j <= 2000; ++j) (*v)(j) = -1.0;
    }
  }
  void TearDown() override {
    mme_progress_hooks = saved_;
    script_clear();
  }
  int run(const CompVec& a, const CompVec& b, double& t, int& count) {
    int status = 0;
    mme_calculation(3, t, oil_, a, b, enrichment_, mmp_, mass_, count, status);
    return status;
  }
  double direct_mmp(const CompVec& gas) {
    double p = 0.0, d = 0.0;
    int st = 0, gw = 0, ow = 0, k = 0;
    allocate_mmp(3);
    mmp_key_tielines(3, t_, oil_, gas, p, st, gw, ow, d, k);
    deallocate_mmp();
    EXPECT_EQ(st, 0);
    return p;
  }
  mme_progress_calls saved_;
  const double t_ = 380.0;  // above the critical temperature of C3
  CompVec oil_, gas_a_, gas_b_;
  DynVec<double> enrichment_, mmp_, mass_;
};

TEST_F(Mme, ElevenLevelsFromGasAToGasB) {
  double t = t_;
  int count = -1;
  ASSERT_EQ(run(gas_a_, gas_b_, t, count), 0) << message_buffer;
  for (const TranscriptEntry& e : transcript()) ADD_FAILURE() << e.title << ": " << e.text;
  ASSERT_EQ(count, 11);
  EXPECT_EQ(t, t_);
  double x = 0.0;
  for (int m = 1; m <= 11; ++m, x += 0.1) {
    EXPECT_EQ(enrichment_(m), x) << m;
    if (m > 1) {
      EXPECT_LE(mmp_(m) - (m - 1) * 1e-5, mmp_(m - 1) - (m - 2) * 1e-5 + 1e-6) << m;
    }
  }
  EXPECT_LT(enrichment_(11), 1.0);
  EXPECT_GT(enrichment_(11), 0.95);
  EXPECT_EQ(mmp_(12), 0.0);   // zeroed
  EXPECT_EQ(mmp_(101), -1.0);  // beyond the zeroed part
  EXPECT_NEAR(mmp_(1), direct_mmp(gas_a_), 1e-4);
  EXPECT_NEAR(mmp_(11) - 1e-4, direct_mmp(gas_b_), 1e-4);
  EXPECT_EQ(mass_(1), 0.0);
  EXPECT_NEAR(mass_(6), 0.733239, 1e-6);
  EXPECT_EQ(dialog_log::opened, 1);
  EXPECT_EQ(dialog_log::kind, 1);
  EXPECT_EQ(dialog_log::closed, 1);
  EXPECT_EQ(dialog_log::overall, (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
}

// C1 with 20 % nC4 enriched towards 34 % nC4 into a C1/nC4/nC10 oil, PR76:
// the levels cross from a gas tie-line through the interior to one on the
// C1-nC4 edge. Every level converges at the task temperature, and the MMP
// does not rise with enrichment.
TEST_F(Mme, SeriesAcrossTheEdgeNeedsNoRetry) {
  const double t0 = 344.26;
  oil_ = load({kC1, kNC4, kNC10}, {0.3, 0.3, 0.4}, 2, t0);
  CompVec a, b;
  a(1) = 0.8, a(2) = 0.2;
  b(1) = 0.66, b(2) = 0.34;
  double t = t0;
  int count = -1;
  ASSERT_EQ(run(a, b, t, count), 0) << message_buffer;
  for (const TranscriptEntry& e : transcript()) ADD_FAILURE() << e.title << ": " << e.text;
  EXPECT_EQ(count, 11);
  EXPECT_EQ(t, t0);
  for (int m = 2; m <= count; ++m) {
    EXPECT_LE(mmp_(m) - (m - 1) * 1e-5, (mmp_(m - 1) - (m - 2) * 1e-5) * (1.0 + 1e-5)) << m;
  }
}

// Each level says whether its MMP lies below the oil's saturation pressure,
// as the MMP task warns of it: against the oil's saturation pressure at the
// series temperature, the levels rich in C3 fall below it and the lean ones
// stay above.
TEST_F(Mme, LevelsBelowTheOilSaturationPressureAreFlagged) {
  double t = t_;
  int count = -1;
  Vec<int, 11> below;
  below.fill(7);
  int status = 0;
  mme_calculation(3, t, oil_, gas_a_, gas_b_, enrichment_, mmp_, mass_, count, status,
                  below.view());
  ASSERT_EQ(status, 0) << message_buffer;
  ASSERT_EQ(count, 11);
  double psat = 1.0;
  CompVec z = oil_, y, k;
  int kind = 0, sat_status = 0;
  mmp_saturation_pressure(3, t, psat, z, y, k, kind, sat_status);
  ASSERT_EQ(sat_status, 0);
  int flagged = 0;
  for (int m = 1; m <= count; ++m) {
    const double p = mmp_(m) - (m - 1) * 1e-5;
    if (std::fabs(p - psat) < 1e-3 * psat) continue;  // too near to tell
    EXPECT_EQ(below(m), p < psat ? 1 : 0) << "level " << m << ": MMP " << p << ", Psat " << psat;
    flagged += below(m);
  }
  EXPECT_GT(flagged, 0);
  EXPECT_LT(flagged, count);
}

TEST_F(Mme, IdenticalGasesOpenNoDialog) {
  script_set({test::ok_reply()});
  double t = t_;
  int count = -7;
  EXPECT_EQ(run(gas_a_, gas_a_, t, count), -1);
  EXPECT_EQ(count, -7);
  EXPECT_EQ(dialog_log::opened, 0);
  ASSERT_EQ(transcript().size(), 1u);
  EXPECT_EQ(transcript()[0].title, "Select another enrichment gas");
  EXPECT_EQ(transcript()[0].text, "Selected injection and enrichment gas are identical");
}

TEST_F(Mme, BubblePointGasAtTheFirstLevel) {
  script_set({test::ok_reply()});
  CompVec heavy;
  heavy(1) = 0.4, heavy(3) = 0.6;
  double t = t_;
  int count = -7;
  EXPECT_EQ(run(heavy, gas_b_, t, count), -1);
  EXPECT_EQ(count, 0);
  ASSERT_EQ(transcript().size(), 1u);
  EXPECT_EQ(transcript()[0].title, "Aborting MME simulation");
  EXPECT_EQ(transcript()[0].text, "Next enrichment level forms a bubble point system");
  EXPECT_EQ(dialog_log::closed, 1);
}

// Terminate asked for while level n runs: the series stops after it.
TEST_F(Mme, TerminateKeepsTheLevelsDone) {
  struct stop_case {
    int stop_at, count, status;
  };
  for (const stop_case& c : {stop_case{3, 2, 0}, stop_case{1, 0, -1}}) {
    dialog_log::reset();
    dialog_log::stop_at = c.stop_at;
    message_buffer.clear();
    double t = t_;
    int count = -7;
    EXPECT_EQ(run(gas_a_, gas_b_, t, count), c.status);
    EXPECT_EQ(count, c.count);
    EXPECT_EQ(dialog_log::sets, c.stop_at);
    EXPECT_EQ(dialog_log::closed, 1);
    if (c.count == 0) {
      EXPECT_EQ(message_buffer, "MME calculation terminated by user");
    }
  }
}

}  // namespace
}  // namespace varnok
