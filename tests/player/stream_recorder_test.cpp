// The recorder of a stream player, fed as a player feeds it: each frame with whether the player refused it.

#include <gmock/gmock.h>

#include <atomic>
#include <cctype>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <thread>

#include "player/stream_recorder.h"
#include "support/files.h"
#include "support/full_disk.h"
#include "support/mp4_probe.h"
#include "support/native_recording.h"
#include "support/stream.h"
#include "support/wait.h"

namespace davoravevor::test {
namespace {

using Payload = std::vector<uint8_t>;
using Outcome = StreamRecorder::Outcome;

// The payloads of a native recording, in the order of its records.
std::vector<Payload> RecordsOf(const std::string& path) {
  std::vector<Payload> records;
  for (const NativeRecord& record : ReadNativeRecording(path).records) records.push_back(record.payload);
  return records;
}

// A letter is a frame, a capital one a refusal of it; each small letter stands for one frame that the player took.
// Letters up to 'e' are I-frames, those up to 'm' P-frames, those up to 'v' sound, the others user data, which hosts
// stamp 0. A '/' begins a round of new sound, where the same letters are other packets, and a '|' stops the recording
// and at once starts the next.
struct Letters {
  Frame Of(char letter) const {
    const char lower = static_cast<char>(std::tolower(letter));
    const uint32_t type = lower <= 'e'   ? ZOVORURE_FRAME_I
                          : lower <= 'm' ? ZOVORURE_FRAME_P
                          : lower <= 'v' ? ZOVORURE_FRAME_AUDIO
                                         : ZOVORURE_FRAME_USER_DATA;
    const int fresh = type == ZOVORURE_FRAME_AUDIO ? round : 0;
    const uint64_t stamp = type == ZOVORURE_FRAME_USER_DATA ? 0 : static_cast<uint64_t>(lower) * 1000;
    return Frame{type, stamp + fresh * 1'000'000, Payload(100 + lower, static_cast<uint8_t>(lower + fresh))};
  }

  // The payloads that the letters stand for, file by file.
  std::vector<std::vector<Payload>> Files(const char* letters) {
    std::vector<std::vector<Payload>> files(1);
    round = 0;
    for (const char* letter = letters; *letter; ++letter) {
      if (*letter == '/') {
        ++round;
      } else if (*letter == '|') {
        files.emplace_back();
      } else {
        files.back().push_back(Of(*letter).data);
      }
    }
    return files;
  }

