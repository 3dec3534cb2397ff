/*
 * Keeps one decoded picture, whichever decoder made it, and draws or saves it. The setters check
 * the source, empty the holder through MakeRoom, then share or copy the planes into frame_ and set
 * record_ last, so a failure on the way leaves the holder empty. Readers go through GetFrameInfo,
 * which turns down pictures that are too small. Drawing changes just an atomic tick here, which
 * lets several threads draw a const picture.
 */
#include "video/video_decode_data.h"

#include <algorithm>
#include <utility>

#include "foundation/debug_print.h"
#include "foundation/log.h"
#include "foundation/tick.h"
#include "video/draw.h"
#include "video/snapshot.h"

namespace davoravevor {
namespace {

constexpr int kSmallestSide = 100;
constexpr uint32_t kRedrawIntervalMs = 16;

// Adding 3 and clearing the two low bits rounds up: 270 becomes 272, and 1080 stays 1080.
constexpr int RoundUpTo4(int side) {
  return (side + 3) & ~3;
}

// Copies a plane into a larger one, and fills that by repeating the last column and the last row.
void CopyAndExtend(const uint8_t* in, ptrdiff_t in_stride, Size in_size, uint8_t* out, ptrdiff_t out_stride,
                   Size out_size) {
  for (int row = 0; row < out_size.height; ++row, out += out_stride) {
    // Rows past the input's end take its last row again. The input must have at least one row and
    // one column, which the setters check before they copy.
    const uint8_t* line = in + std::min(row, in_size.height - 1) * in_stride;
    std::fill(std::copy_n(line, in_size.width, out), out + out_size.width, line[in_size.width - 1]);
  }
}

}  // namespace

bool CVideoDecodeData::MakeRoom() {
  // The AVFrame itself is kept for the next picture; only its reference to the old planes is
  // dropped.
  Release();
  if (!frame_) frame_ = MakeFrame();
  return frame_ != nullptr;
}

bool CVideoDecodeData::CopyPlanes(const YuvView& source) {
  const Size size = {RoundUpTo4(source.size.width), RoundUpTo4(source.size.height)};
  if (!pool_.Allocate(frame_.get(), size.width, size.height)) return false;
  CopyAndExtend(source.y, source.y_stride, source.size, frame_->data[0], frame_->linesize[0], size);
  for (const int plane : {1, 2}) {
    CopyAndExtend(plane == 1 ? source.u : source.v, source.uv_stride, ChromaSizeOf(source.size), frame_->data[plane],
                  frame_->linesize[plane], ChromaSizeOf(size));
  }
  return true;
}

bool CVideoDecodeData::SetFrameAVFrame(const AVFrame& frame) {
  // MakeRoom stands last, so a source that is refused for its size or format leaves the held
  // picture alone.
  if (frame.width <= 0 || frame.height <= 0 || !IsI420(frame) || !MakeRoom()) return false;
  // A frame without buf[0] isn't reference counted, so its planes can't be shared and are copied
  // even when the size fits.
  const bool shareable = frame.width % 4 == 0 && frame.height % 4 == 0 && frame.buf[0];
  if (!(shareable ? av_frame_ref(frame_.get(), &frame) == 0 : CopyPlanes(ViewOf(frame)))) return false;
  // CopyPlanes brings over only pixels, so the key flag and the time are set here for both ways.
  frame_->key_frame = frame.key_frame;
  frame_->pts = frame.pts;
  record_ = FromFFmpeg();
  return true;
}

template <typename Record>
bool CVideoDecodeData::SetKitFrame(Record record, bool key_frame) {
  if (record.planes.size.IsEmpty() || !MakeRoom() || !CopyPlanes(record.planes)) return false;
  frame_->key_frame = key_frame;
  frame_->pts = static_cast<int64_t>(record.stamp);
  // The record came by value, so its planes can be pointed at the copy. The kit's own pointers
  // would outlive the output they came with.
  record.planes = ViewOf(*frame_);
  record_ = record;
  return true;
}

bool CVideoDecodeData::SetFrameHi265(const Hi265Output& output) {
  return SetKitFrame(output, output.frame_type == Hi265FrameType::kIntra);
}

bool CVideoDecodeData::SetFrameHis(const HisPicture& picture) {
  return SetKitFrame(picture, picture.intra);
}

void CVideoDecodeData::Release() {
  if (frame_) av_frame_unref(frame_.get());
  record_ = std::monostate();
}

void CVideoDecodeData::Swap(CVideoDecodeData* other) {
  // A kit record's planes point into the buffers of frame_, so the two have to change hands
  // together.
  std::swap(record_, other->record_);
  std::swap(frame_, other->frame_);
}

void CVideoDecodeData::SetStamp(uint64_t stamp) {
  stamp_ = stamp;
  last_draw_tick_ = kNeverDrawn;
}

YuvView CVideoDecodeData::GetPlanes() const {
  return IsEmpty() ? YuvView() : ViewOf(*frame_);
}

std::optional<VideoFrameInfo> CVideoDecodeData::GetFrameInfo() const {
  if (IsEmpty()) return std::nullopt;
  const VideoFrameInfo info = {GetPlanes(), frame_->key_frame != 0, static_cast<uint64_t>(frame_->pts)};
  if (info.size.width >= kSmallestSide && info.size.height >= kSmallestSide) return info;
  Log(kLogNotice, "%s abnormal frame(%d x %d) Y:%d UV:%d", "CVideoDecodeData::GetFrameInfo", info.size.width,
      info.size.height, info.y_stride, info.uv_stride);
  return std::nullopt;
}

void CVideoDecodeData::InitDDraw(CDraw* display) const {
  constexpr const char* kName = "CVideoDecodeData::InitDDraw";
  const auto info = display ? GetFrameInfo() : std::nullopt;
  if (!info) return;
  const auto [width, height] = info->size;
  if (display->IsInitialized()) {
    // A display that already has the right size is left as it is; one that isn't open or has
    // another size is freed and opened anew.
    if (!display->IsSizeChanged(width, height)) return;
    const Size before = display->GetSize();
    Log(kLogTrace, "%s Resolution Change (%d X %d) (%d X %d)", kName, before.width, before.height, width, height);
  }
  display->FreeDraw();
  if (display->InitDraw(width, height) != 0) {
    Log(kLogNotice, "%s InitDraw Fail2! (%d X %d)", kName, width, height);
  }
}

bool CVideoDecodeData::TakeTurnToDraw() const {
  // The tick has 32 bits and is kept in 64, so -1 can't be mistaken for a real one.
  int64_t last = last_draw_tick_;
  const uint32_t now = GetTickCount();
  if (last != kNeverDrawn && !IsTickElapsedAt(static_cast<uint32_t>(last), now, kRedrawIntervalMs)) return false;
  // Of two threads that read the same last tick, one succeeds in replacing it. The other gets
  // false, and its DrawFrame reports the picture as drawn.
  return last_draw_tick_.compare_exchange_strong(last, now);
}

bool CVideoDecodeData::DrawFrame(CDraw* display) const {
  if (!display) {
    DebugPrint("---------");
    return false;
  }
  if (IsEmpty()) return false;  // only a stamp: the decoder has presented the picture itself

  if (!TakeTurnToDraw()) return true;  // before the display is prepared, so that two threads don't both do that

  InitDDraw(display);
  const bool ready = display->IsInitialized();
  const auto info = ready ? GetFrameInfo() : std::nullopt;
  if (!info) {
    Log(kLogNotice, ready ? "%s GetFrameInfo fail" : "%s IsInitDDraw fail", "CVideoDecodeData::DrawFrame");
    // Gives the turn back, or a retry within 16 ms would be skipped and counted as done.
    last_draw_tick_ = kNeverDrawn;
    return false;
  }

  const uint32_t start = GetTickCount();
  display->DrawYUV420(*info, 1, stamp_);
  const uint32_t end = GetTickCount();
  DebugPrint("Tick:%d DrawTime:%d, m_u64Stamp=%I64d", end, end - start, stamp_);
  return true;
}

bool CVideoDecodeData::SaveBMP(const char* path) const {
  const auto info = GetFrameInfo();
  return info && SavePicture(path, *info, WriteBmpFile);
}

bool CVideoDecodeData::SaveJPEG(const char* path) const {
  const auto info = GetFrameInfo();
  return info && SavePicture(path, *info, WriteJpegFile);
}

}  // namespace davoravevor
