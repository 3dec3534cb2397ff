/*
 * Tests talk-back sound from the microphone through the encoder to the loudspeaker, and the player
 * of AAC files. A SoundRig stands in for the sound devices: a test speaks into it and measures
 * what it heard. The library delivers through C callbacks, which put buffers, frames and messages
 * into an Inbox; the tests wait on that and then check pitch, length and level. The order of
 * closing matters, as an Inbox has to outlive the callbacks that write to it. Later tests close or
 * restart handles from inside those callbacks.
 */
#include <gmock/gmock.h>
#include <sys/inotify.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>

#include "davoravevor/davoravevor.h"
#include "support/audio_signal.h"
#include "support/sound_rig.h"
#include "support/wait.h"

namespace davoravevor::test {
namespace {

namespace fs = std::filesystem;
using testing::Each;
using testing::ElementsAre;
using testing::SizeIs;
using Packet = std::vector<uint8_t>;
using Message = std::pair<uint32_t, uint32_t>;

// Encoded frames and the packets for InputAudioData carry this header before the payload, while
// InputAudioFrame takes the payload alone.
constexpr size_t kHeader = sizeof(AudioFrameHeader);

// Keeps what a callback receives.
template <typename Item>
class Inbox {
 public:
  // Stores the item first and then runs the hook outside the lock. The hook may therefore call
  // Items() or block for long, and a test waiting in Receives still sees the item. The user
  // pointer must be an Inbox of the same Item type, as the cast cannot check it.
  static void Put(void* user, Item item) {
    auto& inbox = *static_cast<Inbox*>(user);
    {
      const std::lock_guard lock(inbox.mutex_);
      inbox.items_.push_back(item);
    }
    inbox.then(item);
  }
  std::vector<Item> Items() const {
    const std::lock_guard lock(mutex_);
    return items_;
  }
  [[nodiscard]] bool Receives(size_t count) const {
    return Eventually([&] {
      const std::lock_guard lock(mutex_);
      return items_.size() >= count;
    });
  }

  // Runs on the thread of the callback and has no lock of its own, so set it before callbacks can
  // arrive.
  std::function<void(const Item&)> then = [](const Item&) {};

