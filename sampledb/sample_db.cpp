/*
 * Serves a built-in project text to the project reader as if it were an open file. Opening creates
 * an in-memory channel, publishes it through the global sample_records and fills it with the text
 * that sample_selector picks, so the selector must be set first. One channel exists at a time, and
 * closing it withdraws the pointer and frees the records.
 */
#include "sampledb/sample_db.h"

#include <memory>
#include <string>
#include <vector>

#include "core/free_format.h"
#include "project/project_file.h"
#include "sampledb/sample_texts.h"

namespace varnok {

int sample_unit = 11;
int sample_selector = 1;

namespace {

std::string padded(std::string_view name) {
  std::string s(name);
  s.resize(kSampleNameWidth, ' ');
  return s;
}

// The open channel: the records written so far, read by the project reader.
class SampleChannel : public RecordSource {
 public:
  void write(std::string_view record) { records_.emplace_back(record); }
  // At the end it returns kReadEnd and leaves the caller's record unchanged; rewind makes the same
  // records readable again.
  int next_record(std::string& record) override {
    if (next_ >= records_.size()) return kReadEnd;
    record = records_[next_++];
    return 0;
  }
  void rewind() override { next_ = 0; }
  std::size_t records_read() const override { return next_; }

 private:
  std::vector<std::string> records_;
  std::size_t next_ = 0;
};

// Sole owner of the channel; sample_records only borrows the pointer. Null means closed.
std::unique_ptr<SampleChannel>& channel() {
  static std::unique_ptr<SampleChannel> c;
  return c;
}

}  // namespace

// Entry k - 1 belongs to selector k, which also indexes sample_text_data, so both arrays must keep
// the same order.
const std::array<std::string, kSampleFluidCount> sample_fluid_names = {
    padded("Tevrand fluid 1 (TV1)"),   padded("Tevrand fluid 2 (TV2)"),
    padded("Tevrand fluid 3 (TV3)"),   padded("Tevrand fluid 4 (TV4)"),
    padded("Tevrand fluid 5 (TV5)"),   padded("Tevrand fluid 6 (TV6)"),
    padded("Tevrand fluid 7 (TV7)"),   padded("Tevrand fluid 8 (TV8)"),
    padded("Tevrand fluid 9 (TV9)"),   padded("Tevrand fluid 10 (TV10)"),
    padded("Tevrand fluid 11 (TV11)"), padded("Tevrand fluid 12 (TV12)"),
    padded("Tevrand fluid 13 (TV13)"),
};

std::string_view sample_text(int selector) {
  if (selector < 1 || selector > kSampleFluidCount) return {};
  const SampleTextData& d = sample_text_data[std::size_t(selector - 1)];
  return std::string_view(reinterpret_cast<const char*>(d.bytes), d.size);
}

void open_sample_project() {
  close_sample_unit();
  channel() = std::make_unique<SampleChannel>();
  sample_records = channel().get();
  write_sample_project();
}

void write_sample_project() {
  SampleChannel* c = channel().get();
  if (!c) return;
  std::string_view text = sample_text(sample_selector);
  // One record per line; the line end after the last record starts none.
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    c->write(text.substr(0, end));
    // Without this break, npos + 1 would wrap to 0, remove nothing and loop forever on a last
    // record without a line end.
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
}

void close_sample_unit() {
  if (!channel()) return;
  // Must precede the reset, or sample_records would dangle; a pointer to another source is left as
  // it is.
  if (sample_records == channel().get()) sample_records = nullptr;
  channel().reset();
}

}  // namespace varnok