  int round = 0;
};

TEST(StreamRecorder, WritesEachFrameOnceWhetherTheHostOffersItAgainOrGivesUpOnIt) {
  struct Case {
    const char* offers;
    const char* recorded;  // after the first I-frame
  };
  const Case cases[] = {
      {"HTTTTTTTTth", "HT"},                        // a picture refused once, then sound refused eight times in a row
      {"HOPQRSTUh", "HOPQRSTU"},                    // seven refused pieces of sound given up on while a picture waits
      {"HOPQRSTUVh", "HOPQRSTUV"},                  // eight
      {"HOPQRSTUVH/OPQRSTUVH/OPQRSTUVH/OPQRSTUVh",  // the picture refused again after each eight given up on
       "HOPQRSTUV/OPQRSTUV/OPQRSTUV/OPQRSTUV"},
      {"HIiJjKkLl", "HIJKL"},  // pictures given up on, each for the next
      {"NOoPpQR", "NOPQR"},    // sound given up on, and taken at last
      {"HnHoHpHqh", "Hnopq"},  // refused again after frames of the other medium
      {"HhHh", "HH"},          // a frame alike to the refused one, that the stream carries again
      {"HNnh", "HN"},          // refused in both media at once
      // User data has a mark of its own, which only the next user data clears.
      {"WhnWhw", "Whnh"},  // refused, and offered again after frames of the other media
      {"WXhx", "WXh"},     // given up on for the next, which is taken after a picture
      {"WHwh", "WH"},      // refused in two media at once
  };
  const Stream stream({.frames = 1});
  for (const Case& c : cases) {
    const TempDir dir;
    StreamRecorder recorder;
    ASSERT_TRUE(recorder.Start(dir / "a.rec"));
    recorder.OnStreamAttr(stream.attr);
    recorder.OnFrame(ZOVORURE_FRAME_I, 1, stream.frames[0].data, false);
    Letters letters;
    for (const char* offer = c.offers; *offer; ++offer) {
      if (*offer == '/') {
        ++letters.round;
        continue;
      }
      const Frame f = letters.Of(*offer);
      recorder.OnFrame(f.type, f.stamp, f.data, std::isupper(*offer) != 0);
    }
    ASSERT_EQ(recorder.Stop(), Outcome::kWhole);

    std::vector<Payload> wanted = letters.Files(c.recorded).front();
    wanted.insert(wanted.begin(), stream.frames[0].data);
    const std::vector<Payload> records = RecordsOf(dir / "a.rec");
    EXPECT_EQ(records.size(), wanted.size()) << c.offers;
    EXPECT_TRUE(records == wanted) << c.offers;
  }
}

TEST(StreamRecorder, ARecordingStartedAgainTakesNoFrameOfTheOneBefore) {
  struct Case {
    const char* offers;
    const char* recorded;
  };
  const Case cases[] = {
      {"fN|ang", "fN|ag"},         // sound stamped before the next file's first picture comes again after it
      {"fB|bgci", "fB|ci"},        // a refused I-frame, which the next file would begin with
      {"fB|nbci", "fB|ci"},        // the same after sound
      {"fN|nagO|ob", "fN|agO|b"},  // a third file
      {"fN||na", "fN||a"},         // a file without a frame between
      {"fG|Ggah", "fG|ah"},        // refused again in the new file
      {"fNB|bnch", "fNB|ch"},      // both media
      {"fn|ang", "fn|ang"},        // a frame taken, and one alike that the stream carries once more
  };
  const Stream stream({.frames = 1});
  for (const Case& c : cases) {
    const TempDir dir;
    StreamRecorder recorder;
    int file = 0;
    const auto path = [&] { return dir / (std::to_string(file) + ".rec"); };
    ASSERT_TRUE(recorder.Start(path()));
    recorder.OnStreamAttr(stream.attr);
    recorder.OnFrame(ZOVORURE_FRAME_I, 1, stream.frames[0].data, false);
    Letters letters;
    for (const char* offer = c.offers; *offer; ++offer) {
      if (*offer == '|') {
        ASSERT_EQ(recorder.Stop(), Outcome::kWhole) << c.offers;
        ++file;
        ASSERT_TRUE(recorder.Start(path())) << c.offers;
        continue;
      }
      const Frame f = letters.Of(*offer);
      recorder.OnFrame(f.type, f.stamp, f.data, std::isupper(*offer) != 0);
    }
    ASSERT_EQ(recorder.Stop(), Outcome::kWhole);

    std::vector<std::vector<Payload>> wanted = letters.Files(c.recorded);
    wanted.front().insert(wanted.front().begin(), stream.frames[0].data);
    for (file = 0; file < std::ssize(wanted); ++file) {
      const std::vector<Payload> records = RecordsOf(path());
      EXPECT_EQ(records.size(), wanted[file].size()) << c.offers << " file " << file;
      EXPECT_TRUE(records == wanted[file]) << c.offers << " file " << file;
    }
  }
}

// Frames of each medium in the order of sending, from threads of their own as from a host's connections. A refused
// frame is offered again after a while, or given up on for the next of its medium.
class Connections {
 public:
  enum Medium { kPictures, kSound, kUserData, kMedia };
  struct Policy {
    std::function<int(size_t place)> refusals;
    bool gives_up = false;
    std::chrono::milliseconds retry{1};  // before a refused frame is offered again
  };
  using Policies = std::array<Policy, kMedia>;

