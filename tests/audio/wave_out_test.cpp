/*
 * Drives CWaveOut, which takes frames from a queue or a data callback, decodes them, applies the
 * gain, hands the sound to the decoder's PCM callback and fills the device's buffers. Most tests
 * call InputWaveData themselves in place of the device and move a manual clock, so that gaps,
 * trimming and lag are exact. Those that open the device listen through a SoundRig. The fixture
 * decodes 8000 Hz PCM, which leaves samples unchanged, so what is queued can be compared directly
 * with what is played.
 */
#include "audio/wave_out.h"

#include <gmock/gmock.h>

#include <functional>
#include <future>
#include <numeric>
#include <span>
#include <thread>

#include "foundation/manual_clock.h"
#include "foundation/settings.h"
#include "support/audio_signal.h"
#include "support/sound_rig.h"
#include "support/wait.h"

namespace davoravevor::test {
namespace {

using testing::Each;
using testing::ElementsAre;

// Frame stamps are in microseconds.
constexpr uint64_t kSecond = 1000000;

// Sets the process-wide gain, and puts it back for the tests that follow in the same process.
class ScopedAudioGain {
 public:
  explicit ScopedAudioGain(double gain) : saved_(g_dAudioGain.exchange(gain)) {}
  ~ScopedAudioGain() { g_dAudioGain = saved_; }

 private:
  const double saved_;
};

// Tests set `on_pcm_` to watch the decoded sound. `wave_` is declared last and so destroyed first,
// while the queue, the decoder and the function that its callback reaches still exist.
class WaveOut : public testing::Test {
 protected:
  WaveOut() {
    queue_.Create(500, 1 << 20);
    wave_.SetFrameBuffer(&queue_);
    decoder_->SetPcmCallBack([](int16_t* pcm, uint32_t count, uint16_t, uint16_t, uint32_t, uint64_t,
                                void* user) { static_cast<WaveOut*>(user)->on_pcm_(PcmView(pcm, count)); },
                             this);
    wave_.SetDecoder(decoder_);
  }

  // Cuts the sound into frames.
  static void Queue(CFrameBuffer& queue, const Pcm& sound, size_t frame_samples) {
    for (size_t at = 0; at < sound.size(); at += frame_samples) {
      const PcmView frame = PcmView(sound).subspan(at, std::min(frame_samples, sound.size() - at));
      // The stamp is the position of the frame's first sample plus one, so that a test can tell
      // from GetLastAudioStamp which frame was played last.
      ASSERT_TRUE(queue.WriteFrame(0, at + 1, PcmBytes(frame)));
    }
  }
  void Queue(const Pcm& frame) { Queue(queue_, frame, frame.size()); }

  // The samples passed in are the old content of the device's buffer. They come back wherever the
  // refill writes nothing.
  Pcm Refill(Pcm buffer) {
    wave_.InputWaveData(buffer);
    return buffer;
  }

