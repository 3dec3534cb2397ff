// What playing costs. The X server is a process of its own and isn't counted.

#include <malloc.h>

#include <atomic>
#include <cstdio>
#include <list>
#include <semaphore>
#include <stdexcept>
#include <thread>

#include "benchmarks.h"
#include "measure.h"
#include "platform/frame_pool.h"
#include "player/group_player.h"
#include "support/wait.h"
#include "support/x_server.h"
#include "video/draw.h"

namespace davoravevor::bench {
namespace {

using namespace std::chrono_literals;
using test::Check;
using test::Frame;
using test::Stream;

constexpr int kChannels = ZOVORURE_MAX_CHANNELS;
constexpr auto kFrameTime = 40ms;

// Each due time is 40 ms after the last one, not after take() returned, so a slow take shortens
// the next wait and the pace doesn't drift. 250 frames take 10 s.
void AtPace(const Stream& stream, const std::function<void(const Frame&)>& take) {
  auto due = Clock::now();
  for (const Frame& frame : stream.frames) {
    std::this_thread::sleep_until(due += kFrameTime);
    take(frame);
  }
}

// libavcodec and nothing else.
class BareDecoder {
 public:
  // Copies the frames into packets ahead of time, so that DecodeNext does no copying of its own.
  // av_new_packet also adds the padding that libavcodec needs behind the data.
  explicit BareDecoder(const Stream& stream) {
    Check(avcodec_open2(context_.get(), nullptr, nullptr));
    for (const Frame& frame : stream.frames) {
      const PacketPtr& packet = packets_.emplace_back(MakePacket());
      Check(av_new_packet(packet.get(), static_cast<int>(frame.data.size())));
      std::ranges::copy(frame.data, packet->data);
    }
  }

  // Relies on the decoder giving one picture for each packet at once, and may be called no more
  // than once per frame of the stream. The next call overwrites the picture.
  const AVFrame& DecodeNext() {
    Check(avcodec_send_packet(context_.get(), packets_[next_++].get()));
    Check(avcodec_receive_frame(context_.get(), picture_.get()));
    return *picture_;
  }

 private:
  const CodecContextPtr context_ = MakeCodecContext(avcodec_find_decoder(AV_CODEC_ID_H264));
  const FramePtr picture_ = MakeFrame();
  std::vector<PacketPtr> packets_;
  size_t next_ = 0;
};

double BareCpuSeconds(const Stream& stream, int channels) {
  std::list<BareDecoder> decoders;
  for (int i = 0; i < channels; ++i) decoders.emplace_back(stream);
  return CpuSeconds([&] {
    // The threads are joined when this goes out of scope, still inside the measured work, so their
    // whole decoding time is counted.
    std::vector<std::jthread> threads;
    for (BareDecoder& decoder : decoders) {
      threads.emplace_back([&] { AtPace(stream, [&](const Frame&) { decoder.DecodeNext(); }); });
    }
  });
}

// Counts the pictures that reach a window; a redraw is none. A display callback makes each draw wait for the server, so
// the rounds that count pictures aren't those that measure processor time.
struct PictureCounter {
  static void OnDisplay(HWND, uint32_t width, uint32_t, uint64_t stamp, uint32_t, uint32_t, void* user) {
    PictureCounter& self = *static_cast<PictureCounter*>(user);
    if (width == 0 || self.last_stamp.exchange(stamp) == stamp) return;
    // Set before the count goes up, so that whoever has seen the count in Await finds here the
    // time of that picture or a later one.
    self.last_time = Clock::now();
    ++self.count;
  }

  std::atomic<uint64_t> last_stamp = 0;
  std::atomic<Clock::time_point> last_time;
  std::atomic<size_t> count = 0;
};

struct Player {
  explicit Player(HWND shown_in) : window(shown_in) { Check(ZOVORURE_OpenPlayHandle(&handle)); }
  // The display callback holds the address of pictures, so a player must stay where it was made;
  // hence the std::list wherever there are several.
  Player(const Player&) = delete;
  ~Player() { ZOVORURE_ClosePlayHandle(handle); }

  void OpenFile(const std::string& path) {
    Check(ZOVORURE_OpenFile(handle, path.c_str(), ZOVORURE_DISPLAY_DEFAULT));
    Watch();
  }

  void OpenStream(uint32_t mode, const StreamAttr& attr) {
    Check(ZOVORURE_OpenStream(handle, 0, 0, 1 << 20, ZOVORURE_DISPLAY_DEFAULT));
    Check(ZOVORURE_SetStreamMode(handle, mode));
    Check(ZOVORURE_SetStreamAttr(handle, &attr, sizeof attr));
    Watch();
  }

