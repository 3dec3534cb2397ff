#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>

namespace davoravevor {

// Turns the recorder's stamps into microseconds from a recording's first picture.
//
// One clock stamps pictures and sound, and it may be set while it runs; a stamp may also be damaged. Either way a stamp
// then lies where no pause and no reordering puts it, and the file can store no step back. At that stamp the two cannot
// be told apart, so the frame is written where its medium expects the next, a frame after its latest, and nothing else
// changes: a damaged stamp costs only its own place, and the next stamp that fits the clock goes on on it. When the
// next stamp agrees with the odd one instead, the clock was set: the medium takes that new origin, on which the odd
// frame already stands in its place.
//
// A step is one event that both media see, and each medium's stamps judge it alike only by chance, since the latest
// times of the two lie a frame apart and either may arrive late. So the first medium to take a step decides it, and
// the other follows the same shift of its origin once a stamp of its own fits there better than on its old clock,
// whatever the step's size. What the lagging medium stamped before the step still fits its old clock, and stays there.
// Sound stamped on a clock of its own, hours off, follows the same shifts and so stays with its pictures.
//
// Pictures may go back on their clock: B-frames stamped with their display times lie up to a few frames behind the
// latest, 200 ms at 15 frames a second. A picture up to a quarter of a second back is taken on its clock and stands
// just behind the latest until the stamps catch up, so pictures alone never take a smaller step. They follow one that
// the sound takes, also when they went back by more than a frame just before, as pictures do across such a step. Sound
// doesn't go back beyond jitter: a packet more than kSoundJitter before it is due fits no clock. A stamp ahead, up to
// six hours, is a pause when the next stamp of its medium agrees with it; when that one goes on on the clock that it
// left, it was damaged, and is written in its place (IsLeap).
//
// A medium's first stamp is judged by the other's latest time, since it arrived then: on the other's clock, within
// kMaxLag of that time, it keeps its stamp, as sound that arrives late does. Further off, it was stamped on a clock of
// its own, as sound stamped hours behind its pictures is: it is placed at that time, and the medium keeps the offset.
// The same holds for a medium that comes back after being silent for longer than kMaxLag while the other took a step.
class Mp4Clock {
 public:
  explicit Mp4Clock(uint64_t first_stamp = 0);

  int64_t VideoTime(uint64_t stamp) { return Advance(&video_, audio_, stamp); }
  int64_t AudioTime(uint64_t stamp) { return Advance(&audio_, video_, stamp); }

  // A stamp that leaps more than a quarter of a second past where its medium expects its next frame, within the six
  // hours that are believed as a pause, is a pause or is damaged, and only the next stamp of its medium tells which:
  // until then its frame waits. It was damaged when that next stamp goes on on the clock that it left, and is then
  // written in its place, where its medium expected it.
  bool IsLeap(bool video, uint64_t stamp) const {
    return video ? IsLeap(video_, audio_, stamp) : IsLeap(audio_, video_, stamp);
  }
  bool ComesBack(bool video, uint64_t leap, uint64_t next) const;
  int64_t TimeInPlace(bool video) { return InPlace(video ? &video_ : &audio_); }

 private:
  static constexpr int64_t kMaxStepBack = 250'000;
  static constexpr int64_t kSoundJitter = 50'000;
  static constexpr int64_t kMaxLag = 1'000'000;
  static constexpr int64_t kMaxLeap = int64_t{6} * 3600 * 1'000'000;

  struct Medium {
    bool reorders = false;  // as pictures do
    uint64_t origin = 0;    // the stamp of time 0
    uint64_t steps = 0;     // how far the origin has moved by steps of the recorder's clock, modulo 2^64
    int64_t epoch = 0;      // counts those steps; the medium with the higher count has taken one that the other hasn't
    std::optional<int64_t> latest;
    int64_t last = 0;                     // time of the last stamp
    std::optional<uint64_t> stray;        // the origin of the last stamp that fitted no clock
    std::optional<int64_t> went_back_at;  // the latest time when a stamp lay more than a frame behind it
    std::array<int64_t, 8> gaps = {};     // between consecutive times
    size_t gap_count = 0;

    int64_t Frame() const;  // the smallest recent gap between times; 0 before any
    int64_t Take(int64_t time);
    void MoveOrigin(uint64_t origin);
    void Follow(const Medium& other);  // takes the other's steps as its own
  };

  static bool IsLeap(const Medium& own, const Medium& other, uint64_t stamp);
  static int64_t InPlace(Medium* own);
  static int64_t Advance(Medium* own, const Medium& other, uint64_t stamp);
  static int64_t Return(Medium* own, const Medium& other, uint64_t stamp);

  Medium video_;
  Medium audio_;
};

}  // namespace davoravevor
