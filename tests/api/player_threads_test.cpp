// Players under calls from their own callbacks and from several threads at once.

#include <gmock/gmock.h>

#include <random>
#include <thread>

#include "api/player_host.h"
#include "support/files.h"
#include "support/random_control.h"
#include "support/sound_rig.h"
#include "support/wait.h"

namespace davoravevor::test {
namespace {

// Makes every kind of call from whichever callback it is given to.
struct Meddler {
  template <typename... Args>
  static void CallBack(Args... args) {
    // The parameters are deduced from the callback type it is registered for. This works for
    // callbacks whose last parameter is the user pointer, which must be a Meddler.
    static_cast<Meddler*>(std::get<sizeof...(Args) - 1>(std::tuple(args...)))->Meddle();
  }

  void Meddle() {
    uint32_t time = 0;
    // Closing, seeking, feeding and the like must be turned down with -1 when called from a
    // callback, not block there.
    for (const int refused :
         {ZOVORURE_ClosePlayHandle(handle), ZOVORURE_Stop(handle), ZOVORURE_Play(handle), ZOVORURE_CloseFile(handle),
          ZOVORURE_OneByOne(handle), ZOVORURE_PlayOneIFrame(handle, 1), ZOVORURE_SetPlayTime(handle, 0),
          ZOVORURE_CloseStream(handle), ZOVORURE_ResetStream(handle), ZOVORURE_SetStreamMode(handle, 0),
          ZOVORURE_PlayOneFrameData(handle, 0, 0), ZOVORURE_InputFrameData(handle, "x", 1, ZOVORURE_FRAME_P, 0)}) {
      EXPECT_EQ(refused, -1);
    }
    // These must work even from a callback. The last one takes the user data callback off again,
    // which is why the test keeps setting it anew.
    for (const int served : {ZOVORURE_Pause(handle, 1), ZOVORURE_SetPlayRate(handle, 0), ZOVORURE_SetVolume(handle, 50),
                             ZOVORURE_SetMirrorMode(handle, 1), ZOVORURE_ShowOSDText(handle, 0, "text", 0, 0, 0, 0),
                             ZOVORURE_SetDecodeVideo(handle, 1), ZOVORURE_SetUsrDataBack(handle, this, nullptr)}) {
      EXPECT_EQ(served, 0);
    }
    // A refresh needs a video decoder, which sound outlives while the player closes.
    const int refreshed = ZOVORURE_FlashWnd(handle);
    // A -1 is let through only for the sound callback during a close; in all other cases the
    // refresh has to give 0.
    if (!(hears_sound && closing) || refreshed != -1) {
      EXPECT_EQ(refreshed, 0);
    }
    ZOVORURE_GetPlayTime(handle, &time);
    // Every fifth call also switches the sound off and on from inside the callback.
    if (++calls % 5 == 0) {
      ZOVORURE_StopSound(handle);
      ZOVORURE_PlaySound(handle);
    }
  }

  // Shared by all Meddlers and atomic, since the test's thread sets it while callbacks may be
  // reading it.
  static inline std::atomic<bool> closing = false;

