/*
 * Saves and restores the shared pvt_exp record as a text section of counted lists. The writer and
 * the reader walk the same order (code, two unit codes, stage pairs, then the lists of codes 2 to
 * 5), so a change to one needs the same change in the other. The reader fills the record in place
 * and sets defined last, so a read that stops midway cannot pass for a confirmed input.
 */
#include "project/pvt_sim_input.h"

#include <cmath>
#include <string>

#include "core/fortran_format.h"
#include "project/units.h"
#include "project/value_floors.h"

namespace varnok {

pvt_exp_record pvt_exp;

PvtList* pvt_pressure_list(int code) {
  switch (code) {
    case kPvtCmeOil:
      return &pvt_exp.cme_oil_p;
    case kPvtDde:
      return &pvt_exp.dde_p;
    case kPvtCvd:
      return &pvt_exp.cvd_p;
    case kPvtCmeGas:
      return &pvt_exp.cme_gas_p;
    default:
      return nullptr;
  }
}

namespace {

// A value that is not finite is saved as 0, which the run refuses.
double finite_or_zero(double v) { return std::isfinite(v) ? v : 0.0; }

void put_values(RecordWriter& out, std::initializer_list<double> values) {
  ListWriter w(true);
  for (double v : values) w.put(finite_or_zero(v));
  out.add(w.records());
}

void put_count(RecordWriter& out, int n) {
  ListWriter w(true);
  w.put(n);
  out.add(w.records());
}

// Clamps to the list length, so 57 becomes 40 and -3 becomes 0, which keeps the writer's loops
// inside the lists.
int count_in_range(int n) { return n < 0 ? 0 : n > kPvtListLen ? kPvtListLen : n; }

bool read_count(RecordSource& src, int& n) {
  return read_section_record(src, {n}) == 0 && n >= 0 && n <= kPvtListLen;
}

bool read_pressures(RecordSource& src, int& count, PvtList& list) {
  if (!read_count(src, count)) return false;
  for (int i = 1; i <= count; ++i)
    if (read_section_record(src, {list(i)}) != 0 || !value_taken(src, pvt_pressure_refusal(list(i))))
      return false;
  return true;
}

// Relies on list_t_unit having been read already: the temperature is judged in kelvin, so -10 in C
// is tested as 263.15. The pressure is tested as held.
bool possible_stage(const RecordSource& src, const pvt_exp_record& e, int i) {
  double t_k = 0.0;
  temp_from_disp(e.list_t_unit, e.sep_t(i), t_k);
  return value_taken(src, pvt_pressure_refusal(e.sep_p(i))) &&
         value_taken(src, pvt_temperature_refusal(t_k));
}

}  // namespace

void write_pvt_exp(RecordWriter& out) {
  const pvt_exp_record& e = pvt_exp;
  if (!e.defined) return;
  out.add("[pvt_exp]");
  put_count(out, e.code);
  put_count(out, e.list_p_unit);
  put_count(out, e.list_t_unit);
  const int n_sep = count_in_range(e.pvt_counts(kPvtSeparator));
  put_count(out, n_sep);
  for (int i = 1; i <= n_sep; ++i) put_values(out, {e.sep_p(i), e.sep_t(i)});
  for (int code = kPvtCmeOil; code <= kPvtCmeGas; ++code) {
    const int n = count_in_range(e.pvt_counts(code));
    const PvtList& list = *pvt_pressure_list(code);
    put_count(out, n);
    for (int i = 1; i <= n; ++i) put_values(out, {list(i)});
  }
}

SectionOutcome read_pvt_exp(RecordSource& src) {
  pvt_exp_record& e = pvt_exp;
  e.pvt_counts.fill(0);
  e.defined = false;
  e.code = e.list_p_unit = e.list_t_unit = 0;
  for (PvtList* list : {&e.sep_p, &e.sep_t, &e.cme_oil_p, &e.dde_p, &e.cvd_p, &e.cme_gas_p})
    list->fill(0.0);

  src.rewind();
  std::string record;
  for (;;) {
    if (src.next_record(record) != 0) return SectionOutcome::missing;
    // Only the first nine characters are compared, so trailing text after the section name does
    // not matter.
    if (record.compare(0, 9, "[pvt_exp]") == 0) break;
  }
  int code = 0, p_unit = 0, t_unit = 0;
  if (read_section_record(src, {code}) != 0 || code < 1 || code > kPvtCooling)
    return SectionOutcome::unreadable;
  e.code = code;
  if (read_section_record(src, {p_unit}) != 0 || p_unit < 0 || p_unit > 4)
    return SectionOutcome::unreadable;
  e.list_p_unit = p_unit;
  if (read_section_record(src, {t_unit}) != 0 || t_unit < 0 || t_unit > 4)
    return SectionOutcome::unreadable;
  e.list_t_unit = t_unit;
  // A reference into the record, so setting n_sep to 0 below clears the stored count itself.
  int& n_sep = e.pvt_counts(kPvtSeparator);
  if (!read_count(src, n_sep)) {
    n_sep = 0;
    return SectionOutcome::unreadable;
  }
  for (int i = 1; i <= n_sep; ++i)
    if (read_section_record(src, {e.sep_p(i), e.sep_t(i)}) != 0 || !possible_stage(src, e, i))
      return SectionOutcome::unreadable;
  for (int c = kPvtCmeOil; c <= kPvtCmeGas; ++c) {
    int& n = e.pvt_counts(c);
    if (!read_pressures(src, n, *pvt_pressure_list(c))) {
      if (n < 0 || n > kPvtListLen) n = 0;
      return SectionOutcome::unreadable;
    }
  }
  e.defined = true;
  // For code 6 this is 0: the counts were reset above and the section carries no cooling list.
  e.npts = e.pvt_counts(e.code);
  return SectionOutcome::read;
}

}  // namespace varnok