  void Watch() {
    Check(ZOVORURE_SetPlayWnd(handle, window));
    Check(ZOVORURE_SetDisplayCallBack(handle, &pictures, PictureCounter::OnDisplay));
  }

  // `later` shifts the stamp, so that a clip fed again carries on from where its last round ended.
  void Input(const Frame& frame, uint64_t later = 0) const {
    Check(ZOVORURE_InputFrameData(handle, frame.data.data(), frame.data.size(), frame.type, frame.stamp + later));
  }

  void Await(size_t count) const {
    if (!test::Eventually([&] { return pictures.count >= count; })) throw std::runtime_error("pictures are missing");
  }

  PlayHandle* handle = nullptr;
  HWND window = 0;
  PictureCounter pictures;
};

}  // namespace

void BenchPlay() {
  const Stream& stream = FullHdStream();
  const test::TempDir dir;
  stream.WriteRecording(dir / "clip.rec");
  test::XServer x;
  const HWND window = x.CreateWindow(640, 360);

  const auto play = [&](bool counting = false) {
    return CpuSeconds([&] {
      // Declared before the player and so destroyed after it, since the end callback holds its
      // address.
      std::binary_semaphore ended(0);
      Player player(window);
      player.OpenFile(dir / "clip.rec");
      // OpenFile has set the counting callback; a measured run takes it off again before playing
      // starts.
      if (!counting) Check(ZOVORURE_SetDisplayCallBack(player.handle, nullptr, nullptr));
      ZOVORURE_SetEndCallBack(player.handle, &ended,
                              [](uint32_t, void* user) { static_cast<std::binary_semaphore*>(user)->release(); });
      Check(ZOVORURE_Play(player.handle));
      ended.acquire();
      if (counting) player.Await(stream.frames.size());
    });
  };
  // This run's time is dropped. It throws if pictures are missing, so the timed runs below, which
  // call play() with its default, needn't count.
  play(true);
  char what[80];
  // 10e6 is 10 s times a million: 5,000,000 bytes make 40,000,000 bits and so 4.0 Mbit/s.
  std::snprintf(what, sizeof what, "1080p25, %.1f Mbit/s, 10 s into 640 x 360", stream.clip.Stream().size() * 8 / 10e6);
  ReportRatio(what, ByTurns(5, play, [&] { return BareCpuSeconds(stream, 1); }), "CPU s", "bare libavcodec", 1.15);
}

void BenchGroup() {
  const Stream stream({.width = 1280, .height = 720, .frames = 250, .gop = 50, .encoder_params = "bitrate=2000"});
  test::XServer x;
  std::vector<HWND> windows;
  std::vector<uint32_t> ids;
  for (int i = 0; i < kChannels; ++i) {
    windows.push_back(x.CreateWindow(480, 270, i % 4 * 480, i / 4 * 270));
    ids.push_back(i);
  }

  // Declared outside play because the channels hold its addresses. The counting run alone fills
  // it, so the loss reported is that run's.
  PictureCounter pictures[kChannels];
  const auto play = [&](bool counting = false) {
    return CpuSeconds([&] {
      CMPBPlayer group;
      group.Init(kChannels);
      Check(group.OpenStream(ids, 1 << 20, ZOVORURE_DISPLAY_DEFAULT));
      for (const uint32_t id : ids) {
        group.All()[id]->SetPlayWnd(windows[id]);
        if (counting) group.All()[id]->SetDisplayCallBack(&pictures[id], PictureCounter::OnDisplay);
      }
      for (const Frame& frame : stream.frames) {
        for (const uint32_t id : ids) Check(group.InputFrameData(id, frame.type, frame.stamp, frame.data));
      }
      // The input loop above sets no pace and nothing here signals the end, so the group gets the
      // clip's length, 250 times 40 ms, to play before it is destroyed.
      std::this_thread::sleep_for(kFrameTime * stream.frames.size());
    });
  };
  play(true);
  size_t lost = 0;
  for (const PictureCounter& channel : pictures) lost += stream.frames.size() - channel.count;
  ReportRatio("15 x 720p25, 2 Mbit/s, 10 s into 480 x 270",
              ByTurns(5, play, [&] { return BareCpuSeconds(stream, kChannels); }), "CPU s", "bare libavcodec", 1.2);
  ReportFigure("  pictures lost", lost, "", "of " + std::to_string(kChannels * stream.frames.size()), 0);
}

void BenchIdle() {
  const Stream& stream = FullHdStream();
  const test::TempDir dir;
  stream.WriteRecording(dir / "clip.rec");
  // The processor time of all threads over 5 s, as a share of one core: 0.05 s gives 1 %.
  const auto percent = [] { return CpuSeconds([] { std::this_thread::sleep_for(5s); }) / 5 * 100; };
  const std::string baseline = "without players " + std::to_string(percent()).substr(0, 4);

  std::list<Player> players;
  for (int i = 0; i < kChannels; ++i) players.emplace_back(0).OpenStream(i % 3, stream.attr);
  ReportFigure("15 players without input", percent(), "% of core", baseline, 3);

  players.clear();
  for (int i = 0; i < kChannels; ++i) {
    Player& player = players.emplace_back(0);
    // Channels 3, 7 and 11 play the file; the other twelve are streams, four in each of the modes
    // 0 to 2. Forty frames are 1.6 s of input, more than the 500 ms that pass before the pause.
    if (i % 4 == 3) {
      player.OpenFile(dir / "clip.rec");
      Check(ZOVORURE_Play(player.handle));
    } else {
      player.OpenStream(i % 4, stream.attr);
      for (int frame = 0; frame < 40; ++frame) player.Input(stream.frames[frame]);
    }
  }
  std::this_thread::sleep_for(500ms);
  for (const Player& player : players) Check(ZOVORURE_Pause(player.handle, 1));
  // Work begun before the pause gets time to end, or it would count as the cost of being paused.
  std::this_thread::sleep_for(500ms);
  ReportFigure("15 paused players", percent(), "% of core", baseline, 3);
}

void BenchLatency() {
  const Stream& stream = FullHdStream();
  test::XServer x;
  const HWND window = x.CreateWindow(640, 360);

  const auto direct = [&] {
    Player player(window);
    player.OpenStream(ZOVORURE_STREAM_DIRECT, stream.attr);
    std::vector<double> ms;
    AtPace(stream, [&](const Frame& frame) {
      const auto start = Clock::now();
      player.Input(frame);
      // The drawing time comes from the callback, so this wait isn't in the figure. It lets the
      // picture arrive before Await starts to look for it.
      std::this_thread::sleep_for(kFrameTime / 2);
      // One more picture than there are figures so far: each frame must be drawn before the next
      // goes in, or last_time would belong to another frame.
      player.Await(ms.size() + 1);
      ms.push_back(std::chrono::duration<double, std::milli>(player.pictures.last_time.load() - start).count());
    });
    return Median(ms);
  };
  const auto bare = [&] {
    BareDecoder decoder(stream);
    CDraw display;
    display.SetHwnd(window);
    Check(display.InitDraw(1920, 1080));
    std::vector<double> ms;
    AtPace(stream, [&](const Frame& frame) {
      ms.push_back(1000 *
                   WallSeconds([&] { Check(display.DrawYUV420(ViewOf(decoder.DecodeNext()), 1, frame.stamp)); }));
    });
    return Median(ms);
  };
  const Pair ms = ByTurns(1, direct, bare);
  char beside[80];
  std::snprintf(beside, sizeof beside, "median %.2f, decoding and drawing alone %.2f", ms.ours, ms.baseline);
  ReportFigure("Direct mode, input to drawn, added", ms.ours - ms.baseline, "ms", beside, 3);
}

// The costliest kind of player: one that has been all the way round the 24 MiB queue of its resolution class.
void BenchMemory() {
  constexpr int kFurther = 3;
  // Six rounds of ten seconds at 4 Mbit/s are 30 MB, about 28.6 MiB, and so more than the queue
  // holds.
  constexpr int kLoops = 6;
  const Stream& stream = FullHdStream();
  StreamAttr attr = stream.attr;
  attr.resolution = ZOVORURE_RESOLUTION_1080P;
  test::XServer x;

  std::list<Player> players;
  const auto play = [&](int more) {
    for (int i = 0; i < more; ++i) {
      Player& player = players.emplace_back(x.CreateWindow(640, 360, 640 * i));
      player.OpenStream(ZOVORURE_STREAM_TEMP_FILE, attr);
      Check(ZOVORURE_SetPlayRate(player.handle, 4));
      for (uint64_t loop = 0; loop < kLoops; ++loop) {
        for (const Frame& frame : stream.frames) player.Input(frame, loop * 10'000'000);
      }
    }
    for (const Player& player : players) player.Await(kLoops * stream.frames.size());
  };
  play(1);
  malloc_trim(0);  // or the further players would get for nothing what earlier work has freed
  // What the process makes just once is in this figure already, so the difference below is that of
  // the added players. The list keeps the first one open along with them.
  const double with_one = ResidentMiB();
  play(kFurther);
  ReportFigure("Each further 1080p player", (ResidentMiB() - with_one) / kFurther, "MiB",
               "the process with one " + std::to_string(static_cast<int>(with_one)), 80);
}

}  // namespace davoravevor::bench
