// The sample fluid database: thirteen ready-made projects built into the
// program as project-file texts, loaded by the ordinary project reader.
#pragma once

#include <array>
#include <string>
#include <string_view>

namespace varnok {

inline constexpr int kSampleFluidCount = 13;
inline constexpr int kSampleNameWidth = 1000;

// The channel of the sample text (11), set by choose_sample_fluid.
extern int sample_unit;
// The chosen fluid 1..13, 14 when the dialog's selection matched no name.
extern int sample_selector;
// The names of the dialog's list, blank-padded to kSampleNameWidth.
extern const std::array<std::string, kSampleFluidCount> sample_fluid_names;

// The project text of fluid 1..13 as built into the program; empty for any
// other selector.
std::string_view sample_text(int selector);

// Opens channel sample_unit as a text in memory and writes the text of
// sample_selector into it, for read_project_file on that channel.
void open_sample_project();
// Writes the records of text sample_selector to the open channel, each
// record as stored; a selector outside 1..13 writes nothing.
void write_sample_project();
// Closes channel sample_unit; a channel that is not open is left alone.
void close_sample_unit();

}  // namespace varnok
