/*
 * Checks how folders, recent files, units and standard conditions pass between the settings store
 * and the program's global records. Most tests first create the default tree, because the read and
 * write routines fail without it, then change stored values and read them back. The routines
 * report through a status argument: -1 is success and 0 is failure, and a failed read leaves the
 * values it did not reach as they were. The store is held in memory except in the last test, which
 * switches to an INI file to check that settings last from one start to the next.
 */
#include "project/registry_settings.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "core/app_settings.h"
#include "core/text_buffers.h"
#include "platform/settings_store.h"

namespace varnok {
namespace {

namespace fs = std::filesystem;

constexpr const char* kUnits = "Varnok/units";
constexpr const char* kRecent = "Varnok/recent files";

// A fresh folder under the system's temporary folder, removed afterwards.
class TempFolder {
 public:
  // The process id keeps test programs running at the same time apart. Removing the folder first
  // clears what an earlier run with the same id may have left.
  explicit TempFolder(const std::string& name)
      : path_(fs::temp_directory_path() /
              ("varnok_units_" + name + "_" + std::to_string(::getpid()))) {
    fs::remove_all(path_);
    fs::create_directories(path_);
  }
  // The error-code form is used because an exception leaving a destructor would end the program.
  ~TempFolder() {
    std::error_code ec;
    fs::remove_all(path_, ec);
  }
  const fs::path& path() const { return path_; }
  // With create false only the path is made, which gives a test the name of a file that does not
  // exist. The temporary stream closes at the end of its statement, so the file is complete when
  // its path is returned.
  std::string file(const std::string& name, bool create = true) const {
    const fs::path p = path_ / name;
    if (create) std::ofstream(p) << "project\n";
    return p.string();
  }

