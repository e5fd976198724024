#include "thermo/cmr_file.h"

#include <algorithm>
#include <system_error>

#include "core/free_format.h"

namespace varnok {
namespace {

// A count as stored: negative means none; records beyond the 50th are read
// past (so the rest of the file stays in step) but not stored.
int usable_count(int n) { return std::clamp(n, 0, kLibSize); }

struct Scratch {
  int i = 0, j = 0, code = 0;
  double p1 = 0.0, p2 = 0.0;
};

}  // namespace

void read_cmr_file_at(const std::filesystem::path& path, component_library*& lib) {
  lib = &complib;
  std::error_code ec;
  if (!std::filesystem::is_regular_file(path, ec)) return;
  FileRecords in(path);
  if (in.open_status() != 0) return;
  component_library& c = complib;

  if (read_list(in, {}) != 0) return;  // header 1
  int nr = 0;
  if (read_list(in, {nr}) != 0) return;
  lib_nrule = usable_count(nr);
  Scratch x;
  for (int k = 1; k <= nr; ++k) {
    const int st = k <= kLibSize
                       ? read_list(in, {c.lib_rule_i(k), c.lib_rule_j(k), c.lib_rule_code(k),
                                        c.lib_rule_p1(k), c.lib_rule_p2(k)})
                       : read_list(in, {x.i, x.j, x.code, x.p1, x.p2});
    if (st != 0) return;
  }
  if (read_list(in, {}) != 0) return;  // header 2
  int nk = 0;
  if (read_list(in, {nk}) != 0) return;
  c.lib_nkij = usable_count(nk);
  for (int k = 1; k <= nk; ++k) {
    const int st = k <= kLibSize ? read_list(in, {c.lib_kij_i(k), c.lib_kij_j(k), c.lib_kij_val(k)})
                                 : read_list(in, {x.i, x.j, x.p1});
    if (st != 0) return;
  }
}

void read_cmr_file(component_library*& lib) { read_cmr_file_at("CMR.dat", lib); }

}  // namespace varnok
