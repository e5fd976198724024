// File > Open of a project file of millions of lines: sample fluid 1 as the
// database gives it, saved, with 3e7 blank lines after its "[Exp_data]" line
// (30 MB), which the reader refuses; beside it the same project with 1.95e6
// lines of 15 blanks there (31 MB), which it reads. Each reports its time and
// the process's peak memory (maximum resident set, MB) after the opens.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "bench/sample_start.h"
#include "core/app_settings.h"
#include "core/text_buffers.h"
#include "platform/script.h"
#include "project/project_file.h"
#include "ui/project_commands.h"

namespace varnok {
namespace {

namespace fs = std::filesystem;

// The saved sample with `lines` copies of `line` after "[Exp_data]".
fs::path padded_sample(const std::string& name, long long lines, const std::string& line) {
  const fs::path path = fs::temp_directory_path() / name;
  if (!bench::load_sample(1)) return {};
  std::string reason;
  int status = 0;
  write_project_file(path.string(), project_name, status, reason);
  if (status != 0) return {};
  std::ifstream in(path, std::ios::binary);
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const std::size_t at = text.find("[Exp_data]");
  if (at == std::string::npos) return {};
  const std::size_t after = text.find('\n', at) + 1;
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(text.data(), static_cast<std::streamsize>(after));
  std::string block;
  for (int k = 0; k < 100000; ++k) block += line + "\n";
  for (long long done = 0; done < lines; done += 100000)
    out.write(block.data(), static_cast<std::streamsize>(
                                std::min<long long>(100000, lines - done) * (line.size() + 1)));
  out.write(text.data() + after, static_cast<std::streamsize>(text.size() - after));
  return path;
}

double peak_mb() {
  rusage usage{};
  ::getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

void open_file(benchmark::State& state, const fs::path& path, int expected) {
  if (path.empty()) {
    state.SkipWithError("the sample could not be saved");
    return;
  }
  int status = 0;
  for (auto _ : state) {
    script_set({});  // every box answers at once
    file_path = path.string();
    load_project_file(status);
    script_clear();
  }
  if ((status == 0) != (expected == 0)) state.SkipWithError("the file was not handled as expected");
  state.counters["file_MB"] = static_cast<double>(fs::file_size(path)) / 1048576.0;
  state.counters["peak_MB"] = peak_mb();
  fs::remove(path);
}

void BM_OpenBlankLines30MB(benchmark::State& state) {
  open_file(state, padded_sample("varnok_bench_blank.vnk", 30'000'000, ""), -1);
}
BENCHMARK(BM_OpenBlankLines30MB)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_OpenPaddedLinesWithinBounds31MB(benchmark::State& state) {
  open_file(state, padded_sample("varnok_bench_padded.vnk", 1'950'000, std::string(15, ' ')), 0);
}
BENCHMARK(BM_OpenPaddedLinesWithinBounds31MB)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
}  // namespace varnok
