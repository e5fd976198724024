#include "project/e300_deck.h"

#include <algorithm>
#include <cctype>
#include <memory>
#include <new>
#include <optional>
#include <stdexcept>
#include <utility>

#include "core/free_format.h"
#include "project/e300_deck_files.h"

namespace varnok {

namespace e300_deck_lines {
namespace {

// Memory running out while a deck is read refuses the deck, not the program.
constexpr const char* kDeckTooLarge =
    "The deck is too large for the memory at hand; the import stops there.";

constexpr long long kMaxRepeat = 1000000000000000LL;
constexpr long long kMaxCount = 1000000000000000000LL;  // values of one record
constexpr int kMaxRegions = 100;               // equation-of-state regions TABDIMS may give
constexpr long long kMaxComponents = 1000000;  // a count beyond is no count

// A working copy read from disk holds only what the import reads; where
// keywords were dropped it holds one line starting kDropped, so that the
// copy is read as the deck was, and a notice of the reader is a line
// starting kNotice. The fluid keywords that stand after an END the copy
// ends at are one line starting kUnread, their names between blanks.
constexpr char kDropped = '\x01';
constexpr char kNotice = '\x02';
constexpr char kUnread = '\x03';

bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v'; }
bool is_separator(char c) { return is_blank(c) || c == ','; }
bool is_quote(char c) { return c == '\'' || c == '"'; }
bool is_mark(std::string_view s) {
  return !s.empty() && (s[0] == kDropped || s[0] == kNotice || s[0] == kUnread);
}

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

std::string upper(std::string_view s) {
  std::string u(s);
  for (char& c : u) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return u;
}

bool same_word(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (std::toupper(static_cast<unsigned char>(a[i])) !=
        std::toupper(static_cast<unsigned char>(b[i])))
      return false;
  return true;
}

template <std::size_t N>
bool one_of(std::string_view word, const std::string_view (&set)[N]) {
  return std::find(std::begin(set), std::end(set), word) != std::end(set);
}

// Sections, numbered from 1 in this order; 0 before any section keyword.
constexpr std::string_view kSections[] = {"RUNSPEC", "GRID",     "EDIT",    "PROPS",
                                          "REGIONS", "SOLUTION", "SUMMARY", "SCHEDULE"};
enum : unsigned {
  in_runspec = 1u << 1,
  in_grid = 1u << 2,
  in_edit = 1u << 3,
  in_props = 1u << 4,
  in_regions = 1u << 5,
  in_solution = 1u << 6,
  in_summary = 1u << 7,
  in_schedule = 1u << 8,
};
// Sections the fluid is never read from: an included file missing there
// loses nothing of it.
constexpr unsigned kNoFluid = in_grid | in_edit | in_regions | in_summary | in_schedule;

int section_of(const std::string& u) {
  for (std::size_t k = 0; k < std::size(kSections); ++k)
    if (kSections[k] == u) return static_cast<int>(k) + 1;
  return 0;
}

}  // namespace

bool copy_line(std::string& line) {
  if (is_mark(line)) line[0] = ' ';  // a file's own text never reads as a mark
  line = strip_comment(std::move(line));
  return line.find_first_not_of(" \t\r\f\v") != std::string::npos;
}

std::string_view section_name(int section) {
  return section >= 1 && section <= static_cast<int>(std::size(kSections)) ? kSections[section - 1]
                                                                           : std::string_view();
}

bool holds_no_fluid(int section) {
  return section >= 1 && section <= static_cast<int>(std::size(kSections)) &&
         (kNoFluid & (1u << section)) != 0;
}

namespace {

// The keywords the import reads and the sections where each counts.
struct kept_keyword {
  std::string_view name;
  unsigned sections;
  bool records = true;  // false: only whether it is given is read
};
constexpr kept_keyword kKept[] = {
    {"METRIC", in_runspec},
    {"LAB", in_runspec},
    {"FIELD", in_runspec},
    {"PVT-M", in_runspec},
    {"PVTM", in_runspec},
    {"PVT", in_runspec},
    {"DIMENS", in_runspec},
    {"TABDIMS", in_runspec},
    {"COMPS", in_runspec},
    {"NCOMPS", in_runspec | in_props},
    {"EOS", in_props},
    {"PRCORR", in_props},
    {"CNAMES", in_props},
    {"TCRIT", in_props},
    {"PCRIT", in_props},
    {"ACF", in_props},
    {"MW", in_props},
    {"VCRIT", in_props},
    {"ZCRIT", in_props},
    {"SSHIFT", in_props},
    {"SSH", in_props},
    {"PARACHOR", in_props},
    {"BIC", in_props},
    {"OMEGAA", in_props},
    {"OMEGAB", in_props},
    {"LBCCOEF", in_props},
    {"RTEMP", in_props | in_solution},
    // Depth tables and single compositions: either section, as decks write them.
    {"ZMFVD", in_props | in_solution},
    {"XMFVD", in_props | in_solution},
    {"YMFVD", in_props | in_solution},
    {"COMPVD", in_props | in_solution},
    {"ZI", in_props | in_solution},
    {"NEI", in_props | in_solution},
    // Compositions cell by cell: the initial state.
    {"ZMF", in_solution},
    {"XMF", in_solution},
    {"YMF", in_solution},
    {"TEMPI", in_solution},
    {"WELLSTRE", in_schedule},
    {"INCLUDE", ~0u},
};

const kept_keyword* kept_entry(const std::string& u, int section) {
  for (const kept_keyword& k : kKept)
    if (k.name == u) return section == 0 || (k.sections & (1u << section)) != 0 ? &k : nullptr;
  return nullptr;
}

// Keywords without records that end whatever record is open before them.
constexpr std::string_view kNoRecords[] = {"METRIC", "FIELD",  "LAB",     "PVT-M",   "PVTM",
                                           "PVT",    "PRCORR", "NOECHO",  "ECHO",    "NOSIM",
                                           "END",    "SKIP",   "SKIP100", "SKIP300", "ENDSKIP"};
// Flags: keywords without records that names in a record may spell too.
constexpr std::string_view kFlags[] = {
    "OIL",     "WATER",    "GAS",      "DISGAS",   "VAPOIL",   "BRINE",   "SOLVENT",
    "POLYMER", "THERMAL",  "UNIFIN",   "UNIFOUT",  "FMTIN",    "FMTOUT",  "MULTIN",
    "MULTOUT", "MULTOUTS", "NOINSPEC", "NORSSPEC", "ISGAS",    "IMPES",   "FULLIMP",
    "AIM",     "CO2SOL",   "NONNC",    "NEWTRAN",  "OLDTRAN",  "RADIAL",  "CART",
    "MONITOR", "NOMONITO", "RUNSUM",   "SEPARATE", "EXCEL",    "RPTONLY", "ALL",
    "NOWARN",  "WARN",     "NOHYST",   "MSUMLINS", "MSUMNEWT", "PERFORMA"};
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
// Report requests: one record of output names, some of which are keywords.
constexpr std::string_view kReports[] = {"RPTRST",  "RPTSOL",  "RPTSCHED", "RPTPROPS", "RPTRUNSP",
                                         "RPTGRID", "RPTREGS", "RPTSMRY",  "RPTPRINT", "RPTEDIT"};
// Keywords that are names of report requests as well: one of them alone on
// its line ends an open record only where values follow it.
constexpr std::string_view kReportNames[] = {"ZMF", "XMF", "YMF"};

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
  if (is_mark(line)) return true;
  std::size_t end = 0;
  const std::string_view t = raw_token(line, end);
  if (t.empty() || t.size() > 8 || !std::isalpha(static_cast<unsigned char>(t.front())))
    return false;
  for (char c : t)
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_' && c != '-' && c != '+')
      return false;
  return true;
}

// A line of values: it starts with a number.
bool holds_values(std::string_view line) {
  const std::size_t p = line.find_first_not_of(" \t\r\f\v");
  if (p == std::string_view::npos) return false;
  const char c = line[p];
  return std::isdigit(static_cast<unsigned char>(c)) || c == '.' || c == '-' || c == '+';
}

class copy_source : public line_source {
 public:
  copy_source(const e300_lines& lines, std::size_t at) : lines_(lines), at_(at) {}
  const std::string* peek(std::size_t k) override {
    return at_ + k < lines_.size() ? &lines_[at_ + k] : nullptr;
  }
  void advance() override { ++at_; }
  std::size_t index() const override { return at_; }
  std::string where() override {
    const bool numbered = lines_.numbers.size() == lines_.size() && at_ < lines_.size();
    return "line " +
           std::to_string(numbered ? lines_.numbers[at_] : static_cast<long long>(at_) + 1);
  }

