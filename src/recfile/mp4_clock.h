#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

namespace davoravevor {

enum class Mp4Medium { kPictures, kSound };

inline Mp4Medium OtherMedium(Mp4Medium medium) {
  return medium == Mp4Medium::kPictures ? Mp4Medium::kSound : Mp4Medium::kPictures;
}

// Turns the recorder's stamps into microseconds from a recording's first picture.
//
// One clock stamps pictures and sound, and it may be set while it runs; a stamp may also be damaged, and so may several
// in a row. Either way a stamp then lies where no pause and no reordering puts it, and the file can store no step back.
// At that stamp the two cannot be told apart, so the frame is written where its medium expects the next, after its
// latest by what that holds, and nothing else changes: a damaged stamp costs only its own place, and the next stamp
// that fits the clock goes on on it. When the next stamp agrees with the odd one instead, the clock was set: the medium
// takes that new origin, on which the odd frame already stands in its place. It keeps the origin that it left, and
// stamps that come back to that go on on it without a pause: so a run of damaged stamps costs only its places, and a
// clock that is set back and forward again costs nothing. Since the frames of the run stand in their places, going back
// to the old origin moves nothing that was written.
//
// A sound packet lasts what it holds, which the writer knows: a silence between packets is no measure of their length,
// and a packet after one is due when it comes. A picture's length is the smallest recent gap between pictures.
//
// A step is one event that both media see, and each medium's stamps judge it alike only by chance, since the latest
// times of the two lie a frame apart and either may arrive late. So the first medium to take a step decides it, and
// the other follows the same shift of its origin once a stamp of its own fits there better than on its old clock,
// whatever the step's size. What the lagging medium stamped before the step still fits its old clock, and stays there.
// Sound stamped on a clock of its own, hours off, follows the same shifts and so stays with its pictures. A step that
// one medium takes alone stays open: while the other keeps the old clock, the first goes back to it when its stamps do.
//
// Pictures may go back on their clock: B-frames stamped with their display times lie up to a few frames behind the
// latest, 200 ms at 15 frames a second. A picture up to a quarter of a second back is taken on its clock and stands
// just behind the latest until the stamps catch up, so pictures alone never take a smaller step. They follow one that
// the sound takes, also when they went back by more than a frame just before, as pictures do across such a step. Sound
// doesn't go back beyond jitter: a packet more than kSoundJitter before it is due fits no clock. A stamp ahead, up to
// six hours, is a pause or a run of damaged stamps: its frame waits (IsLeap), and so do those of its medium after it,
// until one goes on on the clock that they left, when all were damaged and are written in their places, or until more
// than kMaxDamagedRun have come, too many to be damaged, when all are written at their stamps.
//
// Every frame arrives with the other medium's latest time, and its own time belongs near it. A medium's first stamp is
// judged by that: on the other's clock, within kMaxLag of it, it keeps its stamp, as sound that arrives late does.
// Further off, it was stamped on a clock of its own, as sound stamped hours behind its pictures is: it is placed where
// it arrived, a sound packet ending there since it is sent once it is whole, and the medium keeps that offset. Sound
// that comes back after a silence of more than kMaxStepBack is judged the same way, by how far behind its arrival it
// stood before the silence: on its clock, on a step that the other medium took, or on the clock that it left, when one
// of those puts it there within kMaxStepBack, and else where it arrived. Sound whose stamps go on without a gap, and
// that arrived within kMaxLag of where they put it, was only held up on its way by a link that stalled, and keeps
// them. A silence is counted from the other medium's first frame after the medium's last, so that a pause of the
// other, which leaps ahead in one frame, is none. A picture that comes back after more than kMaxLag while the sound
// took a step is judged the same way.
//
// A first stamp alone settles nothing, since it may be damaged: the first picture stands at time 0, and the origin of
// the pictures' clock is settled by the two pictures after it (SettledOrigin); the first sound packet by the two after
// it and the pictures that they arrived with (MendedFirstStamp).
class Mp4Clock {
 public:
  // A run of more stamps ahead is too long for damage, and believed.
  static constexpr size_t kMaxDamagedRun = 4;
  // The frames of a medium, the first with them, that settle its origin.
  static constexpr size_t kSettlingFrames = 3;

  // Of the first picture's stamp and those that followed it: where the pictures' time 0 lies.
  static uint64_t SettledOrigin(std::span<const uint64_t> stamps);
  // Of the first sound packets, with the lengths that they hold and their arrival times: the stamp that the first one
  // would have if it were not damaged.
  static uint64_t MendedFirstStamp(std::span<const uint64_t> stamps, std::span<const int64_t> lengths,
                                   std::span<const int64_t> arrivals);

  explicit Mp4Clock(uint64_t origin = 0);

  // The latest time of a medium, by which a frame of the other that arrives now is judged.
  int64_t Latest(Mp4Medium medium) const { return Of(medium).latest.value_or(0); }
  // The least time from a frame of the medium to the next; 0 before two have come.
  int64_t FrameLength(Mp4Medium medium) const { return Of(medium).Frame(); }

