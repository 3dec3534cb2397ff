/*
 * Names the host program and reads version notes. The narrow functions do the work, and the wide
 * ones convert paths and results around them.
 */
#include "utility/executable.h"

#include <filesystem>

#include "foundation/text_convert.h"
#include "platform/module.h"
#include "platform/version_note.h"

namespace davoravevor {

std::string GetExeBaseNameA() {
  // Worked out on the first call and never freed, so that it can still be read while static
  // objects are destroyed at exit.
  static const std::string* const name = new std::string(std::filesystem::path(GetModuleFilePath(nullptr)).stem());
  return *name;
}

std::wstring GetExeBaseNameW() {
  return FromAnsi<wchar_t>(GetExeBaseNameA());
}

std::optional<std::string> GetFileVersionStringA(const std::string& path) {
  return ReadVersionNote(path);
}

std::optional<std::wstring> GetFileVersionStringW(const std::wstring& path) {
  const auto version = GetFileVersionStringA(ToAnsi(path));
  if (!version) return std::nullopt;
  return FromAnsi<wchar_t>(*version);
}

std::optional<std::string> GetExeFileVersionA() {
  return GetFileVersionStringA(GetModuleFilePath(nullptr));
}

}  // namespace davoravevor
