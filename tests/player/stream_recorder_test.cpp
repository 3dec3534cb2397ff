// The recorder of a stream player, fed as a player feeds it: each frame with whether the player refused it.

#include <gmock/gmock.h>

#include <atomic>
#include <cctype>
#include <functional>
#include <thread>

#include "player/stream_recorder.h"
#include "recfile/rec_file.h"
#include "support/files.h"
#include "support/mp4_probe.h"
#include "support/stream.h"

namespace davoravevor::test {
namespace {

using Payload = std::vector<uint8_t>;

// The payloads of a native recording, in the order of its records.
std::vector<Payload> RecordsOf(const std::string& path) {
  std::vector<Payload> records;
  const std::unique_ptr<CRecFile> reader = CRecFile::CreateRecFile(path);
  while (const RecFramePtr frame = reader ? reader->ReadFrame() : nullptr) {
    records.emplace_back(frame->payload().begin(), frame->payload().end());
  }
  return records;
}

TEST(StreamRecorder, WritesEachRefusedFrameOnceHoweverOftenItIsRefused) {
  // A letter is a frame, a capital one a refusal of it; each accepted letter stands for one frame that the host sent.
  // Letters up to 'm' are pictures, the others sound.
  struct Case {
    const char* offers;
    const char* recorded;
  };
  const Case cases[] = {
      {"CYYYYYYYYyc", "CY"},               // a picture refused once, then sound refused eight times in a row
      {"CYZYZYZYZcyz", "CYZ"},             // two others refused in turn, whose marks would push out the first one's
      {"ABCDEEEFGHabcdefgh", "ABCDEFGH"},  // eight waiting at once, one of them refused three times
      {"BnBoBpBqb", "Bnopq"},              // refused again after frames of the other medium
      {"AaAa", "AA"},                      // a frame alike to the refused one, that the stream carries once more
      {"ABCDEFGHAIa", "ABCDEFGHI"},        // refused again, so it is the last of eight to give way to a ninth
  };
  const Stream stream({.frames = 1});
  const auto frame = [](char letter) {
    const char lower = static_cast<char>(std::tolower(letter));
    const bool picture = lower <= 'm';
    return Frame{picture ? ZOVORURE_FRAME_P : ZOVORURE_FRAME_AUDIO, static_cast<uint64_t>(lower) * 1000,
                 Payload(100 + lower, static_cast<uint8_t>(lower))};
  };
  for (const Case& c : cases) {
    const TempDir dir;
    StreamRecorder recorder;
    ASSERT_TRUE(recorder.Start(dir / "a.rec"));
    recorder.OnStreamAttr(stream.attr);
    recorder.OnFrame(ZOVORURE_FRAME_I, 1, stream.frames[0].data, false);
    for (const char* offer = c.offers; *offer; ++offer) {
      const Frame f = frame(*offer);
      recorder.OnFrame(f.type, f.stamp, f.data, std::isupper(*offer) != 0);
    }
    ASSERT_TRUE(recorder.Stop());

    std::vector<Payload> wanted = {stream.frames[0].data};
    for (const char* letter = c.recorded; *letter; ++letter) wanted.push_back(frame(*letter).data);
    const std::vector<Payload> records = RecordsOf(dir / "a.rec");
    EXPECT_EQ(records.size(), wanted.size()) << c.offers;
    EXPECT_TRUE(records == wanted) << c.offers;
  }
}

// Pictures from one thread and sound from another, as from two connections, each at its own pace. A thread whose
// frame is refused offers it again after a while, and the other goes on meanwhile.
class TwoConnections {
 public:
  using Refusals = std::function<int(bool picture, size_t place)>;  // how often a frame is refused

  explicit TwoConnections(const Stream& stream) {
    for (const Frame& frame : stream.frames) (frame.type == ZOVORURE_FRAME_AUDIO ? sound_ : pictures_).push_back(frame);
  }

