// The optional component override file "CMR.dat" in the working directory:
// cross-association rules and interaction pairs that replace the library's.
#pragma once

#include <filesystem>

#include "thermo/component_library.h"

namespace varnok {

// Sets lib to &complib, then replaces the rule and pair lists as far as the
// file can be read. Counts above 50 store the first 50 records; a negative
// count means none. No status; a bad or missing file leaves the library usable.
void read_cmr_file(component_library*& lib);

// The same read from a given path (the tests use fixture files).
void read_cmr_file_at(const std::filesystem::path& path, component_library*& lib);

}  // namespace varnok
