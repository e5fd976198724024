#include "ui/e300_commands.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QRadioButton>
#include <QTest>
#include <QTimer>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "core/app_settings.h"
#include "core/text_buffers.h"
#include "platform/gui_kit.h"
#include "platform/script.h"
#include "project/characterization_section.h"
#include "sampledb/sample_chooser.h"
#include "stores/main_widgets.h"
#include "tasks/results_log.h"
#include "thermo/phase_properties.h"
#include "tests/script_items.h"
#include "thermo/fluid_record.h"
#include "thermo/lbc_coefficients.h"
#include "ui/crit_grid.h"
#include "ui/mission.h"
#include "ui/new_project.h"
#include "ui/project_commands.h"
#include "ui_fixture.h"

namespace varnok {
namespace {

using testing::count_prefix;
using testing::file_answer;
using testing::window_title;

std::string fixture(const std::string& name) {
  return std::string(VARNOK_FIXTURES) + "/e300/" + name;
}

std::vector<std::string> list_entries(int list) {
  std::vector<std::string> out;
  std::string text;
  for (int n = 1; GMENQLISTENTRY(list, n, text) != -1; ++n) out.push_back(text);
  return out;
}

std::string read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

class E300Commands : public testing::UiTest {
 protected:
  void SetUp() override {
    testing::UiTest::SetUp();
    reset_component_warning();
  }
  // Imports a deck of fewer than 4 components through the Tools command
  // while no project is open; the once-per-run warning and the import's
  // notice (the decks give VCRIT beside a ZCRIT that disagrees) are answered.
  void import_deck(const std::string& name) {
    script_set({file_answer(fixture(name)), test::ok_reply(), test::ok_reply()});
    run_command(287);
    ASSERT_FALSE(script_failed()) << script_diagnostic();
    ASSERT_EQ(app_settings.project_open, 1);
  }
};

TEST_F(E300Commands, PsiDeckBecomesTheOpenNewProject) {
  open_window();
  app_settings.p_unit = 2;  // psi
  app_settings.t_unit = 3;
  app_settings.task_index = 5;
  feed_tables.n_gas = 3;
  for (int i = 1; i <= MAXNC; ++i) fluid.parachor(i) = 1000.0 + i;  // the fluid before
  import_deck("field.data");
  const app_settings_record& s = app_settings;
  EXPECT_EQ(s.ncomp, 3);
  EXPECT_EQ(s.eos_code, 3);
  EXPECT_EQ(s.p_unit, 2);
  EXPECT_DOUBLE_EQ(s.task_p, 200.0);
  EXPECT_EQ(s.t_unit, 1);
  EXPECT_NEAR(s.task_t, 373.15, 1e-9);
  EXPECT_EQ(s.task_index, 1);
  EXPECT_DOUBLE_EQ(s.slimtube_cfg.sor, 0.2);
  EXPECT_DOUBLE_EQ(s.slimtube_cfg.pvi, 1.2);
  EXPECT_NEAR(fluid.tc(3), 617.7, 1e-5);
  EXPECT_NEAR(fluid.pc(2), 72.8, 1e-5);
  EXPECT_EQ(fluid.comp_names[2], "NC10");
  EXPECT_DOUBLE_EQ(fluid.kij(3, 2), 0.115);
  // The file's PARACHOR (433.5 for NC10) is not taken, nor are the last
  // fluid's parachors kept: the fluid holds the correlation's.
  const CompVec installed = fluid.parachor;
  estimate_parachors();
  for (int i = 1; i <= 3; ++i) {
    EXPECT_GT(installed(i), 0.0);
    EXPECT_EQ(installed(i), fluid.parachor(i)) << i;
    EXPECT_NE(installed(i), 1000.0 + i) << i;
  }
  EXPECT_NE(installed(3), 433.5);
  // Gas 1 from WELLSTRE; the number of gases stays.
  EXPECT_EQ(feed_tables.n_gas, 3);
  EXPECT_DOUBLE_EQ(feed_tables.gas_compositions(1, 1), 0.95);
  EXPECT_DOUBLE_EQ(feed_tables.gas_compositions(2, 1), 0.05);
  EXPECT_EQ(list_entries(main_widgets.gas_a_list).size(), 3u);
  EXPECT_EQ(list_entries(main_widgets.gas_a_list).front(), "Gas 1");
  EXPECT_DOUBLE_EQ(feed_tables.oil_compositions(1, 1), 0.6);
  // A new project in the working folder, never saved.
  EXPECT_EQ(std::filesystem::path(file_path).filename(), "new.vnk");
  EXPECT_NE(window_title().find(file_path), std::string::npos) << window_title();
  std::string text = "x";
  ASSERT_NE(main_widgets.tabs.text_field, 0);
  GMENQTEXTSETTING(main_widgets.tabs.text_field, text);
  EXPECT_EQ(text, "");
  EXPECT_NE(main_widgets.tabs.crit_grid, 0);
  // The 4-component warning and the notice that VCRIT, not ZCRIT, gives Zc.
  EXPECT_EQ(count_prefix(transcript_lines(), "message"), 2);
  EXPECT_EQ(count_prefix(transcript_lines(),
                         "message: Import E300 Data | VCRIT and ZCRIT are both given and disagree"),
            1)
      << testing::joined(transcript_lines());
}

TEST_F(E300Commands, WithoutWellstreGasOneIsTheFirstComponent) {
  open_window();
  const std::filesystem::path deck = dir_ / "nogas.data";
  std::ofstream(deck) << "LAB\nNCOMPS\n 2 /\nTCRIT\n 190 300 /\nPCRIT\n 45 48 /\nMW\n 16 30 /\n";
  script_set({file_answer(deck.string()), test::ok_reply()});
  run_command(287);
  ASSERT_EQ(app_settings.project_open, 1);
  EXPECT_DOUBLE_EQ(feed_tables.gas_compositions(1, 1), 1.0);
  EXPECT_DOUBLE_EQ(feed_tables.gas_compositions(2, 1), 0.0);
  EXPECT_DOUBLE_EQ(app_settings.task_t, 375.0);
}

TEST_F(E300Commands, FailedOrCancelledImportLeavesTheOpenProject) {
  open_window();
  import_deck("metric.data");
  // The open project as the user left it.
  feed_tables.n_gas = 3;
  app_settings.task_p = 321.0;
  results_log.log_counts(2) = 1;  // a run in the log
  const std::string path_before = file_path, title_before = window_title();
  const int grid_before = main_widgets.tabs.crit_grid;
  const std::filesystem::path bad = dir_ / "bad.data", no_mw = dir_ / "no_mw.data";
  std::ofstream(bad) << "METRIC\nNCOMPS\n 55 /\n";
  // A deck that reads but lacks what the models need.
  std::ofstream(no_mw) << "METRIC\nNCOMPS\n 2 /\nTCRIT\n 190 300 /\nPCRIT\n 45 48 /\n";
  for (const std::string& file : {bad.string(), no_mw.string(), std::string()}) {
    const bool cancel = file.empty();
    SCOPED_TRACE(cancel ? "cancelled" : file);
    // No to the save question: the import goes on without closing.
    script_set({testing::reply(7), file_answer(file), test::ok_reply()});
    run_command(287);
    const std::vector<std::string> lines = transcript_lines();
    EXPECT_EQ(count_prefix(lines, "message: Import E300 Data | Could not import E300 file"),
              cancel ? 0 : 1);
    if (file == no_mw.string()) {
      EXPECT_EQ(count_prefix(lines, "message: Import E300 Data | Could not import E300 file|The "
                                    "file gives no molar masses (MW)"),
                1)
          << testing::joined(lines);
    }
    EXPECT_EQ(app_settings.project_open, 1);
    EXPECT_EQ(app_settings.ncomp, 3);
    EXPECT_EQ(feed_tables.n_gas, 3);
    EXPECT_DOUBLE_EQ(app_settings.task_p, 321.0);
    EXPECT_EQ(file_path, path_before);
    EXPECT_EQ(window_title(), title_before);
    EXPECT_EQ(main_widgets.tabs.crit_grid, grid_before);
    EXPECT_EQ(log_entry_total(), 1);
  }
  // Cancel at the save question: no file is asked for.
  script_set({testing::reply(1)});
  run_command(287);
  EXPECT_FALSE(script_failed()) << script_diagnostic();
  // A good file after No replaces the project and what closing a project
  // resets; the number of gases stays.
  hydrate_option = true;
  char_input.characterized = 1;
  fluid.cid(2) = 7;
  fluid.crit_visc(1) = 0.5;
  script_set({testing::reply(7), file_answer(fixture("surface_eos.data"))});
  run_command(287);
  EXPECT_EQ(app_settings.ncomp, 4);
  EXPECT_EQ(feed_tables.n_gas, 3);
  EXPECT_DOUBLE_EQ(app_settings.task_p, 200.0);
  EXPECT_EQ(log_entry_total(), 0);
  EXPECT_FALSE(hydrate_option);
  EXPECT_EQ(char_input.characterized, 0);
  EXPECT_EQ(fluid.cid(2), 0);
  EXPECT_EQ(fluid.crit_visc(1), 0.0);
  EXPECT_GT(fluid.parachor(4), 0.0);  // the correlation's, as the file gives none
}

TEST_F(E300Commands, NewProjectDialogImports) {
  open_window();
  script_set({test::showing(kNewProjectDialog, {test::toggled(1050, true)}, 1),
              file_answer(fixture("lab.data")), test::ok_reply(), test::ok_reply()});
  newproject();
  EXPECT_FALSE(script_failed()) << script_diagnostic();
  EXPECT_EQ(app_settings.project_open, 1);
  EXPECT_EQ(app_settings.ncomp, 3);
  // A cancelled import shows the new project with its defaults, as a
  // cancelled component selection does.
  script_set({test::showing(kNewProjectDialog, {test::toggled(1050, true)}, 1), file_answer("")});
  newproject();
  EXPECT_FALSE(script_failed()) << script_diagnostic();
  EXPECT_EQ(app_settings.project_open, 1);
  EXPECT_EQ(app_settings.ncomp, 15);
  EXPECT_EQ(std::filesystem::path(file_path).filename(), "New.vnk");
}

// Sample fluid 4 has two gases; an import over it (No to the save
// question) writes Gas 1 from the file and leaves Gas 2 listed as it was.
TEST_F(E300Commands, ImportKeepsTheNumberOfGases) {
  open_window();
  script_set({test::showing(kNewProjectDialog, {test::toggled(1051, true)}, 1),
              test::showing(kFluidDatabaseDialog, {test::chosen(kSampleListControl, 4)}, 1)});
  newproject();
  ASSERT_EQ(app_settings.project_open, 1);
  ASSERT_EQ(feed_tables.n_gas, 2);
  std::vector<double> gas_2;
  for (int k = 1; k <= 40; ++k) gas_2.push_back(feed_tables.gas_compositions(k, 2));
  script_set(
      {testing::reply(7), file_answer(fixture("field.data")), test::ok_reply(), test::ok_reply()});
  run_command(287);
  EXPECT_FALSE(script_failed()) << script_diagnostic();
  ASSERT_EQ(app_settings.ncomp, 3);
  EXPECT_EQ(feed_tables.n_gas, 2);
  EXPECT_DOUBLE_EQ(feed_tables.gas_compositions(1, 1), 0.95);
  EXPECT_EQ(feed_tables.gas_compositions(4, 1), 0.0);
  for (int k = 1; k <= 40; ++k) EXPECT_EQ(feed_tables.gas_compositions(k, 2), gas_2[k - 1]) << k;
  for (const int list : {main_widgets.gas_a_list, main_widgets.gas_b_list})
    EXPECT_EQ(list_entries(list).size(), 2u);
  EXPECT_EQ(feed_tables.sel_gas, 1);
}

// In the import's file browser a folder name typed and Open (Return) enter
// the folder, also where the browser shows a folder other than the working
// one (the folder of the last import); a file name typed there then imports.
TEST_F(E300Commands, ATypedFolderNameOpensThatFolderInTheBrowser) {
  open_window();
  const std::filesystem::path last = dir_ / "last_import", decks = last / "decks";
  std::filesystem::create_directories(decks);
  std::filesystem::copy_file(fixture("lab.data"), decks / "lab.data");
  ASSERT_FALSE(std::filesystem::exists(dir_ / "decks"));  // not in the working folder
  const std::string kept_path = e300_import_path;
  e300_import_path = (last / "old.data").string();
  std::vector<std::string> shown;  // the browser's folder after each name typed
  int step = 0, ticks = 0;
  QTimer timer;
  timer.setInterval(10);
  QObject::connect(&timer, &QTimer::timeout, [&] {
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* box = qobject_cast<QMessageBox*>(w); box && box->isVisible()) {
        box->done(QMessageBox::Ok);  // the import's notices
        return;
      }
    for (QWidget* w : QApplication::topLevelWidgets()) {
      auto* browser = qobject_cast<QFileDialog*>(w);
      if (browser == nullptr || !browser->isVisible()) continue;
      auto* name = browser->findChild<QLineEdit*>("fileNameEdit");
      if (++ticks > 300 || name == nullptr || step == 2) {
        browser->reject();  // never hang: the checks below then fail
        return;
      }
      if (step == 1) shown.push_back(browser->directory().absolutePath().toStdString());
      name->clear();
      QTest::keyClicks(name, step == 0 ? "decks" : "lab.data");
      ++step;
      QTest::keyClick(name, Qt::Key_Return);
      return;
    }
  });
  timer.start();
  run_command(287);
  timer.stop();
  e300_import_path = kept_path;
  EXPECT_EQ(shown, std::vector<std::string>{decks.string()});
  EXPECT_EQ(count_prefix(transcript_lines(), "message: Import E300 Data | Could not import"), 0)
      << testing::joined(transcript_lines());
  EXPECT_EQ(app_settings.project_open, 1);
  EXPECT_EQ(app_settings.ncomp, 3);
}

// A name typed in the export's browser that is also a folder of the start
// folder ("decks" while in decks/) is still a deck's name: the file gets the
// default extension, so that the import's "*.data" finds it.
TEST_F(E300Commands, AnExportNamedLikeAFolderGetsItsExtension) {
  open_window();
  import_deck("field.data");
  script_clear();
  const std::filesystem::path decks = dir_ / "decks";
  std::filesystem::create_directories(decks);
  ASSERT_EQ(std::filesystem::current_path(), dir_);  // decks/ is a folder of the start folder
  const std::string kept_path = e300_export_path;
  e300_export_path = (decks / "old.data").string();
  int ticks = 0;
  bool typed = false;
  QTimer timer;
  timer.setInterval(10);
  QObject::connect(&timer, &QTimer::timeout, [&] {
    if (++ticks > 500) {
      for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* d = qobject_cast<QDialog*>(w); d && d->isVisible()) d->reject();  // never hang
      return;
    }
    for (QWidget* w : QApplication::topLevelWidgets()) {
      if (!w->isVisible()) continue;
      if (auto* box = qobject_cast<QMessageBox*>(w)) {
        box->done(QMessageBox::Ok);
        return;
      }
      if (auto* browser = qobject_cast<QFileDialog*>(w)) {
        auto* name = browser->findChild<QLineEdit*>("fileNameEdit");
        if (name == nullptr || typed) return;
        typed = true;
        name->clear();
        QTest::keyClicks(name, "decks");
        QTest::keyClick(name, Qt::Key_Return);
        return;
      }
      if (auto* units = qobject_cast<QDialog*>(w)) {
        if (auto* metric = units->findChild<QRadioButton*>()) metric->click();
        units->accept();
        return;
      }
    }
  });
  timer.start();
  run_command(288);
  timer.stop();
  e300_export_path = kept_path;
  EXPECT_TRUE(typed) << testing::joined(transcript_lines());
  EXPECT_TRUE(std::filesystem::is_regular_file(decks / "decks.data"));
  EXPECT_FALSE(std::filesystem::exists(decks / "decks"));
  EXPECT_NE(read_file(decks / "decks.data").find("RTEMP"), std::string::npos);
}