  // A recording begins with a picture and keeps no sound before it, so the first picture goes ahead of both threads.
  void Send(StreamRecorder* recorder, const Refusals& refusals) {
    const Frame& first = pictures_.front();
    recorder->OnFrame(first.type, first.stamp, first.data, false);
    const auto sound_refusals = [&](size_t place) { return refusals(false, place); };
    const auto picture_refusals = [&](size_t place) { return refusals(true, place); };
    std::thread sound([&] { Run(recorder, sound_, 0, sound_refusals, std::chrono::milliseconds(12)); });
    Run(recorder, pictures_, 1, picture_refusals, std::chrono::milliseconds(1));
    sound.join();
  }

  std::atomic<size_t> refused = 0;

 private:
  void Run(StreamRecorder* recorder, const std::vector<Frame>& frames, size_t first,
           const std::function<int(size_t)>& refusals, std::chrono::milliseconds retry) {
    for (size_t place = first; place < frames.size(); ++place) {
      const Frame& frame = frames[place];
      for (int refusal = refusals(place); refusal > 0; --refusal) {
        recorder->OnFrame(frame.type, frame.stamp, frame.data, true);
        ++refused;
        std::this_thread::sleep_for(retry);
      }
      recorder->OnFrame(frame.type, frame.stamp, frame.data, false);
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  }

  std::vector<Frame> pictures_, sound_;
};

TEST(StreamRecorder, WritesEachFrameOnceThatTwoThreadsOfferAgainAfterRefusals) {
  Stream stream({.frames = 100, .gop = 25});
  stream.AddSound(ZOVORURE_AUDIO_G711A, Tone(440, 8000, 32000));
  // Every third picture is refused up to nine times, every other piece of sound once.
  const TwoConnections::Refusals refusals = [](bool picture, size_t place) {
    if (picture) return place % 3 == 1 ? static_cast<int>(place % 10) : 0;
    return static_cast<int>(place % 2);
  };
  const TwoConnections::Refusals none = [](bool, size_t) { return 0; };
  std::pair<size_t, size_t> sent_once;  // MP4 packets of pictures and sound
  for (const bool with_refusals : {false, true}) {
    for (const std::string name : {"a.rec", "a.mp4"}) {
      const TempDir dir;
      StreamRecorder recorder;
      ASSERT_TRUE(recorder.Start(dir / name));
      recorder.OnStreamAttr(stream.attr);
      TwoConnections connections(stream);
      connections.Send(&recorder, with_refusals ? refusals : none);
      ASSERT_TRUE(recorder.Stop());
      if (with_refusals) {
        EXPECT_EQ(connections.refused, 197U);
      }

      if (name == "a.rec") {
        std::vector<Payload> pictures, sound;
        for (const Frame& frame : stream.frames) {
          (frame.type == ZOVORURE_FRAME_AUDIO ? sound : pictures).push_back(frame.data);
        }
        std::vector<Payload> recorded_pictures, recorded_sound;
        const std::unique_ptr<CRecFile> reader = CRecFile::CreateRecFile(dir / name);
        ASSERT_TRUE(reader);
        while (const RecFramePtr frame = reader->ReadFrame()) {
          (FrameClass(frame->type) == kClassStoredAudio ? recorded_sound : recorded_pictures)
              .emplace_back(frame->payload().begin(), frame->payload().end());
        }
        EXPECT_EQ(recorded_pictures.size(), pictures.size()) << with_refusals;
        EXPECT_EQ(recorded_sound.size(), sound.size()) << with_refusals;
        EXPECT_TRUE(recorded_pictures == pictures && recorded_sound == sound) << "each in the order it was sent";
      } else {
        const std::pair<size_t, size_t> counted = {SamplesOf(dir / name, 'v').size(),
                                                   SamplesOf(dir / name, 'a').size()};
        if (!with_refusals) {
          sent_once = counted;
          EXPECT_EQ(counted.first, 100U);
        } else {
          EXPECT_EQ(counted, sent_once) << "pictures and sound packets, against the frames sent once";
        }
      }
    }
  }
}

}  // namespace
}  // namespace davoravevor::test
