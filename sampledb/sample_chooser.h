// The dialog "Fluid database": choosing a sample fluid and loading it as the
// current project.
#pragma once

namespace varnok {

inline constexpr int kFluidDatabaseDialog = 226;
inline constexpr int kSampleListControl = 1090;

// Runs the dialog and loads the chosen fluid. status: 0 loaded, -1 cancelled
// or the load failed (the reader's message shown, no project loaded).
void choose_sample_fluid(int& status);

}  // namespace varnok
