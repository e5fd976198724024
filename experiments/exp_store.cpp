#include "experiments/exp_store.h"

#include <algorithm>
#include <vector>

#include "core/fortran_format.h"
#include "core/text_buffers.h"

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

bool get_int(RecordSource& src, int& v) { return read_list(src, {v}) == 0; }

void put_int(RecordWriter& out, int v) {
  ListWriter w;
  w.put(v);
  out.add(w.records());
}

// The temperature line: t, and in the older section also p. Only this one
// record is read; a line with t alone leaves p at its reset value.
bool read_conditions(RecordSource& src, exp_record& r) {
  std::string record;
  if (src.next_record(record) != 0) return false;
  double t = 0.0, p = 0.0;
  if (read_list_text(record, {t}) != 0) return false;
  r.t = t;
  if (read_list_text(record, {t, p}) == 0) r.p = p;
  return true;
}

// One record of the section; false at a read error, an end of the records
// or a value that would not fit the store.
bool read_record_body(RecordSource& src, exp_record& r) {
  int type = 0;
  if (!get_int(src, type)) return false;
  if (type > kMixtureOffset) {
    type -= kMixtureOffset;
    int mix_gas = 0;
    double fraction = 0.0;
    if (read_list(src, {mix_gas, fraction}) != 0) return false;
    if (mix_gas < 1 || mix_gas > 10) return false;
    r.mix_gas = mix_gas;
    r.mix_fraction = fraction;
    r.is_mixture = true;
  }
  if (type < 0 || type > kExpTypes) return false;
  r.type = type;
  std::string name;
  if (src.next_record(name) != 0) return false;
  r.name = std::string(trim_blanks(std::string_view(name).substr(0, 40)));
  if (!read_conditions(src, r)) return false;
  int rows = 0, cols = 0;
  if (read_list(src, {rows, cols}) != 0) return false;
  if (rows < 1 || rows > kExpRows || cols < 1 || cols > kExpCodes) return false;
  r.rows = rows;
  r.cols = cols;
  std::vector<ListTarget> codes;
  for (int j = 1; j <= cols; ++j) codes.emplace_back(r.col_code(j));
  if (read_list(src, codes) != 0) return false;
  for (int j = 1; j <= cols; ++j)
    if (r.col_code(j) < 1 || r.col_code(j) > kExpCodes) return false;
  for (int i = 1; i <= rows; ++i) {
    std::vector<ListTarget> row;
    for (int j = 1; j <= cols; ++j) row.emplace_back(r.table(i, j));
    if (read_list(src, row) != 0) return false;
  }
  int gas = 0, flag = 0;
  if (!get_int(src, gas) || !get_int(src, flag)) return false;
  if ((type == 4 || type == 5) && (gas < 1 || gas > 10)) return false;
  r.gas = gas;
  r.in_regression = flag == 1;
  r.in_use = true;
  return true;
}

// The section after its tag; false leaves the store as read so far.
bool read_section(RecordSource& src) {
  int count = 0;
  if (!get_int(src, count) || count < 0 || count > EXP_CAPACITY) return false;
  for (int i = 1; i <= count; ++i) {
    reset_record(exp_records(i));
    if (!read_record_body(src, exp_records(i))) return false;
  }
  exp_count = count;
  return true;
}

}  // namespace

void clear_experiments() {
  for (int i = 1; i <= exp_count && i <= EXP_CAPACITY; ++i) reset_record(exp_records(i));
  exp_count = 0;
}

void read_exp_data(RecordSource& src, int& status) {
  status = 0;
  exp_count = 0;
  if (find_tag(src, "[Exp_data]") && read_section(src)) return;
  exp_count = 0;
  if (find_tag(src, "[Exp_data1]") && read_section(src)) return;
  // Nothing usable: an empty store, with no half-read record left behind.
  for (int i = 1; i <= EXP_CAPACITY; ++i) reset_record(exp_records(i));
  exp_count = 0;
  status = 1;
}

void write_exp_data(RecordWriter& out) {
  out.add("[Exp_data]");
  put_int(out, exp_count);
  for (int i = 1; i <= exp_count; ++i) {
    const exp_record& r = exp_records(i);
    out.add(fmt_i(r.is_mixture ? r.type + kMixtureOffset : r.type, 12));
    if (r.is_mixture) out.add(fmt_i(r.mix_gas, 12) + "  " + fmt_f(r.mix_fraction, 12, 6));
    std::string name = r.name.substr(0, 40);
    name.resize(40, ' ');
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
