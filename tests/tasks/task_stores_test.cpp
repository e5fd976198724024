#include "stores/task_stores.h"

#include <gtest/gtest.h>

namespace varnok {
namespace {

TEST(TaskStores, EnvelopeArraysResetOnRepeatedAllocation) {
  allocate_task(1);
  ASSERT_TRUE(task_arrays_allocated(1));
  envelope_result_record& e = envelope_result;
  EXPECT_EQ(e.env_t.rows(), kTaskPoints);
  EXPECT_EQ(e.env_t.cols(), kEnvelopeLines);
  EXPECT_EQ(e.env_comp.rows(), MAXNC);
  EXPECT_EQ(e.env_comp.cols(), kTaskPoints);
  e.env_npts(3) = 17;
  e.env_t(5, 3) = 300.0;
  e.env_p(2000, 20) = 12.0;
  e.env_label(1, 1) = "CRIT";
  e.env_comp(40, 2000) = 0.5;
  e.hyd_t(7) = 280.0;
  e.hyd_p(7) = 50.0;
  allocate_task(1);  // still allocated: contents set again, extents kept
  EXPECT_EQ(e.env_t(5, 3), 0.0);
  EXPECT_EQ(e.env_p(2000, 20), 0.0);
  EXPECT_EQ(e.env_label(1, 1), "");
  EXPECT_EQ(e.env_comp(40, 2000), 0.0);
  EXPECT_EQ(e.env_npts(3), 17);
  EXPECT_EQ(e.hyd_t(7), 280.0);
  EXPECT_EQ(e.hyd_p(7), 50.0);
  deallocate_task(1);
  EXPECT_FALSE(task_arrays_allocated(1));
  EXPECT_TRUE(e.env_npts.empty());
  deallocate_task(1);  // not allocated: nothing happens
  EXPECT_FALSE(task_arrays_allocated(1));
}

TEST(TaskStores, SaturationCodesShareArraysAndZeroTheirFields) {
  bubble_result.bub_t = bubble_result.bub_p = 1.0;
  dew_result.dew_t = dew_result.dew_p = 2.0;
  bubble_result.bub_p_inc = 3.0;
  allocate_task(5);
  EXPECT_TRUE(task_arrays_allocated(4));
  EXPECT_EQ(bubble_result.bub_t, 0.0);
  EXPECT_EQ(bubble_result.bub_p, 0.0);
  EXPECT_EQ(dew_result.dew_t, 0.0);
  EXPECT_EQ(dew_result.dew_p, 0.0);
  EXPECT_EQ(bubble_result.bub_p_inc, 3.0);  // other fixed fields untouched
  sat_envelope_work.sat_env_label(10) = "PMAX";
  sat_envelope_work.sat_env_comp(1, 1) = 2.0;
  allocate_task(4);
  allocate_task(4);
  EXPECT_EQ(sat_envelope_work.sat_env_label(10), "");
  EXPECT_EQ(sat_envelope_work.sat_env_comp(1, 1), 0.0);
  // Room for both pressure branches of the longest capillary trace.
  EXPECT_GE(sat_envelope_work.sat_env_p.size(), 2002);
  deallocate_task(4);
  deallocate_task(4);
  EXPECT_FALSE(task_arrays_allocated(5));
}

// What a holder wrote never shows in the next taking; taken again by its
// holder, t and p are kept.
TEST(TaskStores, SaturationArraysComeBackZeroed) {
  sat_envelope_record& w = sat_envelope_work;
  auto expect_clear = [&w](int i, int ip) {
    EXPECT_EQ(w.sat_env_t(i), 0.0) << i;
    EXPECT_EQ(w.sat_env_label(i), "") << i;
    EXPECT_EQ(w.sat_env_comp(1, i), 0.0) << i;
    EXPECT_EQ(w.sat_env_comp(MAXNC, i), 0.0) << i;
    EXPECT_EQ(w.sat_env_p(ip), 0.0) << ip;
  };
  allocate_task(4);
  w.sat_env_t(1500) = 1.0;
  w.sat_env_label(2000) = "TMAX";
  w.sat_env_comp(1, 1999) = 1.0;
  w.sat_env_p(2002) = 4.0;
  deallocate_task(5);
  EXPECT_FALSE(task_arrays_allocated(4));
  allocate_task(5);
  expect_clear(1500, 2002);
  expect_clear(2000, 2002);
  expect_clear(1999, 2002);
  w.sat_env_p(2000) = 5.0;
  w.sat_env_t(2000) = 6.0;
  w.sat_env_label(2000) = "CRIT";
  allocate_task(4);
  EXPECT_EQ(w.sat_env_p(2000), 5.0);
  EXPECT_EQ(w.sat_env_t(2000), 6.0);
  EXPECT_EQ(w.sat_env_label(2000), "");
  deallocate_task(4);
  allocate_task(4);
  expect_clear(2000, 2000);
  deallocate_task(4);
}

TEST(TaskStores, CodesWithoutArraysChangeNothing) {
  allocate_task(6);
  allocate_task(8);
  swelling_result.swell_psat(1) = 5.0;
  mme_result.mme_mmp(1) = 6.0;
  for (int code : {2, 3, 7, 9, 10, 11, 12}) {
    allocate_task(code);
    deallocate_task(code);
    EXPECT_TRUE(task_arrays_allocated(code));
  }
  EXPECT_EQ(swelling_result.swell_psat(1), 5.0);
  EXPECT_EQ(mme_result.mme_mmp(1), 6.0);
  EXPECT_FALSE(task_arrays_allocated(1));
  allocate_task(6);
  EXPECT_EQ(swelling_result.swell_psat(1), 0.0);
  deallocate_task(6);
  deallocate_task(8);
  EXPECT_FALSE(task_arrays_allocated(6));
  EXPECT_FALSE(task_arrays_allocated(8));
}

}  // namespace
}  // namespace varnok
