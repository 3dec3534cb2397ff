#include "platform/mp4_video.h"

#include <algorithm>

#include "platform/annex_b.h"
#include "platform/ffmpeg.h"
#include "platform/sps.h"

namespace davoravevor {
namespace {

// What a sample entry has room for. Further sets travel in the samples.
constexpr size_t kMaxTrackSets = 16;
constexpr size_t kMaxSetBytes = UINT16_MAX;

// libavformat turns each of these start codes into the unit's length.
void AppendUnit(std::vector<uint8_t>* stream, Bytes unit) {
  stream->insert(stream->end(), {0, 0, 0, 1});
  stream->insert(stream->end(), unit.begin(), unit.end());
}

// FFmpeg may read a little past the end of what it is given.
Bytes Padded(std::vector<uint8_t>* stream) {
  const size_t size = stream->size();
  stream->resize(size + AV_INPUT_BUFFER_PADDING_SIZE);
  return Bytes(*stream).first(size);
}

enum class UnitKind { kOther, kSlice, kVps, kSps, kPps };

UnitKind KindOf(Mp4Codec codec, Bytes unit) {
  using enum UnitKind;
  if (codec == Mp4Codec::kH265) {
    const int type = unit[0] >> 1 & 0x3F;
    return type < 32 ? kSlice : type == 32 ? kVps : type == 33 ? kSps : type == 34 ? kPps : kOther;
  }
  const int type = unit[0] & 0x1F;
  return type >= 1 && type <= 5 ? kSlice : type == 7 ? kSps : type == 8 ? kPps : kOther;
}

bool IsParameterSet(UnitKind kind) {
  return kind != UnitKind::kOther && kind != UnitKind::kSlice;
}

}  // namespace

std::optional<Mp4VideoFormat> Mp4Video::ReadFormat(Bytes key_frame) {
  track_sets_.clear();
  buffer_.clear();
  const bool h265 = codec_ == Mp4Codec::kH265;
  std::optional<Size> size;
  bool has_vps = false, has_pps = false;
  for (AnnexBReader reader(key_frame); const auto unit = reader.Next();) {
    const UnitKind kind = KindOf(codec_, *unit);
    if (kind == UnitKind::kSlice || track_sets_.size() == kMaxTrackSets) break;
    if (!IsParameterSet(kind) || unit->size() > kMaxSetBytes || IsTrackSet(*unit)) continue;
    if (kind == UnitKind::kSps && !size) size = h265 ? ParseH265CroppedSize(*unit) : ParseH264Sps(*unit);
    has_vps |= kind == UnitKind::kVps;
    has_pps |= kind == UnitKind::kPps;
    track_sets_.emplace_back(unit->begin(), unit->end());
    AppendUnit(&buffer_, *unit);
  }
  if (!size || std::max(size->width, size->height) > UINT16_MAX || !has_pps || (h265 && !has_vps)) return std::nullopt;
  return Mp4VideoFormat{codec_, size->width, size->height, buffer_};
}

Bytes Mp4Video::MakeSample(Bytes frame) {
  buffer_.clear();
  for (AnnexBReader reader(frame); const auto unit = reader.Next();) {
    if (!sets_changed_ && IsParameterSet(KindOf(codec_, *unit))) {
      if (IsTrackSet(*unit)) continue;
      sets_changed_ = true;
    }
    AppendUnit(&buffer_, *unit);
  }
  return Padded(&buffer_);
}

bool Mp4Video::IsTrackSet(Bytes unit) const {
  return std::ranges::any_of(track_sets_, [&](const auto& set) { return std::ranges::equal(set, unit); });
}

}  // namespace davoravevor