// A temperature typed in the panel and not yet taken (no Enter) is the one
// the export writes, as a save takes it.
// The LBC coefficients come with the deck: its LBCCOEF where given, the
// correlation's own where not, never the last project's fitted ones.
TEST_F(E300Commands, ImportSetsTheLbcCoefficientsOfTheDeck) {
  const std::string deck = read_file(fixture("field.data"));
  const std::string given = "   0.1023 0.023364 0.058533 -0.040758 0.0093324 /";
  ASSERT_NE(deck.find(given), std::string::npos);
  struct Case {
    const char* what;
    std::string lbc_record;  // empty: no LBCCOEF
    LbcCoefficients expected;
  };
  LbcCoefficients own;
  const double values[] = {0.11, 0.025, 0.06, -0.041, 0.0095};
  for (int k = 1; k <= 5; ++k) own(k) = values[k - 1];
  const Case cases[] = {{"LBCCOEF of its own", "   0.11 0.025 0.06 -0.041 0.0095 /", own},
                        {"no LBCCOEF", "", lbc_default_coefficients}};
  open_window();
  import_deck("field.data");
  const std::filesystem::path dir = std::filesystem::path(::testing::TempDir()) / "lbc_import";
  std::filesystem::create_directories(dir);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string text = deck;
    const std::size_t at = text.find(given);
    if (c.lbc_record.empty())
      text.replace(text.rfind("LBCCOEF", at), at + given.size() - text.rfind("LBCCOEF", at), "");
    else
      text.replace(at, given.size(), c.lbc_record);
    const std::filesystem::path path = dir / "lbc.data";
    std::ofstream(path, std::ios::binary) << text;
    // As after a fit of the last project.
    for (int k = 1; k <= 5; ++k) lbc_coefficients(k) = 0.5 * k;
    script_set({testing::reply(7), file_answer(path.string()), test::ok_reply(), test::ok_reply(),
                test::ok_reply()});
    run_command(287);
    ASSERT_FALSE(script_failed()) << script_diagnostic();
    ASSERT_EQ(app_settings.project_open, 1);
    for (int k = 1; k <= 5; ++k) EXPECT_DOUBLE_EQ(lbc_coefficients(k), c.expected(k)) << "a" << k;
  }
}

