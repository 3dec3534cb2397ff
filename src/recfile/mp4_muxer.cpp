/*
 * Passes pictures, sound and text to one Mp4File, with times counted from the first key frame's
 * stamp. WriteVideo sets that stamp only once the video track exists, so a set stamp also means an
 * open file, and the other writers test it before they use file_.
 */
#include "recfile/mp4_muxer.h"

namespace davoravevor {

bool CMp4Muxer::Create(const std::string& path) {
  if (!file_) file_ = Mp4File::Create(path, Mp4Codec::kH264);
  return file_ != nullptr;
}

bool CMp4Muxer::Close() {
  const bool written = !file_ || file_->Finish();
  // Returning before the resets keeps the file and its state, so that the next call runs Finish
  // again.
  if (!written && file_->unfinished()) return false;
  file_.reset();
  first_stamp_.reset();
  track_config_.reset();
  last_text_ms_ = 0;
  return written;
}

bool CMp4Muxer::AddVideoTrack(Bytes key_frame, uint16_t width, uint16_t height, int fps) {
  return file_ && file_->AddVideoTrack(key_frame, width, height, fps);
}

void CMp4Muxer::ExpectAudio(uint32_t rate, uint32_t channels) {
  if (file_) file_->ExpectAudio(AacConfig::LowComplexity(rate, channels));
}

bool CMp4Muxer::AddAudioTrack() {
  if (!file_) return false;
  // The configuration is copied once, so later changes to next_config_ wait for the next file.
  if (!track_config_ && next_config_.rate() != 0) track_config_ = next_config_;
  return track_config_.has_value();
}

bool CMp4Muxer::WriteVideo(Bytes frame, uint64_t stamp, bool key) {
  if (!first_stamp_) {
    if (!key || !AddVideoTrack(frame, 0, 0, kDefaultFps)) return false;
    first_stamp_ = stamp;
  }
  if (!file_->WriteVideo(frame, TimeOf(stamp), key)) return false;
  OnSampleWritten(Mp4Container::Track::kVideo, frame.size(), stamp, key);
  return true;
}

bool CMp4Muxer::WriteAudio(Bytes frame, uint64_t stamp) {
  if (!first_stamp_ || !AddAudioTrack() || !file_->WriteAudio(*track_config_, frame, TimeOf(stamp))) return false;
  OnSampleWritten(Mp4Container::Track::kAudio, frame.size(), stamp, true);
  return true;
}

bool CMp4Muxer::WriteText(std::string_view text, uint64_t ms) {
  // Subtracting keeps the sum from overflowing: last_text_ms_ never passes the limit, so the right
  // side can't wrap.
  if (!first_stamp_ || ms > Mp4File::kMaxTime / 1000 - last_text_ms_) return false;
  last_text_ms_ += ms;
  if (!file_->WriteText(text, static_cast<int64_t>(last_text_ms_) * 1000)) return false;
  OnSampleWritten(Mp4Container::Track::kText, text.size(), *first_stamp_ + last_text_ms_ * 1000, true);
  return true;
}

}  // namespace davoravevor
