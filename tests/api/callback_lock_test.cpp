// A windowed host whose callbacks take its own lock, which its window threads hold while they call the player. Every
// callback takes that lock with a time limit, so that a player that makes the two wait for each other fails the test
// with the names of both sides instead of hanging it.

#include <gmock/gmock.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "api/player_host.h"
#include "support/files.h"
#include "support/sound_rig.h"
#include "support/wait.h"

namespace davoravevor::test {
namespace {

using namespace std::chrono_literals;

// Far longer than any call that doesn't wait for a callback takes, even under a sanitizer.
constexpr auto kHangLimit = 4s;
constexpr auto kPlayTime = 2500ms;
constexpr int kFrames = 400;
constexpr int kGop = 25;
constexpr int kUserDataEvery = 10;  // frames
constexpr auto kWindowCallGap = 20ms;
constexpr auto kWindowWork = 5ms;

enum class Kind { kFile, kLive, kTempFile, kDirect };
enum class Mode { kNormal, kIFrames, kRate8, kBackward };

// Recursive, as a window's lock is, and with a time limit. Built on a condition variable, which the thread sanitizer
// follows, where it can't follow a timed lock of the C library.
class RecursiveTimedLock {
 public:
  bool try_lock_for(std::chrono::milliseconds limit) {
    std::unique_lock guard(mutex_);
    const std::thread::id self = std::this_thread::get_id();
    ++waiting_;
    const bool free = free_.wait_for(guard, limit, [&] { return depth_ == 0 || owner_ == self; });
    --waiting_;
    if (!free) return false;
    owner_ = self;
    ++depth_;
    return true;
  }
  void lock() {
    while (!try_lock_for(std::chrono::hours(1))) continue;
  }
  void unlock() {
    const std::lock_guard guard(mutex_);
    if (--depth_ == 0) free_.notify_all();
  }
  // Threads that wait for it.
  int Waiting() {
    const std::lock_guard guard(mutex_);
    return waiting_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable free_;
  std::thread::id owner_;
  int depth_ = 0;
  int waiting_ = 0;
};

// The host's own lock, as a window's lock would be: recursive, since a callback may come on a thread that holds it.
class HostLock {
 public:
  // Called by every callback of the host.
  void FromCallback(const char* callback) {
    if (!mutex_.try_lock_for(kHangLimit)) {
      const std::lock_guard guard(notes_mutex_);
      hangs_.push_back(std::string(callback) + " waited " + std::to_string(kHangLimit.count()) +
                       " s for the host's lock, which a window thread held in " + calling_.load());
      return;
    }
    {
      const std::lock_guard guard(notes_mutex_);
      ++calls_[callback];
    }
    if (inside) inside();
    mutex_.unlock();
  }

  // Runs `call` under the lock, as a window thread does, after a while of work of its own under it.
  void Call(const char* name, const std::function<void()>& call) {
    const std::lock_guard guard(mutex_);
    std::this_thread::sleep_for(kWindowWork);
    calling_ = name;
    call();
    calling_ = "nothing";
    ++window_calls;
  }

  // For a window thread that holds the lock: until a callback waits for it, or the time runs out.
  bool AwaitCallbackWaiting(std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (mutex_.Waiting() == 0) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      std::this_thread::sleep_for(1ms);
    }
    return true;
  }

  std::vector<std::string> Hangs() const {
    const std::lock_guard guard(notes_mutex_);
    return hangs_;
  }

  int Calls(const std::string& callback) const {
    const std::lock_guard guard(notes_mutex_);
    const auto found = calls_.find(callback);
    return found == calls_.end() ? 0 : found->second;
  }

  std::atomic<int> window_calls = 0;
  std::function<void()> inside;  // what each callback calls under the lock; set before play

 private:
  RecursiveTimedLock mutex_;
  std::atomic<const char*> calling_ = "nothing";

