// An E300 keyword deck as lines and records: the working copy of the file
// (with its INCLUDE files in place), the keywords where a keyword can stand,
// and each keyword's records read to their closing "/".
//
// A keyword is the first token of a line at a keyword's place: after the
// records of the keyword before it, never inside them. "PRCORR /" as the
// record of EOSS is a record, a title holding "LAB" is a title, and the
// names of a report request (RPTRST ... XMF ... /) are names. Keywords are
// matched whatever their case. END ends the deck and SKIP (SKIP100,
// SKIP300) ... ENDSKIP blocks are passed over. In a deck with section
// keywords (RUNSPEC, PROPS, SOLUTION, ...) a fluid keyword counts only in
// the sections where it stands; a deck without any is read whole. Lines are
// read whole, however long.
#pragma once

#include <cstddef>
#include <filesystem>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

namespace varnok {

inline constexpr int kE300MaxIncludeDepth = 8;  // files INCLUDE may nest
// The whole work of a deck, its included files counted each time they are
// read: a deck of INCLUDE records that fan out is refused past these.
inline constexpr int kE300MaxDeckFiles = 1000;
inline constexpr long long kE300MaxDeckLines = 5000000;
// What is kept of a deck: only the records the import reads (grid arrays and
// other keywords are scanned to their "/" and dropped), at most this many
// values as written ("n*v" counts once) and this many bytes of lines; no
// line of a file on disk is longer than the bytes.
inline constexpr long long kE300MaxDeckValues = 1000000;
inline constexpr long long kE300MaxDeckBytes = 64000000;

// The lines of the file that are read, each whole, without comments ("--"
// at the start of a line or of a word outside quotes) and without lines left
// blank.
struct e300_lines : std::vector<std::string> {
  using std::vector<std::string>::vector;
  // The line of the file each line is, from 1, where the copy knows it (a
  // copy of a text); the position in the copy stands in otherwise.
  std::vector<long long> numbers;
};

// Builds the working copy of a text.
e300_lines e300_working_copy(std::string_view text);
// Builds the working copy of a deck on disk, with the lines of the files its
// INCLUDE records name put in their place. A name is taken relative to the
// folder of the deck (also in an included file); only regular files are read,
// at most kE300MaxIncludeDepth deep and within kE300MaxDeckFiles files and
// kE300MaxDeckLines lines, and a file that includes itself is refused.
// The copy keeps only the keywords the import reads (within
// kE300MaxDeckValues and kE300MaxDeckBytes); an included file that cannot be
// opened in a section the fluid is not read from (GRID, EDIT, REGIONS,
// SUMMARY, SCHEDULE) is passed over and named in the deck's notices().
// A backslash in a name is a folder separator, as decks written on Windows
// have it. status 0, or -1 with reason naming the file or the limit (also
// when memory runs out), or why the deck cannot be read (see e300_deck).
void e300_read_deck(const std::filesystem::path& path, e300_lines& lines, std::string& reason,
                    int& status);

// First token of a line: leading blanks skipped, ended by a blank, tab,
// comma or "/", quotes removed.
std::string e300_first_token(std::string_view line);

// One entry of a record: a value written r times ("r*v", or "v" with r 1),
// or r values left to their defaults ("r*").
struct e300_item {
  std::string text;  // the value as written, quotes removed
  long long repeat = 1;
  bool null = false;  // "r*": no value given
};

// One record: the values from its first line up to its closing "/".
struct e300_record {
  std::vector<e300_item> items;
  long long count = 0;   // values held, repeats and nulls included
  long long nulls = 0;   // of them, those left to their defaults
  bool closed = false;   // ended by its "/"
  bool bad = false;      // a repeat count that cannot be read
  std::size_t line = 0;  // its first line
  std::size_t next = 0;  // the line after it
  // Values given, that is count less nulls.
  long long given() const { return count - nulls; }
};

// Reads the record that starts at a line: items over as many lines as it
// takes, to its "/" (whatever follows the "/" on its line is a note). A
// section keyword, END, or a line that holds nothing but a keyword of the
// deck ends a record left open; ZMF, XMF and YMF, which report requests
// name as well, only where a line of values follows them.
e300_record e300_read_record(const e300_lines& lines, std::size_t line);

// A keyword where a keyword can stand, with its records.
struct e300_keyword {
  std::string name;
  std::size_t line = 0;
  std::vector<e300_record> records;
};

// The keywords of a deck in order: those the import reads, where they count,
// and the section keywords. How many records a keyword takes is known for
// the keywords of the fluid (one per equation-of-state region under TABDIMS
// where the format says so; WELLSTRE up to its empty record), for flags and
// report requests; any other keyword's record runs to its "/". Further lines
// that cannot start a keyword are records of the keyword before them, so
// that values after a closing "/" stay with their keyword.
class e300_deck {
 public:
  explicit e300_deck(const e300_lines& lines);

  const std::vector<e300_keyword>& keywords() const { return keywords_; }
  // Equation-of-state regions of the reservoir (TABDIMS), 1 without it.
  int eos_regions() const { return eos_regions_; }
  // Why the deck cannot be read (kept values past kE300MaxDeckValues, memory
  // run out, the faults above); empty when it can. The deck then holds no
  // keywords.
  const std::string& reason() const { return reason_; }
  // What the user should know of files or lines not read (an INCLUDE file
  // missing in a section the fluid is not read from, a SKIP without ENDSKIP,
  // as e300_read_deck leaves them in the working copy), one sentence each.
  const std::vector<std::string>& notices() const { return notices_; }
  // The keywords the import reads that stand after an END which ends the
  // file inside the record of a keyword not kept (so they are not read), in
  // upper case; empty without such an END.
  const std::vector<std::string>& unread() const { return unread_; }

 private:
  std::vector<e300_keyword> keywords_;
  int eos_regions_ = 1;
  std::string reason_;
  std::vector<std::string> notices_;
  std::vector<std::string> unread_;
};

// The keyword search, whatever the case: the last keyword of the deck that
// is one of variants (a deck's later record stands), or nullptr. matched
// receives the position of its variant in the list, times how often any of
// them is given.
const e300_keyword* e300_find_keyword(const e300_deck& deck,
                                      std::initializer_list<std::string_view> variants,
                                      int& matched, int& times);
const e300_keyword* e300_find_keyword(const e300_deck& deck,
                                      std::initializer_list<std::string_view> variants);
// The first keyword of the deck that is one of variants, or nullptr.
const e300_keyword* e300_find_first_keyword(const e300_deck& deck,
                                            std::initializer_list<std::string_view> variants,
                                            int& matched);

}  // namespace varnok
