#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <fstream>
#include <random>
#include <sstream>
#include <string>

#include "core/app_settings.h"
#include "core/free_format.h"
#include "core/safe_write.h"
#include "platform/script.h"
#include "platform/settings_store.h"
#include "project/characterization_section.h"
#include "project/project_file.h"
#include "project/project_sections.h"
#include "thermo/fluid_record.h"

namespace varnok {
namespace {

std::string golden_text() {
  std::ifstream in(std::string(VARNOK_FIXTURES) + "/project/golden3.vnk", std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Bytes that matter to the free-format reader, and some that do not.
constexpr std::string_view kInteresting = "0123456789 ,/'\"*.+-eEdD\n\t[]xNaI\r";

std::string mutate(std::string text, std::mt19937& rng) {
  auto pick = [&](std::size_t n) {
    return n == 0 ? 0 : std::uniform_int_distribution<std::size_t>(0, n - 1)(rng);
  };
  const int steps = 1 + static_cast<int>(pick(3));
  for (int s = 0; s < steps && !text.empty(); ++s) {
    switch (pick(5)) {
      case 0:  // cut
        text.resize(pick(text.size()));
        break;
      case 1:  // bytes flipped to any value
        for (int k = 0, n = 1 + static_cast<int>(pick(4)); k < n && !text.empty(); ++k) {
          text[pick(text.size())] = static_cast<char>(pick(256));
        }
        break;
      case 2:  // bytes replaced by ones the reader looks at
        for (int k = 0, n = 1 + static_cast<int>(pick(4)); k < n && !text.empty(); ++k) {
          text[pick(text.size())] = kInteresting[pick(kInteresting.size())];
        }
        break;
      case 3: {  // a run of lines duplicated
        const std::size_t a = text.rfind('\n', pick(text.size()));
        const std::size_t from = a == std::string::npos ? 0 : a + 1;
        std::size_t to = from;
        for (int k = 0, n = 1 + static_cast<int>(pick(6)); k < n && to < text.size(); ++k) {
          const std::size_t e = text.find('\n', to);
          to = e == std::string::npos ? text.size() : e + 1;
        }
        text.insert(to, text.substr(from, to - from));
        break;
      }
      default: {  // a line removed
        const std::size_t a = text.rfind('\n', pick(text.size()));
        const std::size_t from = a == std::string::npos ? 0 : a + 1;
        const std::size_t e = text.find('\n', from);
        text.erase(from, e == std::string::npos ? std::string::npos : e - from + 1);
        break;
      }
    }
  }
  return text;
}

TEST(ProjectFileFuzz, MutatedFilesNeverBreakTheReader) {
  use_memory_settings();
  script_set({});  // every box answers at once
  const std::string golden = golden_text();
  ASSERT_FALSE(golden.empty());
  std::mt19937 rng(20261215u);
  int loaded = 0;
  for (int run = 0; run < 3000; ++run) {
    const std::string text = mutate(golden, rng);
    TextRecords src(text);
    int status = -9;
    read_project_file(src, status);
    ASSERT_TRUE(status == 0 || status == -1) << "run " << run;
    if (status != 0) continue;
    ++loaded;
    const auto& a = app_settings;
    ASSERT_TRUE(a.ncomp >= 1 && a.ncomp <= MAXNC) << "run " << run;
    ASSERT_TRUE(feed_tables.n_gas >= 0 && feed_tables.n_gas <= kMaxGas) << "run " << run;
    ASSERT_TRUE(a.eos_code >= 1 && a.eos_code <= 5) << "run " << run;
    ASSERT_TRUE(a.t_unit >= 1 && a.t_unit <= 4 && a.p_unit >= 1 && a.p_unit <= 4);
    for (int i = 1; i <= a.ncomp; ++i) ASSERT_TRUE(fluid.cid(i) >= 0 && fluid.cid(i) <= 40);
    ASSERT_LE(char_input.n_grouped, kCharGroups);
    ASSERT_TRUE(pore_radius > 0.0 && std::isfinite(pore_radius));

    // What was loaded saves to a file that reads back the same body.
    RecordWriter out;
    build_project_records(out);
    const int ncomp = a.ncomp;
    const std::string again = out.text();
    TextRecords back(again);
    read_project_file(back, status);
    ASSERT_EQ(status, 0) << "run " << run << "\n" << again;
    ASSERT_EQ(app_settings.ncomp, ncomp);
  }
  script_clear();
  // The mutations leave a fair share of readable files.
  EXPECT_GT(loaded, 300);
}

}  // namespace
}  // namespace varnok
