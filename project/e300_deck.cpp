#include "project/e300_deck.h"

#include <algorithm>
#include <cctype>
#include <fstream>

#include "core/free_format.h"

namespace varnok {

namespace {

constexpr long long kMaxRepeat = 1000000000000000LL;
constexpr long long kMaxCount = 1000000000000000000LL;  // values of one record
constexpr int kMaxRegions = 100;  // equation-of-state regions TABDIMS may give

bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v'; }
bool is_separator(char c) { return is_blank(c) || c == ','; }
bool is_quote(char c) { return c == '\'' || c == '"'; }

// The word that starts at pos: a quoted text to its closing quote, or plain
// text to the next separator or "/". pos moves past it.
std::string scan_word(std::string_view s, std::size_t& pos) {
  if (pos < s.size() && is_quote(s[pos])) {
    const char q = s[pos++];
    const std::size_t end = s.find(q, pos);
    std::string word(s.substr(pos, end == std::string_view::npos ? s.npos : end - pos));
    pos = end == std::string_view::npos ? s.size() : end + 1;
    return word;
  }
  const std::size_t start = pos;
  while (pos < s.size() && !is_separator(s[pos]) && s[pos] != '/') ++pos;
  return std::string(s.substr(start, pos - start));
}

std::string strip_comment(std::string line) {
  char quote = 0;
  for (std::size_t i = 0; i < line.size(); ++i) {
    const char c = line[i];
    if (quote != 0) {
      if (c == quote) quote = 0;
    } else if (is_quote(c)) {
      quote = c;
    } else if (c == '-' && i + 1 < line.size() && line[i + 1] == '-' &&
               (i == 0 || is_separator(line[i - 1]) || line[i - 1] == '/')) {
      line.resize(i);
      break;
    }
  }
  return line;
}

void add_line(e300_lines& lines, std::string line) {
  if (line.size() > static_cast<std::size_t>(kE300LineWidth)) line.resize(kE300LineWidth);
  line = strip_comment(std::move(line));
  if (line.find_first_not_of(" \t\r\f\v") == std::string::npos) return;
  lines.push_back(std::move(line));
}

// Editors on Windows often start a text file with a UTF-8 byte-order mark;
// it would glue itself to the first keyword.
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

std::string upper(std::string_view s) {
  std::string u(s);
  for (char& c : u) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return u;
}

template <std::size_t N>
bool one_of(std::string_view word, const std::string_view (&set)[N]) {
  return std::find(std::begin(set), std::end(set), word) != std::end(set);
}

// Keywords that end whatever record is open before them, whatever follows
// them on their line.
constexpr std::string_view kSections[] = {"RUNSPEC",  "GRID",    "EDIT",     "PROPS", "REGIONS",
                                          "SOLUTION", "SUMMARY", "SCHEDULE", "END"};
// Keywords without records.
constexpr std::string_view kNoRecords[] = {"METRIC", "FIELD",  "LAB",    "PVT-M", "PVTM",
                                           "PVT",    "PRCORR", "NOECHO", "ECHO",  "NOSIM"};
// One record for each reservoir equation-of-state region.
constexpr std::string_view kPerEosRegion[] = {"EOS", "TCRIT",  "PCRIT",  "VCRIT",    "ZCRIT",
                                              "ACF", "MW",     "SSHIFT", "SSH",      "PARACHOR",
                                              "BIC", "OMEGAA", "OMEGAB", "VCRITVIS", "ZCRITVIS"};
// One record for each surface equation-of-state region.
constexpr std::string_view kPerSurfaceRegion[] = {"EOSS",   "TCRITS",  "PCRITS",  "VCRITS",
                                                  "ZCRITS", "ACFS",    "MWS",     "SSHIFTS",
                                                  "BICS",   "OMEGAAS", "OMEGABS", "PARACHOS"};
// One record (tables per equilibration region follow as further records).
constexpr std::string_view kOneRecord[] = {
    "NCOMPS",  "COMPS", "DIMENS", "TABDIMS", "EQLDIMS", "RTEMP",  "CNAMES",
    "INCLUDE", "ZI",    "NEI",    "ZMF",     "XMF",     "YMF",    "ZMFVD",
    "XMFVD",   "YMFVD", "COMPVD", "STCOND",  "TEMPI",   "TEMPVD", "LBCCOEF"};

bool known_keyword(const std::string& u) {
  return one_of(u, kSections) || one_of(u, kNoRecords) || one_of(u, kPerEosRegion) ||
         one_of(u, kPerSurfaceRegion) || one_of(u, kOneRecord) || u == "WELLSTRE" || u == "TITLE";
}

// The first token of a line, as written (quotes kept), and where it ends.
std::string_view raw_token(std::string_view line, std::size_t& end) {
  std::size_t p = 0;
  while (p < line.size() && is_blank(line[p])) ++p;
  end = p;
  while (end < line.size() && !is_separator(line[end]) && line[end] != '/') ++end;
  return line.substr(p, end - p);
}

// Whether a line can start a keyword: a bare word of up to 8 characters
// that begins with a letter. Numbers, quoted texts and slashes cannot.
bool can_start_keyword(std::string_view line) {
  std::size_t end = 0;
  const std::string_view t = raw_token(line, end);
  if (t.empty() || t.size() > 8 || !std::isalpha(static_cast<unsigned char>(t.front())))
    return false;
  for (char c : t)
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_' && c != '-' && c != '+')
      return false;
  return true;
}

// A line that ends an open record: a section keyword, or a keyword of the
// deck that stands alone on its line ("PRCORR /" is a record, "PRCORR" is not).
bool ends_open_record(std::string_view line) {
  if (!can_start_keyword(line)) return false;
  std::size_t end = 0;
  const std::string u = upper(raw_token(line, end));
  if (one_of(u, kSections)) return true;
  if (!known_keyword(u)) return false;
  return line.find_first_not_of(" \t\r\f\v", end) == std::string_view::npos;
}

// The lines of one file of a deck; an INCLUDE record is replaced by the
// lines of the file it names.
class DeckReader {
 public:
  DeckReader(std::filesystem::path folder, std::string& reason)
      : folder_(std::move(folder)), reason_(reason) {}