 private:
  mutable std::mutex mutex_;
  std::vector<Item> items_;
};

// Copies the bytes, so that nothing depends on the buffer after the callback returns.
void OnFrame(uint8_t* frame, uint32_t bytes, void* user) {
  Inbox<Packet>::Put(user, Packet(frame, frame + bytes));
}

// The length counts bytes and not samples, so the buffer can be passed on as it is.
void OnCapture(int16_t* pcm, uint32_t bytes, void* user) {
  OnFrame(reinterpret_cast<uint8_t*>(pcm), bytes, user);
}

void OnMessage(uint32_t message, uint32_t seconds, void* user) {
  Inbox<Message>::Put(user, {message, seconds});
}

// Leaves out the first skip bytes of each packet, so none may be shorter than that. Two frames of
// kHeader + 160 bytes joined with a skip of kHeader give 320 bytes of payload.
Packet Join(const std::vector<Packet>& packets, size_t skip = 0) {
  Packet joined;
  for (const Packet& packet : packets) joined.insert(joined.end(), packet.begin() + skip, packet.end());
  return joined;
}

// Silence is cut off first, so the length is that of the tone alone. It may be off by 0.06 s,
// which is 960 samples at 16000 Hz.
void ExpectTone(PcmView heard, uint32_t rate, double hz, double seconds) {
  const Pcm tone = TrimSilence(heard, 2000);
  EXPECT_NEAR(Pitch(tone, rate), hz, 5);
  EXPECT_NEAR(1.0 * tone.size() / rate, seconds, 0.06);
}

// Milliseconds of sound that a capture which began after `start` has to deliver to be past the present, however far
// it lags.
size_t SoundUpToNow(std::chrono::steady_clock::time_point start) {
  // If 1200 ms have passed since the start, the result is 1500, so the capture has to deliver
  // sound from after this call.
  return (std::chrono::steady_clock::now() - start) / std::chrono::milliseconds(1) + 300;
}

// ---- The microphone

TEST(Capture, FailsWithoutAMicrophoneAndLeavesTheHandleAlone) {
  // No SoundRig is made here, so there is no microphone to open. Both handles start as null, which
  // shows that a failed open does not write to them.
  ZOVORURE_AudioCapture* capture = nullptr;
  ZOVORURE_ACE* encoder = nullptr;
  EXPECT_EQ(ZOVORURE_OpenAudioCapture(&capture, nullptr, OnCapture), -1);
  EXPECT_EQ(ZOVORURE_ACEOpen(&encoder, ZOVORURE_AUDIO_G711A, nullptr, OnFrame), -1);
  EXPECT_EQ(capture, nullptr);
  EXPECT_EQ(encoder, nullptr);
}

TEST(Capture, RefusesWhatMakesNoSense) {
  // With a microphone at hand, a refusal below can come from the arguments alone.
  const SoundRig rig;
  // Each case breaks one rule: a size of zero or nearly 4 GiB, 322 bytes with blocks of 4, a block
  // of 2 for 16-bit stereo, no channels, a rate of 0, 12-bit samples, and a format tag other than
  // PCM.
  const std::pair<WAVEFORMATEX, uint32_t> cases[] = {
      {{1, 1, 8000, 16000, 2, 16, 0}, 0},   {{1, 1, 8000, 16000, 2, 16, 0}, 0xFFFFFFFE},
      {{1, 2, 8000, 32000, 4, 16, 0}, 322}, {{1, 2, 8000, 32000, 2, 16, 0}, 320},
      {{1, 0, 8000, 0, 0, 16, 0}, 320},     {{1, 1, 0, 0, 2, 16, 0}, 320},
      {{1, 1, 8000, 8000, 1, 12, 0}, 320},  {{85, 1, 8000, 16000, 2, 16, 0}, 320},
  };
  ZOVORURE_SetUseSpeex(1);
  ZOVORURE_AudioCapture* capture = nullptr;
  for (const auto& test : cases) {
    EXPECT_EQ(ZOVORURE_OpenAudioCapturePCM(&capture, &test.first, test.second, nullptr, nullptr), -1) << &test - cases;
  }
  EXPECT_EQ(ZOVORURE_OpenAudioCaptureAac(&capture, ZOVORURE_AUDIO_G711A, nullptr, nullptr), -1);

  ZOVORURE_ACE* encoder = nullptr;
  for (const uint32_t codec : {0, 19, 23, 26}) EXPECT_EQ(ZOVORURE_ACEOpen(&encoder, codec, nullptr, nullptr), -1);
}

TEST(Capture, EachOpenDeliversItsRateAndBufferSize) {
  SoundRig rig(16000);
  constexpr WAVEFORMATEX kStereo = {ZOVORURE_WAVE_FORMAT_PCM, 2, 32000, 128000, 4, 16, 0};
  struct {
    uint32_t rate, channels, bytes;
    Inbox<Packet> inbox = {};
    // The four captures are open at the same time, each with a rate and buffer size that must not
    // affect the others.
    ZOVORURE_AudioCapture* handle = nullptr;
  } cases[] = {{8000, 1, 320}, {11025, 1, 320}, {24000, 1, 1024}, {32000, 2, 4000}};
  const auto start = std::chrono::steady_clock::now();
  ASSERT_EQ(ZOVORURE_OpenAudioCapture(&cases[0].handle, &cases[0].inbox, OnCapture), 0);
  ASSERT_EQ(ZOVORURE_OpenAudioCaptureEx(&cases[1].handle, 11025, &cases[1].inbox, OnCapture), 0);
  ASSERT_EQ(ZOVORURE_OpenAudioCaptureAac(&cases[2].handle, ZOVORURE_AUDIO_AAC_24000, &cases[2].inbox, OnCapture), 0);
  ASSERT_EQ(ZOVORURE_OpenAudioCapturePCM(&cases[3].handle, &kStereo, 4000, &cases[3].inbox, OnCapture), 0);

  rig.SpeakToTheEnd(Tone(440, 16000, 16000));
  const size_t ms = SoundUpToNow(start);
  for (auto& test : cases) {
    SCOPED_TRACE(test.rate);
    // Turns milliseconds into whole buffers. For 1500 ms at 8000 Hz mono, 1500 * 8000 * 2 / 1000 =
    // 24000 bytes, or 75 buffers of 320. Dividing last keeps the rounding to less than one buffer.
    EXPECT_TRUE(test.inbox.Receives(ms * test.rate * test.channels * 2 / 1000 / test.bytes));
    EXPECT_EQ(ZOVORURE_CloseAudioCapture(test.handle), 0);
    EXPECT_THAT(test.inbox.Items(), Each(SizeIs(test.bytes)));
    ExpectTone(Channel(PcmOf(Join(test.inbox.Items())), test.channels), test.rate, 440, 1.0);
  }
}

TEST(Capture, SuppressesSteadyNoiseIn16BitMonoOpenedWhileTheSwitchIsOn) {
  SoundRig rig;
  constexpr WAVEFORMATEX kStereo = {ZOVORURE_WAVE_FORMAT_PCM, 2, 8000, 32000, 4, 16, 0};
  Inbox<Packet> plain, suppressed, stereo;
  ZOVORURE_AudioCapture* handles[3] = {};
  // Opened before the switch is on, so this capture stays plain although the switch changes while
  // it runs.
  ASSERT_EQ(ZOVORURE_OpenAudioCapture(&handles[0], &plain, OnCapture), 0);
  ZOVORURE_SetUseSpeex(1);
  ASSERT_EQ(ZOVORURE_OpenAudioCapturePCM(&handles[1], &kStereo, 640, &stereo, OnCapture), 0);

  // The suppressor learns the noise from the first that it hears.
  const Pcm noise = Noise(8000 * 120, 2000);
  rig.Speak(noise);
  // Waits until the plain capture hears the noise, so that the suppressor opened next does not
  // learn from silence.
  ASSERT_TRUE(Eventually([&] { return Rms(PcmOf(Join(plain.Items()))) > 0; }));
  ASSERT_EQ(ZOVORURE_OpenAudioCapture(&handles[2], &suppressed, OnCapture), 0);
  // 100 buffers of 160 samples are two seconds, time for the suppressor to adapt before the levels
  // are compared.
  EXPECT_TRUE(suppressed.Receives(100));
  for (ZOVORURE_AudioCapture* handle : handles) ZOVORURE_CloseAudioCapture(handle);

  const auto level_at_the_end = [&](const Inbox<Packet>& inbox) {
    const Pcm pcm = WithoutSilence(PcmOf(Join(inbox.Items())));
    // Compares the last half second with the noise spoken, so 1.0 means unchanged. The stereo
    // capture was opened with the switch on and still has to come out near 1.0.
    return Rms(PcmView(pcm).last(4000)) / Rms(noise);
  };
  EXPECT_NEAR(level_at_the_end(plain), 1.0, 0.1);
  EXPECT_NEAR(level_at_the_end(stereo), 1.0, 0.1);
  EXPECT_LT(level_at_the_end(suppressed), 0.35);
}

// How many samples at the end of a captured buffer are those of `spoken`, as the microphone heard them. 0 when its
// last few aren't found there.
size_t UnchangedTail(PcmView buffer, PcmView spoken) {
  constexpr size_t kKey = 8;
  if (buffer.size() < kKey) return 0;
  const PcmView key = buffer.last(kKey);
  // Finds the place in the spoken noise by the last eight samples, then walks back from there
  // while both agree. If the last 80 of 240 samples are untouched, the walk stops at the 81st and
  // the result is 80. A result other than 0 is therefore at least 8.
  const auto found = std::search(spoken.begin(), spoken.end(), key.begin(), key.end());
  if (found == spoken.end()) return 0;
  const size_t end = found - spoken.begin() + kKey;
  size_t tail = 0;
  while (tail < buffer.size() && tail < end && buffer[buffer.size() - 1 - tail] == spoken[end - 1 - tail]) ++tail;
  return tail;
}

TEST(Capture, SuppressesNoiseInWholeFramesOfASizeThatSuitsTheBuffer) {
  SoundRig rig;
  ZOVORURE_SetUseSpeex(1);
  constexpr WAVEFORMATEX kMono = {ZOVORURE_WAVE_FORMAT_PCM, 1, 8000, 16000, 2, 16, 0};
  struct {
    uint32_t bytes;
    size_t unchanged;  // samples at the end of each buffer that no frame reaches
    Inbox<Packet> inbox = {};
    // Frames that fill 160 or 512 samples leave nothing over. Of the 240 samples in 480 bytes, 160
    // are processed and 80 stay as heard, and the 50 samples of 100 bytes are too few for a frame.
    ZOVORURE_AudioCapture* handle = nullptr;
  } cases[] = {{320, 0}, {1024, 0}, {480, 80}, {100, 50}};
  for (auto& test : cases) {
    ASSERT_EQ(ZOVORURE_OpenAudioCapturePCM(&test.handle, &kMono, test.bytes, &test.inbox, OnCapture), 0);
  }
  const Pcm noise = Noise(8000 * 2, 4000);
  rig.SpeakToTheEnd(noise);

  for (auto& test : cases) {
    SCOPED_TRACE(test.bytes);
    EXPECT_EQ(ZOVORURE_CloseAudioCapture(test.handle), 0);
    // Makes sure that sound came through at all, because silent buffers would also pass as having
    // no unchanged tail.
    EXPECT_GT(Rms(PcmOf(Join(test.inbox.Items()))), 1000);
    std::map<size_t, size_t> buffers_by_tail;
    for (const Packet& buffer : test.inbox.Items()) {
      if (const size_t tail = UnchangedTail(PcmOf(buffer), noise)) ++buffers_by_tail[tail];
    }
    if (test.unchanged == 0) {
      EXPECT_THAT(buffers_by_tail, testing::IsEmpty());
    } else {
      // A processed sample may equal what was heard by chance, so most buffers have to show it.
      const auto most = std::max_element(buffers_by_tail.begin(), buffers_by_tail.end(),
                                         [](const auto& a, const auto& b) { return a.second < b.second; });
      ASSERT_NE(most, buffers_by_tail.end());
      EXPECT_EQ(most->first, test.unchanged);
      // Two seconds are 32000 bytes, or 66 buffers of 480. More than half of them, 33, have to
      // show the expected tail.
      EXPECT_GT(most->second, 16000 * 2 / test.bytes / 2);
    }
  }
}

// ---- The microphone with an encoder

class Encoding : public testing::Test {
 protected:
  Encoding() { setenv("TMPDIR", folder_.path().c_str(), 1); }
  // Runs before the members are destroyed, so the encoder is closed while frames_ can still take a
  // callback.
  ~Encoding() override { ZOVORURE_ACEClose(encoder_); }

