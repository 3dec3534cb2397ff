// A window that applies its state over and over, on a timer or at each resize, repeats controls with the values in
// force. Such a call changes nothing: play keeps its pace. Every row plays on its own player, all on one clock that the
// test drives.

#include <gmock/gmock.h>

#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "foundation/manual_clock.h"
#include "player/file_player.h"
#include "player/stream_player.h"
#include "support/files.h"
#include "support/stream.h"

namespace davoravevor::test {
namespace {

using namespace std::chrono_literals;

// Plays one clip through many file and stream players at once and counts the pictures that each
// draws while one control is called at a fixed period. At each step of the clock a row feeds its
// live stream if a frame is due and, after the warm-up, repeats its control. The decode callback
// notes the tick of each new picture under a lock, and after the loop the test compares the count
// with what the kind of play owes.
constexpr int kFps = 25;
constexpr uint32_t kFrameMs = 1000 / kFps;
constexpr int kGop = kFps;
// Divides the frame time, the warm-up and the periods in the table, because Row::At() looks for
// exact multiples. Steps of 30 ms would meet only every third 40 ms frame.
constexpr uint32_t kStepMs = 10;
constexpr uint32_t kWarmUpMs = 1500;
constexpr uint32_t kMeasuredMs = 4000;
constexpr uint32_t kMinDelayMs = 500;
constexpr uint32_t kMaxDelayMs = 3000;

enum class Play { kFile, kFileHalfSpeed, kFileIFrames, kLive, kTempFile };
enum class Control { kPlay, kRate, kIFrameSwitch, kSound, kDelays, kRefresh, kStreamMode };

struct Case {
  Control control;
  uint32_t every_ms;
  Play play;
};

std::string NameOf(const Case& c) {
  // Indexed by the enum's value, so the order here and in kPlays must follow Control and Play.
  static const char* const kControls[] = {"Pause(0)",     "SetPlayRate", "SetPlayIFrame", "PlaySound",
                                          "SetDelayTime", "FlashWnd",    "SetStreamMode"};
  static const char* const kPlays[] = {"file", "file at half speed", "I-frame play of a file", "live",
                                       "a stream's temporary file"};
  return std::string(kControls[static_cast<int>(c.control)]) + " every " + std::to_string(c.every_ms) + " ms, " +
         kPlays[static_cast<int>(c.play)];
}

// The constructor and Repeat() both take the rate from here, so the repeated value is the one in
// force.
int32_t RateOf(Play play) {
  return play == Play::kFileHalfSpeed ? -1 : 0;
}

uint32_t ModeOf(Play play) {
  return play == Play::kTempFile ? ZOVORURE_STREAM_TEMP_FILE : ZOVORURE_STREAM_LIVE;
}

// Over 4000 ms this gives 100 pictures at normal speed, 50 at half speed with 80 ms for each, and
// 4 in I-frame play, which shows one picture per group of 25.
uint32_t DueIn(uint32_t ms, Play play) {
  switch (play) {
    case Play::kFileHalfSpeed:
      return ms / (2 * kFrameMs);
    case Play::kFileIFrames:
      return ms / (kGop * kFrameMs);
    default:
      return ms / kFrameMs;
  }
}

// One row: a player, and the ticks at which it drew a picture that it hadn't drawn just before.
class Row {
 public:
  Row(const Case& c, const Stream& stream, const std::string& path) : case_(c), stream_(stream) {
    if (c.play == Play::kLive || c.play == Play::kTempFile) {
      stream_player_ = std::make_unique<CPlayerStream>();
      Check(stream_player_->OpenStream(4 << 20, 0));
      Check(stream_player_->SetStreamMode(ModeOf(c.play)));
      Check(stream_player_->SetDelayTime(kMinDelayMs, kMaxDelayMs));
      Check(stream_player_->SetStreamAttr({reinterpret_cast<const uint8_t*>(&stream.attr), sizeof stream.attr}));
      player_ = stream_player_.get();
    } else {
      stream.WriteRecording(path);
      file_player_ = std::make_unique<CPlayerFile>();
      Check(file_player_->OpenFile(path.c_str(), 0));
      player_ = file_player_.get();
    }
    // The row travels as the user pointer, since the lambda captures nothing. The stamp comes in
    // two halves; the shift binds tighter than the |, so `high` fills the upper 32 bits.
    player_->SetDecCBEx(this, [](const uint8_t*, uint32_t, uint32_t, uint32_t, uint32_t low, uint32_t high,
                                 void* user) { static_cast<Row*>(user)->OnDrawn(uint64_t{high} << 32 | low); });
    if (c.control == Control::kSound) player_->PlaySound();
    if (file_player_) {
      Check(file_player_->Play());
      player_->SetPlayRate(RateOf(c.play));
      if (c.play == Play::kFileIFrames) player_->SetPlayIFrame(true);
    } else if (c.play == Play::kTempFile) {
      while (next_frame_ < stream.frames.size()) Feed();
    } else {
      // 500 / 40 gives 12 frames, or 480 ms; At(0) adds one more, and the 520 ms then cover the
      // minimum delay.
      for (int i = 0; i < static_cast<int>(kMinDelayMs / kFrameMs); ++i) Feed();
    }
  }

  // Closes the player while mutex_ and ticks_, which the callback uses, still exist: they are
  // declared after the players and so are destroyed before them.
  ~Row() { player_->Close(); }

  const Case& GetCase() const { return case_; }