  // shown: how messages name the file (empty for the deck itself).
  bool read(const std::filesystem::path& path, const std::string& shown, e300_lines& out) {
    std::error_code ec;
    const std::filesystem::path key = std::filesystem::weakly_canonical(path, ec);
    const std::filesystem::path& id = ec ? path : key;
    if (!shown.empty()) {
      if (std::find(open_.begin(), open_.end(), id) != open_.end()) {
        reason_ = "The file " + shown + " that INCLUDE names includes itself.";
        return false;
      }
      if (static_cast<int>(open_.size()) > kE300MaxIncludeDepth) {
        reason_ = "The INCLUDE files nest more than " + std::to_string(kE300MaxIncludeDepth) +
                  " deep (at " + shown + ").";
        return false;
      }
    }
    // Files included again and again multiply the work with no nesting at
    // all: the whole of what is read is bounded.
    if (++files_ > kE300MaxDeckFiles) {
      reason_ = "The deck's INCLUDE records read more than " + std::to_string(kE300MaxDeckFiles) +
                " files (at " + shown + "); the import stops there.";
      return false;
    }
    // Only a plain file: a folder, a device or a pipe is not read.
    std::ifstream in;
    if (std::filesystem::is_regular_file(path, ec)) in.open(path, std::ios::binary);
    if (!in.is_open()) {
      reason_ = shown.empty() ? "The file cannot be opened."
                              : "The file " + shown + " that INCLUDE names cannot be opened.";
      return false;
    }
    e300_lines raw;
    std::string line;
    for (bool first = true; std::getline(in, line); first = false) {
      if (++lines_ > kE300MaxDeckLines) {
        reason_ = "The deck and its INCLUDE files hold more than " +
                  std::to_string(kE300MaxDeckLines) + " lines; the import stops there.";
        return false;
      }
      if (first && line.compare(0, kByteOrderMark.size(), kByteOrderMark) == 0)
        line.erase(0, kByteOrderMark.size());
      add_line(raw, std::move(line));
    }
    in.close();
    open_.push_back(id);
    for (std::size_t i = 0; i < raw.size(); ++i) {
      const std::string token = e300_first_token(raw[i]);
      if (token == "TITLE" && i + 1 < raw.size()) {
        // The title is free text, whatever word it starts with.
        out.push_back(raw[i]);
        out.push_back(raw[++i]);
        continue;
      }
      if (token != "INCLUDE") {
        out.push_back(raw[i]);
        continue;
      }
      const std::string name = i + 1 < raw.size() ? include_name(raw[++i]) : std::string();
      if (name.empty()) {
        reason_ = "An INCLUDE record" + (shown.empty() ? std::string() : " of " + shown) +
                  " names no file.";
        return false;
      }
      if (!read(folder_ / name, name, out)) return false;
    }
    open_.pop_back();
    return true;
  }

