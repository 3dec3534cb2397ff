// Fifteen channels (five files, five streams and a group of five) under random controls from several threads, with
// their handles closed and opened again all along.

#include <malloc.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <shared_mutex>
#include <thread>

#include "measure.h"
#include "support/random_control.h"
#include "support/sound_rig.h"
#include "support/stream.h"
#include "support/x_server.h"

namespace davoravevor::bench {
namespace {

using namespace std::chrono_literals;
using test::Check;
using test::Frame;
using test::Stream;

constexpr uint32_t kOfEachKind = 5;
constexpr size_t kGroupSlot = 2 * kOfEachKind;  // after the files and the streams
constexpr int kOperators = 4;
constexpr auto kLongestCall = 60s;

// What dependencies may come to keep for good: glyphs, and the sound server's buffers.
constexpr double kCacheMiB = 2;

// Taken while all handles are closed, so that whatever differs between two of them is what a run
// left behind.
struct AtRest {
  AtRest() {
    std::this_thread::sleep_for(1s);  // a close doesn't wait long for the sound system's thread
    allocated = AllocatedMiB();
    threads = CountThreads();
    descriptors = CountDescriptors();
  }

  double allocated;
  int threads;
  int descriptors;
};

// Operators and the feeder may call one handle at the same time under the shared lock. The slot at
// kGroupSlot uses group, the others use player.
struct Slot {
  std::shared_mutex mutex;  // exclusive while the handle is replaced
  PlayHandle* player = nullptr;
  ZOVORURE_Group* group = nullptr;
};

// Results are ignored: the soak looks for hangs, crashes and growth, not for refused calls.
void RandomGroupControl(ZOVORURE_Group* group, const std::string& stem, std::mt19937& random) {
  const uint32_t index = random() % kOfEachKind;
  const bool rarely = random() % 4 == 0;
  // clang-format off
  switch (random() % 10) {
    case 0: ZOVORURE_MPBPause(group, rarely); break;
    // The cast comes before the subtraction, which would wrap in the generator's unsigned type: 0
    // gives -2, 6 gives 4.
    case 1: ZOVORURE_MPBSetPlayRate(group, static_cast<int32_t>(random() % 7) - 2); break;
    case 2: ZOVORURE_MPBPlayOneFrame(group, rarely ? index : ZOVORURE_ALL_CHANNELS, random() % 2, random() % 2); break;
    case 3: ZOVORURE_MPBResetStream(group, rarely ? ZOVORURE_ALL_CHANNELS : index); break;
    case 4: ZOVORURE_MPBSetPlayBackIFrame(group, rarely); break;
    case 5: rarely ? ZOVORURE_MPBPlaySound(group, index) : ZOVORURE_MPBStopSound(group, index); break;
    case 6: ZOVORURE_MPBCaptureJPEG(group, index, (stem + ".jpg").c_str()); break;
    case 7: ZOVORURE_MPBStartPlayRecord(group, index, (stem + ".rec").c_str(), ZOVORURE_PATH_NARROW); break;
    case 8: ZOVORURE_MPBStopPlayRecord(group, ZOVORURE_ALL_CHANNELS); break;
    default: ZOVORURE_MPBSetPlayIFrame(group, rarely);
  }
  // clang-format on
}

class Soak {
 public:
  Soak() {
    for (size_t i = 0; i < streams_.size(); ++i) {
      // The sound has to be added before the recording is written, or the file would lack it.
      // 80000 samples at 8000 a second last 10 s, as long as the 250 pictures.
      streams_[i].AddSound(i ? ZOVORURE_AUDIO_AAC_8000 : ZOVORURE_AUDIO_VOICE_G726_40, test::Voice(8000, 80000));
      streams_[i].WriteRecording(dir_ / std::to_string(i));
    }
    // Five to a row: window 7 lies at 640, 180. Slots 0 to 9 take one each, and the group takes
    // the last five.
    for (uint32_t i = 0; i < 3 * kOfEachKind; ++i)
      windows_.push_back(x_.CreateWindow(320, 180, i % 5 * 320, i / 5 * 180));
  }