  explicit Connections(const Stream& stream) {
    for (const Frame& frame : stream.frames) {
      const Medium medium = frame.type == ZOVORURE_FRAME_AUDIO ? kSound : kPictures;
      Add(medium, frame);
      if (medium == kPictures && sent[kPictures].size() % 4 == 0) {
        const std::string text = "$GPTXT,01,01,02,picture " + std::to_string(sent[kPictures].size());
        Add(kUserData, {ZOVORURE_FRAME_USER_DATA, 0, Payload(text.begin(), text.end())});
      }
    }
  }

  // One thread sends all; two send pictures and the rest; three or more send each medium alone. `beside`, if any, runs
  // on a thread of its own meanwhile, until it returns false.
  void Send(StreamRecorder* recorder, int threads, const Policies& policies,
            const std::function<bool()>& beside = nullptr) {
    // A recording begins with a picture and keeps no sound before it, so the first picture goes ahead of all.
    const Frame& first = sent[kPictures].front();
    Offer(recorder, first, false);
    const auto run = [&](std::set<Medium> media) {
      for (size_t at = 1; at < order_.size(); ++at) {
        const auto [medium, place] = order_[at];
        if (media.contains(medium)) Run(recorder, sent[medium][place], place, policies[medium]);
      }
    };
    std::vector<std::set<Medium>> groups = {{kPictures, kSound, kUserData}};
    if (threads == 2) groups = {{kPictures}, {kSound, kUserData}};
    if (threads >= 3) groups = {{kPictures}, {kSound}, {kUserData}};
    std::atomic<bool> done = false;
    std::thread side([&] {
      while (beside && !done && beside()) std::this_thread::sleep_for(std::chrono::milliseconds(3));
    });
    std::vector<std::thread> senders;
    for (const std::set<Medium>& group : groups) senders.emplace_back(run, group);
    for (std::thread& sender : senders) sender.join();
    done = true;
    side.join();
  }

  // The count of offers so far: frames first offered later than a recording's start can't be in a file before it.
  uint64_t Now() const { return offers_; }
  // Runs `step` between two offers.
  void Between(const std::function<void()>& step) {
    std::lock_guard lock(mutex_);
    step();
  }
  uint64_t FirstOffered(uint64_t stamp, const Payload& frame) const {
    std::lock_guard lock(mutex_);
    return first_offered_.at({stamp, frame});
  }

  std::array<std::vector<Frame>, kMedia> sent;
  std::atomic<size_t> refused = 0;

 private:
  void Add(Medium medium, const Frame& frame) {
    order_.emplace_back(medium, sent[medium].size());
    sent[medium].push_back(frame);
  }

  void Offer(StreamRecorder* recorder, const Frame& frame, bool refuse) {
    std::lock_guard lock(mutex_);
    first_offered_.try_emplace({frame.stamp, frame.data}, offers_.load());
    ++offers_;
    recorder->OnFrame(frame.type, frame.stamp, frame.data, refuse);
  }

  void Run(StreamRecorder* recorder, const Frame& frame, size_t place, const Policy& policy) {
    for (int refusal = policy.refusals(place); refusal > 0; --refusal) {
      Offer(recorder, frame, true);
      ++refused;
      if (policy.gives_up) return;
      std::this_thread::sleep_for(policy.retry);
    }
    Offer(recorder, frame, false);
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }

