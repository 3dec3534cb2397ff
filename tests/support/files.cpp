/*
 * Gives tests a temporary folder and whole-file reads and writes that throw on failure, with the
 * byte versions built on the text versions.
 */
#include "support/files.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace davoravevor::test {

TempDir::TempDir() : path_(std::filesystem::temp_directory_path() / "davoravevor-test-XXXXXX") {
  // mkdtemp writes the name it chose over the X's in path_ itself.
  if (!mkdtemp(path_.data())) throw std::runtime_error("can't create " + path_);
}

TempDir::~TempDir() {
  std::error_code ignored;
  // The overload with an error code doesn't throw for a failed deletion, which would end the
  // program in a destructor.
  std::filesystem::remove_all(path_, ignored);
}

std::string ReadTextFile(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  if (!file) throw std::runtime_error("can't read " + path);
  std::ostringstream text;
  text << file.rdbuf();
  return std::move(text).str();
}

std::vector<uint8_t> ReadFile(const std::string& path) {
  const std::string text = ReadTextFile(path);
  const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
  return {bytes, bytes + text.size()};
}

void WriteFile(const std::string& path, std::string_view text) {
  std::ofstream file(path, std::ios::binary);
  // Without the flush, a failure of the buffered write would go unnoticed in the stream's
  // destructor.
  if (!(file << text).flush()) throw std::runtime_error("can't write " + path);
}

void WriteFile(const std::string& path, std::span<const uint8_t> bytes) {
  WriteFile(path, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

}  // namespace davoravevor::test
