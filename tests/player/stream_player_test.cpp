// The stream player's input, live pacing and recording, driven through its own calls on a clock that stands still.

#include <gmock/gmock.h>

#include "foundation/manual_clock.h"
#include "player/stream_player.h"
#include "recfile/rec_file.h"
#include "support/files.h"
#include "support/stream.h"
#include "support/wait.h"

namespace davoravevor::test {
namespace {

using Payload = std::vector<uint8_t>;

// A live player that has fallen behind: its clock stands still, the first picture is on screen, two more wait, and
// nothing else leaves the video queue unless the player drops it or it is user data.
class BehindLiveStream : public testing::Test {
 protected:
  static constexpr int32_t kQueueBytes = 720000;


  void TearDown() override { player_.reset(); }

  // Starts again with a new player, since only the first picture of a player is shown at once.
  void Open() {
    player_ = std::make_unique<CPlayerStream>();
    player_->SetStreamMode(ZOVORURE_STREAM_LIVE);
    ASSERT_EQ(player_->OpenStream(kQueueBytes, 0), 0);
    ASSERT_EQ(player_->SetDelayTime(1000, 2000), 0);
    if (!record_to_.empty()) {
      ASSERT_EQ(player_->StartPlayRecord(record_to_.c_str(), ZOVORURE_PATH_NARROW), 0);
    }
    for (int i = 0; i < 3; ++i) ASSERT_EQ(Input(stream_.frames[i]), 0);
    ASSERT_TRUE(Eventually([&] { return FreeBytes() == kQueueBytes; }));
  }

  int Input(const Frame& frame) { return player_->InputFrameData(frame.type, frame.stamp, frame.data); }

  uint32_t FreeBytes() const {
    uint32_t free = 0;
    player_->GetSourceBufferRemain(&free);
    return free;
  }

  // `count` frames that fill `bytes` exactly.
  static std::vector<Frame> Filler(uint32_t type, uint64_t stamp, size_t count, size_t bytes) {
    std::vector<Frame> frames(count, Frame{type, stamp, Payload(bytes / count, 0x11)});
    frames.back().data.resize(bytes - (count - 1) * (bytes / count), 0x11);
    return frames;
  }

  const ManualClock time_;
  const Stream stream_{{.frames = 3}};
  std::string record_to_;
  std::unique_ptr<CPlayerStream> player_;
};

// A host offers a refused frame again, as it is told to; the recording holds it once all the same.
class RecordingBehindLiveStream : public BehindLiveStream {
 protected:
  RecordingBehindLiveStream() { record_to_ = dir_ / "a.rec"; }

  // Each frame as its length and its last byte.
  using Summary = std::vector<std::pair<size_t, uint8_t>>;
  static void Note(Summary* frames, Bytes payload) { frames->emplace_back(payload.size(), payload.back()); }

  Summary Recorded() {
    player_->StopPlayRecord();
    Summary frames;
    const std::unique_ptr<CRecFile> reader = CRecFile::CreateRecFile(record_to_);
    while (const RecFramePtr frame = reader ? reader->ReadFrame() : nullptr) Note(&frames, frame->payload());
    return frames;
  }

  const TempDir dir_;
};

TEST_F(RecordingBehindLiveStream, KeepsAFrameOnceThatIsOfferedAgainAfterARefusal) {
  struct Case {
    const char* name;
    std::vector<Frame> filler;  // until the queue refuses
    Frame refused;
    std::function<void()> make_room;
  };
  const std::vector<Frame> video_filler = Filler(ZOVORURE_FRAME_P, 1, 800, kQueueBytes);
  const Case cases[] = {
      {"picture", video_filler, {ZOVORURE_FRAME_P + 3, 2, Payload(64, 1)}, [&] {
         player_->SetPlayBuffer(2 * kQueueBytes);
       }},
      {"user data", video_filler, {ZOVORURE_FRAME_USER_DATA, 0, Payload(64, 1)}, [&] {
         player_->SetPlayBuffer(2 * kQueueBytes);
       }},
      {"sound",
       Filler(ZOVORURE_FRAME_AUDIO, stream_.StampOf(0), 3, 450000),
       {ZOVORURE_FRAME_AUDIO, stream_.StampOf(0), Payload(150000, 1)},
       [&] { player_->OneByOne(); }},  // the picture shown takes the sound before it along
  };
  for (const Case& c : cases) {
    Open();
    for (const Frame& frame : c.filler) ASSERT_EQ(Input(frame), 0) << c.name;
    for (int offer = 0; offer < 3; ++offer) ASSERT_EQ(Input(c.refused), -3) << c.name;
    c.make_room();
    ASSERT_EQ(Input(c.refused), 0) << c.name;
    Frame alike = c.refused;  // what a real stream may well send next
    alike.data.assign(alike.data.size(), 2);
    ASSERT_EQ(Input(alike), 0) << c.name;
    EXPECT_EQ(Input(alike), 0) << c.name;

    Summary wanted;
    for (int i = 0; i < 3; ++i) Note(&wanted, stream_.frames[i].data);
    for (const Frame& frame : c.filler) Note(&wanted, frame.data);
    for (const Frame& frame : {c.refused, alike, alike}) Note(&wanted, frame.data);
    EXPECT_EQ(Recorded(), wanted) << c.name;
  }
}

}  // namespace
}  // namespace davoravevor::test
