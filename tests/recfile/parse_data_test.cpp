/*
 * Feeds chunks of bytes to a CParseData and checks which frames come out, what it refuses and how
 * much memory it keeps. The tests push bytes with InputData, then take copies of the frames
 * through Drain and compare them with the frames the stream was built from. Frames not yet taken
 * hold space, so the order of feeding and draining decides what fits. The cuts and the random
 * damage come from a generator with a fixed seed.
 */
#include "recfile/parse_data.h"

#include <gmock/gmock.h>

#include <random>

#include "recordings.h"
#include "support/failing_allocations.h"

namespace davoravevor::test {
namespace {

using testing::ElementsAre;

class Parser : public testing::Test {
 protected:
  Parser() { parser_.SetBufferSize(CParseData::kStreamBufferBytes); }

  // Each payload is copied before its frame is released, so the result does not depend on the
  // parser's buffer.
  Frames Drain() {
    Frames frames;
    while (const auto frame = parser_.GetFrame()) {
      frames.push_back({frame->type, frame->stamp, {frame->payload.begin(), frame->payload.end()}});
      parser_.ReleaseFrame(*frame);
    }
    parser_.Compact();
    return frames;
  }

  // Feeds chunks of 1 to `longest` bytes.
  Frames Parse(Bytes stream, size_t longest) {
    // Bytes left from an earlier call would join this stream and spoil the comparison of two
    // chunkings.
    parser_.Reset();
    Frames frames;
    while (!stream.empty()) {
      const size_t length = std::min(stream.size(), 1 + random_() % longest);
      EXPECT_TRUE(parser_.InputData(stream.first(length)));
      stream = stream.subspan(length);
      std::ranges::move(Drain(), std::back_inserter(frames));
    }
    return frames;
  }

  CParseData parser_;
  std::mt19937 random_{1};
};

TEST_F(Parser, GivesTheSameFramesForAnyChunkingOfADamagedStream) {
  const Frames frames = {{kI | 0x35, 1, Noise(700)}, {kP, 2, Framed({kI, 99, Noise(5)})},  // a payload is not searched
                         {kAudio, 3, Noise(13)},     {0x63643230, 4, {}},
                         {0x63643800, 0, Noise(9)},  {0x63643939, 0, Noise(40)},
                         {kP, 5, Noise(3)}};
  // damage[i] goes in front of frames[i]. The third is a whole record that must not come out: kI |
  // 0x40 is no frame's type, though kI | 0x35 above is. The fourth is one byte over the largest
  // length.
  const std::vector<Blob> damage = {Noise(101),
                                    Blob(7),
                                    Framed({kI | 0x40, 98, Noise(10)}),
                                    Le32(kP) + Le32(kMaxFrameBytes + 1),
                                    Le32(kAudio) + Le32(0xFFFFFFF0),
                                    Le32(kI),  // its length is the next head's code
                                    {}};
  Blob stream;
  for (size_t i = 0; i < frames.size(); ++i) stream = stream + damage[i] + Framed(frames[i]);
  for (size_t longest = 1; longest < 3000; longest += 1 + longest / 16) ASSERT_EQ(Parse(stream, longest), frames);

  // Damage at random places makes other frames, but again the same ones for every chunking.
  for (int round = 0; round < 200; ++round) {
    Blob broken = stream + stream;
    for (int i = 0; i < 30; ++i) broken[random_() % broken.size()] = random_();
    // The start is 0 to 899 and the end 900, so 1 to 900 bytes go.
    broken.erase(broken.begin() + random_() % 900, broken.begin() + 900);
    const Frames whole = Parse(broken, SIZE_MAX);
    for (const size_t longest : {1, 9, 200}) ASSERT_EQ(Parse(broken, longest), whole);
  }
}

TEST_F(Parser, GrowsForLargeFramesAndForChunksBehindAPartialFrame) {
  const Frames frames = {{kI, 1, Noise(300000)}, {kI, 2, Noise(400000)}, {kI, 3, Blob(kMaxFrameBytes, 7)}};
  EXPECT_EQ(Parse(Framed(frames[0]) + Framed(frames[1]) + Framed(frames[2]), 250000), frames);
}

TEST_F(Parser, RefusesAChunkWholeWhileFramesWait) {
  const Frame frame{kP, 1, Noise(100000)};
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(parser_.InputData(Framed(frame)));
  const size_t free_bytes = parser_.GetFreeBytes();
  EXPECT_FALSE(parser_.InputData(Framed(frame)));
  EXPECT_EQ(parser_.GetFreeBytes(), free_bytes);
  EXPECT_TRUE(parser_.GetFrame());  // and not released
  // A frame given out but not released must survive this: Drain still finds all three.
  parser_.Compact();
  EXPECT_THAT(Drain(), ElementsAre(frame, frame, frame));
  EXPECT_TRUE(parser_.InputData(Framed(frame)));
}

TEST_F(Parser, KeepsItsMemoryBounded) {
  for (int i = 0; i < 20; ++i) ASSERT_TRUE(parser_.InputData(Blob(200000, 0xFF)));
  Drain();
  // Seven bytes stay, one less than a code and its length take, as the next chunk could complete
  // them.
  EXPECT_EQ(parser_.GetFreeBytes(), CParseData::kStreamBufferBytes - 7);

  // A buffer still sized for this chunk would have almost 2 * kMaxFrameBytes free and fail the
  // check below.
  ASSERT_TRUE(parser_.InputData(Blob(2 * kMaxFrameBytes)));
  Drain();
  EXPECT_LT(parser_.GetFreeBytes(), 3 * kMaxFrameBytes / 2);
}

TEST_F(Parser, LosesNothingWhenItCannotGrow) {
  const Frame frame{kI, 1, Noise(500000)};
  const Blob stream = Framed(frame);
  ASSERT_TRUE(parser_.InputData(Bytes(stream).first(1000)));
  {
    // Ends with the block, so the same bytes can be offered again; they complete the frame only if
    // the refusal kept the first 1000.
    const FailingAllocations failing(400000);
    EXPECT_FALSE(parser_.InputData(Bytes(stream).subspan(1000)));
  }
  ASSERT_TRUE(parser_.InputData(Bytes(stream).subspan(1000)));
  EXPECT_THAT(Drain(), ElementsAre(frame));
}

}  // namespace
}  // namespace davoravevor::test