  // Gives the resident memory of each second. All handles are closed again when it returns.
  std::vector<double> Run(int seconds) {
    for (size_t slot = 0; slot < slots_.size(); ++slot) Open(slot);
    std::vector<double> resident;
    {
      // Leaving this scope asks the threads to stop and joins them, so none can touch a handle
      // when the slots are closed below.
      std::vector<std::jthread> threads;
      threads.emplace_back([this](std::stop_token stop) { Feed(stop); });
      for (int i = 0; i < kOperators; ++i) threads.emplace_back([this, i](std::stop_token stop) { Operate(i, stop); });
      for (int second = 1; second <= seconds; ++second) {
        std::this_thread::sleep_for(1s);
        resident.push_back(ResidentMiB());
        if (second % 60 == 0 || second == seconds) Print(second);
        for (const auto& last : last_return_) {
          // Each thread notes the time after every turn, and its pauses are far below 60 s, so an
          // old time means a call, or a wait for a slot's lock, that doesn't end. A thread that
          // has yet to finish its first turn has no time set and is passed over.
          if (last.load() == Clock::time_point() || Clock::now() - last.load() < kLongestCall) continue;
          std::puts("A call hangs.");
          std::abort();  // for the core dump
        }
      }
    }
    for (size_t slot = 0; slot < slots_.size(); ++slot) Close(slot);
    return resident;
  }

 private:
  // Even slots have the H.264 stream, odd ones the H.265; the group, slot 10, has H.264.
  const Stream& StreamOf(size_t slot) const { return streams_[slot % streams_.size()]; }

  void Print(int second) const {
    std::printf("%5d s: %4.0f MiB, %3d threads, %3d descriptors; so far %ld controls, %ld handles, %ld pictures\n",
                second, ResidentMiB(), CountThreads(), CountDescriptors(), controls_.load(), handles_.load(),
                pictures_.load());
  }

  // No other thread may use the slot meanwhile: Run calls this before it starts any, Operate under
  // the exclusive lock.
  void Open(size_t number) {
    Slot& slot = slots_[number];
    const StreamAttr& attr = StreamOf(number).attr;
    if (number == kGroupSlot) {
      const uint32_t ids[kOfEachKind] = {0, 1, 2, 3, 4};
      Check(ZOVORURE_MPBOpenPlayHandle(&slot.group, kOfEachKind));
      Check(ZOVORURE_MPBOpenStream(slot.group, ids, 0, 0, 1 << 18, 0));
      Check(ZOVORURE_MPBSetStreamAttr(slot.group, ZOVORURE_ALL_CHANNELS, &attr, sizeof attr));
      // Passes five windows, 10 to 14, by the address of the first.
      ZOVORURE_MPBSetPlayWnd(slot.group, &windows_[number]);
      ++handles_;
      return;
    }
    Check(ZOVORURE_OpenPlayHandle(&slot.player));
    if (number < kOfEachKind) {
      Check(ZOVORURE_OpenFile(slot.player, (dir_ / std::to_string(number % streams_.size())).c_str(), 0));
      Check(ZOVORURE_Play(slot.player));
    } else {
      Check(ZOVORURE_OpenStream(slot.player, 0, 0, 1 << 18, 0));
      // handles_ grows with every open, so the mode varies from one open to another.
      Check(ZOVORURE_SetStreamMode(slot.player, handles_ % 3));
      Check(ZOVORURE_SetStreamAttr(slot.player, &attr, sizeof attr));
    }
    Check(ZOVORURE_SetPlayWnd(slot.player, windows_[number]));
    const auto count = [](HWND, uint32_t, uint32_t, uint64_t, uint32_t, uint32_t, void* user) {
      ++static_cast<Soak*>(user)->pictures_;
    };
    Check(ZOVORURE_SetDisplayCallBack(slot.player, this, count));
    ++handles_;
  }

  // The pointer stays as it was, so Open has to replace it before the slot is used again.
  void Close(size_t number) {
    if (number == kGroupSlot) {
      ZOVORURE_MPBClosePlayHandle(slots_[number].group);
    } else {
      Check(ZOVORURE_ClosePlayHandle(slots_[number].player));
    }
  }

  // Sends each stream over and over, in real time.
  void Feed(std::stop_token stop) {
    const auto start = Clock::now();
    // Counted per slot and not reset on a reopen, so a handle that was opened again gets the
    // stream from where it stands, not from its start.
    std::array<size_t, kGroupSlot + 1> sent{};
    while (!stop.stop_requested()) {
      for (size_t number = kOfEachKind; number < slots_.size(); ++number) {
        const std::vector<Frame>& frames = StreamOf(number).frames;
        const std::shared_lock lock(slots_[number].mutex);
        // Sends all frames that are due and stops at the first that isn't. After a long wait for
        // the lock, this catches up in one burst.
        for (size_t& n = sent[number];; ++n) {
          const auto& [type, first_stamp, data] = frames[n % frames.size()];
          // Integer division gives the rounds done: with 250 frames, n = 260 is frames[10], 10 s
          // later.
          const uint64_t stamp = first_stamp + n / frames.size() * 10'000'000;
          if (stamp - frames[0].stamp > SecondsSince(start) * 1e6) break;
          if (number != kGroupSlot)
            ZOVORURE_InputFrameData(slots_[number].player, data.data(), data.size(), type, stamp);
          // The group's channels all get the same frame.
          for (uint32_t id = 0; number == kGroupSlot && id < kOfEachKind; ++id) {
            ZOVORURE_MPBInputFrameData(slots_[number].group, id, data.data(), data.size(), type, stamp);
          }
        }
      }
      last_return_[kOperators] = Clock::now();
      std::this_thread::sleep_for(20ms);
    }
  }