TEST_F(E300Commands, ExportWritesTheTemperatureThePanelShows) {
  open_window();
  import_deck("field.data");
  ASSERT_EQ(app_settings.t_unit, 1);
  GMSETVALUESETTING(main_widgets.t_entry, 400.0);  // K
  const std::filesystem::path out = dir_ / "typed.data";
  script_set({test::showing(kE300ExportDialog, {test::toggled(1085, true)}, 1),
              file_answer(out.string()), test::ok_reply()});
  run_command(288);
  EXPECT_FALSE(script_failed()) << script_diagnostic();
  EXPECT_EQ(mission_status, 0);
  const std::string text = read_file(out);
  EXPECT_NE(text.find("RTEMP\n   126.850/\n"), std::string::npos) << text;  // 400 K in degC
  EXPECT_DOUBLE_EQ(app_settings.task_t, 400.0);
}

TEST_F(E300Commands, ExportWritesTheChosenUnitSet) {
  open_window();
  import_deck("field.data");
  const double own_parachor = fluid.parachor(3);
  const std::filesystem::path out = dir_ / "out.data";
  script_set({test::showing(kE300ExportDialog, {test::toggled(1086, true)}, 1),
              file_answer(out.string()), test::ok_reply()});
  run_command(288);
  EXPECT_FALSE(script_failed()) << script_diagnostic();
  EXPECT_EQ(mission_status, 0);
  EXPECT_EQ(count_prefix(transcript_lines(),
                         "message: Export project | The project was sucesfully exported"),
            1);
  // With the kit's icon code 3.
  for (const TranscriptEntry& e : transcript())
    if (e.text == "The project was sucesfully exported") {
      EXPECT_EQ(e.icon, 3);
    }
  const std::string text = read_file(out);
  EXPECT_NE(text.find("\nFIELD   \n"), std::string::npos);
  EXPECT_NE(text.find("\n   212.000/\n"), std::string::npos);  // 373.15 K in degF
  EXPECT_NE(text.find("\nC1  CO2  NC10\n"), std::string::npos);
  EXPECT_DOUBLE_EQ(fluid.parachor(3), own_parachor);  // the fluid's own stay
  // Export, then import: the same critical data.
  const double tc3 = fluid.tc(3);
  script_set({testing::reply(7), file_answer(out.string())});
  run_command(287);
  EXPECT_NEAR(fluid.tc(3), tc3, 5e-4);
}

