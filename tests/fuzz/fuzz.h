#pragma once

// What the fuzz targets share. Each is one source file that defines Fuzz and MakeSeeds; scripts/fuzz runs them.

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/bytes.h"

// An invariant. When it doesn't hold, the run ends and libFuzzer saves the input.
#define FUZZ_CHECK(condition) ((condition) ? void() : ::davoravevor::test::FailCheck(#condition, __FILE__, __LINE__))

namespace davoravevor::test {

using Buffer = std::vector<uint8_t>;

// Hands an input out from its front. Where the input has run out, values are filled with zeros.
class FuzzInput {
 public:
  explicit FuzzInput(Bytes bytes) : rest_(bytes) {}

  bool empty() const { return rest_.empty(); }

  template <typename T>
  T Take() {
    T value{};
    std::ranges::copy(TakeBytes(sizeof value), MutableBytesOf(value).begin());
    return value;
  }

  // Bytes behind a 16-bit count. As a copy, so that the sanitizer sees any step beyond them.
  Buffer TakeChunk() {
    const Bytes chunk = TakeBytes(Take<uint16_t>());
    return {chunk.begin(), chunk.end()};
  }

  Bytes TakeRest() { return TakeBytes(rest_.size()); }

 private:
  Bytes TakeBytes(size_t count) {
    const Bytes front = rest_.first(std::min(count, rest_.size()));
    rest_ = rest_.subspan(front.size());
    return front;
  }

  Bytes rest_;
};

// Puts together what a FuzzInput hands out.
struct Seed {
  Seed& Add(Bytes more) {
    bytes.insert(bytes.end(), more.begin(), more.end());
    return *this;
  }
  Seed& AddText(std::string_view text) { return Add(ToBytes(text.data(), text.size())); }
  Seed& AddChunk(Bytes chunk) { return AddValue(static_cast<uint16_t>(chunk.size())).Add(chunk); }

  template <typename T>
  Seed& AddValue(const T& value) {
    return Add(BytesOf(value));
  }

  Buffer bytes;
};

// Nothing may carry over from one input to the next.
void Fuzz(FuzzInput input);
// Small valid inputs to start from, the same ones on every run.
std::vector<Seed> MakeSeeds();

[[noreturn]] void FailCheck(const char* condition, const char* file, int line);

// A path without a file, in a folder that goes with the process.
std::string ScratchPath(std::string_view name);

inline bool Contains(Bytes whole, Bytes part) {
  return part.empty() || (part.data() >= whole.data() && part.data() + part.size() <= whole.data() + whole.size());
}

}  // namespace davoravevor::test
