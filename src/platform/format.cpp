#include "platform/format.h"

#include <cstdio>

namespace davoravevor {

bool FormatV(std::string* out, const char* format, va_list arguments) {
  if (!format) return false;
  const std::string portable = PortableFormat<char>(format);

  va_list measured;
  va_copy(measured, arguments);
  const int length = std::vsnprintf(nullptr, 0, portable.c_str(), measured);
  va_end(measured);
  if (length < 0) return false;

  std::string text(length, '\0');  // not `out` itself, which an argument may point into
  std::vsnprintf(text.data(), text.size() + 1, portable.c_str(), arguments);
  *out = std::move(text);
  return true;
}

}  // namespace davoravevor
