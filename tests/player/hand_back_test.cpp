// Normal play and single steps after play that passed over all but the I-frames, on a clock that the test drives. Each
// picture carries its number, so that its place and its stamp can both be checked, on the screen and in the decoded-
// picture callback.

#include <gmock/gmock.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <utility>

#include "foundation/manual_clock.h"
#include "player/file_player.h"
#include "player/group_player.h"
#include "support/files.h"
#include "support/stream.h"
#include "support/wait.h"

namespace davoravevor::test {
namespace {

using namespace std::chrono_literals;

constexpr int kPictures = 100;
constexpr int kGop = 25;
constexpr uint32_t kFrameMs = 40;
constexpr int32_t kFastRate = 5;
constexpr int32_t kFasterRate = 8;

// first, first + 1, ... up to and including last.
std::vector<int> Range(int first, int last) {
  std::vector<int> numbers;
  for (int n = first; n <= last; ++n) numbers.push_back(n);
  return numbers;
}

// Where a sequence of picture numbers goes back or stands still, as "24 after 30".
std::vector<std::string> StepsBack(const std::vector<int>& numbers) {
  std::vector<std::string> steps;
  for (size_t i = 1; i < numbers.size(); ++i) {
    if (numbers[i] <= numbers[i - 1]) {
      steps.push_back(std::to_string(numbers[i]) + " after " + std::to_string(numbers[i - 1]));
    }
  }
  return steps;
}

std::string Listed(const std::vector<int>& numbers) {
  std::string list;
  for (const int number : numbers) list += (list.empty() ? "" : " ") + std::to_string(number);
  return list;
}

// The pictures that a player draws, without repeats, and those that it hands to the host as it decodes them, all of
// them, named by the numbers that they carry.
class Watcher {
 public:
  Watcher(const Stream& stream, CBasePlayer& player) : stream_(stream) {
    player.SetDecCBEx(
        this, [](const uint8_t* picture, uint32_t, uint32_t width, uint32_t, uint32_t low, uint32_t high, void* user) {
          static_cast<Watcher*>(user)->OnPicture(ReadNumber(picture, width), uint64_t{high} << 32 | low);
        });
    player.SetDecCallBack(
        this, [](uint8_t* y, uint32_t y_stride, uint8_t*, uint8_t*, uint32_t, uint32_t, uint32_t, uint64_t stamp,
                 uint32_t, void* user) { static_cast<Watcher*>(user)->OnHanded(ReadNumber(y, y_stride), stamp); });
  }

  // The pictures that the decoded-picture callback got since the last call.
  std::vector<int> TakeHanded() {
    const std::lock_guard lock(mutex_);
    return std::exchange(handed_, {});
  }

  int LastShown() const {
    const std::lock_guard lock(mutex_);
    return shown_.empty() ? -1 : shown_.back();
  }

  // Calls `action` once, from the callback, for the first picture that is neither the last one again nor the next.
  void AtLeap(std::function<void()> action) {
    const std::lock_guard lock(mutex_);
    at_leap_ = std::move(action);
  }

  bool HasLeapt() const {
    const std::lock_guard lock(mutex_);
    return !at_leap_;
  }

  // From the last time that `picture` was shown on.
  std::vector<int> ShownFrom(int picture) const {
    const std::lock_guard lock(mutex_);
    const auto last = std::ranges::find(shown_.rbegin(), shown_.rend(), picture);
    return last == shown_.rend() ? std::vector<int>() : std::vector<int>(std::prev(last.base()), shown_.end());
  }

  [[nodiscard]] bool AwaitShown(int picture, std::chrono::seconds limit = 10s) const {
    return Eventually(
        [&] {
          const std::lock_guard lock(mutex_);
          return !shown_.empty() && shown_.back() == picture;
        },
        limit);
  }

  // A picture that is handed as it is shown may reach the host a little after the draw, from the decode thread.
  [[nodiscard]] bool AwaitHanded(int picture, std::chrono::seconds limit = 10s) const {
    return Eventually(
        [&] {
          const std::lock_guard lock(mutex_);
          return std::ranges::find(handed_, picture) != handed_.end();
        },
        limit);
  }

  // The pictures that came with a stamp other than their own.
  std::set<std::string> Misstamped() const {
    const std::lock_guard lock(mutex_);
    return misstamped_;
  }

