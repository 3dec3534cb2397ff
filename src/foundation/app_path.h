#pragma once

#include <string>

#include "platform/module.h"

// The application's folder, and the forms of module_path.h that the library itself doesn't need.
namespace davoravevor {

// The host program's folder, unless "AppPath.INI" beside the library has a nonzero [APPPATH] SRC_TYPE: then the
// library's folder with APPEND behind it, which ends in '/' only when APPEND is empty or does. Worked out once.
const std::string& GetAppPathA();
std::wstring GetAppPathW();

// That rule for any library folder.
std::string ResolveAppPath(const std::string& library_dir);

// The folder above, with a trailing '/'. The root is its own parent.
std::string GetAppParentPathA();
std::wstring GetAppParentPathW();

enum class IniLocation { kApplication, kModule };

// The application path or the module's folder, the library's own base name and ".ini".
std::string BuildIniPathA(ModuleHandle module, IniLocation location);
std::wstring BuildIniPathW(ModuleHandle module, IniLocation location);

std::string GetAppIniPathA();

inline std::string GetAppIniPath() {
  return GetAppIniPathA();
}

// A null module is the host program.
std::wstring GetModuleDirW(ModuleHandle module);
// A null module is the library.
std::wstring GetModuleBaseNameW(ModuleHandle module, bool cut_extension);
std::wstring GetModuleIniPathW(ModuleHandle module);

}  // namespace davoravevor
