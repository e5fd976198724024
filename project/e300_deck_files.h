// The lines of an E300 deck on disk as the deck reader walks them: the deck
// and the files its INCLUDE records name, read line by line as the walk comes
// to them. Used only by the deck reader (e300_deck.cpp).
#pragma once

#include <cstddef>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

namespace varnok::e300_deck_lines {

// A refusal inside the reader, carried out to its entry point.
struct deck_refused {
  std::string reason;
};

// Editors on Windows often start a text file with a UTF-8 byte-order mark;
// it would glue itself to the first keyword.
inline constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// The line as the working copy holds it, whole; false for a line left blank.
bool copy_line(std::string& line);
// A section by its number (1 RUNSPEC, 2 GRID, ... 8 SCHEDULE), and whether
// the fluid is never read from it (an included file missing there loses
// nothing of it); 0 is before any section.
std::string_view section_name(int section);
bool holds_no_fluid(int section);

// The lines of a deck as the reader walks them, with a look ahead.
class line_source {
 public:
  virtual ~line_source() = default;
  // The line k places ahead (0: the current one), nullptr past the end.
  virtual const std::string* peek(std::size_t k) = 0;
  virtual void advance() = 0;
  // Position of the current line in a working copy, 0 where there is none.
  virtual std::size_t index() const { return 0; }
  // Whether INCLUDE puts the file it names in its place here.
  virtual bool expands() const { return false; }
  // Puts the file of an INCLUDE record after the current line; a notice
  // when the file is passed over. section: where the record stands.
  virtual std::string include(const std::string& /*name*/, int /*section*/) { return {}; }
  // The current line as the user finds it in the file ("line 27", "line 3
  // of props.inc").
  virtual std::string where() = 0;
};

// The lines of the deck at path, with the files its INCLUDE records name
// taken relative to its folder; no file is held whole. Throws deck_refused
// when the deck cannot be opened.
std::unique_ptr<line_source> open_deck_file(const std::filesystem::path& path);

}  // namespace varnok::e300_deck_lines