  mutable std::mutex notes_mutex_;
  std::vector<std::string> hangs_;
  std::map<std::string, int> calls_;
};

template <const char* kName, typename... Args>
void Take(Args... args) {
  static_cast<HostLock*>(std::get<sizeof...(Args) - 1>(std::tuple(args...)))->FromCallback(kName);
}

constexpr char kPicture[] = "DecCallBack", kSize[] = "SizeCallBack", kInput[] = "DecCBEx",
               kDisplay[] = "DisplayCallBack", kUserData[] = "UsrDataCallBack", kSound[] = "AudioDecDataCallBack",
               kEnd[] = "EndCallBack";

Stream MakeStream() {
  Stream stream({.width = 160, .height = 120, .frames = kFrames, .gop = kGop});
  stream.AddSound(ZOVORURE_AUDIO_G711A, Tone(440, 8000, 8000 * kFrames / 25));
  for (size_t i = stream.frames.size(); i-- > 1;) {
    if (i % kUserDataEvery != 0) continue;
    stream.frames.insert(stream.frames.begin() + i, {ZOVORURE_FRAME_USER_DATA, stream.frames[i - 1].stamp, {1}});
  }
  return stream;
}

// Window threads that call `calls` under the host's lock, one after another, over and over, until they are stopped.
class WindowThreads {
 public:
  using Calls = std::vector<std::pair<const char*, std::function<void()>>>;

  WindowThreads(HostLock& lock, const Calls& calls, int count = 2) {
    for (int n = 0; n < count; ++n) {
      threads_.emplace_back([&lock, calls, this, n] {
        for (size_t i = n; !stop_; ++i) {
          const auto& [name, call] = calls[i % calls.size()];
          lock.Call(name, call);
          std::this_thread::sleep_for(kWindowCallGap);
        }
      });
    }
  }
  ~WindowThreads() { Stop(); }

  void Stop() {
    stop_ = true;
    for (std::thread& thread : threads_) {
      if (thread.joinable()) thread.join();
    }
  }

 private:
  std::atomic<bool> stop_ = false;
  std::vector<std::thread> threads_;
};

// Sends frames at twice their pace, as a recorder that fetches a recording does, until it is stopped.
class Feeder {
 public:
  explicit Feeder(std::function<void(const Frame&)> input, const Stream& stream) {
    thread_ = std::thread([this, input, &stream] {
      for (const Frame& frame : stream.frames) {
        if (stop_) return;
        input(frame);
        if (frame.type != ZOVORURE_FRAME_AUDIO) std::this_thread::sleep_for(20ms);
      }
    });
  }
  ~Feeder() {
    stop_ = true;
    thread_.join();
  }

