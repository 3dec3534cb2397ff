#include "platform/sps.h"

#include <algorithm>
#include <climits>
#include <limits>
#include <utility>
#include <vector>

namespace davoravevor {
namespace {

constexpr int64_t kLargestSide = 1 << 16;  // far beyond every level of both standards

enum ChromaFormat : uint32_t { kMonochrome, kChroma420, kChroma422, kChroma444 };

// Reads an unescaped copy of a NAL unit, most significant bit first. Past the end it gives zeros and is no longer ok.
class CBitReader {
 public:
  explicit CBitReader(Bytes unit) : bytes_(unit.begin(), unit.end()) {
    bytes_.resize(RemoveEmulationBytes(bytes_).size());
  }

  bool ok() const { return position_ <= bytes_.size() * 8; }
  void Fail() { position_ = bytes_.size() * 8 + 1; }
  void Skip(size_t bits) { position_ += bits; }

  bool ReadBit() {
    const size_t bit = position_++;
    return ok() && (bytes_[bit / 8] >> (7 - bit % 8) & 1);
  }

  uint32_t ReadBits(int count) {
    uint32_t value = 0;
    while (count-- > 0) value = value << 1 | ReadBit();
    return value;
  }

  // An unsigned Exp-Golomb number. One above `limit` is a failure and gives 0.
  uint32_t ReadUe(uint32_t limit = std::numeric_limits<uint32_t>::max()) {
    int zeros = 0;
    while (zeros < 32 && !ReadBit()) ++zeros;
    const uint64_t value = (uint64_t{1} << zeros) - 1 + ReadBits(zeros);
    if (zeros < 32 && value <= limit) return static_cast<uint32_t>(value);
    Fail();
    return 0;
  }

  int64_t ReadSe() {
    const int64_t code = ReadUe();
    return code % 2 ? (code + 1) / 2 : -(code / 2);
  }

  // Signed and unsigned numbers are equally long.
  void SkipNumbers(uint32_t count) {
    while (count-- > 0) ReadUe();
  }

