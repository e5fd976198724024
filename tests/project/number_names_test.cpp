// Component names that read as numbers: Save quotes them, Open takes a
// quoted one as a name, in the six- and the five-text layout; a bare number
// where a name belongs is still a record out of place.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "core/app_settings.h"
#include "core/text_buffers.h"
#include "platform/script.h"
#include "platform/settings_store.h"
#include "project/project_file.h"
#include "project/project_sections.h"
#include "tests/test_dirs.h"
#include "thermo/fluid_record.h"

namespace varnok {
namespace {

std::string file_text(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Every record but those whose 1-based numbers are listed.
std::string without_records(const std::string& text, std::initializer_list<std::size_t> drop) {
  TextRecords records(text);
  std::string out, record;
  for (std::size_t k = 1; records.next_record(record) == 0; ++k)
    if (std::find(drop.begin(), drop.end(), k) == drop.end()) out += record + "\n";
  return out;
}

// Saving and opening work on global stores and a global file path, not on arguments, so SetUp
// resets the stores and gives each test its own directory; otherwise one test's fluid could
// satisfy the next one's checks.
class NumberNames : public testing::Test {
 protected:
  void SetUp() override {
    use_memory_settings();
    script_set({});
    dir_ = test::unique_test_dir("varnok_number_names");
    std::filesystem::create_directories(dir_);
    app_settings = app_settings_record{};
    fluid = fluid_record{};
    feed_tables = feed_tables_record{};
    *crit_grid_link = GridTexts{};
    project_name = "numbers";
    app_settings.ncomp = 3;
    app_settings.eos_code = 3;
    app_settings.t_unit = app_settings.p_unit = 1;
    app_settings.task_index = 1;
    app_settings.task_t = 373.15;
    app_settings.task_p = 100.0;
    app_settings.slimtube_cfg = slimtube_config{200, 1.2, 5.0, 0.2, 1.0, 1.0};
    feed_tables.n_gas = 1;
    feed_tables.oil_compositions(1, 1) = 0.05;
    feed_tables.oil_compositions(2, 1) = 0.6;
    feed_tables.oil_compositions(3, 1) = 0.35;
    feed_tables.gas_compositions(1, 1) = 0.9;
    feed_tables.gas_compositions(2, 1) = 0.1;
    // Three ways a name can read as a number: a plain integer, a signed value with an exponent,
    // and twenty digits. The last exceeds a signed 64-bit integer and has more digits than a
    // double keeps, so it survives only if it is handled as text throughout.
    const char* rows[3][6] = {{"7", "304.2", "72.8", "0.225", "44.01", "0.274"},
                              {"-1.5e2", "190.56", "45.4", "0.008", "16.043", "0.288"},
                              {"12345678901234567890", "617.7", "20.8", "0.49", "142.29", "0.254"}};
    for (int i = 1; i <= 3; ++i)
      for (int c = 1; c <= 6; ++c) (*crit_grid_link)(i, c) = rows[i - 1][c - 1];
    file_path = (dir_ / "numbers.vnk").string();
  }
  void TearDown() override {
    script_clear();
    std::filesystem::remove_all(dir_);
  }
  std::filesystem::path dir_;
};

TEST_F(NumberNames, QuotedOnSaveAndNamesAgainOnOpen) {
  int status = -9;
  write_project_file(status);
  ASSERT_EQ(status, 0);
  const std::string saved = file_text(file_path);
  EXPECT_NE(saved.find("'7'"), std::string::npos) << saved;
  EXPECT_NE(saved.find("'-1.5e2'"), std::string::npos) << saved;
  const std::string names[3] = {"7", "-1.5e2", "12345678901234567890"};
  // Records 10 to 27 are the components, six each; the five-text layout has
  // no Zc record.
  for (const std::string& text : {saved, without_records(saved, {15, 21, 27})}) {
    // Clearing the stores makes sure the names checked below come from the file. Component i
    // starts at record 10 + 6(i - 1), so its sixth record is 15, 21 or 27; dropping those three
    // gives the five-text layout.
    fluid = fluid_record{};
    project_name.clear();
    TextRecords src(text);
    read_project_file(src, status);
    ASSERT_EQ(status, 0) << (transcript().empty() ? std::string() : transcript().back().text)
                         << text.substr(0, 400);
    for (int i = 1; i <= 3; ++i) EXPECT_EQ(fluid.comp_names[i - 1], names[i - 1]) << i;
    // A value after a name shows that the records stayed in step: with the wrong layout assumed,
    // this field would hold a neighbouring record.
    EXPECT_EQ(fluid.tc(2), 190.56);
  }
}

TEST_F(NumberNames, BareNumberWhereANameBelongsStaysRefused) {
  int status = -9;
  write_project_file(status);
  ASSERT_EQ(status, 0);
  std::string text = file_text(file_path);
  // Spaces take the place of the quotes, so the length stays the same and only the quoting differs
  // from the saved file.
  text.replace(text.find("'7'"), 3, " 7 ");
  // The reply has to be queued before the read, which raises a message when it refuses the file.
  ScriptItem ok;
  ok.kind = ScriptItem::Kind::message_reply;
  ok.reply = 4;
  script_set({ok});
  TextRecords src(text);
  read_project_file(src, status);
  EXPECT_NE(status, 0);
  // Saving leaves the fluid store as SetUp reset it, so an empty name shows that the refused read
  // stored nothing of the first component's name.
  EXPECT_EQ(fluid.comp_names[0], "");  // the stores as they were
}

}  // namespace
}  // namespace varnok