 private:
  // The file name of an INCLUDE record: quoted, or the first word without
  // the slash that ends the record.
  static std::string include_name(const std::string& line) {
    std::size_t p = 0;
    while (p < line.size() && is_blank(line[p])) ++p;
    if (p < line.size() && is_quote(line[p])) return e300_first_token(line);
    std::size_t end = p;
    while (end < line.size() && !is_blank(line[end])) ++end;
    std::string word = line.substr(p, end - p);
    while (!word.empty() && word.back() == '/') word.pop_back();
    return word;
  }

  std::filesystem::path folder_;
  std::string& reason_;
  std::vector<std::filesystem::path> open_;  // the files being read, the deck first
  int files_ = 0;                            // files read so far, repeats counted
  long long lines_ = 0;                      // their lines
};

// The integer at a 1-based position of a record, repeats counted; 0 when
// it is not given or not an integer.
long long integer_at(const e300_record& r, long long position) {
  long long p = 0;
  for (const e300_item& item : r.items) {
    p += item.repeat;
    if (p < position) continue;
    long long v = 0;
    if (item.null || parse_fortran_integer(item.text, v) != 0) return 0;
    return v;
  }
  return 0;
}

}  // namespace

e300_lines e300_working_copy(std::string_view text) {
  e300_lines lines;
  if (text.substr(0, kByteOrderMark.size()) == kByteOrderMark)
    text.remove_prefix(kByteOrderMark.size());
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    add_line(lines, std::string(text.substr(start, end - start)));
    start = end + 1;
  }
  return lines;
}

void e300_read_deck(const std::filesystem::path& path, e300_lines& lines, std::string& reason,
                    int& status) {
  lines.clear();
  DeckReader reader(path.parent_path(), reason);
  status = reader.read(path, std::string(), lines) ? 0 : -1;
  if (status != 0) lines.clear();
}

std::string e300_first_token(std::string_view line) {
  std::size_t p = 0;
  while (p < line.size() && is_blank(line[p])) ++p;
  return scan_word(line, p);
}

e300_record e300_read_record(const e300_lines& lines, std::size_t line) {
  e300_record rec;
  rec.line = line;
  for (std::size_t i = line; i < lines.size(); ++i) {
    const std::string& s = lines[i];
    if (ends_open_record(s)) {
      rec.next = i;
      return rec;
    }
    std::size_t pos = 0;
    for (;;) {
      while (pos < s.size() && is_separator(s[pos])) ++pos;
      if (pos >= s.size()) break;
      if (s[pos] == '/') {
        rec.closed = true;
        rec.next = i + 1;
        return rec;
      }
      e300_item item;
      const bool quoted = is_quote(s[pos]);
      std::string word = scan_word(s, pos);
      if (!quoted) {
        const std::size_t star = word.find('*');
        if (star != std::string::npos && star > 0 && word.find_first_not_of("0123456789") == star) {
          long long r = 0;
          for (std::size_t k = 0; k < star && r <= kMaxRepeat; ++k) r = r * 10 + (word[k] - '0');
          if (r <= 0 || r > kMaxRepeat) {
            rec.bad = true;
            r = 1;
          }
          item.repeat = r;
          word.erase(0, star + 1);
          if (word.empty()) {
            item.null = true;
          } else if (is_quote(word.front())) {
            word.erase(0, 1);
            if (!word.empty() && is_quote(word.back())) word.pop_back();
          }
        }
      }
      item.text = std::move(word);
      // Repeat counts that would overflow the count are a bad record.
      if (item.repeat > kMaxCount - rec.count) {
        rec.bad = true;
        item.repeat = 0;
      }
      rec.count += item.repeat;
      if (item.null) rec.nulls += item.repeat;
      rec.items.push_back(std::move(item));
    }
  }
  rec.next = lines.size();
  return rec;
}