 private:
  std::vector<uint8_t> bytes_;
  size_t position_ = 0;
};

std::optional<PictureFormat> WithSize(PictureFormat format, const CBitReader& bits, int64_t width, int64_t height) {
  if (!bits.ok() || std::min(width, height) < 1 || std::max(width, height) > kLargestSide) {
    return std::nullopt;
  }
  format.size = {static_cast<int>(width), static_cast<int>(height)};
  return format;
}

std::optional<Size> SizeOf(const std::optional<PictureFormat>& format) {
  return format ? std::optional(format->size) : std::nullopt;
}

// Gives chroma_format_idc, and in `separate_planes`, where asked, whether 4:4:4 is coded as three pictures.
uint32_t ReadChromaFormat(CBitReader& bits, bool* separate_planes = nullptr) {
  const uint32_t format = bits.ReadUe(kChroma444);
  const bool separate = format == kChroma444 && bits.ReadBit();  // separate_colour_plane_flag
  if (separate_planes) *separate_planes = separate;
  return format;
}

struct Cropping {
  int64_t width = 0;
  int64_t height = 0;
};

// The luma samples that H.264's frame cropping, or H.265's conformance window, takes off.
Cropping ReadCropping(CBitReader& bits, uint32_t chroma, int64_t fields) {
  if (!bits.ReadBit()) return {};
  const int64_t left = bits.ReadUe(), right = bits.ReadUe(), top = bits.ReadUe(), bottom = bits.ReadUe();
  return {(left + right) * (chroma == kChroma420 || chroma == kChroma422 ? 2 : 1),
          (top + bottom) * fields * (chroma == kChroma420 ? 2 : 1)};
}

void H264SkipScalingList(CBitReader& bits, int size) {
  uint8_t scale = 8;
  for (int i = 0; i < size && scale != 0; ++i) scale = static_cast<uint8_t>(scale + bits.ReadSe());
}

// The fields that only the High profiles have (H.264, 7.3.2.1.1).
PictureFormat ReadH264ProfileFields(CBitReader& bits, uint32_t profile) {
  constexpr uint32_t kHighProfiles[] = {44, 100, 110, 122, 144, 244};
  if (!std::ranges::binary_search(kHighProfiles, profile)) return {};

  const uint32_t chroma = ReadChromaFormat(bits);
  const PictureFormat format = {{}, chroma, bits.ReadUe(), bits.ReadUe()};
  bits.Skip(1);  // qpprime_y_zero_transform_bypass_flag
  if (bits.ReadBit()) {
    const int lists = chroma == kChroma444 && profile != 144 ? 12 : 8;
    for (int list = 0; list < lists; ++list) {
      if (bits.ReadBit()) H264SkipScalingList(bits, list < 6 ? 16 : 64);
    }
  }
  return format;
}

// Gives pic_order_cnt_type.
uint32_t SkipH264OrderCount(CBitReader& bits) {
  const uint32_t type = bits.ReadUe();
  if (type == 0) bits.SkipNumbers(1);  // log2_max_pic_order_cnt_lsb_minus4
  if (type == 1) {
    bits.Skip(1);                        // delta_pic_order_always_zero_flag
    bits.SkipNumbers(2);                 // the offsets for non-reference pictures and for bottom fields
    bits.SkipNumbers(bits.ReadUe(255));  // offset_for_ref_frame
  }
  return type;
}

// H.264, E.1.2.
void SkipH264Hrd(CBitReader& bits) {
  const uint32_t cpb_count = bits.ReadUe(31) + 1;
  bits.Skip(8);  // bit_rate_scale, cpb_size_scale
  for (uint32_t i = 0; i < cpb_count && bits.ok(); ++i) {
    bits.SkipNumbers(2);  // bit_rate_value_minus1, cpb_size_value_minus1
    bits.Skip(1);         // cbr_flag
  }
  bits.Skip(20);  // four lengths of delays and offsets
}

// The pictures that a decoder of this level holds at most (H.264, A.3.1 and table A-1).
uint32_t H264MaxDpbFrames(uint32_t level, bool constraint_set3, int64_t macroblocks) {
  constexpr std::pair<uint32_t, int64_t> kMaxDpbMbs[] = {
      {9, 396},     {10, 396},    {11, 900},    {12, 2376},   {13, 2376},   {20, 2376},  {21, 4752},
      {22, 8100},   {30, 8100},   {31, 18000},  {32, 20480},  {40, 32768},  {41, 32768}, {42, 34816},
      {50, 110400}, {51, 184320}, {52, 184320}, {60, 696320}, {61, 696320}, {62, 696320}};
  if (level == 11 && constraint_set3) level = 10;  // level 1b
  const auto* entry = std::ranges::find(kMaxDpbMbs, level, &std::pair<uint32_t, int64_t>::first);
  if (entry == std::end(kMaxDpbMbs) || macroblocks <= 0) return kMaxReorderDepth;
  return static_cast<uint32_t>(std::min<int64_t>(entry->second / macroblocks, kMaxReorderDepth));
}

// max_num_reorder_frames from the VUI (H.264, E.1.1), or else what a decoder must be ready for.
uint32_t ReadH264ReorderDepth(CBitReader& bits, uint32_t bound) {
  constexpr uint32_t kExtendedSar = 255;
  if (!bits.ReadBit()) return bound;  // vui_parameters_present_flag
  if (bits.ReadBit() && bits.ReadBits(8) == kExtendedSar) bits.Skip(32);
  if (bits.ReadBit()) bits.Skip(1);  // overscan_appropriate_flag
  if (bits.ReadBit()) {
    bits.Skip(4);                       // video_format, video_full_range_flag
    if (bits.ReadBit()) bits.Skip(24);  // the colour description
  }
  if (bits.ReadBit()) bits.SkipNumbers(2);  // chroma sample locations
  if (bits.ReadBit()) bits.Skip(65);        // timing
  const bool nal_hrd = bits.ReadBit();
  if (nal_hrd) SkipH264Hrd(bits);
  const bool vcl_hrd = bits.ReadBit();
  if (vcl_hrd) SkipH264Hrd(bits);
  if (nal_hrd || vcl_hrd) bits.Skip(1);  // low_delay_hrd_flag
  bits.Skip(1);                          // pic_struct_present_flag
  if (!bits.ReadBit()) return bound;     // bitstream_restriction_flag
  bits.Skip(1);                          // motion_vectors_over_pic_boundaries_flag
  bits.SkipNumbers(4);                   // limits of bytes, bits and motion vectors
  const uint32_t depth = bits.ReadUe(kMaxReorderDepth);
  return bits.ok() ? depth : bound;
}

// H.265, 7.3.3.
void SkipProfileTierLevel(CBitReader& bits, uint32_t sub_layers) {
  constexpr size_t kProfileBits = 88, kLevelBits = 8;
  bits.Skip(kProfileBits + kLevelBits);
  size_t present = 0;
  for (uint32_t layer = 0; layer < sub_layers; ++layer) {
    if (bits.ReadBit()) present += kProfileBits;
    if (bits.ReadBit()) present += kLevelBits;
  }
  if (sub_layers > 0) bits.Skip(2 * (8 - sub_layers));
  bits.Skip(present);
}

// What H.265 slice headers need of a sequence parameter set, besides the format.
struct H265Sps {
  PictureFormat format;
  uint32_t id = 0;
  bool separate_planes = false;
  uint32_t order_count_bits = 0;
};

std::optional<H265Sps> ReadH265Sps(Bytes unit, bool cropped) {
  constexpr size_t kShortestSps = 20;
  if (unit.size() < kShortestSps) return std::nullopt;

  CBitReader bits(unit);
  bits.Skip(16 + 4);  // the unit's header and sps_video_parameter_set_id
  const uint32_t sub_layers = bits.ReadBits(3);
  if (sub_layers > 6) return std::nullopt;
  bits.Skip(1);  // sps_temporal_id_nesting_flag
  SkipProfileTierLevel(bits, sub_layers);
  H265Sps sps;
  sps.id = bits.ReadUe(15);
  const uint32_t chroma = ReadChromaFormat(bits, &sps.separate_planes);

  int64_t width = bits.ReadUe(), height = bits.ReadUe();
  const Cropping window = ReadCropping(bits, chroma, 1);
  if (cropped) {
    width -= window.width;
    height -= window.height;
  }
  const PictureFormat format = {{}, chroma, bits.ReadUe(), bits.ReadUe()};
  if (format.luma_depth_minus8 != format.chroma_depth_minus8) return std::nullopt;
  const auto sized = WithSize(format, bits, width, height);
  if (!sized) return std::nullopt;
  sps.format = *sized;

  sps.order_count_bits = bits.ReadUe(12) + 4;
  // sps_max_num_reorder_pics of the highest temporal layer.
  const uint32_t listed = bits.ReadBit() ? sub_layers + 1 : 1;
  for (uint32_t layer = 0; layer < listed; ++layer) {
    bits.SkipNumbers(1);  // sps_max_dec_pic_buffering_minus1
    sps.format.reorder_depth = bits.ReadUe(kMaxReorderDepth);
    bits.SkipNumbers(1);  // sps_max_latency_increase_plus1
  }
  if (!bits.ok()) {
    sps.format.reorder_depth = kMaxReorderDepth;
    sps.order_count_bits = 0;
  }
  return sps;
}

std::optional<PictureFormat> ReadH265Format(Bytes unit, bool cropped) {
  const auto sps = ReadH265Sps(unit, cropped);
  return sps ? std::optional(sps->format) : std::nullopt;
}

}  // namespace

MutableBytes RemoveEmulationBytes(MutableBytes unit) {
  size_t kept = 0, zeros = 0;
  for (const uint8_t byte : unit) {
    if (zeros < 2 || byte != 3) unit[kept++] = byte;
    zeros = byte == 0 ? zeros + 1 : 0;
  }
  return unit.first(kept);
}

std::optional<PictureFormat> ParseH264Format(Bytes unit) {
  constexpr uint32_t kSpsType = 7;
  constexpr int64_t kMacroblock = 16;
  constexpr uint32_t kBaseline = 66;
  constexpr uint32_t kIntraProfiles[] = {44, 86, 100, 110, 122, 244};  // with constraint_set3_flag

  CBitReader bits(unit);
  bits.Skip(3);
  if (bits.ReadBits(5) != kSpsType) return std::nullopt;
  const uint32_t profile = bits.ReadBits(8);
  const uint32_t constraints = bits.ReadBits(8);
  const uint32_t level = bits.ReadBits(8);
  bits.SkipNumbers(1);  // seq_parameter_set_id
  PictureFormat format = ReadH264ProfileFields(bits, profile);
  bits.SkipNumbers(1);  // log2_max_frame_num_minus4
  const uint32_t order_count_type = SkipH264OrderCount(bits);
  bits.SkipNumbers(1);  // max_num_ref_frames
  bits.Skip(1);         // gaps_in_frame_num_value_allowed_flag

  int64_t width = bits.ReadUe() * kMacroblock + kMacroblock;
  int64_t height = bits.ReadUe() * kMacroblock + kMacroblock;
  const int64_t fields = bits.ReadBit() ? 1 : 2;
  height *= fields;
  if (fields == 2) bits.Skip(1);  // mb_adaptive_frame_field_flag
  bits.Skip(1);                   // direct_8x8_inference_flag

  const Cropping cropping = ReadCropping(bits, format.chroma_format, fields);
  const auto sized = WithSize(format, bits, width - cropping.width, height - cropping.height);
  if (!sized) return std::nullopt;

  // Pictures are shown in decoding order with the third type of order count, and in the profiles without B slices.
  const bool set3 = (constraints & 0x10) != 0;
  const bool in_order = order_count_type == 2 || profile == kBaseline ||
                        (set3 && std::ranges::find(kIntraProfiles, profile) != std::end(kIntraProfiles));
  format = *sized;
  format.reorder_depth =
      in_order
          ? 0
          : ReadH264ReorderDepth(bits, H264MaxDpbFrames(level, set3, width * height / (kMacroblock * kMacroblock)));
  return format;
}

std::optional<PictureFormat> ParseH265Format(Bytes unit) {
  return ReadH265Format(unit, true);
}

std::optional<Size> ParseH264Sps(Bytes unit) {
  return SizeOf(ParseH264Format(unit));
}

std::optional<Size> ParseH265Sps(Bytes unit) {
  return SizeOf(ReadH265Format(unit, false));
}

void CH265OrderCount::TakeSps(Bytes unit) {
  const auto sps = ReadH265Sps(unit, true);
  if (sps && sps->order_count_bits > 0) sps_[sps->id] = {true, sps->separate_planes, sps->order_count_bits};
}

void CH265OrderCount::TakePps(Bytes unit) {
  CBitReader bits(unit);
  bits.Skip(16);  // the unit's header
  const uint32_t id = bits.ReadUe(pps_.size() - 1);
  Pps pps = {true, bits.ReadUe(sps_.size() - 1)};
  bits.Skip(1);  // dependent_slice_segments_enabled_flag
  pps.output_flag = bits.ReadBit();
  pps.extra_bits = bits.ReadBits(3);
  if (bits.ok()) pps_[id] = pps;
}

std::optional<int> CH265OrderCount::Count(Bytes unit) {
  enum : uint32_t {
    kRadlN = 6,
    kRaslR = 9,
    kLastSublayerNonReference = 14,
    kBlaWLp = 16,
    kIdrWRadl = 19,
    kIdrNLp = 20,
    kCraNut = 21,
    kLastIrap = 23
  };
  // The count stands within the first few bytes, and a slice may be large.
  constexpr size_t kHeaderBytes = 32;
  CBitReader bits(unit.first(std::min(unit.size(), kHeaderBytes)));
  bits.Skip(1);
  const uint32_t type = bits.ReadBits(6);
  bits.Skip(6);  // nuh_layer_id
  const uint32_t temporal_id = bits.ReadBits(3) - 1;
  if (!bits.ReadBit()) return std::nullopt;  // first_slice_segment_in_pic_flag
  const bool irap = type >= kBlaWLp && type <= kLastIrap;
  if (irap) bits.Skip(1);  // no_output_of_prior_pics_flag
  const Pps& pps = pps_[bits.ReadUe(pps_.size() - 1)];
  const Sps& sps = sps_[pps.sps];
  if (!bits.ok() || !pps.known || !sps.known) return std::nullopt;
  bits.Skip(pps.extra_bits);  // slice_reserved_flag
  bits.ReadUe(2);             // slice_type
  if (pps.output_flag) bits.Skip(1);
  if (sps.separate_planes) bits.Skip(2);  // colour_plane_id

  // H.265, 8.3.1. An IDR, a BLA and a first CRA start the count anew.
  const bool idr = type == kIdrWRadl || type == kIdrNLp;
  const int64_t lsb = idr ? 0 : bits.ReadBits(static_cast<int>(sps.order_count_bits));
  if (!bits.ok()) return std::nullopt;
  const int64_t max_lsb = int64_t{1} << sps.order_count_bits;
  int64_t msb = 0;
  if (!irap || (type == kCraNut && started_)) {
    const int64_t previous_lsb = previous_ & (max_lsb - 1), previous_msb = previous_ - previous_lsb;
    msb = lsb < previous_lsb && previous_lsb - lsb >= max_lsb / 2  ? previous_msb + max_lsb
          : lsb > previous_lsb && lsb - previous_lsb > max_lsb / 2 ? previous_msb - max_lsb
                                                                   : previous_msb;
  }
  const int64_t count = std::clamp<int64_t>(msb + lsb, INT_MIN / 2, INT_MAX / 2);
  started_ = true;
  const bool sub_layer_non_reference = type <= kLastSublayerNonReference && type % 2 == 0;
  if (temporal_id == 0 && !(type >= kRadlN && type <= kRaslR) && !sub_layer_non_reference) previous_ = count;
  return static_cast<int>(count);
}

}  // namespace davoravevor
