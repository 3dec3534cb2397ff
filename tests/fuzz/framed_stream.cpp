// The parser of the framed stream. The input: the buffer's size, how to cut the stream, when to refuse a frame, and the
// stream. Whatever those are, the frames must be the ones that a plain walk over the whole stream finds.

#include <array>
#include <bit>

#include "fuzz/fuzz.h"
#include "recfile/parse_data.h"

namespace davoravevor::test {
namespace {

struct Plan {
  uint16_t buffer_size;
  std::array<uint8_t, 4> chunk_sizes;  // less one, in turn
  uint16_t refusals;                   // a bit for each frame offered, in turn
};

struct Frame {
  FrameType type;
  uint64_t stamp;
  Buffer payload;

  bool operator==(const Frame&) const = default;
};

std::vector<Frame> Walk(Bytes stream) {
  std::vector<Frame> frames;
  while (stream.size() >= 8) {
    const auto type = Load<FrameType>(stream);
    const auto length = Load<uint32_t>(stream, 4);
    if (!IsStreamCode(type) || length > kMaxFrameBytes) {
      stream = stream.subspan(1);
      continue;
    }
    const size_t head = IsVideoFrame(type) ? 32 : 16;
    if (head + length > stream.size()) break;
    const uint64_t stamp = IsVideoFrame(type) || IsAudioFrame(type) ? Load<uint64_t>(stream, head / 2) : 0;
    frames.push_back({type, stamp, Buffer(stream.begin() + head, stream.begin() + head + length)});
    stream = stream.subspan(head + length);
  }
  return frames;
}

std::vector<Frame> Parse(Bytes stream, const Plan& plan) {
  CParseData parser;
  parser.SetBufferSize(plan.buffer_size);

  std::vector<Frame> frames;
  uint16_t refusals = plan.refusals;
  const auto drain = [&](bool may_refuse) {
    while (const auto frame = parser.GetFrame()) {
      refusals = std::rotr(refusals, 1);
      if (may_refuse && (refusals & 1)) break;
      frames.push_back({frame->type, frame->stamp, Buffer(frame->payload.begin(), frame->payload.end())});
      parser.ReleaseFrame(*frame);
    }
    parser.Compact();
  };

  for (size_t turn = 0; !stream.empty(); ++turn) {
    const Bytes chunk = stream.first(std::min<size_t>(plan.chunk_sizes[turn % 4] + 1, stream.size()));
    if (!parser.InputData(chunk)) {
      drain(false);
      FUZZ_CHECK(parser.InputData(chunk));  // a consumer that keeps up is never stuck
    }
    drain(true);
    stream = stream.subspan(chunk.size());
  }
  drain(false);
  return frames;
}

}  // namespace

void Fuzz(FuzzInput input) {
  const auto plan = input.Take<Plan>();
  const Bytes stream = input.TakeRest();
  FUZZ_CHECK(Parse(stream, plan) == Walk(stream));
}

std::vector<Seed> MakeSeeds() {
  Seed stream;
  for (const FrameType type : {kClassIFrame, kClassPFrame}) {
    stream.AddValue(VideoFrameHead{.type = type, .length = 5, .stamp = 40'000}).AddText("video...");
  }
  for (const FrameType type : {kClassAudio, kClassStoredAudio, kClassOtherData, kStoredUserData}) {
    stream.AddValue(StreamFrameHead{type, 4, 80'000}).AddText("data");
  }
  return {
      Seed().AddValue(Plan{4096, {255, 255, 255, 255}, 0}).Add(stream.bytes),
      Seed().AddValue(Plan{16, {0, 6, 30, 2}, 0x0F31}).Add(stream.bytes),
  };
}

}  // namespace davoravevor::test
