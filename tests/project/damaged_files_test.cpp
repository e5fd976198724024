// One change each from a project that fills every section: the file is
// refused, or it loads with a notice naming what could not be read.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "core/text_buffers.h"
#include "tests/project/rich_project.h"

namespace varnok {
namespace {

using Lines = std::vector<std::string>;

Lines lines_of(const std::string& text) {
  TextRecords src(text);
  Lines out;
  for (std::string r; src.next_record(r) == 0;) out.push_back(r);
  return out;
}

std::string text_of(const Lines& lines) {
  std::string s;
  for (const std::string& l : lines) s += l + "\n";
  return s;
}

// Index of the first line equal to `line` (trailing blanks aside) from `from` on.
std::size_t at(const Lines& lines, std::string_view line, std::size_t from = 0) {
  for (std::size_t k = from; k < lines.size(); ++k) {
    if (trim_right(lines[k]) == line) return k;
  }
  ADD_FAILURE() << "no line " << line;
  return lines.size() - 1;
}

TEST(DamagedFiles, EachDamageIsRefusedOrNamed) {
  test::bind_section_hooks();
  const test::RichProject rich = test::RichProject::make();
  const Lines base = lines_of(rich.text);
  struct Case {
    const char* name;
    std::function<void(Lines&)> edit;
    std::string notice;  // empty: refused
    std::function<void()> check = [] {};
  };
  const std::string f = "golden3";
  const std::vector<Case> cases = {
      {"NaN in one experiment", [](Lines& l) { l[at(l, "Exp 3") + 4] = "  NaN 1 2"; },
       f + ": section [Exp_data] could not be read; 1 of 7 experiments could not be read and are "
           "dropped",
       [] {
         EXPECT_EQ(exp_count, 6);
         EXPECT_EQ(exp_records(3).name, "Exp 4");
       }},
      {"experiment line deleted",
       [](Lines& l) { l.erase(l.begin() + static_cast<long>(at(l, "Exp 5") + 2)); },
       f + ": section [Exp_data] could not be read; 1 of 7 experiments could not be read and are "
           "dropped",
       [] { EXPECT_EQ(exp_records(5).name, "Exp 6"); }},
      {"experiment at 0 K", [](Lines& l) { l[at(l, "Exp 1") + 1] = " 0.0 100.0"; },
       f + ": section [Exp_data] could not be read; 1 of 7 experiments could not be read and are "
           "dropped"},
      {"negative pressure",
       [](Lines& l) { l[at(l, "Exp 1") + 4] = "  -11.1 12.1 13.1"; },  // codes 1 5 3 12: Pres.
       f + ": section [Exp_data] could not be read; 1 of 7 experiments could not be read and are "
           "dropped"},
      {"mixture fraction 100000", [](Lines& l) { l[at(l, "Exp 2") - 1] = " 0 100000.0"; },
       f + ": section [Exp_data] could not be read; 1 of 7 experiments could not be read and are "
           "dropped"},
      {"cut after [units]", [](Lines& l) { l.resize(at(l, "[STD]")); },
       f + " ends early; sections [STD], [CID], [HYD], [WAT], [rpore] are missing"},
      {"cut inside the log block", [](Lines& l) { l.resize(at(l, "Bubble 1") + 2); },
       f + ": the results-log block could not be read whole; 3 entries are kept"},
      {"tag with a blank before it", [](Lines& l) { l[at(l, "[LBC]")] = " [LBC]"; },
       f + ": section [LBC] could not be read; defaults are used"},
      {"tag in other case", [](Lines& l) { l[at(l, "[shift_data]")] = "[SHIFT_DATA]"; },
       f + ": section [shift_data] could not be read; defaults are used"},
      {"tag cut by one character", [](Lines& l) { l[at(l, "[parachor]")] = "[parachor"; },
       f + ": section [parachor] could not be read; defaults are used"},
      {"start line deleted",
       [](Lines& l) { l.erase(l.begin() + static_cast<long>(at(l, "START CHARACTERIZATION"))); },
       f + ": the characterization section could not be read; the characterization input is not "
           "kept"},
      {"negative characterization fraction",
       [](Lines& l) { l[at(l, "START CHARACTERIZATION") + 11] = " -0.01"; },
       f + ": the characterization section could not be read; the characterization input is not "
           "kept"},
      {"zero characterization density", [](Lines& l) { l[at(l, "1 0") - 2] = " 0.2 250.0 0.0"; },
       f + ": the characterization section could not be read; the characterization input is not "
           "kept"},
      {"[pvt_exp] count unreadable", [](Lines& l) { l[at(l, "[pvt_exp]") + 4] = " two"; },
       f + ": section [pvt_exp] could not be read; the PVT-simulation input is not kept",
       [] { EXPECT_FALSE(pvt_exp.defined); }},
      {"[visc_data] unit code 9", [](Lines& l) { l[at(l, "[visc_data]") + 2] = "           9"; },
       f + ": section [visc_data] could not be read; the viscosity input is not kept"},
      {"[visc_data] negative viscosity",
       [](Lines& l) { l[at(l, "[visc_data]") + 6] = "   73.3 -0.4"; },
       f + ": section [visc_data] could not be read; 1 of 3 points hold a negative pressure or "
           "viscosity and are dropped",
       [] { EXPECT_EQ(viscosity_input.npts, 2); }},
      {"log counts beyond its entries",
       [](Lines& l) { l[at(l, "Phase envelope 1") - 2][11] = '2'; },
       f + ": the results-log block could not be read whole; 12 entries are kept"},
      {"a doubled line in [WAT]",
       [](Lines& l) {
         l.insert(l.begin() + static_cast<long>(at(l, "[WAT]") + 1), l[at(l, "[WAT]") + 1]);
       },
       f + ": lines after section [WAT] belong to no section and are not read"},
      {"[units] tag deleted",
       [](Lines& l) { l.erase(l.begin() + static_cast<long>(at(l, "[units]"))); },
       f + ": section [Exp_data] could not be read; the lines after its 7 experiments could not be "
           "read"},
      {"a section twice",
       [](Lines& l) {
         l.insert(l.end(), {"[rpore]", " 1.0"});
       },
       f + ": section [rpore] stands twice; only the first is read"},
      {"Tc below its floor", [](Lines& l) { l[10] = " 0.00001"; }, ""},
      {"Mw below its floor", [](Lines& l) { l[13] = " 0.5"; }, ""},
      {"Zc 1.7", [](Lines& l) { l[14] = " 1.7"; }, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Lines lines = base;
    c.edit(lines);
    test::set_unchanged_sentinels();
    const int status = test::load(text_of(lines));
    if (c.notice.empty()) {
      EXPECT_EQ(status, -1);
      continue;
    }
    ASSERT_EQ(status, 0);
    EXPECT_NE(std::find(load_notices.begin(), load_notices.end(), c.notice), load_notices.end())
        << c.notice << "\nnotices:\n"
        << (load_notices.empty() ? "" : load_notices.front());
    c.check();
  }
  test::unbind_section_hooks();
}

// The reservoir pressure is written, and read back, also without the
// reservoir temperature and Psat.
TEST(DamagedFiles, AReservoirPressureAloneIsKept) {
  test::bind_section_hooks();
  test::rich_project_text();
  res_specs.has_t_psat = false;
  const std::string text = test::saved();
  res_specs = res_specs_record{};
  ASSERT_EQ(test::load(text), 0);
  EXPECT_TRUE(res_specs.has_pres);
  EXPECT_EQ(res_specs.p_res, 310.25);
  test::unbind_section_hooks();
}

}  // namespace
}  // namespace varnok
