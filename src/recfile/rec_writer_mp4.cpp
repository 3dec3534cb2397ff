#include "recfile/rec_writer_mp4.h"

#include <algorithm>
#include <filesystem>

#include "foundation/guarded.h"
#include "kits/gps/navlet.h"

namespace davoravevor {
namespace {

int64_t AacFrameTime(uint32_t rate) {
  return int64_t{kAacFrameSamples} * 1'000'000 / rate;
}

// A packet may hold several ADTS frames. A header's length is believed only when another header stands where it says.
Bytes FirstAacFrame(Bytes packet) {
  const auto header = ParseAdtsHeader(packet);
  if (!header || header->aac_frame_length <= header->HeaderBytes() || header->aac_frame_length >= packet.size()) {
    return packet;
  }
  return ParseAdtsHeader(packet.subspan(header->aac_frame_length)) ? packet.first(header->aac_frame_length) : packet;
}

}  // namespace

CRecWriterMp4::~CRecWriterMp4() {
  Barrier([this] { return CRecWriterMp4::CloseWriter(); }, false);
}

bool CRecWriterMp4::OpenWriter(const std::string& path) {
  CAutoLock guard(&lock_);
  CloseWriter();
  auto recording = std::make_unique<Recording>();
  std::error_code error;
  recording->path = std::filesystem::absolute(path, error);  // the kit opens it later, maybe in another working folder
  if (error || !recording->muxlet || !recording->muxer.Create(recording->path)) return false;
  open_ = std::move(recording);
  return true;
}

std::optional<uint32_t> CRecWriterMp4::OpenWriterEx(const std::string& path) {
  return OpenWriter(path) ? std::optional<uint32_t>(0) : std::nullopt;
}

bool CRecWriterMp4::SetFileHead(Bytes block) {
  CAutoLock guard(&lock_);
  const auto head = ToStreamAttr(block);
  if (!head || !open_) return true;

  if (!open_->head || open_->head->audio_codec != head->audio_codec) {
    open_->decoder.DecoderHeadEx(*head);
    if (open_->decoder.IsAac()) open_->stream_format = {open_->decoder.GetSampleRate(), 1};
  }
  if (!open_->head) return ChooseBackEnd(*head);
  open_->head->audio_codec = head->audio_codec;
  open_->other_video_codec = IsH265Codec(head->video_codec) != open_->use_muxlet;
  return !open_->other_video_codec;
}

bool CRecWriterMp4::ChooseBackEnd(const StreamAttr& head) {
  open_->head = head;
  open_->use_muxlet = IsH265Codec(head.video_codec);
  if (!open_->use_muxlet) return true;
  open_->muxer.Close();
  const int fps = head.resolution == ZOVORURE_RESOLUTION_1080P ? 30 : 25;
  return MuxletCreateFile(open_->muxlet.get(), open_->path, 1, 0, 0, fps);
}

bool CRecWriterMp4::WriteFrame(FrameType type, uint64_t stamp, Bytes payload, RecPositions* /*positions*/) {
  CAutoLock guard(&lock_);
  if (!open_) return true;
  if (!open_->clock && !IsIFrame(type)) return !open_->first_i_frame_lost;
  const bool fits = payload.size() <= kMaxFrameBytes;

  if (IsVideoFrame(type)) {
    const bool written = fits && open_->head && !open_->other_video_codec && WriteInTurn(true, type, stamp, payload);
    open_->first_i_frame_lost = !open_->clock;
    return written;
  }
  if (FrameClass(type) == kClassAudio) return fits && WriteInTurn(false, type, stamp, payload);
  return !IsUserData(type) || (fits && WriteGps(payload));
}

// A frame whose stamp leaps ahead waits for the next of its medium, which tells a pause from a damaged stamp.
bool CRecWriterMp4::WriteInTurn(bool video, FrameType type, uint64_t stamp, Bytes payload) {
  if (!open_->clock) return WriteVideo(payload, IsIFrame(type), stamp);  // the first picture starts the clock
  Recording::Waiting& waiting = video ? open_->waiting_video : open_->waiting_audio;
  if (waiting.waits) WriteWaiting(video, open_->clock->ComesBack(video, waiting.stamp, stamp));
  if (open_->clock->IsLeap(video, stamp)) {
    waiting.waits = true;
    waiting.type = type;
    waiting.stamp = stamp;
    waiting.bytes.assign(payload.begin(), payload.end());
    return true;
  }
  return video ? WriteVideo(payload, IsIFrame(type), stamp) : WriteAudio(payload, stamp, false);
}

// The call that brought a waiting frame has reported it taken, so a failure to write it is the close's.
bool CRecWriterMp4::WriteWaiting(bool video, bool in_place) {
  Recording::Waiting& waiting = video ? open_->waiting_video : open_->waiting_audio;
  if (!waiting.waits) return true;
  waiting.waits = false;
  const bool written = video ? WriteVideo(waiting.bytes, IsIFrame(waiting.type), waiting.stamp, in_place)
                             : WriteAudio(waiting.bytes, waiting.stamp, in_place);
  open_->waiting_frame_lost |= !written;
  return written;
}

bool CRecWriterMp4::WriteVideo(Bytes frame, bool key, uint64_t stamp, bool in_place) {
  // A picture stamped before the latest is written just behind it, since those after it may refer to it.
  int64_t time = 0;
  if (open_->clock) time = in_place ? open_->clock->TimeInPlace(true) : open_->clock->VideoTime(stamp);
  if (time > Mp4File::kMaxTime) return false;

  const auto ms = static_cast<uint32_t>(std::max<int64_t>(time / 1000, 1));
  const bool written = open_->use_muxlet ? MuxletWriteVideo2File(open_->muxlet.get(), frame, key, ms)
                                         : open_->muxer.WriteVideo(frame, time, key);
  if (!written) return false;
  if (!open_->clock) open_->clock.emplace(stamp);
  open_->last_video_time = std::max(open_->last_video_time, time);
  return true;
}

bool CRecWriterMp4::WriteAudio(Bytes packet, uint64_t stamp, bool in_place) {
  int64_t time = in_place ? open_->clock->TimeInPlace(false) : open_->clock->AudioTime(stamp);
  if (time > Mp4File::kMaxTime) return false;
  if (!open_->decoder.IsAac()) return Transcode(packet, time);

  do {
    const Bytes frame = FirstAacFrame(packet);
    if (!WriteStreamAac(frame, time)) return false;
    packet = packet.subspan(frame.size());
    time += AacFrameTime(open_->stream_format.rate);
  } while (!packet.empty());
  return true;
}

bool CRecWriterMp4::WriteStreamAac(Bytes frame, int64_t time) {
  AacFormat& format = open_->stream_format;
  GetAdtsAudioInfo(frame, &format.channels, &format.rate);
  format.channels = std::max(format.channels, 1u);
  if (format.channels > 2 || format != open_->track_format.value_or(format)) return Transcode(frame, time);

  open_->track_format = format;
  return EndTranscoder() && WriteAac(*open_, frame, time, kMuxletStreamAac);
}

bool CRecWriterMp4::Transcode(Bytes packet, int64_t time) {
  return (open_->transcoder || CreateTranscoder()) && open_->transcoder->Write(open_->decoder, packet, time);
}

bool CRecWriterMp4::CreateTranscoder() {
  const AacFormat format = open_->track_format.value_or(AacFormat());
  const int64_t not_before = open_->last_audio_time + AacFrameTime(format.rate) / 2;
  const auto sink = [recording = open_.get()](Bytes frame, int64_t time) {
    return WriteAac(*recording, frame, time, kMuxletRawAac);
  };
  auto transcoder = std::make_unique<AacTranscoder>();
  if (format.channels != 1 || !transcoder->Open(format.rate, not_before, sink)) return false;
  open_->transcoder = std::move(transcoder);
  open_->track_format = format;
  return true;
}

bool CRecWriterMp4::EndTranscoder() {
  const auto transcoder = std::move(open_->transcoder);
  return !transcoder || transcoder->Finish();
}

bool CRecWriterMp4::WriteAac(Recording& recording, Bytes frame, int64_t time, MuxletAudioKind kind) {
  const auto [rate, channels] = *recording.track_format;
  recording.last_audio_time = time;
  if (recording.use_muxlet)
    return MuxletWriteAudio2File(recording.muxlet.get(), frame, time / 1000, rate, channels, kind);
  recording.muxer.SetAacConfig(rate, channels);
  return recording.muxer.WriteAudio(frame, time);
}

// User data has no stamp of its own, and stands with the last picture. What holds no GPS fix is left out.
bool CRecWriterMp4::WriteGps(Bytes frame) {
  CNavletZep gps;
  std::string text;
  if (!gps.ParseData1ByCoder(static_cast<int32_t>(open_->head->gps_coder), frame) || !gps.FillData3(&text)) return true;

  const auto ms = static_cast<uint32_t>(std::max<int64_t>(open_->last_video_time / 1000 - open_->last_gps_ms, 1));
  open_->last_gps_ms += ms;
  return open_->use_muxlet ? MuxletWriteGps2File(open_->muxlet.get(), text, ms) : open_->muxer.WriteText(text, ms);
}

bool CRecWriterMp4::CloseWriter() {
  CAutoLock guard(&lock_);
  if (!open_) return true;
  // Nothing came to say that a waiting stamp was damaged, so it is believed. A frame that fails leaves the rest of the
  // file whole, and the result tells of its loss.
  WriteWaiting(true, false);
  WriteWaiting(false, false);
  const bool flushed = EndTranscoder();
  const bool saved = open_->use_muxlet ? MuxletSaveFile(open_->muxlet.get()) : open_->muxer.Close();
  const bool whole = !open_->waiting_frame_lost;
  open_.reset();
  return flushed && saved && whole;
}

}  // namespace davoravevor
