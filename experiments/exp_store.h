// The measured laboratory experiments of a project and their section of the
// project file, "[Exp_data]" (read also from the older "[Exp_data1]").
#pragma once

#include <array>
#include <string>
#include <string_view>

#include "core/arrays.h"
#include "core/free_format.h"
#include "core/safe_write.h"

namespace varnok {

inline constexpr int EXP_CAPACITY = 40;  // stored experiments
inline constexpr int kExpRows = 40;      // rows of an experiment's table
inline constexpr int kExpCodes = 17;     // column codes, and columns of a table
inline constexpr int kExpTypes = 7;

struct exp_record {
  std::string name;             // at most 40 characters, kept without trailing blanks
  bool in_use = false;          // holds an experiment
  bool in_regression = false;   // "Include in regression"
  bool is_mixture = false;      // reservoir oil mixed with gas mix_gas
  double t = 375.0;             // temperature (separator test: reservoir), K
  double p = 100.0;             // reservoir pressure of a separator test, atm
  int type = 0;                 // 1 CME .. 7 viscosity (exp_type_names)
  int gas = 0;                  // injection gas of types 4 and 5 (1 = "Gas 1")
  int rows = 0, cols = 0;       // table size, 1..40 and 1..17
  int mix_gas = 0;              // gas mixed into the oil when is_mixture
  Vec<int, kExpCodes> col_code{};           // code of each column, 1..cols used
  Mat<double, kExpRows, kExpCodes> table{}; // (row, column), internal unit of its code
  double mix_fraction = 0.0;    // mole fraction of mix_gas in the mixture
};

extern Vec<exp_record, EXP_CAPACITY> exp_records;
extern int exp_count;

// Type names as the entry form offers them: "CME", "DDE", ... "Viscosity".
extern const std::array<std::string, kExpTypes> exp_type_names;
// Column titles, unit labels and decimals by column code 1..17. The labels
// of the codes shown in display units are rewritten by the entry form.
extern const std::array<std::string, kExpCodes> exp_column_titles;
extern std::array<std::string, kExpCodes> exp_column_units;
extern const std::array<int, kExpCodes> exp_column_decimals;

// Records 1..exp_count get their reset values (gas and mix_gas stay);
// exp_count becomes 0.
void clear_experiments();

// Reads "[Exp_data]" from the whole file (it searches its own tag), or the
// older "[Exp_data1]" when that section is missing or gives nothing; with
// neither the store is empty. Every record that reads is kept; a record
// with a value that cannot be read or that no experiment can hold (at or
// below 0 K, a negative pressure, Psat or MMP, a mixture fraction outside 0
// to 1), or, in a file of the current layout, a conditions line short of
// the temperature or the pressure, is dropped. status is 0, 1 when no
// section was found, 3 when records were dropped and each is told in
// value_refusals (its line and name, and why), or 2 when the section has
// damage beyond them (an unreadable count, records missing, lines after
// its records: section_note says which, section_layout_line where).
void read_exp_data(RecordSource& src, int& status);
// Why the section would not take the record back (a value no experiment
// can hold, a code or gas number out of range), as words that follow a
// place; empty when it would.
std::string exp_record_refusal(const exp_record& r);
// Appends the "[Exp_data]" section for the whole store.
void write_exp_data(RecordWriter& out);

}  // namespace varnok