  PlayHandle* handle;
  bool hears_sound = false;
  std::atomic<int> calls = 0;
};

TEST(PlayerThreads, CallsFromCallbacksAreServedOrRefusedButNeverHang) {
  const SoundRig rig;
  const TempDir dir;
  Stream stream({.frames = 250, .gop = 25});
  stream.AddSound(ZOVORURE_AUDIO_G711A, Tone(440, 8000, 80000)).WriteRecording(dir / "a.rec");
  // Inserted after the recording was written, so only the live player is fed this frame.
  stream.frames.insert(stream.frames.begin() + 1, {ZOVORURE_FRAME_USER_DATA, 0, {1}});

  Host file(stream, dir / "a.rec"), live(stream, ZOVORURE_STREAM_TEMP_FILE);
  for (const Host* host : {&file, &live}) {
    // The player keeps the addresses of these objects, so it has to be closed before the loop body
    // ends and they are gone.
    Meddler picture{*host}, size{*host}, audio{*host, true}, display{*host}, user_data{*host};
    ZOVORURE_SetDecCallBack(*host, &picture, Meddler::CallBack);
    ZOVORURE_SetDisplayCallBack(*host, &display, Meddler::CallBack);
    ZOVORURE_SetSizeCallBack(*host, Meddler::CallBack, &size);
    ZOVORURE_SetAudioDecDataCallBack(*host, Meddler::CallBack, &audio);
    ZOVORURE_SetUsrDataBack(*host, &user_data, Meddler::CallBack);
    host == &file ? void(ZOVORURE_Play(file)) : live.Feed();
    ZOVORURE_PlaySound(*host);

    EXPECT_TRUE(Eventually([&] {
      // Going back to the start on each try gives the file more to play until the counts are
      // reached.
      ZOVORURE_SetPlayTime(*host, 0);
      ZOVORURE_SetUsrDataBack(*host, &user_data, Meddler::CallBack);
      Linger();
      return picture.calls > 10 && display.calls > 10 && audio.calls > 5 && size.calls > 0;
    }));
    Meddler::closing = true;
    host == &file ? ZOVORURE_CloseFile(file) : ZOVORURE_CloseStream(live);
    Meddler::closing = false;
  }
}

TEST(PlayerThreads, ControlsFromSeveralThreadsLeaveAPlayerThatStillPlays) {
  const SoundRig rig;
  const TempDir dir;
  Stream stream({.width = 128, .height = 128, .frames = 50, .gop = 10, .fps = 100});
  stream.AddSound(ZOVORURE_AUDIO_AAC_8000, Tone(440, 8000, 4096)).WriteRecording(dir / "a.rec");
  Host file(stream, dir / "a.rec"), live(stream, ZOVORURE_STREAM_TEMP_FILE);
  ZOVORURE_Play(file);

  // The number of threads still at work; the main thread feeds the live player until it drops to
  // 0.
  std::atomic<int> busy = 3;
  std::vector<std::thread> threads;
  for (int seed = 0; seed < 3; ++seed) {
    threads.emplace_back([&, seed] {
      // Fixed seeds repeat each thread's random numbers from run to run, though not how the
      // threads interleave.
      std::mt19937 random(seed);
      for (int i = 0; i < 400; ++i) {
        // Odd turns go to the file and even ones to the live player. Each thread has a path of its
        // own, so no two are given the same one.
        RandomControl(i % 2 ? file : live, stream.attr, dir / std::to_string(seed), random);
        std::this_thread::sleep_for(std::chrono::microseconds(random() % 2000));
      }
      --busy;
    });
  }
  for (size_t i = 0; busy > 0; ++i) {
    live.Input(stream.frames[i % stream.frames.size()]);
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  for (std::thread& thread : threads) thread.join();

  const std::vector<size_t> reference = HashesOf(ReferencePictures(stream.clip));
  for (const Host* host : {&file, &live}) {
    // The random calls may have left any of these settings changed, so they are put back before
    // the final playback is judged.
    ZOVORURE_Stop(*host);
    ZOVORURE_SetPlayIFrame(*host, 0);
    ZOVORURE_SetPlayBackIFrame(*host, 0);
    ZOVORURE_SetDecodeVideo(*host, 1);
    ZOVORURE_SetPlayRate(*host, 0);
    ZOVORURE_SetStreamMode(*host, ZOVORURE_STREAM_TEMP_FILE);
    ZOVORURE_ResetStream(*host);
    const size_t before = host->Shown().size();
    host == &file ? void(ZOVORURE_Play(file)) : live.Feed();
    // 49 new pictures are enough, because a live player that already showed picture 0 does not
    // note it again. That earlier entry then counts as the first of the 50 compared below.
    ASSERT_TRUE(Eventually([&] { return host->Shown().size() >= before + 49 && host->OnScreen() == 49; }));
    const std::vector<size_t> hashes = host->ShownHashes();
    EXPECT_EQ(std::vector(hashes.end() - 50, hashes.end()), reference);
  }
}

}  // namespace
}  // namespace davoravevor::test
