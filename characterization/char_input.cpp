#include "characterization/char_input.h"

#include "characterization/characterize.h"

namespace varnok {

namespace {

// Generalized single-carbon-number properties of C7 .. C45.
constexpr int kFirstCut = 12;
constexpr int kLastCut = 50;
constexpr double kScnMw[kLastCut - kFirstCut + 1] = {
    96,  107, 121, 134, 147, 161, 175, 190, 206, 222, 237, 251, 263, 275, 291, 300, 312, 324, 337, 349,
    360, 372, 382, 394, 404, 415, 426, 437, 445, 456, 464, 475, 484, 495, 502, 512, 521, 531, 539};
constexpr double kScnDensity[kLastCut - kFirstCut + 1] = {
    0.727, 0.749, 0.768, 0.782, 0.793, 0.804, 0.815, 0.826, 0.836, 0.843, 0.851, 0.856, 0.861,
    0.866, 0.871, 0.876, 0.881, 0.885, 0.888, 0.892, 0.896, 0.899, 0.902, 0.905, 0.909, 0.912,
    0.915, 0.917, 0.920, 0.922, 0.925, 0.927, 0.929, 0.931, 0.933, 0.934, 0.936, 0.938, 0.940};

Vec<double, kCharEntries> by_row(const double (&values)[kLastCut - kFirstCut + 1]) {
  Vec<double, kCharEntries> v;
  for (int k = kFirstCut; k <= kLastCut; ++k) v(k) = values[k - kFirstCut];
  return v;
}

}  // namespace

const Vec<double, kCharEntries> default_scn_mw = by_row(kScnMw);
const Vec<double, kCharEntries> default_scn_density = by_row(kScnDensity);

const std::array<std::string_view, kCharRowNames> char_row_names = {
    "N2",        "CO2",       "H2S", "Methane", "Ethane", "Propane", "i-Butane", "n-Butane",
    "i-Pentane", "n-Pentane", "C6",  "C7",      "C8",     "C9",      "C10",      "C11",
    "C12",       "C13",       "C14", "C15",     "C16",    "C17",     "C18",      "C19",
    "C20",       "C21",       "C22", "C23",     "C24",    "C25"};

void char_fresh_start() {
  char_result.kij.fill(0.0f);
  char_input_record& c = char_input;
  c.cz.fill(0.0);
  c.cmw.fill(0.0);
  c.cdens.fill(0.0);
  for (int k = kFirstCut; k <= kCharEntries; ++k) {
    c.cmw(k) = default_scn_mw(k);
    c.cdens(k) = default_scn_density(k);
  }
  c.char_method = 1;
  c.nplus = 7;
  c.nchrom = 6;
  c.characterized = 0;
  c.n_user_groups = 11;
  c.n_grouped = 11;
  c.n_prog_pseudo = 4;
  c.n_total = 15;
  c.chrom_available = false;
  c.char_eos = 1;
  c.use_kij = 1;
  for (int k = 1; k <= kCharGroups; ++k) c.group_of(k) = k;
}

}  // namespace varnok
