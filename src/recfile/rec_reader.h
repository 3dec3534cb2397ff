#pragma once

#include <memory>
#include <optional>
#include <string>

#include "recfile/rec_file.h"

namespace davoravevor {

// What stands behind a host's reader handle. It takes every file for a native recording, whatever its name.
class CRecReader {
 public:
  bool OpenReader(const std::string& path);
  void CloseReader() { file_.reset(); }

  // All zero while no file is open.
  RecFileSummary ReadFileInfo() const;
  std::optional<uint32_t> ReadTimeOffset(int32_t ms);

 private:
  std::unique_ptr<CRecFile> file_;
};

}  // namespace davoravevor