 private:
  const e300_lines& lines_;
  std::size_t at_;
};

// A line that ends an open record: a section keyword, END, a mark, or a
// keyword of the deck that stands alone on its line ("PRCORR /" is a
// record, "PRCORR" is not); a name that report requests hold as well only
// where values follow it, and in a report request's list (report) any
// keyword only so.
bool ends_open_record(line_source& src, bool report = false) {
  const std::string* line = src.peek(0);
  if (line == nullptr) return false;
  if (is_mark(*line)) return true;
  if (!can_start_keyword(*line)) return false;
  std::size_t end = 0;
  const std::string u = upper(raw_token(*line, end));
  if (one_of(u, kSections) || u == "END") return true;
  const bool alone = line->find_first_not_of(" \t\r\f\v", end) == std::string::npos;
  if (report || one_of(u, kReportNames)) {
    const std::string* next = alone ? src.peek(1) : nullptr;
    return next != nullptr && holds_values(*next);
  }
  return alone && known_keyword(u);
}

// The items of one line into rec (their count only, where keep is false);
// true when the record's "/" is on it.
bool scan_items(const std::string& s, e300_record& rec, bool keep, long long& values) {
  std::size_t pos = 0;
  for (;; ++values) {
    while (pos < s.size() && is_separator(s[pos])) ++pos;
    if (pos >= s.size()) return false;
    if (s[pos] == '/') return true;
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
    if (keep) rec.items.push_back(std::move(item));
  }
}

// What a reader keeps of a deck, and its bounds.
struct keeper {
  e300_lines* copy = nullptr;  // the working copy being built, if any
  bool items = true;           // whether the items of kept records are held
  long long values = 0;
  long long bytes = 0;
  bool last_dropped = false;

