#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>

namespace davoravevor {

class Mp4Boxes;

// Unsigned numbers kept in turn, seven bits to a byte, in blocks that grow without copying what they hold.
class PackedNumbers {
 public:
  void Add(uint64_t value);
  size_t count() const { return count_; }

  // Gives them back in turn.
  class Reader {
   public:
    explicit Reader(const PackedNumbers& numbers) : at_(numbers.bytes_.begin()) {}
    uint64_t Next();

   private:
    std::deque<uint8_t>::const_iterator at_;
  };

 private:
  std::deque<uint8_t> bytes_;
  size_t count_ = 0;
};

// Values that mostly repeat, as runs of a count and a value. The latest value of a series is often known only at the
// end, or may still change, so it is not added but passed when the runs are read.
class PackedRuns {
 public:
  void Add(uint64_t value);
  // f(count, value) for each run in turn, `last` joining the last run when it is equal.
  template <typename F>
  void ForEach(uint64_t last, F f) const;
  // The runs that ForEach gives.
  size_t CountRuns(uint64_t last) const;

 private:
  PackedNumbers closed_;  // count, value, count, value...
  uint64_t open_count_ = 0;
  uint64_t open_value_ = 0;
};

template <typename F>
void PackedRuns::ForEach(uint64_t last, F f) const {
  PackedNumbers::Reader reader(closed_);
  for (size_t i = 0; i < closed_.count(); i += 2) {
    const uint64_t count = reader.Next();
    f(count, reader.Next());
  }
  if (open_count_ > 0 && open_value_ != last) f(open_count_, open_value_);
  f(open_count_ > 0 && open_value_ == last ? open_count_ + 1 : 1, last);
}

// What the index of one track needs of its samples, packed, from the first sample to the close; and the sample tables
// that it makes of them. A chunk is a run of the track's samples that lie back to back in the file, up to a second of
// them or a mebibyte.
class Mp4TrackIndex {
 public:
  explicit Mp4TrackIndex(uint32_t scale) : scale_(scale) {}

  // The decoding times rise, and a sample is shown at `shown`, no sooner. The duration is that of the last sample, kept
  // until another comes.
  void Add(uint64_t offset, uint32_t size, int64_t decoded, int64_t shown, bool key, int64_t duration);

  bool empty() const { return samples_ == 0; }
  uint32_t scale() const { return scale_; }
  int64_t first_decoded() const { return first_decoded_; }
  int64_t first_shown() const { return first_shown_; }
  int64_t last_decoded() const { return last_decoded_; }
  // From the first decoding time to the end of the last sample.
  int64_t length() const { return last_decoded_ + last_duration_ - first_decoded_; }
  // The end of the sample shown last, which may have been decoded before others.
  int64_t shown_end() const { return last_shown_ + last_duration_; }
  uint32_t largest_sample() const { return largest_sample_; }
  uint32_t average_bit_rate() const;
  // Of the busiest whole second.
  uint32_t peak_bit_rate() const;
  uint32_t samples() const { return samples_; }

  // stts, ctts, stss, stsc, stsz, and stco or co64.
  void WriteTables(Mp4Boxes& boxes) const;

 private:
  static constexpr uint32_t kChunkBytes = 1 << 20;

  const uint32_t scale_;
  uint32_t samples_ = 0;
  int64_t first_decoded_ = 0;
  int64_t first_shown_ = 0;
  int64_t last_shown_ = 0;
  int64_t last_decoded_ = 0;
  int64_t last_duration_ = 0;

  PackedRuns steps_;    // from each decoding time to the next
  PackedRuns offsets_;  // from each decoding time to the showing
  int64_t last_offset_ = 0;
  bool any_offset_ = false;

  PackedNumbers key_steps_;  // from one key sample's number to the next, the first from 0
  uint32_t last_key_ = 0;

  PackedNumbers sizes_;
  uint32_t first_size_ = 0;
  bool sizes_differ_ = false;
  uint32_t largest_sample_ = 0;

  PackedNumbers chunk_steps_;  // from each chunk's offset to the next, the first from 0
  PackedRuns chunk_samples_;   // of the chunks before the last
  uint64_t chunk_offset_ = 0;
  uint32_t chunk_count_ = 0;
  uint32_t chunk_bytes_ = 0;
  uint32_t chunk_size_ = 0;  // in samples
  int64_t chunk_decoded_ = 0;
  uint64_t next_offset_ = 0;  // just after the last sample

  uint64_t total_bytes_ = 0;
  int64_t second_ = 0;
  uint64_t second_bytes_ = 0;
  uint64_t peak_second_bytes_ = 0;
};

}  // namespace davoravevor
