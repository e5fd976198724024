#include "project/project_file.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/app_settings.h"
#include "core/fortran_format.h"
#include "core/text_buffers.h"
#include "platform/resource_dialog.h"
#include "platform/system_dialogs.h"
#include "project/characterization_section.h"
#include "project/project_sections.h"
#include "project/project_stores.h"
#include "project/pvt_sim_input.h"
#include "project/registry_settings.h"
#include "project/units.h"
#include "project/value_floors.h"
#include "thermo/fluid_record.h"

namespace varnok {

RecordSource* sample_records = nullptr;
std::vector<std::string> load_notices;

namespace {

constexpr int kLoadingDialog = 236;
constexpr int kLoadingText = 1122;
constexpr std::size_t kCompTextLen = 50;

// ---- Writing ------------------------------------------------------------------

int ncomp_in_range() { return std::clamp(app_settings.ncomp, 0, MAXNC); }

// A text that a free-format read would not give back as one token is quoted.
bool needs_quotes(std::string_view t) {
  if (t.empty()) return true;
  return t.find_first_of(" \t,/'\"*") != std::string_view::npos;
}

template <class T>
bool from_text(const std::string& text, T& v) {
  return read_list_text(text, {v}) == 0;
}

// A name that reads as a number is quoted: the reader takes a bare number
// where a name belongs for a record out of place.
bool reads_as_number(const std::string& t) {
  double v = 0.0;
  return from_text(t, v);
}

std::string component_text(const std::string& t, bool name = false) {
  if (!needs_quotes(t) && !(name && reads_as_number(t))) {
    std::string s = t;
    if (s.size() < kCompTextLen) s.resize(kCompTextLen, ' ');
    return s;
  }
  std::string s(1, '\'');
  for (char c : t) {
    if (c == '\'') s.push_back('\'');
    s.push_back(c);
  }
  s.push_back('\'');
  if (s.size() < kCompTextLen) s.resize(kCompTextLen, ' ');
  return s;
}

template <class... T>
void put_values(RecordWriter& out, const T&... values) {
  ListWriter w(true);
  (w.put(values), ...);
  add_list(out, w);
}

void write_main_body(RecordWriter& out, std::string_view name) {
  const auto& a = app_settings;
  const int n = ncomp_in_range();
  const GridTexts& grid = *crit_grid_link;
  // A line break in the name (a file name may hold one) would end record 1.
  out.add(trim_right(name.substr(0, name.find_first_of("\r\n"))));
  put_values(out, a.ncomp);
  put_values(out, a.task_t);
  put_values(out, a.task_p);
  put_values(out, a.task_index);
  put_values(out, a.eos_code);
  put_values(out, a.t_unit);
  put_values(out, a.p_unit);
  put_values(out);
  for (int i = 1; i <= n; ++i) {
    ListWriter w(true);
    for (int c = 1; c <= 6; ++c) w.put(component_text(grid(i, c), c == 1));
    add_list(out, w);
  }
  put_values(out);
  for (int i = 2; i <= n; ++i) {
    ListWriter w(true);
    for (int j = 1; j < i; ++j) w.put(fluid.kij(i, j));
    add_list(out, w);
  }
  put_values(out);
  for (int i = 1; i <= n; ++i) put_values(out, feed_tables.oil_compositions(i, 1));
  feed_tables.sel_oil = 1;
  const int n_gas = std::clamp(feed_tables.n_gas, 0, kMaxGas);
  put_values(out, feed_tables.n_gas);
  for (int i = 1; i <= n; ++i) {
    ListWriter w(true);
    for (int g = 1; g <= n_gas; ++g) w.put(feed_tables.gas_compositions(i, g));
    add_list(out, w);
  }
  put_values(out);
  const slimtube_config& s = a.slimtube_cfg;
  put_values(out, s.cells);
  put_values(out, s.sor, s.kroe);
  put_values(out, s.krge, s.vmax);
  put_values(out, s.pvi);
}

// ---- Reading ------------------------------------------------------------------

// The body's records are read whole: a spacer that holds something, or a
// line that holds more than its record, is a line moved in or out of place.
int skip_record(RecordSource& src) { return read_whole_list(src, std::span<const ListTarget>()); }

template <class T>
bool get(RecordSource& src, T& v) {
  return read_whole_list(src, {v}) == 0;
}

// Grid texts rewritten from the values read; never asterisks and never
// longer than the reader keeps, so that the next save reads back the same.
std::string grid_number(double v) {
  std::string s = fmt_f(v, 9, 4);
  if (s.find('*') != std::string::npos) s = fmt_f(v, 0, 4);
  if (trim(s).size() > kCompTextLen) s = list_real_text(v, true);
  return std::string(trim(s));
}

// A name that the grid's name check would refuse, made usable: blanks,
// tabs, commas and slashes become "_", and so do a leading quote and the
// "*" of a leading repeat count ("2*C7").
std::string usable_comp_name(std::string name) {
  for (char& c : name) {
    if (c == ' ' || c == '\t' || c == ',' || c == '/') c = '_';
  }
  if (!name.empty() && (name.front() == '\'' || name.front() == '"')) name.front() = '_';
  std::size_t digits = 0;
  while (digits < name.size() && std::isdigit(static_cast<unsigned char>(name[digits]))) ++digits;
  if (digits > 0 && digits < name.size() && name[digits] == '*') name[digits] = '_';
  return name;
}

// The records one read takes, passed on: whether its first value was written
// as a quoted text.
class FirstRecordKept : public RecordSource {
 public:
  explicit FirstRecordKept(RecordSource& base) : base_(base) {}
  int next_record(std::string& record) override {
    const int rc = base_.next_record(record);
    if (rc == 0 && first_.find_first_not_of(" \t") == std::string::npos) first_ = record;
    return rc;
  }
  void rewind() override { base_.rewind(); }
  std::size_t records_read() const override { return base_.records_read(); }
  bool first_value_quoted() const {
    const std::size_t at = first_.find_first_not_of(" \t");
    return at != std::string::npos && (first_[at] == '\'' || first_[at] == '"');
  }

