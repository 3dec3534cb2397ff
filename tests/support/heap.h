#pragma once

#include <cstddef>

namespace davoravevor::test {

// The bytes that the process's heap holds now, as the allocator counts them: the sanitizers' own where one runs.
size_t HeapInUse();

}  // namespace davoravevor::test
