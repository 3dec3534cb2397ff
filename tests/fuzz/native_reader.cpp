// The reader of native recordings, and the writer that appends to one. recording.h describes the input.

#include "fuzz/recording.h"
#include "recfile/rec_format.h"
#include "recfile/rec_writer.h"
#include "support/files.h"

namespace davoravevor::test {
namespace {

// Whether records follow one another from the head up to this position. One of unknown type is damage when frames were
// found inside it.
bool IsUnbroken(Bytes file, uint64_t limit, const std::vector<FrameSeen>& frames) {
  uint64_t position = kRecHeadBytes;
  while (position + sizeof(StreamFrameHead) <= limit) {
    const auto head = Load<StreamFrameHead>(file, position);
    const bool unknown = head.type == kStoredUnknown && head.length != 0 && head.stamp == 0;
    if (!IsRecordCode(head.type) && !unknown) return false;
    const auto frame = std::ranges::upper_bound(frames, position, {}, &FrameSeen::position);
    position += (unknown ? sizeof head : GetHeaderSize(head.type)) + head.length + PaddingOf(head.length);
    if (unknown && frame != frames.end() && frame->position < position) return false;
  }
  return position == limit;
}

// However damaged the file is, appending leaves the bytes of its frames alone. When it was only cut off or its table
// was damaged, they are all read again, and then the new one.
void CheckAppending(const std::string& path, Bytes file) {
  constexpr uint64_t kStamp = 9'000'000;
  const Buffer payload(200, 0xEE);
  std::vector<FrameSeen> frames = ReadAllFrames(path, file);

  const auto writer = CRecWriter::CreateRecWriter(path);
  RecPositions positions;
  FUZZ_CHECK(writer->OpenWriterEx(path) && writer->WriteFrame(ZOVORURE_FRAME_I, kStamp, payload, &positions));
  FUZZ_CHECK(writer->CloseWriter());
  const Buffer longer = ReadFile(path);
  const uint64_t position = positions.payload - sizeof(VideoFrameHead);
  const std::vector<FrameSeen> after = ReadAllFrames(path, longer);
  if (frames.empty()) return;

  const uint64_t end = frames.back().position + GetHeaderSize(frames.back().type) + frames.back().length;
  FUZZ_CHECK(end <= position);
  FUZZ_CHECK(std::equal(&file[kRecHeadBytes], file.data() + end, &longer[kRecHeadBytes]));

  frames.push_back({position, kClassIFrame, kStamp, 200});
  if (IsUnbroken(longer, position, frames)) FUZZ_CHECK(after == frames);
}

}  // namespace

void Fuzz(FuzzInput input) {
  const auto plan = input.Take<ReaderPlan>();
  const Buffer file = Stretch(input.TakeRest(), plan);
  const std::string path = ScratchPath("recording");
  WriteFile(path, file);
  CheckSteps(path, file, plan);
  CheckAppending(path, file);
}

std::vector<Seed> MakeSeeds() {
  RecFileHeader head{};
  head.magic = kRecFileMagic;
  head.stream_attr.magic = ZOVORURE_STREAM_ATTR_MAGIC;
  Seed open;
  open.AddValue(head).bytes.resize(kRecHeadBytes);
  const Buffer index = AddRecords(&open);

  Seed closed = open;
  head.index_offset = static_cast<uint32_t>(open.bytes.size());
  std::ranges::copy(BytesOf(head), closed.bytes.begin());
  closed.AddValue(RecIndexHead()).Add(index);

  const ReaderPlan stretch = {.piece_offset = kRecHeadBytes + 128, .piece_length = 128, .repeats = 600};
  return {
      Seed().AddValue(ReaderPlan()).Add(closed.bytes),
      Seed().AddValue(ReaderPlan()).Add(open.bytes),
      Seed().AddValue(stretch).Add(open.bytes),
  };
}

}  // namespace davoravevor::test
