#pragma once

#include <exception>
#include <functional>

#include "foundation/log.h"

namespace davoravevor {

// The exception barrier of exports and threads: the result of `body`, or `failure` when it throws.
template <typename Body, typename Result = int>
Result Barrier(Body&& body, Result failure = -1) noexcept {
  try {
    return body();
  } catch (const std::exception& error) {
    Log(kLogNotice, "%s %s", "Barrier", error.what());
  } catch (...) {
    Log(kLogNotice, "%s unknown exception", "Barrier");
  }
  return failure;
}

// The shell of an export that works on a handle: `failure` for a null object, else `body(*object)` behind the barrier.
template <typename Object, typename Body>
int Guarded(Object* object, Body&& body, int failure = -1) noexcept {
  if (!object) return failure;
  return Barrier([&] { return std::invoke(body, *object); }, failure);
}

}  // namespace davoravevor
