#pragma once

#include <filesystem>

namespace davoravevor {

// Names the calling thread for debuggers and profilers. Up to 15 characters count.
void SetCurrentThreadName(const char* name);

// Lets the process keep `count` files open, as far as the system allows. Never lowers the limit.
void RaiseOpenFileLimit(unsigned count);

// Whether the system is Windows NT of exactly this version.
bool IsWindowsNtVersion(int major, int minor);

// Gives the heap's unused pages back to the system.
void ReturnFreedMemory();

// The user's folder for logs and similar state; empty when the user has none.
std::filesystem::path GetUserStateDir();

}  // namespace davoravevor
