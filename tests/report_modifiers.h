// The modifiers the regression log's last report lists.
#pragma once

#include <cstdlib>
#include <string>
#include <vector>

namespace varnok::testing {

// The first n modifiers after the last "Modifiers" of the log.
inline std::vector<double> last_modifiers(const std::string& log, int n) {
  std::vector<double> x;
  const std::size_t at = log.rfind("Modifiers");
  if (at == std::string::npos) return x;
  const char* p = log.c_str() + log.find('|', at) + 1;
  for (int j = 0; j < n; ++j) {
    while (*p == ' ' || *p == '|') ++p;
    char* end = nullptr;
    x.push_back(std::strtod(p, &end));
    p = end;
  }
  return x;
}

}  // namespace varnok::testing
