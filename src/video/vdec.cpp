#include "video/vdec.h"

namespace davoravevor {

bool CVDEC::AdmitFrame(FrameType type) {
  if (IsIFrame(type)) wait_for_i_frame_ = false;
  return !wait_for_i_frame_;
}

// Gives the held planes. They last while the host reads them, since only the decoding thread replaces them.
template <typename Source>
std::optional<YuvView> CVDEC::Hold(const YuvView& planes, uint64_t stamp, bool (CVideoDecodeData::*set)(const Source&),
                                   const Source& source) {
  OnSizeChanged(planes.size);
  CAutoLock guard(&picture_lock_);
  if (!(picture_.*set)(source)) return std::nullopt;
  picture_.SetStamp(stamp);
  return picture_.GetPlanes();
}

bool CVDEC::DeliverPicture(const AVFrame& frame) {
  const auto held = Hold(ViewOf(frame), frame.pts, &CVideoDecodeData::SetFrameAVFrame, frame);
  if (held) CallDecCallBack(ViewOf(frame), frame.pts);
  return held.has_value();
}

bool CVDEC::DeliverPicture(const Hi265Output& output) {
  const auto held = Hold(output.planes, output.stamp, &CVideoDecodeData::SetFrameHi265, output);
  if (held) CallDecCallBack(*held, output.stamp);
  return held.has_value();
}

bool CVDEC::DeliverPicture(const HisPicture& picture) {
  const auto held = Hold(picture.planes, picture.stamp, &CVideoDecodeData::SetFrameHis, picture);
  if (held) CallDecCallBack(*held, picture.stamp);
  return held.has_value();
}

void CVDEC::HoldStampOnly(uint64_t stamp) {
  CAutoLock guard(&picture_lock_);
  picture_.Release();
  picture_.SetStamp(stamp);
}

void CVDEC::OnSizeChanged(Size size) {
  CAutoLock guard(&size_lock_);
  if (!size_callback_ || notified_size_ == size) return;
  notified_size_ = size;
  size_callback_(size.width, size.height, size_user_);
}

void CVDEC::CallDecCallBack(const YuvView& planes, uint64_t stamp) {
  CAutoLock guard(&decode_callback_lock_);
  if (!decode_callback_) return;
  // The callback's planes aren't const only so that a host's callback with plain pointers fits; it doesn't write them.
  decode_callback_(const_cast<uint8_t*>(planes.y), planes.y_stride, const_cast<uint8_t*>(planes.u),
                   const_cast<uint8_t*>(planes.v), planes.uv_stride, planes.size.width, planes.size.height, stamp, 0,
                   decode_user_);
}

void CVDEC::SetDecCallBack(void* user, DecCallBack callback) {
  CAutoLock guard(&decode_callback_lock_);
  decode_callback_ = callback;
  decode_user_ = user;
}

void CVDEC::SetSizeCallBack(void* user, SizeCallBack callback) {
  CAutoLock guard(&size_lock_);
  size_callback_ = callback;
  size_user_ = user;
}

bool CVDEC::PushPicture(CVideoDecodeQueue* queue) {
  CAutoLock guard(&picture_lock_);
  return queue->Push(&picture_, picture_.stamp());
}

void CVDEC::TakePicture(CVideoDecodeData* picture) {
  CAutoLock guard(&picture_lock_);
  picture_.Swap(picture);
}

uint64_t CVDEC::GetPictureStamp() const {
  CAutoLock guard(&picture_lock_);
  return picture_.stamp();
}

bool CVDEC::CaptureBMP(const char* path) {
  CAutoLock guard(&picture_lock_);
  return picture_.SaveBMP(path);
}

bool CVDEC::CaptureJPEG(const char* path) {
  CAutoLock guard(&picture_lock_);
  return picture_.SaveJPEG(path);
}

bool CVDEC::DrawFrame(CDraw* display) {
  CAutoLock guard(&picture_lock_);
  return picture_.DrawFrame(display);
}

}  // namespace davoravevor
