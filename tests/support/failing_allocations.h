#pragma once

#include <cstddef>

namespace davoravevor::test {

// While it lives, `new T[n]` fails for `bytes` and more. Only for programs that link `failing_allocations`.
class FailingAllocations {
 public:
  explicit FailingAllocations(size_t bytes);
  ~FailingAllocations();
};

}  // namespace davoravevor::test
