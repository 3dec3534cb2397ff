// The stream player's input, live pacing and recording, driven through its own calls on a clock that stands still.

#include <gmock/gmock.h>

#include <numeric>

#include "foundation/manual_clock.h"
#include "foundation/settings.h"
#include "player/stream_player.h"
#include "recfile/rec_file.h"
#include "support/audio_signal.h"
#include "support/files.h"
#include "support/stream.h"
#include "support/wait.h"

namespace davoravevor::test {
namespace {

using Payload = std::vector<uint8_t>;

// Gives what must not happen the time to happen.
void Linger() {
  std::this_thread::sleep_for(std::chrono::milliseconds(150));
}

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

  ManualClock time_;
  const Stream stream_{{.frames = 3}};
  std::string record_to_;
  std::unique_ptr<CPlayerStream> player_;
};

TEST_F(BehindLiveStream, DropsVideoUpToAnIFrameTenSecondsPastItsMaximumDelayWhilePaused) {
  struct Case {
    std::vector<std::pair<uint32_t, uint64_t>> frames;  // type, and ms from the first
    std::vector<int> kept;                              // of those frames
  };
  constexpr uint32_t kI = ZOVORURE_FRAME_I, kP = ZOVORURE_FRAME_P;
  const Case cases[] = {
      {{{kP, 0}, {kI, 1000}, {kP, 11999}}, {0, 1, 2}},
      {{{kP, 0}, {kI, 1000}, {kP, 12000}}, {1, 2}},
      {{{kI, 0}, {kP, 21999}}, {0, 1}},  // an I-frame at the head stays until 20 s past
      {{{kI, 0}, {kP, 1000}, {kI, 2000}, {kP, 22000}}, {2, 3}},
  };
  for (const Case& c : cases) {
    Open();
    player_->Pause(true);  // so that play can't catch up at the maximum delay itself
    for (size_t i = 0; i < c.frames.size(); ++i) {
      const auto [type, ms] = c.frames[i];
      // Each as it comes from the camera: a stamp that leaps ahead of the time that passed is a clock that was set.
      if (i > 0) time_.Advance(ms - c.frames[i - 1].second);
      ASSERT_EQ(Input({type, 10'000'000 + ms * 1000, Payload(100 << i)}), 0);
    }
    const uint32_t kept =
        std::accumulate(c.kept.begin(), c.kept.end(), 0U, [](uint32_t sum, int i) { return sum + (100U << i); });
    EXPECT_TRUE(Eventually([&] { return kQueueBytes - FreeBytes() == kept; })) << "case " << &c - cases;
    Linger();
    EXPECT_EQ(kQueueBytes - FreeBytes(), kept) << "case " << &c - cases;
  }
}

TEST_F(BehindLiveStream, AQueueFullOfBytesGrowsUnlessItHoldsEightHundredFrames) {
  struct Case {
    size_t frames;
    int result;
    uint32_t factor;
  };
  for (const Case& c :
       {Case{100, 0, 8}, {249, 0, 8}, {250, 0, 4}, {499, 0, 4}, {500, 0, 2}, {799, 0, 2}, {800, -3, 1}, {900, -3, 1}}) {
    Open();
    for (const Frame& frame : Filler(ZOVORURE_FRAME_P, 1, c.frames, kQueueBytes)) ASSERT_EQ(Input(frame), 0);
    ASSERT_EQ(FreeBytes(), 0U);
    EXPECT_EQ(Input({ZOVORURE_FRAME_P, 1, Payload(10)}), c.result) << c.frames;
    EXPECT_EQ(FreeBytes(), c.result == 0 ? (c.factor - 1) * kQueueBytes - 10 : 0) << c.frames;
  }
}

TEST_F(BehindLiveStream, DeliversUserDataAtOnceWhilePicturesWait) {
  Open();
  static std::atomic<int> delivered = 0;
  player_->SetUsrDataBack(nullptr, [](const uint8_t*, uint32_t, uint32_t, uint64_t, void*) { ++delivered; });
  ASSERT_EQ(Input({ZOVORURE_FRAME_USER_DATA + 5, 0, {'g', 'p', 's'}}), 0);
  EXPECT_TRUE(Eventually([&] { return delivered == 1; })) << "at the head of the queue";
  ASSERT_EQ(Input({ZOVORURE_FRAME_P, 1, {1}}), 0);
  ASSERT_EQ(Input({ZOVORURE_FRAME_USER_DATA, 0, {'g', 'p', 's'}}), 0);
  Linger();
  EXPECT_EQ(delivered, 1) << "behind a picture that waits";
}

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

