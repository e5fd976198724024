// Creating a new project: the dialog "Create a new project".
#pragma once

namespace varnok {

inline constexpr int kNewProjectDialog = 143;

// Closes the open project (the caller has asked whether to save it), sets
// the defaults of a new project and asks how it is to be made; Cancel
// leaves the program without a project.
void newproject();

}  // namespace varnok