 private:
  std::atomic<bool> stop_ = false;
  std::thread thread_;
};

struct Case {
  Kind kind;
  Mode mode;
};

std::string ModeName(Mode mode) {
  static constexpr std::array kModes = {"Normal", "IFrames", "Rate8", "Backward"};
  return kModes[static_cast<int>(mode)];
}

std::string NameOf(const testing::TestParamInfo<Case>& info) {
  static constexpr std::array kKinds = {"File", "Live", "TempFile", "Direct"};
  return kKinds[static_cast<int>(info.param.kind)] + ModeName(info.param.mode);
}

void ExpectNoHang(const HostLock& lock) {
  const std::vector<std::string> hangs = lock.Hangs();
  EXPECT_THAT(hangs, testing::IsEmpty()) << "the player made a callback wait for an export that waited for it";
  EXPECT_GT(lock.window_calls, 20) << "the window threads hardly got to call";
}

// A file player of the stream's recording, or a stream player in `mode`.
void OpenPlayer(std::optional<Host>& player, const Stream& stream, const TempDir& dir, bool file, uint32_t mode) {
  if (!file) {
    player.emplace(stream, mode);
    return;
  }
  stream.WriteRecording(dir / "a.rec");
  player.emplace(stream, dir / "a.rec");
}

class CallbackLock : public testing::TestWithParam<Case> {};

TEST_P(CallbackLock, NoExportWaitsForACallbackThatWaitsForTheHostsLock) {
  const SoundRig rig;
  const TempDir dir;
  const Case& param = GetParam();
  const Stream stream = MakeStream();
  const bool file = param.kind == Kind::kFile;
  static constexpr std::array kModes = {ZOVORURE_STREAM_LIVE, ZOVORURE_STREAM_TEMP_FILE, ZOVORURE_STREAM_DIRECT};
  HostLock lock;  // outlives the player
  std::optional<Host> player;
  OpenPlayer(player, stream, dir, file, file ? 0 : kModes[static_cast<int>(param.kind) - 1]);
  PlayHandle* const host = *player;
  ZOVORURE_SetDecCallBack(host, &lock, Take<kPicture>);
  ZOVORURE_SetSizeCallBack(host, Take<kSize>, &lock);
  ZOVORURE_SetDecCBEx(host, &lock, Take<kInput>);
  ZOVORURE_SetDisplayCallBack(host, &lock, Take<kDisplay>);
  ZOVORURE_SetUsrDataBack(host, &lock, Take<kUserData>);
  ZOVORURE_SetAudioDecDataCallBack(host, Take<kSound>, &lock);
  if (file) ZOVORURE_SetEndCallBack(host, &lock, Take<kEnd>);

  const bool i_frames = param.mode == Mode::kIFrames;
  const int32_t rate = param.mode == Mode::kRate8 ? 8 : 0;
  WindowThreads window(lock, {
                                 {"ZOVORURE_Pause", [&] { ZOVORURE_Pause(host, 1), ZOVORURE_Pause(host, 0); }},
                                 {"ZOVORURE_FlashWnd", [&] { ZOVORURE_FlashWnd(host); }},
                                 {"ZOVORURE_SetPlayRate", [&] { ZOVORURE_SetPlayRate(host, rate); }},
                                 {"ZOVORURE_SetPlayIFrame", [&] { ZOVORURE_SetPlayIFrame(host, i_frames); }},
                                 {"ZOVORURE_SetColorParams", [&] { ZOVORURE_SetColorParams(host, 128, 0, 128, 0, 0); }},
                                 {"ZOVORURE_GetPlayTime",
                                  [&] {
                                    uint32_t time = 0;
                                    ZOVORURE_GetPlayTime(host, &time);
                                  }},
                             });

  if (file) ZOVORURE_Play(host);
  ZOVORURE_PlaySound(host);
  {
    const auto feeder =
        file ? nullptr : std::make_unique<Feeder>([&](const Frame& frame) { player->Input(frame); }, stream);
    // Backward play goes back from where forward play has come.
    if (param.mode == Mode::kBackward) std::this_thread::sleep_for(1500ms);
    ZOVORURE_SetPlayRate(host, rate);
    ZOVORURE_SetPlayIFrame(host, i_frames);
    ZOVORURE_SetPlayBackIFrame(host, param.mode == Mode::kBackward);
    std::this_thread::sleep_for(kPlayTime);
  }
  window.Stop();
  player.reset();  // which waits for a callback that still waits for the lock

  ExpectNoHang(lock);
  for (const char* callback : {kPicture, kSize, kInput, kDisplay}) EXPECT_GT(lock.Calls(callback), 0) << callback;
  // I-frame play and fast play pass over the user data with the frames around it, and keep the sound off.
  if (param.mode == Mode::kNormal) {
    EXPECT_GT(lock.Calls(kSound), 0);
    if (!file) {
      EXPECT_GT(lock.Calls(kUserData), 0);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Players, CallbackLock,
                         testing::Values(Case{Kind::kFile, Mode::kNormal}, Case{Kind::kFile, Mode::kIFrames},
                                         Case{Kind::kFile, Mode::kRate8}, Case{Kind::kFile, Mode::kBackward},
                                         Case{Kind::kLive, Mode::kNormal}, Case{Kind::kLive, Mode::kIFrames},
                                         Case{Kind::kLive, Mode::kRate8}, Case{Kind::kLive, Mode::kBackward},
                                         Case{Kind::kTempFile, Mode::kNormal}, Case{Kind::kTempFile, Mode::kIFrames},
                                         Case{Kind::kTempFile, Mode::kRate8}, Case{Kind::kTempFile, Mode::kBackward},
                                         Case{Kind::kDirect, Mode::kNormal}, Case{Kind::kDirect, Mode::kIFrames},
                                         Case{Kind::kDirect, Mode::kRate8}, Case{Kind::kDirect, Mode::kBackward}),
                         NameOf);

// Window threads that change what play does: its rate and its sound, and steps, which wait for their own picture. The
// callbacks call the player too, under the host's lock.
TEST(CallbackLockBeside, ChangesOfRateAndSoundAndStepsWaitForNoCallback) {
  const SoundRig rig;
  const TempDir dir;
  const Stream stream = MakeStream();
  stream.WriteRecording(dir / "a.rec");
  HostLock lock;  // outlives the player
  std::optional<Host> player;
  player.emplace(stream, dir / "a.rec");
  PlayHandle* const host = *player;
  lock.inside = [host] {
    uint32_t time = 0;
    ZOVORURE_GetPlayTime(host, &time);
    ZOVORURE_SetPlayRate(host, 0);
    ZOVORURE_Pause(host, 0);
  };
  ZOVORURE_SetDecCallBack(host, &lock, Take<kPicture>);
  ZOVORURE_SetDecCBEx(host, &lock, Take<kInput>);
  ZOVORURE_SetAudioDecDataCallBack(host, Take<kSound>, &lock);
  ZOVORURE_Play(host);
  ZOVORURE_PlaySound(host);

  // Sound takes a while to start; most calls leave it alone.
  WindowThreads::Calls calls(12, {"ZOVORURE_FlashWnd", [&] { ZOVORURE_FlashWnd(host); }});
  calls[0] = {"ZOVORURE_SetPlayRate", [&] { ZOVORURE_SetPlayRate(host, 8), ZOVORURE_SetPlayRate(host, 0); }};
  calls[4] = {"ZOVORURE_StopSound", [&] { ZOVORURE_StopSound(host), ZOVORURE_PlaySound(host); }};
  calls[8] = {"ZOVORURE_OneByOne", [&] { ZOVORURE_OneByOne(host), ZOVORURE_Pause(host, 0); }};
  WindowThreads window(lock, calls, 1);
  std::this_thread::sleep_for(2 * kPlayTime);
  window.Stop();
  player.reset();
  ExpectNoHang(lock);
  for (const char* callback : {kPicture, kInput, kSound}) EXPECT_GT(lock.Calls(callback), 0) << callback;
}

// A window that changes the sound under the lock that the decoded-audio callback takes, while the camera's thread goes
// on sending, as when a camera reconnects with another codec. `turn` counts the calls.
struct SoundChange {
  std::string name;
  bool file;
  std::function<void(PlayHandle*, const Stream&, int turn)> call;

  friend void PrintTo(const SoundChange& change, std::ostream* out) { *out << change.name; }
};

void SetAudioCodec(PlayHandle* host, const Stream& stream, uint32_t codec) {
  StreamAttr attr = stream.attr;
  attr.audio_codec = codec;
  ZOVORURE_SetStreamAttr(host, &attr, sizeof attr);
}

constexpr int kCallsPerSoundChange = 8;

class CallbackLockSound : public testing::TestWithParam<SoundChange> {};

TEST_P(CallbackLockSound, NoSoundControlWaitsForTheSoundCallback) {
  const SoundRig rig;
  const TempDir dir;
  const SoundChange& change = GetParam();
  const Stream stream = MakeStream();
  HostLock lock;  // outlives the player
  std::optional<Host> player;
  OpenPlayer(player, stream, dir, change.file, ZOVORURE_STREAM_LIVE);
  PlayHandle* const host = *player;
  ZOVORURE_SetAudioDecDataCallBack(host, Take<kSound>, &lock);
  if (change.file) ZOVORURE_Play(host);
  ZOVORURE_PlaySound(host);

  std::atomic<int> turn = 0;
  std::atomic<int64_t> longest_ms = 0;
  {
    const auto feeder =
        change.file ? nullptr : std::make_unique<Feeder>([&](const Frame& frame) { player->Input(frame); }, stream);
    // A change now and then, as a camera reconnects, so that the sound plays in between; the other calls keep the
    // window's lock taken as often as a window does.
    WindowThreads::Calls calls(kCallsPerSoundChange, {"ZOVORURE_GetPlayTime", [&] {
                                                        uint32_t time = 0;
                                                        ZOVORURE_GetPlayTime(host, &time);
                                                      }});
    calls[0] = {change.name.c_str(), [&] {
                  lock.AwaitCallbackWaiting(500ms);  // the sound callback, which is the only one
                  const auto start = std::chrono::steady_clock::now();
                  change.call(host, stream, turn++);
                  const auto took =
                      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
                  longest_ms = std::max<int64_t>(longest_ms, took.count());
                }};
    WindowThreads window(lock, calls, 1);
    std::this_thread::sleep_for(2 * kPlayTime);
  }
  player.reset();

  ExpectNoHang(lock);
  EXPECT_LT(longest_ms, 1000) << change.name << " waited";
  EXPECT_GT(turn, 10);
  EXPECT_GT(lock.Calls(kSound), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Controls, CallbackLockSound,
    testing::Values(
        SoundChange{"StreamAttrOtherCodec", false,
                    [](PlayHandle* host, const Stream& stream, int turn) {
                      SetAudioCodec(host, stream, turn % 2 == 0 ? ZOVORURE_AUDIO_G711U : ZOVORURE_AUDIO_G711A);
                    }},
        SoundChange{"StreamAttrOtherRate", false,
                    [](PlayHandle* host, const Stream& stream, int turn) {
                      SetAudioCodec(host, stream, turn % 2 == 0 ? ZOVORURE_AUDIO_PCM_16000 : ZOVORURE_AUDIO_G711A);
                    }},
        SoundChange{"StreamStopAndPlaySound", false,
                    [](PlayHandle* host, const Stream&, int) { ZOVORURE_StopSound(host), ZOVORURE_PlaySound(host); }},
        SoundChange{"StreamVolume", false,
                    [](PlayHandle* host, const Stream&, int turn) { ZOVORURE_SetVolume(host, turn % 2 ? 100 : 50); }},
        SoundChange{"FileStopAndPlaySound", true,
                    [](PlayHandle* host, const Stream&, int) { ZOVORURE_StopSound(host), ZOVORURE_PlaySound(host); }},
        SoundChange{"FileVolume", true,
                    [](PlayHandle* host, const Stream&, int turn) { ZOVORURE_SetVolume(host, turn % 2 ? 100 : 50); }}),
    [](const testing::TestParamInfo<SoundChange>& change) { return change.param.name; });

// Steps and seeks under the window's lock, which the decoded-picture callback takes: each returns at once with its
// picture drawn, whatever the decode thread's callback waits for, and the callback still gets each picture once and in
// order. Play runs between two seeks, so that the decode thread is busy handing pictures over when one comes.
struct Jump {
  std::string name;
  bool file;
  bool plays_between;
  bool forward;  // each goes to the picture after the one on screen
  std::function<int(PlayHandle*, const Stream&, int turn)> call;

  friend void PrintTo(const Jump& jump, std::ostream* out) { *out << jump.name; }
};

constexpr int kJumps = 24;
thread_local uint64_t handed_stamp = 0;  // of the picture whose callback runs on this thread

class CallbackLockJump : public testing::TestWithParam<Jump> {};

TEST_P(CallbackLockJump, ReturnsAtOnceWithItsPicture) {
  const TempDir dir;
  const Jump& jump = GetParam();
  const Stream stream = MakeStream();
  HostLock lock;  // outlives the player
  std::optional<Host> player;
  OpenPlayer(player, stream, dir, jump.file, ZOVORURE_STREAM_TEMP_FILE);
  PlayHandle* const host = *player;
  std::vector<int> handed;  // under the host's lock
  lock.inside = [&] { handed.push_back(stream.PictureAt(handed_stamp)); };
  ZOVORURE_SetDecCallBack(
      host, &lock,
      [](uint8_t*, uint32_t, uint8_t*, uint8_t*, uint32_t, uint32_t, uint32_t, uint64_t stamp, uint32_t, void* user) {
        handed_stamp = stamp;
        static_cast<HostLock*>(user)->FromCallback(kPicture);
      });
  if (jump.file) {
    ZOVORURE_Play(host);
  } else {
    player->Feed();
  }
  ASSERT_TRUE(player->AwaitPicture(kGop));
  if (!jump.plays_between) ZOVORURE_Pause(host, 1);

  std::vector<int64_t> took_ms;
  std::vector<std::string> missing;  // steps that returned without their picture
  for (int turn = 0; turn < kJumps; ++turn) {
    lock.Call(jump.name.c_str(), [&] {
      const int draws = player->draws;
      const int before = player->OnScreen();
      const auto start = std::chrono::steady_clock::now();
      EXPECT_EQ(jump.call(host, stream, turn), 0) << turn;
      took_ms.push_back(
          std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count());
      const bool drawn = jump.forward ? player->OnScreen() == before + 1 : player->draws > draws;
      if (!drawn) missing.push_back(std::to_string(turn) + " after picture " + std::to_string(before));
    });
    if (jump.plays_between) {
      ZOVORURE_Pause(host, 0);
      std::this_thread::sleep_for(100ms);
    }
  }
  player.reset();

  ExpectNoHang(lock);
  EXPECT_THAT(took_ms, testing::Each(testing::Lt(1000))) << "milliseconds that each took";
  EXPECT_THAT(missing, testing::IsEmpty());
  if (jump.forward) {
    const std::vector<int> sorted = [&] {
      std::vector<int> copy = handed;
      std::ranges::sort(copy);
      copy.erase(std::unique(copy.begin(), copy.end()), copy.end());
      return copy;
    }();
    EXPECT_EQ(handed, sorted) << "each picture once and in order";
    EXPECT_GE(handed.size(), static_cast<size_t>(kJumps));
  }
}

INSTANTIATE_TEST_SUITE_P(
    Players, CallbackLockJump,
    testing::Values(
        Jump{"FileSetPlayTime", true, true, false,
             [](PlayHandle* host, const Stream&, int turn) { return ZOVORURE_SetPlayTime(host, turn * 2300 % 14000); }},
        Jump{"FileOneByOne", true, false, true,
             [](PlayHandle* host, const Stream&, int) { return ZOVORURE_OneByOne(host); }},
        Jump{"FilePlayOneIFrame", true, false, false,
             [](PlayHandle* host, const Stream&, int turn) { return ZOVORURE_PlayOneIFrame(host, turn % 3 != 0); }},
        Jump{"TempFileSetPlayTime", false, true, false,
             [](PlayHandle* host, const Stream&, int turn) { return ZOVORURE_SetPlayTime(host, turn * 2300 % 14000); }},
        Jump{"TempFileSeekIFramStamp", false, true, false,
             [](PlayHandle* host, const Stream& stream, int turn) {
               return ZOVORURE_SeekIFramStamp(host, stream.StampOf(turn * 57 % 350));
             }},
        Jump{"TempFileStep", false, false, true,
             [](PlayHandle* host, const Stream&, int) { return ZOVORURE_PlayOneFrameData(host, 0, 0); }},
        Jump{"TempFileIFrameStep", false, false, false,
             [](PlayHandle* host, const Stream&, int turn) {
               return ZOVORURE_PlayOneFrameData(host, turn % 4 == 3, 1);
             }},
        Jump{"TempFileStepBack", false, false, false,
             [](PlayHandle* host, const Stream&, int turn) {
               return ZOVORURE_PlayOneFrameData(host, turn % 3 == 0, 0);
             }}),
    [](const testing::TestParamInfo<Jump>& jump) { return jump.param.name; });

// The group's own callback, with the group's calls from the window threads.
class GroupCallbackLock : public testing::TestWithParam<Mode> {};

TEST_P(GroupCallbackLock, NoExportWaitsForACallbackThatWaitsForTheHostsLock) {
  const Stream stream = MakeStream();
  ZOVORURE_Group* group = nullptr;
  ASSERT_EQ(ZOVORURE_MPBOpenPlayHandle(&group, 2), 0);
  const std::array<uint32_t, 2> ids = {7, 8};
  ASSERT_EQ(ZOVORURE_MPBOpenStream(group, ids.data(), 0, 0, 1 << 20, 0), 0);
  HostLock lock;
  for (uint32_t index : {0U, 1U}) ZOVORURE_MPBSetUsrDataBack(group, index, &lock, Take<kUserData>);

  const Mode mode = GetParam();
  const int32_t rate = mode == Mode::kRate8 ? 8 : 0;
  const bool i_frames = mode == Mode::kIFrames;
  if (rate) ZOVORURE_MPBSetPlayRate(group, rate);
  if (i_frames) ZOVORURE_MPBSetPlayIFrame(group, 1);
  if (mode == Mode::kBackward) ZOVORURE_MPBSetPlayBackIFrame(group, 1);
  for (const uint32_t id : ids) {
    ZOVORURE_MPBInputFrameData(group, id, &stream.attr, sizeof stream.attr, ZOVORURE_FRAME_STREAM_ATTR, 0);
  }
  {
    const WindowThreads window(
        lock, {
                  {"ZOVORURE_MPBPause", [&] { ZOVORURE_MPBPause(group, 1), ZOVORURE_MPBPause(group, 0); }},
                  {"ZOVORURE_MPBFlashWnd", [&] { ZOVORURE_MPBFlashWnd(group, ZOVORURE_ALL_CHANNELS); }},
                  {"ZOVORURE_MPBSetPlayRate", [&] { ZOVORURE_MPBSetPlayRate(group, rate); }},
                  {"ZOVORURE_MPBSetPlayIFrame", [&] { ZOVORURE_MPBSetPlayIFrame(group, i_frames); }},
                  {"ZOVORURE_MPBGetPlayTime",
                   [&] {
                     uint32_t seconds = 0;
                     ZOVORURE_MPBGetPlayTime(group, &seconds);
                   }},
              });
    const Feeder feeder(
        [&](const Frame& frame) {
          for (const uint32_t id : ids) {
            ZOVORURE_MPBInputFrameData(group, id, frame.data.data(), frame.data.size(), frame.type, frame.stamp);
          }
        },
        stream);
    std::this_thread::sleep_for(kPlayTime);
  }
  EXPECT_EQ(ZOVORURE_MPBClosePlayHandle(group), 1);
  ExpectNoHang(lock);
  if (mode == Mode::kNormal) {
    EXPECT_GT(lock.Calls(kUserData), 0);
  }
}

INSTANTIATE_TEST_SUITE_P(Modes, GroupCallbackLock,
                         testing::Values(Mode::kNormal, Mode::kIFrames, Mode::kRate8, Mode::kBackward),
                         [](const testing::TestParamInfo<Mode>& mode) { return ModeName(mode.param); });

}  // namespace
}  // namespace davoravevor::test
