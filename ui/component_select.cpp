#include "ui/component_select.h"

#include <algorithm>
#include <string>
#include <vector>

#include "core/app_settings.h"
#include "core/fortran_format.h"
#include "core/text_buffers.h"
#include "platform/gui_kit.h"
#include "stores/main_widgets.h"
#include "thermo/fluid_record.h"
#include "thermo/phase_properties.h"
#include "thermo/standard_components.h"
#include "ui/composition_grids.h"
#include "ui/crit_grid.h"
#include "ui/kij_grid.h"

namespace varnok {

namespace {

constexpr int kAllList = 1010;
constexpr int kSelectedList = 1011;
constexpr int kRemoveButton = 1012;
constexpr int kAddButton = 1013;
constexpr int kCountField = 1014;
constexpr int kPolarList = 1134;
constexpr int kOfferedStandard = 38;  // Nitrogen to MEG; IPA and IC8 are not offered
constexpr int kLastHydrocarbon = 35;  // codes above are the polar components

struct model_radio {
  int control;
  int eos_code;
};
constexpr model_radio kModelRadios[] = {{1043, 1}, {1044, 2}, {1135, 3}, {1052, 4}};

// The entries of "Components" highlighted last, in list order.
std::vector<int> remembered;

// Highlighted entries (1-based) of a list, in list order.
std::vector<int> highlighted(const DialogRecord& dialog, int list) {
  std::vector<int> entries;
  for (int n = 1;; ++n) {
    int entry = 0;
    if (!dialog_get_int(dialog, list, entry, n) || entry == 0) break;
    entries.push_back(entry);
  }
  std::sort(entries.begin(), entries.end());
  return entries;
}

std::vector<std::string> list_texts(const DialogRecord& dialog, int list) {
  int count = 0;
  dialog_get_int(dialog, list, count, DIALOG_ENTRY_COUNT);
  std::vector<std::string> texts;
  for (int n = 1; n <= count; ++n) {
    std::string text;
    dialog_get_text(dialog, list, text, n);
    texts.push_back(text);
  }
  return texts;
}

void show_count(DialogRecord& dialog) {
  int count = 0;
  dialog_get_int(dialog, kSelectedList, count, DIALOG_ENTRY_COUNT);
  dialog_set_text(dialog, kCountField, fmt_i(count, 2));
}

const standard_component* standard_entry(const std::string& name) {
  for (const standard_component& c : standard_component_table)
    if (c.name == trim_right(name)) return &c;
  return nullptr;
}

// Entry k of the fluid from a standard component; the volume shift only
// when with_shift.
void copy_standard(const standard_component& c, int k, bool with_shift) {
  fluid_record& f = fluid;
  f.cid(k) = c.code;
  f.comp_names[std::size_t(k - 1)] = std::string(trim_right(c.name));
  f.tc(k) = c.tc;
  f.pc(k) = c.pc;
  f.omega(k) = c.omega;
  f.mw(k) = c.mw;
  f.zcrit(k) = c.zcrit;
  f.crit_visc(k) = c.crit_visc;
  if (with_shift) f.vshift(k) = app_settings.eos_code == 1 ? c.vshift_srk : c.vshift_pr;
}

}  // namespace

void select_components_cb(DialogRecord& dialog, int control, int /*event*/) {
  if (control == kAllList) {
    remembered = highlighted(dialog, kAllList);
    return;
  }
  if (control == kAddButton) {
    const std::vector<std::string> chosen = list_texts(dialog, kSelectedList);
    for (int entry : remembered) {
      std::string name;
      dialog_get_text(dialog, kAllList, name, entry);
      if (std::find(chosen.begin(), chosen.end(), name) != chosen.end()) continue;
      dialog_set_text(dialog, kSelectedList, name, DIALOG_ADD_ENTRY);
    }
    show_count(dialog);
    return;
  }
  if (control == kRemoveButton) {
    const std::vector<int> gone = highlighted(dialog, kSelectedList);
    const std::vector<std::string> texts = list_texts(dialog, kSelectedList);
    dialog_set_int(dialog, kSelectedList, 0, DIALOG_ENTRY_COUNT);
    for (int n = 1; n <= int(texts.size()); ++n)
      if (std::find(gone.begin(), gone.end(), n) == gone.end())
        dialog_set_text(dialog, kSelectedList, texts[std::size_t(n - 1)], DIALOG_ADD_ENTRY);
    show_count(dialog);
  }
}

void select_components(int& status) {
  app_settings_record& s = app_settings;
  DialogRecord dialog;
  status = 0;
  if (!dialog_init(kStandardComponentsDialog, dialog)) return;
  for (int control : {kAllList, kSelectedList, kAddButton, kRemoveButton})
    dialog_set_callback(dialog, control, select_components_cb);
  remembered.clear();
  // The offered components, none selected yet
  for (int code = 1; code <= kOfferedStandard; ++code)
    dialog_set_text(dialog, kAllList, standard_component_table[std::size_t(code - 1)].name,
                    DIALOG_ADD_ENTRY);
  dialog_set_text(dialog, kCountField, "0");
  // The project's model preselected
  for (const model_radio& r : kModelRadios)
    if (r.eos_code == s.eos_code) dialog_set_logical(dialog, r.control, true);
  if (hydrate_option) dialog_set_logical(dialog, 1052, true);
  // OK with an empty "Selected" list would make a fluid of blank
  // components: it is refused and the dialog shown again as it was left.
  std::vector<std::string> names;
  for (;;) {
    if (dialog_modal(dialog) != 1) {
      dialog_uninit(dialog);
      return;
    }
    names = list_texts(dialog, kSelectedList);
    if (!names.empty()) break;
    GMDISPLAYMESSAGEBOX("Standard and/or user defined components",
                        "No component is selected.|Move the components of the fluid to the "
                        "\"Selected\" list with \">\".",
                        BOX_ICON_WARNING, 0);
  }
  // Components chosen: the project will change
  status = 1;
  const int n = std::min(int(names.size()), MAXNC);
  // The model from its radio buttons
  for (const model_radio& r : kModelRadios) {
    bool on = false;
    dialog_get_logical(dialog, r.control, on);
    if (on) s.eos_code = r.eos_code;
  }
  if (hydrate_option) s.eos_code = 4;
  GMSETLISTENTRY(main_widgets.eos_list, 2, s.eos_code);
  // Critical data of the chosen components from the table
  CompIntVec code;
  code.fill(0);
  for (int k = 1; k <= n; ++k) {
    if (const standard_component* c = standard_entry(names[std::size_t(k - 1)])) {
      copy_standard(*c, k, true);
      code(k) = c->code;
    }
  }
  s.ncomp = n;
  // Pairs from the table of the model's family; sCPA uses none.
  const CompMat& table = (s.eos_code == 1 || s.eos_code == 4) ? standard_kij_srk : standard_kij_pr;
  for (int a = 1; a <= n; ++a) {
    for (int b = 1; b <= n; ++b) {
      const int hi = std::max(code(a), code(b)), lo = std::min(code(a), code(b));
      fluid.kij(a, b) = (a == b || lo == 0) ? 0.0 : table(hi, lo);
    }
  }
  if (s.eos_code == 4) fluid.kij.fill(0.0);
  // Hydrate formers in the gas and oil, the polar ones in the water.
  if (hydrate_option) {
    feed_tables_record& ft = feed_tables;
    for (int k = 1; k <= n; ++k) {
      if (code(k) > kLastHydrocarbon) {
        ft.oil_compositions(k, 1) = 0.0;
        ft.gas_compositions(k, 1) = 0.0;
        ft.aqueous_compositions(k, 1) = 1.0;
      } else {
        ft.aqueous_compositions(k, 1) = 0.0;
      }
    }
  }
  // Parachors and the display copy of the fluid
  estimate_parachors();
  fluid_shown = fluid;
  // The pages show the new fluid
  dialog_uninit(dialog);
  int mode = 2;
  disp_crit_prop(mode);
  disp_kij(mode);
  disp_fluid_grids(mode);
}

void add_polar_components() {
  app_settings_record& s = app_settings;
  const int p = s.ncomp;
  DialogRecord dialog;
  if (!dialog_init(kPolarComponentsDialog, dialog)) return;
  std::vector<const standard_component*> offered;
  for (const standard_component& c : standard_component_table) {
    if (c.assoc && c.code < 39) {
      offered.push_back(&c);
      dialog_set_text(dialog, kPolarList, c.name, DIALOG_ADD_ENTRY);
    }
  }
  if (dialog_modal(dialog) != 1) {
    dialog_uninit(dialog);
    return;
  }
  const std::vector<int> chosen = highlighted(dialog, kPolarList);
  dialog_uninit(dialog);
  const int m = int(chosen.size());
  if (p + m > MAXNC) {
    GMDISPLAYMESSAGEBOX("Project limitation",
                        "A project holds at most 40 components; no component was added.",
                        BOX_ICON_WARNING, 0);
    return;
  }
  s.ncomp = p + m;
  if (s.ncomp > 0) s.project_open = 1;
  s.eos_code = 4;
  for (int i = 1; i <= m; ++i) {
    copy_standard(*offered[std::size_t(chosen[std::size_t(i - 1)] - 1)], p + i, false);
    // An added component starts at 0 in every oil and gas: the rows may still
    // hold a fraction left by an earlier project, which normalizing would
    // turn into a share of the feed.
    for (int k = 1; k <= kFeedCols; ++k) {
      feed_tables.oil_compositions(p + i, k) = 0.0;
      feed_tables.gas_compositions(p + i, k) = 0.0;
    }
  }
  // The added components get their parachors; the fluid's own stay.
  const CompVec kept = fluid.parachor;
  estimate_parachors();
  for (int i = 1; i <= p; ++i) fluid.parachor(i) = kept(i);
  fluid_shown = fluid;
}

}  // namespace varnok
