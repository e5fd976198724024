// The wizard's composition data as a text file: "Save" on step 2 writes
// the plus-fraction and chromatographic carbon numbers and the mole
// fractions, molar masses and densities of the input rows; "Load" on step 1
// reads them back into char_input and the wizard's controls.
#pragma once

#include <string>
#include <vector>

namespace varnok {

// The last file chosen by each routine during this run.
extern std::string char_export_path;
extern std::string char_import_path;

// The records of the file for the current char_input.
std::vector<std::string> char_data_records();

// Reads the step-2 grid back and writes it to a file the user chooses.
void export_char_data();
// Fills char_input from a file the user chooses and rebuilds step 2;
// status -1 after the invalid-file box, else 0 (unchanged when cancelled).
void import_char_data(bool& no_chrom, int& status);

}  // namespace varnok
