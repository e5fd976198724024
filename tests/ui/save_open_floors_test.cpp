// Save and Open agree on what a project file can hold: a value that Open
// refuses (the file, or a value of a section with its line named) is one
// that Save refuses to write, with the reason the user sees.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "core/app_settings.h"
#include "core/text_buffers.h"
#include "experiments/exp_store.h"
#include "platform/gui_kit.h"
#include "project/characterization_section.h"
#include "project/project_file.h"
#include "project/pvt_sim_input.h"
#include "sampledb/sample_db.h"
#include "stores/main_widgets.h"
#include "tests/project/rich_project.h"
#include "thermo/fluid_record.h"
#include "thermo/phase_properties.h"
#include "ui/project_commands.h"
#include "ui_fixture.h"
#include "viscosity/viscosity_task.h"

namespace varnok {
namespace {

namespace fs = std::filesystem;
using testing::joined;
using testing::reply;

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t at = 0;
  while (at < text.size()) {
    const std::size_t end = text.find('\n', at);
    lines.push_back(text.substr(at, end - at));
    if (end == std::string::npos) break;
    at = end + 1;
  }
  return lines;
}

// The line (1-based) `offset` lines after the first one that holds only
// `anchor` (blanks aside); 0 when there is none.
std::size_t line_after(const std::string& text, const std::string& anchor, int offset) {
  const std::vector<std::string> lines = lines_of(text);
  for (std::size_t i = 0; i < lines.size(); ++i)
    if (trim(lines[i]) == anchor) return i + 1 + static_cast<std::size_t>(offset);
  return 0;
}

class SaveOpenFloors : public testing::UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    open_window();
    rich_ = test::rich_project_text();
  }
  // The rich project open and shown, as after Open.
  void open_rich() {
    script_clear();
    int status = 0;
    load_project_text(rich_, status);
    ASSERT_EQ(status, 0);
    ASSERT_TRUE(load_notices.empty()) << load_notices.front();
    int mode = 0;
    disp_new_proj(mode);
    file_path = (dir_ / "floors.vnk").string();
  }
  std::string rich_;
};

