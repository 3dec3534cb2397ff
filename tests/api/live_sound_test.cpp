// Sound of a live stream, played on a real sound server in real time.

#include <gmock/gmock.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>

#include "api/player_host.h"
#include "support/files.h"
#include "support/sound_rig.h"

namespace davoravevor::test {
namespace {

using namespace std::chrono_literals;

constexpr int kFps = 25;
constexpr int kRealTimeSeconds = 8;
constexpr uint32_t kAac = ZOVORURE_AUDIO_AAC_8000;

struct DelayCase {
  uint32_t codec;
  uint32_t min_ms;  // 0: the delays that the player starts with
  uint32_t max_ms;
  int backlog_seconds;  // sent at once, before the rest comes in real time
};

uint32_t RateOf(uint32_t codec) {
  return codec == ZOVORURE_AUDIO_PCM_16000 || codec == ZOVORURE_AUDIO_AAC_16000 ? 16000 : 8000;
}

std::string NameOf(const testing::TestParamInfo<DelayCase>& info) {
  const DelayCase& c = info.param;
  const std::string delays = c.min_ms == 0 ? "Default" : std::to_string(c.min_ms) + "To" + std::to_string(c.max_ms);
  return "Codec" + std::to_string(c.codec) + "Delays" + delays + "Backlog" + std::to_string(c.backlog_seconds) + "s";
}

// What the sound callback of `host` was handed now.
Handed HandedNow(PlayHandle* host, uint32_t codec, uint32_t count, uint16_t channels, uint32_t rate, uint64_t stamp) {
  uint64_t on_screen = 0;
  ZOVORURE_GetPlayStamp(host, &on_screen);
  return {codec, count, channels, rate, stamp, on_screen};
}

class LiveSound : public testing::TestWithParam<DelayCase> {
 protected:
  static void OnSound(int16_t*, uint32_t count, uint16_t channels, uint16_t, uint32_t rate, uint64_t stamp,
                      void* user) {
    auto* self = static_cast<LiveSound*>(user);
    const Handed handed = HandedNow(*self->host_, self->GetParam().codec, count, channels, rate, stamp);
    const std::lock_guard lock(self->mutex_);
    self->handed_.push_back(handed);
  }

  // The backlog at once, then each frame at its time.
  void Play() {
    const DelayCase& c = GetParam();
    const uint32_t rate = RateOf(c.codec);
    stream_.AddSound(c.codec, Voice(rate, rate * (c.backlog_seconds + kRealTimeSeconds)), rate);
    host_.emplace(stream_, ZOVORURE_STREAM_LIVE, 4 << 20);
    if (c.min_ms != 0) {
      ASSERT_EQ(ZOVORURE_SetDelayTime(*host_, c.min_ms, c.max_ms), 0);
    }
    ZOVORURE_SetAudioDecDataCallBack(*host_, OnSound, this);
    ZOVORURE_PlaySound(*host_);

    const uint64_t live_from = stream_.StampOf(kFps * c.backlog_seconds);
    const auto start = std::chrono::steady_clock::now();
    for (const Frame& frame : stream_.frames) {
      if (frame.stamp > live_from) {
        std::this_thread::sleep_until(start + std::chrono::microseconds(frame.stamp - live_from));
      }
      EXPECT_EQ(host_->Input(frame), 0);
    }
    ZOVORURE_SetAudioDecDataCallBack(*host_, nullptr, nullptr);
  }

  std::vector<Handed> HandedWithPictures() const {
    const std::lock_guard lock(mutex_);
    std::vector<Handed> handed;
    std::ranges::copy_if(handed_, std::back_inserter(handed), [](const Handed& each) { return each.on_screen != 0; });
    return handed;
  }

