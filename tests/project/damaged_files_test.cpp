// One change each from a project that fills every section: the file is
// refused, or it loads with a notice naming what could not be read.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "core/text_buffers.h"
#include "platform/script.h"
#include "tests/project/rich_project.h"
#include "thermo/phase_properties.h"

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
      // A record dropped is one notice, with the line of its damage and its
      // name.
      {"NaN in one experiment", [](Lines& l) { l[at(l, "Exp 3") + 4] = "  NaN 1 2"; },
       f + ", line " + std::to_string(at(base, "Exp 3") + 5) +
           " in section [Exp_data]: experiment \"Exp 3\" is dropped: a value cannot be read",
       [] {
         EXPECT_EQ(load_notices.size(), 1u);
         EXPECT_EQ(exp_count, 6);
         EXPECT_EQ(exp_records(3).name, "Exp 4");
       }},
      // Its table size line deleted: the codes line, which now stands on
      // that line (the third after the type line), holds too much for it.
      {"experiment line deleted",
       [](Lines& l) { l.erase(l.begin() + static_cast<long>(at(l, "Exp 5") + 2)); },
       f + ", line " + std::to_string(at(base, "Exp 5") + 3) +
           " in section [Exp_data]: experiment \"Exp 5\" cannot be read and is dropped",
       [] {
         EXPECT_EQ(load_notices.size(), 1u);
         EXPECT_EQ(exp_records(5).name, "Exp 6");
       }},
      // A value no experiment can hold: the record's first line.
      {"experiment at 0 K", [](Lines& l) { l[at(l, "Exp 1") + 1] = " 0.0 100.0"; },
       f + ", line " + std::to_string(at(base, "Exp 1")) +
           " in section [Exp_data]: experiment \"Exp 1\" is dropped: the temperature is at or "
           "below 0 K"},
      {"negative pressure",
       [](Lines& l) { l[at(l, "Exp 1") + 4] = "  -11.1 12.1 13.1"; },  // codes 1 5 3 12: Pres.
       f + ", line " + std::to_string(at(base, "Exp 1")) +
           " in section [Exp_data]: experiment \"Exp 1\" is dropped: a pressure in the table is "
           "negative"},
      {"mixture fraction 100000", [](Lines& l) { l[at(l, "Exp 2") - 1] = " 0 100000.0"; },
       f + ", line " + std::to_string(at(base, "Exp 2") - 1) +
           " in section [Exp_data]: experiment \"Exp 2\" is dropped: the mixture fraction is "
           "outside 0 to 1"},
      // The writer writes both values of the conditions line: one alone is
      // a damaged record, whichever was lost (a lost temperature would
      // otherwise be taken from the pressure).
      {"pressure deleted from a conditions line",
       [](Lines& l) { l[at(l, "Exp 4") + 1] = "          354.000000000000"; },
       f + ", line " + std::to_string(at(base, "Exp 4") + 2) +
           " in section [Exp_data]: experiment \"Exp 4\" is dropped: its conditions line lacks "
           "the temperature or the pressure",
       [] {
         EXPECT_EQ(load_notices.size(), 1u);
         ASSERT_EQ(exp_count, 6);
         EXPECT_EQ(exp_records(3).name, "Exp 3");
         EXPECT_EQ(exp_records(4).name, "Exp 5");
       }},
      {"temperature deleted from a conditions line",
       [](Lines& l) { l[at(l, "Exp 4") + 1] = "          100.000000000000"; },
       f + ", line " + std::to_string(at(base, "Exp 4") + 2) +
           " in section [Exp_data]: experiment \"Exp 4\" is dropped: its conditions line lacks "
           "the temperature or the pressure",
       [] { EXPECT_EQ(exp_records(4).name, "Exp 5"); }},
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
      // The closing line stands where a thirteenth title is wanted.
      {"log counts beyond its entries",
       [](Lines& l) { l[at(l, "Phase envelope 1") - 2][11] = '2'; },
       f + ": the results-log block could not be read whole at line " +
           std::to_string(at(base, " STOPLOG") + 1) + "; 12 entries are kept"},
      {"a doubled line in [WAT]",
       [](Lines& l) {
         l.insert(l.begin() + static_cast<long>(at(l, "[WAT]") + 1), l[at(l, "[WAT]") + 1]);
       },
       f + ": lines after section [WAT] belong to no section and are not read"},
      // The values of [units] read as an eighth experiment, up to the tag
      // line of [STD] where its gas number is wanted: index k of the file
      // before the deletion is line k after it.
      {"[units] tag deleted",
       [](Lines& l) { l.erase(l.begin() + static_cast<long>(at(l, "[units]"))); },
       f + ": section [Exp_data] could not be read at line " + std::to_string(at(base, "[STD]")) +
           "; the lines after its 7 experiments could not be read"},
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

