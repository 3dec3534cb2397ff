#pragma once

#include <memory>

#include "davoravevor/davoravevor.h"
#include "foundation/guarded.h"

// The shells of the exports that hand an object to the host and take it back.
namespace davoravevor {

// Makes an object and stores it in `*handle` when `open(object)` is true. Otherwise `*handle` stays as it is.
template <typename Object, typename Open>
int OpenHandle(Object** handle, Open&& open, int failure = ZOVORURE_ERROR) noexcept {
  const auto make = [&](Object*& result) -> int {
    auto object = std::make_unique<Object>();
    if (!open(*object)) return failure;
    result = object.release();
    return ZOVORURE_OK;
  };
  return Guarded(handle, make, failure);
}

// The same for a handle whose type is void: `Object` is what it stands for.
template <typename Object, typename Open>
int OpenHandle(void** handle, Open&& open, int failure = ZOVORURE_ERROR) noexcept {
  if (!handle) return failure;
  Object* object = nullptr;
  const int result = OpenHandle(&object, open, failure);
  if (result == ZOVORURE_OK) *handle = object;
  return result;
}

// The object behind a handle whose type is void.
template <typename Object>
Object* ObjectOf(void* handle) noexcept {
  return static_cast<Object*>(handle);
}

template <typename Object>
int CloseHandle(Object* handle, int failure = ZOVORURE_ERROR) noexcept {
  if (!handle) return failure;
  delete handle;
  return ZOVORURE_OK;
}

// For an object that the host may close from inside its callback. The calls that led there still use the object, so it
// is then deleted only with the callback's thread, which its Close brings to an end.
template <typename Object>
int CloseHandleWithCallBack(Object* handle, int failure = ZOVORURE_ERROR) noexcept {
  const auto close = [](Object& object) {
    std::unique_ptr<Object> owner(&object);
    object.Close();
    if (object.IsInCallBack()) {
      thread_local std::unique_ptr<Object> t_closed;
      t_closed = std::move(owner);
    }
    return ZOVORURE_OK;
  };
  return Guarded(handle, close, failure);
}

}  // namespace davoravevor