  ManualClock clock_;
  std::function<void(PcmView)> on_pcm_ = [](PcmView) {};
  CFrameBuffer queue_;
  std::shared_ptr<CADEC> decoder_ = CADEC::S_InitAudioDecoder(ZOVORURE_AUDIO_PCM_8000);
  CWaveOut wave_;
};

TEST_F(WaveOut, FramesOfAnySizeRunOnFromBufferToBufferAndReachTheCallBackWhole) {
  CFrameBuffer pulled;
  pulled.Create(500, 1 << 20);
  // The callback stays set for all the cases, so frames in `queue_` must be played in its presence
  // too.
  wave_.SetDataCallBack(&pulled, [](FrameHeader* header, MutableBytes buffer, void* user) {
    auto room = static_cast<uint32_t>(buffer.size());
    return static_cast<CFrameBuffer*>(user)->ReadFrameEx(header, buffer.data(), &room);
  });

  const std::pair<CFrameBuffer*, size_t> cases[] = {
      {&queue_, 161}, {&queue_, 1000}, {&queue_, 40000}, {&pulled, 161}, {&pulled, 5000}};
  for (const auto& [source, frame_samples] : cases) {
    SCOPED_TRACE(frame_samples);
    const Pcm sound = Noise(3 * frame_samples, 9000);
    Queue(*source, sound, frame_samples);
    std::vector<size_t> counts;
    on_pcm_ = [&](PcmView pcm) { counts.push_back(pcm.size()); };

    Pcm played;
    while (played.size() <= sound.size()) std::ranges::copy(Refill(Pcm(256, 1)), std::back_inserter(played));
    // The loop above stops once it has played more than the sound, and what follows the sound has
    // to be silence. With frames of 161, the 483 samples take two buffers of 256 and leave 29
    // zeros. The buffers start out as ones, so an unwritten sample would show.
    Pcm expected = sound;
    expected.resize(played.size());
    EXPECT_EQ(played, expected);
    // The callback gets a frame once and whole, however many buffers it is spread over.
    EXPECT_EQ(counts, std::vector<size_t>(3, frame_samples));
    EXPECT_EQ(wave_.GetLastAudioStamp(), 2 * frame_samples + 1);
  }
}

// The samples 3, 4 and 5 were decoded but not yet played when the decoder changed, and they must
// not be heard.
TEST_F(WaveOut, AChangeOfDecoderDropsWhatTheOldOneLeft) {
  Queue({1, 2, 3, 4, 5});
  EXPECT_THAT(Refill({0, 0}), ElementsAre(1, 2));
  wave_.SetDecoder(CADEC::S_InitAudioDecoder(ZOVORURE_AUDIO_PCM_8000));
  Queue({6, 7, 8});
  EXPECT_THAT(Refill({1, 2}), ElementsAre(6, 7));
  EXPECT_THAT(Refill({6, 7}), ElementsAre(8, 0));

  wave_.SetDecoder(nullptr);
  Queue({9});
  EXPECT_THAT(Refill({8, 8}), Each(0));
  // Without a decoder the frame is still taken from the queue, so sound doesn't pile up.
  EXPECT_EQ(queue_.GetFrameNum(), 0);
}

TEST_F(WaveOut, GainTruncatesClipsAndComesBeforeTheCallBack) {
  Pcm called;
  on_pcm_ = [&](PcmView pcm) { called.assign(pcm.begin(), pcm.end()); };
  const ScopedAudioGain gain_of_all(3.0);
  // The instance's gain replaces the process-wide 3.0 and isn't multiplied with it: 3 * 1.5 = 4.5
  // is cut to 4. A gain of 0 falls back to the process-wide one, which gives 9. One of 0.5 leaves
  // the samples as they are, and 30 is held to 25, which gives 75.
  const std::pair<double, Pcm> cases[] = {{1.5, {4, -4, 30000, -30000}},
                                          {0.0, {9, -9, 32767, -32768}},
                                          {0.5, {3, -3, 20000, -20000}},
                                          {30, {75, -75, 32767, -32768}}};
  for (const auto& [gain, expected] : cases) {
    wave_.SetGain(gain);
    Queue({3, -3, 20000, -20000});
    EXPECT_EQ(Refill(Pcm(4)), expected);
    EXPECT_EQ(called, expected);
  }
}

// Three refills in a row may run dry and keep the old samples, and the one that runs out after the
// 5 is the first of them. The fourth writes silence. The second round shows that a new frame
// starts the count again.
TEST_F(WaveOut, ToleratedEmptyRefillsKeepTheOldSamples) {
  wave_.SetNoDataEmptyCount(3);
  for (int round = 0; round < 2; ++round) {
    Queue({5});
    EXPECT_THAT(Refill({1, 1}), ElementsAre(5, 1));
    EXPECT_THAT(Refill({1, 1}), Each(1));
    EXPECT_THAT(Refill({1, 1}), Each(1));
    EXPECT_THAT(Refill({1, 1}), Each(0));
  }
}

TEST_F(WaveOut, TrimsTheQueueByCountSpanAndLag) {
  struct Case {
    int frames;  // behind the one that is played, whose stamp is 9.1 s
    int step_ms;
    int32_t max_cache_ms;
    uint64_t sync_stamp;
    bool long_threshold;
    int left;
  };
  // 75 waiting frames are cut to 12, 74 are not. The 31 frames span 30 steps: 30 * 40 = 1200 ms
  // stays within a limit of 1200 but not of 1000. Without a limit, 1470 ms stays and 1500 is cut
  // to 10. Stamps that run backwards are cut too, unless a limit is set. As for lag, 900 ms behind
  // the sync stamp trims and 799.999 doesn't, the long threshold lets 900 pass but not 2500, and a
  // cache limit puts the lag out of account.
  constexpr Case kCases[] = {
      {74, 1, 0, 0, false, 74},
      {75, 1, 0, 0, false, 12},
      {31, 40, 1200, 0, false, 31},
      {31, 40, 1000, 0, false, 12},
      {31, -1, 1000, 0, false, 31},
      {31, -1, 0, 0, false, 10},
      {31, 49, 0, 0, false, 31},
      {31, 50, 0, 0, false, 10},
      {31, 100, 0, 10 * kSecond, false, 21},
      {31, 100, 0, 10 * kSecond, true, 31},
      {31, 100, 0, 11600000, true, 5},
      {31, 100, 0, 9899999, false, 31},
      {31, 100, 5000, 10 * kSecond, false, 31},
      // Sound that waits with the pictures of a player's delay, from the picture on screen on
      {75, 40, 0, 9100000, true, 75},
      {75, 1, 0, 9100000, false, 75},
      {75, 40, 0, 12 * kSecond, true, 2},
  };
  // Queues one frame to be played and `test.frames` behind it, lets the time pass and makes a
  // single refill of one sample. The result is what playing and trimming left in the queue.
  const auto frames_left = [&](const Case& test, uint32_t after_ms) {
    queue_.Reset();
    for (int i = 0; i <= test.frames; ++i) queue_.WriteFrame(0, 9100000 + i * test.step_ms * 1000, PcmBytes(Pcm(1)));
    wave_.SetMaxCacheMinSecond(test.max_cache_ms);
    wave_.SetSyncStamp(test.sync_stamp);
    wave_.SetLongThreshold(test.long_threshold);
    clock_.Advance(after_ms);
    Refill({0});
    return queue_.GetFrameNum();
  };
  // The sound begins with the first frame taken, which leaves out what lies behind the picture then; the trim is of
  // sound that plays on.
  queue_.WriteFrame(0, 9100000, PcmBytes(Pcm(1)));
  wave_.SetSyncStamp(9100000);
  Refill({0});
  for (const Case& test : kCases) EXPECT_EQ(frames_left(test, 500), test.left) << "case " << &test - kCases;

  // A trim comes at most every 500 ms: one millisecond earlier the same 75 frames stay. Pure audio
  // mode turns the trim off even when it is due.
  EXPECT_EQ(frames_left(kCases[1], 499), 75);
  wave_.SetPureAudioMode();
  EXPECT_EQ(frames_left(kCases[1], 500), 75);
}

TEST_F(WaveOut, OpeningFailsWithoutALoudspeaker) {
  EXPECT_FALSE(wave_.Open());
  EXPECT_FALSE(wave_.IsOpen());
  EXPECT_EQ(wave_.GetVolume(), 0);
}

TEST_F(WaveOut, AToneIsHeardAtItsPitchAndLength) {
  const SoundRig rig;
  Queue(queue_, Tone(440, 8000, 12000), 161);
  // Muting a device that isn't open has no effect, so the tone is heard all the same.
  wave_.SetMute(true);
  ASSERT_TRUE(wave_.Open());
  EXPECT_FALSE(wave_.Open());

  const Pcm heard = rig.HeardToTheEnd(1.4);
  EXPECT_NEAR(heard.size(), 12000, 200);
  EXPECT_NEAR(Pitch(heard, 8000), 440, 3);
  EXPECT_NEAR(Rms(heard), Rms(Tone(440, 8000, 12000)), 50);
}

TEST_F(WaveOut, MuteHoldsTheFramesAndVolumeScalesOnlyWhatIsHeard) {
  const SoundRig rig;
  on_pcm_ = [](PcmView pcm) { EXPECT_THAT(pcm, Each(10000)); };
  // Likewise a volume set before the first opening is not kept: the device starts at 100.
  wave_.SetVolume(0);
  ASSERT_TRUE(wave_.Open());
  EXPECT_EQ(wave_.GetVolume(), 100);
  wave_.SetVolume(101);
  EXPECT_EQ(wave_.GetVolume(), 100);
  // Unlike that, a volume set on an open device outlasts closing and opening again. The last check
  // hears it as 2499, just under a quarter of 10000.
  wave_.SetVolume(25);
  wave_.Close();
  ASSERT_TRUE(wave_.Open());

  wave_.SetMute(true);
  ASSERT_TRUE(rig.Listen(0.4));
  Queue(Pcm(4000, 10000));
  ASSERT_TRUE(rig.Listen(0.8));
  // A muted device takes no frames, so the sound waits in the queue and is heard from its start
  // after the mute ends.
  EXPECT_EQ(queue_.GetFrameNum(), 1);
  wave_.SetMute(false);
  const Pcm heard = rig.HeardToTheEnd(0.4);
  EXPECT_NEAR(heard.size(), 4000, 200);
  EXPECT_THAT(heard, Each(2499));
}

// A change of decoder doesn't wait for the decoded-audio callback, which a host may hold up with a lock that it holds
// around the change. The decoder replaced lives on until that callback has returned.
TEST_F(WaveOut, AChangeOfDecoderWaitsForNoCallbackAndTheOldOneLivesThroughIt) {
  // `entered` tells that the callback is running, and `release` lets it return. A promise can be
  // set once only, so the test queues a single frame.
  std::promise<void> entered;
  std::promise<void> release;
  const std::shared_future<void> released = release.get_future().share();
  on_pcm_ = [&](PcmView) {
    entered.set_value();
    released.wait();
  };
  Queue({1, 2});
  std::thread refill([&] { Refill({0, 0}); });  // as the device's thread does
  entered.get_future().wait();

  // Gives up the fixture's own reference. From here on just `wave_` and the refill in progress can
  // keep the old decoder alive, and the weak pointer shows whether they do.
  const std::weak_ptr<CADEC> old = std::exchange(decoder_, nullptr);
  auto change =
      std::async(std::launch::async, [&] { wave_.SetDecoder(CADEC::S_InitAudioDecoder(ZOVORURE_AUDIO_PCM_8000)); });
  // The change runs on its own thread and is given two seconds, so that a wait for the callback
  // shows as a failure here and doesn't hang the test.
  EXPECT_EQ(change.wait_for(std::chrono::seconds(2)), std::future_status::ready);
  EXPECT_FALSE(old.expired());
  release.set_value();
  refill.join();
  change.wait();
  EXPECT_TRUE(old.expired());
}

TEST_F(WaveOut, TheDeviceFollowsADecoderOfAnotherRate) {
  const SoundRig rig(16000);
  ASSERT_TRUE(wave_.Open());
  // The device was opened for 8000 Hz. If it stayed at that rate, the second of sound would last
  // two and the tone would be heard at 220 Hz.
  wave_.SetDecoder(CADEC::S_InitAudioDecoder(ZOVORURE_AUDIO_PCM_16000));
  Queue(queue_, Tone(440, 16000, 16000), 4000);
  const Pcm heard = rig.HeardToTheEnd(0.9);
  wave_.Close();
  EXPECT_NEAR(heard.size(), 16000, 400);
  EXPECT_NEAR(Pitch(heard, 16000), 440, 3);
}

TEST_F(WaveOut, ACallBackHoldsUpNoSetterAndMayCloseTheDevice) {
  const SoundRig rig;
  std::promise<void> go_on;
  std::atomic<int> calls = 0;
  on_pcm_ = [&](PcmView) {
    ++calls;
    // The future can be fetched just once, so a second call of the callback would throw. The
    // device must not refill again after the Close below.
    go_on.get_future().wait();
    EXPECT_TRUE(wave_.IsInCallBack());
    wave_.Close();
  };
  Queue(queue_, Pcm(100, 1), 10);
  ASSERT_TRUE(wave_.Open());
  EXPECT_TRUE(Eventually([&] { return calls == 1; }));

  // The callback is now blocked on the device's thread, and these calls from the test's thread
  // must return all the same.
  wave_.SetVolume(50);
  EXPECT_EQ(wave_.GetVolume(), 49);
  EXPECT_EQ(wave_.GetLastAudioStamp(), 1);
  EXPECT_FALSE(wave_.InputFirstAudioData({}));
  EXPECT_FALSE(wave_.Open());
  // True only for the thread that runs the callback, even though the callback is running at this
  // moment.
  EXPECT_FALSE(wave_.IsInCallBack());

  go_on.set_value();
  // Close can't wait for the device's thread when called on it, so the closing is complete only
  // some time after the callback returns.
  EXPECT_TRUE(Eventually([&] { return !wave_.IsOpen(); }));
  wave_.Close();
  EXPECT_EQ(calls, 1);
  // One of the ten frames was taken, and the closed device read no more.
  EXPECT_EQ(queue_.GetFrameNum(), 9);
}

// The loudspeaker takes a frame's sound in a frame's time, and a refill that takes longer puts all that follows later.
// The picture moves on with the clock, from where it stood at the start.
TEST_F(WaveOut, ASlowCallBackLeavesOutTheSoundThatWouldComeAfterItsPicture) {
  constexpr uint64_t kFirst = 10 * kSecond;
  constexpr uint32_t kFrameMs = 40;
  constexpr size_t kFrameSamples = 8 * kFrameMs;  // at 8000 Hz
  constexpr int kFrames = 60;
  // `callback_ms` is how far each call of the callback moves the clock. `slow` tells whether sound
  // has to be left out during play to keep up with the picture.
  struct Case {
    uint32_t callback_ms;
    uint32_t behind_ms;  // of the first frame behind the picture
    bool slow;
  };
  constexpr Case kCases[] = {
      {0, 0, false},   {10, 300, false},  // a quarter of the frame's time, beginning behind the picture
      {20, 300, true},                    // keeps up, but never makes up the lag
      {60, 0, true},   {150, 0, true},
  };
  for (const Case& test : kCases) {
    SCOPED_TRACE(test.callback_ms);
    queue_.Reset();
    for (int i = 0; i < kFrames; ++i) {
      const Pcm frame(kFrameSamples, static_cast<int16_t>(i));
      ASSERT_TRUE(queue_.WriteFrame(0, kFirst + i * kFrameMs * 1000, PcmBytes(frame)));
    }
    // A new object for each case, so that what it learned of the callback's speed and the sound's
    // start isn't carried over.
    CWaveOut wave;
    wave.SetFrameBuffer(&queue_);
    wave.SetDecoder(decoder_);
    const uint32_t start = GetTickCount();
    // The picture's stamp follows the manual clock alone, so time spent in the callback moves it
    // on as well.
    const auto picture = [&] { return kFirst + (test.behind_ms + GetTickCount() - start) * uint64_t{1000}; };
    std::vector<std::pair<int, uint64_t>> handed;  // the frame and the picture on screen
    on_pcm_ = [&](PcmView pcm) {
      handed.emplace_back(pcm[0], picture());
      clock_.Advance(test.callback_ms);
    };
    while (queue_.GetFrameNum() > 0) {
      wave.SetSyncStamp(picture());
      const uint32_t refill_start = GetTickCount();
      Pcm buffer(kFrameSamples);
      wave.InputWaveData(buffer);
      // The device asks again after a frame's time. A callback of 20 ms leaves 20 to wait, while
      // one of 60 has used up the time and the next refill follows at once.
      clock_.Advance(kFrameMs - std::min(kFrameMs, GetTickCount() - refill_start));
    }
    wave.SetDecoder(nullptr);

    std::vector<int> frames;
    for (const auto& [frame, on_screen] : handed) frames.push_back(frame);
    if (!test.slow) {
      // The sound begins with the picture on screen, and nothing after that is left out.
      std::vector<int> all(kFrames - (test.behind_ms + kFrameMs - 1) / kFrameMs);
      std::iota(all.begin(), all.end(), kFrames - std::ssize(all));
      EXPECT_EQ(frames, all);
      continue;
    }
    // The frames must strictly ascend: dropping is allowed, but repeating or going back is not.
    EXPECT_TRUE(std::ranges::adjacent_find(frames, std::greater_equal()) == frames.end())
        << testing::PrintToString(frames);
    // The first few frames tell that the callback is slow.
    for (const auto& [frame, on_screen] : std::span(handed).subspan(4)) {
      // A frame's picture lasts until the next one begins, so its sound must be handed over no
      // later than that.
      EXPECT_GE(kFirst + (frame + 1) * kFrameMs * 1000, on_screen) << "frame " << frame;
    }
  }
}

}  // namespace
}  // namespace davoravevor::test