 private:
  RecordSource& base_;
  std::string first_;
};

// The records of a body read, with where reading stopped.
class TrackedRecords : public RecordSource {
 public:
  explicit TrackedRecords(RecordSource& base) : base_(base) {}
  int next_record(std::string& record) override {
    last_status_ = base_.next_record(record);
    if (last_status_ == 0 && first_data_ == 0 && !trim(record).empty()) {
      first_data_ = base_.records_read();
    }
    return last_status_;
  }
  void rewind() override {
    base_.rewind();
    last_status_ = 0;
  }
  std::size_t records_read() const override { return base_.records_read(); }
  bool at_end() const { return last_status_ == kReadEnd; }
  // The first record holding values from here on.
  void mark() { first_data_ = 0; }
  std::size_t first_data_line() const { return first_data_ != 0 ? first_data_ : records_read(); }

 private:
  RecordSource& base_;
  int last_status_ = 0;
  std::size_t first_data_ = 0;
};

enum class BodyRead { ok, retry_five_texts, failed };

// Where a body read stopped: the record (1-based) and whether the file
// ended there; past_components tells that the component records were read.
struct BodyFailure {
  std::size_t line = 0;
  bool at_end = false;
  bool past_components = false;
};

BodyRead stopped(const TrackedRecords& src, BodyFailure& where) {
  where.line = src.records_read();
  where.at_end = src.at_end();
  return BodyRead::failed;
}

BodyRead stopped_at(std::size_t line, BodyFailure& where) {
  where.line = line;
  where.at_end = false;
  return BodyRead::failed;
}

bool positive_finite(double v) { return std::isfinite(v) && v > 0.0; }

// Names repaired while the body was read: as in the file, as stored.
std::vector<std::pair<std::string, std::string>> renamed;

// The record (1-based) that holds text k of the list that starts after
// record `after`: the same read once more, stopped after k texts.
std::size_t line_of_text(TrackedRecords& src, std::size_t after, int k) {
  src.rewind();
  std::string record;
  for (std::size_t n = 0; n < after && src.next_record(record) == 0; ++n) {
  }
  std::vector<std::string> texts(static_cast<std::size_t>(k));
  std::vector<ListTarget> targets;
  for (std::string& t : texts) targets.emplace_back(t, kCompTextLen);
  read_list(src, targets);
  return src.records_read();
}

// The grid keeps the digits the file gave when its text is a plain number
// that fits the grid; otherwise the value is written F9.4.
std::string grid_text(const std::string& token, double v) {
  const bool plain = !token.empty() && token.size() <= kCompTextLen &&
                     token.find_first_not_of("0123456789+-.eEdD") == std::string::npos;
  return plain ? token : grid_number(v);
}

// One component record into row i of the grid and the fluid. Critical
// temperature and pressure (converted) must lie above their floors, the
// molar mass between its floor and bound, a Zc given below 1.5 and not
// below 0.
// false: the record cannot be taken; bad_text is then the text (1 name, 2
// Tc, ...) that failed, or 0 when the record itself could not be read.
bool read_component(RecordSource& src, int i, bool six_texts, int& bad_text) {
  bad_text = 0;
  std::array<std::string, 6> t;
  std::vector<ListTarget> targets;
  for (int c = 0; c < (six_texts ? 6 : 5); ++c) targets.emplace_back(t[c], kCompTextLen);
  FirstRecordKept record(src);
  if (read_whole_list(record, targets) != 0) return false;
  double v[6] = {};
  // A bare number where the name belongs is the record of another line; a
  // quoted one is a name.
  if (!record.first_value_quoted() && from_text(t[0], v[0])) {
    bad_text = 1;
    return false;
  }
  for (int c = 1; c < (six_texts ? 6 : 5); ++c) {
    if (!from_text(t[c], v[c])) {
      bad_text = c + 1;
      return false;
    }
  }
  const double tc = v[1], pc = v[2], omega = v[3], mw = v[4];
  double zc = v[5];
  const bool zc_given = six_texts && zc >= 1e-15;
  if (!zc_given) zc = 0.29056 - 0.08775 * omega;
  double tc_k = 0.0, pc_atm = 0.0;
  temp_from_disp(app_settings.t_unit, tc, tc_k);
  p_from_disp(app_settings.p_unit, pc, pc_atm);
  if (!comp_tc_ok(tc_k))
    bad_text = 2;
  else if (!comp_pc_ok(pc_atm))
    bad_text = 3;
  else if (!std::isfinite(omega)) bad_text = 4;
  else if (!comp_mw_ok(mw))
    bad_text = 5;
  else if (six_texts && (v[5] < 0.0 || (zc_given && !(zc < kMaxCompZc))))
    bad_text = 6;
  if (bad_text != 0) return false;
  // The name field was read as one token (quoted when it holds blanks).
  const std::string name = usable_comp_name(t[0]);
  if (name != t[0]) renamed.emplace_back(t[0], name);
  fluid.comp_names[i - 1] = name;
  fluid_shown.tc(i) = tc;
  fluid_shown.pc(i) = pc;
  fluid.tc(i) = tc_k;
  fluid.pc(i) = pc_atm;
  fluid.omega(i) = omega;
  fluid.mw(i) = mw;
  fluid.zcrit(i) = zc;
  GridTexts& grid = *crit_grid_link;
  grid(i, 1) = name;
  grid(i, 2) = grid_text(t[1], tc);
  grid(i, 3) = grid_text(t[2], pc);
  grid(i, 4) = grid_text(t[3], omega);
  grid(i, 5) = grid_text(t[4], mw);
  grid(i, 6) = zc_given ? grid_text(t[5], zc) : grid_number(zc);
  return true;
}

BodyRead read_main_body(TrackedRecords& src, bool six_texts, BodyFailure& where) {
  auto& a = app_settings;
  src.rewind();
  renamed.clear();
  where = BodyFailure{};
  std::string name;
  if (read_record(src, name) != 0) return stopped(src, where);
  project_name = std::string(trim_right(name));
  int ncomp = 0, task_index = 0, eos_code = 0, t_unit = 0, p_unit = 0;
  double task_t = 0.0, task_p = 0.0;
  // Counts and codes index the stores and the unit tables.
  if (!get(src, ncomp) || ncomp < 1 || ncomp > MAXNC || !get(src, task_t) || !get(src, task_p) ||
      !get(src, task_index) || !get(src, eos_code) || eos_code < 1 || eos_code > 5 ||
      !get(src, t_unit) || t_unit < 1 || t_unit > 4 || !get(src, p_unit) || p_unit < 1 ||
      p_unit > 4 || skip_record(src) != 0) {
    return stopped(src, where);
  }
  a.ncomp = ncomp;
  a.task_t = task_t;
  a.task_p = task_p;
  a.eos_code = eos_code;
  a.t_unit = t_unit;
  a.p_unit = p_unit;
  a.task_index = 1;  // a loaded project starts with "Phase envelope"

  for (int i = 1; i <= ncomp; ++i) {
    const std::size_t before = src.records_read();
    int bad_text = 0;
    if (read_component(src, i, six_texts, bad_text)) continue;
    if (bad_text == 0) {
      stopped(src, where);
    } else {
      stopped_at(line_of_text(src, before, bad_text), where);
    }
    return six_texts ? BodyRead::retry_five_texts : BodyRead::failed;
  }
  where.past_components = true;

  // Lower triangle of the interaction matrix, mirrored; the diagonal stays.
  if (skip_record(src) != 0) return stopped(src, where);
  for (int i = 2; i <= ncomp; ++i) {
    std::vector<ListTarget> row;
    for (int j = 1; j < i; ++j) row.emplace_back(fluid.kij(i, j));
    if (read_whole_list(src, row) != 0) return stopped(src, where);
  }
  for (int i = 1; i <= ncomp; ++i) {
    for (int j = 1; j <= ncomp; ++j) fluid.kij(i, j) = fluid.kij(j, i);
  }

  // Amounts are never negative, and a feed holds something.
  auto& f = feed_tables;
  if (skip_record(src) != 0) return stopped(src, where);
  src.mark();
  double oil_sum = 0.0;
  for (int i = 1; i <= ncomp; ++i) {
    if (!get(src, f.oil_compositions(i, 1))) return stopped(src, where);
    if (f.oil_compositions(i, 1) < 0.0) return stopped(src, where);
    oil_sum += f.oil_compositions(i, 1);
  }
  if (!positive_finite(oil_sum)) return stopped_at(src.first_data_line(), where);
  f.n_oil = 1;
  f.sel_oil = 1;
  int n_gas = 0;
  if (!get(src, n_gas) || n_gas < 0 || n_gas > kMaxGas) return stopped(src, where);
  f.n_gas = n_gas;
  src.mark();
  std::array<double, kMaxGas> gas_sums{};
  for (int i = 1; i <= ncomp; ++i) {
    std::vector<ListTarget> row;
    for (int g = 1; g <= n_gas; ++g) row.emplace_back(f.gas_compositions(i, g));
    if (read_whole_list(src, row) != 0) return stopped(src, where);
    for (int g = 1; g <= n_gas; ++g) {
      if (f.gas_compositions(i, g) < 0.0) return stopped(src, where);
      gas_sums[std::size_t(g - 1)] += f.gas_compositions(i, g);
    }
  }
  for (int g = 1; g <= n_gas; ++g) {
    if (!positive_finite(gas_sums[std::size_t(g - 1)])) {
      return stopped_at(src.first_data_line(), where);
    }
  }

  // The slimtube settings within the ranges of their dialog.
  slimtube_config& s = a.slimtube_cfg;
  s = slimtube_config{200, 1.2, 5.0, 0.2, 1.0, 1.0};
  if (skip_record(src) != 0 || !get(src, s.cells) || s.cells < 1 || s.cells > 10000 ||
      read_whole_list(src, {s.sor, s.kroe}) != 0 || s.sor < 0.0 || s.sor > 1.0 || s.kroe < 0.0 ||
      s.kroe > 1.0 || read_whole_list(src, {s.krge, s.vmax}) != 0 || s.krge < 0.0 || s.krge > 1.0 ||
      !(s.vmax > 0.0) || !get(src, s.pvi) || !(s.pvi > 0.0)) {
    return stopped(src, where);
  }
  if (s.vmax == 1.0) s.vmax = 5.0;
  return BodyRead::ok;
}

// The records from the end of the results-log block on: tagged sections
// are looked for there only, so a log line that begins with a tag is never
// taken for a section.
class RecordsAfter : public RecordSource {
 public:
  RecordsAfter(RecordSource& base, std::size_t skip) : base_(base), skip_(skip) {}
  int next_record(std::string& record) override { return base_.next_record(record); }
  void rewind() override {
    base_.rewind();
    std::string record;
    for (std::size_t k = 0; k < skip_ && base_.next_record(record) == 0; ++k) {
    }
  }
  // Counted from the first record of the file, so that a reader names the
  // line as the file holds it.
  std::size_t records_read() const override { return base_.records_read(); }