// Values typed in the grid at the edges of what the import takes come back
// from an export in each unit set, which reports success only for a file
// the import reads.
TEST_F(E300Commands, EdgeValuesTypedInTheGridImportBackFromEveryUnitSet) {
  open_window();
  import_deck("lab.data");
  ASSERT_EQ(app_settings.t_unit, 1);  // K
  app_settings.p_unit = 1;            // atm
  int mode = 2;
  disp_crit_prop(mode);
  GMSETCELLSETTING(main_widgets.tabs.crit_grid, 6, 1, "1.49996");  // Zc
  GMSETCELLSETTING(main_widgets.tabs.crit_grid, 2, 3, "1");        // Tc, K
  GMSETCELLSETTING(main_widgets.tabs.crit_grid, 3, 2, "0.1001");   // Pc, atm
  const int buttons[] = {1085, 1086, 1087, 1088};
  for (int k = 0; k < 4; ++k) {
    SCOPED_TRACE(buttons[k]);
    const std::filesystem::path out = dir_ / ("edge" + std::to_string(k) + ".data");
    script_set({test::showing(kE300ExportDialog, {test::toggled(buttons[k], true)}, 1),
                file_answer(out.string()), test::ok_reply()});
    run_command(288);
    EXPECT_EQ(mission_status, 0);
    EXPECT_EQ(count_prefix(transcript_lines(),
                           "message: Export project | The project was sucesfully exported"),
              1)
        << testing::joined(transcript_lines());
    script_set({testing::reply(7), file_answer(out.string()), test::ok_reply(), test::ok_reply()});
    run_command(287);
    EXPECT_EQ(count_prefix(transcript_lines(), "message: Import E300 Data | Could not import"), 0)
        << testing::joined(transcript_lines());
    EXPECT_NEAR(fluid.zcrit(1), 1.49996, 1e-12);
    EXPECT_GE(fluid.tc(3), 1.0);
    EXPECT_NEAR(fluid.tc(3), 1.0, 1e-12);
    EXPECT_GE(fluid.pc(2), 0.1);
    EXPECT_NEAR(fluid.pc(2), 0.1001, 5e-4 * 0.1001);
  }
}

