#pragma once

#include <string>

// Makes names acceptable to any file system that a recording may be copied to.
namespace davoravevor {

// Turns one of " * : < > ? | into its look-alike. False for any other character.
bool ReplaceInvalidNameCharA(char* c);
bool ReplaceInvalidNameCharW(wchar_t* c);

// A run of '/' and '\' becomes its first character, and look-alikes are put in from the third character on, which
// spares a drive's colon. True when the path was clean already.
bool SanitizePathA(std::string* path);
bool SanitizePathW(std::wstring* path);

// Every '/' and '\' goes, and look-alikes are put in throughout. True when the name was clean already.
bool SanitizeFileNameA(std::string* name);
bool SanitizeFileNameW(std::wstring* name);

}  // namespace davoravevor
