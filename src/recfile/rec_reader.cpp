/*
 * Wraps one native reader for a host; file_ is set only while a file is open, so the other calls
 * need test nothing else.
 */
#include "recfile/rec_reader.h"

#include "recfile/file_h264.h"

namespace davoravevor {

static_assert(sizeof(RecFileSummary) == 20);

bool CRecReader::OpenReader(const std::string& path) {
  // Lets go of any earlier reader, even if the new open then fails.
  file_ = std::make_unique<CFileH264>();
  if (!file_->OpenFile(path)) CloseReader();
  return file_ != nullptr;
}

RecFileSummary CRecReader::ReadFileInfo() const {
  return file_ ? file_->GetFileInfo().Summary() : RecFileSummary{};
}

std::optional<uint32_t> CRecReader::ReadTimeOffset(int32_t ms) {
  const auto position = file_ ? file_->GetTimeOffset(ms) : std::nullopt;
  if (!position || *position > kMaxRecFileBytes) return std::nullopt;
  return static_cast<uint32_t>(*position);
}

}  // namespace davoravevor