 private:
  void OnPicture(int number, uint64_t stamp) {
    std::function<void()> at_leap;
    {
      const std::lock_guard lock(mutex_);
      if (!shown_.empty() && number != shown_.back() && number != shown_.back() + 1) {
        at_leap = std::exchange(at_leap_, nullptr);
      }
      if (shown_.empty() || shown_.back() != number) shown_.push_back(number);
      if (const int stamped_as = stream_.PictureAt(stamp); stamped_as != number) {
        misstamped_.insert("picture " + std::to_string(number) + " with the stamp of " + std::to_string(stamped_as));
      }
    }
    if (at_leap) at_leap();
  }

  void OnHanded(int number, uint64_t stamp) {
    const std::lock_guard lock(mutex_);
    handed_.push_back(number);
    if (const int stamped_as = stream_.PictureAt(stamp); stamped_as != number) {
      misstamped_.insert("handed picture " + std::to_string(number) + " with the stamp of " +
                         std::to_string(stamped_as));
    }
  }

  const Stream& stream_;
  mutable std::mutex mutex_;
  std::vector<int> shown_;
  std::vector<int> handed_;
  std::set<std::string> misstamped_;
  std::function<void()> at_leap_;
};

// One kind of player. Its steps pause it.
class Rig {
 public:
  virtual ~Rig() = default;
  virtual CBasePlayer& player() = 0;
  // Plays, with all of the stream at hand.
  virtual void Start(const Stream& stream) = 0;
  virtual void Step() = 0;
  // To the I-frame before the picture on screen.
  virtual void StepBack() = 0;
  // Plays I-frames alone, or all pictures at the normal rate.
  virtual void PlayIFramesOnly(bool on) = 0;
  // Ends I-frame play with a pause, so that nothing else comes first.
  virtual void PauseIFramePlay() = 0;
  // How long I-frame play takes from one I-frame to the next.
  virtual uint32_t IFrameMs() const = 0;
  // I-frame play has read the I-frame that follows the picture on screen.
  virtual bool HasReadNextIFrame() = 0;
  // Plays on from a pause, with `picture` on screen.
  virtual void Resume(int /*picture*/) { player().Pause(false); }
  virtual void SetRate(int32_t rate) { player().SetPlayRate(rate); }
};

// Of a temporary file: every frame up to and including that I-frame, and perhaps more.
bool HasReadUpTo(CPlayerStream& player, int frame) {
  uint32_t remaining = 0;
  player.GetVideoFrameNum(&remaining);
  return static_cast<int>(remaining) <= kPictures - frame - 1;
}

// Plays I-frames alone either fast or, with the I-frame switch, at the normal rate.
class FileRig : public Rig {
 public:
  FileRig(std::string path, bool by_switch) : path_(std::move(path)), by_switch_(by_switch) {}
  ~FileRig() override { player_.Close(); }  // before the player's threads see it as a CPlayerFile alone
  CBasePlayer& player() override { return player_; }
  void Start(const Stream& stream) override {
    stream.WriteRecording(path_);
    EXPECT_EQ(player_.OpenFile(path_.c_str(), 0), 0);
    EXPECT_EQ(player_.Play(), 0);
  }
  void Step() override { EXPECT_EQ(player_.OneByOne(), 0); }
  void StepBack() override { EXPECT_EQ(player_.PlayOneIFrame(false), 0); }
  void PlayIFramesOnly(bool on) override {
    if (!by_switch_) {
      player_.SetPlayRate(on ? kFastRate : 0);
      return;
    }
    player_.SetPlayIFrame(on);
    if (on) player_.Pause(false);
  }
  void PauseIFramePlay() override {
    player_.Pause(true);
    if (by_switch_) player_.SetPlayIFrame(false);
  }
  uint32_t IFrameMs() const override { return by_switch_ ? kGop * kFrameMs : kGop * kFrameMs / kFastRate; }
  // Fast play reads the next I-frame alone. With the switch, frames are read on as before and the decoder passes over
  // all but the I-frames, from the first turn on.
  bool HasReadNextIFrame() override { return player_.HasPassedOver(); }

 private:
  struct Player : CPlayerFile {
    bool HasPassedOver() {
      const PlayLock::Guard guard(play_lock_);
      return read_ahead_.HasGaps();
    }
  };