  int Open(uint32_t codec) { return ZOVORURE_ACEOpen(&encoder_, codec, &frames_, OnFrame); }
  // Clears the member before the handle is closed, so that the destructor does not close the same
  // handle again.
  void Close() { EXPECT_EQ(ZOVORURE_ACEClose(std::exchange(encoder_, nullptr)), 0); }
  // Counts from now on: it waits for this many frames beyond those already received.
  bool Delivers(size_t more) { return frames_.Receives(frames_.Items().size() + more); }
  std::string SavePath() {
    // Filled beforehand, so that an empty result proves that the call wrote an empty string.
    char path[ZOVORURE_AUDIO_PATH_SIZE] = "untouched";
    EXPECT_EQ(ZOVORURE_ACEGetSavePath(encoder_, path), 0);
    return path;
  }

  SoundRig rig_{16000};
  const TempDir folder_;
  Inbox<Packet> frames_;
  ZOVORURE_ACE* encoder_ = nullptr;
};

TEST_F(Encoding, SavesThePayloadsIntoAPrivateFile) {
  ASSERT_EQ(Open(ZOVORURE_AUDIO_G711A), 0);
  EXPECT_EQ(SavePath(), "");
  // Stopping gives 1 when nothing is being saved, and also after a save that went well; a failed
  // write shows as -1.
  EXPECT_EQ(ZOVORURE_ACEStopSaveToFile(encoder_), 1);
  // Noise hardly repeats itself, so the saved bytes can be found at one place among the delivered
  // ones.
  rig_.Speak(Noise(16000 * 60, 8000));

  ASSERT_EQ(ZOVORURE_ACEStartSaveToFile(encoder_), 0);
  const std::string path = SavePath();
  EXPECT_EQ(ZOVORURE_ACEStartSaveToFile(encoder_), 1);
  ASSERT_TRUE(Delivers(30));
  EXPECT_EQ(ZOVORURE_ACEStopSaveToFile(encoder_), 1);
  const Packet saved = ReadFile(path);
  ASSERT_TRUE(Delivers(2));

  EXPECT_EQ(ReadFile(path), saved);
  // One frame of the 30 is allowed to miss the file. A G.711 payload of 160 bytes is 20 ms at 8000
  // Hz.
  EXPECT_GE(saved.size(), 29 * 160);
  EXPECT_THAT(frames_.Items(), Each(SizeIs(kHeader + 160)));
  const Packet delivered = Join(frames_.Items(), kHeader);
  // The file has to be an unbroken run of the delivered payloads, without their headers.
  EXPECT_NE(std::search(delivered.begin(), delivered.end(), saved.begin(), saved.end()), delivered.end());
  EXPECT_EQ(fs::status(path).permissions(), fs::perms::owner_read | fs::perms::owner_write);
  EXPECT_THAT(path, testing::StartsWith(folder_ / "AudioFile"));
  wchar_t wide[ZOVORURE_AUDIO_PATH_SIZE];
  EXPECT_EQ(ZOVORURE_ACEGetSavePathW(encoder_, wide), 0);
  EXPECT_EQ(wide, std::wstring(path.begin(), path.end()));

  ASSERT_EQ(ZOVORURE_ACEStartSaveToFile(encoder_), 0);
  const std::string second = SavePath();
  EXPECT_NE(second, path);
  Close();
  // The encoder was closed in the middle of a save, so no open descriptor may still lead to the
  // second file. A descriptor that vanishes meanwhile gives an empty path, which does not match
  // either.
  for (const auto& descriptor : fs::directory_iterator("/proc/self/fd")) {
    std::error_code closed_meanwhile;
    EXPECT_NE(fs::read_symlink(descriptor, closed_meanwhile), second);
  }
}

TEST_F(Encoding, ReportsAFileThatCannotBeMadeOrWritten) {
  // This folder exists, unlike the other one, but its name of 250 characters makes the path of a
  // file inside too long. It has to be empty afterwards, so no file may be left behind.
  const std::string too_deep = folder_ / std::string(250, 'x');
  fs::create_directory(too_deep);
  for (const std::string& folder : {folder_ / "absent", too_deep}) {
    setenv("TMPDIR", folder.c_str(), 1);
    ASSERT_EQ(Open(ZOVORURE_AUDIO_G711A), 0);
    EXPECT_EQ(ZOVORURE_ACEStartSaveToFile(encoder_), 1);
    Close();
  }
  EXPECT_TRUE(fs::is_empty(too_deep));

  setenv("TMPDIR", folder_.path().c_str(), 1);
  ASSERT_EQ(Open(ZOVORURE_AUDIO_G711A), 0);
  rlimit limit;
  getrlimit(RLIMIT_FSIZE, &limit);
  // Lowers the soft limit and keeps the hard one, so that the old limit can be put back.
  const rlimit small = {400, limit.rlim_max};
  // By default this signal ends the process when a write passes the limit. Ignored, it lets the
  // write fail with an error.
  std::signal(SIGXFSZ, SIG_IGN);
  setrlimit(RLIMIT_FSIZE, &small);
  const int started = ZOVORURE_ACEStartSaveToFile(encoder_);
  // The limit binds the whole process, so the results are kept in variables and checked after it
  // has been lifted.
  const bool delivered = Delivers(6);
  setrlimit(RLIMIT_FSIZE, &limit);
  ASSERT_TRUE(started == 0 && delivered && Delivers(2));
  EXPECT_EQ(ZOVORURE_ACEStopSaveToFile(encoder_), -1);
  // Two payloads of 160 bytes fit below 400 and a third would need 480. The file ends after the
  // second, with no part of the third.
  EXPECT_EQ(fs::file_size(SavePath()), 320);

  EXPECT_EQ(ZOVORURE_ACEStartSaveToFile(encoder_), 0);
  EXPECT_EQ(ZOVORURE_ACEStopSaveToFile(encoder_), 1);
}

TEST_F(Encoding, ACallBackThatBlocksLosesOldFramesAndMayRestartTheTime) {
  std::atomic<bool> go_on = false;
  std::atomic<uint32_t> before = 0, after = 1;
  // The counter lives in the hook and lasts from call to call. The first frame blocks until go_on,
  // which is set after Open has returned, so encoder_ is filled in when the second frame reads it.
  frames_.then = [&, count = 0](const Packet&) mutable {
    if (++count == 1) (void)Eventually([&] { return go_on.load(); });
    if (count != 2) return;
    uint32_t ms = 0;
    ZOVORURE_ACEGetTime(encoder_, &ms);
    before = ms;
    EXPECT_EQ(ZOVORURE_ACEStartSaveToFile(encoder_), 0);
    ZOVORURE_ACEGetTime(encoder_, &ms);
    after = ms;
  };
  ASSERT_EQ(Open(ZOVORURE_AUDIO_PCM_16000), 0);  // the queue holds 750 ms of it
  // The first frame has to be in the callback before the two seconds begin, so that the queue
  // overflows behind it.
  EXPECT_TRUE(frames_.Receives(1) && rig_.Listen(2.0));
  go_on = true;
  EXPECT_TRUE(frames_.Receives(3));
  Close();

  AudioFrameHeader first, second;
  std::memcpy(&first, frames_.Items()[0].data(), kHeader);
  std::memcpy(&second, frames_.Items()[1].data(), kHeader);
  // The second frame received is not the next one recorded: those between them were dropped while
  // the callback blocked.
  EXPECT_GT(second.stamp - first.stamp, 400000);
  EXPECT_GT(before, 1000);
  // Starting to save sets the encoder's time back to zero, even from inside its own callback.
  EXPECT_EQ(after, 0);
}

TEST_F(Encoding, ClosesAfterTheMicrophoneHasGone) {
  ASSERT_EQ(Open(ZOVORURE_AUDIO_G711A), 0);
  ASSERT_TRUE(Delivers(2));
  // Takes the sound server away while the encoder still captures from it. Close expects 0 and has
  // to return all the same.
  rig_.Kill();
  Close();
}

// ---- The audio player

class AudioPlayer {
 public:
  explicit AudioPlayer(bool pure) {
    EXPECT_EQ(ZOVORURE_OpenAudioPlayer(&handle_), 0);
    if (pure) ZOVORURE_SetPureAudioMode(handle_);
  }
  ~AudioPlayer() { EXPECT_EQ(ZOVORURE_CloseAudioPlayer(handle_), 0); }
  // Lets a test pass the object itself to the C functions.
  operator ZOVORURE_AudioPlayer*() const { return handle_; }