  // Fills the video queue and the sound queue, so that both refuse.
  void FillQueues() {
    for (const std::vector<Frame>& filler : {video_filler_, sound_filler_}) {
      for (const Frame& frame : filler) ASSERT_EQ(Input(frame), 0);
    }
  }

  // What a file begins with once the queues are full.
  Summary Filled() const {
    Summary frames;
    for (int i = 0; i < 3; ++i) Note(&frames, stream_.frames[i].data);
    for (const std::vector<Frame>& filler : {video_filler_, sound_filler_}) {
      for (const Frame& frame : filler) Note(&frames, frame.data);
    }
    return frames;
  }

  const TempDir dir_;
  const std::vector<Frame> video_filler_ = Filler(ZOVORURE_FRAME_P, 1, 800, kQueueBytes);
  const std::vector<Frame> sound_filler_ = Filler(ZOVORURE_FRAME_AUDIO, stream_.StampOf(0), 3, 450000);
};

TEST_F(RecordingBehindLiveStream, KeepsAFrameOnceThatIsOfferedAgainAfterARefusal) {
  struct Case {
    const char* name;
    std::vector<Frame> filler;  // until the queue refuses
    Frame refused;
    Frame other;  // of the other medium, which a host sends before it offers the refused frame again
    std::function<void()> make_room;
  };
  const std::vector<Frame> video_filler = Filler(ZOVORURE_FRAME_P, 1, 800, kQueueBytes);
  const Case cases[] = {
      {"picture",
       video_filler,
       {ZOVORURE_FRAME_P + 3, 2, Payload(64, 1)},
       {ZOVORURE_FRAME_AUDIO, stream_.StampOf(0), Payload(160, 3)},
       [&] { player_->SetPlayBuffer(2 * kQueueBytes); }},
      {"user data",
       video_filler,
       {ZOVORURE_FRAME_USER_DATA, 0, Payload(64, 1)},
       {ZOVORURE_FRAME_AUDIO, stream_.StampOf(0), Payload(160, 3)},
       [&] { player_->SetPlayBuffer(2 * kQueueBytes); }},
      {"sound",
       Filler(ZOVORURE_FRAME_AUDIO, stream_.StampOf(0), 3, 450000),
       {ZOVORURE_FRAME_AUDIO, stream_.StampOf(0), Payload(150000, 1)},
       {ZOVORURE_FRAME_P, 2, Payload(64, 3)},
       [&] { player_->OneByOne(); }},  // the picture shown takes the sound before it along
  };
  for (const bool with_other : {false, true}) {
    for (const Case& c : cases) {
      const std::string name = c.name + std::string(with_other ? " between frames of the other medium" : "");
      Open();
      for (const Frame& frame : c.filler) ASSERT_EQ(Input(frame), 0) << name;
      for (int offer = 0; offer < 3; ++offer) {
        ASSERT_EQ(Input(c.refused), -3) << name;
        if (with_other) {
          ASSERT_EQ(Input(c.other), 0) << name;
        }
      }
      c.make_room();
      ASSERT_EQ(Input(c.refused), 0) << name;
      Frame alike = c.refused;  // what a real stream may well send next
      alike.data.assign(alike.data.size(), 2);
      ASSERT_EQ(Input(alike), 0) << name;
      EXPECT_EQ(Input(alike), 0) << name;

      Summary wanted;
      for (int i = 0; i < 3; ++i) Note(&wanted, stream_.frames[i].data);
      for (const Frame& frame : c.filler) Note(&wanted, frame.data);
      Note(&wanted, c.refused.data);
      for (int i = 0; i < 3 * with_other; ++i) Note(&wanted, c.other.data);
      for (const Frame& frame : {alike, alike}) Note(&wanted, frame.data);
      EXPECT_EQ(Recorded(), wanted) << name;
    }
  }
}

TEST_F(RecordingBehindLiveStream, KeepsAWaitingFrameOnceWhileAnotherIsRefusedAgainAndAgain) {
  Open();
  ASSERT_NO_FATAL_FAILURE(FillQueues());
  const Frame picture = {ZOVORURE_FRAME_P, 2, Payload(64, 1)};
  const Frame piece = {ZOVORURE_FRAME_AUDIO, stream_.StampOf(0), Payload(150000, 3)};
  ASSERT_EQ(Input(picture), -3);
  for (int offer = 0; offer < 8; ++offer) ASSERT_EQ(Input(piece), -3);
  player_->SetPlayBuffer(2 * kQueueBytes);
  player_->OneByOne();  // the picture shown takes the sound before it along
  ASSERT_EQ(Input(piece), 0);
  ASSERT_EQ(Input(picture), 0);

  Summary wanted = Filled();
  Note(&wanted, picture.data);
  Note(&wanted, piece.data);
  EXPECT_EQ(Recorded(), wanted);
}

