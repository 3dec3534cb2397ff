#pragma once

#include <optional>
#include <string>

// A program or library states its version in an ELF note of this owner and type, whose description is a text.
#define VERSION_NOTE_OWNER "FileVersion"
#define VERSION_NOTE_TYPE 1

namespace davoravevor {

// Nothing for a file that is no 64-bit ELF file or has no such note.
std::optional<std::string> ReadVersionNote(const std::string& path);

}  // namespace davoravevor
