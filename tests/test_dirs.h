// A scratch folder of its own for each test: ctest runs tests as parallel
// processes, so shared names would let one test delete another's files.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <string_view>

namespace varnok::test {

inline std::filesystem::path unique_test_dir(std::string_view prefix) {
  const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
  std::string name(prefix);
  name.append("_").append(std::to_string(::getpid()));
  if (info) name.append("_").append(info->test_suite_name()).append("_").append(info->name());
  // A parameterised test's name holds '/': one folder, not a nest that
  // removing the innermost would leave behind.
  for (char& c : name)
    if (c == '/') c = '_';
  return std::filesystem::temp_directory_path() / name;
}

}  // namespace varnok::test