  // The byte count can be made smaller than the structure, which shows that 12 bytes are enough
  // and 11 are not.
  int Head(uint32_t codec, uint32_t bytes = sizeof(AudioHead)) {
    const AudioHead head = {1, 0x6000, static_cast<uint16_t>(codec), 104, 0, 0, {}};
    return ZOVORURE_InputAudioHead(handle_, &head, bytes);
  }
  int Data(const Packet& packet) { return ZOVORURE_InputAudioData(handle_, packet.data(), packet.size(), 0); }
  int Frame(std::span<const uint8_t> data) { return ZOVORURE_InputAudioFrame(handle_, data.data(), data.size(), 0); }

  // Of a queue of the first size that isn't full of frames.
  uint32_t QueuedBytes() {
    // Asks for ever less room until the request fits. With 333 bytes queued, 64000 to 63668 are
    // refused and 63667 fits, so the count stops at 333.
    uint32_t queued = 0;
    while (queued < 64000 && ZOVORURE_CheckAudioData(handle_, 64000 - queued) != 0) ++queued;
    return queued;
  }

 private:
  ZOVORURE_AudioPlayer* handle_ = nullptr;
};

// Without a loudspeaker nothing leaves the queue.
TEST(AudioPlayerQueue, TakesWhatIsWholeAndCutsOnlyVoiceFrames) {
  AudioPlayer player(false);
  EXPECT_EQ(player.Head(ZOVORURE_AUDIO_G711A, 11), -1);
  EXPECT_EQ(player.Data(Packet(kHeader + 160)), -1);
  EXPECT_EQ(player.Frame(Packet(160)), -1);

  // Four bytes of header and 160 of sound; the 80 in the header counts units of two bytes.
  Packet voice(164);
  voice[1] = 1;
  voice[2] = 80;
  // 164 + 164 + 5 = 333 bytes. Plain G.711 takes all of them, while the voice codec takes the two
  // whole frames, 328 bytes.
  const Packet two_and_a_bit = Join({voice, voice, {0, 1, 80, 0, 9}});
  for (const auto& [codec, taken] : {std::pair(ZOVORURE_AUDIO_G711A, 333), {ZOVORURE_AUDIO_VOICE_G711A, 328}}) {
    EXPECT_EQ(player.Head(codec, 12), 0);
    EXPECT_EQ(player.Data(Packet(kHeader - 1)), -1);
    EXPECT_EQ(player.Data(Packet(kHeader)), 0);
    // In the second round this also shows that a head with another codec empties the queue. The
    // same head again, further down, keeps what is queued, as the doubled count shows.
    EXPECT_EQ(player.QueuedBytes(), 0);
    EXPECT_EQ(player.Frame(two_and_a_bit), 0);
    EXPECT_EQ(player.QueuedBytes(), taken);
    EXPECT_EQ(player.Head(codec), 0);
    EXPECT_EQ(player.Data(Join({Packet(kHeader), two_and_a_bit})), 0);
    EXPECT_EQ(player.QueuedBytes(), 2 * taken);
  }
  ZOVORURE_ResetAudioPlayer(player);
  EXPECT_EQ(player.QueuedBytes(), 0);
}

TEST(AudioPlayerQueue, WhenFullAPacketDropsOldFramesAndABareFrameIsDropped) {
  AudioPlayer player(false);
  player.Head(ZOVORURE_AUDIO_G711A);
  // The queue is full after 100 frames of 10 bytes. The five of 20 bytes are dropped, though their
  // calls return 0 as well.
  for (int i = 0; i < 105; ++i) EXPECT_EQ(player.Frame(Packet(i < 100 ? 10 : 20)), 0);
  EXPECT_EQ(ZOVORURE_CheckAudioData(player, 1), ZOVORURE_BUFFER_FULL);
  EXPECT_EQ(player.Data(Packet(kHeader + 7)), 0);
  // The packet makes room by dropping the 50 oldest frames: 1000 - 500 + 7 = 507.
  EXPECT_EQ(player.QueuedBytes(), 507);
  ZOVORURE_PlayAudioSound(player, 1);
  EXPECT_EQ(player.QueuedBytes(), 0);
}

TEST(AudioPlayerSound, PureAudioDropsNothingAndASecondHeadChangesTheRate) {
  SoundRig rig(16000);
  AudioPlayer player(true);
  player.Head(ZOVORURE_AUDIO_PCM_8000);
  player.Head(ZOVORURE_AUDIO_PCM_16000);

  // One frame that is larger than the whole queue, and then more frames than it holds.
  const Pcm tone = Tone(440, 16000, 40000);
  // 33000 samples are 66000 bytes, more than the 64000 of the queue. The other 7000 samples follow
  // as 140 frames, more than the 100 that it holds.
  EXPECT_EQ(player.Frame(PcmBytes(PcmView(tone).first(33000))), 0);
  for (size_t at = 33000; at < tone.size(); at += 50) player.Frame(PcmBytes(PcmView(tone).subspan(at, 50)));
  ExpectTone(rig.HeardToTheEnd(2.4), 16000, 440, 2.5);
}

TEST(AudioPlayerSound, GainAndVolumeScaleItAndOffClosesTheLoudspeaker) {
  SoundRig rig;
  AudioPlayer player(true);
  player.Head(ZOVORURE_AUDIO_PCM_8000);
  ZOVORURE_SetAudioPlayerGain(player, 4.0);
  ZOVORURE_SetAudioVolume(player, 50);
  player.Frame(PcmBytes(Pcm(4000, 1000)));
  // 1000 times 4.0 at volume 50 comes out as 1999, one step below 2000. The size is checked too,
  // because Each also holds for an empty recording.
  EXPECT_THAT(rig.HeardToTheEnd(0.4), testing::AllOf(testing::Not(SizeIs(0)), Each(1999)));

  ZOVORURE_PlayAudioSound(player, 0);
  EXPECT_TRUE(Eventually([&] { return rig.CountPlaybackStreams() == 0; }));
  // Another head opens the loudspeaker again after it was switched off.
  player.Head(ZOVORURE_AUDIO_PCM_8000);
  EXPECT_EQ(rig.CountPlaybackStreams(), 1);
}

// ---- The AAC file player

class AacFilePlayer : public testing::Test {
 protected:
  AacFilePlayer() {
    EXPECT_EQ(ZOVORURE_AFPOpen(&player_), 0);
    ZOVORURE_AFPSetFUNMsgCB(player_, &messages_, OnMessage);
  }
  ~AacFilePlayer() override { ZOVORURE_AFPClose(player_); }

