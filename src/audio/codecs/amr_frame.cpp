/*
 * Converts AMR frames between three packed formats and AmrFrame, whose bits are kept with the
 * highest first whatever the format. A layout says where the parts of a frame stand, and BitOrder
 * reads and writes them in the order of the format. The frame type decides the length, so it is
 * read first. The homing tests compare the unpacked bits with tables, one row for each speech
 * mode.
 */
#include "audio/codecs/amr_frame.h"

namespace davoravevor {
namespace {

// The last entry is for SID. A frame without data has none, so its type must be ruled out before
// indexing.
constexpr size_t kBitCounts[] = {95, 103, 118, 134, 148, 159, 204, 244, 35};  // by frame type

// For each mode, what a fresh encoder makes of the encoder homing frame.
constexpr AmrBits kHomingFrames[] = {
    {0xF8, 0x9D, 0x67, 0xF1, 0x16, 0x09, 0x35, 0xBD, 0xE1, 0x99, 0x68, 0x40},
    {0x1F, 0xB9, 0x67, 0xF7, 0xF1, 0xFD, 0xF5, 0x47, 0xBF, 0x2E, 0x61, 0xC0, 0x60},
    {0xE9, 0x59, 0xF3, 0x5F, 0xDF, 0xE5, 0xE9, 0x66, 0x7F, 0xFB, 0xC0, 0x88, 0x81, 0x80, 0x88},
    {0xF0, 0xB9, 0xE6, 0xBF, 0x68, 0x00, 0x72, 0x09, 0xC3, 0xD3, 0xCB, 0xC8, 0x08, 0x48, 0xA1, 0x55, 0x8C},
    {0xF8, 0x71, 0xCF, 0x48, 0x80, 0x1E, 0xC4, 0x27, 0xF0, 0xFC, 0x3F, 0x73, 0x18, 0x89, 0x86, 0x22, 0x06, 0x22, 0x00},
    {0x42, 0xB3, 0x32, 0x08, 0x18, 0x13, 0xD7, 0xE9, 0x16, 0xE7,
     0xAA, 0x5E, 0x80, 0xD7, 0xFD, 0xE8, 0x12, 0xB8, 0xC0, 0x80},
    {0x1F, 0xC7, 0x22, 0xC7, 0x88, 0x03, 0x28, 0xA9, 0xC2, 0x80, 0x03, 0x0B, 0xC9,
     0x75, 0x5C, 0x3E, 0xF5, 0x19, 0xF8, 0x00, 0x00, 0x29, 0x53, 0x23, 0xE0, 0x00},
    {0x08, 0x55, 0x6D, 0x94, 0x4C, 0x71, 0xA1, 0xA0, 0x81, 0xE7, 0xEA, 0xD2, 0x04, 0x24, 0x44, 0x80,
     0x00, 0x0E, 0xCD, 0x82, 0xB8, 0x11, 0x18, 0x00, 0x00, 0x97, 0xC4, 0x79, 0x4E, 0x77, 0x40},
};

// For each mode, the bits that bear on the first 40 samples.
constexpr AmrBits kFirstSubframeBits[] = {
    {0xFF, 0xFF, 0xFC, 0x0F, 0x0F, 0x0F, 0xFE, 0x00, 0x1E, 0x00, 0x11, 0x10},
    {0xFF, 0xFF, 0xF8, 0xE0, 0x08, 0x8C, 0x4F, 0x18, 0xD8, 0x81, 0x14, 0x11, 0x10},
    {0xFF, 0xFF, 0xD5, 0x44, 0x44, 0x15, 0x11, 0x1F, 0xE8, 0x58, 0x22, 0x22, 0x22, 0x22, 0x20},
    {0xFF, 0xFF, 0xAA, 0xA1, 0x11, 0x44, 0x17, 0x1F, 0xE2, 0x22, 0x06, 0x22, 0x22, 0x22, 0x22, 0x22, 0x20},
    {0xFF, 0xFF, 0xD5, 0x51, 0x11, 0x01, 0xFC, 0x47, 0x88, 0x8A, 0x08, 0xC0, 0xFC, 0x00, 0x00, 0x88, 0x88, 0x88, 0x80},
    {0xFF, 0xFF, 0xFF, 0x11, 0x11, 0x15, 0x50, 0x11, 0x1F, 0x41,
     0x11, 0x02, 0x22, 0x20, 0x01, 0xFF, 0x80, 0x00, 0x11, 0x10},
    {0xFF, 0xFF, 0xFE, 0x00, 0x70, 0x06, 0x04, 0x7F, 0xFC, 0x00, 0x38, 0x00, 0x00,
     0x00, 0x00, 0x00, 0x00, 0x00, 0x03, 0xFF, 0xFF, 0x00, 0x00, 0x00, 0x1F, 0xF0},
    {0xFF, 0xFF, 0xFF, 0xFD, 0x55, 0x55, 0x11, 0x11, 0x10, 0x00, 0x7F, 0x88, 0x88, 0x88, 0x88, 0xFF,
     0xFF, 0x80, 0x00, 0x00, 0x00, 0x00, 0x03, 0xFF, 0xF8, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00},
};

// Numbers the bits of a byte string from the top of each byte, or for IF2 from the bottom.
class BitOrder {
 public:
  explicit constexpr BitOrder(AmrFrameFormat format) : low_first_(format == AmrFrameFormat::kIf2) {}

