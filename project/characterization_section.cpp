#include "project/characterization_section.h"

#include <algorithm>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/fortran_format.h"
#include "core/text_buffers.h"
#include "project/project_sections.h"
#include "project/value_floors.h"

namespace varnok {

char_input_record char_input;
Vec<bool, 3> char_page_flags{true, true, true};

namespace {

// The counts index group_of and the entry tables; a section whose counts do
// not fit them cannot be taken.
bool counts_fit(const char_input_record& c) {
  return c.n_grouped >= 0 && c.n_grouped <= kCharGroups && c.nplus >= 7 &&
         c.nplus + 5 <= kCharEntries && c.nchrom + 6 <= kCharEntries;
}

void put_ints(RecordWriter& out, std::initializer_list<int> values) {
  ListWriter w(true);
  for (int v : values) w.put(v);
  out.add(w.records());
}

void put_reals(RecordWriter& out, std::initializer_list<double> values) {
  ListWriter w(true);
  for (double v : values) w.put(v);
  out.add(w.records());
}

// Records 12 and 13: z and Mw, and the density when densities are given.
void put_entry(RecordWriter& out, const char_input_record& c, int k) {
  if (c.est_density == 0) {
    put_reals(out, {c.cz(k), c.cmw(k), c.cdens(k)});
  } else {
    put_reals(out, {c.cz(k), c.cmw(k)});
  }
}

// The first line that does not fit the section's layout (a line put in,
// taken out or doubled, a word for a number, "/" for a value) is named in
// the load's notice; the end of the file is not such a line.
void note_misfit(const RecordSource& src, std::size_t back = 0) {
  if (section_layout_line == 0) section_layout_line = src.records_read() - back;
}

bool whole(RecordSource& src, std::initializer_list<ListTarget> targets) {
  const int status =
      read_whole_list(src, std::span<const ListTarget>(targets.begin(), targets.size()));
  if (status > 0) note_misfit(src);
  return status == 0;
}

bool get_entry(RecordSource& src, char_input_record& c, int k) {
  if (c.est_density == 0) return whole(src, {c.cz(k), c.cmw(k), c.cdens(k)});
  return whole(src, {c.cz(k), c.cmw(k)});
}

bool starts_with(std::string_view record, std::string_view head) {
  std::string h(record.substr(0, head.size()));
  h.resize(head.size(), ' ');
  return h == head;
}

// Entry k as just read; a value the wizard could not have given is refused.
bool taken(const RecordSource& src, const char_input_record& c, int k) {
  return value_taken(src, char_entry_refusal(c, k));
}

// Records 2 to 14 into c; false at the first that cannot be taken, and
// after record 11 when the user defined every component (short_form).
bool read_entries(RecordSource& src, char_input_record& c, bool& short_form) {
  short_form = false;
  if (!whole(src, {c.n_user_groups, c.n_grouped})) return false;
  if (c.n_grouped < 0 || c.n_grouped > kCharGroups) {
    note_misfit(src);
    return false;
  }
  for (int k = 1; k <= c.n_grouped; ++k) {
    if (!whole(src, {c.group_of(k)})) return false;
  }
  for (int* v :
       {&c.n_total, &c.char_eos, &c.use_chrom, &c.est_density, &c.use_kij, &c.nplus, &c.nchrom}) {
    if (!whole(src, {*v})) return false;
  }
  // Counts that fit nothing come from lines out of place.
  if (!counts_fit(c)) {
    note_misfit(src);
    return false;
  }
  for (int k = 1; k <= 11; ++k) {
    if (!whole(src, {c.cz(k)}) || !taken(src, c, k)) return false;
  }
  if (c.n_user_groups >= c.n_total) {
    short_form = true;
    return false;
  }
  for (int k = 12; k <= c.nplus + 5; ++k) {
    if (!get_entry(src, c, k) || !taken(src, c, k)) return false;
  }
  for (int k = c.nplus + 6; k <= c.nchrom + 6; ++k) {
    if (!whole(src, {c.cz(k)}) || !taken(src, c, k)) return false;
  }
  return true;
}

// Method record (absent in older files) and the stop line.
bool read_tail(RecordSource& src, char_input_record& c, int& split) {
  c.char_method = 1;
  split = 0;
  std::string record;
  if (read_record(src, record) != 0) return false;
  // Read whole, as the other records are: a value more than the method and
  // the split code ("1 1,2") is a damaged record, not a split code read.
  TextRecords method(std::vector<std::string>{record});
  const int st = trim_right(record).size() > 1 ? read_whole_list(method, {c.char_method, split})
                                               : read_whole_list(method, {c.char_method});
  if (st == kReadLayout) {
    note_misfit(src);
    return false;
  }
  if (st == 0) {
    if (read_record(src, record) != 0) return false;
  }
  // The method is written in one column (I1): a code it cannot hold would
  // not read back.
  if (c.char_method < 0 || c.char_method > 9) {
    note_misfit(src, st == 0 ? 1 : 0);
    return false;
  }
  if (!starts_with(record, "STOP CHARA")) {
    note_misfit(src);
    return false;
  }
  return true;
}

}  // namespace

void write_char_section(RecordWriter& out) {
  const char_input_record& c = char_input;
  char_input.characterized = 0;
  if (!counts_fit(c)) return;
  out.add("START CHARACTERIZATION");
  put_ints(out, {c.n_user_groups, c.n_grouped});
  for (int k = 1; k <= c.n_grouped; ++k) put_ints(out, {c.group_of(k)});
  for (int v : {c.n_total, c.char_eos, c.use_chrom, c.est_density, c.use_kij, c.nplus, c.nchrom}) {
    put_ints(out, {v});
  }
  for (int k = 1; k <= 11; ++k) put_reals(out, {c.cz(k)});
  if (c.n_user_groups >= c.n_total) return;
  for (int k = 12; k <= c.nplus + 5; ++k) put_entry(out, c, k);
  for (int k = c.nplus + 6; k <= c.nchrom + 6; ++k) put_reals(out, {c.cz(k)});
  out.add(fmt_i(c.char_method, 1) + " " + fmt_i(c.split_equal_mass ? 0 : 1, 1));
  out.add("STOP CHARACTERIZATION");
  char_input.characterized = 1;
}

bool read_char_section(RecordSource& src) {
  char_input.characterized = 0;
  std::string record;
  for (;;) {
    if (read_record(src, record) != 0) return true;
    if (starts_with(record, "START CHAR")) break;
  }
  char_input_record c = char_input;
  int split = 0;
  bool short_form = false;
  const bool whole = read_entries(src, c, short_form) && read_tail(src, c, split);
  // Fields read stay even when the section is not usable, unless its
  // counts would not fit the store.
  if (counts_fit(c)) char_input = c;
  if (!whole) {
    char_input.characterized = 0;
    // The short form ends where the next section starts: values after it
    // are lines doubled or moved into it.
    if (short_form && read_record(src, record) == 0 && !trim(record).empty() &&
        !any_tag_line(record)) {
      note_misfit(src);
      return false;
    }
    return short_form;
  }
  for (int k = 1; k <= 3; ++k) char_page_flags(k) = true;
  char_input.split_equal_mass = split == 0;
  char_input.characterized = 1;
  return true;
}

}  // namespace varnok