  const std::string path_;
  const bool by_switch_;
  Player player_;
};

class TempFileRig : public Rig {
 public:
  CBasePlayer& player() override { return player_; }
  void Start(const Stream& stream) override {
    EXPECT_EQ(player_.OpenStream(1 << 20, 0), 0);
    EXPECT_EQ(player_.SetStreamMode(ZOVORURE_STREAM_TEMP_FILE), 0);
    EXPECT_EQ(player_.SetStreamAttr({reinterpret_cast<const uint8_t*>(&stream.attr), sizeof stream.attr}), 0);
    for (const Frame& frame : stream.frames) EXPECT_EQ(player_.InputFrameData(frame.type, frame.stamp, frame.data), 0);
  }
  void Step() override { EXPECT_EQ(player_.PlayOneFrameData(false, false), 0); }
  void StepBack() override { EXPECT_EQ(player_.PlayOneFrameData(true, false), 0); }
  void PlayIFramesOnly(bool on) override { player_.SetPlayRate(on ? kFastRate : 0); }
  void PauseIFramePlay() override { player_.Pause(true); }
  uint32_t IFrameMs() const override { return kGop * kFrameMs / kFastRate; }
  bool HasReadNextIFrame() override { return HasReadUpTo(player_, 2 * kGop); }

 private:
  CPlayerStream player_;
};

// The clock stands at the first picture until the test moves it.
class GroupRig : public Rig {
 public:
  GroupRig() { EXPECT_TRUE(group_.Init(1)); }
  CBasePlayer& player() override { return *group_.All()[0]; }
  void Start(const Stream& stream) override {
    stream_ = &stream;
    EXPECT_EQ(group_.OpenStream(std::span(&kId, 1), 1 << 20, 0), 0);
    for (const Frame& frame : stream.frames)
      EXPECT_EQ(group_.InputFrameData(kId, frame.type, frame.stamp, frame.data), 0);
  }
  void Step() override { EXPECT_EQ(group_.PlayOneFrame(0, false, false), 0); }
  void StepBack() override { EXPECT_EQ(group_.PlayOneFrame(0, true, false), 0); }
  void PlayIFramesOnly(bool on) override {
    player().SetPlayIFrame(on);
    if (on) group_.Pause(false);  // the channel
  }
  void PauseIFramePlay() override {
    player().Pause(true);
    player().SetPlayIFrame(false);
  }
  // The clock releases pictures up to half a second ahead.
  uint32_t IFrameMs() const override { return (2 * kGop - kLeadPictures) * kFrameMs + kFrameMs / 2; }
  bool HasReadNextIFrame() override { return HasReadUpTo(*group_.All()[0], 2 * kGop); }
  void Resume(int picture) override {
    group_.SeekIFramStamp(stream_->StampOf(picture - kLeadPictures));
    group_.Pause(false);
  }
  void SetRate(int32_t rate) override { group_.SetPlayRate(rate); }

 private:
  static constexpr uint32_t kId = 7;
  static constexpr int kLeadPictures = 12;
  const Stream* stream_ = nullptr;
  CMPBPlayer group_;
};

enum class Kind { kFile, kFileIFrameSwitch, kTempFile, kGroup };

enum class Footage {
  kNoBFrames,
  kBFrames,              // stamped with the times at which they are to be shown
  kBFramesStampedAsSent  // in decoding order, so that a picture's stamp may be that of another frame
};

// Opens a player of a kind on footage, and shows the first picture of the second group.
class HandBackBase : public testing::Test {
 protected:
  void Open(Kind kind, Footage footage, int pictures = kPictures) {
    const int b_frames = footage == Footage::kNoBFrames ? 0 : 2;
    stream_ = std::make_unique<Stream>(ClipOptions{.width = 128,
                                                   .height = 128,
                                                   .frames = pictures,
                                                   .gop = kGop,
                                                   .b_frames = b_frames,
                                                   .filter = NumberingFilter()});
    if (footage == Footage::kBFramesStampedAsSent) stream_->StampAsSent();
    if (b_frames > 0) {
      // The picture after the second B-frame of a group stands in the file before both.
      ASSERT_LT(DecodingPlace(kGop + 3), DecodingPlace(kGop + 2));
    }
    switch (kind) {
      case Kind::kFile:
      case Kind::kFileIFrameSwitch:
        rig_ = std::make_unique<FileRig>(dir_ / "clip.rec", kind == Kind::kFileIFrameSwitch);
        break;
      case Kind::kTempFile:
        rig_ = std::make_unique<TempFileRig>();
        break;
      case Kind::kGroup:
        rig_ = std::make_unique<GroupRig>();
        break;
    }
    watcher_ = std::make_unique<Watcher>(*stream_, rig_->player());
    rig_->Start(*stream_);
    // Paused, so that nothing is read ahead of the picture on screen.
    rig_->player().Pause(true);
    EXPECT_EQ(rig_->player().SetPlayTime(kGop * kFrameMs), 0);
    ASSERT_TRUE(watcher_->AwaitShown(kGop));
    // So that what a test takes afterwards begins after the seek's picture.
    ASSERT_TRUE(watcher_->AwaitHanded(kGop));
  }