  void count_values(long long n, const std::string& keyword) {
    values += n;
    if (values > kE300MaxDeckValues)
      throw deck_refused{"The deck's fluid keywords hold more than " +
                         std::to_string(kE300MaxDeckValues) + " values (at " + keyword +
                         "); the import stops there."};
  }
  void keep(const std::string& line, const std::string& keyword) {
    last_dropped = false;
    if (copy == nullptr) return;
    bytes += static_cast<long long>(line.size() + sizeof(std::string));
    if (bytes > kE300MaxDeckBytes)
      throw deck_refused{"The deck's fluid keywords hold more than " +
                         std::to_string(kE300MaxDeckBytes) + " bytes (at " + keyword +
                         "); the import stops there."};
    copy->push_back(line);
  }
  // Keywords dropped in a row leave one mark.
  void drop() {
    if (last_dropped || copy == nullptr) return;
    keep(std::string(1, kDropped), "a dropped keyword");
    last_dropped = true;
  }
};

// Reads the record that starts at the current line, to its "/" or to a line
// that ends an open record. kept: its lines are kept and counted, and its
// items held where kept->items says so. report: the list of a report request.
e300_record take_record(line_source& src, keeper* kept, const std::string& keyword,
                        bool report = false) {
  e300_record rec;
  rec.line = src.index();
  while (const std::string* s = src.peek(0)) {
    if (ends_open_record(src, report)) break;
    long long values = 0;
    const bool closed = scan_items(*s, rec, kept != nullptr && kept->items, values);
    if (kept != nullptr) {
      kept->count_values(values, keyword);
      kept->keep(*s, keyword);
    }
    src.advance();
    if (closed) {
      rec.closed = true;
      break;
    }
  }
  rec.next = src.index();
  return rec;
}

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

// The file name of an INCLUDE record: quoted, or the first word without
// the slash that ends the record.
std::string include_name(const std::string& line) {
  std::size_t p = 0;
  while (p < line.size() && is_blank(line[p])) ++p;
  if (p < line.size() && is_quote(line[p])) return e300_first_token(line);
  std::size_t end = p;
  while (end < line.size() && !is_blank(line[end])) ++end;
  std::string word = line.substr(p, end - p);
  while (!word.empty() && word.back() == '/') word.pop_back();
  return word;
}

std::string plural(long long n, const char* one, const char* many) {
  return std::to_string(n) + " " + (n == 1 ? one : many);
}

// What the import cannot do without: a unit set, a component count, the
// critical temperatures and pressures and the molar masses.
constexpr std::string_view kUnitKeywords[] = {"METRIC", "LAB", "FIELD", "PVT-M", "PVTM", "PVT"};
constexpr std::string_view kCountKeywords[] = {"NCOMPS", "COMPS"};
constexpr std::string_view kRequired[] = {"unit set", "component count", "TCRIT", "PCRIT", "MW"};

// The lines of a source as they stand, its INCLUDE records not followed.
class no_includes : public line_source {
 public:
  explicit no_includes(line_source& src) : src_(src) {}
  const std::string* peek(std::size_t k) override { return src_.peek(k); }
  void advance() override { src_.advance(); }
  std::size_t index() const override { return src_.index(); }
  std::string where() override { return src_.where(); }

