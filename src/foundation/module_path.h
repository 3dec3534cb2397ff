#pragma once

#include <string>

#include "platform/module.h"

namespace davoravevor {

// The folder of a module's file, with a trailing '/'. A null module is the host program.
std::string GetModuleDirA(ModuleHandle module);

// The library's own file name, or what stands before its extension. The version suffix of a soname is no part of the
// name, and a name without an extension has an empty base name.
std::string GetOwnModuleBaseNameA(bool cut_extension);

// That rule for any module's path.
std::string ModuleNameOf(const std::string& path, bool cut_extension);

// The folder, the library's own base name and ".ini".
std::string IniPathIn(const std::string& folder);

// The configuration file, which is that in the module's folder. A null module is the library.
std::string GetModuleIniPathA(ModuleHandle module);

inline std::string GetModuleIniPath(ModuleHandle module) {
  return GetModuleIniPathA(module);
}

}  // namespace davoravevor
