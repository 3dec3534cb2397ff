// A host that plays a camera's stream live and records it, feeding the frames in real time, as a monitoring client
// does. It prints what it saw:
//
//   recording_host live|direct|group FRAMES PATH
//
// FRAMES is what Stream::SaveFrames wrote, and PATH the recording, or "-" for none.
//
//   input_ms   the longest input call, in milliseconds
//   input_us   the median one, in microseconds
//   status     ZOVORURE_GetPlayRecordStatus once all was fed
//   stop       ZOVORURE_StopPlayRecord
//   leap_ms    the longest step of the play stamp between two looks 10 ms apart
//   pictures   the numbers of the pictures that DecCallBack got, in order (none in a group, which has no callback)
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "support/stream.h"

namespace davoravevor::test {
namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

struct Seen {
  const SavedFrames* stream = nullptr;
  std::mutex mutex;
  std::vector<int> pictures;
};

int Run(const std::string& mode, const std::string& frames_path, const std::string& path) {
  const SavedFrames stream(frames_path);
  Seen seen{&stream, {}, {}};

  const bool group = mode == "group";
  const bool records = path != "-";
  PlayHandle* player = nullptr;
  ZOVORURE_Group* channels = nullptr;
  const uint32_t id = 7;
  if (group) {
    Check(ZOVORURE_MPBOpenPlayHandle(&channels, 1));
    Check(ZOVORURE_MPBOpenStream(channels, &id, 0, 0, 1 << 20, 0));
    Check(ZOVORURE_MPBInputFrameData(channels, id, &stream.attr, sizeof stream.attr, ZOVORURE_FRAME_STREAM_ATTR, 0));
    if (records) Check(ZOVORURE_MPBStartPlayRecord(channels, 0, path.c_str(), ZOVORURE_PATH_NARROW));
  } else {
    Check(ZOVORURE_OpenPlayHandle(&player));
    Check(ZOVORURE_OpenStream(player, 0, 0, 1 << 20, 0));
    Check(ZOVORURE_SetStreamMode(player, mode == "live" ? ZOVORURE_STREAM_LIVE : ZOVORURE_STREAM_DIRECT));
    Check(ZOVORURE_SetStreamAttr(player, &stream.attr, sizeof stream.attr));
    Check(ZOVORURE_SetDecCallBack(
        player, &seen,
        [](uint8_t*, uint32_t, uint8_t*, uint8_t*, uint32_t, uint32_t, uint32_t, uint64_t stamp, uint32_t, void* user) {
          Seen& noted = *static_cast<Seen*>(user);
          const std::lock_guard lock(noted.mutex);
          noted.pictures.push_back(noted.stream->PictureAt(stamp));
        }));
    if (records) Check(ZOVORURE_StartPlayRecord(player, path.c_str(), ZOVORURE_PATH_NARROW));
  }

  std::atomic<bool> watching = true;
  std::atomic<int64_t> leap_us = 0;
  std::thread watcher([&] {
    uint64_t last = 0;
    while (watching) {
      uint64_t stamp = 0;
      if (group) {
        ZOVORURE_MPBGetPlayStamp(channels, &stamp);
      } else {
        ZOVORURE_GetPlayStamp(player, &stamp);
      }
      if (last != 0 && stamp > last) leap_us = std::max<int64_t>(leap_us, static_cast<int64_t>(stamp - last));
      if (stamp != 0) last = stamp;
      std::this_thread::sleep_for(milliseconds(10));
    }
  });

  std::vector<Clock::duration> took;
  const Clock::time_point begin = Clock::now();
  for (const Frame& frame : stream.frames) {
    std::this_thread::sleep_until(begin + std::chrono::microseconds(frame.stamp - stream.frames.front().stamp));
    const Clock::time_point start = Clock::now();
    const int result =
        group ? ZOVORURE_MPBInputFrameData(channels, id, frame.data.data(), frame.data.size(), frame.type, frame.stamp)
              : ZOVORURE_InputFrameData(player, frame.data.data(), frame.data.size(), frame.type, frame.stamp);
    took.push_back(Clock::now() - start);
    if (result != 0) std::printf("refused %d\n", result);
  }
  // Past the live delay, so that play hands over the last picture.
  std::this_thread::sleep_for(milliseconds(3000));
  watching = false;
  watcher.join();

  const int status = group ? ZOVORURE_MPBGetPlayRecordStatus(channels, 0) : ZOVORURE_GetPlayRecordStatus(player);
  const int stop = group ? ZOVORURE_MPBStopPlayRecord(channels, 0) : ZOVORURE_StopPlayRecord(player);
  if (group) {
    ZOVORURE_MPBClosePlayHandle(channels);
  } else {
    ZOVORURE_ClosePlayHandle(player);
  }

  std::ranges::sort(took);
  std::printf(
      "input_ms %lld\ninput_us %lld\nstatus %d\nstop %d\nleap_ms %lld\npictures",
      static_cast<long long>(std::chrono::duration_cast<milliseconds>(took.back()).count()),
      static_cast<long long>(std::chrono::duration_cast<std::chrono::microseconds>(took[took.size() / 2]).count()),
      status, stop, static_cast<long long>(leap_us / 1000));
  for (const int picture : seen.pictures) std::printf(" %d", picture);
  std::printf("\n");
  return 0;
}

}  // namespace
}  // namespace davoravevor::test

int main(int argc, char** argv) {
  if (argc != 4) return 2;
  try {
    return davoravevor::test::Run(argv[1], argv[2], argv[3]);
  } catch (const std::exception& error) {
    std::fprintf(stderr, "%s\n", error.what());
    return 1;
  }
}
