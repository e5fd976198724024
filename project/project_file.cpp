#include "project/project_file.h"

#include <algorithm>
#include <array>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/app_settings.h"
#include "core/fortran_format.h"
#include "core/text_buffers.h"
#include "platform/resource_dialog.h"
#include "platform/system_dialogs.h"
#include "project/characterization_section.h"
#include "project/project_sections.h"
#include "project/pvt_sim_input.h"
#include "project/registry_settings.h"
#include "project/units.h"
#include "thermo/fluid_record.h"

namespace varnok {

RecordSource* sample_records = nullptr;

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

std::string component_text(const std::string& t) {
  if (!needs_quotes(t)) {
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

void write_main_body(RecordWriter& out) {
  const auto& a = app_settings;
  const int n = ncomp_in_range();
  const GridTexts& grid = *crit_grid_link;
  // A line break in the name (a file name may hold one) would end record 1.
  const std::string_view name = project_name;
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
    for (int c = 1; c <= 6; ++c) w.put(component_text(grid(i, c)));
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

int skip_record(RecordSource& src) { return read_list(src, std::span<const ListTarget>()); }

template <class T>
bool get(RecordSource& src, T& v) {
  return read_list(src, {v}) == 0;
}

template <class T>
bool from_text(const std::string& text, T& v) {
  return read_list_text(text, {v}) == 0;
}

// Grid texts rewritten from the values read; never asterisks, so that the
// next save reads back.
std::string grid_number(double v) {
  std::string s = fmt_f(v, 9, 4);
  if (s.find('*') != std::string::npos) s = fmt_f(v, 0, 4);
  return std::string(trim(s));
}

enum class BodyRead { ok, retry_five_texts, failed };

// One component record into row i of the grid and the fluid.
bool read_component(RecordSource& src, int i, bool six_texts) {
  std::array<std::string, 6> t;
  std::vector<ListTarget> targets;
  for (int c = 0; c < (six_texts ? 6 : 5); ++c) targets.emplace_back(t[c], kCompTextLen);
  if (read_list(src, targets) != 0) return false;
  double tc = 0.0, pc = 0.0, omega = 0.0, mw = 0.0, zc = 0.0;
  if (!from_text(t[1], tc) || !from_text(t[2], pc) || !from_text(t[3], omega) ||
      !from_text(t[4], mw) || (six_texts && !from_text(t[5], zc))) {
    return false;
  }
  if (!six_texts || zc < 1e-15) zc = 0.29056 - 0.08775 * omega;
  // The name field was read as one token (quoted when it holds blanks).
  fluid.comp_names[i - 1] = t[0];
  fluid_shown.tc(i) = tc;
  fluid_shown.pc(i) = pc;
  temp_from_disp(app_settings.t_unit, tc, fluid.tc(i));
  p_from_disp(app_settings.p_unit, pc, fluid.pc(i));
  fluid.omega(i) = omega;
  fluid.mw(i) = mw;
  fluid.zcrit(i) = zc;
  GridTexts& grid = *crit_grid_link;
  grid(i, 1) = t[0];
  grid(i, 2) = grid_number(tc);
  grid(i, 3) = grid_number(pc);
  grid(i, 4) = grid_number(omega);
  grid(i, 5) = grid_number(mw);
  grid(i, 6) = grid_number(zc);
  return true;
}

BodyRead read_main_body(RecordSource& src, bool six_texts) {
  auto& a = app_settings;
  src.rewind();
  std::string name;
  if (read_record(src, name) != 0) return BodyRead::failed;
  project_name = std::string(trim_right(name));
  int ncomp = 0, task_index = 0, eos_code = 0, t_unit = 0, p_unit = 0;
  double task_t = 0.0, task_p = 0.0;
  if (!get(src, ncomp) || !get(src, task_t) || !get(src, task_p) || !get(src, task_index) ||
      !get(src, eos_code) || !get(src, t_unit) || !get(src, p_unit) || skip_record(src) != 0) {
    return BodyRead::failed;
  }
  // Counts and codes index the stores and the unit tables.
  if (ncomp < 1 || ncomp > MAXNC || eos_code < 1 || eos_code > 5 || t_unit < 1 || t_unit > 4 ||
      p_unit < 1 || p_unit > 4) {
    return BodyRead::failed;
  }
  a.ncomp = ncomp;
  a.task_t = task_t;
  a.task_p = task_p;
  a.eos_code = eos_code;
  a.t_unit = t_unit;
  a.p_unit = p_unit;
  a.task_index = 1;  // a loaded project starts with "Phase envelope"

  for (int i = 1; i <= ncomp; ++i) {
    if (!read_component(src, i, six_texts)) {
      return six_texts ? BodyRead::retry_five_texts : BodyRead::failed;
    }
  }

  // Lower triangle of the interaction matrix, mirrored; the diagonal stays.
  if (skip_record(src) != 0) return BodyRead::failed;
  for (int i = 2; i <= ncomp; ++i) {
    std::vector<ListTarget> row;
    for (int j = 1; j < i; ++j) row.emplace_back(fluid.kij(i, j));
    if (read_list(src, row) != 0) return BodyRead::failed;
  }
  for (int i = 1; i <= ncomp; ++i) {
    for (int j = 1; j <= ncomp; ++j) fluid.kij(i, j) = fluid.kij(j, i);
  }

  auto& f = feed_tables;
  if (skip_record(src) != 0) return BodyRead::failed;
  for (int i = 1; i <= ncomp; ++i) {
    if (!get(src, f.oil_compositions(i, 1))) return BodyRead::failed;
  }
  f.n_oil = 1;
  f.sel_oil = 1;
  int n_gas = 0;
  if (!get(src, n_gas) || n_gas < 0 || n_gas > kMaxGas) return BodyRead::failed;
  f.n_gas = n_gas;
  for (int i = 1; i <= ncomp; ++i) {
    std::vector<ListTarget> row;
    for (int g = 1; g <= n_gas; ++g) row.emplace_back(f.gas_compositions(i, g));
    if (read_list(src, row) != 0) return BodyRead::failed;
  }

  slimtube_config& s = a.slimtube_cfg;
  s = slimtube_config{200, 1.2, 5.0, 0.2, 1.0, 1.0};
  if (skip_record(src) != 0 || !get(src, s.cells) || read_list(src, {s.sor, s.kroe}) != 0 ||
      read_list(src, {s.krge, s.vmax}) != 0 || !get(src, s.pvi)) {
    return BodyRead::failed;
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
  std::size_t records_read() const override {
    const std::size_t n = base_.records_read();
    return n > skip_ ? n - skip_ : 0;
  }

 private:
  RecordSource& base_;
  std::size_t skip_;
};

// A section of a later subsystem: its reader gets the records after the
// tag, or records at their end when the tag is missing.
void read_hooked_section(RecordSource& src, std::string_view tag, SectionReader reader) {
  if (!reader) return;
  int status = 0;
  if (find_section(src, tag)) {
    reader(src, status);
  } else {
    TextRecords none;
    reader(none, status);
  }
}

// The stores the main body fills, kept so that a failed load leaves the
// open project as it was.
struct BodyStores {
  std::string name;
  app_settings_record settings;
  fluid_record fl;
  fluid_record shown;
  feed_tables_record feeds;
  GridTexts grid;

  void take() {
    name = project_name;
    settings = app_settings;
    fl = fluid;
    shown = fluid_shown;
    feeds = feed_tables;
    grid = *crit_grid_link;
  }
  void put_back() const {
    project_name = name;
    app_settings = settings;
    fluid = fl;
    fluid_shown = shown;
    feed_tables = feeds;
    *crit_grid_link = grid;
  }
};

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

void load_failed() {
  plain_message_box("Error while loading file", "Invalid input format       ",
                    PLAIN_ICON_EXCLAMATION, PLAIN_BUTTONS_OK);
  if (main_title_hook) main_title_hook(program_title, static_cast<int>(program_title.size()));
}

void read_sections(RecordSource& src) {
  // The log block and the characterization section are read in place.
  int status = 0;
  if (read_log_hook) read_log_hook(src, status);
  const std::size_t log_end = src.records_read();
  read_char_section(src);

  RecordsAfter tail(src, log_end);
  if (read_pvt_exp_hook) {
    read_hooked_section(tail, "[pvt_exp]", read_pvt_exp_hook);
  } else {
    pvt_exp.defined = false;
  }
  read_hooked_section(tail, "[visc_data]", read_visc_data_hook);
  read_lbc(tail);
  read_crit_visc(tail);
  read_shift_data(tail);
  read_parachor(tail);
  read_res_specs(tail);
  read_pres(tail);
  // The experiment section looks for its own tag, and for the older one.
  if (read_exp_data_hook) read_exp_data_hook(tail, status);
  read_units(tail);
  read_std(tail);
  write_units_reg(status);  // the project's units become the user's; status not examined
  read_cid(tail);
  read_hyd(tail);
  read_wat(tail);
  read_rpore(tail);
}

}  // namespace

void build_project_records(RecordWriter& out) {
  write_main_body(out);
  if (write_log_hook) write_log_hook(out);
  if (char_input.characterized == 1) write_char_section(out);
  if (pvt_exp.defined && write_pvt_exp_hook) write_pvt_exp_hook(out);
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
  status = -1;
  RecordWriter out;
  build_project_records(out);
  if (file_path.empty() || out.commit(file_path) != 0) return;
  status = 0;
}

void read_project_file(RecordSource& src, int& status) {
  status = -1;
  LoadingBox box;
  auto before = std::make_unique<BodyStores>();
  before->take();
  GridTexts& grid = *crit_grid_link;
  for (int i = 1; i <= 40; ++i) {
    for (int c = 1; c <= 8; ++c) grid(i, c).clear();
  }
  BodyRead r = read_main_body(src, true);
  if (r == BodyRead::retry_five_texts) r = read_main_body(src, false);
  if (r != BodyRead::ok) {
    before->put_back();
    load_failed();
    return;
  }
  read_sections(src);
  status = 0;
}

void read_project_file(const int& unit, int& status) {
  status = -1;
  if (unit == 11) {
    if (sample_records) {
      read_project_file(*sample_records, status);
      return;
    }
  } else {
    FileRecords file(file_path);
    if (file.open_status() == 0) {
      read_project_file(file, status);
      return;
    }
  }
  LoadingBox box;
  load_failed();
}

}  // namespace varnok
