#include "foundation/app_path.h"

#include <filesystem>

#include "foundation/config.h"
#include "foundation/module_path.h"
#include "foundation/text_convert.h"

namespace davoravevor {

std::string ResolveAppPath(const std::string& library_dir) {
  const std::string side_file = library_dir + "AppPath.INI";
  if (library_dir.empty() || ReadIniInt(side_file, "APPPATH", "SRC_TYPE", 0) == 0) return GetModuleDirA(nullptr);

  const std::string joined = library_dir + ReadIniString(side_file, "APPPATH", "APPEND").value_or("");
  std::string path = std::filesystem::path(joined).lexically_normal();
  if (!joined.ends_with('/') && path.ends_with('/') && path != "/") path.pop_back();  // left by a final ".."
  return path;
}

const std::string& GetAppPathA() {
  static const std::string* const path = new std::string(ResolveAppPath(GetModuleDirA(GetOwnModuleHandle())));
  return *path;
}

std::wstring GetAppPathW() {
  return FromAnsi<wchar_t>(GetAppPathA());
}

std::string GetAppParentPathA() {
  const std::string& path = GetAppPathA();
  return path.size() < 2 ? path : path.substr(0, path.rfind('/', path.size() - 2) + 1);
}

std::wstring GetAppParentPathW() {
  return FromAnsi<wchar_t>(GetAppParentPathA());
}

std::string BuildIniPathA(ModuleHandle module, IniLocation location) {
  return IniPathIn(location == IniLocation::kApplication ? GetAppPathA() : GetModuleDirA(module));
}

std::wstring BuildIniPathW(ModuleHandle module, IniLocation location) {
  return FromAnsi<wchar_t>(BuildIniPathA(module, location));
}

std::string GetAppIniPathA() {
  return BuildIniPathA(nullptr, IniLocation::kApplication);
}

std::wstring GetModuleDirW(ModuleHandle module) {
  return FromAnsi<wchar_t>(GetModuleDirA(module));
}

std::wstring GetModuleBaseNameW(ModuleHandle module, bool cut_extension) {
  return FromAnsi<wchar_t>(ModuleNameOf(GetModuleFilePath(module ? module : GetOwnModuleHandle()), cut_extension));
}

std::wstring GetModuleIniPathW(ModuleHandle module) {
  return FromAnsi<wchar_t>(GetModuleIniPathA(module));
}

}  // namespace davoravevor
