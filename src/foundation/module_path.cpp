#include "foundation/module_path.h"

namespace davoravevor {

std::string GetModuleDirA(ModuleHandle module) {
  const std::string path = GetModuleFilePath(module);
  return path.substr(0, path.rfind('/') + 1);
}

std::string ModuleNameOf(const std::string& path, bool cut_extension) {
  std::string name = path.substr(path.rfind('/') + 1);
  const size_t suffix = name.rfind(".so.");
  if (suffix != name.npos && name.find_first_not_of(".0123456789", suffix + 3) == name.npos) name.resize(suffix + 3);
  if (!cut_extension) return name;
  const size_t dot = name.rfind('.');
  return dot == name.npos ? std::string() : name.substr(0, dot);
}

std::string GetOwnModuleBaseNameA(bool cut_extension) {
  return ModuleNameOf(GetModuleFilePath(GetOwnModuleHandle()), cut_extension);
}

std::string IniPathIn(const std::string& folder) {
  return folder + GetOwnModuleBaseNameA(true) + ".ini";
}

std::string GetModuleIniPathA(ModuleHandle module) {
  return IniPathIn(GetModuleDirA(module ? module : GetOwnModuleHandle()));
}

}  // namespace davoravevor