  std::string MakeFile(const std::string& name, int hz, int rate, double seconds) {
    OutputOf({"ffmpeg", "-f", "lavfi", "-i",
              "sine=f=" + std::to_string(hz) + ":r=" + std::to_string(rate) + ":d=" + std::to_string(seconds), "-f",
              "adts", folder_ / name});
    return folder_ / name;
  }
  // A frame of an impossible or any other length, which holds no sound.
  static Packet AdtsFrame(uint32_t length, uint32_t rate_index = 8) {
    // The length field may claim less than the seven bytes of a header, or even 0, but the header
    // itself is there in full.
    Packet frame(std::max(length, 7U));
    // The 13-bit length is spread over three bytes, and higher bits fall away when they are copied
    // into bytes. For 20 they are 0x40, 0x02 and 0x9F, and 2 * 8 + 4 = 20.
    const uint32_t header[] = {0xFF, 0xF1, 0x40 | rate_index << 2, 0x40 | length >> 11, length >> 3, length << 5 | 0x1F,
                               0xFC};
    std::ranges::copy(header, frame.begin());
    return frame;
  }
  uint32_t Time(int (*getter)(ZOVORURE_AFP*, uint32_t*)) {
    // A value that no test expects, so a getter that writes nothing is noticed.
    uint32_t ms = 12345;
    EXPECT_EQ(getter(player_, &ms), 0);
    return ms;
  }

