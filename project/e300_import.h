// Reading an E300 fluid file (keyword deck of a compositional simulator) into
// a work record. Nothing here changes the shared stores: the caller
// installs the record only when the whole file was read.
//
// A keyword is one of its listed variants exactly, never a piece of a longer
// word: "MWS", "VCRITVIS", "PROPS" and a title holding "LAB" are not keywords
// of the reservoir fluid. Each table holds exactly the values its keyword
// takes; a table with more, or with fewer where no default exists, is
// refused naming its keyword, and the defaults that do stand are named.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "core/arrays.h"
#include "project/e300_deck.h"
#include "thermo/lbc_coefficients.h"

namespace varnok {

// Unit set of an imported file (the export numbers its sets differently).
enum e300_unit_set : int { e300_metric = 1, e300_lab = 2, e300_field = 3, e300_pvt = 4 };

inline constexpr long long kE300MaxCells = 100000000;  // largest DIMENS grid accepted
inline constexpr double kE300DefaultTres = 375.0;      // K, without RTEMP
inline constexpr int kE300NameWidth = 20;              // characters of a component name

// Reader status beyond 0 (stored) and -1 (not given): a value that is NaN,
// infinite or beyond the double range fails the whole import; kE300Refused
// fails it with the reader's own reason in e300_fluid::problem.
inline constexpr int kE300NonFinite = -2;
inline constexpr int kE300Refused = -3;

// Work record of one import. Lists are 1-based and sized ncomp.
struct e300_fluid {
  int ncomp = 0;
  int units = 0;                    // e300_unit_set
  int cells = 0;                    // NX x NY x NZ from DIMENS, 0 without one
  int eos_code = 0;                 // 1 SRK, 2 PR76, 3 PR78
  double t_res = kE300DefaultTres;  // reservoir temperature, K
  DynVec<std::string> names;        // at most 20 characters
  DynVec<double> tc;                // critical temperature, K
  DynVec<double> pc;                // critical pressure, atm
  DynVec<double> omega;             // acentric factor
  DynVec<double> mw;                // molar mass, g/mol
  DynVec<double> zcrit;             // critical compressibility factor
  DynVec<double> vshift;            // volume-shift parameter
  DynMat<double> bic;               // binary interaction coefficients, symmetric, zero diagonal
  DynVec<double> z_oil;             // oil composition, mole fractions
  DynVec<double> z_gas;             // injection gas composition, mole fractions
  LbcCoefficients lbc{};            // LBC viscosity coefficients a1..a5, only when has_lbc