  void Operate(int self, std::stop_token stop) {
    std::mt19937 random(std::random_device{}());
    while (!stop.stop_requested()) {
      const size_t number = random() % slots_.size();
      Slot& slot = slots_[number];
      // About one turn in 60 replaces the handle. Closing and opening under one lock keeps the
      // other threads from ever using a closed one.
      if (random() % 60 == 0) {
        const std::unique_lock lock(slot.mutex);
        Close(number);
        Open(number);
      } else {
        const std::shared_lock lock(slot.mutex);
        // Operator and slot are both in the name, so two operators don't write to the same output
        // file.
        const std::string stem = dir_ / ("out" + std::to_string(self) + "-" + std::to_string(number));
        number == kGroupSlot ? RandomGroupControl(slot.group, stem, random)
                             : test::RandomControl(slot.player, StreamOf(number).attr, stem, random);
        ++controls_;
      }
      last_return_[self] = Clock::now();
      std::this_thread::sleep_for(std::chrono::milliseconds(random() % 150));
    }
  }

  const test::TempDir dir_;
  const test::SoundRig rig_;
  test::XServer x_;
  std::vector<HWND> windows_;
  std::array<Stream, 2> streams_ = {
      Stream({.width = 640, .height = 360, .frames = 250, .gop = 25}),
      Stream({.codec = test::ClipCodec::kH265, .width = 640, .height = 360, .frames = 250, .gop = 25})};

  std::array<Slot, kGroupSlot + 1> slots_;
  // One for each operator and, last, one for the feeder.
  std::array<std::atomic<Clock::time_point>, kOperators + 1> last_return_{};
  std::atomic<long> controls_ = 0, handles_ = 0, pictures_ = 0;
};

}  // namespace
}  // namespace davoravevor::bench

int main(int argc, char** argv) {
  using namespace davoravevor::bench;
  // atoi gives 0 for text that isn't a number, which ends in the usage line as well.
  const int seconds = argc == 2 ? std::atoi(argv[1]) : 0;
  if (seconds < 1) {
    std::fputs("Usage: soak SECONDS\n", stderr);
    return 2;
  }
  const davoravevor::test::TempDir state;
  setenv("XDG_STATE_HOME", state.path().c_str(), 1);
  std::setvbuf(stdout, nullptr, _IOLBF, 0);

  // Once a large block has been freed, glibc lets each of its up to 64 heaps keep twice that much unused. That slack
  // builds up for a long time and would hide a slow leak; with a fixed threshold, what is resident is what is in use.
  mallopt(M_MMAP_THRESHOLD, 128 << 10);

  // Made after the state folder and the allocator setting, so that both hold for all it does.
  Soak soak;
  std::puts("Warming up, so that what is made once for the process has been made.");
  soak.Run(5);
  const AtRest before;
  const std::vector<double> resident = soak.Run(seconds);
  const AtRest after;

  std::printf(
      "With all handles closed, before and after: %.1f and %.1f MiB allocated, %d and %d threads, %d and %d "
      "descriptors\n",
      before.allocated, after.allocated, before.threads, after.threads, before.descriptors, after.descriptors);
  // Threads and descriptors have no allowance; allocated memory has kCacheMiB.
  bool flat = after.threads <= before.threads && after.descriptors <= before.descriptors &&
              after.allocated <= before.allocated + kCacheMiB;
  if (seconds >= 600) {  // the allocator takes minutes to settle
    // Multiplying before dividing keeps the quarters adjoining: of 600 seconds, the second covers
    // samples 150 to 299.
    const auto quarter = [&](int n) {
      return Median({resident.begin() + (n - 1) * seconds / 4, resident.begin() + n * seconds / 4});
    };
    std::printf("Median resident MiB by quarter: %.0f, %.0f, %.0f, %.0f\n", quarter(1), quarter(2), quarter(3),
                quarter(4));
    // The second quarter is the base, since memory may still be settling in the first. From 200
    // MiB, 220 still passes.
    flat = flat && quarter(4) <= 1.1 * quarter(2);
  }
  std::puts(flat ? "soak: passed" : "soak: FAILED");
  return flat ? 0 : 1;
}
