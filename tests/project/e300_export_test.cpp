#include "project/e300_export.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/app_settings.h"
#include "project/e300_import.h"
#include "thermo/fluid_record.h"
#include "thermo/phase_properties.h"

namespace varnok {
namespace {

const char* kNames[] = {"N2",  "CO2", "C1",  "C2",      "C3",      "iC4", "nC4", "iC5",
                        "nC5", "C6",  "C7",  "C8",      "C9",      "C10", "C11", "C12-C14",
                        "C15", "C16", "C17", "C18-C19", "C20-C24", "C25+"};

// A fluid of n components with distinct values of every kind; names beyond
// the list are "P<k>".
std::vector<std::string> set_fluid(int n, int eos_code, int n_gas) {
  app_settings.ncomp = n;
  app_settings.eos_code = eos_code;
  app_settings.t_unit = 1;
  app_settings.task_t = 375.0;
  fluid = fluid_record();
  std::vector<std::string> names;
  double z_sum = 0.0;
  for (int i = 1; i <= n; ++i) {
    names.push_back(i <= 22 ? kNames[i - 1] : "P" + std::to_string(i));
    fluid.tc(i) = 126.2 + 37.77 * (i - 1) + 0.0123 * i * i;
    fluid.pc(i) = 72.8 - 1.37 * i - 0.01 * i * i;
    fluid.omega(i) = 0.0113 + 0.0437 * i;
    fluid.mw(i) = 16.043 + 14.027 * (i - 1) + 0.004 * i;
    fluid.zcrit(i) = 0.2918 - 0.00317 * i;
    fluid.vshift(i) = -0.1544 + 0.0231 * i;
    fluid.parachor(i) = 1000.0 + i;  // the fluid's own, not the correlation's
    for (int j = 1; j < i; ++j) {
      fluid.kij(i, j) = fluid.kij(j, i) = (i == 2 ? -0.0123 : 0.0) + 0.00137 * (i + 2 * j);
    }
    z_sum += 1.0 + 0.1 * i;
  }
  feed_tables = feed_tables_record();
  feed_tables.n_gas = n_gas;
  for (int i = 1; i <= n; ++i) {
    feed_tables.oil_compositions(i, 1) = (1.0 + 0.1 * i) / z_sum;
    for (int g = 1; g <= n_gas; ++g)
      feed_tables.gas_compositions(i, g) = i == g ? 0.9 : 0.1 / (n - 1);
  }
  return names;
}

std::string joined(const std::vector<std::string>& records) {
  std::string text;
  for (const std::string& r : records) text += r + "\n";
  return text;
}

std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

const char* kUnitFiles[] = {"metric", "field", "lab", "pvtm"};

TEST(E300Export, GoldenFiles) {
  const struct { int n, eos, n_gas; } fluids[] = {{3, 2, 1}, {15, 3, 2}, {16, 1, 10}};
  // VARNOK_WRITE_GOLDEN=1 writes the files anew (to be checked by eye).
  const bool write = std::getenv("VARNOK_WRITE_GOLDEN") != nullptr;
  for (const auto& f : fluids) {
    for (int unit_set = 1; unit_set <= 4; ++unit_set) {
      const std::string path = std::string(VARNOK_FIXTURES) + "/e300/export_" +
                               std::to_string(f.n) + "_" + kUnitFiles[unit_set - 1] + ".data";
      SCOPED_TRACE(path);
      const std::vector<std::string> names = set_fluid(f.n, f.eos, f.n_gas);
      std::vector<std::string> records;
      int status = -9;
      build_e300_records(names, unit_set, records, status);
      ASSERT_EQ(status, 0);
      const std::string text = joined(records);
      if (write) std::ofstream(path, std::ios::binary) << text;
      EXPECT_EQ(text, read_file(path));
    }
  }
}

TEST(E300Export, LayoutOfTheRecords) {
  const std::vector<std::string> names = set_fluid(15, 3, 0);
  std::vector<std::string> r;
  int status = -9;
  build_e300_records(names, 2, r, status);
  ASSERT_EQ(status, 0);
  auto at = [&](const std::string& line) {
    for (std::size_t k = 0; k < r.size(); ++k)
      if (r[k] == line) return k;
    ADD_FAILURE() << "no line " << line;
    return std::size_t{0};
  };
  EXPECT_EQ(r[2], "-- Fluid data exported from Varnok (Field)  --");
  EXPECT_EQ(r[4], "FIELD   ");
  EXPECT_EQ(r[at("COMPS") + 1], "  15/");
  EXPECT_EQ(r[at("EOS") + 1], "  PR/");
  EXPECT_EQ(r[at("EOS") + 3], "PRCORR");
  // 375 K as degF.
  EXPECT_EQ(r[at("RTEMP") + 1], "   215.330/");
  EXPECT_EQ(r[at("RTEMP") - 1], "-- Reservoir temperature (F) --");
  EXPECT_EQ(r[at("PCRIT") - 1], "-- Critical pressure (Psia)  --");
  // Names four to a line, trimmed.
  EXPECT_EQ(r[at("CNAMES") + 1], "N2  CO2  C1  C2");
  EXPECT_EQ(r[at("CNAMES") + 4], "C9  C10  C11");
  EXPECT_EQ(r[at("CNAMES") + 5], "/");
  // Every value list: 4, 4, 4 and 3 values.
  const std::size_t tc = at("TCRIT");
  for (int k = 1; k <= 3; ++k) EXPECT_EQ(r[tc + k].size(), 40u);
  EXPECT_EQ(r[tc + 4].size(), 30u);
  EXPECT_EQ(r[tc + 5], "/");
  // TCRIT in degR.
  EXPECT_EQ(r[tc + 1].substr(0, 10), "   227.182");
  // BIC: 14 rows of 1 to 14 values of 8 characters.
  const std::size_t bic = at("BIC");
  for (int m = 1; m <= 14; ++m) EXPECT_EQ(r[bic + m].size(), 8u * m) << m;
  EXPECT_EQ(r[bic + 1], "-0.00682");
  EXPECT_EQ(r[bic + 15], "/");
  // No gas: WELLSTRE followed straight by its slash.
  EXPECT_EQ(r[at("WELLSTRE") + 1], "/");
  EXPECT_EQ(r.back(), "");
}

// The unit keyword of each set as deck parsers know it, and every keyword
// under the hint of the section a deck parser takes it in.
TEST(E300Export, UnitKeywordsAndSectionHints) {
  const std::vector<std::string> names = set_fluid(3, 3, 1);
  const char* keywords[] = {"METRIC  ", "FIELD   ", "LAB     ", "PVT-M   "};
  for (int unit_set = 1; unit_set <= 4; ++unit_set) {
    SCOPED_TRACE(unit_set);
    std::vector<std::string> r;
    int status = -9;
    build_e300_records(names, unit_set, r, status);
    ASSERT_EQ(status, 0);
    EXPECT_EQ(r[4], keywords[unit_set - 1]);
    std::string section;
    std::vector<std::pair<std::string, std::string>> placed;
    for (const std::string& line : r) {
      if (line.starts_with("-- Belongs in ")) section = line;
      for (const char* k : {"COMPS", "NCOMPS", "EOS", "ZMFVD", "WELLSTRE"})
        if (line == k) placed.emplace_back(k, section);
    }
    const std::vector<std::pair<std::string, std::string>> want = {
        {"COMPS", "-- Belongs in RUNSPEC section --"},
        {"NCOMPS", "-- Belongs in PROPS section --"},
        {"EOS", "-- Belongs in PROPS section --"},
        {"ZMFVD", "-- Belongs in PROPS section --"},
        {"WELLSTRE", "-- Belongs in SCHEDULE section --"}};
    EXPECT_EQ(placed, want);
  }
}

TEST(E300Export, NoLineLongerThan132AndLongRowsBroken) {
  std::vector<std::string> names = set_fluid(40, 2, 10);
  for (int i = 0; i < 40; ++i)
    names[i] = std::string(i % 2 ? 50 : 31, static_cast<char>('A' + i % 26)) + "   ";
  names[3] = "  has blank ";  // quoted, so that it reads back as one name
  for (int unit_set = 1; unit_set <= 4; ++unit_set) {
    std::vector<std::string> r;
    int status = -9;
    build_e300_records(names, unit_set, r, status);
    ASSERT_EQ(status, 0);
    for (const std::string& line : r) EXPECT_LE(line.size(), 132u) << line;
    int status2 = -9;
    e300_fluid back;
    std::string reason;
    parse_e300(e300_working_copy(joined(r)), back, reason, status2);
    ASSERT_EQ(status2, 0) << reason;
    EXPECT_EQ(back.names(4), "has blank");
    // Cut to 20 characters; the second of two equal cuts is told apart.
    EXPECT_EQ(back.names(14), std::string(20, 'N'));
    EXPECT_EQ(back.names(40), std::string(18, 'N') + "~2");
    EXPECT_NEAR(back.bic(40, 39), fluid.kij(40, 39), 5e-6);
    EXPECT_NEAR(back.bic(40, 17), fluid.kij(40, 17), 5e-6);
  }
}

TEST(E300Export, ExportThenImportGivesTheFluidBack) {
  for (int n : {1, 3, 15, 16, 40}) {
    for (int eos : {1, 2, 3}) {
      for (int unit_set = 1; unit_set <= 4; ++unit_set) {
        SCOPED_TRACE(std::to_string(n) + " components, eos " + std::to_string(eos) + ", unit set " +
                     std::to_string(unit_set));
        const std::vector<std::string> names = set_fluid(n, eos, std::min(n, 3));
        app_settings.t_unit = 3;  // the task temperature shown in degC
        app_settings.task_t = 85.5;
        std::vector<std::string> records;
        int status = -9;
        build_e300_records(names, unit_set, records, status);
        ASSERT_EQ(status, 0);
        e300_fluid rec;
        std::string reason;
        parse_e300(e300_working_copy(joined(records)), rec, reason, status);
        ASSERT_EQ(status, 0) << reason;
        const int import_units[] = {e300_metric, e300_field, e300_lab, e300_pvt};
        EXPECT_EQ(rec.units, import_units[unit_set - 1]);
        ASSERT_EQ(rec.ncomp, n);
        EXPECT_EQ(rec.eos_code, eos);
        EXPECT_NEAR(rec.t_res, 358.65, 6e-4);
        // Half a unit of the last printed digit, in the file's unit.
        const double tc_tol = unit_set == 2 ? 5e-4 / 1.8 : 5e-4;
        const double pc_tol = unit_set == 2 ? 5e-4 / 14.69595 : 5e-4;
        const fluid_record own = fluid;
        estimate_parachors();
        for (int i = 1; i <= n; ++i) {
          EXPECT_EQ(rec.names(i), names[i - 1]);
          EXPECT_NEAR(rec.tc(i), own.tc(i), tc_tol + 1e-9);
          EXPECT_NEAR(rec.pc(i), own.pc(i), pc_tol + 1e-9);
          EXPECT_NEAR(rec.omega(i), own.omega(i), 5e-5 + 1e-12);
          EXPECT_NEAR(rec.mw(i), own.mw(i), 5e-4 + 1e-12);
          EXPECT_NEAR(rec.zcrit(i), own.zcrit(i), 5e-5 + 1e-12);
          EXPECT_NEAR(rec.vshift(i), own.vshift(i), 5e-5 + 1e-12);
          EXPECT_EQ(own.parachor(i), 1000.0 + i);  // the export left them
          EXPECT_NEAR(rec.z_oil(i), feed_tables.oil_compositions(i, 1), 5e-5 + 1e-12);
          EXPECT_NEAR(rec.z_gas(i), feed_tables.gas_compositions(i, 1), 5e-5 + 1e-12);
          for (int j = 1; j <= n; ++j) EXPECT_NEAR(rec.bic(i, j), own.kij(i, j), 5e-6 + 1e-12);
        }
        fluid = own;
      }
    }
  }
}

TEST(E300Export, NegativeAndLargeCoefficientsStaySeparateValues) {
  // "-0.01500" fills its field of 8; the next value must not run into it.
  std::vector<std::string> names = set_fluid(20, 2, 1);
  for (int i = 2; i <= 20; ++i)
    for (int j = 1; j < i; ++j)
      fluid.kij(i, j) = fluid.kij(j, i) = (j % 2 ? -0.015 : 0.0) - 0.001 * j;
  fluid.kij(3, 2) = fluid.kij(2, 3) = 12.5;
  fluid.mw(2) = 99999.9999;  // fills its field of 10, below the import's largest molar mass
  for (int unit_set = 1; unit_set <= 4; ++unit_set) {
    SCOPED_TRACE(unit_set);
    std::vector<std::string> r;
    int status = -9;
    build_e300_records(names, unit_set, r, status);
    ASSERT_EQ(status, 0);
    for (const std::string& line : r) EXPECT_LE(line.size(), 132u) << line;
    e300_fluid rec;
    std::string reason;
    parse_e300(e300_working_copy(joined(r)), rec, reason, status);
    ASSERT_EQ(status, 0) << reason;
    ASSERT_TRUE(rec.has_bic);
    for (int i = 1; i <= 20; ++i)
      for (int j = 1; j <= 20; ++j)
        EXPECT_NEAR(rec.bic(i, j), fluid.kij(i, j), 5e-6) << i << "," << j;
    ASSERT_TRUE(rec.has_mw);
    EXPECT_NEAR(rec.mw(2), 99999.9999, 5e-4);
    EXPECT_NEAR(rec.mw(3), fluid.mw(3), 5e-4);
  }
}

// The text of value i of a keyword's list, after `skip` leading items (the
// depth of ZMFVD, the stream name of WELLSTRE).
std::string written_value(const std::vector<std::string>& r, const std::string& keyword, int i,
                          int skip = 0) {
  std::size_t k = 0;
  while (k < r.size() && r[k] != keyword) ++k;
  std::vector<std::string> items;
  for (++k; k < r.size() && r[k] != "/"; ++k) {
    std::istringstream words(r[k]);
    for (std::string w; words >> w;) {
      while (!w.empty() && w.back() == '/') w.pop_back();
      if (!w.empty()) items.push_back(w);
    }
  }
  const std::size_t at = static_cast<std::size_t>(skip + i - 1);
  return at < items.size() ? items[at] : std::string();
}

// Half a unit of the last digit written, relative to the value written.
double written_precision(const std::string& text) {
  const std::size_t e = text.find_first_of("eEdD");
  const std::string mantissa = text.substr(0, e);
  const std::size_t point = mantissa.find('.');
  const int decimals = point == std::string::npos ? 0 : int(mantissa.size() - point - 1);
  const int exponent = e == std::string::npos ? 0 : std::stoi(text.substr(e + 1));
  return 0.5 * std::pow(10.0, exponent - decimals) /
         std::fabs(std::stod(mantissa) * std::pow(10.0, exponent));
}

// Values at the edges of what the import takes, and small ones, are written
// with the digits they need: the import takes each and reads back the value
// written, and that value is the stored one to the digits written and to
// about four significant digits.
TEST(E300Export, ValuesReadBackToTheDigitsWrittenInEveryUnitSet) {
  const std::vector<std::string> names = set_fluid(3, 2, 1);
  fluid.zcrit(1) = 1.49996;  // below the import's bound of 1.5, not 1.5000
  fluid.zcrit(2) = 0.00004;  // not 0.0000
  fluid.tc(3) = 1.0;         // the lowest critical temperature the import takes
  fluid.pc(2) = 0.1001;      // 0.101 bar would be below 0.1 atm
  fluid.pc(1) = 0.1;         // the lowest critical pressure
  fluid.omega(2) = 0.00123;  // 0.0012 would lose 2 %
  fluid.mw(1) = 1.00004;
  feed_tables.oil_compositions(3, 1) = 0.00004;  // a trace, not gone
  feed_tables.gas_compositions(2, 1) = 0.0000123;
  // Written unit of each keyword to the stored one, per unit set 1..4.
  const auto tc_k = [](int set, double t) { return set == 2 ? t * 5.0 / 9.0 : t; };
  const auto pc_atm = [](int set, double p) {
    return set == 1 ? p * 0.986923 : set == 2 ? p / 14.69595 : p;
  };
  for (int unit_set = 1; unit_set <= 4; ++unit_set) {
    SCOPED_TRACE("unit set " + std::to_string(unit_set));
    std::vector<std::string> r;
    int status = -9;
    build_e300_records(names, unit_set, r, status);
    ASSERT_EQ(status, 0);
    EXPECT_EQ(e300_records_refusal(r), "");
    e300_fluid rec;
    std::string reason;
    parse_e300(e300_working_copy(joined(r)), rec, reason, status);
    ASSERT_EQ(status, 0) << reason << "\n" << joined(r);
    struct Value {
      const char* keyword;
      int i, skip;
      double stored, read;
      double (*to_store)(int, double);
    };
    const Value values[] = {
        {"ZCRIT", 1, 0, fluid.zcrit(1), rec.zcrit(1), nullptr},
        {"ZCRIT", 2, 0, fluid.zcrit(2), rec.zcrit(2), nullptr},
        {"TCRIT", 3, 0, fluid.tc(3), rec.tc(3), +tc_k},
        {"PCRIT", 2, 0, fluid.pc(2), rec.pc(2), +pc_atm},
        {"PCRIT", 1, 0, fluid.pc(1), rec.pc(1), +pc_atm},
        {"ACF", 2, 0, fluid.omega(2), rec.omega(2), nullptr},
        {"MW", 1, 0, fluid.mw(1), rec.mw(1), nullptr},
        {"ZMFVD", 3, 1, feed_tables.oil_compositions(3, 1), rec.z_oil(3), nullptr},
        {"WELLSTRE", 2, 1, feed_tables.gas_compositions(2, 1), rec.z_gas(2), nullptr},
    };
    for (const Value& v : values) {
      const std::string text = written_value(r, v.keyword, v.i, v.skip);
      SCOPED_TRACE(std::string(v.keyword) + " " + std::to_string(v.i) + " written " + text);
      ASSERT_FALSE(text.empty());
      const double x = v.to_store ? v.to_store(unit_set, std::stod(text)) : std::stod(text);
      EXPECT_NEAR(v.read, x, 1e-12 * std::fabs(x));
      // The text is the value rounded to its last digit, and that keeps
      // about four significant digits however few it needs.
      const double error = std::fabs(x - v.stored) / std::fabs(v.stored);
      EXPECT_LE(error, written_precision(text) * (1 + 1e-9));
      EXPECT_LE(error, 5e-4);
    }
    EXPECT_GE(rec.tc(3), 1.0);
    EXPECT_GE(rec.pc(1), 0.1);
    EXPECT_LT(rec.zcrit(1), 1.5);
  }
}

// A value the import refuses whatever its digits is named.
TEST(E300Export, AValueTheImportRefusesIsNamed) {
  const std::vector<std::string> names = set_fluid(3, 2, 1);
  feed_tables.gas_compositions(1, 1) = 90.0;  // typed as percent
  for (int unit_set = 1; unit_set <= 4; ++unit_set) {
    std::vector<std::string> r;
    int status = -9;
    build_e300_records(names, unit_set, r, status);
    ASSERT_EQ(status, 0);
    EXPECT_EQ(e300_records_refusal(r),
              "WELLSTRE gives component 1 a mole fraction of 90, above 1.");
  }
}

TEST(E300Export, ModelsThatCannotBeWrittenGiveNoRecords) {
  for (int eos : {0, 4, 5}) {
    const std::vector<std::string> names = set_fluid(3, eos, 1);
    std::vector<std::string> r{"old"};
    int status = 0;
    build_e300_records(names, 1, r, status);
    EXPECT_EQ(status, -1);
    EXPECT_TRUE(r.empty());
    EXPECT_FALSE(e300_eos_exportable(eos));
  }
  const std::vector<std::string> names = set_fluid(3, 2, 1);
  std::vector<std::string> r;
  int status = 0;
  for (int unit_set : {0, 5}) {
    build_e300_records(names, unit_set, r, status);
    EXPECT_EQ(status, -1);
  }
}

}  // namespace
}  // namespace varnok
