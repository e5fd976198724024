#include "characterization/char_data_files.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "characterization/char_wizard.h"
#include "core/fortran_format.h"
#include "core/free_format.h"
#include "core/safe_write.h"
#include "core/text_buffers.h"
#include "platform/gui_kit.h"
#include "platform/system_dialogs.h"
#include "project/characterization_section.h"

namespace varnok {

std::string char_export_path;
std::string char_import_path;

namespace {

constexpr std::string_view kFilter = "Text Files|*.txt|All Files|*.*";
constexpr std::size_t kNameBuffer = 512;

std::string proposed(const std::string& last) {
  if (!last.empty()) return last;
  return (std::filesystem::path(folder_buffer) / "").string();
}

void keep_name(std::string& kept, const std::string& chosen) {
  kept = chosen.substr(0, std::min(chosen.size(), kNameBuffer));
}

std::string real(double v) { return list_real_text(v, true); }

void invalid_file(int& status) {
  GMDISPLAYMESSAGEBOX("Requested file does not valid",
                      "The requested file name is not valid or does not exist!", BOX_ICON_QUESTION,
                      0);
  status = -1;
}

}  // namespace

std::vector<std::string> char_data_records() {
  const char_input_record& c = char_input;
  std::vector<std::string> r(7);
  r.push_back(list_int_text(c.nplus) + list_int_text(c.nchrom));
  r.insert(r.end(), 3, std::string());
  for (int k = 1; k <= 11; ++k) r.push_back(real(c.cz(k)));
  const int last_plus = std::min(c.nplus + 5, kCharEntries);
  for (int k = 12; k <= last_plus; ++k)
    r.push_back(real(c.cz(k)) + " " + real(c.cmw(k)) + " " + real(c.cdens(k)));
  if (c.nchrom >= c.nplus)
    for (int k = c.nplus + 6; k <= std::min(c.nchrom + 6, kCharEntries); ++k)
      r.push_back(real(c.cz(k)));
  return r;
}

void export_char_data() {
  for (;;) {
    std::string path = proposed(char_export_path);
    if (save_file_dialog("Export Data ", kFilter, "txt", path) != 0) return;
    keep_name(char_export_path, path);
    int status = 0;
    get_char_grid(status);
    std::error_code ec;
    if (std::filesystem::exists(path, ec) &&
        GMDISPLAYMESSAGEBOX("Warning: File exist", "Overwrite current file?", BOX_ICON_QUESTION,
                            1) != 4)
      continue;
    RecordWriter out;
    out.add(char_data_records());
    if (out.commit(path) != 0)
      GMDISPLAYMESSAGEBOX("Write error", "Check if disk is full or write protected",
                          BOX_ICON_QUESTION, 0);
    return;
  }
}

void import_char_data(bool& no_chrom, int& status) {
  std::string path = proposed(char_import_path);
  if (open_file_dialog("Import Data ", kFilter, "txt", path) != 0) return;
  keep_name(char_import_path, path);
  std::error_code ec;
  if (!std::filesystem::is_regular_file(path, ec)) return invalid_file(status);
  FileRecords src(path);
  if (src.open_status() != 0) return invalid_file(status);
  for (int k = 1; k <= 7; ++k)
    if (read_list(src, {}) != 0) return invalid_file(status);
  int nplus = 0, nchrom = 0;
  if (read_list(src, {nplus, nchrom}) != 0) return invalid_file(status);
  // Counts that the grid and the input rows have no room for are refused
  // before anything of the file is kept.
  const bool cuts = nchrom >= nplus;
  if (!char_counts_fit(nplus, nchrom, cuts) || (!cuts && nchrom != nplus - 1))
    return invalid_file(status);
  char_input_record& c = char_input;
  c.nplus = nplus;
  c.nchrom = nchrom;
  for (int k = 1; k <= 3; ++k)
    if (read_list(src, {}) != 0) return invalid_file(status);
  for (int k = 1; k <= 11; ++k)
    if (read_list(src, {c.cz(k)}) != 0) return invalid_file(status);
  for (int k = 12; k <= nplus + 5; ++k)
    if (read_list(src, {c.cz(k), c.cmw(k), c.cdens(k)}) != 0) return invalid_file(status);
  if (cuts)
    for (int k = nplus + 6; k <= nchrom + 6; ++k)
      if (read_list(src, {c.cz(k)}) != 0) return invalid_file(status);

  char_wizard_state& w = char_wizard;
  w.nplus_entry = nplus;
  if (cuts) w.nchrom_entry = nchrom;
  w.chrom_on = cuts;
  w.nchrom_active = cuts;
  w.no_chrom = !cuts;
  c.chrom_available = cuts;
  no_chrom = w.no_chrom;
  int step = 0;
  char_data_step(0, no_chrom, step);
  if (step == 0) w.page = 2;
  status = 0;
}

}  // namespace varnok