  void TearDown() override {
    rig_.reset();
    EXPECT_THAT(watcher_->Misstamped(), testing::IsEmpty());
  }

  int DecodingPlace(int picture) const {
    const auto& frames = stream_->clip.frames;
    return static_cast<int>(std::ranges::find(frames, picture, &ClipFrame::display_index) - frames.begin());
  }

  // Moves the clock on by `ms` until `picture` is on screen; a few times, in case a picture came late and play began
  // its interval afresh.
  bool PlayOnTo(int picture, uint32_t ms) {
    for (int i = 0; i < 3; ++i) {
      time_.Advance(ms);
      if (watcher_->AwaitShown(picture, 1s)) return true;
    }
    return false;
  }

  const TempDir dir_;
  ManualClock time_;
  std::unique_ptr<Stream> stream_;
  std::unique_ptr<Rig> rig_;
  std::unique_ptr<Watcher> watcher_;
};

class HandBack : public HandBackBase, public testing::WithParamInterface<std::tuple<Kind, Footage>> {
 protected:
  void SetUp() override { Open(std::get<0>(GetParam()), std::get<1>(GetParam())); }

  // Steps on by two pictures, then lets I-frame play read the next I-frame ahead of them, and pauses.
  void StepAndReadTheNextIFrame() {
    watcher_->TakeHanded();  // before the seek
    rig_->Step();
    rig_->Step();
    ASSERT_TRUE(watcher_->AwaitShown(kGop + 2));
    rig_->PlayIFramesOnly(true);
    ASSERT_TRUE(Eventually([&] { return rig_->HasReadNextIFrame(); }));
    rig_->PauseIFramePlay();
  }
};

TEST_P(HandBack, NormalPlayShowsEveryPictureAfterTheLastIFrameShown) {
  rig_->PlayIFramesOnly(true);
  ASSERT_TRUE(PlayOnTo(2 * kGop, rig_->IFrameMs())) << testing::PrintToString(watcher_->ShownFrom(kGop));

  rig_->PlayIFramesOnly(false);
  constexpr int kLast = 3 * kGop + 5;  // past the next I-frame, and short of the end, which a stream may not have
  for (int picture = 2 * kGop + 1; picture <= kLast && PlayOnTo(picture, kFrameMs); ++picture) continue;
  EXPECT_EQ(watcher_->ShownFrom(2 * kGop), Range(2 * kGop, kLast)) << testing::PrintToString(watcher_->ShownFrom(kGop));
}

TEST_P(HandBack, SingleStepsSkipNoPicture) {
  ASSERT_NO_FATAL_FAILURE(StepAndReadTheNextIFrame());

  for (int i = 0; i < 3; ++i) rig_->Step();
  EXPECT_EQ(watcher_->ShownFrom(kGop + 2), Range(kGop + 2, kGop + 5));
  // Each stepped-to picture reached the host once, and those that steps went over again to get there didn't.
  const std::vector<int> handed = watcher_->TakeHanded();
  EXPECT_THAT(StepsBack(handed), testing::IsEmpty()) << Listed(handed);
  EXPECT_THAT(Range(kGop + 1, kGop + 5), testing::IsSubsetOf(handed)) << Listed(handed);
}

// A step back is the host's wish, and hands the picture that it goes to once more.
TEST_P(HandBack, AStepBackAfterIFramePlayHandsItsPictureAgain) {
  ASSERT_NO_FATAL_FAILURE(StepAndReadTheNextIFrame());
  rig_->Step();
  ASSERT_TRUE(watcher_->AwaitShown(kGop + 3));

  rig_->StepBack();
  ASSERT_TRUE(watcher_->AwaitShown(kGop));
  rig_->Step();
  ASSERT_TRUE(watcher_->AwaitShown(kGop + 1));
  const std::vector<int> handed = watcher_->TakeHanded();
  const auto back = std::ranges::find(handed, kGop);
  const std::vector<int> before(handed.begin(), back);
  const std::vector<int> after(back, handed.end());
  EXPECT_THAT(StepsBack(before), testing::IsEmpty()) << Listed(handed);
  EXPECT_THAT(Range(kGop + 1, kGop + 3), testing::IsSubsetOf(before)) << Listed(handed);
  EXPECT_THAT(StepsBack(after), testing::IsEmpty()) << Listed(handed);
  EXPECT_THAT(after, testing::IsSupersetOf(Range(kGop, kGop + 1))) << Listed(handed);
}

TEST_P(HandBack, SingleStepsGoOnFromThePictureThatIFramePlayLeaptTo) {
  watcher_->TakeHanded();  // before the seek
  rig_->Step();
  rig_->Step();
  ASSERT_TRUE(watcher_->AwaitShown(kGop + 2));
  watcher_->AtLeap([&] { rig_->PauseIFramePlay(); });
  rig_->PlayIFramesOnly(true);
  ASSERT_TRUE(Eventually(
      [&] {
        time_.Advance(kFrameMs);
        return watcher_->HasLeapt();
      },
      10s));
  const int leapt_to = watcher_->ShownFrom(kGop + 2).back();

  for (int i = 0; i < 3; ++i) rig_->Step();
  EXPECT_EQ(watcher_->ShownFrom(leapt_to), Range(leapt_to, leapt_to + 3));
  const std::vector<int> handed = watcher_->TakeHanded();
  EXPECT_THAT(StepsBack(handed), testing::IsEmpty()) << Listed(handed);
  EXPECT_THAT(Range(leapt_to, leapt_to + 3), testing::IsSubsetOf(handed)) << Listed(handed);
}

// When I-frame play at the normal rate ends, play goes on from the picture on screen at the pictures' own pace: it
// doesn't make up at once for the time that the last I-frame stood. (A channel of a group follows the group's clock
// instead, which has run on meanwhile.)
using IFramePlayEnd = HandBack;

TEST_P(IFramePlayEnd, GoesOnAtThePicturesPace) {
  CBasePlayer& player = rig_->player();
  player.SetPlayIFrame(true);
  rig_->Resume(kGop);
  ASSERT_TRUE(PlayOnTo(2 * kGop, kGop * kFrameMs)) << Listed(watcher_->ShownFrom(kGop));
  time_.Advance(kGop * kFrameMs * 3 / 4);
  std::this_thread::sleep_for(100ms);
  player.SetPlayIFrame(false);

  // Little by little, until the next picture is shown; then the clock stands.
  for (uint32_t step = 0; step < 2 * kFrameMs && watcher_->LastShown() <= 2 * kGop; ++step) {
    time_.Advance(1);
    std::this_thread::sleep_for(5ms);
  }
  ASSERT_GT(watcher_->LastShown(), 2 * kGop) << Listed(watcher_->ShownFrom(kGop));
  std::this_thread::sleep_for(300ms);
  EXPECT_LE(watcher_->LastShown(), 2 * kGop + 2) << Listed(watcher_->ShownFrom(2 * kGop));
}

// How play passes over all but the I-frames, and for how long.
struct Leap {
  std::string name;
  bool by_switch;  // or at a fast rate
  uint32_t ms;