  SoundRig rig_;
  Stream stream_{ClipOptions{.width = 128,
                             .height = 128,
                             .frames = kFps * (GetParam().backlog_seconds + kRealTimeSeconds),
                             .gop = kFps,
                             .fps = kFps}};
  std::optional<Host> host_;
  mutable std::mutex mutex_;
  std::vector<Handed> handed_;
};

std::vector<int64_t> AheadOfPicture(const std::vector<Handed>& handed) {
  std::vector<int64_t> ahead_ms;
  for (const Handed& each : handed) ahead_ms.push_back(each.AheadMs(1000 / kFps));
  return ahead_ms;
}

// Sound is handed to the loudspeaker ahead of the time when it is heard, and the picture on screen stays there for a
// frame's time, so sound may begin up to 0.1 s after that. Sound that lags is heard later still, and the loudspeaker's
// buffers add up to a quarter of a second. A busy machine may hold up a picture or the loudspeaker now and then.
int64_t CountOutOfStep(const std::vector<int64_t>& ahead_ms) {
  return std::ranges::count_if(ahead_ms, [](int64_t ms) { return ms < -250 || ms > 100; });
}

TEST_P(LiveSound, IsHandedToTheLoudspeakerWithThePictureOnScreen) {
  Play();
  const std::vector<Handed> handed = HandedWithPictures();
  ASSERT_GE(handed.size(), 20U);
  const std::vector<int64_t> ahead_ms = AheadOfPicture(handed);
  EXPECT_LE(CountOutOfStep(ahead_ms), std::ssize(ahead_ms) / 20) << testing::PrintToString(ahead_ms);
}

INSTANTIATE_TEST_SUITE_P(
    Delays, LiveSound,
    testing::Values(DelayCase{kAac, 0, 0, 0}, DelayCase{kAac, 0, 0, 5}, DelayCase{kAac, 0, 0, 8},
                    DelayCase{kAac, 1500, 4000, 0}, DelayCase{kAac, 1500, 4000, 5}, DelayCase{kAac, 1000, 3000, 0},
                    DelayCase{kAac, 1000, 3000, 5}, DelayCase{kAac, 500, 3000, 0}, DelayCase{kAac, 500, 3000, 5},
                    DelayCase{ZOVORURE_AUDIO_G711A, 0, 0, 0}, DelayCase{ZOVORURE_AUDIO_G711A, 0, 0, 5},
                    DelayCase{ZOVORURE_AUDIO_AAC_16000, 0, 0, 0}, DelayCase{ZOVORURE_AUDIO_AAC_16000, 0, 0, 8},
                    DelayCase{ZOVORURE_AUDIO_PCM_16000, 0, 0, 0}, DelayCase{ZOVORURE_AUDIO_PCM_16000, 1500, 4000, 5}),
    NameOf);

// I-frame play switched on and off in the middle of a group, with sound in real time: normal play goes back to the
// delay that it had, and its sound with it.
struct IFrameSpell {
  uint32_t codec;
  uint32_t min_ms;
  uint32_t max_ms;
  int on_at;  // pictures
  int off_at;
};

class LiveSoundAfterIFramePlay : public testing::TestWithParam<IFrameSpell> {
 protected:
  static constexpr int kSeconds = 18;

  static void OnSound(int16_t*, uint32_t count, uint16_t channels, uint16_t, uint32_t rate, uint64_t stamp,
                      void* user) {
    auto* self = static_cast<LiveSoundAfterIFramePlay*>(user);
    const Handed handed = HandedNow(*self->host_, self->GetParam().codec, count, channels, rate, stamp);
    const std::lock_guard lock(self->mutex_);
    self->handed_.push_back(handed);
  }