TEST_F(SaveOpenFloors, SaveRefusesWhatOpenRefusesInEverySection) {
  struct Case {
    const char* name;
    std::function<void()> spoil;  // a value set in the stores (or the grid)
    std::string save_reason;      // what Save's box says
    std::string anchor;           // where the value stands in the file
    int offset;
    std::string section;  // empty: the main body, and Open refuses the file
    std::string why;      // what Open's notice says of the value
  };
  const std::vector<Case> cases = {
      {"molar mass 9.99e307",
       [] { GMSETCELLSETTING(main_widgets.tabs.crit_grid, 5, 2, "9.99e307"); },
       "The molecular weight of component 2 (C1) is above 100000 g/mol", "C1", 4, "", ""},
      {"critical viscosity below 0", [] { fluid.crit_visc(2) = -0.5; },
       "Component 2 (C1): the critical viscosity is below 0", "[crit_visc]", 2,
       "section [crit_visc]", "the critical viscosity is below 0"},
      {"characterization molar mass 0", [] { char_input.cmw(12) = 0.0; },
       "The characterization input, C7: the molar mass is at or below 0", "START CHARACTERIZATION",
       22, "the characterization section", "the molar mass is at or below 0"},
      {"characterization amount -0.5", [] { char_input.cz(4) = -0.5; },
       "The characterization input, C1: the amount is negative", "START CHARACTERIZATION", 14,
       "the characterization section", "the amount is negative"},
      {"PVT-list pressure 0", [] { pvt_exp.cme_oil_p(2) = 0.0; },
       "The PVT-simulation input, CME for an oil, point 2: the pressure is at or below 0",
       "[pvt_exp]", 9, "section [pvt_exp]", "the pressure is at or below 0"},
      {"PVT separator pressure -5", [] { pvt_exp.sep_p(1) = -5.0; },
       "The PVT-simulation input, separator stage 1: the pressure is at or below 0", "[pvt_exp]", 5,
       "section [pvt_exp]", "the pressure is at or below 0"},
      {"viscosity pressure 0", [] { viscosity_input.p(1) = 0.0; },
       "The viscosity input, point 1: the pressure is at or below 0", "[visc_data]", 5,
       "section [visc_data]", "the pressure is at or below 0"},
      {"negative viscosity pressure", [] { viscosity_input.p(3) = -10.0; },
       "The viscosity input, point 3: the pressure is at or below 0", "[visc_data]", 7,
       "section [visc_data]", "the pressure is at or below 0"},
      {"experiment at 0 K", [] { exp_records(3).t = 0.0; },
       "Experiment 3 (Exp 3): the temperature is at or below 0 K", "Exp 3", -1,
       "section [Exp_data]", "experiment \"Exp 3\" is dropped: the temperature is at or below 0 K"},
      {"mixture fraction 123456", [] { exp_records(2).mix_fraction = 123456.0; },
       "Experiment 2 (Exp 2): the mixture fraction is outside 0 to 1", "Exp 2", -2,
       "section [Exp_data]",
       "experiment \"Exp 2\" is dropped: the mixture fraction is outside 0 to 1"},
      {"standard temperature below 0 K", [] { app_settings.t_std = -5.0; },
       "The standard temperature is at or below 0 K", "[STD]", 1, "section [STD]",
       "the standard temperature is at or below 0 K"},
      {"pore radius 0", [] { pore_radius = 0.0; }, "The pore radius is at or below 0 m", "[rpore]",
       1, "section [rpore]", "the pore radius is at or below 0 m"},
      {"reservoir pressure 0", [] { res_specs.p_res = 0.0; },
       "The reservoir pressure is below 0.001 atm", "[pres]", 1, "section [pres]",
       "the pressure is below 0.001 atm"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    open_rich();
    c.spoil();

    // Save refuses, naming the value.
    script_set({reply(1)});
    int status = 0;
    save_project(status);
    EXPECT_NE(status, 0);
    EXPECT_FALSE(fs::exists(file_path));
    const std::string shown = joined(transcript_lines());
    EXPECT_NE(shown.find("message: Error while saving file | " + c.save_reason +
                         "|The project could not be opened again and is not saved."),
              std::string::npos)
        << shown;

    // The same value in a file: Open refuses the file or names the line.
    const std::string written = test::saved();
    const std::size_t line = line_after(written, c.anchor, c.offset);
    ASSERT_GT(line, 0u);
    script_clear();
    script_set({reply(1)});
    status = test::load(written);
    const std::string boxes = joined(transcript_lines());
    if (c.section.empty()) {
      EXPECT_EQ(status, -1);
      EXPECT_NE(boxes.find("Invalid input format       \n"), std::string::npos) << boxes;
    } else {
      EXPECT_EQ(status, 0);
      const std::string notice =
          "golden3, line " + std::to_string(line) + " in " + c.section + ": " + c.why;
      EXPECT_NE(std::find(load_notices.begin(), load_notices.end(), notice), load_notices.end())
          << notice << "\n"
          << joined(load_notices);
    }
    close_project();
  }

  // Unspoiled, the project is saved and opens again whole and silent.
  open_rich();
  script_set({});
  int status = 0;
  save_project(status);
  ASSERT_EQ(status, 0);
  EXPECT_EQ(test::load(test::file_text(file_path)), 0);
  EXPECT_TRUE(load_notices.empty()) << joined(load_notices);
}

// The floors refuse nothing the program ships: every sample fluid opens
// silent, and Save writes it as opened.
TEST_F(SaveOpenFloors, EverySampleFluidOpensSilentAndSaves) {
  for (int k = 1; k <= kSampleFluidCount; ++k) {
    SCOPED_TRACE("sample " + std::to_string(k));
    script_clear();
    int status = 0;
    load_project_text(sample_text(k), status);
    ASSERT_EQ(status, 0);
    EXPECT_TRUE(load_notices.empty()) << joined(load_notices);
    int mode = 0;
    disp_new_proj(mode);
    file_path = (dir_ / ("sample" + std::to_string(k) + ".vnk")).string();
    script_set({});
    save_project(status);
    EXPECT_EQ(status, 0) << joined(transcript_lines());
    EXPECT_EQ(test::load(test::file_text(file_path)), 0);
    EXPECT_TRUE(load_notices.empty()) << joined(load_notices);
    close_project();
  }
}

// The bound on the molar mass keeps the parachor correlation finite: a
// component at the bound loads, and its parachor is the linear form.
TEST_F(SaveOpenFloors, MolarMassAtTheBoundLoadsWithAFiniteParachor) {
  for (const char* mw : {"100000", "100001"}) {
    SCOPED_TRACE(mw);
    std::vector<std::string> lines = lines_of(rich_);
    lines[13] = std::string(" ") + mw;  // component 1, Mw
    std::string text;
    for (const std::string& l : lines) text += l + "\n";
    script_set({reply(1)});
    const int status = test::load(text);
    script_clear();
    if (std::string(mw) == "100001") {
      EXPECT_EQ(status, -1);
      continue;
    }
    ASSERT_EQ(status, 0);
    EXPECT_EQ(fluid.mw(1), 1e5);
    estimate_parachors();
    EXPECT_TRUE(std::isfinite(fluid.parachor(1)));
    EXPECT_DOUBLE_EQ(fluid.parachor(1), 69.9 + 2.3 * 1e5);
  }
}

}  // namespace
}  // namespace varnok
