// Random damage to a text file for the readers' mutated-file tests: cuts,
// flipped bytes, bytes the reader looks at, duplicated and removed lines,
// and whole records put in at the start of a line.
#pragma once

#include <cstddef>
#include <initializer_list>
#include <random>
#include <string>
#include <string_view>
#include <vector>

namespace varnok::test {

inline std::string mutate_text(std::string text, std::mt19937& rng, std::string_view interesting,
                               const std::vector<std::string_view>& records = {}) {
  auto pick = [&](std::size_t n) {
    return n == 0 ? 0 : std::uniform_int_distribution<std::size_t>(0, n - 1)(rng);
  };
  auto line_start = [&](std::size_t at) {
    const std::size_t a = text.rfind('\n', at);
    return a == std::string::npos ? std::size_t{0} : a + 1;
  };
  const int steps = 1 + static_cast<int>(pick(3));
  for (int s = 0; s < steps && !text.empty(); ++s) {
    switch (pick(records.empty() ? 5 : 6)) {
      case 0:  // cut
        text.resize(pick(text.size()));
        break;
      case 1:  // bytes flipped to any value
        for (int k = 0, n = 1 + static_cast<int>(pick(4)); k < n && !text.empty(); ++k)
          text[pick(text.size())] = static_cast<char>(pick(256));
        break;
      case 2:  // bytes replaced by ones the reader looks at
        for (int k = 0, n = 1 + static_cast<int>(pick(4)); k < n && !text.empty(); ++k)
          text[pick(text.size())] = interesting[pick(interesting.size())];
        break;
      case 3: {  // a run of lines duplicated
        const std::size_t from = line_start(pick(text.size()));
        std::size_t to = from;
        for (int k = 0, n = 1 + static_cast<int>(pick(6)); k < n && to < text.size(); ++k) {
          const std::size_t e = text.find('\n', to);
          to = e == std::string::npos ? text.size() : e + 1;
        }
        text.insert(to, text.substr(from, to - from));
        break;
      }
      case 4: {  // a line removed
        const std::size_t from = line_start(pick(text.size()));
        const std::size_t e = text.find('\n', from);
        text.erase(from, e == std::string::npos ? std::string::npos : e - from + 1);
        break;
      }
      default:  // a special record put in at the start of a line
        text.insert(line_start(pick(text.size())), records[pick(records.size())]);
        break;
    }
  }
  return text;
}

}  // namespace varnok::test