// Many hosts give up on refused sound and send the next piece, while they offer a refused picture again.
TEST_F(RecordingBehindLiveStream, KeepsAWaitingPictureOnceWhileRefusedSoundIsGivenUpOn) {
  for (const int rounds : {1, 4}) {
    for (const int given_up : {7, 8}) {
      Open();
      ASSERT_NO_FATAL_FAILURE(FillQueues());
      const Frame picture = {ZOVORURE_FRAME_P, 2, Payload(64, 1)};
      std::vector<Frame> dropped;
      for (int round = 0; round < rounds; ++round) {
        ASSERT_EQ(Input(picture), -3);
        for (int piece = 0; piece < given_up; ++piece) {
          const auto number = static_cast<uint8_t>(dropped.size());
          dropped.push_back({ZOVORURE_FRAME_AUDIO, stream_.StampOf(0) + number * 1000U, Payload(150000, number)});
          ASSERT_EQ(Input(dropped.back()), -3);
        }
      }
      player_->SetPlayBuffer(2 * kQueueBytes);
      ASSERT_EQ(Input(picture), 0);

      Summary wanted = Filled();
      Note(&wanted, picture.data);
      for (const Frame& frame : dropped) Note(&wanted, frame.data);
      const Summary recorded = Recorded();
      EXPECT_EQ(recorded.size(), wanted.size()) << rounds << " rounds of " << given_up;
      EXPECT_EQ(recorded, wanted) << rounds << " rounds of " << given_up;
    }
  }
}

// A stream that is recorded while it is played back from its temporary file, on the clock of the wall.
class RecordingTempFileStream : public testing::Test {
 protected:
  RecordingTempFileStream() { stream_.AddSound(ZOVORURE_AUDIO_G711A, Tone(440, 8000, 3 * 8000)); }

  void Open() {
    player_ = std::make_unique<CPlayerStream>();
    player_->SetStreamMode(ZOVORURE_STREAM_TEMP_FILE);
    ASSERT_EQ(player_->OpenStream(1 << 20, 0), 0);
    ASSERT_EQ(player_->SetStreamAttr(BytesOf(stream_.attr)), 0);
  }

  void Feed(size_t first, size_t end) {
    for (size_t i = first; i < end; ++i) {
      const Frame& frame = stream_.frames[i];
      ASSERT_EQ(player_->InputFrameData(frame.type, frame.stamp, frame.data), 0);
    }
  }

  // The frames not read back yet.
  uint32_t Remaining() const {
    uint32_t count = 0;
    player_->GetVideoFrameNum(&count);
    return count;
  }

  std::vector<Payload> Recorded() {
    EXPECT_EQ(player_->StopPlayRecord(), 0);
    std::vector<Payload> records;
    const std::unique_ptr<CRecFile> reader = CRecFile::CreateRecFile(dir_ / "a.rec");
    while (const RecFramePtr frame = reader ? reader->ReadFrame() : nullptr) {
      records.emplace_back(frame->payload().begin(), frame->payload().end());
    }
    return records;
  }

  std::vector<Payload> Sent(size_t first) const {
    std::vector<Payload> frames;
    for (size_t i = first; i < stream_.frames.size(); ++i) frames.push_back(stream_.frames[i].data);
    return frames;
  }

  // The place among the frames of the picture with this number.
  size_t PlaceOf(int picture) const {
    const auto at = std::ranges::find_if(stream_.frames, [&](const Frame& frame) {
      return frame.type != ZOVORURE_FRAME_AUDIO && frame.stamp == stream_.StampOf(picture);
    });
    return at - stream_.frames.begin();
  }

  Stream stream_{{.frames = 300, .gop = 25, .fps = 100}};
  const TempDir dir_;
  std::unique_ptr<CPlayerStream> player_;
};

