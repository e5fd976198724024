// The thirteen sample texts as bytes, generated at build time from
// resources/sample_fluids/fluidNN.txt. Internal to sampledb/.
#pragma once

#include <array>
#include <cstddef>

namespace varnok {

struct SampleTextData {
  const unsigned char* bytes;
  std::size_t size;
};

extern const std::array<SampleTextData, 13> sample_text_data;

}  // namespace varnok