  // Which properties the file gave (the others hold their defaults).
  bool has_t_res = false, has_eos = false, has_names = false, has_tc = false, has_pc = false,
       has_omega = false, has_mw = false, has_zcrit = false, has_vshift = false,
       has_bic = false, has_z_oil = false, has_z_gas = false, has_lbc = false;
  // The keywords that gave zcrit and z_oil (for messages).
  std::string zcrit_keyword, z_oil_keyword;
  // What the user should know of the file's data beyond what was taken (a
  // composition table's further regions, the row the oil came from).
  std::string z_oil_note;
  // What the readers tell of defaults that stand, keywords given twice
  // and the like, in the order of the readers.
  std::vector<std::string> notes;
  // The keywords whose tables of further equation-of-state regions are
  // passed over.
  std::vector<std::string> further_regions;
  // Why a reader refused its keyword (status kE300Refused).
  std::string problem;
  // The optional keywords the file does not give, whose defaults stand, the
  // readers' notes and the composition's note, as one notice for the user ("|" between the
  // lines); empty when there is nothing to tell.
  std::string notice;
};

// A critical temperature of a FIELD file, in degrees Rankine, as kelvins. The
// two scales differ by the factor alone: going through degrees Celsius would
// lose the last digits of a low temperature (1.8 degR would read as just
// under 1 K).
double e300_rankine_to_kelvin(double t_r);

// Component names as an E300 file holds them, the same rule on export and
// import: each at most kE300NameWidth characters and all distinct. A name
// that fits and is not taken by an earlier one stays whole; a longer group
// name "A\B\C\D" keeps its leading members and its last one ("A\B\..\D"),
// any other long name is cut; a name already taken gets "~2", "~3", ... at
// its end. Blank names stay blank.
std::vector<std::string> e300_component_names(const std::vector<std::string>& names);

// The whole import of a working copy into rec, as the program imports a
// file: unit set, count, grid size, temperature, EoS and the property
// readers, then the defaults for what the file did not give (names
// "C1".., Zc from the acentric factor, shift and BIC 0, 375 K or a TEMPI
// that is the same in every cell, Peng-Robinson as the format has it
// whatever equation the program is set to, equal oil fractions, the first
// component as gas), named in rec.notice, and last check_e300_fluid.
// LBCCOEF gives rec.lbc; OMEGAA and OMEGAB, which the program's equation
// does not take, are named where they depart from its constants. A keyword
// that is present but cannot be read (or an EOS that names no known
// equation), a damaged table, and NCOMPS and COMPS that disagree refuse the
// import. A keyword given twice takes its later record, and the notice says
// so; it also names what the file gives and the fluid does not take (the
// vapour's YMF beside an oil, ZCRIT beside VCRIT where they disagree, the
// cells after the first of a grid composition, WELLSTRE streams after the
// first, names cut or made distinct, a temperature of TEMPI). PARACHOR is
// not read: the fluid takes the parachor correlation's. status 0, or -1 with reason saying why (the record is
// then of no use); whatever fails inside, memory included, is such a
// refusal ("The file ... could not be read: ..."), never an exception.
void parse_e300(const e300_lines& lines, e300_fluid& rec, std::string& reason, int& status);
// The program's import of a file: its working copy read with
// e300_read_deck (INCLUDE files in place), then imported as parse_e300
// does; a failure inside is a refusal naming the file.
void parse_e300_file(const std::filesystem::path& path, e300_fluid& rec, std::string& reason,
                     int& status);

// Whether an imported fluid can be used, by the floors a project file is
// read with: critical temperatures (at least 1 K), pressures (0.1 atm) and
// molar masses (1 g/mol) given, Zc within (0, 1.5), mole fractions within 0
// to 1 and compositions that hold something, a reservoir temperature above
// 0 K. false with reason naming the keyword otherwise.
bool check_e300_fluid(const e300_fluid& rec, std::string& reason);

// Keyword readers: each stores its field (status 0) or leaves it (-1,
// kE300NonFinite, or kE300Refused with rec.problem). They need rec.ncomp and
// rec.units; vcrit_zcrit needs tc and pc, composition needs cells.
// A table with more values than its components take is refused; one with
// fewer is refused where the property has no default (critical data,
// acentric factors, molar masses, compositions) and otherwise
// completed by its default, named in rec.notes (names, shifts and
// interaction coefficients; a WELLSTRE stream closed by its slash before its
// last fractions, whose rest are 0). COMPVD rows end with the phase flag (1 liquid,
// 0 vapour) and the saturation pressure; the oil is the first liquid row.
// YMF and YMFVD, the vapour's, give the oil only without any other
// composition keyword.
// The tables of further equilibration regions are counted into z_oil_note.
void read_e300_cnames(const e300_deck& deck, e300_fluid& rec, int& status);
void read_e300_tcrit(const e300_deck& deck, e300_fluid& rec, int& status);
void read_e300_pcrit(const e300_deck& deck, e300_fluid& rec, int& status);
void read_e300_acf(const e300_deck& deck, e300_fluid& rec, int& status);
void read_e300_mw(const e300_deck& deck, e300_fluid& rec, int& status);
void read_e300_vcrit_zcrit(const e300_deck& deck, e300_fluid& rec, int& status);
void read_e300_sshift(const e300_deck& deck, e300_fluid& rec, int& status);
void read_e300_bic(const e300_deck& deck, e300_fluid& rec, int& status);
void read_e300_composition(const e300_deck& deck, e300_fluid& rec, int& status);
void read_e300_wellstre(const e300_deck& deck, e300_fluid& rec, int& status);
// LBCCOEF: the LBC viscosity coefficients a1 to a5 into rec.lbc, those it
// leaves out the correlation's own; more than five are refused.
void read_e300_lbccoef(const e300_deck& deck, e300_fluid& rec, int& status);

}  // namespace varnok