// Index of the first line whose text, blanks aside, is `text`, from `from` on.
std::size_t at_value(const Lines& lines, std::string_view text, std::size_t from = 0) {
  for (std::size_t k = from; k < lines.size(); ++k) {
    if (trim(lines[k]) == text) return k;
  }
  ADD_FAILURE() << "no line " << text;
  return lines.size() - 1;
}

long pos(std::size_t k) { return static_cast<long>(k); }

// The number (from 1) of the line after the tag line.
std::string line_after(const Lines& lines, std::string_view tag) {
  return std::to_string(at(lines, tag) + 2);
}

// The message of the last refused load, or empty.
std::string refusal() {
  for (const TranscriptEntry& e : transcript()) {
    if (e.kind == "message") return e.text;
  }
  return {};
}

// A line put in, taken out or doubled inside a record, a slash for a value
// and a file cut inside its last value: the file is refused naming the
// line, or loads with a notice and keeps what lies before the damage.
TEST(DamagedFiles, MovedLinesAndCutValuesAreRefusedOrNamed) {
  test::bind_section_hooks();
  const test::RichProject rich = test::RichProject::make();
  const Lines base = lines_of(rich.text);
  const std::string f = "golden3";
  // The notice of one experiment dropped, the damage found at line n.
  auto dropped_one = [&](std::size_t n, const std::string& name) {
    return f + ", line " + std::to_string(n) + " in section [Exp_data]: experiment \"" + name +
           "\" cannot be read and is dropped";
  };
  // The notices of the characterization section and the log block, the
  // damage found at line n.
  auto char_at = [&](std::size_t n) {
    return f + ": the characterization section could not be read at line " + std::to_string(n) +
           "; the characterization input is not kept";
  };
  const std::size_t start = at(base, "START CHARACTERIZATION");
  struct Case {
    const char* name;
    std::function<void(Lines&)> edit;
    std::string outcome;  // the refusal's place ("golden3, line 31") or the notice
    bool refused = false;
    std::function<void()> check = [] {};
  };
  const std::vector<Case> cases = {
      // Body: every record set must still line up, or nothing is loaded.
      {"a line put in after the first interaction row",
       [](Lines& l) { l.insert(l.begin() + pos(at_value(l, "0.120000000000000") + 1), "  0.5"); },
       f + ", line 31", true},
      {"an interaction row deleted",
       [](Lines& l) { l.erase(l.begin() + pos(at_value(l, "0.120000000000000"))); },
       f + ", line 29", true},
      {"the six lines of a component doubled",
       [](Lines& l) {
         const std::size_t c1 = at_value(l, "C1");
         const Lines six(l.begin() + pos(c1), l.begin() + pos(c1 + 6));
         l.insert(l.begin() + pos(c1 + 6), six.begin(), six.end());
       },
       f + ", line 28", true},
      {"a gas line doubled",
       [](Lines& l) {
         const std::size_t k = at_value(l, "0.900000000000000");
         l.insert(l.begin() + pos(k), l[k]);
       },
       f + ", line 39", true},
      {"the slimtube cells' line deleted",
       [](Lines& l) { l.erase(l.begin() + pos(at_value(l, "200"))); }, f + ", line 40", true},
      {"a slash for the task temperature", [](Lines& l) { l[2] = " /"; }, f + ", line 3", true},
      {"a number for a component's name", [](Lines& l) { l[at_value(l, "C1")] = " 16.04"; },
       f + ", line 16", true},
      // Experiments: the damaged record is dropped, those around it kept.
      // Experiment 1 then ends on the type line of experiment 2, and the
      // mixture line after it starts no record; index k of the file before
      // the deletion is line k after it.
      {"the gas line of experiment 1 deleted",
       [](Lines& l) { l.erase(l.begin() + pos(at(l, "Exp 1") + 10)); },
       dropped_one(at(base, "Exp 2") - 1, "Exp 1"), false,
       [] {
         EXPECT_EQ(exp_count, 6);
         EXPECT_EQ(exp_records(1).name, "Exp 2");
         EXPECT_TRUE(exp_records(1).is_mixture);
         EXPECT_TRUE(exp_records(2).in_regression);  // "Exp 3"
       }},
      // The three rows take a line each too early, so the last value line
      // (index Exp 1 + 9 before, one further down after) is read for the
      // gas number.
      {"a type line put in before the first data row",
       [](Lines& l) { l.insert(l.begin() + pos(at(l, "Exp 1") + 4), " 104"); },
       dropped_one(at(base, "Exp 1") + 9 + 1 + 1, "Exp 1"), false,
       [] {
         EXPECT_EQ(exp_count, 6);
         EXPECT_EQ(exp_records(1).name, "Exp 2");
         EXPECT_EQ(exp_records(6).name, "Exp 7");
       }},
      // The copy (index k + 1) completes the first row with too much.
      {"a data row of the last experiment doubled",
       [](Lines& l) {
         const std::size_t k = at(l, "Exp 7") + 4;
         l.insert(l.begin() + pos(k), l[k]);
       },
       dropped_one(at(base, "Exp 7") + 4 + 2, "Exp 7"), false, [] { EXPECT_EQ(exp_count, 6); }},
      {"three values on a temperature line", [](Lines& l) { l[at(l, "Exp 4") + 1] += " 7.5"; },
       dropped_one(at(base, "Exp 4") + 2, "Exp 4"), false,
       [] { EXPECT_EQ(exp_records(4).name, "Exp 5"); }},
      {"a slash for a value of experiment 3",
       [](Lines& l) { l[at(l, "Exp 3") + 4] = "  11.5 / 13.5"; },
       dropped_one(at(base, "Exp 3") + 5, "Exp 3"), false,
       [] {
         ASSERT_EQ(exp_count, 6);
         EXPECT_EQ(exp_records(2).name, "Exp 2");
         EXPECT_EQ(exp_records(2).t, 352.0);
         EXPECT_EQ(exp_records(2).table(3, 4), 34.142857142857146);
         EXPECT_EQ(exp_records(3).name, "Exp 4");
       }},
      // Tagged sections fall back, named.
      {"a slash for a parachor", [](Lines& l) { l[at(l, "[parachor]") + 1] = " /"; },
       f + ": section [parachor] could not be read at line " + line_after(base, "[parachor]") +
           "; defaults are used",
       false,
       [] {
         const double read = fluid.parachor(1);
         estimate_parachors();
         EXPECT_EQ(read, fluid.parachor(1));
         EXPECT_NE(read, 0.0);
       }},
      {"two shifts on one line",
       [](Lines& l) {
         const std::size_t k = at(l, "[shift_data]") + 1;
         l[k] += " " + l[k + 1];
         l.erase(l.begin() + pos(k + 1));
       },
       f + ": section [shift_data] could not be read at line " + line_after(base, "[shift_data]") +
           "; defaults are used"},
      {"a line put in before the last viscosity point",
       [](Lines& l) { l.insert(l.begin() + pos(at(l, "[visc_data]") + 7), "   80.0"); },
       f + ": section [visc_data] could not be read at line " +
           std::to_string(at(base, "[visc_data]") + 9) + "; the viscosity input is not kept",
       false, [] { EXPECT_FALSE(viscosity_input.defined); }},
      {"a separator line doubled",
       [](Lines& l) {
         const std::size_t k = at(l, "[pvt_exp]") + 5;
         l.insert(l.begin() + pos(k), l[k]);
       },
       f + ": section [pvt_exp] could not be read; the PVT-simulation input is not kept"},
      // The copy (index k + 1) is read where the one fraction of the
      // chromatographic entries is wanted.
      {"a characterization entry doubled",
       [](Lines& l) {
         const std::size_t k = at(l, "1 0") - 2;
         l.insert(l.begin() + pos(k), l[k]);
       },
       char_at(at(base, "1 0") - 2 + 2), false,
       [] {
         EXPECT_EQ(char_input.characterized, 0);
         EXPECT_EQ(char_input.cz(12), 0.2);  // the entry before the copy
         EXPECT_EQ(char_input.cmw(12), 250.0);
       }},
      // The seven counts are read one line early: the last of them is
      // taken from the line where the layout puts it (after the start line,
      // the counts line and two group lines), and they fit nothing.
      {"a group line doubled",
       [](Lines& l) {
         const std::size_t k = at(l, "START CHARACTERIZATION") + 2;
         l.insert(l.begin() + pos(k), l[k]);
       },
       char_at(start + 1 + 1 + 2 + 7)},
      {"a slash for a characterization fraction",
       [](Lines& l) { l[at(l, "START CHARACTERIZATION") + 13] = " /"; }, char_at(start + 14),
       false,
       [] {
         EXPECT_EQ(char_input.characterized, 0);
         EXPECT_EQ(char_input.nplus, 7);
         EXPECT_EQ(char_input.cz(1), 0.01);  // the fractions before it
         EXPECT_EQ(char_input.cz(2), 0.02);
       }},
      {"a third value on the characterization method record",
       [](Lines& l) { l[at(l, "1 0")] = "1 1,2"; }, char_at(at(base, "1 0") + 1), false,
       [] { EXPECT_EQ(char_input.characterized, 0); }},
      // The block's empty first line is wanted right after the body.
      {"a line put in before the log block",
       [](Lines& l) { l.insert(l.begin() + pos(at(l, "Phase envelope 1") - 3), "  1.5"); },
       f + ": the results-log block could not be read at line " +
           std::to_string(at(base, "Phase envelope 1") - 3 + 1) + "; its entries are not kept",
       false, [] { EXPECT_EQ(results_log.log_counts(1), 0); }},
      // Without its stop line the PT-flash entry runs on through the next
      // one, and the closing line comes where the twelfth title is wanted:
      // index k of the file before the deletion is line k after it.
      {"a stop line of the log deleted",
       [](Lines& l) { l.erase(l.begin() + pos(at(l, " STOP", at(l, "PT-flash 1")))); },
       f + ": the results-log block could not be read whole at line " +
           std::to_string(at(base, " STOPLOG")) + "; 11 entries are kept",
       false,
       [] {
         EXPECT_EQ(results_log.log_counts(1), 1);
         EXPECT_EQ(results_log.log_titles(1, 1), "Phase envelope 1");
         EXPECT_EQ(results_log.log_titles(2, 1), "PT-flash 1");
         EXPECT_EQ(results_log.log_counts(3), 0);  // run into the entry before it
         EXPECT_EQ(results_log.log_titles(4, 1), "Bubble 1");
       }},
      // A title " STOP" is written escaped: the line put in is passed over
      // and every entry keeps its own title.
      {"a stop line put in before a log title",
       [](Lines& l) { l.insert(l.begin() + pos(at(l, "Bubble 1")), " STOP"); },
       f + ": the results-log block could not be read whole at line " +
           std::to_string(at(base, "Bubble 1") + 1) + "; 12 entries are kept",
       false,
       [] {
         EXPECT_EQ(results_log.log_titles(4, 1), "Bubble 1");
         EXPECT_EQ(results_log.log_texts(4, 1).substr(0, 8), " Bubble ");
         EXPECT_EQ(results_log.log_titles(5, 1), "Dew point 1");
       }},
      // The last value cut: there is no line end after it.
      {"cut inside the pore radius", [](Lines& l) { l.back() = "   1.000"; },
       f + " does not end with a line end; its last value may be cut", false,
       [] { EXPECT_EQ(pore_radius, 1.0); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Lines lines = base;
    c.edit(lines);
    std::string text = text_of(lines);
    if (std::string_view(c.name).starts_with("cut inside")) text.pop_back();
    test::set_unchanged_sentinels();
    ScriptItem ok;
    ok.kind = ScriptItem::Kind::message_reply;
    ok.reply = 4;
    script_set({ok});
    const int status = test::load(text);
    if (c.refused) {
      EXPECT_EQ(status, -1);
      EXPECT_EQ(refusal(), "Invalid input format       ");
      continue;
    }
    ASSERT_EQ(status, 0);
    EXPECT_NE(std::find(load_notices.begin(), load_notices.end(), c.outcome), load_notices.end())
        << c.outcome << "\nnotices:\n"
        << (load_notices.empty() ? "" : load_notices.front());
    c.check();
  }
  test::unbind_section_hooks();
}

bool same_experiment(const exp_record& a, const exp_record& b) {
  return a.name == b.name && a.in_regression == b.in_regression && a.is_mixture == b.is_mixture &&
         a.t == b.t && a.type == b.type && a.gas == b.gas && a.rows == b.rows && a.cols == b.cols &&
         a.mix_gas == b.mix_gas && a.mix_fraction == b.mix_fraction && a.col_code == b.col_code &&
         a.table == b.table;
}

// Two experiments, the first in the regression without a gas, the second a
// mixture with gas 1: a line lost or put in inside the first never leaves
// an experiment with values of the wrong lines.
TEST(DamagedFiles, ExperimentsAroundALineMovedKeepNoShiftedValue) {
  test::bind_section_hooks();
  test::RichProject::make();
  clear_experiments();
  exp_record& oil = test::add_experiment(1, "CME oil", 2, 2);
  oil.gas = 0;
  oil.in_regression = true;
  oil.table(1, 1) = 300.0, oil.table(1, 2) = 0.95;
  exp_record& mix = test::add_experiment(1, "CME mixture", 2, 2);
  mix.gas = 0;
  mix.is_mixture = true;
  mix.mix_gas = 1;
  mix.mix_fraction = 0.25;
  const exp_record originals[] = {oil, mix};
  const Lines base = lines_of(test::saved());
  const std::vector<std::pair<const char*, std::function<void(Lines&)>>> cases = {
      {"gas line of the first deleted",
       [](Lines& l) { l.erase(l.begin() + pos(at(l, "CME oil") + 6)); }},
      {"a type line put in before the first data row",
       [](Lines& l) { l.insert(l.begin() + pos(at(l, "CME oil") + 4), " 104"); }},
      {"a row of the first deleted",
       [](Lines& l) { l.erase(l.begin() + pos(at(l, "CME oil") + 5)); }},
      {"a data row of the first doubled",
       [](Lines& l) { l.insert(l.begin() + pos(at(l, "CME oil") + 4), l[at(l, "CME oil") + 4]); }},
  };
  for (const auto& [name, edit] : cases) {
    SCOPED_TRACE(name);
    Lines lines = base;
    edit(lines);
    test::set_unchanged_sentinels();
    ASSERT_EQ(test::load(text_of(lines)), 0);
    // One notice, naming the experiment dropped.
    ASSERT_EQ(load_notices.size(), 1u);
    EXPECT_TRUE(load_notices[0].starts_with("golden3, line ")) << load_notices[0];
    EXPECT_TRUE(load_notices[0].ends_with(
        " in section [Exp_data]: experiment \"CME oil\" cannot be read and is dropped"))
        << load_notices[0];
    EXPECT_LT(exp_count, 2);
    for (int k = 1; k <= exp_count; ++k) {
      EXPECT_TRUE(same_experiment(exp_records(k), originals[1])) << exp_records(k).name;
    }
  }
  test::unbind_section_hooks();
}

// The same values spread over other lines, as a hand-made file may hold
// them: nothing is lost.
TEST(DamagedFiles, ValuesSpreadOverOtherLinesAreKept) {
  test::bind_section_hooks();
  const test::RichProject rich = test::RichProject::make();
  const fluid_record whole_fluid = fluid;
  Lines lines = lines_of(rich.text);
  // A component's six texts on two lines, an interaction row on two lines,
  // an experiment row on two lines and blank lines between records.
  const std::size_t c1 = at_value(lines, "C1");
  lines[c1] += " " + lines[c1 + 1] + " " + lines[c1 + 2];
  lines[c1 + 3] += " " + lines[c1 + 4] + " " + lines[c1 + 5];
  lines.erase(lines.begin() + pos(c1 + 4), lines.begin() + pos(c1 + 6));
  lines.erase(lines.begin() + pos(c1 + 1), lines.begin() + pos(c1 + 3));
  const std::size_t row = at_value(lines, "0.100000000000000      0.33333333333333331");
  lines[row] = " 0.1";
  lines.insert(lines.begin() + pos(row + 1), " 0.33333333333333331");
  lines.insert(lines.begin() + pos(at_value(lines, "200")), "");
  // The writer breaks a row of four values after the third: one line here.
  const std::size_t data = at(lines, "Exp 2") + 4;
  lines[data] += lines[data + 1];
  lines.erase(lines.begin() + pos(data + 1));
  test::set_unchanged_sentinels();
  ASSERT_EQ(test::load(text_of(lines)), 0);
  EXPECT_TRUE(load_notices.empty()) << load_notices.front();
  for (int i = 1; i <= 3; ++i) {
    EXPECT_EQ(fluid.tc(i), whole_fluid.tc(i)) << i;
    EXPECT_EQ(fluid.zcrit(i), whole_fluid.zcrit(i)) << i;
    for (int j = 1; j <= 3; ++j) EXPECT_EQ(fluid.kij(i, j), whole_fluid.kij(i, j)) << i << j;
  }
  EXPECT_EQ(exp_count, rich.whole.exp_count);
  for (int j = 1; j <= 4; ++j) {
    EXPECT_EQ(exp_records(2).table(1, j), rich.whole.exps(2).table(1, j)) << j;
  }
  EXPECT_EQ(app_settings.slimtube_cfg.cells, 200);
  test::unbind_section_hooks();
}

// A section that every save writes, missing from a file that holds the
// sections of the current layout, is named; the sample fluids, of older
// layouts without most of them, load silently.
TEST(DamagedFiles, SectionsMissingFromTheMiddleAreNamed) {
  test::bind_section_hooks();
  const test::RichProject rich = test::RichProject::make();
  const Lines base = lines_of(rich.text);
  const std::string tail = " missing; defaults are used, or what they hold is left as it was";
  for (const char* tag : {"[LBC]", "[STD]", "[HYD]", "[shift_data]", "[units]", "[WAT]",
                          "[crit_visc]", "[parachor]", "[Exp_data]", "[CID]"}) {
    SCOPED_TRACE(tag);
    Lines lines = base;
    const std::size_t from = at(lines, tag);
    std::size_t to = from + 1;
    while (to < lines.size() && !lines[to].starts_with('[')) ++to;
    lines.erase(lines.begin() + pos(from), lines.begin() + pos(to));
    test::set_unchanged_sentinels();
    ASSERT_EQ(test::load(text_of(lines)), 0);
    EXPECT_EQ(load_notices,
              std::vector<std::string>{"golden3: section " + std::string(tag) + " is" + tail});
  }
  {
    SCOPED_TRACE("two sections");
    Lines lines = base;
    const std::size_t hyd = at(lines, "[HYD]");
    lines.erase(lines.begin() + pos(hyd), lines.begin() + pos(hyd + 2));
    const std::size_t lbc = at(lines, "[LBC]");
    lines.erase(lines.begin() + pos(lbc), lines.begin() + pos(lbc + 6));
    test::set_unchanged_sentinels();
    ASSERT_EQ(test::load(text_of(lines)), 0);
    EXPECT_EQ(load_notices, std::vector<std::string>{"golden3: sections [LBC], [HYD] are" + tail});
  }
  for (int k = 1; k <= 13; ++k) {
    const std::string name = (k < 10 ? "fluid0" : "fluid") + std::to_string(k) + ".txt";
    SCOPED_TRACE(name);
    test::set_unchanged_sentinels();
    ASSERT_EQ(test::load(test::file_text(std::string(VARNOK_FIXTURES) +
                                         "/../../resources/sample_fluids/" + name)),
              0);
    EXPECT_TRUE(load_notices.empty()) << load_notices.front();
  }
  test::unbind_section_hooks();
}

// A tag line with text after it is no tag line: every section behind one is
// named, or read when the text stands past the columns compared.
TEST(DamagedFiles, TagLinesWithTextAfterThemAreNamed) {
  test::bind_section_hooks();
  const test::RichProject rich = test::RichProject::make();
  const Lines base = lines_of(rich.text);
  for (std::string_view tag : kProjectTags) {
    if (tag.front() != '[' || tag == "[Exp_data1]") continue;
    SCOPED_TRACE(tag);
    Lines lines = base;
    lines[at(lines, tag)] += " x";
    test::set_unchanged_sentinels();
    ASSERT_EQ(test::load(text_of(lines)), 0);
    const std::string notice = "golden3: section " + std::string(tag) + " could not be read; ";
    const bool named = std::any_of(load_notices.begin(), load_notices.end(),
                                   [&](const std::string& n) { return n.starts_with(notice); });
    // A tag of 11 characters or more fills the columns compared; the
    // experiment and PVT-simulation readers compare the tag alone.
    const bool read = tag.size() >= 11 || tag == "[pvt_exp]" || tag == "[Exp_data]";
    EXPECT_EQ(named, !read) << (load_notices.empty() ? "" : load_notices.front());
    if (tag == "[units]") {
      EXPECT_EQ(app_settings.v_unit, 3);  // left as it was
      EXPECT_NE(std::find(load_notices.begin(), load_notices.end(),
                          notice + "what it could not give is left as it was"),
                load_notices.end());
    }
    if (read) {
      EXPECT_TRUE(load_notices.empty()) << load_notices.front();
    }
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
