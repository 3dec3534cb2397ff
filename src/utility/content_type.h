#pragma once

#include <string>
#include <string_view>

namespace davoravevor {

// The extension comes without its dot, in any case. Only an unknown one makes this look into the file, for the mark of
// an MP4. The path may be null.
std::string GetContentTypeByExtension(std::string_view extension, const char* path);
std::string GetContentTypeForFile(const char* path);

}  // namespace davoravevor