  friend void PrintTo(const Leap& leap, std::ostream* out) { *out << leap.name; }
};

class HandOnce : public HandBackBase, public testing::WithParamInterface<std::tuple<Kind, Footage, Leap>> {
 protected:
  static constexpr int kLongerPictures =
      256;  // as many as the numbers drawn tell apart: for a second at rate 8, and normal play after it

  void SetUp() override { Open(std::get<0>(GetParam()), std::get<1>(GetParam()), kLongerPictures); }

  void Leap(bool on) {
    const struct Leap& leap = std::get<2>(GetParam());
    if (leap.by_switch) {
      rig_->player().SetPlayIFrame(on);
    } else {
      rig_->SetRate(on ? kFasterRate : 0);
    }
  }

  // Moves the clock on a picture's time at a time until `picture` or one after it is on screen. Play may show several
  // pictures at once when it makes up for lost time.
  bool PlayOnPast(int picture) {
    for (int idle = 0; watcher_->LastShown() < picture;) {
      const int before = watcher_->LastShown();
      time_.Advance(kFrameMs);
      idle = Eventually([&] { return watcher_->LastShown() != before; }, 1s) ? 0 : idle + 1;
      if (idle == 3) return false;
    }
    return true;
  }

  // Moves the clock on by `ms`, a little at a time and as fast as it would move by itself, so that play keeps up.
  void LetTimePass(uint32_t ms) {
    constexpr uint32_t kStepMs = 10;
    for (uint32_t passed = 0; passed < ms; passed += kStepMs) {
      const uint32_t step = std::min(kStepMs, ms - passed);
      time_.Advance(step);
      std::this_thread::sleep_for(std::chrono::milliseconds(step));
    }
  }
};

// The pictures that are decoded once more only to go on from the picture on screen, when I-frame play or fast play
// ends, don't reach the host again; nor do those that it got before they were dropped to go back to that picture.
TEST_P(HandOnce, DecodedPicturesReachTheHostOnceInTheOrderOfShowing) {
  watcher_->TakeHanded();  // before the seek
  rig_->Resume(kGop);
  ASSERT_TRUE(PlayOnPast(kGop + 3)) << Listed(watcher_->ShownFrom(kGop));

  Leap(true);
  LetTimePass(std::get<2>(GetParam()).ms);
  Leap(false);
  const int last = std::min(watcher_->LastShown() + 2 * kGop, kLongerPictures - 5);
  ASSERT_TRUE(PlayOnPast(last)) << Listed(watcher_->ShownFrom(kGop)) << "\nhanded " << Listed(watcher_->TakeHanded());

  const std::vector<int> handed = watcher_->TakeHanded();
  const std::vector<int> shown = watcher_->ShownFrom(kGop);
  EXPECT_THAT(StepsBack(handed), testing::IsEmpty()) << Listed(handed);
  EXPECT_THAT(StepsBack(shown), testing::IsEmpty()) << Listed(shown);
  // Every picture shown was handed to the host, the one that play began with aside.
  EXPECT_THAT(std::vector(shown.begin() + 1, shown.end()), testing::IsSubsetOf(handed)) << Listed(handed);
}

std::string NameOf(const testing::TestParamInfo<HandBack::ParamType>& info) {
  const auto [kind, footage] = info.param;
  const std::string kinds[] = {"File", "FileIFrameSwitch", "TempFile", "Group"};
  const std::string footages[] = {"", "WithBFrames", "WithBFramesStampedAsSent"};
  return kinds[static_cast<int>(kind)] + footages[static_cast<int>(footage)];
}

INSTANTIATE_TEST_SUITE_P(
    Players, HandBack,
    testing::Combine(testing::Values(Kind::kFile, Kind::kFileIFrameSwitch, Kind::kTempFile, Kind::kGroup),
                     testing::Values(Footage::kNoBFrames, Footage::kBFrames, Footage::kBFramesStampedAsSent)),
    NameOf);

INSTANTIATE_TEST_SUITE_P(Players, IFramePlayEnd,
                         testing::Combine(testing::Values(Kind::kFile, Kind::kFileIFrameSwitch, Kind::kTempFile),
                                          testing::Values(Footage::kNoBFrames, Footage::kBFrames,
                                                          Footage::kBFramesStampedAsSent)),
                         NameOf);

std::string NameOfLeap(const testing::TestParamInfo<HandOnce::ParamType>& info) {
  const auto& [kind, footage, leap] = info.param;
  return NameOf({{kind, footage}, info.index}) + leap.name;
}

INSTANTIATE_TEST_SUITE_P(
    Players, HandOnce,
    testing::Combine(testing::Values(Kind::kFile, Kind::kTempFile, Kind::kGroup),
                     testing::Values(Footage::kNoBFrames, Footage::kBFrames, Footage::kBFramesStampedAsSent),
                     testing::Values(Leap{"IFrames20ms", true, 20}, Leap{"IFrames1500ms", true, 1500},
                                     Leap{"Rate8For1s", false, 1000})),
    NameOfLeap);

}  // namespace
}  // namespace davoravevor::test
