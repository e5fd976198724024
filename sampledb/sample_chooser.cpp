#include "sampledb/sample_chooser.h"

#include <string>

#include "platform/resource_dialog.h"
#include "project/project_file.h"
#include "sampledb/sample_db.h"
#include "thermo/fluid_record.h"
#include "thermo/phase_properties.h"

namespace varnok {

void choose_sample_fluid(int& status) {
  sample_selector = 1;
  sample_unit = 11;
  DialogRecord dialog;
  if (!dialog_init(kFluidDatabaseDialog, dialog)) {
    status = -1;
    return;
  }
  // The list shows the names without their padding.
  for (const std::string& name : sample_fluid_names)
    dialog_set_text(dialog, kSampleListControl, name.substr(0, name.find_last_not_of(' ') + 1),
                    DIALOG_ADD_ENTRY);
  if (dialog_modal(dialog) != 1) {
    dialog_uninit(dialog);
    status = -1;
    return;
  }
  // The fluid is the one whose name the selection reads, whatever its place
  // in the list.
  std::string chosen;
  dialog_get_text(dialog, kSampleListControl, chosen);
  if (chosen.size() > 70) chosen.resize(70);
  chosen.resize(kSampleNameWidth, ' ');
  sample_selector = kSampleFluidCount + 1;
  for (int k = 1; k <= kSampleFluidCount; ++k) {
    if (sample_fluid_names[std::size_t(k - 1)] == chosen) {
      sample_selector = k;
      break;
    }
  }
  dialog_uninit(dialog);
  open_sample_project();
  read_project_file(sample_unit, status);
  close_sample_unit();
  if (status == 0 && fluid.parachor(1) < 1e-6) estimate_parachors();
}

}  // namespace varnok
