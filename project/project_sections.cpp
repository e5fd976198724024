/*
 * Writes and reads the tagged blocks of a project as a tag record followed by one value per
 * record. Writers append to a RecordWriter from shared stores such as fluid, app_settings and
 * res_specs. Readers locate their tag with find_section, which starts again from the first record,
 * then pass values through read_section_record and, where a refusal test exists, value_taken. The
 * per-component blocks carry no count of their own, so app_settings.ncomp must already be right
 * when they are read. Refused values and misplaced lines collect in value_refusals and
 * section_layout_line, beside the SectionOutcome each reader returns.
 */
#include "project/project_sections.h"

#include <algorithm>
#include <cctype>
#include <cmath>

#include "core/app_settings.h"
#include "core/fortran_format.h"
#include "core/text_buffers.h"
#include "project/value_floors.h"
#include "thermo/eos_setup.h"
#include "thermo/fluid_record.h"
#include "thermo/lbc_coefficients.h"
#include "thermo/phase_properties.h"

namespace varnok {

res_specs_record res_specs;

namespace {
GridTexts own_grid_texts;
}  // namespace
// Starts at a real store because read_shift_data writes through the pointer without testing it; it
// must never be set to null.
GridTexts* crit_grid_link = &own_grid_texts;

// These pointers start out null, so a call needs a test first.
SectionReader read_log_hook = nullptr;
SectionWriter write_log_hook = nullptr;
SectionReader read_visc_data_hook = nullptr;
SectionWriter write_visc_data_hook = nullptr;
SectionReader read_exp_data_hook = nullptr;
SectionWriter write_exp_data_hook = nullptr;
void (*main_title_hook)(std::string_view text, int length) = nullptr;
std::string section_note;
std::vector<ValueRefusal> value_refusals;

// The line number comes from src.records_read(), so this has to run right after the read of the
// value it judges, before the next record is taken. The readers get that order from their &&
// chains.
bool value_taken(const RecordSource& src, const std::string& why) {
  if (why.empty()) return true;
  value_refusals.push_back({src.records_read(), why});
  return false;
}
std::size_t section_layout_line = 0;

// Only a layout failure leaves a line number behind; other failures show in the returned status
// alone, and a later good record does not clear an earlier number.
int read_section_record(RecordSource& src, std::span<const ListTarget> targets) {
  const int status = read_whole_list(src, targets);
  if (status == kReadLayout) section_layout_line = src.records_read();
  return status;
}

// The last entry has no opening bracket. The scans over all tags test for '[' to pass it by, so a
// new section tag needs the bracket to be recognized there.
const std::array<std::string_view, 17> kProjectTags = {"[pvt_exp]",
                                                       "[visc_data]",
                                                       "[LBC]",
                                                       "[shift_data]",
                                                       "[parachor]",
                                                       "[crit_visc]",
                                                       "[res_specs]",
                                                       "[pres]",
                                                       "[Exp_data]",
                                                       "[Exp_data1]",
                                                       "[units]",
                                                       "[STD]",
                                                       "[CID]",
                                                       "[HYD]",
                                                       "[WAT]",
                                                       "[rpore]",
                                                       "START CHARACTERIZATION"};

void add_list(RecordWriter& out, const ListWriter& write) { out.add(write.records()); }

namespace {

// Keeps the loops over components inside arrays of MAXNC entries, whatever count the settings
// hold; a negative count gives no passes at all.
int ncomp_in_range() { return std::clamp(app_settings.ncomp, 0, MAXNC); }

void put_real(RecordWriter& out, double v) {
  ListWriter w(true);
  w.put(v);
  add_list(out, w);
}

void put_int(RecordWriter& out, int v) {
  ListWriter w(true);
  w.put(v);
  add_list(out, w);
}

// One value from the next record; a record that holds more, or "/" for
// the value, is a line out of place.
bool whole_value(RecordSource& src, const ListTarget& v) {
  return read_section_record(src, std::span<const ListTarget>(&v, 1)) == 0;
}
bool get_real(RecordSource& src, double& v) { return whole_value(src, v); }
bool get_int(RecordSource& src, int& v) { return whole_value(src, v); }

// n values, one record each; false at the first that cannot be read or
// that refusal refuses (the values before it keep what was read).
bool get_reals(RecordSource& src, CompVec& v, int n,
               std::string (*refusal)(double) = finite_refusal) {
  // A refused value has already been stored in v(i) when the loop stops. Callers therefore pass a
  // copy and assign it to the fluid only on success.
  for (int i = 1; i <= n; ++i) {
    if (!get_real(src, v(i)) || !value_taken(src, refusal(v(i)))) return false;
  }
  return true;
}

void put_reals(RecordWriter& out, std::string_view tag, const CompVec& v) {
  out.add(tag);
  for (int i = 1; i <= ncomp_in_range(); ++i) put_real(out, v(i));
}

// Peneloux shift of SRK over the SRK co-volume, or the PR correlation in Mw.
void default_volume_shifts() {
  const int n = ncomp_in_range();
  for (int i = 1; i <= n; ++i) {
    // Starting from the present shift means an equation-of-state code other than 1, 2 or 3 keeps
    // it, provided it is finite.
    double s = fluid.vshift(i);
    if (app_settings.eos_code == 1) {
      s = 0.40768 * (0.00385 + 0.08775 * fluid.omega(i)) / kOmegaBSrk;
    } else if (app_settings.eos_code == 2 || app_settings.eos_code == 3) {
      // With Mw 100 the power is about 2.315 and the shift about 0.025; with Mw 16.04 it is about
      // 1.659 and the shift about -0.36. At Mw 0 the division gives an infinity, which the finite
      // test below turns into 0.
      s = 1.0 - 2.258 / std::pow(fluid.mw(i), 0.1823);
    }
    // A molar mass of zero or below gives no shift rather than a non-finite one.
    fluid.vshift(i) = std::isfinite(s) ? s : 0.0;
  }
}

// Text for a grid cell, with the width given up rather than the digits: 1234.5 with w 8 and d 4
// needs nine characters, so it is formatted again without a fixed width. The blanks of the fixed
// width are trimmed off.
std::string grid_number(double v, int w, int d) {
  std::string s = fmt_f(v, w, d);
  if (s.find('*') != std::string::npos) s = fmt_f(v, 0, d);
  return std::string(trim(s));
}

// F12.3, or wider where the value does not fit (never asterisks: each value
// is read back by a free-format read).
std::string f12_3(double v) {
  std::string s = fmt_f(v, 12, 3);
  if (s.find('*') != std::string::npos) s = fmt_f(v, 0, 3);
  return s;
}

}  // namespace

namespace {

// The first w characters of the record and of the tag, each padded with
// blanks, compared in place: every scan of a file runs this on each line.
bool is_tag_line(const std::string& record, std::string_view tag) {
  // For "[LBC]" the seven characters after the tag must be blank or absent, so "[LBC] 5" is no
  // match, while text from the thirteenth character on is ignored. "[shift_data]" fills all
  // twelve, so anything may follow it directly.
  const std::size_t w = tag == "[crit_visc]" ? 11 : 12;
  for (std::size_t k = 0; k < w; ++k) {
    const char r = k < record.size() ? record[k] : ' ';
    const char t = k < tag.size() ? tag[k] : ' ';
    if (r != t) return false;
  }
  return true;
}

}  // namespace

// The first match wins when a tag occurs twice. After a miss the source stands at its end, so a
// value read without testing the result would find no record.
bool find_section(RecordSource& src, std::string_view tag) {
  src.rewind();
  std::string record;
  while (src.next_record(record) == 0) {
    if (is_tag_line(record, tag)) return true;
  }
  return false;
}

bool any_tag_line(const std::string& record) {
  // Their readers compare the tag alone, whatever follows it.
  if (record.starts_with("[pvt_exp]") || record.starts_with("[Exp_data]")) return true;
  return std::any_of(kProjectTags.begin(), kProjectTags.end(), [&](std::string_view tag) {
    return tag.front() == '[' && is_tag_line(record, tag);
  });
}

// Leaves the source at its end; find_section rewinds by itself, but a direct read after this call
// needs a rewind.
int tag_lines(RecordSource& src, std::string_view tag) {
  src.rewind();
  int n = 0;
  std::string record;
  while (src.next_record(record) == 0) n += is_tag_line(record, tag) ? 1 : 0;
  return n;
}

bool current_layout(RecordSource& src) {
  for (std::string_view tag :
       {"[LBC]", "[parachor]", "[STD]", "[CID]", "[HYD]", "[WAT]", "[rpore]"})
    if (find_section(src, tag)) return true;
  return false;
}

namespace {

// The cast matters: std::tolower is undefined for negative values, which a plain char above 127
// can have.
char lower(char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); }

// Sizes are compared first because this form of std::equal reads as many characters from b as a
// has.
bool equal_ci(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                            [](char x, char y) { return lower(x) == lower(y); });
}