  std::vector<std::pair<Medium, size_t>> order_;
  std::atomic<uint64_t> offers_ = 0;
  mutable std::mutex mutex_;
  std::map<std::pair<uint64_t, Payload>, uint64_t> first_offered_;  // by stamp and bytes
};

Stream ToneStream(int frames) {
  Stream stream({.frames = frames, .gop = 25});
  stream.AddSound(ZOVORURE_AUDIO_G711A, Tone(440, 8000, frames * 320));
  return stream;
}

// Every third picture is refused up to nine times and offered again. Sound and user data are offered again too, or
// are given up on at once, as many hosts do; then every piece of sound is refused, and pictures wait longer.
Connections::Policies Refusals(bool gives_up) {
  using std::chrono::milliseconds;
  const auto some_pictures = [](size_t place) { return place % 3 == 1 ? static_cast<int>(place % 10) : 0; };
  const auto every_third = [](size_t place) { return place % 3 == 0 ? 1 : 0; };
  if (!gives_up) {
    return {Connections::Policy{some_pictures},
            {[](size_t place) { return static_cast<int>(place % 2); }, false, milliseconds(12)},
            {every_third}};
  }
  return {Connections::Policy{some_pictures, false, milliseconds(5)},
          {[](size_t) { return 1; }, true},
          {every_third, true}};
}

// Of each medium, the payloads in the order of the file.
std::array<std::vector<Payload>, Connections::kMedia> MediaOf(const std::string& path) {
  std::array<std::vector<Payload>, Connections::kMedia> media;
  for (const NativeRecord& record : ReadNativeRecording(path).records) {
    const auto medium = record.IsVideo()   ? Connections::kPictures
                        : record.IsSound() ? Connections::kSound
                                           : Connections::kUserData;
    media[medium].push_back(record.payload);
  }
  return media;
}

std::array<std::vector<Payload>, Connections::kMedia> PayloadsOf(const Connections& connections) {
  std::array<std::vector<Payload>, Connections::kMedia> media;
  for (int medium = 0; medium < Connections::kMedia; ++medium) {
    for (const Frame& frame : connections.sent[medium]) media[medium].push_back(frame.data);
  }
  return media;
}

TEST(StreamRecorder, WritesEachFrameOnceThatThreadsOfferAgainOrGiveUpOn) {
  const Stream stream = ToneStream(100);
  const Connections::Policies none = {
      Connections::Policy{[](size_t) { return 0; }}, {[](size_t) { return 0; }}, {[](size_t) { return 0; }}};
  for (const int threads : {1, 2, 3, 4}) {
    std::pair<size_t, size_t> sent_once;    // MP4 packets of pictures and sound
    for (const int refusals : {0, 1, 2}) {  // none; each frame offered again; sound and user data given up on
      for (const std::string name : {"a.rec", "a.mp4"}) {
        const std::string what =
            std::to_string(threads) + " threads, refusals " + std::to_string(refusals) + ", " + name;
        const TempDir dir;
        StreamRecorder recorder;
        ASSERT_TRUE(recorder.Start(dir / name));
        recorder.OnStreamAttr(stream.attr);
        Connections connections(stream);
        // A fourth thread sends the stream's attributes again and again, as on reconnections.
        const auto again = [&] {
          recorder.OnStreamAttr(stream.attr);
          return true;
        };
        connections.Send(&recorder, threads, refusals == 0 ? none : Refusals(refusals == 2),
                         threads == 4 ? std::function<bool()>(again) : nullptr);
        EXPECT_TRUE(recorder.IsRecording()) << what;
        ASSERT_EQ(recorder.Stop(), Outcome::kWhole) << what;
        if (refusals != 0) {
          EXPECT_EQ(connections.refused, refusals == 1 ? 197U + 9 : 147U + 100 + 9) << what;
        }

        if (name == "a.rec") {
          EXPECT_TRUE(MediaOf(dir / name) == PayloadsOf(connections)) << what << ": each once, in the order sent";
          continue;
        }
        const std::pair<size_t, size_t> counted = {SamplesOf(dir / name, 'v').size(),
                                                   SamplesOf(dir / name, 'a').size()};
        if (refusals == 0) {
          sent_once = counted;
          EXPECT_EQ(counted.first, 100U) << what;
        } else {
          EXPECT_EQ(counted, sent_once) << what << ": pictures and sound packets, against the frames sent once";
        }
      }
    }
  }
}

// A host that starts a new file every few frames while frames wait to be offered again.
TEST(StreamRecorder, RestartedRecordingsTakeNoFrameOfTheOneBefore) {
  const Stream stream = ToneStream(300);
  for (const std::string extension : {".rec", ".mp4"}) {
    for (const bool gives_up : {false, true}) {
      const std::string what = extension + (gives_up ? ", sound given up on" : ", all offered again");
      const TempDir dir;
      StreamRecorder recorder;
      std::vector<std::pair<uint64_t, uint64_t>> spans;  // of each file, in offers
      const auto path = [&](size_t file) { return dir / (std::to_string(file) + extension); };
      ASSERT_TRUE(recorder.Start(path(0)));
      recorder.OnStreamAttr(stream.attr);
      Connections connections(stream);
      spans.emplace_back(0, 0);
      const auto restart = [&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        connections.Between([&] {
          spans.back().second = connections.Now();
          EXPECT_EQ(recorder.Stop(), Outcome::kWhole) << what;
          spans.emplace_back(connections.Now(), 0);
          EXPECT_TRUE(recorder.Start(path(spans.size() - 1))) << what;
        });
        return true;
      };
      connections.Send(&recorder, 2, Refusals(gives_up), restart);
      spans.back().second = connections.Now() + 1;
      ASSERT_EQ(recorder.Stop(), Outcome::kWhole);
      ASSERT_GE(spans.size(), 8U) << what;

      size_t pictures = 0;
      std::set<std::pair<uint64_t, Payload>> recorded;
      for (size_t file = 0; file < spans.size(); ++file) {
        const auto [start, stop] = spans[file];
        if (extension == ".mp4") {
          const size_t count = std::filesystem::file_size(path(file)) > 0 ? SamplesOf(path(file), 'v').size() : 0;
          size_t offered = 0;
          for (const Frame& frame : connections.sent[Connections::kPictures]) {
            const uint64_t first = connections.FirstOffered(frame.stamp, frame.data);
            offered += first >= start && first < stop;
          }
          EXPECT_LE(count, offered) << what << ", file " << file;
          pictures += count;
          continue;
        }
        for (const NativeRecord& record : ReadNativeRecording(path(file)).records) {
          EXPECT_TRUE(recorded.insert({record.stamp, record.payload}).second) << what << ": twice, in file " << file;
          EXPECT_GE(connections.FirstOffered(record.stamp, record.payload), start)
              << what << ": of a file before " << file;
          pictures += record.IsVideo();
        }
      }
      EXPECT_LE(pictures, 300U) << what;
      EXPECT_GT(pictures, 0U) << what;
    }
  }
}

TEST(StreamRecorder, LeavesOutFramesOfTypesThatNoRecordingHolds) {
  const Stream stream({.frames = 3});
  const Payload odd(40, 0x5A);
  for (const std::string name : {"a.rec", "a.mp4"}) {
    const TempDir dir;
    StreamRecorder recorder;
    ASSERT_TRUE(recorder.Start(dir / name));
    recorder.OnStreamAttr(stream.attr);
    for (const Frame& frame : stream.frames) {
      recorder.OnFrame(frame.type, frame.stamp, frame.data, false);
      for (const uint32_t type : {3U, 0x12345678U, 0x63643330U, 0x63643831U, 0x62773100U, 0U}) {
        for (const bool refused : {false, true}) recorder.OnFrame(type, frame.stamp, odd, refused);
      }
    }
    EXPECT_TRUE(recorder.IsRecording()) << name;
    ASSERT_EQ(recorder.Stop(), Outcome::kWhole) << name;
    if (name == "a.mp4") {
      EXPECT_EQ(SamplesOf(dir / name, 'v').size(), 3U);
      EXPECT_THAT(TracksOf(dir / name), testing::ElementsAre(testing::StartsWith("avc1")));
      continue;
    }
    const NativeRecording recording = ReadNativeRecording(dir / name);
    std::vector<Payload> records;
    for (const NativeRecord& record : recording.records) records.push_back(record.payload);
    EXPECT_EQ(records.size(), 3U);
    EXPECT_TRUE(records == (std::vector{stream.frames[0].data, stream.frames[1].data, stream.frames[2].data}));
    ASSERT_EQ(recording.index.size(), 1U);
    EXPECT_EQ(recording.index[0].type, 0x63643000U);
  }
}

// Starts a recording and writes the stream's first pictures, before a test fills the disk.
void RecordFirstPictures(StreamRecorder* recorder, const std::string& path, const Stream& stream, size_t count = 1) {
  ASSERT_TRUE(recorder->Start(path));
  recorder->OnStreamAttr(stream.attr);
  for (size_t i = 0; i < count; ++i)
    recorder->OnFrame(stream.frames[i].type, stream.frames[i].stamp, stream.frames[i].data, false);
  recorder->Flush();
}

// A disk that fills up behind the first picture, for one frame: a picture or user data ends the recording, and a piece
// of sound costs only itself, which the recording's end tells.
TEST(StreamRecorder, TellsOfEveryFrameThatCannotBeWritten) {
  const Stream stream({.frames = 3});
  struct Case {
    Frame frame;
    bool goes_on;
  };
  const Case cases[] = {
      {{ZOVORURE_FRAME_AUDIO, stream.StampOf(0), Payload(320, 0x55)}, true},
      {{ZOVORURE_FRAME_USER_DATA, 0, Payload(64, 0x24)}, false},
      {stream.frames[1], false},
  };
  for (const Case& c : cases) {
    for (const bool refused : {false, true}) {
      const std::string what = std::to_string(c.frame.type) + (refused ? " refused" : "");
      const TempDir dir;
      StreamRecorder recorder;
      ASSERT_NO_FATAL_FAILURE(RecordFirstPictures(&recorder, dir / "a.rec", stream));
      {
        const FullDisk disk(std::filesystem::file_size(dir / "a.rec") + 8);
        recorder.OnFrame(c.frame.type, c.frame.stamp, c.frame.data, refused);
        recorder.Flush();
        EXPECT_EQ(recorder.IsRecording(), c.goes_on) << what;
      }
      const Frame& next = stream.frames[2];
      recorder.OnFrame(next.type, next.stamp, next.data, false);
      EXPECT_EQ(recorder.Stop(), Outcome::kFramesLost) << what;
      std::vector<Payload> wanted = {stream.frames[0].data};
      if (c.goes_on) wanted.push_back(next.data);
      const std::vector<Payload> records = RecordsOf(dir / "a.rec");
      EXPECT_TRUE(records == wanted) << what << ": " << records.size() << " records";
    }
  }
}

// A piece of sound that the disk can't take costs nothing when the host offers it again and it is written then; one
// that doesn't come again is lost, and the stop tells.
TEST(StreamRecorder, WritesSoundThatTheDiskRefusedWhenItIsOfferedAgain) {
  const Stream stream({.frames = 3});
  const Frame sound{ZOVORURE_FRAME_AUDIO, stream.StampOf(0), Payload(320, 0x55)};
  const Frame next{ZOVORURE_FRAME_AUDIO, stream.StampOf(1), Payload(320, 0x56)};
  struct Case {
    const char* name;
    bool refused;        // by the player, when the disk refused it
    bool offered_again;  // and then taken; else the host sends the next packet
    Outcome outcome;
  };
  const Case cases[] = {
      {"refused and offered again", true, true, Outcome::kWhole},
      {"refused and given up on", true, false, Outcome::kFramesLost},
      {"taken", false, false, Outcome::kFramesLost},
  };
  for (const Case& c : cases) {
    const TempDir dir;
    StreamRecorder recorder;
    ASSERT_NO_FATAL_FAILURE(RecordFirstPictures(&recorder, dir / "a.rec", stream));
    {
      const FullDisk disk(std::filesystem::file_size(dir / "a.rec") + 8);
      recorder.OnFrame(sound.type, sound.stamp, sound.data, c.refused);
      recorder.Flush();
    }
    EXPECT_EQ(recorder.GetStatus(), StreamRecorder::Status::kRecordingWithLosses) << c.name;
    const Frame& then = c.offered_again ? sound : next;
    recorder.OnFrame(then.type, then.stamp, then.data, false);
    recorder.OnFrame(ZOVORURE_FRAME_AUDIO, stream.StampOf(2), Payload(320, 0x57), false);
    recorder.OnFrame(stream.frames[1].type, stream.frames[1].stamp, stream.frames[1].data, false);
    EXPECT_EQ(recorder.Stop(), c.outcome) << c.name;

    std::vector<Payload> wanted = {stream.frames[0].data, then.data, Payload(320, 0x57), stream.frames[1].data};
    EXPECT_TRUE(RecordsOf(dir / "a.rec") == wanted) << c.name << ": " << RecordsOf(dir / "a.rec").size() << " records";
  }
}

// A picture that the disk refuses ends the recording. Its close isn't left half done: the writing thread tries it again
// until the disk takes it, or the stop makes a last attempt and gives up; either way the pictures written are kept.
TEST(StreamRecorder, FinishesTheFileOfAFailedRecordingOnceTheDiskTakesItsClose) {
  const Stream stream({.frames = 4});
  for (const bool disk_recovers : {true, false}) {
    const TempDir dir;
    const std::string path = dir / "a.rec";
    StreamRecorder recorder;
    ASSERT_NO_FATAL_FAILURE(RecordFirstPictures(&recorder, path, stream, 2));
    const auto closed = [&] {
      try {
        return !ReadNativeRecording(path).index.empty();
      } catch (const std::exception&) {
        return false;  // caught while it is written
      }
    };
    std::optional<FullDisk> disk(std::in_place, std::filesystem::file_size(path) + 8);
    recorder.OnFrame(stream.frames[2].type, stream.frames[2].stamp, stream.frames[2].data, false);
    recorder.Flush();
    EXPECT_FALSE(recorder.IsRecording()) << disk_recovers;
    EXPECT_FALSE(closed()) << disk_recovers;
    if (disk_recovers) {
      disk.reset();
      EXPECT_TRUE(Eventually(closed, std::chrono::seconds(20))) << "without a stop";
    }
    EXPECT_EQ(recorder.Stop(), Outcome::kFramesLost) << disk_recovers;
    disk.reset();
    EXPECT_EQ(closed(), disk_recovers);
    EXPECT_TRUE(RecordsOf(path) == (std::vector{stream.frames[0].data, stream.frames[1].data})) << disk_recovers;
  }
}

// The same for an MP4 recording: its fragments keep what was written while the close waits for the disk, and the close
// that finally goes through leaves the plain movie.
TEST(StreamRecorder, FinishesTheMp4FileOfAFailedRecordingOnceTheDiskTakesItsClose) {
  constexpr int kWritten = 50;  // two seconds
  const Stream stream({.frames = kWritten + 1});
  const auto plain = [](const std::string& path) {
    std::vector<std::string> types;
    for (const Mp4Box& box : TopBoxesOf(path)) types.push_back(box.type);
    return types == std::vector<std::string>{"ftyp", "free", "mdat", "moov"};
  };
  for (const bool disk_recovers : {true, false}) {
    const TempDir dir;
    const std::string path = dir / "a.mp4";
    StreamRecorder recorder;
    ASSERT_NO_FATAL_FAILURE(RecordFirstPictures(&recorder, path, stream, kWritten));
    std::optional<FullDisk> disk(std::in_place, std::filesystem::file_size(path) + 8);
    recorder.OnFrame(stream.frames[kWritten].type, stream.frames[kWritten].stamp, stream.frames[kWritten].data, false);
    recorder.Flush();
    EXPECT_FALSE(recorder.IsRecording()) << disk_recovers;
    EXPECT_FALSE(plain(path)) << disk_recovers;
    if (disk_recovers) {
      disk.reset();
      EXPECT_TRUE(Eventually([&] { return plain(path); }, std::chrono::seconds(20))) << "without a stop";
    }
    EXPECT_EQ(recorder.Stop(), Outcome::kFramesLost) << disk_recovers;
    disk.reset();
    EXPECT_EQ(plain(path), disk_recovers);
    // Closed, the file plays every picture that was written before the loss; given up, what its fragments hold, all
    // but the last second at most.
    const size_t pictures = PictureTimesOf(path).size();
    if (disk_recovers) {
      EXPECT_EQ(pictures, size_t{kWritten});
    } else {
      EXPECT_GE(pictures, size_t{kWritten - 25});
    }
  }
}

// The first sound packets of an MP4 recording wait for its clock to settle; when one can't be written then, the stop
// tells of its loss, and the recording goes on.
TEST(StreamRecorder, TellsOfAnMp4FrameThatWaitedAndCannotBeWritten) {
  const Stream stream({.frames = 4});
  for (const bool damaged : {false, true}) {
    const TempDir dir;
    StreamRecorder recorder;
    ASSERT_TRUE(recorder.Start(dir / "a.mp4"));
    recorder.OnStreamAttr(stream.attr);  // G.711
    for (size_t i = 0; i < stream.frames.size(); ++i) {
      const Frame& frame = stream.frames[i];
      recorder.OnFrame(frame.type, frame.stamp, frame.data, false);
      recorder.OnFrame(ZOVORURE_FRAME_AUDIO, frame.stamp, i == 1 && damaged ? Payload(1, 0x21) : Payload(320, 0xD5),
                       false);
    }
    EXPECT_TRUE(recorder.IsRecording()) << damaged;
    EXPECT_EQ(recorder.Stop(), damaged ? Outcome::kFramesLost : Outcome::kWhole);
    EXPECT_EQ(SamplesOf(dir / "a.mp4", 'v').size(), 4U);
  }
}

// A camera sends its attributes again at each reconnection.
TEST(StreamRecorder, GoesOnThroughTheSameAttributesAndEndsAtOtherOnes) {
  const Stream h264({.frames = 20, .gop = 10});
  const Stream h265({.codec = ClipCodec::kH265, .frames = 20, .gop = 10});
  struct Case {
    const char* name;
    std::function<void(StreamAttr*)> change;
    bool goes_on;
  };
  const Case cases[] = {
      {"the same bytes", [](StreamAttr*) {}, true},
      {"another GPS layout", [](StreamAttr* attr) { attr->gps_coder = 7; }, true},
      {"reserved bytes", [](StreamAttr* attr) { attr->reserved3[10] = 1; }, true},
      {"another sound codec", [](StreamAttr* attr) { attr->audio_codec = ZOVORURE_AUDIO_G711U; }, false},
      {"other sound parameters", [](StreamAttr* attr) { attr->audio_params[0] = 16000; }, false},
      {"another resolution", [](StreamAttr* attr) { attr->resolution = ZOVORURE_RESOLUTION_1080P; }, false},
      {"another video codec", [](StreamAttr* attr) { attr->video_codec ^= ZOVORURE_VIDEO_H264 ^ ZOVORURE_VIDEO_H265; },
       false},
  };
  for (const Stream* stream : {&h264, &h265}) {
    for (const std::string name : {"a.rec", "a.mp4"}) {
      for (const Case& c : cases) {
        const std::string what = name + ", " + c.name;
        const TempDir dir;
        StreamRecorder recorder;
        recorder.OnStreamAttr(stream->attr);
        ASSERT_TRUE(recorder.Start(dir / name));
        StreamAttr again = stream->attr;
        c.change(&again);
        for (size_t i = 0; i < stream->frames.size(); ++i) {
          if (i % 5 == 4) recorder.OnStreamAttr(again);
          const Frame& frame = stream->frames[i];
          recorder.OnFrame(frame.type, frame.stamp, frame.data, false);
        }
        EXPECT_EQ(recorder.IsRecording(), c.goes_on) << what;
        EXPECT_EQ(recorder.Stop(), c.goes_on ? Outcome::kWhole : Outcome::kNothing) << what;
        const size_t pictures = name == "a.mp4" ? SamplesOf(dir / name, 'v').size() : RecordsOf(dir / name).size();
        EXPECT_EQ(pictures, c.goes_on ? 20U : 4U) << what;
      }
    }
  }
}

}  // namespace
}  // namespace davoravevor::test