 private:
  line_source& src_;
};

// The walk over a deck: its keywords where a keyword can stand, each with
// its records, the kept ones into keywords (or their lines into the copy).
struct deck_walk {
  deck_walk(line_source& source, keeper keep, std::vector<e300_keyword>* into)
      : src(source), kept(keep), keywords(into) {}

  line_source& src;
  keeper kept;
  std::vector<e300_keyword>* keywords = nullptr;
  std::vector<std::string> notices;
  std::vector<std::string> unread;  // fluid keywords after an END that cut a record
  int eos_regions = 1;

  void run() {
    int surface_regions = 1;
    int section = 0;
    while (const std::string* l = src.peek(0)) {
      if (is_mark(*l)) {
        if ((*l)[0] == kNotice) note(l->substr(1));
        if ((*l)[0] == kUnread) unread = split_names(l->substr(1));
        open_record_.clear();
        open_other_.clear();
        loose_.reset();
        src.advance();
        continue;
      }
      if (!can_start_keyword(*l)) {
        loose_ = loose_line{src.where(), *l};
        src.advance();  // values before the first keyword belong to none
        continue;
      }
      const std::string name = e300_first_token(*l);
      const std::string u = upper(name);
      const std::optional<loose_line> above = std::exchange(loose_, std::nullopt);
      if (u == "END") {
        // The rest is not read: a record of the fluid left open loses its values.
        if (!open_record_.empty())
          throw deck_refused{"END at " + src.where() + " ends the file inside the record of " +
                             open_record_ + "."};
        if (!open_other_.empty()) ended_inside(open_other_);
        return;
      }
      if (u == "SKIP" || u == "SKIP100" || u == "SKIP300") {
        const std::string at = src.where();
        src.advance();
        bool ended = false;
        while (const std::string* s = src.peek(0)) {
          ended = !is_mark(*s) && same_word(e300_first_token(*s), "ENDSKIP");
          src.advance();
          if (ended) break;
        }
        if (!ended) skipped_to_the_end(u, at);
        kept.drop();
        continue;
      }
      open_record_.clear();
      open_other_.clear();
      const std::string line = *l;
      if (const int s = section_of(u); s != 0) {
        section = s;
        begin(name, line);
        src.advance();
        continue;
      }
      const bool expand = u == "INCLUDE" && src.expands();
      const kept_keyword* entry = expand ? nullptr : kept_entry(u, section);
      const std::string at = entry == nullptr && !expand ? src.where() : std::string();
      if (u == "WELLSTRE" && above) note_stream_above(*above);
      if (entry != nullptr) {
        begin(name, line);
        given(u);
      } else {
        kept.drop();
      }
      src.advance();
      if (u == "TITLE") {
        if (src.peek(0) != nullptr) src.advance();  // free text, whatever word it starts with
        continue;
      }
      if (expand) {
        std::string file;
        if (const std::string* s = src.peek(0)) {
          file = include_name(*s);
          take_record(src, nullptr, name);
        }
        const std::string notice = src.include(file, section);
        if (!notice.empty()) {
          note(notice);
          kept.keep(std::string(1, kNotice) + notice, name);
        }
        kept.drop();
        continue;
      }
      keeper* keep = entry != nullptr && entry->records ? &kept : nullptr;
      // A working copy needs no items but those of the region and component counts.
      kept.items = keywords != nullptr || u == "TABDIMS" || one_of(u, kCountKeywords);
      const bool report = one_of(u, kReports);
      std::vector<e300_record> records;
      long long taken = 0;
      bool last_closed = true;
      bool last_lines = false;  // the last record holds values
      auto take = [&]() {
        e300_record r = take_record(src, keep, name, report);
        ++taken;
        last_closed = r.closed;
        last_lines = r.count > 0;
        if (keep != nullptr) records.push_back(std::move(r));
      };
      int wanted = 1;
      if (u == "WELLSTRE") {
        // One stream a record, up to the empty record that ends the list.
        while (src.peek(0) != nullptr && !ends_open_record(src)) {
          const e300_record r = take_record(src, keep, name);
          last_closed = r.closed;
          last_lines = r.count > 0;
          if (r.count == 0 && r.closed) break;
          if (keep != nullptr) records.push_back(r);
        }
        wanted = 0;
      } else {
        // A report request, or a keyword not known here: one record to its "/".
        if (one_of(u, kPerEosRegion))
          wanted = eos_regions;
        else if (one_of(u, kPerSurfaceRegion))
          wanted = surface_regions;
        else if (one_of(u, kNoRecords) || one_of(u, kFlags))
          wanted = 0;
        for (int r = 0; r < wanted && src.peek(0) != nullptr && !ends_open_record(src, report); ++r)
          take();
        // Lines that cannot start a keyword stay with this one: further tables,
        // or values left after a closing slash.
        while (src.peek(0) != nullptr && !can_start_keyword(*src.peek(0))) take();
      }
      if (entry != nullptr && !entry->records) kept.drop();
      // A word that is no keyword known here and takes nothing after it.
      if (entry == nullptr && !expand && taken == 0) loose_ = loose_line{at, line};
      const bool open = !last_closed || (taken == 0 && wanted > 0);
      if (keep != nullptr && open) open_record_ = name;
      if (keep == nullptr && !last_closed && last_lines) open_other_ = name;
      if (keep != nullptr && !open && eos_regions > 1 && one_of(u, kPerEosRegion))
        check_region_tables(name, u, records);
      if (u == "TABDIMS" && !records.empty()) {
        const long long reservoir = integer_at(records.front(), 9);
        const long long surface = integer_at(records.front(), 10);
        if (reservoir >= 1 && reservoir <= kMaxRegions) eos_regions = static_cast<int>(reservoir);
        if (surface >= 1 && surface <= kMaxRegions) surface_regions = static_cast<int>(surface);
      }
      if (one_of(u, kCountKeywords) && !records.empty())
        components_ = integer_at(records.front(), 1);
      if (entry != nullptr && keywords != nullptr) keywords->back().records = std::move(records);
    }
  }