TEST_F(RecordingTempFileStream, KeepsEachFrameOnceInTheOrderOfArrivalWhateverPlayDoes) {
  struct Case {
    const char* name;
    std::function<void()> control;  // once a third of the frames has been read back
    std::function<void()> undo;     // a moment later
  };
  const auto nothing = [] {};
  const Case cases[] = {
      {"I-frame play on and off", [&] { player_->SetPlayIFrame(true); }, [&] { player_->SetPlayIFrame(false); }},
      {"fast play and back", [&] { player_->SetPlayRate(8); }, [&] { player_->SetPlayRate(0); }},
      {"fast play left on", [&] { player_->SetPlayRate(8); }, nothing},
      {"a seek back to the first frame", [&] { player_->SeekIFramStamp(stream_.StampOf(0)); }, nothing},
      {"backward play and forward again", [&] { player_->SetPlayBackIFrame(true); },
       [&] { player_->SetPlayBackIFrame(false); }},
      {"steps and seeks while paused",
       [&] {
         player_->Pause(true);
         player_->PlayOneFrameData(true, false);
         for (int step = 0; step < 3; ++step) player_->PlayOneFrameData(false, false);
         player_->PlayOneFrameData(false, true);
         player_->SetPlayTime(0);
         player_->SetPlayTime(2500);
       },
       [&] { player_->Pause(false); }},
  };
  for (const Case& c : cases) {
    Open();
    ASSERT_EQ(player_->StartPlayRecord((dir_ / "a.rec").c_str(), ZOVORURE_PATH_NARROW), 0);
    Feed(0, stream_.frames.size());
    ASSERT_TRUE(Eventually([&] { return Remaining() < stream_.frames.size() * 2 / 3; })) << c.name;
    c.control();
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    c.undo();
    ASSERT_TRUE(Eventually([&] { return Remaining() == 0; })) << c.name;
    Linger();
    const std::vector<Payload> records = Recorded();
    EXPECT_EQ(records.size(), stream_.frames.size()) << c.name;
    EXPECT_TRUE(records == Sent(0)) << c.name;
  }
}

// What the host sends after the start, from its next I-frame on; not what play reads back later of what came before.
TEST_F(RecordingTempFileStream, BeginsWithWhatArrivesAfterTheStartWhilePlayLagsBehind) {
  Open();
  player_->Pause(true);
  const size_t start = PlaceOf(140);
  Feed(0, start);
  ASSERT_GT(Remaining(), start / 2) << "play lags behind";
  ASSERT_EQ(player_->StartPlayRecord((dir_ / "a.rec").c_str(), ZOVORURE_PATH_NARROW), 0);
  Feed(start, stream_.frames.size());
  player_->Pause(false);
  ASSERT_TRUE(Eventually([&] { return Remaining() == 0; }));
  Linger();
  const std::vector<Payload> records = Recorded();
  EXPECT_EQ(records.size(), stream_.frames.size() - PlaceOf(150));
  EXPECT_TRUE(records == Sent(PlaceOf(150)));
}

TEST(StreamInput, MapsTheCodesOfTheFramedStream) {
  const std::pair<FrameType, FrameType> cases[] = {
      {ZOVORURE_FRAME_STREAM_ATTR, ZOVORURE_FRAME_STREAM_ATTR},
      {ZOVORURE_FRAME_RESERVED, ZOVORURE_FRAME_RESERVED},
      {0x63643000, ZOVORURE_FRAME_I},
      {0x63643100, ZOVORURE_FRAME_P},
      {0x63643230, ZOVORURE_FRAME_AUDIO},
      {0x63643939, ZOVORURE_FRAME_USER_DATA},
      {0x63643200, 0x63643939},  // sound of another kind
      {0x62773100, 0x63643939},  // the sound of native files
      {0x63643900, 0x63643939},
      {0x63643800, 0x63643939},
      {0x63643035, 0x63643939},  // a video code is compared whole
      {ZOVORURE_FRAME_USER_DATA, 0x63643939},
  };
  for (const auto& [parsed, mapped] : cases) EXPECT_EQ(CPlayerStream::MapParsedType(parsed), mapped) << parsed;
}

// Only what the decoder is chosen by.
struct DecoderChoice : CBasePlayer {
  using CBasePlayer::DecoderCodec;
  using CBasePlayer::VideoSetup;
};

TEST(DecoderChoice, AFixedDecoderReplacesOnlyTheH264Ones) {
  struct Case {
    int32_t fixed;
    uint32_t codec;
    uint32_t chosen;
  };
  for (const Case& c : {Case{-1, 0, 0},
                        {-1, 1, 1},
                        {2, 0, 0},
                        {2, 1, 1},
                        {0, 1, 0},
                        {0, 2, 0},
                        {1, 0, 1},
                        {1, 2, 1},
                        {0, 3, 3},
                        {1, 3, 3},
                        {0, 4, 4},
                        {1, 4, 4}}) {
    g_nFixedDecoder = c.fixed;
    EXPECT_EQ(DecoderChoice::DecoderCodec({.codec = c.codec}), c.chosen) << c.fixed << " for " << c.codec;
  }
  g_nFixedDecoder = -1;
}

}  // namespace
}  // namespace davoravevor::test