  SoundRig rig_;
  Stream stream_{ClipOptions{.width = 128, .height = 128, .frames = kFps * kSeconds, .gop = kFps, .fps = kFps}};
  std::optional<Host> host_;
  std::mutex mutex_;
  std::vector<Handed> handed_;
};

TEST_P(LiveSoundAfterIFramePlay, GoesBackToItsDelayWithTheSoundBesideItsPicture) {
  const IFrameSpell& c = GetParam();
  const uint32_t rate = RateOf(c.codec);
  stream_.AddSound(c.codec, Voice(rate, rate * kSeconds), rate);
  host_.emplace(stream_, ZOVORURE_STREAM_LIVE, 4 << 20);
  ASSERT_EQ(ZOVORURE_SetDelayTime(*host_, c.min_ms, c.max_ms), 0);
  ZOVORURE_SetAudioDecDataCallBack(*host_, OnSound, this);
  ZOVORURE_PlaySound(*host_);

  std::vector<int64_t> behind_ms;  // from each picture as it comes in to the picture on screen
  const auto start = std::chrono::steady_clock::now();
  for (const Frame& frame : stream_.frames) {
    std::this_thread::sleep_until(start + std::chrono::microseconds(frame.stamp - stream_.StampOf(0)));
    EXPECT_EQ(host_->Input(frame), 0);
    if (frame.type == ZOVORURE_FRAME_AUDIO) continue;
    uint64_t on_screen = 0;
    ZOVORURE_GetPlayStamp(*host_, &on_screen);
    behind_ms.push_back(on_screen == 0 ? -1 : static_cast<int64_t>(frame.stamp - on_screen) / 1000);
    const int picture = static_cast<int>(behind_ms.size()) - 1;
    if (picture == c.on_at) ZOVORURE_SetPlayIFrame(*host_, 1);
    if (picture == c.off_at) ZOVORURE_SetPlayIFrame(*host_, 0);
  }
  ZOVORURE_SetAudioDecDataCallBack(*host_, nullptr, nullptr);

  // Play settles within a group and the minimum delay of the first I-frame after the switch back.
  const int settled = (c.off_at + kFps - 1) / kFps * kFps + static_cast<int>(c.min_ms) * kFps / 1000 + 2 * kFps;
  std::vector<int64_t> before(behind_ms.begin() + c.on_at - 2 * kFps, behind_ms.begin() + c.on_at);
  std::ranges::sort(before);
  const int64_t had_ms = std::max<int64_t>(before[before.size() / 2], c.min_ms);
  const std::vector<int64_t> after(behind_ms.begin() + settled, behind_ms.end());
  const auto late = std::ranges::count_if(after, [&](int64_t ms) { return ms > had_ms + 200; });
  EXPECT_LE(late, std::ssize(after) / 20) << had_ms << " ms before in " << testing::PrintToString(behind_ms);

  std::vector<Handed> handed;
  {
    const std::lock_guard lock(mutex_);
    std::ranges::copy_if(handed_, std::back_inserter(handed),
                         [&](const Handed& each) { return each.on_screen >= stream_.StampOf(settled); });
  }
  ASSERT_GE(handed.size(), 20U);
  const std::vector<int64_t> ahead_ms = AheadOfPicture(handed);
  EXPECT_LE(CountOutOfStep(ahead_ms), std::ssize(ahead_ms) / 20) << testing::PrintToString(ahead_ms);
}

INSTANTIATE_TEST_SUITE_P(Spells, LiveSoundAfterIFramePlay,
                         testing::Values(IFrameSpell{ZOVORURE_AUDIO_G711A, 500, 3000, 125, 162},
                                         IFrameSpell{kAac, 500, 3000, 125, 137},
                                         IFrameSpell{ZOVORURE_AUDIO_G711A, 1000, 3000, 125, 155}),
                         [](const testing::TestParamInfo<IFrameSpell>& spell) {
                           const IFrameSpell& c = spell.param;
                           return "Codec" + std::to_string(c.codec) + "Delays" + std::to_string(c.min_ms) + "To" +
                                  std::to_string(c.max_ms) + "From" + std::to_string(c.on_at) + "To" +
                                  std::to_string(c.off_at);
                         });

// A click in the sound at every few pictures, heard by the loudspeaker's recording against the moment when its picture
// came on screen: whatever the codec's own delay, the sound is heard with its picture, no later than the loudspeaker's
// buffers take.
class HeardSound : public testing::TestWithParam<uint32_t> {
 protected:
  static constexpr int kSeconds = 14;
  static constexpr int kEvery = 60;  // pictures from one click to the next: far apart, so no click is taken for another
  static constexpr int kClicks = kSeconds * kFps / kEvery;
  static constexpr int kClickSamples = 800;

  // Seconds from the start of the recording to each click heard.
  static std::vector<double> Clicks(PcmView heard, uint32_t rate) {
    std::vector<double> at;
    size_t quiet = 0;
    for (size_t i = 0; i < heard.size(); ++i) {
      if (std::abs(heard[i]) < 3000) {
        ++quiet;
        continue;
      }
      if (quiet > rate / 8) at.push_back(static_cast<double>(i) / rate);
      quiet = 0;
    }
    return at;
  }

