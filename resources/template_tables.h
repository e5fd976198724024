// The built-in template tables, one function per group of dialogs, each in
// its own file. Internal to resources/.
#pragma once

#include <vector>

#include "resources/dialog_templates.h"

namespace varnok {

std::vector<DialogTemplate> main_dialog_templates();   // start-up and main-window dialogs
std::vector<DialogTemplate> units_dialog_templates();  // units and standard conditions
std::vector<DialogTemplate> project_dialog_templates();  // component selection of a new project
std::vector<DialogTemplate> settings_dialog_templates();  // settings and tool dialogs
std::vector<DialogTemplate> e300_dialog_templates();   // E300 export
std::vector<DialogTemplate> regression_dialog_templates();  // regression settings
std::vector<DialogTemplate> pvt_dialog_templates();  // reservoir conditions
std::vector<DialogTemplate> experiment_dialog_templates();  // the experiment store
std::vector<DialogTemplate> psat_match_dialog_templates();  // the saturation-pressure match
std::vector<DialogTemplate> sample_dialog_templates();  // the sample fluid database

}  // namespace varnok
