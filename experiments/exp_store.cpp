#include "experiments/exp_store.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "core/fortran_format.h"
#include "core/text_buffers.h"
#include "project/project_sections.h"

namespace varnok {

Vec<exp_record, EXP_CAPACITY> exp_records;
int exp_count = 0;

const std::array<std::string, kExpTypes> exp_type_names = {
    "CME", "DDE", "CVD", "Swelling test", "MMP", "Separator test", "Viscosity"};

const std::array<std::string, kExpCodes> exp_column_titles = {
    "Pres.",      "Psat",       "Tot. dens.", "Liq. dens.", "Rel. vol.", "MMP",
    "Solv. frac.", "Bo",        "Rs",         "L-drop(Vd)", "L-drop(Vt)", "Z - gas",
    "Z - liq",    "Z - tot",    "Bg",         "Temp.",      "Liq. Visc."};

std::array<std::string, kExpCodes> exp_column_units = {
    "[atm]",     "[atm]",     "[Kg/m3]",   "[Kg/m3]",   "[no dim.]", "[atm]",
    "[Fraction]", "[Rm3/Sm3]", "[Sm3/Sm3]", "[% of Vd]", "[% of Vt]", "[no dim.]",
    "[no dim.]", "[no dim.]", "[Sm3/Sm3]", "[K]",       "[cp]"};

const std::array<int, kExpCodes> exp_column_decimals = {2, 2, 2, 2, 4, 2, 3, 4, 2,
                                                        4, 4, 4, 4, 4, 4, 2, 3};

namespace {

constexpr int kMixtureOffset = 100;

void reset_record(exp_record& r) {
  const int gas = r.gas, mix_gas = r.mix_gas;
  r = exp_record{};
  r.gas = gas;
  r.mix_gas = mix_gas;
}

// Rewinds and reads forward to the record whose first width characters are
// the tag, exactly (a shorter record is padded with blanks).
bool find_tag(RecordSource& src, std::string_view tag) {
  src.rewind();
  std::string record;
  while (src.next_record(record) == 0) {
    record.resize(tag.size(), ' ');
    if (record == tag) return true;
  }
  return false;
}

// A line that holds more than its record, or "/" for a value, is a line
// moved into the record or out of it.
bool get_int(RecordSource& src, int& v) { return read_whole_list(src, {v}) == 0; }

void put_int(RecordWriter& out, int v) {
  ListWriter w;
  w.put(v);
  out.add(w.records());
}

// How one record of the section read: whole, with a value that cannot be
// taken (the record's layout held, so the next record starts after it), or
// broken (its layout did not hold: where the next record starts is unknown).
enum class RecordRead { whole, bad_value, broken };

// Reals are read as texts first, so that an unreadable value costs only its
// record and not the layout of the section.
bool to_real(const std::string& text, double& v) {
  return read_list_text(text, {v}) == 0 && std::isfinite(v);
}

// Where a record that read was damaged (0: no line of its own) and why.
struct RecordDamage {
  std::size_t line = 0;  // counted as the record's source counts
  std::string why;
  std::string too_large;  // a broken record's table beyond what an experiment holds
};

// The conditions line: t and p. A file of the layout before the current
// one (the sample fluids) holds t alone, which leaves p at its reset value;
// the current writer always writes both, so there a line short of a value
// is damaged (else a lost t would be taken from p). Only this one record
// is read.
RecordRead read_conditions(RecordSource& src, exp_record& r, bool both_written,
                           RecordDamage& damage) {
  std::string record;
  if (src.next_record(record) != 0) return RecordRead::broken;
  std::string t_text, p_text, more;
  if (read_list_text(record, {t_text}) != 0) return RecordRead::broken;
  if (read_list_text(record, {t_text, p_text, more}) == 0) return RecordRead::broken;
  double t = 0.0, p = 0.0;
  damage.line = src.records_read();
  damage.why = "a value cannot be read";
  if (!to_real(t_text, t)) return RecordRead::bad_value;
  r.t = t;
  if (read_list_text(record, {t_text, p_text}) == 0) {
    if (!to_real(p_text, p)) return RecordRead::bad_value;
    r.p = p;
  } else if (both_written) {
    damage.why = "its conditions line lacks the temperature or the pressure";
    return RecordRead::bad_value;
  }
  damage = RecordDamage{};
  return RecordRead::whole;
}

// A name whose first character after blanks is "[": the writer puts one
// blank in front of it (a line that begins with "[" ends the section) and
// the reader takes that blank off again.
bool bracket_first(const std::string& name) {
  const std::size_t first = name.find_first_not_of(' ');
  return first != std::string::npos && name[first] == '[';
}

// One record of the section; damage tells where the first value that
// cannot be taken stands. The gas numbers may be 0: the entry form writes
// that in a project without gases.
RecordRead read_record_body(RecordSource& src, exp_record& r, bool both_written,
                            RecordDamage& damage) {
  using R = RecordRead;
  damage = RecordDamage{};
  // A record's values may run over several lines: its first one is named.
  auto bad_value = [&](std::size_t before) {
    if (damage.why.empty()) damage = {before + 1, "a value cannot be read", {}};
  };
  int type = 0;
  if (!get_int(src, type)) return R::broken;
  if (type > kMixtureOffset) {
    type -= kMixtureOffset;
    int mix_gas = 0;
    std::string fraction;
    const std::size_t before = src.records_read();
    if (read_whole_list(src, {mix_gas, fraction}) != 0) return R::broken;
    if (!to_real(fraction, r.mix_fraction)) bad_value(before);
    r.mix_gas = mix_gas;
    r.is_mixture = true;
  }
  if (type < 0 || type > kExpTypes) return R::broken;
  r.type = type;
  std::string name;
  if (src.next_record(name) != 0) return R::broken;
  if (bracket_first(name) && name.front() == ' ') name.erase(0, 1);
  r.name = std::string(trim_blanks(std::string_view(name).substr(0, 40)));
  RecordDamage at_conditions;
  const R conditions = read_conditions(src, r, both_written, at_conditions);
  if (conditions == R::broken) return R::broken;
  if (conditions == R::bad_value && damage.why.empty()) damage = at_conditions;
  int rows = 0, cols = 0;
  if (read_whole_list(src, {rows, cols}) != 0) return R::broken;
  if (rows > kExpRows)
    damage.too_large = "it holds " + std::to_string(rows) + " rows, more than the " +
                       std::to_string(kExpRows) + " an experiment can";
  else if (cols > kExpCodes)
    damage.too_large = "it holds " + std::to_string(cols) + " columns, more than the " +
                       std::to_string(kExpCodes) + " an experiment can";
  if (rows < 1 || rows > kExpRows || cols < 1 || cols > kExpCodes) return R::broken;
  r.rows = rows;
  r.cols = cols;
  std::vector<ListTarget> codes;
  for (int j = 1; j <= cols; ++j) codes.emplace_back(r.col_code(j));
  if (read_whole_list(src, codes) != 0) return R::broken;
  std::vector<std::string> texts(static_cast<std::size_t>(cols));
  for (int i = 1; i <= rows; ++i) {
    std::vector<ListTarget> row;
    for (std::string& t : texts) row.emplace_back(t);
    const std::size_t before = src.records_read();
    if (read_whole_list(src, row) != 0) return R::broken;
    for (int j = 1; j <= cols; ++j) {
      if (!to_real(texts[static_cast<std::size_t>(j - 1)], r.table(i, j))) bad_value(before);
    }
  }
  int gas = 0, flag = 0;
  if (!get_int(src, gas) || !get_int(src, flag)) return R::broken;
  r.gas = gas;
  r.in_regression = flag == 1;
  r.in_use = true;
  if (!damage.why.empty()) return R::bad_value;
  damage.why = exp_record_refusal(r);  // a value no experiment can hold
  return damage.why.empty() ? R::whole : R::bad_value;
}

// A type line: one integer, an experiment type or a mixture's.
bool type_line(const std::string& record) {
  int type = -1;
  std::string rest;
  if (read_list_text(record, {type}) != 0) return false;
  if (read_list_text(record, {type, rest}) == 0) return false;
  return (type >= 0 && type <= kExpTypes) ||
         (type > kMixtureOffset && type <= kMixtureOffset + kExpTypes);
}

// The end of the section: the end of the file or a tag line.
bool at_section_end(const std::vector<std::string>& lines, std::size_t at) {
  return at >= lines.size() || (!lines[at].empty() && lines[at].front() == '[');
}

// A record that read is followed, blank lines aside, by the next one's type
// line or the section's end; anything else means that a line of it was lost
// or doubled and its last values came from the wrong lines.
bool record_ends_at(const std::vector<std::string>& lines, std::size_t at) {
  while (at < lines.size() && trim(lines[at]).empty()) ++at;
  return at_section_end(lines, at) || type_line(lines[at]);
}

// Reads up to n records from line `from` on: how many read whole or with a
// bad value, and whether they end at the section's end with no broken one.
struct RunRead {
  int records = 0;
  bool to_end = false;
};

RunRead read_run(const std::vector<std::string>& lines, std::size_t from, int n,
                 bool both_written) {
  TextRecords src(
      std::vector<std::string>(lines.begin() + static_cast<std::ptrdiff_t>(from), lines.end()));
  RunRead run;
  for (int k = 0; k < n; ++k) {
    exp_record r;
    RecordDamage damage;
    if (read_record_body(src, r, both_written, damage) == RecordRead::broken ||
        !record_ends_at(lines, from + src.records_read())) {
      return run;
    }
    ++run.records;
    if (at_section_end(lines, from + src.records_read())) break;
  }
  run.to_end = at_section_end(lines, from + src.records_read());
  return run;
}

// After a broken record: the first later type line from which the records
// left read to the end of the section, and how many they are.
bool resume_point(const std::vector<std::string>& lines, std::size_t after, int left,
                  bool both_written, std::size_t& from, int& records) {
  for (std::size_t at = after; at < lines.size(); ++at) {
    if (!type_line(lines[at])) continue;
    const RunRead run = read_run(lines, at, left, both_written);
    if (run.records > 0 && run.to_end) {
      from = at;
      records = run.records;
      return true;
    }
  }
  return false;
}

struct SectionRead {
  bool found = false;
  int count = -1;  // the section's count, -1 when it cannot be read
  int count_over = 0;  // a count read above what a project holds
  int kept = 0;
  // Each record dropped within the count: the line where its damage was
  // found, and what the notice says of it.
  std::vector<ValueRefusal> dropped;
  std::size_t count_line = 0;   // the count's line when it cannot be read (0: cut there)
  std::size_t beyond_line = 0;  // the first damaged line after the count's records, 0 for none
  bool damaged() const {
    return count < 0 || !dropped.empty() || beyond_line != 0 ||
           kept + static_cast<int>(dropped.size()) < count;
  }
};

// The first line from `at` on that holds something.
std::size_t next_filled(const std::vector<std::string>& lines, std::size_t at) {
  while (at < lines.size() && trim(lines[at]).empty()) ++at;
  return at;
}

// What the notice says of a dropped record, naming it when its name was read.
std::string dropped_text(const exp_record& r, RecordRead read, const RecordDamage& damage) {
  const std::string name =
      r.name.empty() ? std::string("an experiment") : "experiment \"" + r.name + "\"";
  if (read == RecordRead::broken && !damage.too_large.empty())
    return name + " is dropped: " + damage.too_large;
  if (read == RecordRead::broken) return name + " cannot be read and is dropped";
  return name + " is dropped: " + damage.why;
}

// The section after its tag: every record that reads is kept, in order, up
// to the section's end (the count tells only how many were written).
// Records after a broken one are taken from the first point where the rest
// of the section reads again.
SectionRead read_section(RecordSource& tagged, bool both_written) {
  SectionRead out;
  out.found = true;
  // The line of the file that lines[0] is.
  const std::size_t first_line = tagged.records_read() + 1;
  std::vector<std::string> lines;
  for (std::string record; tagged.next_record(record) == 0;) lines.push_back(record);
  TextRecords src(lines);
  int count = -1;
  const int count_status = read_whole_list(src, {count});
  if (count_status == 0 && count > EXP_CAPACITY) out.count_over = count;
  if (count_status != 0 || count < 0 || count > EXP_CAPACITY) {
    // The records may still stand: they are read all the same.
    if (count_status != kReadEnd) out.count_line = first_line + src.records_read() - 1;
    count = -1;
  }
  out.count = count;
  std::size_t at = src.records_read();
  int kept = 0;
  while (!at_section_end(lines, at) && kept < EXP_CAPACITY) {
    TextRecords rest(
        std::vector<std::string>(lines.begin() + static_cast<std::ptrdiff_t>(at), lines.end()));
    exp_record& r = exp_records(kept + 1);
    reset_record(r);
    RecordDamage damage;
    RecordRead read = read_record_body(rest, r, both_written, damage);
    const std::size_t after = at + rest.records_read();
    // The line where the damage was found: a bad value's own line, else the
    // record's first line; for a broken record the line its read failed on,
    // or the first filled line after it when the record read but what
    // follows it is no record's start (a line of it was lost or doubled).
    std::size_t line = first_line + at + (damage.line != 0 ? damage.line - 1 : 0);
    if (read != RecordRead::broken && !record_ends_at(lines, after)) {
      read = RecordRead::broken;
      line = first_line + next_filled(lines, after);
    } else if (read == RecordRead::broken && after > at && after < lines.size()) {
      line = first_line + after - 1;
    }
    if (read == RecordRead::whole) {
      ++kept;
      at = after;
      continue;
    }
    std::size_t from = after;
    int records = 0;
    const bool resumes =
        read == RecordRead::bad_value ||
        resume_point(lines, at + 1, EXP_CAPACITY - kept, both_written, from, records);
    // A record cut by the end of the file is told with those missing; a
    // damaged record past the count is no experiment the file lists: lines
    // after its experiments, told once.
    const bool cut = !resumes && after >= lines.size();
    const bool listed = count < 0 || kept + static_cast<int>(out.dropped.size()) < count;
    if (!cut && listed) {
      out.dropped.push_back({line, dropped_text(r, read, damage)});
    } else if (!cut && out.beyond_line == 0) {
      out.beyond_line = line;
    }
    reset_record(r);
    if (!resumes) break;
    at = from;
  }
  out.kept = kept;
  exp_count = kept;
  return out;
}

// The notice of a damaged section beyond its records dropped one by one
// (each told with its own line): empty when there is none.
std::string section_damage(const SectionRead& read, std::size_t& line) {
  line = 0;
  const int named = static_cast<int>(read.dropped.size());
  if (read.count < 0) {
    line = read.count_line;
    if (read.count_over > 0)
      return "its count of " + std::to_string(read.count_over) + " experiments is more than the " +
             std::to_string(EXP_CAPACITY) + " a project holds; " + std::to_string(read.kept) +
             " experiments are kept";
    return "its count of experiments cannot be read; " + std::to_string(read.kept) +
           " experiments are kept";
  }
  if (read.beyond_line != 0) {
    line = read.beyond_line;
    return "the lines after its " + std::to_string(read.count) + " experiments could not be read";
  }
  const int missing = read.count - read.kept - named;
  if (missing <= 0) return {};
  return std::to_string(missing) + " of " + std::to_string(read.count) +
         " experiments could not be read and are dropped";
}

}  // namespace

void clear_experiments() {
  for (int i = 1; i <= exp_count && i <= EXP_CAPACITY; ++i) reset_record(exp_records(i));
  exp_count = 0;
}

void read_exp_data(RecordSource& src, int& status) {
  status = 0;
  exp_count = 0;
  for (int i = 1; i <= EXP_CAPACITY; ++i) reset_record(exp_records(i));
  const bool both_written = current_layout(src);
  SectionRead read;
  if (find_tag(src, "[Exp_data]")) read = read_section(src, both_written);
  // The older section stands in for a new one that gave nothing; the loss
  // in the new one is still told.
  std::vector<SectionRead> told{read};
  if (!read.found || (exp_count == 0 && read.damaged())) {
    if (find_tag(src, "[Exp_data1]")) {
      const SectionRead older = read_section(src, both_written);
      if (!read.found) told.clear();
      if (!read.found || (exp_count == 0 && older.damaged())) told.push_back(older);
      read.found = true;
    }
  }
  if (!read.found) {
    status = 1;
    return;
  }
  bool damaged = false;
  std::string note;
  std::size_t note_line = 0;
  for (const SectionRead& t : told) {
    if (!t.damaged()) continue;
    damaged = true;
    value_refusals.insert(value_refusals.end(), t.dropped.begin(), t.dropped.end());
    std::size_t line = 0;
    const std::string damage = section_damage(t, line);
    if (damage.empty() || !note.empty()) continue;
    note = damage;
    note_line = line;
  }
  if (!damaged) return;
  // Records dropped one by one are told by themselves.
  status = note.empty() ? 3 : 2;
  if (status == 2) {
    section_note = note;
    section_layout_line = note_line;
  }
}

// Values no experiment can hold: a temperature at or below 0 K, a negative
// pressure, Psat or MMP, a mixture fraction outside 0 to 1; and codes and
// gas numbers that index nothing (a gas number may be 0: the entry form
// writes that in a project without gases).
std::string exp_record_refusal(const exp_record& r) {
  if (r.type < 0 || r.type > kExpTypes) return "the experiment type is outside 0 to 7";
  if (r.rows < 1 || r.rows > kExpRows || r.cols < 1 || r.cols > kExpCodes)
    return "the table size is outside 1 to 40 rows and 1 to 17 columns";
  if (!std::isfinite(r.t) || !(r.t > 0.0)) return "the temperature is at or below 0 K";
  if (!std::isfinite(r.p) || r.p < 0.0) return "the reservoir pressure is negative";
  if (r.is_mixture) {
    if (!(r.mix_fraction >= 0.0 && r.mix_fraction <= 1.0))
      return "the mixture fraction is outside 0 to 1";
    if (r.mix_gas < 0 || r.mix_gas > 10) return "the mixed gas is outside 0 to 10";
  }
  if (r.gas < 0 || r.gas > 10) return "the injection gas is outside 0 to 10";
  for (int j = 1; j <= r.cols; ++j) {
    const int code = r.col_code(j);
    if (code < 1 || code > kExpCodes) return "a column code is outside 1 to 17";
    for (int i = 1; i <= r.rows; ++i) {
      const double v = r.table(i, j);
      if (!std::isfinite(v)) return "a table value is not a number";
      if ((code == 1 || code == 2 || code == 6) && v < 0.0)
        return "a pressure in the table is negative";
      if (code == 16 && !(v > 0.0)) return "a temperature in the table is at or below 0 K";
    }
  }
  return {};
}

void write_exp_data(RecordWriter& out) {
  out.add("[Exp_data]");
  put_int(out, exp_count);
  for (int i = 1; i <= exp_count; ++i) {
    const exp_record& r = exp_records(i);
    out.add(fmt_i(r.is_mixture ? r.type + kMixtureOffset : r.type, 12));
    // The fraction in the digits that read back as the same double.
    if (r.is_mixture) out.add(fmt_i(r.mix_gas, 12) + "  " + list_real_text(r.mix_fraction, true));
    // A line that begins with "[" ends the section (and may be taken for a
    // tag): such a name gets a blank in front, which the reader drops.
    std::string name = r.name.substr(0, 40);
    if (bracket_first(name)) name = " " + name;
    if (name.size() < 40) name.resize(40, ' ');
    out.add(name);
    ListWriter conditions(true);
    conditions.put(r.t).put(r.p);
    out.add(conditions.records());
    ListWriter size(true);
    size.put(r.rows).put(r.cols);
    out.add(size.records());
    ListWriter codes(true);
    for (int j = 1; j <= r.cols; ++j) codes.put(r.col_code(j));
    out.add(codes.records());
    for (int row = 1; row <= r.rows; ++row) {
      ListWriter values(true);
      for (int j = 1; j <= r.cols; ++j) values.put(r.table(row, j));
      out.add(values.records());
    }
    put_int(out, r.gas);
    put_int(out, r.in_regression ? 1 : 0);
  }
}

}  // namespace varnok
