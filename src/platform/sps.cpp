#include "platform/sps.h"

#include <algorithm>
#include <limits>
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

uint32_t ReadChromaFormat(CBitReader& bits) {
  const uint32_t format = bits.ReadUe(kChroma444);
  if (format == kChroma444) bits.Skip(1);  // separate_colour_plane_flag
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

void SkipH264OrderCount(CBitReader& bits) {
  const uint32_t type = bits.ReadUe();
  if (type == 0) bits.SkipNumbers(1);  // log2_max_pic_order_cnt_lsb_minus4
  if (type == 1) {
    bits.Skip(1);                        // delta_pic_order_always_zero_flag
    bits.SkipNumbers(2);                 // the offsets for non-reference pictures and for bottom fields
    bits.SkipNumbers(bits.ReadUe(255));  // offset_for_ref_frame
  }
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

std::optional<PictureFormat> ReadH265Format(Bytes unit, bool cropped) {
  constexpr size_t kShortestSps = 20;
  if (unit.size() < kShortestSps) return std::nullopt;

  CBitReader bits(unit);
  bits.Skip(16 + 4);  // the unit's header and sps_video_parameter_set_id
  const uint32_t sub_layers = bits.ReadBits(3);
  if (sub_layers > 6) return std::nullopt;
  bits.Skip(1);  // sps_temporal_id_nesting_flag
  SkipProfileTierLevel(bits, sub_layers);
  bits.ReadUe(15);  // sps_seq_parameter_set_id
  const uint32_t chroma = ReadChromaFormat(bits);

  int64_t width = bits.ReadUe(), height = bits.ReadUe();
  const Cropping window = ReadCropping(bits, chroma, 1);
  if (cropped) {
    width -= window.width;
    height -= window.height;
  }
  const PictureFormat format = {{}, chroma, bits.ReadUe(), bits.ReadUe()};
  return format.luma_depth_minus8 == format.chroma_depth_minus8 ? WithSize(format, bits, width, height) : std::nullopt;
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

  CBitReader bits(unit);
  bits.Skip(3);
  if (bits.ReadBits(5) != kSpsType) return std::nullopt;
  const uint32_t profile = bits.ReadBits(8);
  bits.Skip(16);        // the constraint flags and the level
  bits.SkipNumbers(1);  // seq_parameter_set_id
  const PictureFormat format = ReadH264ProfileFields(bits, profile);
  bits.SkipNumbers(1);  // log2_max_frame_num_minus4
  SkipH264OrderCount(bits);
  bits.SkipNumbers(1);  // max_num_ref_frames
  bits.Skip(1);         // gaps_in_frame_num_value_allowed_flag

  int64_t width = bits.ReadUe() * kMacroblock + kMacroblock;
  int64_t height = bits.ReadUe() * kMacroblock + kMacroblock;
  const int64_t fields = bits.ReadBit() ? 1 : 2;
  height *= fields;
  if (fields == 2) bits.Skip(1);  // mb_adaptive_frame_field_flag
  bits.Skip(1);                   // direct_8x8_inference_flag

  const Cropping cropping = ReadCropping(bits, format.chroma_format, fields);
  return WithSize(format, bits, width - cropping.width, height - cropping.height);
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

}  // namespace davoravevor