 private:
  void begin(const std::string& name, const std::string& line) {
    if (keywords != nullptr) keywords->push_back(e300_keyword{name, src.index(), {}});
    kept.keep(line, name);
  }
  void note(std::string text) {
    if (std::find(notices.begin(), notices.end(), text) == notices.end())
      notices.push_back(std::move(text));
  }
  void given(const std::string& u) { required_ |= required_bits(u); }
  // A SKIP at `at` that no ENDSKIP closes: the rest of the deck is not read.
  // Where that leaves a record of the fluid open or the fluid without what
  // it needs, the deck is refused naming the SKIP, not what seems missing.
  void skipped_to_the_end(const std::string& skip, const std::string& at) {
    const std::string cut =
        skip + " at " + at + " has no ENDSKIP: the rest of the file is not read.";
    if (!open_record_.empty())
      throw deck_refused{cut + " The record of " + open_record_ +
                         " before it is not closed by a /."};
    std::vector<std::string_view> missing;
    for (std::size_t k = 0; k < std::size(kRequired); ++k)
      if ((required_ & (1u << k)) == 0) missing.push_back(kRequired[k]);
    if (!missing.empty())
      throw deck_refused{cut + " Before it the file gives no " + listed(missing) + "."};
    note(cut);
    kept.keep(std::string(1, kNotice) + cut, skip);
  }
  // Records are a region's each in turn: with fewer tables than regions,
  // which region a table is for cannot be told.
  void check_region_tables(const std::string& name, const std::string& u,
                           const std::vector<e300_record>& records) {
    long long tables = static_cast<long long>(records.size());
    // Interaction coefficients a row a record (row 2 holding one value).
    if (u == "BIC" && components_ >= 3 && components_ <= kMaxComponents && !records.empty() &&
        records.front().count <= 1)
      tables = (tables + components_ - 2) / (components_ - 1);
    if (tables >= eos_regions) return;
    throw deck_refused{name + " gives " + plural(tables, "table", "tables") + " for the " +
                       std::to_string(eos_regions) +
                       " equation-of-state regions of TABDIMS (one each); which region " +
                       (tables == 1 ? "it belongs" : "each belongs") + " to cannot be told."};
  }

