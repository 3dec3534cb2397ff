/*
 * Formats printf-style arguments into narrow or wide strings after PortableFormat has respelled
 * the size prefix. Narrow text is measured and then printed, while wide text is printed once into
 * a growing stream. `out` changes only after the formatting has succeeded.
 */
#include "platform/format.h"

#include <cstdio>
#include <cstdlib>
#include <cwchar>
#include <memory>

namespace davoravevor {

bool FormatV(std::string* out, const char* format, va_list arguments) {
  if (!format) return false;
  const std::string portable = PortableFormat<char>(format);

  va_list measured;
  // One pass uses a va_list up, so the measuring pass gets a copy.
  va_copy(measured, arguments);
  const int length = std::vsnprintf(nullptr, 0, portable.c_str(), measured);
  va_end(measured);
  if (length < 0) return false;

  std::string text(length, '\0');  // not `out` itself, which an argument may point into
  std::vsnprintf(text.data(), text.size() + 1, portable.c_str(), arguments);
  *out = std::move(text);
  return true;
}

// Through a stream in memory, since vswprintf can't measure.
bool FormatV(std::wstring* out, const wchar_t* format, va_list arguments) {
  if (!format) return false;
  const std::wstring portable = PortableFormat<wchar_t>(format);

  wchar_t* text = nullptr;
  size_t size = 0;
  std::FILE* const stream = open_wmemstream(&text, &size);
  if (!stream) return false;
  const int length = std::vfwprintf(stream, portable.c_str(), arguments);
  // Closing brings `text` and `size` up to date, so it must come before either is used.
  const bool closed = std::fclose(stream) == 0;
  const std::unique_ptr<wchar_t, void (*)(void*)> owner(text, std::free);
  if (length < 0 || !closed || !text) return false;
  out->assign(text, size);
  return true;
}

}  // namespace davoravevor
