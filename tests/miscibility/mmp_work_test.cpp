#include "miscibility/mmp_work.h"

#include <gtest/gtest.h>

#include <limits>

#include "core/text_buffers.h"
#include "miscibility/tieline_solver.h"

namespace varnok {
namespace {

struct size_case {
  int nc, nb, ntl, nunk, ntot, ld;
};

TEST(MmpWork, SizesAndArraysFollowTheComponentCount) {
  const size_case cases[] = {{2, 5, 1, 5, 6, 6}, {3, 7, 2, 14, 16, 9}, {40, 81, 39, 3159, 3198, 120}};
  for (const size_case& c : cases) {
    SCOPED_TRACE(c.nc);
    allocate_mmp(c.nc);
    const mmp_work_record& w = mmp_work;
    EXPECT_EQ(w.mmp_nb, c.nb);
    EXPECT_EQ(w.mmp_ntl, c.ntl);
    EXPECT_EQ(w.mmp_nunk, c.nunk);
    EXPECT_EQ(w.mmp_ntot, c.ntot);
    EXPECT_EQ(w.mmp_ld, c.ld);
    EXPECT_EQ(w.tl_unknowns.size(), c.nunk);
    EXPECT_EQ(w.tl_unknowns_saved.size(), c.nunk);
    EXPECT_EQ(w.tl_alpha.size(), c.nc);
    EXPECT_EQ(w.tl_dxdp.size(), c.ntot);
    EXPECT_EQ(w.tl_start_x.rows(), c.nc);
    EXPECT_EQ(w.tl_dfdp.rows(), c.ld);
    EXPECT_EQ(w.tl_dfdp.cols(), c.nc);
    EXPECT_EQ(w.tl_block_jac.size(), std::ptrdiff_t(c.ld) * c.ld * c.nc);
    EXPECT_EQ(w.tl_block_sens.slices(), c.nc);
    EXPECT_EQ(w.tl_coupling.rows(), c.nc);
    int status = 0;
    EXPECT_TRUE(mmp_arrays_ready(status));
    EXPECT_EQ(status, 0);
    deallocate_mmp();
  }
  EXPECT_EQ(mmp_work.tl_block_jac.size(), 0);
  EXPECT_TRUE(mmp_work.tl_unknowns.empty());
  deallocate_mmp();  // a second release does nothing
  EXPECT_FALSE(mmp_work.allocated);
}

TEST(MmpWork, OneComponentGivesEmptyBlockArrays) {
  allocate_mmp(1);
  EXPECT_EQ(mmp_work.mmp_ntl, 0);
  EXPECT_TRUE(mmp_work.tl_unknowns.empty());
  EXPECT_TRUE(mmp_work.tl_dxdp.empty());
  int status = 0;
  EXPECT_TRUE(mmp_arrays_ready(status));
  deallocate_mmp();
}

TEST(MmpWork, FailedAllocationIsReportedAndTouchesNothing) {
  mmp_dp_dlnk = 12.5;
  mmp_alloc_limit = 1000;  // the two block stacks at nc = 5 hold 1125 values each
  allocate_mmp(5);
  mmp_alloc_limit = std::numeric_limits<std::ptrdiff_t>::max();
  EXPECT_EQ(mmp_work.tl_block_jac.size(), 0);
  EXPECT_EQ(mmp_work.tl_unknowns.size(), 44);  // the others are still taken
  message_buffer.clear();
  int status = 0;
  EXPECT_FALSE(mmp_arrays_ready(status));
  EXPECT_EQ(status, -1);
  EXPECT_EQ(message_buffer, "Not enough memory for the calculation");

  // The solvers refuse at once instead of reading missing arrays.
  CompVec z;
  int it = 7;
  status = 0;
  mmp_tieline_update(5, 100.0, 350.0, z, z, it, status);
  EXPECT_EQ(status, -1);
  EXPECT_EQ(it, 0);
  double p = 100.0, lnk = 0.3;
  int k = 1, i = 1;
  mmp_solve_tielines(5, p, 350.0, z, z, 0.1, k, i, lnk, it, status);
  EXPECT_EQ(status, -1);
  EXPECT_EQ(p, 100.0);

  deallocate_mmp();
  allocate_mmp(5);  // a fresh calculation gets its arrays again
  EXPECT_TRUE(mmp_arrays_ready(status));
  deallocate_mmp();
  EXPECT_EQ(mmp_dp_dlnk, 12.5);  // lives across calculations
}

TEST(MmpWork, SaveStateCopiesUnknownsAlphasAndPressure) {
  allocate_mmp(3);
  mmp_work_record& w = mmp_work;
  for (int j = 1; j <= w.mmp_nunk; ++j) w.tl_unknowns(j) = 0.1 * j;
  for (int t = 1; t <= 3; ++t) w.tl_alpha(t) = 1.5 * t;
  w.tl_alpha_saved(3) = -9.0;
  double p_saved = 0.0;
  mmp_save_state(123.4, p_saved);
  EXPECT_EQ(p_saved, 123.4);
  for (int j = 1; j <= w.mmp_nunk; ++j) EXPECT_EQ(w.tl_unknowns_saved(j), 0.1 * j);
  EXPECT_EQ(w.tl_alpha_saved(1), 1.5);
  EXPECT_EQ(w.tl_alpha_saved(2), 3.0);
  EXPECT_EQ(w.tl_alpha_saved(3), -9.0);  // element nc is not a crossing parameter
  deallocate_mmp();
}

}  // namespace
}  // namespace varnok