  // An END inside the open record of a keyword that is not kept: the rest
  // of the file is not read. Where fluid keywords stand in that rest, the
  // user is told so, and the deck is refused where it leaves the fluid
  // without what it needs that only the rest gives.
  void ended_inside(const std::string& keyword) {
    const std::string cut = "END at " + src.where() + " ends the file inside the record of " +
                            keyword + "; the rest is not read.";
    src.advance();
    const std::vector<std::string> rest = fluid_keywords_in_rest();
    if (rest.empty()) return;
    unsigned rest_gives = 0;
    for (const std::string& u : rest) rest_gives |= required_bits(u);
    std::vector<std::string_view> missing;
    for (std::size_t k = 0; k < std::size(kRequired); ++k)
      if ((required_ & (1u << k)) == 0 && (rest_gives & (1u << k)) != 0)
        missing.push_back(kRequired[k]);
    if (!missing.empty())
      throw deck_refused{cut + " Before it the file gives no " + listed(missing) + "."};
    note(cut);
    kept.keep(std::string(1, kNotice) + cut, "END");
    unread = rest;
    std::string names(1, kUnread);
    for (const std::string& u : rest) names += " " + u;
    kept.keep(names, "END");
  }
  // The keywords the import reads that the rest of the deck holds where
  // they count, by a walk of its own that includes no file and keeps no
  // line; a rest that cannot be walked tells nothing.
  std::vector<std::string> fluid_keywords_in_rest() {
    no_includes rest_src(src);
    std::vector<e300_keyword> found;
    try {
      deck_walk rest(rest_src, keeper{}, &found);
      rest.run();
    } catch (const deck_refused&) {
    }
    std::vector<std::string> names;
    for (const e300_keyword& kw : found) {
      const std::string u = upper(kw.name);
      if (section_of(u) != 0 || u == "INCLUDE") continue;
      if (std::find(names.begin(), names.end(), u) == names.end()) names.push_back(u);
    }
    return names;
  }
  static unsigned required_bits(const std::string& u) {
    unsigned bits = 0;
    if (one_of(u, kUnitKeywords)) bits |= 1u << 0;
    if (one_of(u, kCountKeywords)) bits |= 1u << 1;
    for (std::size_t k = 2; k < std::size(kRequired); ++k)
      if (u == kRequired[k]) bits |= 1u << k;
    return bits;
  }
  static std::string listed(const std::vector<std::string_view>& names) {
    std::string list;
    for (std::size_t k = 0; k < names.size(); ++k)
      list += std::string(k == 0                  ? ""
                          : k + 1 == names.size() ? " or "
                                                  : ", ") +
              std::string(names[k]);
    return list;
  }
  static std::vector<std::string> split_names(const std::string& text) {
    std::vector<std::string> names;
    std::size_t p = 0;
    while (p < text.size()) {
      while (p < text.size() && text[p] == ' ') ++p;
      const std::size_t end = std::min(text.find(' ', p), text.size());
      if (end > p) names.push_back(text.substr(p, end - p));
      p = end;
    }
    return names;
  }

  // The line before the current keyword when no keyword read it.
  struct loose_line {
    std::string where, text;
  };
  std::optional<loose_line> loose_;