  // `length` is what a sound packet holds (0 for pictures and when unknown); `arrival` is the other medium's latest
  // time when the frame came.
  int64_t Time(Mp4Medium medium, uint64_t stamp, int64_t length, int64_t arrival) {
    return Counted(medium, Advance(&Of(medium), Of(OtherMedium(medium)), stamp, length, arrival));
  }
  // Where the medium expects its next frame: for a frame whose stamp was damaged.
  int64_t TimeInPlace(Mp4Medium medium, int64_t length, int64_t arrival) {
    return Counted(medium, InPlace(&Of(medium), length, arrival));
  }

  // Whether a frame with this stamp must wait: it leaps more than a quarter of a second past where its medium expects
  // its next frame, within the six hours that are believed as a pause.
  bool IsLeap(Mp4Medium medium, uint64_t stamp, int64_t arrival) const;
  // Whether `next` goes on on the clock that the stamp `leap` left, so that the leap was damage. The `waiting` frames
  // from the leap on, sound that holds `sound_length`, stand before `next` in their places.
  bool ComesBack(Mp4Medium medium, uint64_t leap, uint64_t next, size_t waiting, int64_t sound_length) const;

 private:
  static constexpr int64_t kMaxStepBack = 250'000;
  static constexpr int64_t kSoundJitter = 50'000;
  // Of a sound stream's own jitter: what is assumed until it has shown its own, and the most that is believed.
  static constexpr int64_t kUnknownScatter = 40'000;
  static constexpr int64_t kMaxScatter = 64'000;
  static constexpr size_t kScatterHistory = 16;
  static constexpr int64_t kMaxLag = 1'000'000;
  static constexpr int64_t kMaxLeap = int64_t{6} * 3600 * 1'000'000;

  struct Setting {
    uint64_t origin = 0;  // the stamp of time 0
    uint64_t shift = 0;   // the sum of the steps by which the origin has moved, modulo 2^64
    int64_t steps = 0;    // how many; the medium with more has taken one that the other hasn't
  };

  struct Track {
    bool reorders = false;  // as pictures do
    Setting clock;
    std::optional<Setting> before_step;  // the setting that the last step left, to which stamps may come back
    std::optional<int64_t> latest;
    int64_t last = 0;     // time of the last stamp
    int64_t length = 0;   // what the last sound packet holds; 0 for pictures
    int64_t arrival = 0;  // the other medium's latest time when the last stamp came
    int64_t lag = 0;      // of the last frame's time behind that arrival
    // The time of the other medium's first frame after the last of this one: a silence of this one lasts from there,
    // while the other's time leaping ahead by that frame is a pause of the other.
    std::optional<int64_t> others_from;
    // The origin on which the last stamp stands when it fitted no clock: the next that agrees sets the clock to it.
    std::optional<uint64_t> stray;
    // The latest time when a picture lay more than a frame behind it: B-frames stamped with display times go back so
    // across a step, and the pictures then follow the sound's step even when their own clock still fits.
    std::optional<int64_t> went_back_at;
    std::array<int64_t, 8> gaps = {};  // between consecutive times
    size_t gap_count = 0;
    // Of sound: where its packets stand when each follows the last by what that holds, and the recent offsets of their
    // times from that, whose scatter is the stream's own jitter.
    int64_t chain = 0;
    std::array<int64_t, kScatterHistory> offsets = {};
    size_t offset_count = 0;

    int64_t Frame() const;  // the least that the next frame lies after the latest; 0 before any
    int64_t Expected() const { return latest.value_or(0) + Frame(); }
    int64_t Lowest() const;   // the earliest time that fits the clock
    int64_t Scatter() const;  // how far a sound packet's time lies from its median place, at most
    bool Near(int64_t time) const { return time >= Lowest() && time <= Expected() + kMaxStepBack; }
    int64_t TimeOn(uint64_t origin, uint64_t stamp) const { return static_cast<int64_t>(stamp - origin); }
    int64_t Take(int64_t time, int64_t frame_length, int64_t arrival);
    void StepTo(uint64_t origin, const Track& other);   // a step of its own, which the other follows
    void GoBack(const Track& other);                    // to the setting that the last step left
    void Join(const Track& other);                      // takes the step that the other took
    void Restart(uint64_t origin, const Track& other);  // on a clock of its own, in step with the other
  };

  // Whether the medium comes back after a silence, so that its stamps are judged by where it arrives.
  static bool IsBackAfterSilence(const Track& own, const Track& other, int64_t arrival);
  static uint64_t JoinedOrigin(const Track& own, const Track& other) {
    return own.clock.origin + (other.clock.shift - own.clock.shift);
  }
  static int64_t InPlace(Track* own, int64_t length, int64_t arrival);
  static int64_t Advance(Track* own, const Track& other, uint64_t stamp, int64_t length, int64_t arrival);
  static int64_t PlaceByArrival(Track* own, const Track& other, uint64_t stamp, int64_t length, int64_t arrival);

  int64_t Counted(Mp4Medium medium, int64_t time) {
    Track& other = Of(OtherMedium(medium));
    if (!other.others_from) other.others_from = Latest(medium);
    return time;
  }
  Track& Of(Mp4Medium medium) { return medium == Mp4Medium::kPictures ? video_ : audio_; }
  const Track& Of(Mp4Medium medium) const { return medium == Mp4Medium::kPictures ? video_ : audio_; }

  Track video_;
  Track audio_;
};

}  // namespace davoravevor