// At most one character added, cut or changed, letter case aside.
bool one_edit_apart(std::string_view a, std::string_view b) {
  // With the longer text in a, a cut and an added character become the same case.
  if (a.size() < b.size()) std::swap(a, b);
  if (a.size() - b.size() > 1) return false;
  std::size_t i = 0;
  while (i < b.size() && lower(a[i]) == lower(b[i])) ++i;
  // Here b is used up, and a has at most one character left, which is the single edit allowed.
  if (i == b.size()) return true;
  // Steps over the differing character in a, and in b too when the lengths agree. For "[units]"
  // and "[unts]" the scan stops at index 3, and "ts]" is compared with "ts]".
  return equal_ci(a.substr(i + 1), b.substr(a.size() == b.size() ? i + 1 : i));
}

}  // namespace

namespace {

// Trimming makes an indented tag match. An intact tag also passes, being zero edits away, so the
// answer means damage only once find_section has missed the tag; any_damaged_tag_line rules out
// intact tags first.
bool damaged_tag_line(const std::string& record, std::string_view tag) {
  const std::string_view t = trim(record);
  // The tag with a text after it ("[units] x") is no tag line.
  const bool text_after = t.size() > tag.size() + 1 && t.starts_with(tag) &&
                          (t[tag.size()] == ' ' || t[tag.size()] == '\t');
  // "[units] x" is damaged because the x falls within the twelve compared characters; with the x
  // beyond them, the line is still a working tag.
  if (text_after) return !is_tag_line(record, tag);
  if (t.size() + 1 < tag.size() || t.size() > tag.size() + 1 || !one_edit_apart(t, tag)) {
    return false;
  }
  // "[Exp_data]" and "[Exp_data1]" are one edit apart, so without this test each would count as a
  // damaged form of the other.
  return std::none_of(kProjectTags.begin(), kProjectTags.end(),
                      [&](std::string_view k) { return k != tag && k == t; });
}

}  // namespace