  // Reads `count` bits as a number, across byte borders if need be. In 0x3C with the highest bit
  // first, the 4 bits from position 1 are 0111, which gives 7.
  unsigned Get(Bytes bytes, size_t position, size_t count = 1) const {
    unsigned value = 0;
    for (size_t i = 0; i < count; ++i) {
      if (bytes[(position + i) / 8] & Mask(position + i)) value |= Weight(i, count);
    }
    return value;
  }

  // The bits are zero before.
  void Put(MutableBytes bytes, size_t position, unsigned value, size_t count = 1) const {
    for (size_t i = 0; i < count; ++i) {
      if (value & Weight(i, count)) bytes[(position + i) / 8] |= Mask(position + i);
    }
  }

 private:
  // Position 0 is 0x80 with the highest bit first and 0x01 for IF2.
  unsigned Mask(size_t position) const { return Weight(position % 8, 8); }
  // The order holds for the bits of a number too: the first of three is worth 4, or 1 for IF2.
  unsigned Weight(size_t index, size_t count) const { return 1u << (low_first_ ? index : count - 1 - index); }

  bool low_first_;
};

// The order of AmrFrame::bits, which doesn't depend on the packed format.
constexpr BitOrder kHighFirst(AmrFrameFormat::kStorage);

// Where things stand in a frame, in bits.
struct Layout {
  size_t type;
  // Empty for a format without a quality bit.
  std::optional<size_t> quality;
  // Where the speech or SID bits begin.
  size_t bits;
};

constexpr Layout LayoutOf(AmrFrameFormat format) {
  // Indexed by the value of the format, so the rows must keep the order of the enum.
  constexpr Layout kLayouts[] = {{1, 5, 8}, {0, 4, 24}, {0, std::nullopt, 4}};
  return kLayouts[static_cast<size_t>(format)];
}

constexpr size_t kTypeBits = 4;
constexpr size_t kModeBits = 3;

uint8_t TypeOf(uint8_t first_byte, AmrFrameFormat format) {
  const unsigned type = BitOrder(format).Get(BytesOf(first_byte), LayoutOf(format).type, kTypeBits);
  // Types above SID are treated as frames without data.
  return type <= kAmrSid ? type : kAmrNoData;
}

size_t LengthOf(uint8_t type, AmrFrameFormat format) {
  if (type == kAmrNoData) return 1;
  const size_t sid_extras = type == kAmrSid ? 1 + kModeBits : 0;  // the update flag and the mode follow the bits
  // Adding 7 rounds up to whole bytes. With 244 bits, a header of 8 gives 259 / 8 = 32 bytes, and
  // one of 4 gives 255 / 8 = 31.
  return (LayoutOf(format).bits + kBitCounts[type] + sid_extras + 7) / 8;
}

}  // namespace

size_t AmrFrameLength(uint8_t first_byte, AmrFrameFormat format) {
  return LengthOf(TypeOf(first_byte, format), format);
}

std::optional<AmrFrame> AMR_Unpack(Bytes bytes, AmrFrameFormat format) {
  // A frame cut short is refused, while bytes after its end are ignored.
  if (bytes.empty() || bytes.size() < AmrFrameLength(bytes[0], format)) return std::nullopt;
  AmrFrame frame;
  frame.type = TypeOf(bytes[0], format);
  if (frame.type == kAmrNoData) return frame;

  const BitOrder order(format);
  const Layout layout = LayoutOf(format);
  // Without a quality bit the frame counts as good.
  frame.good = !layout.quality || order.Get(bytes, *layout.quality);
  size_t position = layout.bits;
  // Goes bit by bit because the bits may start inside a byte and run in the other order.
  for (size_t i = 0; i < kBitCounts[frame.type]; ++i) kHighFirst.Put(frame.bits, i, order.Get(bytes, position++));
  // `position` now stands just after the SID bits, at the update flag, with the mode behind it. A
  // speech frame carries neither, and its type serves as its mode.
  frame.sid_update = !frame.IsSpeech() && order.Get(bytes, position);
  frame.mode = frame.IsSpeech() ? frame.type : order.Get(bytes, position + 1, kModeBits);
  return frame;
}

Bytes AMR_Pack(const AmrFrame& frame, AmrFrameFormat format, AmrFrameBytes* room) {
  // Put only sets ones, so leftovers would stay in the frame. This also makes the padding 0.
  room->fill(0);
  // The result is a view into `room` and lasts no longer than that.
  const MutableBytes bytes = MutableBytes(*room).first(LengthOf(frame.type, format));
  const BitOrder order(format);
  const Layout layout = LayoutOf(format);
  order.Put(bytes, layout.type, frame.type, kTypeBits);
  // In the other two formats such a frame is its type alone. Storage writes the quality bit as
  // well.
  if (frame.type == kAmrNoData && format != AmrFrameFormat::kStorage) return bytes;
  if (layout.quality) order.Put(bytes, *layout.quality, frame.good);
  if (frame.type == kAmrNoData) return bytes;

  if (format == AmrFrameFormat::kIf1) {
    // The mode has to be below 8 here, as the next bit up is the quality bit.
    if (frame.IsSpeech()) bytes[0] |= frame.mode;  // the mode indication
    bytes[1] = frame.mode << 5;                    // the mode request; the checksum after it stays 0
  }
  size_t position = layout.bits;
  for (size_t i = 0; i < kBitCounts[frame.type]; ++i) order.Put(bytes, position++, kHighFirst.Get(frame.bits, i));
  if (!frame.IsSpeech()) {
    order.Put(bytes, position, frame.sid_update);
    order.Put(bytes, position + 1, frame.mode, kModeBits);
  }
  return bytes;
}

bool IsDecoderHomingFrame(const AmrFrame& frame) {
  // Compares whole arrays, so the unused bits at the end have to be 0 in the frame too.
  return frame.IsSpeech() && frame.bits == kHomingFrames[frame.type];
}

bool BeginsAsDecoderHomingFrame(const AmrFrame& frame) {
  // The tables have rows for speech types only, so this must come before they are indexed.
  if (!frame.IsSpeech()) return false;
  for (size_t i = 0; i < frame.bits.size(); ++i) {
    // The XOR leaves the bits that differ, and the mask drops those that don't matter for the
    // first subframe: a difference of 0x03 under a mask of 0xFC passes.
    if ((frame.bits[i] ^ kHomingFrames[frame.type][i]) & kFirstSubframeBits[frame.type][i]) return false;
  }
  return true;
}

}  // namespace davoravevor
