#pragma once

#include <memory>
#include <vector>

#include "platform/samples.h"

struct SRC_STATE_tag;

namespace davoravevor {

// Turns one continuous stream into mono at another rate. The filter holds back a few milliseconds of it.
class CResampler {
 public:
  // Mixes the channels down and converts them. Gives the samples written; what doesn't fit is lost. `in` and `out`
  // may be the same memory. A change of either rate starts a new stream.
  size_t Convert(Samples in, uint16_t channels, uint32_t from_rate, uint32_t to_rate, MutableSamples out);

 private:
  struct Deleter {
    void operator()(SRC_STATE_tag* state) const;
  };

  bool Prepare(double ratio);

  std::unique_ptr<SRC_STATE_tag, Deleter> state_;
  double ratio_ = 0;
  std::vector<float> mono_;
};

}  // namespace davoravevor
