/*
 * Packs the facts about a track's samples as they come, and writes the MP4 sample tables from them
 * at the end. Add stores what a new sample settles about the one before it. The newest step,
 * offset and chunk length stay in plain fields, and WriteTables hands them to the runs as their
 * last value. That changes nothing, so it may be repeated, or followed by more samples.
 */
#include "platform/mp4_index.h"

#include <algorithm>

#include "platform/mp4_boxes.h"

namespace davoravevor {

// The low seven bits go first, and a set top bit says that more follow: 300 becomes 0xAC, 0x02.
void PackedNumbers::Add(uint64_t value) {
  for (; value >= 0x80; value >>= 7) bytes_.push_back(static_cast<uint8_t>(value | 0x80));
  bytes_.push_back(static_cast<uint8_t>(value));
  ++count_;
}

// There is no check for the end, so callers must read at most count() numbers. A later Add
// invalidates the reader's iterator.
uint64_t PackedNumbers::Reader::Next() {
  uint64_t value = 0;
  for (int shift = 0;; shift += 7) {
    const uint8_t byte = *at_++;
    value |= static_cast<uint64_t>(byte & 0x7F) << shift;
    if (byte < 0x80) return value;
  }
}

void PackedRuns::Add(uint64_t value) {
  if (open_count_ > 0 && value == open_value_) {
    ++open_count_;
    return;
  }
  if (open_count_ > 0) {
    closed_.Add(open_count_);
    closed_.Add(open_value_);
  }
  open_count_ = 1;
  open_value_ = value;
}

size_t PackedRuns::CountRuns(uint64_t last) const {
  // Has to agree with ForEach, as a table states its length before its entries. After adding 5, 5,
  // 7, one run is closed and 7 is open: a last 7 gives 2 runs, a last 9 gives 3.
  return closed_.count() / 2 + (open_count_ > 0 && open_value_ != last ? 2 : 1);
}

void Mp4TrackIndex::Add(uint64_t offset, uint32_t size, int64_t decoded, int64_t shown, bool key, int64_t duration) {
  if (samples_ == 0) {
    first_decoded_ = decoded;
    first_shown_ = shown;
    last_shown_ = shown;
    first_size_ = size;
    second_ = 0;
  } else {
    // Both values belong to the previous sample, whose step is known only now.
    steps_.Add(static_cast<uint64_t>(decoded - last_decoded_));
    offsets_.Add(static_cast<uint64_t>(last_offset_));
  }
  ++samples_;
  first_shown_ = std::min(first_shown_, shown);
  last_shown_ = std::max(last_shown_, shown);
  last_decoded_ = decoded;
  last_duration_ = duration;
  last_offset_ = shown - decoded;
  any_offset_ = any_offset_ || last_offset_ != 0;

  if (key) {
    // The new sample is already counted, so numbers start at 1, as stss has them: keys at samples
    // 1 and 31 are kept as 1 and 30.
    key_steps_.Add(samples_ - last_key_);
    last_key_ = samples_;
  }

  sizes_.Add(size);
  sizes_differ_ = sizes_differ_ || size != first_size_;
  largest_sample_ = std::max(largest_sample_, size);

  // A sample above the byte limit gets a chunk to itself. The sum is made in 64 bits so that it
  // can't wrap.
  const bool joins = chunk_size_ > 0 && offset == next_offset_ && chunk_bytes_ + uint64_t{size} <= kChunkBytes &&
                     decoded - chunk_decoded_ < scale_;
  if (!joins) {
    if (chunk_size_ > 0) chunk_samples_.Add(chunk_size_);
    chunk_steps_.Add(offset - chunk_offset_);
    chunk_offset_ = offset;
    ++chunk_count_;
    chunk_bytes_ = 0;
    chunk_size_ = 0;
    chunk_decoded_ = decoded;
  }
  chunk_bytes_ += size;
  ++chunk_size_;
  next_offset_ = offset + size;

  total_bytes_ += size;
  const int64_t second = (decoded - first_decoded_) / scale_;
  if (second != second_) {
    second_ = second;
    second_bytes_ = 0;
  }
  second_bytes_ += size;
  peak_second_bytes_ = std::max(peak_second_bytes_, second_bytes_);
}

uint32_t Mp4TrackIndex::average_bit_rate() const {
  const int64_t ticks = std::max<int64_t>(length(), 1);
  return static_cast<uint32_t>(
      std::min<uint64_t>(total_bytes_ * 8 * scale_ / static_cast<uint64_t>(ticks), UINT32_MAX));
}

uint32_t Mp4TrackIndex::peak_bit_rate() const {
  return static_cast<uint32_t>(std::min<uint64_t>(peak_second_bytes_ * 8, UINT32_MAX));
}

namespace {

// A table of runs of samples, each with a count and a value, as stts and ctts hold them.
void WriteRuns(Mp4Boxes& boxes, std::string_view type, const PackedRuns& runs, uint64_t last) {
  boxes.BeginFull(type, 0);
  boxes.U32(static_cast<uint32_t>(runs.CountRuns(last)));
  runs.ForEach(last, [&](uint64_t count, uint64_t value) {
    boxes.U32(static_cast<uint32_t>(count));
    boxes.U32(static_cast<uint32_t>(value));
  });
  boxes.End();
}

}  // namespace

void Mp4TrackIndex::WriteTables(Mp4Boxes& boxes) const {
  WriteRuns(boxes, "stts", steps_, static_cast<uint64_t>(last_duration_));
  if (any_offset_) WriteRuns(boxes, "ctts", offsets_, static_cast<uint64_t>(last_offset_));

  // Without an stss box, players take every sample for a key, so it is left out only when that is
  // true.
  if (key_steps_.count() < samples_) {
    boxes.BeginFull("stss", 0);
    boxes.U32(static_cast<uint32_t>(key_steps_.count()));
    PackedNumbers::Reader steps(key_steps_);
    for (uint64_t i = 0, number = 0; i < key_steps_.count(); ++i)
      boxes.U32(static_cast<uint32_t>(number += steps.Next()));
    boxes.End();
  }

  boxes.BeginFull("stsc", 0);
  boxes.U32(static_cast<uint32_t>(chunk_samples_.CountRuns(chunk_size_)));
  uint64_t first_chunk = 1;
  // An entry stands only where the chunk length changes: chunks of 30, 30 and 12 samples give
  // chunk 1 with 30, then chunk 3 with 12.
  chunk_samples_.ForEach(chunk_size_, [&](uint64_t count, uint64_t samples) {
    boxes.U32(static_cast<uint32_t>(first_chunk));
    boxes.U32(static_cast<uint32_t>(samples));
    boxes.U32(1);  // the only sample description
    first_chunk += count;
  });
  boxes.End();

  boxes.BeginFull("stsz", 0);
  boxes.U32(sizes_differ_ ? 0 : first_size_);
  boxes.U32(samples_);
  if (sizes_differ_) {
    PackedNumbers::Reader sizes(sizes_);
    for (uint32_t i = 0; i < samples_; ++i) boxes.U32(static_cast<uint32_t>(sizes.Next()));
  }
  boxes.End();

  // The last chunk's offset chooses the width for all of them, which relies on offsets that rise.
  const bool wide = chunk_offset_ > UINT32_MAX;
  boxes.BeginFull(wide ? "co64" : "stco", 0);
  boxes.U32(chunk_count_);
  PackedNumbers::Reader steps(chunk_steps_);
  for (uint64_t i = 0, offset = 0; i < chunk_count_; ++i) boxes.Sized(wide, offset += steps.Next());
  boxes.End();
}

}  // namespace davoravevor
