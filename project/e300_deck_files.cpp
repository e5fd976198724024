#include "project/e300_deck_files.h"

#include <algorithm>
#include <deque>
#include <fstream>
#include <vector>

#include "project/e300_deck.h"

namespace varnok::e300_deck_lines {

namespace {

// The lines of a deck on disk, the files its INCLUDE records name read in
// their place as the walk comes to them; no file is held whole.
class file_source : public line_source {
 public:
  explicit file_source(std::filesystem::path folder) : folder_(std::move(folder)) {}

  // Opens the deck itself (shown empty) or an included file.
  std::string open(const std::filesystem::path& path, const std::string& shown, int section) {
    std::error_code ec;
    const std::filesystem::path key = std::filesystem::weakly_canonical(path, ec);
    const std::filesystem::path id = ec ? path : key;
    if (!shown.empty()) {
      for (const auto& f : files_)
        if (f->id == id)
          throw deck_refused{"The file " + shown + " that INCLUDE names includes itself."};
      if (static_cast<int>(files_.size()) > kE300MaxIncludeDepth)
        throw deck_refused{"The INCLUDE files nest more than " +
                           std::to_string(kE300MaxIncludeDepth) + " deep (at " + shown + ")."};
    }
    // Files included again and again multiply the work with no nesting at
    // all: the whole of what is read is bounded.
    if (++opened_ > kE300MaxDeckFiles)
      throw deck_refused{"The deck's INCLUDE records read more than " +
                         std::to_string(kE300MaxDeckFiles) + " files (at " + shown +
                         "); the import stops there."};
    // Only a plain file: a folder, a device or a pipe is not read.
    auto f = std::make_unique<file>();
    if (std::filesystem::is_regular_file(path, ec)) f->in.open(path, std::ios::binary);
    if (!f->in.is_open()) {
      if (shown.empty()) throw deck_refused{"The file cannot be opened."};
      if (holds_no_fluid(section))
        return "The file " + shown + " that INCLUDE names in the " +
               std::string(section_name(section)) + " section cannot be opened; it is not read.";
      throw deck_refused{"The file " + shown + " that INCLUDE names cannot be opened."};
    }
    f->id = id;
    f->shown = static_cast<int>(shown_.size());
    shown_.push_back(shown);
    // Lines already looked at come after the included file.
    if (!files_.empty()) {
      file& parent = *files_.back();
      parent.back.insert(parent.back.begin(), ahead_.begin(), ahead_.end());
      parent.back_at.insert(parent.back_at.begin(), ahead_at_.begin(), ahead_at_.end());
    }
    ahead_.clear();
    ahead_at_.clear();
    files_.push_back(std::move(f));
    return {};
  }

  const std::string* peek(std::size_t k) override {
    while (ahead_.size() <= k) {
      std::string line;
      line_at at;
      if (!next_line(line, at)) return nullptr;
      ahead_.push_back(std::move(line));
      ahead_at_.push_back(at);
    }
    return &ahead_[k];
  }
  void advance() override {
    if (!ahead_.empty() || peek(0) != nullptr) {
      ahead_.pop_front();
      ahead_at_.pop_front();
    }
  }
  bool expands() const override { return true; }
  std::string include(const std::string& name, int section) override {
    if (name.empty()) {
      const std::string of = files_.empty() ? std::string() : shown_[files_.back()->shown];
      throw deck_refused{"An INCLUDE record" + (of.empty() ? std::string() : " of " + of) +
                         " names no file."};
    }
    // Decks written on Windows separate folders by backslashes.
    std::string relative = name;
    std::replace(relative.begin(), relative.end(), '\\', '/');
    return open(folder_ / relative, name, section);
  }
  std::string where() override {
    if (peek(0) == nullptr) return "the end of the file";
    const line_at& at = ahead_at_.front();
    const std::string& file = shown_[at.file];
    return "line " + std::to_string(at.number) + (file.empty() ? std::string() : " of " + file);
  }

 private:
  // Where a line stands: its number in its file and the file.
  struct line_at {
    long long number = 0;
    int file = 0;  // into shown_
  };
  struct file {
    std::ifstream in;
    std::filesystem::path id;
    int shown = 0;                 // its name as INCLUDE gives it, into shown_
    std::deque<std::string> back;  // lines read ahead before a file was included
    std::deque<line_at> back_at;
    long long number = 0;  // lines read of it
    bool first = true;
  };

  bool next_line(std::string& line, line_at& at) {
    while (!files_.empty()) {
      file& f = *files_.back();
      if (!f.back.empty()) {
        line = std::move(f.back.front());
        at = f.back_at.front();
        f.back.pop_front();
        f.back_at.pop_front();
        return true;
      }
      while (read_line(f, line)) {
        if (++lines_ > kE300MaxDeckLines)
          throw deck_refused{"The deck and its INCLUDE files hold more than " +
                             std::to_string(kE300MaxDeckLines) + " lines; the import stops there."};
        if (f.first && line.compare(0, kByteOrderMark.size(), kByteOrderMark) == 0)
          line.erase(0, kByteOrderMark.size());
        f.first = false;
        at = line_at{f.number, f.shown};
        if (copy_line(line)) return true;
      }
      files_.pop_back();
    }
    return false;
  }

  // The next line of a file, whole, however long, up to kE300MaxDeckBytes:
  // a longer one is no line of a deck, and holding it would take the memory
  // the bounds keep. false at the end of the file.
  bool read_line(file& f, std::string& line) {
    line.clear();
    for (;;) {
      f.in.getline(chunk_, sizeof chunk_);
      const std::streamsize got = f.in.gcount();
      const bool end = f.in.eof();
      const bool full = !end && f.in.fail();        // the chunk is full: the line goes on
      if (!end && !full && got == 0) return false;  // a read error ends the file
      // gcount counts the line end, which is not stored.
      line.append(chunk_, static_cast<std::size_t>(end || full ? got : got - 1));
      if (static_cast<long long>(line.size()) > kE300MaxDeckBytes) {
        const std::string& name = shown_[f.shown];
        throw deck_refused{"Line " + std::to_string(f.number + 1) + " of " +
                           (name.empty() ? std::string("the deck") : name) + " is longer than " +
                           std::to_string(kE300MaxDeckBytes) + " bytes; the import stops there."};
      }
      if (full) {
        f.in.clear();
        continue;
      }
      if (end && line.empty()) return false;
      ++f.number;
      return true;
    }
  }

  std::filesystem::path folder_;
  std::vector<std::unique_ptr<file>> files_;  // the files being read, the deck first
  std::vector<std::string> shown_;            // names of the files opened, the deck's empty
  std::deque<std::string> ahead_;
  std::deque<line_at> ahead_at_;
  int opened_ = 0;       // files opened so far, repeats counted
  long long lines_ = 0;  // their lines
  char chunk_[65536];
};

}  // namespace

std::unique_ptr<line_source> open_deck_file(const std::filesystem::path& path) {
  auto src = std::make_unique<file_source>(path.parent_path());
  src->open(path, std::string(), 0);
  return src;
}

}  // namespace varnok::e300_deck_lines