  // The test's clock has moved on to `ms` from the start.
  void At(uint32_t ms) {
    if (case_.play == Play::kLive && ms % kFrameMs == 0) Feed();
    // The first call falls on 1500 ms, where counting starts; with a period of 300 the next come
    // at 1800 and 2100.
    if (ms >= kWarmUpMs && (ms - kWarmUpMs) % case_.every_ms == 0) Repeat();
  }

  // Since the first call of the control.
  uint32_t DrawnWhileRepeated(uint32_t start_tick) const {
    const std::lock_guard lock(mutex_);
    uint32_t drawn = 0;
    // One unsigned comparison checks both ends of the span: a tick 10 ms before start_tick wraps
    // to 4294967286 and drops out.
    for (const uint32_t tick : ticks_) drawn += tick - start_tick < kMeasuredMs ? 1 : 0;
    return drawn;
  }

 private:
  void Feed() {
    if (next_frame_ >= stream_.frames.size()) return;
    const Frame& frame = stream_.frames[next_frame_++];
    Check(stream_player_->InputFrameData(frame.type, frame.stamp, frame.data));
  }

  void Repeat() {
    switch (case_.control) {
      case Control::kPlay:
        player_->Pause(false);
        break;
      case Control::kRate:
        player_->SetPlayRate(RateOf(case_.play));
        break;
      case Control::kIFrameSwitch:
        player_->SetPlayIFrame(case_.play == Play::kFileIFrames);
        break;
      case Control::kSound:
        player_->PlaySound();
        break;
      case Control::kDelays:
        // stream_player_ is null in a file row, so the table may pair kDelays and kStreamMode only
        // with stream play.
        stream_player_->SetDelayTime(kMinDelayMs, kMaxDelayMs);
        break;
      case Control::kRefresh:
        player_->FlashWnd(true);
        break;
      case Control::kStreamMode:
        stream_player_->SetStreamMode(ModeOf(case_.play));
        break;
    }
  }

  void OnDrawn(uint64_t stamp) {
    const std::lock_guard lock(mutex_);
    // A redraw of the same picture, as a refresh may cause, must not count, or it could hide a row
    // that has lost its pace.
    if (stamp == last_stamp_) return;
    last_stamp_ = stamp;
    ticks_.push_back(GetTickCount());
  }

  const Case case_;
  const Stream& stream_;
  std::unique_ptr<CPlayerFile> file_player_;
  std::unique_ptr<CPlayerStream> stream_player_;
  // Points to whichever of the two players the row owns; the other stays null.
  CBasePlayer* player_ = nullptr;
  size_t next_frame_ = 0;

  mutable std::mutex mutex_;
  uint64_t last_stamp_ = 0;
  std::vector<uint32_t> ticks_;
};

TEST(RepeatedControl, WithTheValuesInForceKeepsThePaceOfPlay) {
  const Case cases[] = {
      {Control::kPlay, 100, Play::kFile},
      {Control::kPlay, 100, Play::kFileHalfSpeed},
      {Control::kPlay, 300, Play::kFileIFrames},
      {Control::kPlay, 30, Play::kFile},
      {Control::kPlay, 100, Play::kLive},
      {Control::kPlay, 30, Play::kLive},
      {Control::kRate, 100, Play::kFile},
      {Control::kRate, 100, Play::kFileHalfSpeed},
      {Control::kRate, 30, Play::kLive},
      {Control::kIFrameSwitch, 100, Play::kFile},
      {Control::kIFrameSwitch, 300, Play::kFileIFrames},
      {Control::kIFrameSwitch, 30, Play::kLive},
      {Control::kSound, 100, Play::kFile},
      {Control::kSound, 30, Play::kLive},
      {Control::kDelays, 30, Play::kLive},
      {Control::kRefresh, 30, Play::kFile},
      {Control::kRefresh, 300, Play::kFileIFrames},
      {Control::kRefresh, 30, Play::kLive},
      {Control::kStreamMode, 100, Play::kLive},
      {Control::kStreamMode, 30, Play::kLive},
      {Control::kPlay, 100, Play::kTempFile},
  };
  const Stream stream(ClipOptions{.width = 128, .height = 128, .frames = 10 * kFps, .gop = kGop, .fps = kFps});
  const TempDir dir;
  ManualClock time;
  const uint32_t start_tick = GetTickCount() + kWarmUpMs;
  std::vector<std::unique_ptr<Row>> rows;
  for (const Case& c : cases) {
    rows.push_back(std::make_unique<Row>(c, stream, dir / ("row" + std::to_string(rows.size()) + ".rec")));
  }
  for (uint32_t ms = 0; ms < kWarmUpMs + kMeasuredMs; ms += kStepMs) {
    for (const auto& row : rows) row->At(ms);
    // Real time must pass too, so that drawing on other threads can catch up before the clock
    // moves on.
    std::this_thread::sleep_for(std::chrono::milliseconds(kStepMs));
    time.Advance(kStepMs);
  }
  // What a loaded machine leaves out of the last pictures of a row.
  const auto margin = [](uint32_t due) { return due / 20 + 1; };
  for (const auto& row : rows) {
    const uint32_t due = DueIn(kMeasuredMs, row->GetCase().play);
    // With the margin, normal speed needs 94 of 100 pictures, half speed 47 of 50 and I-frame play
    // 3 of 4.
    EXPECT_GE(row->DrawnWhileRepeated(start_tick) + margin(due), due) << NameOf(row->GetCase());
  }
}

}  // namespace
}  // namespace davoravevor::test