  // A stream of WELLSTRE moved above its keyword is read by no keyword:
  // a line with its name first (a name of up to 8 letters and digits reads
  // as a keyword not known here) and the stream's values, or its name alone
  // with the values left below the keyword, where the name should stand.
  void note_stream_above(const loose_line& above) {
    if (holds_values(above.text)) return;
    std::size_t end = 0;
    raw_token(above.text, end);
    const bool values_on_its_line = above.text.find('/', end) != std::string::npos;
    const std::string* first_row = src.peek(1);
    if (!values_on_its_line && !(first_row != nullptr && holds_values(*first_row))) return;
    const std::string text = std::string(values_on_its_line ? "The stream " : "The stream name ") +
                             e300_first_token(above.text) + " at " + above.where +
                             " stands above its keyword WELLSTRE and is not read.";
    note(text);
    kept.keep(std::string(1, kNotice) + text, "WELLSTRE");
  }

  std::string open_record_;   // the kept keyword whose record is left open
  std::string open_other_;    // a keyword not kept whose record is left open
  unsigned required_ = 0;     // of kRequired, those given
  long long components_ = 0;  // NCOMPS or COMPS, 0 before either
};

}  // namespace
}  // namespace e300_deck_lines

using namespace e300_deck_lines;

e300_lines e300_working_copy(std::string_view text) {
  e300_lines lines;
  if (text.substr(0, kByteOrderMark.size()) == kByteOrderMark)
    text.remove_prefix(kByteOrderMark.size());
  std::size_t start = 0;
  long long number = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    std::string line(text.substr(start, end - start));
    ++number;
    if (copy_line(line)) {
      lines.push_back(std::move(line));
      lines.numbers.push_back(number);
    }
    start = end + 1;
  }
  return lines;
}

void e300_read_deck(const std::filesystem::path& path, e300_lines& lines, std::string& reason,
                    int& status) {
  lines.clear();
  status = -1;
  try {
    const std::unique_ptr<line_source> src = open_deck_file(path);
    deck_walk walk(*src, keeper{&lines}, nullptr);
    walk.run();
    status = 0;
  } catch (const deck_refused& e) {
    reason = e.reason;
  } catch (const std::bad_alloc&) {
    reason = kDeckTooLarge;
  } catch (const std::length_error&) {
    reason = kDeckTooLarge;
  }
  if (status != 0) lines = e300_lines();
}

std::string e300_first_token(std::string_view line) {
  std::size_t p = 0;
  while (p < line.size() && is_blank(line[p])) ++p;
  return scan_word(line, p);
}

e300_record e300_read_record(const e300_lines& lines, std::size_t line) {
  copy_source src(lines, line);
  keeper all;
  e300_record rec = take_record(src, &all, std::string());
  return rec;
}

e300_deck::e300_deck(const e300_lines& lines) {
  try {
    copy_source src(lines, 0);
    deck_walk walk(src, keeper{}, &keywords_);
    walk.run();
    eos_regions_ = walk.eos_regions;
    notices_ = std::move(walk.notices);
    unread_ = std::move(walk.unread);
  } catch (const deck_refused& e) {
    reason_ = e.reason;
  } catch (const std::bad_alloc&) {
    reason_ = kDeckTooLarge;
  } catch (const std::length_error&) {
    reason_ = kDeckTooLarge;
  }
  if (!reason_.empty()) {
    std::vector<e300_keyword>().swap(keywords_);
    unread_.clear();
    eos_regions_ = 1;
  }
}

namespace {

bool is_variant(const e300_keyword& kw, std::initializer_list<std::string_view> variants, int& k) {
  k = 0;
  for (std::string_view v : variants) {
    if (same_word(kw.name, v)) return true;
    ++k;
  }
  return false;
}

}  // namespace

const e300_keyword* e300_find_keyword(const e300_deck& deck,
                                      std::initializer_list<std::string_view> variants,
                                      int& matched, int& times) {
  matched = -1;
  times = 0;
  const e300_keyword* last = nullptr;
  for (const e300_keyword& kw : deck.keywords()) {
    int k = 0;
    if (is_variant(kw, variants, k)) {
      last = &kw;
      matched = k;
      ++times;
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
    if (is_variant(kw, variants, k)) {
      matched = k;
      return &kw;
    }
  }
  return nullptr;
}

}  // namespace varnok
