// The task runner of "Process task": reads the panel's temperature,
// pressure and feeds, checks and normalises the compositions, sets the
// equation of state up and runs the selected task into its result store
// (stores/task_stores.h).
#pragma once

namespace varnok {

// status: 0 the task ran; 1 a composition check failed or no saturation
// point of the wanted kind exists; -1 the PVT or viscosity input is still
// undefined after its dialog, the model failed, or memory ran out; any
// other value comes from the computation. Whenever status is not 0
// message_buffer says why, except for identical MME gases, refused with a
// notice of their own (message_buffer then stays empty).
// A request refused before its run (a composition check, identical MME
// gases, an undefined PVT or viscosity input) leaves the "Text output" and
// "Graphics" pages as they were; a run that begins erases the last run's
// charts and text first.
// The caller (the main loop) has checked the input, allocated the task's
// work arrays.
void process_task(int& status);

}  // namespace varnok
