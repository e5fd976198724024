// The characterization section of the project file: the input of the
// plus-fraction characterization wizard, between "START CHARACTERIZATION"
// and "STOP CHARACTERIZATION", so that the wizard can be opened again with
// the same data. The characterized components themselves are in the main
// body and the tagged sections.
#pragma once

#include "core/arrays.h"
#include "core/free_format.h"
#include "core/safe_write.h"

namespace varnok {

inline constexpr int kCharGroups = 30;    // entries of group_of
inline constexpr int kCharEntries = 100;  // entries of cz, cmw, cdens

// The wizard's input, as far as the project file carries it.
struct char_input_record {
  int characterized = 0;           // 1 when the project holds a characterized fluid
  int char_eos = 0;                // equation of state chosen in the wizard
  int n_total = 0;                 // components of the characterized fluid
  int n_user_groups = 0;           // components or groups defined by the user
  int n_grouped = 0;               // last component grouped by the user
  Vec<int, kCharGroups> group_of;  // group number of components 1..n_grouped
  int use_chrom = 0;               // compositions beyond the plus fraction used
  int est_density = 0;             // densities not given (z and Mw only)
  int use_kij = 0;                 // non-zero interaction parameters used
  int nplus = 0;                   // carbon number of the plus fraction, at least 7
  int nchrom = 0;                  // highest carbon number of the chromatographic data
  int n_prog_pseudo = 0;           // pseudo-components formed by the program (not kept in the file)
  bool chrom_available = false;    // compositions given beyond the plus fraction (not kept)
  int char_method = 0;             // characterization method
  bool split_equal_mass = true;    // pseudo-components of equal mass, else by quadrature points
  // By entry: 1..11 N2, CO2, H2S, C1, C2, C3, iC4, nC4, iC5, nC5, C6 (cz only);
  // k >= 12 the fraction C(k-5); nplus+5 the plus fraction; nplus+6..nchrom+6
  // the compositions beyond it.
  Vec<double, kCharEntries> cz;     // mole fraction
  Vec<double, kCharEntries> cmw;    // molar mass, g/mol
  Vec<double, kCharEntries> cdens;  // density, g/cm3
};

extern char_input_record char_input;
// The wizard's page flags: true makes a page build itself anew.
extern Vec<bool, 3> char_page_flags;

// Appends the section; characterized becomes 1 when it was written whole
// and 0 when it stops after its first eleven records (the user defined as
// many components as the fluid has) or its counts do not fit the store.
void write_char_section(RecordWriter& out);
// Reads forward from the current record to "START CHAR..." and reads the
// section; characterized is 1 when it was read whole and 0 otherwise.
// False when a section is there but damaged (not the short form the writer
// leaves when the user defined every component); section_layout_line then
// names the first line that does not fit the section's layout, if one does.
bool read_char_section(RecordSource& src);

}  // namespace varnok
