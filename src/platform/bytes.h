#pragma once

#include <bit>
#include <cstdint>
#include <cstring>
#include <span>
#include <type_traits>

namespace davoravevor {

static_assert(std::endian::native == std::endian::little, "stored formats are copied into structs as they are");

using Bytes = std::span<const uint8_t>;
using MutableBytes = std::span<uint8_t>;

// A pointer and a length from the host. A null pointer gives no bytes.
inline Bytes ToBytes(const void* data, size_t size) {
  return data ? Bytes(static_cast<const uint8_t*>(data), size) : Bytes();
}

template <typename T>
Bytes BytesOf(const T& value) {
  static_assert(std::is_trivially_copyable_v<T>);
  return {reinterpret_cast<const uint8_t*>(&value), sizeof value};
}

template <typename T>
MutableBytes MutableBytesOf(T& value) {
  static_assert(std::is_trivially_copyable_v<T>);
  return {reinterpret_cast<uint8_t*>(&value), sizeof value};
}

// Reads a value at any alignment. The caller has checked that it lies inside the bytes.
template <typename T>
T Load(Bytes bytes, size_t offset = 0) {
  T value;
  std::memcpy(MutableBytesOf(value).data(), bytes.subspan(offset, sizeof value).data(), sizeof value);
  return value;
}

}  // namespace davoravevor
