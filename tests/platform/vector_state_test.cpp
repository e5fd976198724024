// The platform calls that run Qt hand control back with the upper vector
// state clean, so that the numerics after them do not pay the SSE/AVX
// transition on every call into the C library.
#include <gtest/gtest.h>

#include <vector>

#include "platform/chart_kit.h"
#include "platform/display_list.h"
#include "platform/graphics_kit.h"
#include "platform/gui_kit.h"

#if defined(__x86_64__)
#include <cpuid.h>
#endif

namespace varnok {
namespace {

#if defined(__x86_64__)
// XGETBV with ECX = 1 (XINUSE): which state components are not in their
// initial state. Bit 2: upper halves of ymm0-15; bit 6: upper halves of zmm0-15.
bool xinuse_available() {
  unsigned a = 0, b = 0, c = 0, d = 0;
  if (!__get_cpuid_count(0xd, 1, &a, &b, &c, &d)) return false;
  return (a & 4u) != 0 && __builtin_cpu_supports("avx");
}

unsigned long long xinuse() {
  unsigned lo = 0, hi = 0;
  __asm__ volatile("xgetbv" : "=a"(lo), "=d"(hi) : "c"(1));
  return (static_cast<unsigned long long>(hi) << 32) | lo;
}

constexpr unsigned long long kUpperState = (1ull << 2) | (1ull << 6);
#endif

TEST(VectorState, CleanAfterTheCallsThatRunQt) {
#if !defined(__x86_64__)
  GTEST_SKIP() << "x86-64 only";
#else
  if (!xinuse_available()) GTEST_SKIP() << "the CPU cannot report its vector state";
  GMINITIALIZEMENU();
  EXPECT_EQ(xinuse() & kUpperState, 0u) << "after the application is made";
  GMSETGUIGRIDMODE(0);
  const int master = GMCREATEMASTERWINDOW(1, 1, 640, 480, "Varnok", "AAA", 1200);
  const int panel = GMCREATEPANEL(master, 0, 0, 640, 460);
  const int frame = GMCREATEGRAPHICSFRAME(panel, 1, 1, 500, 300, 1, 500, 1, 300, 0, 0, 0, 5, 666);
  const int bar = GMCREATEPROGRESSBAR(panel, 1, 320, 500, 20);
  GMMANAGE();
  EXPECT_EQ(xinuse() & kUpperState, 0u) << "after the window is shown";
  GMACTIVATEGRAPHICSFRAME(frame);
  GSETLINECOLOUR(10);
  GFILLRECT(1, 1, 500, 300, 0, 0);
  GSETLINECOLOUR(1);
  GGSETAXESPOS(1, 50, 40, 400, 1);
  GGSETAXESSCALING(32596, 10, 0.0, 100.0, 1);
  GGDRAWAXES(32569, 32760, 32760, 1);
  std::vector<GraphPoint> curve;
  for (int i = 0; i <= 20; ++i) curve.push_back({5.0 * i, 0.05 * i});
  GGADDGRAPHPOLYLINE(int(curve.size()), curve);
  GFLUSHGRAPHICS();
  GMSETPROGRESSVALUE(bar, 50);
  EXPECT_EQ(xinuse() & kUpperState, 0u) << "after a progress update";
  GMFLUSHCALLBACKQUEUE();
  EXPECT_EQ(xinuse() & kUpperState, 0u) << "after the events are processed";
  EXPECT_FALSE(GMCHECKCALLBACK(4242));
  EXPECT_EQ(xinuse() & kUpperState, 0u) << "after an event poll";
  std::vector<unsigned int> rgb;
  int w = 0, h = 0;
  ASSERT_TRUE(render_frame_pixels(frame, 500, 300, rgb, w, h));
  EXPECT_EQ(xinuse() & kUpperState, 0u) << "after the chart is painted to an image";
  GMCLOSEMENU();
#endif
}

}  // namespace
}  // namespace varnok