// A value that the import refuses whatever digits it is given is named, and
// the export is not reported as a success.
TEST_F(E300Commands, ExportNamesAValueTheImportRefuses) {
  open_window();
  import_deck("lab.data");
  feed_tables.gas_compositions(1, 1) = 95.0;  // a percentage
  const std::filesystem::path out = dir_ / "percent.data";
  script_set({test::showing(kE300ExportDialog, {test::toggled(1085, true)}, 1),
              file_answer(out.string()), test::ok_reply()});
  run_command(288);
  EXPECT_EQ(mission_status, -1);
  const std::vector<std::string> lines = transcript_lines();
  EXPECT_EQ(count_prefix(lines, "message: Export project | The project was"), 0);
  EXPECT_EQ(count_prefix(lines, "message: Export project | The file " + out.string() +
                                    " was written, but the program cannot import it again:|"
                                    "WELLSTRE gives component 1 a mole fraction of 95, above 1."),
            1)
      << testing::joined(lines);
  EXPECT_TRUE(std::filesystem::exists(out));
}

TEST_F(E300Commands, ExportRefusesModelsItCannotWriteAndWritesNothing) {
  open_window();
  import_deck("lab.data");
  const std::filesystem::path out = dir_ / "scpa.data";
  app_settings.eos_code = 4;
  script_set({test::showing(kE300ExportDialog, {test::toggled(1085, true)}, 1),
              file_answer(out.string()), test::ok_reply()});
  run_command(288);
  EXPECT_FALSE(std::filesystem::exists(out));
  EXPECT_EQ(mission_status, -1);
  const std::vector<std::string> lines = transcript_lines();
  EXPECT_EQ(count_prefix(lines, "message: Export project | The fluid cannot be exported"), 1);
  EXPECT_EQ(count_prefix(lines, "message: Export project | The project was"), 0);
  // Cancel: nothing is asked further.
  app_settings.eos_code = 2;
  script_set({test::showing(kE300ExportDialog, {}, 2)});
  run_command(288);
  EXPECT_FALSE(script_failed()) << script_diagnostic();
  EXPECT_EQ(mission_status, -1);
  EXPECT_FALSE(std::filesystem::exists(out));
}

