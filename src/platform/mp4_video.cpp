/*
 * Turns Annex B frames into MP4 samples with a length before each unit, and tells each picture's
 * place in display order. ReadFormat goes first: it collects the parameter sets, builds the
 * decoder configuration from them and prepares the order counting. MakeSample then takes the
 * frames one by one, leaving out sets that the track already has. The group, the last count and
 * the decision to keep sets carry over from frame to frame.
 */
#include "platform/mp4_video.h"

#include <algorithm>
#include <climits>

#include "platform/annex_b.h"
#include "platform/ffmpeg.h"
#include "platform/sps.h"

namespace davoravevor {
namespace {

// What a sample entry has room for. Further sets travel in the samples.
constexpr size_t kMaxTrackSets = 16;
constexpr size_t kMaxSetBytes = UINT16_MAX;

using Buffer = std::vector<uint8_t>;

constexpr size_t kSampleLengthBytes = 4;
constexpr size_t kSetLengthBytes = 2;

template <typename... Values>
void Append(Buffer* out, Values... bytes) {
  (out->push_back(static_cast<uint8_t>(bytes)), ...);
}

// The length is big-endian: 0x1234 in four bytes is 00 00 12 34.
void AppendUnit(Buffer* out, Bytes unit, size_t length_bytes) {
  while (length_bytes-- > 0) Append(out, unit.size() >> 8 * length_bytes);
  out->insert(out->end(), unit.begin(), unit.end());
}

// FFmpeg may read a little past the end of what it is given.
Bytes Padded(Buffer* stream) {
  // The size is taken before the padding is added, so the view leaves the padding out. It points
  // into the buffer, and any later growth would break it.
  const size_t size = stream->size();
  stream->resize(size + AV_INPUT_BUFFER_PADDING_SIZE);
  return Bytes(*stream).first(size);
}

enum class UnitKind { kOther, kSlice, kRefresh, kVps, kSps, kPps };

// A refresh is a slice after which no picture is shown before it: H.264's IDR, and H.265's IDR and BLA.
UnitKind KindOf(Mp4Codec codec, Bytes unit) {
  using enum UnitKind;
  if (codec == Mp4Codec::kH265) {
    // The type is in bits 1 to 6: 0x26 gives 19, an IDR. Type 21, the CRA, stays a plain slice,
    // because pictures that follow it may be shown before it.
    const int type = unit[0] >> 1 & 0x3F;
    if (type >= 16 && type <= 20) return kRefresh;
    return type < 32 ? kSlice : type == 32 ? kVps : type == 33 ? kSps : type == 34 ? kPps : kOther;
  }
  const int type = unit[0] & 0x1F;
  return type == 5 ? kRefresh : type >= 1 && type <= 4 ? kSlice : type == 7 ? kSps : type == 8 ? kPps : kOther;
}

bool IsSlice(UnitKind kind) {
  return kind == UnitKind::kSlice || kind == UnitKind::kRefresh;
}

// A kind added to the enum counts as a parameter set unless it is excluded here.
bool IsParameterSet(UnitKind kind) {
  return kind != UnitKind::kOther && !IsSlice(kind);
}

struct ParameterSets {
  std::vector<Bytes> vps, sps, pps;
};

void AppendSets(Buffer* out, const std::vector<Bytes>& sets) {
  for (const Bytes set : sets) AppendUnit(out, set, kSetLengthBytes);
}

// The two decoder configuration records of ISO/IEC 14496-15. Their reserved bits are ones.
void AppendAvcRecord(Buffer* out, const ParameterSets& sets, const PictureFormat& format) {
  const Bytes sps = sets.sps[0];
  const uint8_t profile = sps[1];
  // The count of SPS has five bits, which is enough because ReadFormat collects at most
  // kMaxTrackSets sets in all.
  Append(out, 1, profile, sps[2], sps[3], 0xFC | (kSampleLengthBytes - 1), 0xE0 | sets.sps.size());
  AppendSets(out, sets.sps);
  Append(out, sets.pps.size());
  AppendSets(out, sets.pps);
  if (profile == 66 || profile == 77 || profile == 88) return;  // Baseline, Main and Extended
  Append(out, 0xFC | format.chroma_format, 0xF8 | format.luma_depth_minus8, 0xF8 | format.chroma_depth_minus8, 0);
}

void AppendHevcRecord(Buffer* out, const ParameterSets& sets, const PictureFormat& format) {
  // Behind the unit's header stand a byte about temporal layers, and 12 of profile, tier and level.
  Buffer sps(sets.sps[0].begin(), sets.sps[0].end());
  // The fields below are read at fixed places, and an emulation byte among them would shift the
  // rest. The sets themselves are stored with theirs.
  RemoveEmulationBytes(sps);
  const int layers = (sps[2] >> 1 & 7) + 1, nested = sps[2] & 1;

  Append(out, 1);
  out->insert(out->end(), sps.begin() + 3, sps.begin() + 15);
  Append(out, 0xF0, 0, 0xFC);  // nothing is promised about decoding in parallel
  Append(out, 0xFC | format.chroma_format, 0xF8 | format.luma_depth_minus8, 0xF8 | format.chroma_depth_minus8);
  Append(out, 0, 0, layers << 3 | nested << 2 | (kSampleLengthBytes - 1), 3);  // no frame rate; three arrays
  for (const auto* array : {&sets.vps, &sets.sps, &sets.pps}) {
    // For a VPS, whose first byte is 0x40, this gives 0xA0: the top bit and type 32. ReadFormat
    // makes sure that no array is empty.
    Append(out, 0x80 | array->front()[0] >> 1, 0, array->size());
    AppendSets(out, *array);
  }
}

}  // namespace

std::optional<Mp4VideoFormat> Mp4Video::ReadFormat(Bytes key_frame) {
  track_sets_.clear();
  ParameterSets sets;
  for (AnnexBReader reader(key_frame); const auto unit = reader.Next();) {
    const UnitKind kind = KindOf(codec_, *unit);
    if (IsSlice(kind) || track_sets_.size() == kMaxTrackSets) break;
    // A set too long for its two length bytes isn't remembered, so MakeSample later finds it
    // unknown and leaves it in the sample.
    if (!IsParameterSet(kind) || unit->size() > kMaxSetBytes || IsTrackSet(*unit)) continue;
    (kind == UnitKind::kVps ? sets.vps : kind == UnitKind::kSps ? sets.sps : sets.pps).push_back(*unit);
    track_sets_.emplace_back(unit->begin(), unit->end());
  }

  const bool h265 = codec_ == Mp4Codec::kH265;
  if (sets.sps.empty() || sets.pps.empty() || (h265 && sets.vps.empty())) return std::nullopt;
  const auto format = (h265 ? ParseH265Format : ParseH264Format)(sets.sps[0]);
  // A sample entry holds width and height in 16 bits each.
  if (!format || std::max(format->size.width, format->size.height) > UINT16_MAX) return std::nullopt;
  buffer_.clear();
  (h265 ? AppendHevcRecord : AppendAvcRecord)(&buffer_, sets, *format);
  reorder_depth_ = format->reorder_depth;
  if (h265) {
    for (const Bytes set : sets.sps) h265_count_.TakeSps(set);
    for (const Bytes set : sets.pps) h265_count_.TakePps(set);
    return Mp4VideoFormat{codec_, format->size.width, format->size.height, buffer_};
  }

  parser_ = MakeParser(AV_CODEC_ID_H264);
  parser_context_ = MakeCodecContext(nullptr);
  if (parser_ && parser_context_) {
    // Each call passes one whole access unit, so the parser needn't wait for the next to find
    // where it ends.
    parser_->flags |= PARSER_FLAG_COMPLETE_FRAMES;
    // The context takes ownership and frees this with libavcodec's own allocator. From the record
    // the parser learns the sets, and that units come behind lengths and not start codes.
    auto* extradata = static_cast<uint8_t*>(av_mallocz(buffer_.size() + AV_INPUT_BUFFER_PADDING_SIZE));
    if (extradata) std::ranges::copy(buffer_, extradata);
    parser_context_->extradata = extradata;
    parser_context_->extradata_size = extradata ? static_cast<int>(buffer_.size()) : 0;
  }
  return Mp4VideoFormat{codec_, format->size.width, format->size.height, buffer_};
}

Mp4Picture Mp4Video::MakeSample(Bytes frame, Buffer& out) {
  out.clear();
  bool refresh = false;
  std::optional<int> count;
  for (AnnexBReader reader(frame); const auto unit = reader.Next();) {
    const UnitKind kind = KindOf(codec_, *unit);
    refresh = refresh || kind == UnitKind::kRefresh;
    if (codec_ == Mp4Codec::kH265) {
      if (kind == UnitKind::kSps) h265_count_.TakeSps(*unit);
      if (kind == UnitKind::kPps) h265_count_.TakePps(*unit);
      // The slices of a picture share its count, so the first is enough. The sets are taken above
      // even when the sample leaves them out.
      if (IsSlice(kind) && !count) count = h265_count_.Count(*unit);
    }
    // With A as the track's set, frames that bring A, A, B, A keep only B and the last A. That A
    // must stay, or the decoder would go on with B.
    if (!sets_changed_ && IsParameterSet(kind)) {
      if (IsTrackSet(*unit)) continue;
      sets_changed_ = true;
    }
    AppendUnit(&out, *unit, kSampleLengthBytes);
  }
  const Bytes sample = Padded(&out);
  // Rises by one per frame at most, however many slices it has. A refresh with count 0 after group
  // 3 becomes {4, 0}, which sorts behind {3, 58}.
  group_ += refresh;
  if (!sample.empty()) last_count_ = codec_ == Mp4Codec::kH265 ? count.value_or(last_count_) : H264CountOf(sample);
  return {sample, {group_, last_count_}};
}

// libavcodec's parser keeps the last count when it finds none. Without it, pictures are shown in decoding order.
int Mp4Video::H264CountOf(Bytes sample) {
  if (!parser_ || !parser_context_ || sample.size() > INT_MAX) return last_count_;
  uint8_t* parsed = nullptr;
  int parsed_size = 0;
  // Only the order count that this leaves in the parser is used, not the parsed output.
  av_parser_parse2(parser_.get(), parser_context_.get(), &parsed, &parsed_size, sample.data(),
                   static_cast<int>(sample.size()), AV_NOPTS_VALUE, AV_NOPTS_VALUE, 0);
  return parser_->output_picture_number;
}

bool Mp4Video::IsTrackSet(Bytes unit) const {
  return std::ranges::any_of(track_sets_, [&](const auto& set) { return std::ranges::equal(set, unit); });
}

}  // namespace davoravevor
