#pragma once

#include "recfile/file_h264.h"

namespace davoravevor {

// The reader of ".mpg" recordings: the native records without a head, and so without an index.
class CFileVarnok : public CFileH264 {
 private:
  std::optional<RecFileHeader> ReadHead(const File& file, const std::string& path) override;
  std::optional<uint64_t> ReadFileBeginPts(const File& file) override;
  void FinishOpen(bool found_stamps) override;
};

}  // namespace davoravevor
