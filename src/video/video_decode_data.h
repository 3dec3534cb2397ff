#pragma once

#include <atomic>
#include <cstdint>
#include <optional>
#include <variant>

#include "kits/h265/hw265d.h"
#include "kits/hisilicon/hi264dec.h"
#include "platform/frame_pool.h"

namespace davoravevor {

class CDraw;

// The width and the height are multiples of 4.
struct VideoFrameInfo : YuvView {
  bool key_frame = false;
  uint64_t stamp = 0;  // as the decoder reported it
};

// Holds one decoded picture, or none. A size that is no multiple of 4 is filled up by repeating the edge pixels. Any
// number of threads may use the const operations at once.
class CVideoDecodeData {
 public:
  // Each replaces the held picture. A source without a size changes nothing, and when memory runs out nothing is held;
  // both give false. An FFmpeg frame, which must be 8-bit 4:2:0, is shared when it needs no filling up.
  bool SetFrameAVFrame(const AVFrame& frame);
  bool SetFrameHi265(const Hi265Output& output);
  bool SetFrameHis(const HisPicture& picture);

  void Release();
  // Exchanges the pictures. The stamps stay where they are.
  void Swap(CVideoDecodeData* other);

  // When the picture is to be shown. Setting it makes the next draw a first one.
  uint64_t stamp() const { return stamp_; }
  void SetStamp(uint64_t stamp);

  bool IsEmpty() const { return std::holds_alternative<std::monostate>(record_); }
  // The planes of whatever is held, or none.
  YuvView GetPlanes() const;
  // Nothing for a picture with a side below 100, which is neither drawn nor saved.
  std::optional<VideoFrameInfo> GetFrameInfo() const;

  // Prepares the display for the picture's size.
  void InitDDraw(CDraw* display) const;
  // A draw within 16 ms of this picture's last is skipped, and counts as done.
  bool DrawFrame(CDraw* display) const;

  bool SaveBMP(const char* path) const;
  bool SaveJPEG(const char* path) const;

  // The decoder's own description with the held planes, or null when another decoder made the picture.
  const AVFrame* GetAVFrame() const { return std::holds_alternative<FromFFmpeg>(record_) ? frame_.get() : nullptr; }
  const Hi265Output* GetHi265Output() const { return std::get_if<Hi265Output>(&record_); }
  const HisPicture* GetHisPicture() const { return std::get_if<HisPicture>(&record_); }

 private:
  struct FromFFmpeg {};
  static constexpr int64_t kNeverDrawn = -1;

  bool MakeRoom();
  bool CopyPlanes(const YuvView& source);
  template <typename Record>
  bool SetKitFrame(Record record, bool key_frame);
  bool TakeTurnToDraw() const;

  std::variant<std::monostate, FromFFmpeg, Hi265Output, HisPicture> record_;
  FramePtr frame_;   // the planes, whichever decoder made them
  CFramePool pool_;  // copies come back here from every holder that they were handed to
  uint64_t stamp_ = 0;
  mutable std::atomic<int64_t> last_draw_tick_ = kNeverDrawn;
};

}  // namespace davoravevor
