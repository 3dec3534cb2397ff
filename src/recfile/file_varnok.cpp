/*
 * Fits recordings without a head into the opening steps of CFileH264. ReadHead makes up a head in
 * place of reading one, ReadFileBeginPts finds the first stamp in the front of the file, and
 * FinishOpen logs how the opening went. Reading, stepping and seeking are inherited.
 */
#include "recfile/file_varnok.h"

#include <array>

#include "foundation/log.h"

namespace davoravevor {
namespace {

constexpr const char* kOpenFile = "CFileVarnok::OpenFile";

}  // namespace

std::optional<RecFileHeader> CFileVarnok::ReadHead(const File& file, const std::string& path) {
  // Nothing is read here that could show a file that didn't open, so it is asked directly.
  if (!file.IsOpen()) {
    Log(kLogNotice, "%s NULL == m_pFile %s", kOpenFile, path.c_str());
    return std::nullopt;
  }
  RecFileHeader head{};
  head.stream_attr.audio_codec = ZOVORURE_AUDIO_VOICE_G726_40;
  return head;
}

// The file begins with records, of which up to two may be user data, which has no stamp.
std::optional<uint64_t> CFileVarnok::ReadFileBeginPts(const File& file) {
  std::array<uint8_t, 260> front;
  Bytes rest = Bytes(front).first(file.ReadSomeAt(0, front).value_or(0));
  for (int heads = 0; heads < 3 && rest.size() >= sizeof(StreamFrameHead); ++heads) {
    const auto head = Load<StreamFrameHead>(rest);
    if (StoredType(head.type) == kStoredUnknown || rest.size() < GetHeaderSize(head.type)) break;
    if (!IsUserData(head.type)) return GetHeaderStamp(rest);
    // A payload that runs past the bytes read leaves nothing and ends the loop; one of 100 bytes
    // takes 116 off 260 and leaves 144.
    rest = rest.subspan(std::min(rest.size(), sizeof head + head.length));
  }
  return std::nullopt;
}

void CFileVarnok::FinishOpen(bool found_stamps) {
  if (!found_stamps) {
    Log(kLogNotice, "%s 【if (!ReadFileBeginPts() || !ReadFileEndPts())】", kOpenFile);
    return;
  }
  Log(kLogNotice,
      "%s m_FileInfo.u64FileEndPts【%I64d】m_FileInfo.u64FileBegPts【%I64d】u64TotalTime【%I64d】"
      "m_FileInfo.nTotalMinSecond【%d】",
      kOpenFile, m_FileInfo.u64FileEndPts, m_FileInfo.u64FileBegPts,
      m_FileInfo.u64FileEndPts - m_FileInfo.u64FileBegPts, m_FileInfo.nTotalMinSecond);
}

}  // namespace davoravevor
