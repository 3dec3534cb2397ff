/*
 * Checks a reader of recordings against the bytes of the same file and builds files for it to
 * read. ReadAllFrames walks from front to back, while CheckSteps moves about as the plan says;
 * both pass what they get to CheckFrame, which compares it with the record in the file. Stretch
 * makes a short input long by repeating a piece of it, and AddRecords appends well-formed records
 * and returns their index entries.
 */
#include "fuzz/recording.h"

#include "recfile/rec_format.h"

namespace davoravevor::test {
namespace {

// Limits what the repeats add: a piece of 300 bytes with 1,000 repeats asked for is added 333
// times, which is 99,900 bytes.
constexpr size_t kMaxStretchBytes = 100'000;

// Gives where the record ends.
uint64_t CheckFrame(const RecFrame& frame, Bytes file) {
  FUZZ_CHECK(frame.position >= kRecHeadBytes && frame.type != kStoredUnknown);
  const size_t head_bytes = GetHeaderSize(frame.type);
  const uint64_t end = frame.position + head_bytes + frame.length;
  // This has to hold before the spans below are taken, as a subspan that reaches past the end of
  // the file is undefined.
  FUZZ_CHECK(end <= file.size());

  const Bytes record = file.subspan(frame.position);
  const auto head = Load<StreamFrameHead>(record);
  FUZZ_CHECK(frame.type == StoredType(head.type) && frame.length == head.length);
  FUZZ_CHECK(frame.stamp == GetHeaderStamp(record));
  FUZZ_CHECK(std::ranges::equal(frame.payload(), record.subspan(head_bytes, frame.length)));
  return end;
}

}  // namespace

Buffer Stretch(Bytes file, const ReaderPlan& plan) {
  // An offset past the end is clamped to the file's size, which leaves the rest and the piece
  // empty.
  const Bytes rest = file.subspan(std::min<size_t>(plan.piece_offset, file.size()));
  const Bytes piece = rest.first(std::min<size_t>(plan.piece_length, rest.size()));
  Seed stretched;
  stretched.Add(file.first(file.size() - rest.size()));
  // The test for an empty piece also keeps the division from dividing by 0.
  const size_t repeats = piece.empty() ? 0 : std::min<size_t>(plan.repeats, kMaxStretchBytes / piece.size());
  for (size_t i = 0; i < repeats; ++i) stretched.Add(piece);
  // The rest begins with the piece itself, so n repeats give n + 1 copies in a row, and 0 repeats
  // give the file back unchanged.
  return std::move(stretched.Add(rest).bytes);
}

std::vector<FrameSeen> ReadAllFrames(const std::string& path, Bytes file) {
  std::vector<FrameSeen> frames;
  const auto reader = CRecFile::CreateRecFile(path);
  if (!reader) return frames;
  uint64_t end = 0;
  while (const RecFramePtr frame = reader->ReadFrame()) {
    // Frames may have gaps between them but may not overlap or go backwards.
    FUZZ_CHECK(frame->position >= end);
    end = CheckFrame(*frame, file);
    frames.push_back({frame->position, frame->type, frame->stamp, frame->length});
  }
  return frames;
}

void CheckSteps(const std::string& path, Bytes file, const ReaderPlan& plan) {
  const auto reader = CRecFile::CreateRecFile(path);
  if (!reader) return;
  const RecFileInfo& info = reader->GetFileInfo();
  FUZZ_CHECK(info.u64FileBegPts <= info.u64FileEndPts);
  FUZZ_CHECK(info.nTotalMinSecond == SpanMs(info.u64FileBegPts, info.u64FileEndPts));

  // Steps that didn't move on in their direction would keep a player busy for ever.
  uint64_t current = 0, read_position = 0;
  // Keeps two positions: read_position follows every frame handed out, while current moves on
  // video frames only. A null frame changes neither.
  const auto take = [&](const RecFramePtr& frame) {
    if (!frame) return;
    read_position = CheckFrame(*frame, file);
    if (IsVideoFrame(frame->type)) current = frame->position;
  };
  for (const uint8_t step : plan.steps) {
    // The step 0x83 is operation 3 with argument 16; arguments range from 0 to 31.
    const uint32_t argument = step >> 3;
    switch (step & 7) {
      case 0:
        take(reader->ReadFrame());
        break;
      case 1: {
        const RecFramePtr frame = reader->NextIFrame();
        // Equality passes because after SetCurrentFrame read_position is the start of a frame that
        // has not been read yet.
        FUZZ_CHECK(!frame || (IsIFrame(frame->type) && frame->position >= read_position));
        take(frame);
        break;
      }
      case 2: {
        const RecFramePtr frame = reader->PrevIFrame();
        FUZZ_CHECK(!frame || (IsIFrame(frame->type) && frame->position < current));
        take(frame);
        break;
      }
      case 3: {
        // Argument 30 lands on the end and 31 beyond it: in 60,000 ms, 15 gives 30,000 and 31
        // gives 62,000. The product is taken in 64 bits, since 31 times a 32-bit length can
        // overflow.
        const auto ms = static_cast<int32_t>(uint64_t{info.nTotalMinSecond} * argument / 30);
        const auto position = reader->GetTimeOffset(ms);
        FUZZ_CHECK(reader->Seek(ms) == position.has_value());
        if (!position) break;
        const RecFramePtr frame = reader->ReadFrame();
        // After a seek, the next read must give the very key frame whose position GetTimeOffset
        // named.
        FUZZ_CHECK(frame && IsIFrame(frame->type) && frame->position == position);
        take(frame);
        break;
      }
      case 4:
        if (const uint64_t position = kRecHeadBytes + argument * kRecAlignment; reader->SetCurrentFrame(position)) {
          current = read_position = position;
        }
        break;
      case 5:
        FUZZ_CHECK(reader->Rewind());
        current = read_position = 0;
        break;
      default:
        // Operations 6 and 7 read as many frames as the argument says, so argument 0 reads none.
        for (uint32_t i = 0; i < argument; ++i) take(reader->ReadFrame());
    }
  }
}

Buffer AddRecords(Seed* file) {
  Seed index;
  const auto add = [&](const auto& head, uint64_t stamp) {
    // The entry takes the file's size before the record is added, which is where the record will
    // start.
    const RecIndexEntry entry = {0, static_cast<uint32_t>(file->bytes.size()), stamp, head.type};
    if (IsIndexed(head.type)) index.AddValue(entry);
    // "payload" has the 7 bytes that the heads give as their length; the zero after it is not
    // counted in that length.
    file->AddValue(head).AddText("payload").AddValue(uint8_t{0});
  };
  // Four rounds, at 1, 3, 5 and 7 million, each with its P-frame 40,000 after its I-frame.
  for (uint64_t stamp = 1'000'000; stamp < 8'000'000; stamp += 2'000'000) {
    add(VideoFrameHead{.type = kClassIFrame, .length = 7, .stamp = stamp}, stamp);
    add(StreamFrameHead{kClassStoredAudio, 7, stamp}, stamp);
    // User data in the first two rounds, and in the last two a type that CheckFrame doesn't accept
    // from a reader. The head's own stamp is 0 here, while an index entry would get the round's
    // stamp.
    add(StreamFrameHead{stamp < 4'000'000 ? kClassUserData : kStoredUnknown, 7, 0}, stamp);
    add(VideoFrameHead{.type = kClassPFrame, .length = 7, .stamp = stamp + 40'000}, stamp);
  }
  return index.bytes;
}

}  // namespace davoravevor::test
