#pragma once

#include "platform/module.h"

namespace davoravevor {

enum class LoadEvent { kProcessDetach, kProcessAttach };

// What runs when the library is loaded and when the process ends. It starts no thread and creates no file.
bool DllMain(ModuleHandle instance, LoadEvent reason);

}  // namespace davoravevor