  SoundRig rig_;
  Stream stream_{ClipOptions{.width = 128, .height = 128, .frames = kFps * kSeconds, .gop = kFps, .fps = kFps}};
};

TEST_P(HeardSound, IsHeardWithItsPicture) {
  const uint32_t rate = RateOf(GetParam());
  Pcm sound(size_t{rate} * kSeconds, 0);
  for (int click = 1; click < kClicks; ++click) {
    const Pcm tone = Tone(1000, rate, kClickSamples * rate / 8000, 12000);
    std::ranges::copy(tone, sound.begin() + click * kEvery * rate / kFps);
  }
  stream_.AddSound(GetParam(), sound, rate);
  const Host host(stream_, ZOVORURE_STREAM_LIVE, 4 << 20);
  ZOVORURE_PlaySound(host);

  using Clock = std::chrono::steady_clock;
  std::vector<Clock::duration> shown(kClicks, Clock::duration::max());  // from the start of the recording
  std::atomic<bool> done = false;
  rig_.Forget();
  const auto start = Clock::now();
  std::thread watch([&] {
    for (int click = 1; click < kClicks && !done;) {
      uint64_t on_screen = 0;
      ZOVORURE_GetPlayStamp(host, &on_screen);
      if (on_screen >= stream_.StampOf(click * kEvery)) shown[click++] = Clock::now() - start;
      std::this_thread::sleep_for(1ms);
    }
  });
  for (const Frame& frame : stream_.frames) {
    std::this_thread::sleep_until(start + std::chrono::microseconds(frame.stamp - stream_.StampOf(0)));
    EXPECT_EQ(host.Input(frame), 0);
  }
  std::this_thread::sleep_for(1s);
  done = true;
  watch.join();

  std::vector<int64_t> late_ms;  // of each click heard, after the picture nearest to it
  for (const double heard_at : Clicks(rig_.Recording(), rig_.rate())) {
    int64_t nearest = INT64_MAX;
    for (const Clock::duration& at : shown) {
      if (at == Clock::duration::max()) continue;
      const auto ms =
          static_cast<int64_t>(heard_at * 1000) - std::chrono::duration_cast<std::chrono::milliseconds>(at).count();
      if (std::abs(ms) < std::abs(nearest)) nearest = ms;
    }
    late_ms.push_back(nearest);
  }
  ASSERT_GE(std::ssize(late_ms), kClicks - 2) << testing::PrintToString(late_ms);
  // Early sound is noticed sooner than late sound; the loudspeaker's buffers take up to a quarter of a second.
  EXPECT_THAT(late_ms, testing::Each(testing::AllOf(testing::Ge(-45), testing::Le(250))))
      << testing::PrintToString(late_ms);
}

INSTANTIATE_TEST_SUITE_P(
    Codecs, HeardSound, testing::Values(ZOVORURE_AUDIO_G711A, kAac, ZOVORURE_AUDIO_AAC_16000, ZOVORURE_AUDIO_PCM_16000),
    [](const testing::TestParamInfo<uint32_t>& codec) { return "Codec" + std::to_string(codec.param); });

// The sound records of a recording, as docs/recording-format.md lays them out.
std::vector<std::vector<uint8_t>> SoundRecordsOf(const std::filesystem::path& path) {
  constexpr size_t kHead = 512, kVideoHead = 32, kOtherHead = 16;
  constexpr uint32_t kIFrame = 0x63643000, kPFrame = 0x63643100, kSound = 0x62773100, kIndexTable = 0x08070621;
  std::ifstream file(path, std::ios::binary);
  const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  std::vector<std::vector<uint8_t>> sound;
  for (size_t at = kHead; at + kOtherHead <= bytes.size();) {
    uint32_t type = 0, length = 0;
    std::memcpy(&type, &bytes[at], 4);
    std::memcpy(&length, &bytes[at + 4], 4);
    if (type == kIndexTable) break;
    const size_t head = type == kIFrame || type == kPFrame ? kVideoHead : kOtherHead;
    if (at + head + length > bytes.size()) {
      ADD_FAILURE() << "a record runs past the end at " << at;
      break;
    }
    if (type == kSound) sound.emplace_back(&bytes[at + head], &bytes[at + head + length]);
    at += head + (length + 7) / 8 * 8;
  }
  return sound;
}

// A camera that sends sound alone. Whether the sound is played or not, every frame is taken.
struct AloneCase {
  const char* name;
  uint32_t mode;
  bool sound_on;  // there is no loudspeaker, which is no error
  uint32_t codec;
  size_t frame_bytes;
  int frames;
  bool real_time;        // else all at once
  bool after_a_picture;  // a single I-frame comes first, as from a camera whose video stopped
};

class SoundAlone : public testing::TestWithParam<AloneCase> {};

TEST_P(SoundAlone, IsTakenAndRecordedWhole) {
  const AloneCase& c = GetParam();
  const TempDir dir;
  Stream stream({.frames = 1});
  stream.frames.clear();
  stream.attr.audio_codec = c.codec;
  const std::vector<uint8_t> noise = [] {
    const Pcm pcm = Noise(1 << 16, 3000);
    const std::span<const uint8_t> bytes = PcmBytes(pcm);
    return std::vector<uint8_t>(bytes.begin(), bytes.end());
  }();
  const uint64_t frame_us =
      c.codec == ZOVORURE_AUDIO_PCM_16000 ? c.frame_bytes * 1'000'000 / 32000 : c.frame_bytes * 1'000'000 / 8000;
  for (int i = 0; i < c.frames; ++i) {
    const auto from = noise.begin() + static_cast<ptrdiff_t>(i * 17 % 4096);
    stream.frames.push_back({ZOVORURE_FRAME_AUDIO, 1'000'000 + i * frame_us, {from, from + c.frame_bytes}});
  }
  if (c.after_a_picture) {
    const Stream picture({.frames = 1});
    stream.frames.insert(stream.frames.begin(), picture.frames[0]);
  }
  Host host(stream, c.mode);
  if (c.sound_on) {
    EXPECT_EQ(ZOVORURE_PlaySound(host), 0);
  }
  ASSERT_EQ(ZOVORURE_StartPlayRecord(host, (dir / "a.rec").c_str(), ZOVORURE_PATH_NARROW), 0);

  int refused = 0;
  if (c.after_a_picture) {
    EXPECT_EQ(host.Input(stream.frames[0]), 0);
    ASSERT_TRUE(host.AwaitPicture(0));
  }
  const auto start = std::chrono::steady_clock::now();
  for (const Frame& frame : std::span(stream.frames).subspan(c.after_a_picture)) {
    if (c.real_time) std::this_thread::sleep_until(start + std::chrono::microseconds(frame.stamp - 1'000'000));
    refused += host.Input(frame) != 0;
  }
  EXPECT_EQ(refused, 0);
  EXPECT_EQ(ZOVORURE_StopPlayRecord(host), 0);
  if (!c.after_a_picture) return;  // a recording begins at its first picture
  const std::vector<std::vector<uint8_t>> recorded = SoundRecordsOf(dir / "a.rec");
  ASSERT_EQ(recorded.size(), stream.frames.size() - 1);
  for (size_t i = 0; i < recorded.size(); ++i) ASSERT_EQ(recorded[i], stream.frames[i + 1].data) << i;
}

INSTANTIATE_TEST_SUITE_P(
    Input, SoundAlone,
    testing::Values(
        AloneCase{"LiveG711", ZOVORURE_STREAM_LIVE, false, ZOVORURE_AUDIO_G711A, 800, 2000, false, false},
        AloneCase{"DirectG711", ZOVORURE_STREAM_DIRECT, false, ZOVORURE_AUDIO_G711A, 800, 2000, false, false},
        AloneCase{"TempFileG711", ZOVORURE_STREAM_TEMP_FILE, false, ZOVORURE_AUDIO_G711A, 800, 2000, false, false},
        AloneCase{"LiveG711WithoutALoudspeaker", ZOVORURE_STREAM_LIVE, true, ZOVORURE_AUDIO_G711A, 800, 2000, false,
                  false},
        AloneCase{"DirectG726WithoutALoudspeaker", ZOVORURE_STREAM_DIRECT, true, ZOVORURE_AUDIO_VOICE_G726_40, 200,
                  3000, false, false},
        AloneCase{"LivePcmInRealTime", ZOVORURE_STREAM_LIVE, false, ZOVORURE_AUDIO_PCM_16000, 1280, 450, true, true},
        AloneCase{"DirectG711AfterAPicture", ZOVORURE_STREAM_DIRECT, false, ZOVORURE_AUDIO_G711A, 800, 2000, false,
                  true},
        AloneCase{"LiveAacWithoutALoudspeakerAfterAPicture", ZOVORURE_STREAM_LIVE, true, ZOVORURE_AUDIO_AAC_8000, 300,
                  2000, false, true}),
    [](const auto& each) { return std::string(each.param.name); });

}  // namespace
}  // namespace davoravevor::test