bool damaged_tag_present(RecordSource& src, std::string_view tag) {
  src.rewind();
  std::string record;
  while (src.next_record(record) == 0) {
    if (damaged_tag_line(record, tag)) return true;
  }
  return false;
}

bool any_damaged_tag_line(const std::string& record) {
  return !any_tag_line(record) &&
         std::any_of(kProjectTags.begin(), kProjectTags.end(), [&](std::string_view tag) {
           return tag.front() == '[' && damaged_tag_line(record, tag);
         });
}

// ---- Writers ------------------------------------------------------------------

void write_lbc(RecordWriter& out) {
  out.add("[LBC]");
  for (int k = 1; k <= 5; ++k) put_real(out, lbc_coefficients(k));
}

void write_shift_data(RecordWriter& out) { put_reals(out, "[shift_data]", fluid.vshift); }
void write_parachor(RecordWriter& out) { put_reals(out, "[parachor]", fluid.parachor); }
void write_crit_visc(RecordWriter& out) { put_reals(out, "[crit_visc]", fluid.crit_visc); }

// Each flag guards its own tag, so values left by a failed read are not saved. The three-decimal
// format rounds: 366.4837 comes back as 366.484, unlike the reals written by put_real.
void write_res_specs(RecordWriter& out) {
  if (res_specs.has_t_psat) {
    out.add("[res_specs]");
    out.add(f12_3(res_specs.t_res));
    out.add(f12_3(res_specs.psat_exp));
  }
  // A reservoir pressure is kept also without the temperature and Psat.
  if (!res_specs.has_pres) return;
  out.add("[pres]");
  out.add(f12_3(res_specs.p_res));
}

