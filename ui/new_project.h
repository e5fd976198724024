// Creating a new project: the dialog "Create a new project".
#pragma once

namespace varnok {

inline constexpr int kNewProjectDialog = 143;

// Sets the defaults of a new project and asks how it is to be made. The
// project open before stays until the new one is made: a Cancel in this
// dialog or in the one its choice opens, or an import that fails, leaves it
// as it was (without one open, Cancel here leaves no project).
void newproject();

}  // namespace varnok
