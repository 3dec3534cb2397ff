#pragma once

#include <optional>
#include <string>

namespace davoravevor {

// The host program's file name, without its extension if it has one.
std::string GetExeBaseNameA();
std::wstring GetExeBaseNameW();

// The version that a program or library states in its version note.
std::optional<std::string> GetFileVersionStringA(const std::string& path);
std::optional<std::wstring> GetFileVersionStringW(const std::wstring& path);
std::optional<std::string> GetExeFileVersionA();

}  // namespace davoravevor