 private:
  RecordSource& base_;
  std::size_t skip_;
};

// A section of a later subsystem: its reader gets the records after the
// tag, or records at their end when the tag is missing.
SectionOutcome read_hooked_section(RecordSource& src, std::string_view tag, SectionReader reader) {
  if (!reader) return SectionOutcome::missing;
  int status = 0;
  section_note.clear();
  if (find_section(src, tag)) {
    reader(src, status);
    return status == 0 ? SectionOutcome::read : SectionOutcome::unreadable;
  }
  TextRecords none;
  reader(none, status);
  return SectionOutcome::missing;
}

struct LoadingBox {
  DialogRecord dialog;
  bool shown = false;
  LoadingBox() {
    if (dialog_init(kLoadingDialog, dialog)) {
      dialog_set_text(dialog, kLoadingText, "Loading project. Please wait.......");
      shown = dialog_modeless(dialog) > 0;
    }
  }
  ~LoadingBox() {
    if (dialog.slot == 0) return;
    if (shown) dialog_exit(dialog);
    dialog_uninit(dialog);
  }
};

// why: set for a file refused before it is read (beyond the reader's
// bounds, not a plain file), which the box names.
void load_failed(const std::string& why = {}) {
  plain_message_box("Error while loading file",
                    "Invalid input format       " + (why.empty() ? "" : "|" + why),
                    PLAIN_ICON_EXCLAMATION, PLAIN_BUTTONS_OK);
  if (main_title_hook) main_title_hook(program_title, static_cast<int>(program_title.size()));
}

// A present section that could not be read, for the notice after the load;
// a section whose tag line is damaged counts as one that could not be read.
// The records from the reader's place up to the next tag line, start or
// stop line of the characterization or the end: true when one of them holds
// something (a line doubled, or the tag line of a section lost).
bool lines_left(RecordSource& src) {
  std::string record;
  while (src.next_record(record) == 0) {
    // A damaged tag line starts a section of its own, named apart.
    if (any_tag_line(record) || any_damaged_tag_line(record) || record.starts_with("START CHAR") ||
        record.starts_with("STOP CHAR")) {
      return false;
    }
    if (!trim(record).empty()) return true;
  }
  return false;
}

void note_lines_left(RecordSource& src, const std::string& file, std::string_view after) {
  if (!lines_left(src)) return;
  load_notices.push_back(file + ": lines after " + std::string(after) +
                         " belong to no section and are not read");
}

// The values the last reader refused, each with its line.
void note_refused(const std::string& file, std::string_view section,
                  const std::vector<ValueRefusal>& refused) {
  for (const ValueRefusal& r : refused) {
    load_notices.push_back(file + ", line " + std::to_string(r.line) + " in " +
                           std::string(section) + ": " + r.why);
  }
}

void note_section(SectionOutcome outcome, RecordSource& src, const std::string& file,
                  std::string_view tag, std::string_view fallback) {
  std::vector<ValueRefusal> refused;
  refused.swap(value_refusals);  // emptied for the next reader
  const std::size_t layout_line = section_layout_line;
  section_layout_line = 0;
  if (outcome == SectionOutcome::read) {
    note_lines_left(src, file, "section " + std::string(tag));
    return;
  }
  if (outcome == SectionOutcome::missing && !damaged_tag_present(src, tag)) return;
  const std::string where =
      layout_line != 0 ? " at line " + std::to_string(layout_line) : std::string();
  load_notices.push_back(file + ": section " + std::string(tag) + " could not be read" + where +
                         "; " + std::string(fallback));
  note_refused(file, "section " + std::string(tag), refused);
}

constexpr std::string_view kDefaults = "defaults are used";
constexpr std::string_view kKept = "what it could not give is left as it was";

// After "[units]" changed the display units, the grid texts of Tc and Pc
// are expressed in the new ones, so that a save writes what was loaded.
void express_in_display_units() {
  GridTexts& grid = *crit_grid_link;
  for (int i = 1; i <= std::clamp(app_settings.ncomp, 0, MAXNC); ++i) {
    temp_to_disp(app_settings.t_unit, fluid.tc(i), fluid_shown.tc(i));
    p_to_disp(app_settings.p_unit, fluid.pc(i), fluid_shown.pc(i));
    grid(i, 2) = grid_number(fluid_shown.tc(i));
    grid(i, 3) = grid_number(fluid_shown.pc(i));
  }
}

// Every save writes the body's unit codes again in "[units]": a file in
// which they differ (a unit line edited or swapped) cannot tell which unit
// its critical data are in. They are read in the body's, as its records
// say, and the user is told to check them.
void note_unit_clash(const std::string& file, int body_t_unit, int body_p_unit) {
  const auto units = [](int t, int p) {
    return "temperatures in " + std::string(unit_name(unit_kind::temperature, t)) +
           " and pressures in " + std::string(unit_name(unit_kind::pressure, p));
  };
  load_notices.push_back(file + ": its main body gives " + units(body_t_unit, body_p_unit) +
                         ", its section [units] " +
                         units(app_settings.t_unit, app_settings.p_unit) +
                         "; the critical temperatures and pressures are read in the main body's "
                         "units and shown in the section's: check them");
}

// The sections every save writes, in the order it writes them; the last one
// of the layout before "[LBC]" came in is "[units]".
constexpr std::array<std::string_view, 11> kAlwaysWritten = {
    "[LBC]", "[shift_data]", "[parachor]", "[crit_visc]", "[Exp_data]", "[units]",
    "[STD]", "[CID]",        "[HYD]",      "[WAT]",       "[rpore]"};

bool section_present(RecordSource& src, std::string_view tag) {
  if (find_section(src, tag)) return true;
  return tag == "[Exp_data]" && find_section(src, "[Exp_data1]");
}

// Sections that a file of its layout holds and this one lacks (not merely
// behind a damaged tag line, which has its own notice). A file of the
// current layout (one that holds a section that came in with it) holds
// every section the saves always write: one notice names those missing, as
// a file cut short when its last one is among them. An older file is cut
// short when it lacks its last section, "[units]".
void note_missing_sections(RecordSource& tail, const std::string& file) {
  const bool current = current_layout(tail);
  const std::string_view last = current ? "[rpore]" : "[units]";
  const bool last_there = find_section(tail, last) || damaged_tag_present(tail, last);
  if (!current && last_there) return;
  std::string missing;
  int count = 0;
  for (std::string_view tag : kAlwaysWritten) {
    if (tag == "[Exp_data]" && !write_exp_data_hook) continue;  // not written without it
    if (section_present(tail, tag) || damaged_tag_present(tail, tag)) continue;
    missing += (missing.empty() ? "" : ", ") + std::string(tag);
    ++count;
  }
  if (count == 0) return;
  if (!last_there) {
    load_notices.push_back(file + " ends early; sections " + missing + " are missing");
    return;
  }
  load_notices.push_back(file + (count == 1 ? ": section " : ": sections ") + missing +
                         (count == 1 ? " is" : " are") +
                         " missing; defaults are used, or what they hold is left as it was");
}

// A hooked section that could not be read whole, with what its reader said.
void note_hooked(SectionOutcome outcome, RecordSource& src, const std::string& file,
                 std::string_view tag, std::string_view fallback) {
  const std::string note = section_note;
  note_section(outcome, src, file, tag, note.empty() ? fallback : std::string_view(note));
}

void read_sections(RecordSource& src, const std::string& file) {
  // The log block and the characterization section are read in place.
  int status = 0;
  const std::size_t body_end = src.records_read();
  section_note.clear();
  value_refusals.clear();
  section_layout_line = 0;
  if (read_log_hook) read_log_hook(src, status);
  // The first line of the block that does not fit its layout, if the
  // reader found one.
  const std::size_t log_line = std::exchange(section_layout_line, 0);
  if (status == 1) {
    // No block: the sections start right after the main body. A block's
    // closing line further on tells a block that was not where the body
    // ended (a body record doubled or lost): its empty first line is not
    // the line after the body.
    src.rewind();
    std::string record;
    for (std::size_t i = 0; i < body_end && src.next_record(record) == 0;) ++i;
    bool closing_line = false;
    while (!closing_line && src.next_record(record) == 0 && !record.starts_with('[')) {
      closing_line = trim_right(record) == " STOPLOG";
    }
    if (closing_line) {
      load_notices.push_back(file + ": the results-log block could not be read at line " +
                             std::to_string(body_end + 1) + "; its entries are not kept");
    }
    src.rewind();
    for (std::size_t i = 0; i < body_end && src.next_record(record) == 0;) ++i;
  } else if (status != 0) {
    load_notices.push_back(
        file + ": the results-log block could not be read whole" +
        (log_line != 0 ? " at line " + std::to_string(log_line) : std::string()) + "; " +
        (section_note.empty() ? std::string("what was read is kept") : section_note));
  }
  const std::size_t log_end = src.records_read();
  if (read_log_hook && status == 0) {
    // The block's closing line is left to the characterization scan.
    std::string closing;
    if (src.next_record(closing) == 0 && trim_right(closing) != " STOPLOG") {
      src.rewind();
      for (std::size_t i = 0; i < log_end && src.next_record(closing) == 0;) ++i;
    }
    note_lines_left(src, file, "the results-log block");
    src.rewind();
    for (std::size_t i = 0; i < log_end && src.next_record(closing) == 0;) ++i;
  }
  value_refusals.clear();
  section_layout_line = 0;
  const bool char_read = read_char_section(src);
  std::vector<ValueRefusal> char_refused;
  char_refused.swap(value_refusals);
  const std::size_t char_line = std::exchange(section_layout_line, 0);
  if (char_read && char_input.characterized == 1) {
    note_lines_left(src, file, "the characterization section");
  }
  RecordsAfter tail(src, log_end);
  // A stop line without its start line is a section whose start was lost.
  if (!char_read ||
      (char_input.characterized == 0 && (damaged_tag_present(tail, "START CHARACTERIZATION") ||
                                         damaged_tag_present(tail, "STOP CHARACTERIZATION")))) {
    load_notices.push_back(
        file + ": the characterization section could not be read" +
        (char_line != 0 ? " at line " + std::to_string(char_line) : std::string()) +
        "; the characterization input is not kept");
    note_refused(file, "the characterization section", char_refused);
  }

  note_section(read_pvt_exp(tail), tail, file, "[pvt_exp]", "the PVT-simulation input is not kept");
  note_hooked(read_hooked_section(tail, "[visc_data]", read_visc_data_hook), tail, file,
              "[visc_data]", "the viscosity input is not kept");
  note_section(read_lbc(tail), tail, file, "[LBC]", kDefaults);
  note_section(read_crit_visc(tail), tail, file, "[crit_visc]", kDefaults);
  note_section(read_shift_data(tail), tail, file, "[shift_data]", kDefaults);
  note_section(read_parachor(tail), tail, file, "[parachor]", kDefaults);
  note_section(read_res_specs(tail), tail, file, "[res_specs]", "its values are not used");
  note_section(read_pres(tail), tail, file, "[pres]", "its value is not used");
  // The experiment section looks for its own tag, and for the older one.
  if (read_exp_data_hook) {
    section_note.clear();
    read_exp_data_hook(tail, status);
    if (status == 3) {
      // Only records dropped: each is told with its line and name.
      note_refused(file, "section [Exp_data]", value_refusals);
      value_refusals.clear();
      section_layout_line = 0;
      status = 0;
    }
    const SectionOutcome exp = status == 0   ? SectionOutcome::read
                               : status == 1 ? SectionOutcome::missing
                                             : SectionOutcome::unreadable;
    note_hooked(exp, tail, file, "[Exp_data]", "its experiments are not kept");
  }
  const int t_unit = app_settings.t_unit, p_unit = app_settings.p_unit;
  note_section(read_units(tail), tail, file, "[units]", kKept);
  if (app_settings.t_unit != t_unit || app_settings.p_unit != p_unit) {
    express_in_display_units();
    note_unit_clash(file, t_unit, p_unit);
  }
  note_section(read_std(tail), tail, file, "[STD]", kDefaults);
  write_units_reg(status);  // the project's units become the user's; status not examined
  note_section(read_cid(tail), tail, file, "[CID]", kKept);
  note_section(read_hyd(tail), tail, file, "[HYD]", kDefaults);
  note_section(read_wat(tail), tail, file, "[WAT]", kKept);
  note_section(read_rpore(tail), tail, file, "[rpore]", kKept);
  note_missing_sections(tail, file);
  // The first tag line wins: what stands under a second one is not read.
  for (std::string_view tag : kProjectTags) {
    if (tag.front() == '[' && tag_lines(tail, tag) > 1) {
      load_notices.push_back(file + ": section " + std::string(tag) +
                             " stands twice; only the first is read");
    }
  }
  section_note.clear();
}

// The notice of the names the load repaired.
void note_renamed(const std::string& file) {
  if (renamed.empty()) return;
  std::string text =
      file + ": component names may hold no blank, comma or /; they were renamed:";
  for (std::size_t k = 0; k < renamed.size(); ++k) {
    text += (k == 0 ? " '" : ", '") + renamed[k].first + "' to " + renamed[k].second;
  }
  load_notices.push_back(text);
}

}  // namespace

void build_project_records(RecordWriter& out) { build_project_records(out, project_name); }

void build_project_records(RecordWriter& out, std::string_view name) {
  write_main_body(out, name);
  if (write_log_hook) write_log_hook(out);
  if (char_input.characterized == 1) write_char_section(out);
  if (pvt_exp.defined) write_pvt_exp(out);
  if (write_visc_data_hook) write_visc_data_hook(out);
  write_lbc(out);
  write_shift_data(out);
  write_parachor(out);
  write_crit_visc(out);
  write_res_specs(out);
  if (write_exp_data_hook) write_exp_data_hook(out);
  write_units(out);
  write_std(out);
  write_cid(out);
  write_hyd(out);
  write_wat(out);
  write_rpore(out);
}

void write_project_file(int& status) {
  std::string reason;
  write_project_file(status, reason);
}

void write_project_file(int& status, std::string& reason) {
  write_project_file(file_path, project_name, status, reason);
}

void write_project_file(const std::string& target, std::string_view name, int& status,
                        std::string& reason) {
  status = -1;
  reason.clear();
  if (target.empty()) {
    reason = "no file name is given";
    return;
  }
  RecordWriter out;
  build_project_records(out, name);
  if (out.commit(target, &reason) != 0) return;
  status = 0;
}

void read_project_file(RecordSource& src, int& status, std::string_view source_name) {
  status = -1;
  load_notices.clear();
  LoadingBox box;
  // A failed load leaves the open project as it was.
  auto before = std::make_unique<project_body_stores>();
  before->take();
  GridTexts& grid = *crit_grid_link;
  for (int i = 1; i <= 40; ++i) {
    for (int c = 1; c <= 8; ++c) grid(i, c).clear();
  }
  std::string file(source_name);
  if (file.empty()) {
    src.rewind();
    read_record(src, file);
    file = std::string(trim(file));
    if (file.empty()) file = "project file";
  }
  TrackedRecords tracked(src);
  BodyFailure six, five;
  BodyRead r = read_main_body(tracked, true, six);
  if (r == BodyRead::retry_five_texts) r = read_main_body(tracked, false, five);
  if (r != BodyRead::ok) {
    before->put_back();
    renamed.clear();
    load_failed();
    return;
  }
  note_renamed(file);
  renamed.clear();
  read_sections(src, file);
  // Every save ends with a line end: without one the file was cut.
  if (src.last_record_unended()) {
    load_notices.push_back(file + " does not end with a line end; its last value may be cut");
  }
  status = 0;
}

void read_project_file(RecordSource& src, int& status) { read_project_file(src, status, {}); }

void read_project_file(const int& unit, int& status) {
  status = -1;
  load_notices.clear();
  if (unit == 11) {
    if (sample_records) {
      read_project_file(*sample_records, status);
      return;
    }
  } else {
    FileRecords file(file_path,
                     FileBounds{kMaxProjectBytes, kMaxProjectLines, kMaxProjectLineBytes});
    if (file.open_status() == 0) {
      read_project_file(file, status, file_path);
      return;
    }
    if (!file.refusal().empty()) {
      LoadingBox box;
      load_failed(file_path + ": " + file.refusal() +
                  (file.beyond_bounds() ? ", more than a project file holds" : "") +
                  "; it is not read");
      return;
    }
  }
  LoadingBox box;
  load_failed();
}

}  // namespace varnok