e300_deck::e300_deck(const e300_lines& lines) {
  int surface_regions = 1;
  const std::size_t n = lines.size();
  std::size_t i = 0;
  while (i < n) {
    if (!can_start_keyword(lines[i])) {
      ++i;  // values before the first keyword belong to none
      continue;
    }
    e300_keyword kw;
    kw.name = e300_first_token(lines[i]);
    kw.line = i;
    std::size_t j = i + 1;
    const std::string u = upper(kw.name);
    auto take = [&]() {
      e300_record r = e300_read_record(lines, j);
      j = std::max(r.next, j + 1);
      return r;
    };
    if (u == "TITLE") {
      j = i + 2;  // the title is free text, whatever word it starts with
    } else if (u == "WELLSTRE") {
      // One stream a record, up to the empty record that ends the list.
      while (j < n && !ends_open_record(lines[j])) {
        e300_record r = take();
        if (r.count == 0 && r.closed) break;
        kw.records.push_back(std::move(r));
      }
    } else {
      int wanted = 0;
      if (one_of(u, kPerEosRegion))
        wanted = eos_regions_;
      else if (one_of(u, kPerSurfaceRegion))
        wanted = surface_regions;
      else if (one_of(u, kOneRecord))
        wanted = 1;
      for (int r = 0; r < wanted && j < n && !ends_open_record(lines[j]); ++r)
        kw.records.push_back(take());
      // Lines that cannot start a keyword stay with this one: further tables,
      // or values left after a closing slash.
      while (j < n && !can_start_keyword(lines[j])) kw.records.push_back(take());
    }
    if (u == "TABDIMS" && !kw.records.empty()) {
      const long long reservoir = integer_at(kw.records.front(), 9);
      const long long surface = integer_at(kw.records.front(), 10);
      if (reservoir >= 1 && reservoir <= kMaxRegions) eos_regions_ = static_cast<int>(reservoir);
      if (surface >= 1 && surface <= kMaxRegions) surface_regions = static_cast<int>(surface);
    }
    keywords_.push_back(std::move(kw));
    i = j;
  }
}

const e300_keyword* e300_find_keyword(const e300_deck& deck,
                                      std::initializer_list<std::string_view> variants,
                                      int& matched, int& times) {
  matched = -1;
  times = 0;
  const e300_keyword* last = nullptr;
  for (const e300_keyword& kw : deck.keywords()) {
    int k = 0;
    for (std::string_view v : variants) {
      if (kw.name == v) {
        last = &kw;
        matched = k;
        ++times;
        break;
      }
      ++k;
    }
  }
  return last;
}

const e300_keyword* e300_find_keyword(const e300_deck& deck,
                                      std::initializer_list<std::string_view> variants) {
  int matched = -1, times = 0;
  return e300_find_keyword(deck, variants, matched, times);
}

const e300_keyword* e300_find_first_keyword(const e300_deck& deck,
                                            std::initializer_list<std::string_view> variants,
                                            int& matched) {
  matched = -1;
  for (const e300_keyword& kw : deck.keywords()) {
    int k = 0;
    for (std::string_view v : variants) {
      if (kw.name == v) {
        matched = k;
        return &kw;
      }
      ++k;
    }
  }
  return nullptr;
}

}  // namespace varnok