  const TempDir folder_;
  Inbox<Message> messages_;
  ZOVORURE_AFP* player_ = nullptr;
};

TEST_F(AacFilePlayer, LoadsTheWholeFramesAtTheFrontOfAFile) {
  const Packet frame = AdtsFrame(20);
  // A frame has 1024 samples, 64 ms at 16000 Hz (index 8) and 23 ms at 44100 Hz (index 4). The
  // first frame sets the rate for the whole file, and index 13, which stands for no rate, counts
  // as 8000 Hz. Loading stops at a length below 7 or at a frame that is cut short.
  const std::pair<Packet, uint32_t> cases[] = {
      {Join({frame, AdtsFrame(8191), AdtsFrame(7), frame}), 4 * 64},
      {Join({frame, AdtsFrame(6), frame}), 64},
      {Join({frame, AdtsFrame(0), frame}), 64},
      {Join({frame, frame, Packet(frame.begin(), frame.end() - 1)}), 2 * 64},
      {Join({AdtsFrame(20, 4), frame}), 2 * 23},
      {AdtsFrame(20, 13), 128},
      {Join({{0}, frame}), 0},
      {{}, 0},
  };
  const std::string path = folder_ / "file.aac";
  for (const auto& test : cases) {
    WriteFile(path, test.first);
    // A file without a single whole frame at its front is refused, and the total time then reads 0
    // instead of that of the file before.
    EXPECT_EQ(ZOVORURE_AFPStartPlay(player_, path.c_str()), test.second ? 0 : 1) << &test - cases;
    EXPECT_EQ(Time(ZOVORURE_AFPGetTotalTime), test.second) << &test - cases;
  }

  WriteFile(path, frame);
  // Repeated slashes count as one, so this path leads to the real file and can be refused for its
  // length alone.
  const std::string long_path = folder_ / std::string(260, '/') + "file.aac";
  for (const std::string& bad : {long_path, folder_ / "absent", folder_.path()}) {
    EXPECT_EQ(ZOVORURE_AFPStartPlay(player_, bad.c_str()), 1) << bad;
  }
  // Stretches the file with zeros behind its one frame. Exactly 100 MiB is refused, and one byte
  // less is taken.
  fs::resize_file(path, 100 << 20);
  EXPECT_EQ(ZOVORURE_AFPStartPlay(player_, path.c_str()), 1);
  fs::resize_file(path, (100 << 20) - 1);
  EXPECT_EQ(ZOVORURE_AFPStartPlay(player_, path.c_str()), 0);
}

// Permissions don't bind the superuser, so the test watches how the file is closed.
TEST_F(AacFilePlayer, OpensItsFileOnlyForReading) {
  const std::string path = folder_ / "file.aac";
  WriteFile(path, AdtsFrame(20));
  // The watch begins after WriteFile has closed the file, so that close isn't seen. Without
  // blocking, a missing event makes the read fail instead of hanging the test.
  const int watch = inotify_init1(IN_NONBLOCK);
  inotify_add_watch(watch, path.c_str(), IN_CLOSE);
  EXPECT_EQ(ZOVORURE_AFPStartPlay(player_, path.c_str()), 0);
  inotify_event event = {};
  // A watch on a file itself gives events without a name, so one event has exactly this size.
  EXPECT_EQ(read(watch, &event, sizeof event), sizeof event);
  EXPECT_EQ(uint32_t{event.mask}, IN_CLOSE_NOWRITE);
  close(watch);
}

TEST_F(AacFilePlayer, PlaysAtTheFilesOwnRateInPlaceOfTheOldFileAndPauses) {
  SoundRig rig(22050);
  MakeFile("t\u00f6ne.aac", 440, 22050, 2.2);
  ASSERT_EQ(ZOVORURE_AFPStartPlay(player_, MakeFile("old.aac", 1000, 8000, 120).c_str()), 0);
  ASSERT_TRUE(messages_.Receives(1));
  ZOVORURE_AFPPause(player_, 1);
  // Sound already on its way to the loudspeaker may still arrive after the pause, so the time is
  // noted once that has passed.
  ASSERT_TRUE(rig.Listen(1.2));
  const uint32_t paused_at = Time(ZOVORURE_AFPGetPlayTime);
  rig.Forget();
  ASSERT_TRUE(rig.Listen(0.5));
  EXPECT_EQ(Time(ZOVORURE_AFPGetPlayTime), paused_at);

  // A fresh inbox keeps the messages of the old file apart from those of the new one.
  Inbox<Message> messages;
  ZOVORURE_AFPSetFUNMsgCB(player_, &messages, OnMessage);
  const std::wstring wide = std::wstring(folder_.path().begin(), folder_.path().end()) + L"/t\u00f6ne.aac";
  ASSERT_EQ(ZOVORURE_AFPStartPlayW(player_, wide.c_str()), 0);
  ZOVORURE_AFPPause(player_, 1);
  EXPECT_TRUE(rig.Listen(0.3));
  ZOVORURE_AFPPause(player_, 0);
  // The full 2.2 s at 440 Hz: the pause cost nothing, and the old file's 1000 Hz is not mixed in.
  ExpectTone(rig.HeardToTheEnd(2.1), 22050, 440, 2.2);

  EXPECT_EQ(ZOVORURE_AFPStopPlay(player_), 0);
  EXPECT_THAT(messages.Items(), ElementsAre(Message(1, 0), Message(1, 1), Message(1, 2), Message(2, 2)));
  EXPECT_EQ(Time(ZOVORURE_AFPGetPlayTime), Time(ZOVORURE_AFPGetTotalTime));
  EXPECT_TRUE(Eventually([&] { return rig.CountPlaybackStreams() == 0; }));
}

TEST_F(AacFilePlayer, AFrameThatEndsOnASecondIsReportedOnce) {
  const SoundRig rig;
  // 1024 samples at 96000 Hz last 10 ms in whole milliseconds. Counted that way, the 100th frame
  // ends on 1000 ms sharp, where second 1 could be reported twice.
  ASSERT_EQ(ZOVORURE_AFPStartPlay(player_, MakeFile("10ms.aac", 440, 96000, 1.2).c_str()), 0);
  ASSERT_TRUE(messages_.Receives(3));
  EXPECT_THAT(messages_.Items(), ElementsAre(Message(1, 0), Message(1, 1), Message(2, 1)));
}

// ---- Calls from inside callbacks

TEST_F(AacFilePlayer, ItsCallBackMayStartAgainWhileTheHostStartsAndStops) {
  const SoundRig rig;
  const std::string path = MakeFile("short.aac", 440, 48000, 0.03);
  messages_.then = [&](const Message& message) {
    if (message.first != ZOVORURE_AFP_END) return;
    EXPECT_EQ(ZOVORURE_AFPStartPlay(player_, path.c_str()), 0);
  };
  for (int round = 0; round < 6; ++round) {
    const size_t before = messages_.Items().size();
    ASSERT_EQ(ZOVORURE_AFPStartPlay(player_, path.c_str()), 0);
    // A play of this file gives two messages, its start and its end. Each round waits for one more
    // than the last, 2 at first and 7 in the end, so the stop falls at different points of the
    // restarts.
    EXPECT_TRUE(messages_.Receives(before + 2 + round));
    EXPECT_EQ(ZOVORURE_AFPStopPlay(player_), 0);
  }
  EXPECT_TRUE(Eventually([&] { return rig.CountPlaybackStreams() == 0; }));
}

size_t CountThreads() {
  // The folder has one entry for each thread of the process.
  return std::distance(fs::directory_iterator("/proc/self/task"), fs::directory_iterator());
}

TEST_F(AacFilePlayer, EveryKindOfCallBackMayCloseItsHandle) {
  const SoundRig rig;
  std::thread([] {}).join();  // a sanitizer starts a thread of its own with the first
  const size_t threads = CountThreads();

  std::atomic<bool> opened = false;
  std::atomic<int> closed = 0;
  const auto closing = [&](auto close) {
    // A callback can arrive before the open call has returned its handle, so each one waits for
    // opened first. A close counts if it returns 0.
    return [&, close](const auto&) { closed += Eventually([&] { return opened.load(); }) && close() == 0; };
  };
  Inbox<Packet> buffers, frames;
  ZOVORURE_AudioCapture* capture = nullptr;
  ZOVORURE_ACE* encoder = nullptr;
  buffers.then = closing([&] { return ZOVORURE_CloseAudioCapture(capture); });
  frames.then = closing([&] { return ZOVORURE_ACEClose(encoder); });
  // The member is cleared as it is closed, so the fixture's destructor does not close this handle
  // again.
  messages_.then = closing([&] { return ZOVORURE_AFPClose(std::exchange(player_, nullptr)); });
  ASSERT_EQ(ZOVORURE_OpenAudioCapture(&capture, &buffers, OnCapture), 0);
  ASSERT_EQ(ZOVORURE_ACEOpen(&encoder, ZOVORURE_AUDIO_G711A, &frames, OnFrame), 0);
  ASSERT_EQ(ZOVORURE_AFPStartPlay(player_, MakeFile("file.aac", 440, 8000, 1).c_str()), 0);
  opened = true;

  // The threads behind the handles have to end too, although the close was called from inside
  // their callbacks.
  EXPECT_TRUE(Eventually([&] { return closed == 3 && CountThreads() <= threads; }));
  // One item in each inbox shows that no callback came after the close.
  EXPECT_THAT(buffers.Items(), SizeIs(1));
  EXPECT_THAT(frames.Items(), SizeIs(1));
  EXPECT_THAT(messages_.Items(), SizeIs(1));
}

// ---- From the microphone to the loudspeaker

class TalkBack : public Encoding, public testing::WithParamInterface<uint32_t> {};

INSTANTIATE_TEST_SUITE_P(Codec, TalkBack,
                         testing::Values(ZOVORURE_AUDIO_VOICE_G726_40, ZOVORURE_AUDIO_AAC_16000,
                                         ZOVORURE_AUDIO_VOICE_IMA_ADPCM, ZOVORURE_AUDIO_G711A,
                                         ZOVORURE_AUDIO_PCM_16000),
                         testing::PrintToStringParamName());

TEST_P(TalkBack, AToneComesBackAtItsPitchAndLength) {
  const bool aac = GetParam() == ZOVORURE_AUDIO_AAC_16000;
  // The length of sound in one frame: 1024 samples at 16000 Hz for AAC, 10 ms for PCM at 16000 Hz
  // and 20 ms for the others. For 1500 ms that makes 23, 150 or 75 frames to wait for.
  const size_t frame_ms = aac ? 64 : GetParam() == ZOVORURE_AUDIO_PCM_16000 ? 10 : 20;
  const auto start = std::chrono::steady_clock::now();
  ASSERT_EQ(Open(GetParam()), 0);
  ASSERT_EQ(ZOVORURE_ACEStartSaveToFile(encoder_), 0);
  rig_.SpeakToTheEnd(Tone(440, 16000, 16000));
  ASSERT_TRUE(frames_.Receives(SoundUpToNow(start) / frame_ms));
  EXPECT_EQ(ZOVORURE_ACEStopSaveToFile(encoder_), 1);
  // Asked for before Close, since the path comes from the open encoder.
  const std::string path = SavePath();
  Close();

  // The frames go in as fast as the loop runs, and pure audio mode keeps the queue from dropping
  // the older ones.
  AudioPlayer player(true);
  player.Head(GetParam());
  for (const Packet& frame : frames_.Items()) EXPECT_EQ(player.Data(frame), 0);
  ExpectTone(rig_.HeardToTheEnd(0.9), 16000, 440, 1.0);
  if (!aac) return;

  // Decodes the saved file with ffmpeg, so the file is judged apart from the library's own
  // decoder.
  ExpectTone(PcmOf(OutputOf({"ffmpeg", "-f", "aac", "-i", path, "-f", "s16le", "-"})), 16000, 440, 1.0);
  rig_.Forget();
  ZOVORURE_AFP* file_player = nullptr;
  ASSERT_EQ(ZOVORURE_AFPOpen(&file_player), 0);
  EXPECT_EQ(ZOVORURE_AFPStartPlay(file_player, path.c_str()), 0);
  ExpectTone(rig_.HeardToTheEnd(0.9), 16000, 440, 1.0);
  EXPECT_EQ(ZOVORURE_AFPClose(file_player), 0);
}

TEST(EchoCancellation, OpensNothingAndFollowsNoHandle) {
  // The handle is an integer that points at nothing. Opening leaves it at 7, and closing accepts
  // it without following it, while 0 is refused.
  uint64_t canceller = 7;
  EXPECT_EQ(ZOVORURE_OpenEchoCancellation(&canceller, nullptr, nullptr), 1);
  EXPECT_EQ(canceller, 7);
  EXPECT_EQ(ZOVORURE_CloseEchoCancellation(canceller), 0);
  EXPECT_EQ(ZOVORURE_CloseEchoCancellation(0), 1);
}

}  // namespace
}  // namespace davoravevor::test