void write_units(RecordWriter& out) {
  const auto& a = app_settings;
  out.add("[units]");
  // The order is the file format: read_units assigns by position, so a change here needs the same
  // change in its table.
  for (int v : {a.eos_code, a.t_unit, a.p_unit, a.bo_unit, a.bg_unit, a.rs_unit, a.v_unit, a.n_unit,
                a.m_unit}) {
    put_int(out, v);
  }
}

void write_std(RecordWriter& out) {
  out.add("[STD]");
  put_real(out, app_settings.t_std);
  put_real(out, app_settings.p_std);
}

void write_cid(RecordWriter& out) {
  out.add("[CID]");
  for (int i = 1; i <= ncomp_in_range(); ++i) out.add(fmt_i(fluid.cid(i), 4));
}

void write_hyd(RecordWriter& out) {
  out.add("[HYD]");
  out.add(fmt_i(hydrate_option ? 1 : 0, 4));
}

void write_wat(RecordWriter& out) {
  out.add("[WAT]");
  for (int i = 1; i <= ncomp_in_range(); ++i) {
    put_real(out, feed_tables.aqueous_compositions(i, 1));
  }
}

void write_rpore(RecordWriter& out) {
  out.add("[rpore]");
  put_real(out, pore_radius);
}

// ---- Readers ------------------------------------------------------------------

namespace {

using O = SectionOutcome;

// The tag's presence is passed separately so that a section that was never there is not reported
// as a broken one.
O outcome(bool found, bool ok) { return !found ? O::missing : ok ? O::read : O::unreadable; }

}  // namespace

SectionOutcome read_lbc(RecordSource& src) {
  // All five coefficients come from the file or all are defaults; a block that breaks off at the
  // third leaves no mixture.
  Vec<double, 5> c = lbc_default_coefficients;
  const bool found = find_section(src, "[LBC]");
  bool ok = found;
  for (int k = 1; ok && k <= 5; ++k) ok = get_real(src, c(k));
  lbc_coefficients = ok ? c : lbc_default_coefficients;
  return outcome(found, ok);
}

SectionOutcome read_shift_data(RecordSource& src) {
  const int n = ncomp_in_range();
  // The copy keeps the shifts beyond the component count when the whole vector is assigned back.
  // The fallback computes from the current equation of state, acentric factors and molar masses,
  // so those must be in place before this call.
  CompVec v = fluid.vshift;
  const bool found = find_section(src, "[shift_data]");
  const bool ok = found && get_reals(src, v, n);
  if (ok) {
    fluid.vshift = v;
  } else {
    default_volume_shifts();
  }
  // Column 7 holds the shift as text and is refreshed on both paths, or the grid would go on
  // showing the previous values.
  for (int i = 1; i <= n; ++i) (*crit_grid_link)(i, 7) = grid_number(fluid.vshift(i), 8, 4);
  return outcome(found, ok);
}

SectionOutcome read_parachor(RecordSource& src) {
  CompVec v = fluid.parachor;
  const bool found = find_section(src, "[parachor]");
  const bool ok = found && get_reals(src, v, ncomp_in_range());
  if (ok) {
    fluid.parachor = v;
  } else {
    estimate_parachors();
  }
  return outcome(found, ok);
}

SectionOutcome read_crit_visc(RecordSource& src) {
  CompVec v = fluid.crit_visc;
  const bool found = find_section(src, "[crit_visc]");
  const bool ok = found && get_reals(src, v, ncomp_in_range(), crit_visc_refusal);
  if (ok) {
    fluid.crit_visc = v;
  } else {
    // Clears every slot, not just those in use, so no viscosity of an earlier fluid remains past
    // the component count.
    for (int i = 1; i <= MAXNC; ++i) fluid.crit_visc(i) = 0.0;
  }
  return outcome(found, ok);
}

