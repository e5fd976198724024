// The composition readers of the E300 import: the oil (ZMF, ZMFVD, XMF,
// XMFVD, YMF, YMFVD, ZI, COMPVD, NEI) and the injection gas (WELLSTRE).
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "project/e300_import.h"
#include "project/e300_read_helpers.h"

namespace varnok {

using namespace e300_read;

void read_e300_composition(const e300_deck& deck, e300_fluid& rec, int& status) {
  status = -1;
  // YMF and YMFVD are the vapour's composition: they give the oil only where
  // the deck gives no other composition (a gas initialised by its vapour).
  // Beside XMF, the liquid's, they are the gas cap, not a second oil.
  enum Form { zmf, zmfvd, xmf, xmfvd, ymf, ymfvd, zi, compvd, nei };
  static constexpr Form kOilForms[] = {zmf, zmfvd, xmf, xmfvd, zi, compvd, nei};
  static constexpr Form kVapourForms[] = {ymf, ymfvd};
  int matched = -1, times = 0;
  const e300_keyword* kw = e300_find_keyword(
      deck, {"ZMF", "ZMFVD", "XMF", "XMFVD", "ZI", "COMPVD", "NEI"}, matched, times);
  int vapour_matched = -1, vapour_times = 0;
  const e300_keyword* vapour =
      e300_find_keyword(deck, {"YMF", "YMFVD"}, vapour_matched, vapour_times);
  Form form = zmf;
  if (kw != nullptr) {
    form = kOilForms[matched];
  } else if (vapour != nullptr) {
    kw = vapour;
    form = kVapourForms[vapour_matched];
    times = vapour_times;
    vapour = nullptr;
  }
  if (kw == nullptr) return;
  const std::string keyword = kw->name;
  if (times > 1)
    rec.notes.push_back("The oil composition is given " + times_word(times) + "; the last one (" +
                        keyword + ") is used.");
  if (vapour != nullptr)
    rec.notes.push_back(vapour->name + " (the vapour's composition) is not used: the oil is " +
                        keyword + (form == xmf || form == xmfvd ? " (the liquid's)" : "") + ".");
  const int n = rec.ncomp;
  DynVec<double> z(n, 0.0);
  auto fail = [&](std::string why) { status = refuse(rec, std::move(why)); };
  const bool grid = form == zmf || form == xmf || form == ymf;
  const bool is_compvd = form == compvd;
  const bool depth_table = form == zmfvd || form == xmfvd || form == ymfvd || is_compvd;
  // Further records are the tables of further equilibration regions.
  const int rc0 = first_record(*kw, depth_table ? static_cast<int>(kw->records.size()) : 1, rec);
  rec.further_regions.erase(
      std::remove(rec.further_regions.begin(), rec.further_regions.end(), keyword),
      rec.further_regions.end());
  if (rc0 != 0) {
    status = rc0;
    return;
  }
  const e300_record& r = kw->records.front();
  if (r.nulls > 0)
    return fail(keyword + " leaves " + plural(r.nulls, "value", "values") +
                " to default; mole fractions have no default.");
  std::string note;
  if (grid) {
    // One value per cell, component after component: the first cell of each
    // component is kept.
    if (rec.cells <= 0) return;
    const long long cells = rec.cells;
    const long long wanted = static_cast<long long>(n) * cells;
    if (r.count < (n - 1) * cells + 1)
      return fail(keyword + " ends before it gives component " +
                  std::to_string((r.count + cells - 1) / cells + 1) +
                  " (one value for each of the " + std::to_string(cells) + " grid cells).");
    if (r.count != wanted)
      return fail(keyword + " holds " + std::to_string(r.count) + " values where " +
                  plural(n, "component", "components") + " in " +
                  plural(cells, "grid cell", "grid cells") + " take " + std::to_string(wanted) +
                  ".");
    // Components whose cells do not all hold the first cell's value.
    std::vector<bool> varies(static_cast<std::size_t>(n), false);
    long long p = 0;
    for (const e300_item& item : r.items) {
      double v = 0;
      const int rc = to_real(item.text, v);
      if (rc != 0) {
        status = rc;
        return;
      }
      const long long last = std::min<long long>(n - 1, (p + item.repeat - 1) / cells);
      for (long long k = p / cells; k <= last; ++k) {
        if (k * cells >= p)
          z(static_cast<int>(k) + 1) = v;
        else if (v != z(static_cast<int>(k) + 1))
          varies[static_cast<std::size_t>(k)] = true;
      }
      p += item.repeat;
    }
    std::string which;
    int count = 0;
    for (int k = 1; k <= n; ++k) {
      if (!varies[static_cast<std::size_t>(k - 1)]) continue;
      which += (which.empty() ? "" : ", ") + rec.names(k);
      ++count;
    }
    if (count > 0)
      note = keyword + " differs from grid cell to grid cell (" + which +
             "); the oil is the composition of grid cell 1.";
  } else {
    // A row: the depth (depth tables), the mole fractions and, in COMPVD, the
    // phase flag (1 liquid, 0 vapour) and the saturation pressure.
    const int lead = depth_table ? 1 : 0;
    const int row_size = lead + n + (is_compvd ? 2 : 0);
    if (r.count > kMaxTableRows * row_size)
      return fail(keyword + " holds more than " + std::to_string(kMaxTableRows) + " rows.");
    std::vector<double> v;
    const int rc = record_reals(r, v);
    if (rc != 0) {
      status = rc;
      return;
    }
    const std::size_t size = static_cast<std::size_t>(row_size);
    const std::size_t rows = v.size() / size;
    auto value = [&](std::size_t row, int k) {
      return v[row * size + static_cast<std::size_t>(k)];
    };
    auto flag_ok = [&](std::size_t row) {
      return !is_compvd || value(row, lead + n) == 0.0 || value(row, lead + n) == 1.0;
    };
    std::string row_holds = std::to_string(n) + " mole fractions";
    if (is_compvd)
      row_holds = "a depth, " + row_holds + ", a phase flag and a saturation pressure";
    else if (depth_table)
      row_holds = "a depth and " + row_holds;
    if (!depth_table && v.size() > size)
      return fail(keyword + " gives " + std::to_string(v.size()) +
                  " values where its one row holds " + row_holds + ".");
    if (v.empty() || v.size() % size != 0) {
      // The row that is short is the first whose fractions take in the next
      // row's depth (or whose flag is no flag); else the last.
      std::size_t shortrow = rows;
      for (std::size_t row = 0; row < rows && shortrow == rows; ++row) {
        bool fits = flag_ok(row);
        for (int k = lead; k < lead + n; ++k)
          fits = fits && value(row, k) >= 0.0 && value(row, k) <= 1.0;
        if (!fits) shortrow = row;
      }
      return fail(keyword + " row " + std::to_string(shortrow + 1) +
                  " has too few values: a row holds " + row_holds + ".");
    }
    std::size_t oil_row = 0;
    if (is_compvd) {
      for (std::size_t row = 0; row < rows; ++row) {
        if (!flag_ok(row)) {
          char flag[32];
          std::snprintf(flag, sizeof flag, "%g", value(row, lead + n));
          return fail("COMPVD row " + std::to_string(row + 1) + " gives the phase flag " + flag +
                      ", not 1 (liquid) or 0 (vapour).");
        }
      }
      // The oil is the first liquid row; rows of a gas cap above it are vapour.
      while (oil_row < rows && value(oil_row, lead + n) != 1.0) ++oil_row;
      if (oil_row == rows) {
        oil_row = 0;
        note = "COMPVD gives no liquid row (phase flag 1): the oil is the vapour of its first row.";
      } else if (oil_row > 0) {
        note = "COMPVD: the oil is row " + std::to_string(oil_row + 1) +
               ", the first liquid row; the vapour rows above it are not used.";
      }
    }
    for (int k = 1; k <= n; ++k) z(k) = value(oil_row, lead + k - 1);
    // A table whose composition changes with depth gives the oil of its
    // first row only.
    bool varies = false;
    for (std::size_t row = 1; row < rows && !is_compvd && !varies; ++row)
      for (int k = 1; k <= n && !varies; ++k) varies = value(row, lead + k - 1) != z(k);
    if (varies) {
      char depth[32];
      std::snprintf(depth, sizeof depth, "%g", value(0, 0));
      note = keyword + " changes with depth; the oil is the composition of its first row (depth " +
             depth + ").";
    }
    // Tables of further equilibration regions follow as further records.
    const std::size_t tables = kw->records.size();
    for (std::size_t t = 1; t < tables; ++t) {
      if (!kw->records[t].closed) {
        status =
            refuse(rec, "The keyword " + keyword + " is present but cannot be read. Its table " +
                            std::to_string(t + 1) + " is not closed by a /.");
        return;
      }
    }
    if (tables > 1) {
      const std::string regions = keyword + " gives " + std::to_string(tables) +
                                  " tables, one per equilibration region; the oil is taken from "
                                  "the first region's.";
      note = note.empty() ? regions : note + "|" + regions;
    }
  }
  rec.z_oil = z;
  rec.has_z_oil = true;
  rec.z_oil_keyword = keyword;
  rec.z_oil_note = note;
  status = 0;
}

namespace {

// How far from 1 the first mole fractions of a stream with zeros to spare
// may sum: the written digits' rounding.
constexpr double kStreamSumTolerance = 1e-3;

// One injection gas is imported: the further streams are named, since the
// export writes every gas of a project as a stream of its own.
void note_further_streams(const e300_keyword& kw, e300_fluid& rec) {
  const std::size_t streams = kw.records.size();
  if (streams < 2) return;
  std::string others;
  for (std::size_t s = 1; s < streams; ++s)
    others += (s == 1             ? ""
               : s + 1 == streams ? " and "
                                  : ", ") +
              kw.records[s].items.front().text;
  rec.notes.push_back("WELLSTRE gives " + std::to_string(streams) +
                      " streams; the injection gas is the first, " +
                      kw.records.front().items.front().text + "; " + others +
                      (streams == 2 ? " is" : " are") + " not read.");
}

}  // namespace

void read_e300_wellstre(const e300_deck& deck, e300_fluid& rec, int& status) {
  status = -1;
  const e300_keyword* kw = lookup(deck, {"WELLSTRE"}, rec);
  if (kw == nullptr) return;
  if (kw->records.empty()) {
    // No stream at all, as the export writes a project without gases.
    rec.notes.push_back("WELLSTRE gives no stream; the injection gas is the first component.");
    status = 0;
    return;
  }
  const int n = rec.ncomp;
  // Every stream is a stream name and n mole fractions; the first is the
  // injection gas.
  for (std::size_t s = 0; s < kw->records.size(); ++s) {
    const e300_record& r = kw->records[s];
    if (!r.closed) {
      status = refuse(rec, "The keyword WELLSTRE is present but cannot be read. Its stream " +
                               std::to_string(s + 1) + " is not closed by a /.");
      return;
    }
    if (r.bad || r.items.empty() || r.items.front().null) return;
    const std::string stream = r.items.front().text;
    if (r.nulls > 0) {
      status = refuse(rec, "WELLSTRE row " + std::to_string(s + 1) + " (stream " + stream +
                               ") leaves " + plural(r.nulls, "value", "values") +
                               " to default; mole fractions have no default.");
      return;
    }
  }
  const e300_record& r = kw->records.front();
  std::vector<double> v;
  const int rc =
      record_reals(e300_record{std::vector<e300_item>(r.items.begin() + 1, r.items.end()),
                               r.count - r.items.front().repeat, 0, true, false, r.line, r.next},
                   v);
  if (rc != 0) {
    status = rc;
    return;
  }
  // Values beyond the components are no fault of the fluid: zeros are
  // passed over, and a stream whose surplus holds something is not read,
  // since which of its values belong to which component cannot be told.
  const std::string row = "WELLSTRE row 1 (stream " + r.items.front().text + ") holds " +
                          std::to_string(v.size()) + " mole fractions for " +
                          plural(n, "component", "components");
  if (static_cast<int>(v.size()) > n) {
    const long long surplus = static_cast<long long>(v.size()) - n;
    const std::string beyond = surplus == 1 ? std::string("the value beyond them is")
                                            : "the " + std::to_string(surplus) +
                                                  " values beyond them are";
    const std::string not_read =
        ", so the stream is not read and the injection gas is the first component.";
    if (std::any_of(v.begin() + n, v.end(), [](double x) { return x != 0.0; })) {
      rec.notes.push_back(row + "; " + beyond + (surplus == 1 ? " not 0" : " not all 0") +
                          not_read);
      note_further_streams(*kw, rec);
      status = 0;
      return;
    }
    // Zeros beyond a stream that is whole without them; a stream shifted
    // by a value too many is not whole.
    double sum = 0.0;
    for (int k = 0; k < n; ++k) sum += v[static_cast<std::size_t>(k)];
    if (!(std::fabs(sum - 1.0) <= kStreamSumTolerance)) {
      char sum_text[32];
      std::snprintf(sum_text, sizeof sum_text, "%g", sum);
      rec.notes.push_back(row + "; " + beyond + " 0, but its first " + std::to_string(n) +
                          " sum to " + sum_text + not_read);
      note_further_streams(*kw, rec);
      status = 0;
      return;
    }
    rec.notes.push_back(row + "; " + beyond + " 0, and the stream is read from its first " +
                        std::to_string(n) + ".");
    v.resize(static_cast<std::size_t>(n));
  }
  // A row closed by its slash before the last fractions: the rest are 0.
  DynVec<double> w(n, 0.0);
  for (std::size_t k = 0; k < v.size(); ++k) w(static_cast<int>(k) + 1) = v[k];
  if (static_cast<int>(v.size()) < n)
    rec.notes.push_back("WELLSTRE row 1 (" + r.items.front().text + ") gives " +
                        std::to_string(v.size()) + " of " + std::to_string(n) +
                        " mole fractions; the rest are 0.");
  note_further_streams(*kw, rec);
  rec.z_gas = w;
  rec.has_z_gas = true;
  status = 0;
}

}  // namespace varnok