 private:
  fs::path path_;
};

// The routines work on globals, so the fixture puts app_settings back as it found it and clears
// the recent list around each test. start_folder is not restored; tests that check it set it
// first.
class RegistrySettings : public testing::Test {
 protected:
  void SetUp() override {
    use_memory_settings();
    saved_ = app_settings;
    recent_files_list = recent_files_record{};
  }
  // Going back to the memory store also drops whatever the test stored.
  void TearDown() override {
    app_settings = saved_;
    recent_files_list = recent_files_record{};
    use_memory_settings();
  }
  // Returns the status of creating the default tree, so a test can require -1 before it goes on.
  static int created() {
    int status = 0;
    create_registry_defaults(status);
    return status;
  }
  // The marker lets a query that leaves its argument untouched be told from a stored empty or
  // blank text.
  static std::string text(const char* key, const char* name) {
    std::string value = "<missing>";
    settings_get_text(key, name, value);
    return value;
  }
  app_settings_record saved_;
};

TEST_F(RegistrySettings, FirstStartCreatesDefaultsWithTheirTypes) {
  ASSERT_EQ(created(), -1);
  EXPECT_TRUE(settings_key_exists("Varnok/folders"));
  // Creating the defaults makes only the folder key; the start folder's value is stored by
  // init_registry_settings.
  EXPECT_FALSE(settings_value_exists("Varnok/folders", "start dir"));
  EXPECT_TRUE(settings_value_exists("Varnok/version", ""));
  EXPECT_EQ(text("Varnok/version", ""), "");
  // An unused slot starts as a single blank, not as an empty text.
  for (const char* name : {"file1", "file2", "file3", "file4"}) EXPECT_EQ(text(kRecent, name), " ");
  for (const char* name :
       {"temperature", "pressure", "volume", "mass", "moles", "eos", "Bo", "Bg", "Rs"}) {
    // Starts at 0 so that the 1 below can only come from the store.
    int v = 0;
    EXPECT_TRUE(settings_get_int(kUnits, name, v)) << name;
    EXPECT_EQ(v, 1) << name;
  }
  int v = 0;
  EXPECT_FALSE(settings_get_int(kUnits, "Tstd", v));  // text, not an integer
  EXPECT_EQ(text(kUnits, "Tstd"), "288.15");
  EXPECT_EQ(text(kUnits, "Pstd"), "1.00");
}

TEST_F(RegistrySettings, LaterStartKeepsStoredValues) {
  ASSERT_EQ(created(), -1);
  ASSERT_TRUE(settings_set_int(kUnits, "pressure", 3));
  ASSERT_TRUE(settings_set_text(kRecent, "file1", "/somewhere/a.vnk"));
  // The second creation must only add what is missing: pressure stays 3 and does not fall back to
  // the default 1.
  ASSERT_EQ(created(), -1);
  int p = 0;
  settings_get_int(kUnits, "pressure", p);
  EXPECT_EQ(p, 3);
  EXPECT_EQ(text(kRecent, "file1"), "/somewhere/a.vnk");
}

TEST_F(RegistrySettings, StartUpSetsBothFoldersToTheWorkingFolder) {
  TempFolder first("first"), second("second");
  init_registry_settings(first.path().string());
  EXPECT_EQ(start_folder, first.path().string());
  int status = 0;
  // Storing succeeds even for a file's path with trailing blanks. Whether the path is a folder is
  // checked when it is read.
  set_current_dir_reg(first.file("x.vnk") + "   ", status);
  EXPECT_EQ(status, -1);

  // The next start forgets both.
  init_registry_settings(second.path().string());
  EXPECT_EQ(start_folder, second.path().string());
  std::string current = "unchanged";
  get_current_dir_reg(current, status);
  EXPECT_EQ(status, -1);
  EXPECT_EQ(current, second.path().string());
  EXPECT_EQ(text("Varnok/folders", "start dir"), second.path().string());
}

TEST_F(RegistrySettings, FolderThatDoesNotExistIsNotUsed) {
  ASSERT_EQ(created(), -1);
  TempFolder here("here");
  int status = 0;
  set_start_dir_reg(here.path().string() + "  ", status);
  EXPECT_EQ(status, -1);
  EXPECT_EQ(text("Varnok/folders", "start dir"), here.path().string());  // no trailing blanks
  std::string buffer = "before";
  get_start_dir_reg(buffer, status);
  EXPECT_EQ(buffer, here.path().string());

  // The getter reports 0 for a folder that is gone and must leave the buffer alone, so a caller
  // keeps its own default.
  set_start_dir_reg((here.path() / "gone").string(), status);
  buffer = "before";
  get_start_dir_reg(buffer, status);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(buffer, "before");
  // A file is no folder either.
  set_current_dir_reg(here.file("p.vnk"), status);
  get_current_dir_reg(buffer, status);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(buffer, "before");

  // At start-up the working folder replaces it.
  start_folder = "stale";
  // Both the global and the stored value are set to something unusable, so the result must come
  // from the argument of init_registry_settings.
  ASSERT_TRUE(settings_set_text("Varnok/folders", "start dir", "x"));
  init_registry_settings(here.path().string());
  EXPECT_EQ(start_folder, here.path().string());
}

TEST_F(RegistrySettings, RecentFilesSkipMissingAndAddPutsNewFirst) {
  ASSERT_EQ(created(), -1);
  TempFolder dir("recent");
  // B gets a path but no file, so the stored list has a gap at its second place.
  const std::string a = dir.file("A.vnk"), b = dir.file("B.vnk", false), c = dir.file("C.vnk"),
                    d = dir.file("D.vnk"), e = dir.file("E.vnk");
  settings_set_text(kRecent, "file1", a);
  settings_set_text(kRecent, "file2", b);
  settings_set_text(kRecent, "file3", c);
  settings_set_text(kRecent, "file4", d);
  int status = 0;
  read_recent_files(status);
  EXPECT_EQ(status, -1);
  // The list closes up over the missing B: C moves from place 3 to 2 and D from 4 to 3, leaving
  // place 4 empty.
  ASSERT_EQ(recent_files_list.count, 3);
  EXPECT_EQ(recent_files_list.files(1), a);
  EXPECT_EQ(recent_files_list.files(2), c);
  EXPECT_EQ(recent_files_list.files(3), d);
  EXPECT_EQ(recent_files_list.files(4), "");

  // E goes first and the three files found move down one place, so B disappears from the store.
  add_recent_file(e);
  EXPECT_EQ(text(kRecent, "file1"), e);
  EXPECT_EQ(text(kRecent, "file2"), a);
  EXPECT_EQ(text(kRecent, "file3"), c);
  EXPECT_EQ(text(kRecent, "file4"), d);
  // Adding changes only the store. The list in memory still has 3 entries until read_recent_files
  // runs again.
  EXPECT_EQ(recent_files_list.count, 3);  // read again by the caller
  read_recent_files(status);
  EXPECT_EQ(recent_files_list.count, 4);
  EXPECT_EQ(recent_files_list.files(1), e);

  // Already listed, also with trailing blanks: nothing moves.
  add_recent_file(c + "   ");
  add_recent_file(e);
  EXPECT_EQ(text(kRecent, "file1"), e);
  EXPECT_EQ(text(kRecent, "file3"), c);
}

TEST_F(RegistrySettings, ShortListStoresEmptyValuesThatAreNeverListed) {
  ASSERT_EQ(created(), -1);
  TempFolder dir("short");
  const std::string a = dir.file("A.vnk");
  int status = 0;
  read_recent_files(status);  // " " in every value
  EXPECT_EQ(recent_files_list.count, 0);
  add_recent_file(a);
  EXPECT_EQ(text(kRecent, "file1"), a);
  // Places beyond the list are overwritten with empty texts, replacing the single blanks of the
  // defaults.
  EXPECT_EQ(text(kRecent, "file2"), "");
  EXPECT_EQ(text(kRecent, "file4"), "");
  read_recent_files(status);
  EXPECT_EQ(recent_files_list.count, 1);
  EXPECT_EQ(recent_files_list.files(1), a);

  // A failing query stops the list with what was found.
  settings_remove_value(kRecent, "file2");
  settings_set_text(kRecent, "file3", a);
  read_recent_files(status);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(recent_files_list.count, 1);

  // The menu-bar variant leaves its argument alone.
  int menu_status = 0;
  read_recent_files2(menu_status);
  EXPECT_EQ(menu_status, 0);
  EXPECT_EQ(recent_files_list.count, 1);
}

TEST_F(RegistrySettings, UnitsReadWithRangeChecks) {
  ASSERT_EQ(created(), -1);
  struct Case {
    const char* name;
    int stored;
    // The pointer to a member lets one table tie each stored name to the field it is read into.
    int app_settings_record::*field;
    int expected;
  };
  // A code outside its unit's range becomes 1. The upper limits differ: 3 is kept for moles but
  // replaced for Bg, and 2 is kept for Bo.
  const Case cases[] = {
      {"temperature", 0, &app_settings_record::t_unit, 1},
      {"pressure", 3, &app_settings_record::p_unit, 3},
      {"volume", -2, &app_settings_record::v_unit, 1},
      {"mass", 4, &app_settings_record::m_unit, 1},
      {"moles", 3, &app_settings_record::n_unit, 3},
      {"Bo", 2, &app_settings_record::bo_unit, 2},
      {"Bg", 3, &app_settings_record::bg_unit, 1},
      {"Rs", 7, &app_settings_record::rs_unit, 1},
  };
  for (const Case& c : cases) settings_set_int(kUnits, c.name, c.stored);
  // Covers the upper end 5, the values just outside the range 1 to 5, a negative one and a plain
  // valid one.
  for (int eos : {5, 0, 6, -1, 3}) {
    settings_set_int(kUnits, "eos", eos);
    // 99 is neither stored nor expected, so a 1 found afterwards was set by the read.
    app_settings.eos_code = 99;
    for (const Case& c : cases) app_settings.*c.field = 99;
    int status = 0;
    read_units_reg(status);
    // A code out of range is replaced without counting as a failure.
    EXPECT_EQ(status, -1);
    EXPECT_EQ(app_settings.eos_code, eos >= 1 && eos <= 5 ? eos : 1) << "eos " << eos;
    for (const Case& c : cases) EXPECT_EQ(app_settings.*c.field, c.expected) << c.name;
  }
}

TEST_F(RegistrySettings, StandardConditionsTextForms) {
  ASSERT_EQ(created(), -1);
  struct Case {
    std::string tstd, pstd;
    double t, p;
  };
  // A number without a decimal point takes its last two digits as decimals, so 28815 becomes
  // 288.15 and 100 becomes 1.00. A written point takes precedence, which keeps all three decimals
  // of 293.155. The second case carries a null character inside the stored text, and it must not
  // spoil the number.
  const Case cases[] = {
      {"288.15", "1.00", 288.15, 1.0},
      {std::string("288.15") + '\0', std::string("1.00") + '\0', 288.15, 1.0},
      {"    288.15", "      1.00", 288.15, 1.0},
      {"     28815", "       100", 288.15, 1.0},  // two implied decimals
      {"   293.155", "1.5", 293.155, 1.5},
  };
  for (const Case& c : cases) {
    settings_set_text(kUnits, "Tstd", c.tstd);
    settings_set_text(kUnits, "Pstd", c.pstd);
    // Zero is not among the expected results, so a value left unread shows.
    app_settings.t_std = app_settings.p_std = 0.0;
    int status = 0;
    read_units_reg(status);
    EXPECT_EQ(status, -1) << c.tstd;
    EXPECT_DOUBLE_EQ(app_settings.t_std, c.t) << c.tstd;
    EXPECT_DOUBLE_EQ(app_settings.p_std, c.p) << c.pstd;
  }
}

TEST_F(RegistrySettings, WriteThenReadUnits) {
  ASSERT_EQ(created(), -1);
  app_settings.t_std = 293.15;
  app_settings.p_std = 1.0;
  app_settings.eos_code = 4;
  app_settings.t_unit = 2;
  app_settings.p_unit = 4;
  app_settings.v_unit = 3;
  app_settings.m_unit = 2;
  app_settings.n_unit = 3;
  app_settings.bo_unit = app_settings.bg_unit = app_settings.rs_unit = 2;
  int status = 0;
  write_units_reg(status);
  EXPECT_EQ(status, -1);
  // The text is right-aligned in ten characters with two decimals: four blanks before 293.15, six
  // before 1.00.
  EXPECT_EQ(text(kUnits, "Tstd"), "    293.15");
  EXPECT_EQ(text(kUnits, "Pstd"), "      1.00");
  const app_settings_record written = app_settings;
  // Resetting the record forces the values compared below to come from the store. 293.15 needs no
  // more than two decimals, so it comes back exactly.
  app_settings = app_settings_record{};
  read_units_reg(status);
  EXPECT_EQ(status, -1);
  EXPECT_EQ(app_settings.t_std, 293.15);
  EXPECT_EQ(app_settings.p_std, 1.0);
  EXPECT_EQ(app_settings.eos_code, 4);
  EXPECT_EQ(app_settings.t_unit, written.t_unit);
  EXPECT_EQ(app_settings.p_unit, written.p_unit);
  EXPECT_EQ(app_settings.v_unit, written.v_unit);
  EXPECT_EQ(app_settings.m_unit, written.m_unit);
  EXPECT_EQ(app_settings.n_unit, written.n_unit);
  EXPECT_EQ(app_settings.rs_unit, 2);
}

TEST_F(RegistrySettings, UnreadableValueStopsTheRead) {
  ASSERT_EQ(created(), -1);
  settings_set_int(kUnits, "temperature", 3);
  // Temperature is read before volume and mass after it, so a failure at volume shows which values
  // a stopped read has already changed. Nothing is rolled back.
  settings_set_text(kUnits, "volume", "abc");
  settings_set_int(kUnits, "mass", 2);
  app_settings.t_unit = app_settings.m_unit = 9;
  app_settings.t_std = 300.0;
  int status = 0;
  read_units_reg(status);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(app_settings.t_unit, 3);  // read before the failure
  EXPECT_EQ(app_settings.m_unit, 9);  // after it: as it was
  EXPECT_EQ(app_settings.t_std, 300.0);

  // With volume readable again the read gets as far as the standard conditions. Tstd comes before
  // Pstd, so t_std is updated even though the pressure fails.
  settings_set_int(kUnits, "volume", 1);
  // NaN is in the list because common number parsers accept it, while here it must be refused like
  // any other text.
  for (const char* bad : {"", "    ", "abc", "NaN"}) {
    settings_set_text(kUnits, "Pstd", bad);
    app_settings.p_std = 2.0;
    read_units_reg(status);
    EXPECT_EQ(status, 0) << '"' << bad << '"';
    EXPECT_EQ(app_settings.p_std, 2.0) << '"' << bad << '"';
    EXPECT_EQ(app_settings.t_std, 288.15);
  }
}

TEST_F(RegistrySettings, MissingTreeFailsEveryRoutineAndChangesNothing) {
  app_settings.t_unit = 2;
  // 5 is neither status value, so the 0 below must have been written by the routine.
  int status = 5;
  read_units_reg(status);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(app_settings.t_unit, 2);
  write_units_reg(status);
  EXPECT_EQ(status, 0);
  // The list is filled by hand, since a failing read must not clear it or its count.
  recent_files_list.count = 2;
  recent_files_list.files(1).push_back('a');
  read_recent_files(status);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(recent_files_list.count, 2);
  add_recent_file("/x.vnk");
  set_start_dir_reg("/tmp", status);
  EXPECT_EQ(status, 0);
  std::string buffer = "kept";
  get_current_dir_reg(buffer, status);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(buffer, "kept");
  // None of the writes above may create the tree as a side effect.
  EXPECT_FALSE(settings_key_exists("Varnok"));
}

TEST_F(RegistrySettings, IniFileKeepsTheSettingsAcrossStarts) {
  TempFolder config("config");
  const char* old = std::getenv("VARNOK_CONFIG_DIR");
  // The text is copied because the pointer from getenv may no longer be valid once setenv changes
  // the variable.
  const std::string old_value = old ? old : "";
  ::setenv("VARNOK_CONFIG_DIR", config.path().c_str(), 1);
  // The variable must be set before this switch, so that the settings file lands in the temporary
  // folder and not among the user's own settings.
  use_ini_settings();
  ASSERT_EQ(created(), -1);
  app_settings.p_unit = 3;
  app_settings.t_unit = 4;
  app_settings.t_std = 293.15;
  int status = 0;
  write_units_reg(status);
  EXPECT_EQ(status, -1);
  EXPECT_TRUE(fs::exists(settings_file_path()));

  use_ini_settings();  // a new start reads the file again
  ASSERT_EQ(created(), -1);
  app_settings = app_settings_record{};
  read_units_reg(status);
  EXPECT_EQ(status, -1);
  EXPECT_EQ(app_settings.p_unit, 3);
  EXPECT_EQ(app_settings.t_unit, 4);
  EXPECT_EQ(app_settings.t_std, 293.15);

  // A variable that was not set before is removed again, because an empty value is not the same as
  // none.
  if (old)
    ::setenv("VARNOK_CONFIG_DIR", old_value.c_str(), 1);
  else
    ::unsetenv("VARNOK_CONFIG_DIR");
  // The switch is made here because the temporary folder is removed when the test body ends, which
  // is before TearDown runs.
  use_memory_settings();
}

}  // namespace
}  // namespace varnok