SectionOutcome read_res_specs(RecordSource& src) {
  const bool found = find_section(src, "[res_specs]");
  // The flag is set only when both values were read and taken. A failure may leave a new t_res in
  // place, so the flag has to be tested before either value is used.
  res_specs.has_t_psat =
      found && get_real(src, res_specs.t_res) && value_taken(src, res_t_refusal(res_specs.t_res)) &&
      get_real(src, res_specs.psat_exp) && value_taken(src, res_p_refusal(res_specs.psat_exp));
  return outcome(found, res_specs.has_t_psat);
}

SectionOutcome read_pres(RecordSource& src) {
  const bool found = find_section(src, "[pres]");
  res_specs.has_pres =
      found && get_real(src, res_specs.p_res) && value_taken(src, res_p_refusal(res_specs.p_res));
  return outcome(found, res_specs.has_pres);
}

SectionOutcome read_units(RecordSource& src) {
  if (!find_section(src, "[units]")) return O::missing;
  auto& a = app_settings;
  struct Code {
    int& target;
    int count;
  };
  // Rows stand in the order write_units writes; count is the highest code accepted, so t_unit
  // takes 1 to 4. A new unit choice needs its count raised, or saved projects using it read as
  // unreadable.
  const Code codes[] = {{a.eos_code, 5}, {a.t_unit, 4},  {a.p_unit, 4},
                        {a.bo_unit, 2},  {a.bg_unit, 2}, {a.rs_unit, 2},
                        {a.v_unit, 3},   {a.n_unit, 3},  {a.m_unit, 3}};
  for (const Code& c : codes) {
    int v = 0;
    // A code outside its range would index nothing valid: as unreadable.
    if (!get_int(src, v) || v < 1 || v > c.count) return O::unreadable;
    // Stored at once: if the third record is bad, the first two codes from the file stay in force
    // and the rest keep their earlier values.
    c.target = v;
  }
  return O::read;
}

SectionOutcome read_std(RecordSource& src) {
  double t = 0.0, p = 0.0;
  const bool found = find_section(src, "[STD]");
  // Both values are checked before either is stored, so a good temperature with a refused pressure
  // gives the default pair, 288.15 and 1.0.
  const bool ok = found && get_real(src, t) && value_taken(src, std_t_refusal(t)) &&
                  get_real(src, p) && value_taken(src, std_p_refusal(p));
  if (ok) {
    app_settings.t_std = t;
    app_settings.p_std = p;
  } else {
    app_settings.t_std = 288.15;
    app_settings.p_std = 1.0;
  }
  return outcome(found, ok);
}

SectionOutcome read_cid(RecordSource& src) {
  if (!find_section(src, "[CID]")) return O::missing;
  for (int i = 1; i <= ncomp_in_range(); ++i) {
    int v = 0;
    // An index outside 0 to 40 ends the read without an entry in value_refusals; components before
    // it keep the new index.
    if (!get_int(src, v) || v < 0 || v > 40) return O::unreadable;
    fluid.cid(i) = v;
  }
  return O::read;
}

SectionOutcome read_hyd(RecordSource& src) {
  // Reset first, so a missing or unreadable section turns the option off. Any integer other than 1
  // also means off but still counts as read.
  hydrate_option = false;
  int v = 0;
  const bool found = find_section(src, "[HYD]");
  const bool ok = found && get_int(src, v);
  if (ok) hydrate_option = v == 1;
  return outcome(found, ok);
}

// Amounts of the aqueous feed are never negative.
SectionOutcome read_wat(RecordSource& src) {
  if (!find_section(src, "[WAT]")) return O::missing;
  for (int i = 1; i <= ncomp_in_range(); ++i) {
    double v = 0.0;
    if (!get_real(src, v) || !value_taken(src, amount_refusal(v))) return O::unreadable;
    feed_tables.aqueous_compositions(i, 1) = v;
  }
  return O::read;
}

SectionOutcome read_rpore(RecordSource& src) {
  double r = 0.0;
  const bool found = find_section(src, "[rpore]");
  const bool ok = found && get_real(src, r) && value_taken(src, pore_radius_refusal(r));
  // The radius changes only through set_pore_radius and only with an accepted value; otherwise the
  // current one stays.
  if (ok) set_pore_radius(r);
  return outcome(found, ok);
}

}  // namespace varnok
