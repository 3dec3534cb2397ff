#pragma once

#include <string>

namespace davoravevor {

// A loaded shared library or program. Null stands for the host program.
using ModuleHandle = const struct Module*;

// The module that this code is linked into; null when the system can't tell.
ModuleHandle GetOwnModuleHandle();

// The absolute path under which a module was loaded; empty when it isn't known.
std::string GetModuleFilePath(ModuleHandle module);

}  // namespace davoravevor
