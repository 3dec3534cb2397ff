#include "platform/module.h"

#include <dlfcn.h>
#include <link.h>

#include <filesystem>

namespace davoravevor {
namespace {

std::string LookUpPath(ModuleHandle module) {
  const char* name = module ? reinterpret_cast<const link_map*>(module)->l_name : "";
  std::error_code error;
  if (*name == '\0') return std::filesystem::read_symlink("/proc/self/exe", error);
  return std::filesystem::absolute(name, error);
}

}  // namespace

ModuleHandle GetOwnModuleHandle() {
  static const ModuleHandle own = [] {
    static const char anchor = 0;
    Dl_info info;
    void* map = nullptr;
    return dladdr1(&anchor, &info, &map, RTLD_DL_LINKMAP) ? static_cast<ModuleHandle>(map) : nullptr;
  }();
  return own;
}

std::string GetModuleFilePath(ModuleHandle module) {
  if (module != GetOwnModuleHandle()) return LookUpPath(module);
  // The loader may know us by a relative name, which holds only until the host changes its working folder. So the
  // answer at load time is kept, and never destroyed: threads may still ask while the process exits.
  static const std::string* const own = new std::string(LookUpPath(module));
  return *own;
}

}  // namespace davoravevor