// OK with no unit set chosen is refused with a word and the dialog comes
// back: a set chosen then is exported, Cancel then writes nothing.
TEST_F(E300Commands, ExportWithoutAUnitSetAsksAgain) {
  open_window();
  import_deck("lab.data");
  const std::filesystem::path out = dir_ / "again.data";
  const std::string refused =
      "info: Export in E300 format | No export units are selected|Select Metric, Field, Lab or "
      "PVT-M.";
  script_set({test::showing(kE300ExportDialog, {}, 1), test::ok_reply(),
              test::showing(kE300ExportDialog, {}, 2)});
  run_command(288);
  EXPECT_FALSE(script_failed()) << script_diagnostic();
  EXPECT_EQ(mission_status, -1);
  EXPECT_EQ(count_prefix(transcript_lines(), refused), 1) << testing::joined(transcript_lines());
  EXPECT_FALSE(std::filesystem::exists(out));
  script_set({test::showing(kE300ExportDialog, {}, 1), test::ok_reply(),
              test::showing(kE300ExportDialog, {test::toggled(1088, true)}, 1),
              file_answer(out.string()), test::ok_reply()});
  run_command(288);
  EXPECT_FALSE(script_failed()) << script_diagnostic();
  EXPECT_EQ(mission_status, 0);
  const std::vector<std::string> lines = transcript_lines();
  EXPECT_EQ(count_prefix(lines, refused), 1);
  EXPECT_EQ(count_prefix(lines, "dialog: Export in E300 format"), 2) << testing::joined(lines);
  EXPECT_NE(read_file(out).find("\nPVT-M   \n"), std::string::npos);
}

TEST_F(E300Commands, ExportStopsOnAGridThatDoesNotReadBack) {
  open_window();
  import_deck("lab.data");
  GMSETCELLSETTING(main_widgets.tabs.crit_grid, 2, 1, "not a number");
  const std::filesystem::path out = dir_ / "grid.data";
  script_set({test::showing(kE300ExportDialog, {test::toggled(1087, true)}, 1),
              file_answer(out.string()), test::ok_reply()});
  run_command(288);
  EXPECT_FALSE(std::filesystem::exists(out));
  EXPECT_EQ(mission_status, -1);
  EXPECT_EQ(count_prefix(transcript_lines(), "message: Export project"), 0);
}

}  // namespace
}  // namespace varnok
