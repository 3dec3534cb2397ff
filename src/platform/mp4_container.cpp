#include "platform/mp4_container.h"

#include <algorithm>
#include <cstddef>
#include <cstdio>

extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/opt.h>
}

// libavformat wants all streams before the first sample, when nobody knows yet whether there will be sound, at what
// rate, or text. It leaves out a stream that got no samples, so there is one audio stream for each rate. It would give
// an unused text stream an empty sample, so that one has no codec while samples are written, and gets it back at the
// end if it was used.
namespace davoravevor {
namespace {

constexpr int kBufferBytes = 256 << 10;

constexpr int kVideoStream = 0;
constexpr int kFirstAudioStream = 1;
constexpr int kTextStream = kFirstAudioStream + kAacRates.size();

// The text sample entry of 3GPP TS 26.245.
constexpr char kTextStyle[] =
    "\0\0\0\0\x01\xFF"                      // no display flags; centred, at the bottom
    "\0\0\0\0"                              // no background
    "\0\0\0\0\0\0\0\0"                      // the default box
    "\0\0\0\0\0\x01\0\x10\xFF\xFF\xFF\xFF"  // font 1, plain, 16 pixels, white
    "\0\0\0\027ftab\0\x01"                  // a table of one font
    "\0\x01\x0ASans-Serif";

// A format context has no offset for its log level as a codec context has. So it gets a class of its own, which finds
// the offset in a field that only reading uses.
void Silence(AVFormatContext* context) {
  static const AVClass quiet = [&] {
    AVClass copy = *context->av_class;
    copy.log_level_offset_offset = offsetof(AVFormatContext, max_probe_packets);
    return copy;
  }();
  context->av_class = &quiet;
  context->max_probe_packets = AV_LOG_TRACE;
}

AVCodecParameters* AddStream(AVFormatContext* context, AVMediaType type, AVCodecID codec, int scale) {
  AVStream* stream = avformat_new_stream(context, nullptr);
  if (!stream) return nullptr;
  stream->time_base = {1, scale};
  stream->disposition = AV_DISPOSITION_DEFAULT;
  stream->codecpar->codec_type = type;
  stream->codecpar->codec_id = codec;
  return stream->codecpar;
}

bool SetExtraData(AVCodecParameters* parameters, Bytes bytes) {
  parameters->extradata = static_cast<uint8_t*>(av_mallocz(bytes.size() + AV_INPUT_BUFFER_PADDING_SIZE));
  if (!parameters->extradata) return false;
  std::ranges::copy(bytes, parameters->extradata);
  parameters->extradata_size = static_cast<int>(bytes.size());
  return true;
}

}  // namespace

void Mp4Container::Deleter::operator()(AVFormatContext* context) const {
  avformat_free_context(context);
}

void Mp4Container::Deleter::operator()(AVIOContext* io) const {
  av_freep(&io->buffer);
  avio_context_free(&io);
}

std::unique_ptr<Mp4Container> Mp4Container::Create(const std::string& path) {
  std::unique_ptr<Mp4Container> container(new Mp4Container);
  return container->Open(path) ? std::move(container) : nullptr;
}

bool Mp4Container::Open(const std::string& path) {
  const auto write = [](void* opaque, auto* data, int size) {
    auto& self = *static_cast<Mp4Container*>(opaque);
    if (!self.file_.WriteAt(self.position_, Bytes(data, size))) return AVERROR(EIO);
    self.position_ += size;
    return size;
  };
  const auto seek = [](void* opaque, int64_t position, int whence) -> int64_t {
    if (whence != SEEK_SET) return AVERROR(ENOSYS);
    return static_cast<Mp4Container*>(opaque)->position_ = position;
  };
  auto* buffer = static_cast<uint8_t*>(av_malloc(kBufferBytes));
  if (buffer) io_.reset(avio_alloc_context(buffer, kBufferBytes, 1, this, nullptr, write, seek));
  if (!io_) av_free(buffer);

  AVFormatContext* context = nullptr;
  avformat_alloc_output_context2(&context, nullptr, "mp4", nullptr);
  context_.reset(context);
  if (!io_ || !context_ || !packet_) return false;
  Silence(context);
  context->pb = io_.get();
  context->flags = AVFMT_FLAG_CUSTOM_IO;
  context->flush_packets = 0;
  av_opt_set_int(context->priv_data, "movie_timescale", kVideoScale, 0);

  file_ = File::Open(path, File::Mode::kReplace);
  return file_.IsOpen();
}

bool Mp4Container::Begin(const Mp4VideoFormat& video) {
  if (state_ != State::kCreated) return false;
  state_ = State::kEnded;
  if (!AddStreams(video) || avformat_write_header(context_.get(), nullptr) < 0) return false;
  context_->streams[kTextStream]->codecpar->codec_id = AV_CODEC_ID_NONE;
  StateOf(Track::kVideo).stream = kVideoStream;
  StateOf(Track::kText).stream = kTextStream;
  state_ = State::kWriting;
  return true;
}

bool Mp4Container::AddStreams(const Mp4VideoFormat& video) {
  const bool h265 = video.codec == Mp4Codec::kH265;
  auto* pictures =
      AddStream(context_.get(), AVMEDIA_TYPE_VIDEO, h265 ? AV_CODEC_ID_HEVC : AV_CODEC_ID_H264, kVideoScale);
  if (!pictures || !SetExtraData(pictures, video.configuration)) return false;
  if (h265) pictures->codec_tag = MKTAG('h', 'v', 'c', '1');  // some players refuse the default, hev1
  pictures->width = video.width;
  pictures->height = video.height;

  for (const int rate : kAacRates) {
    auto* sound = AddStream(context_.get(), AVMEDIA_TYPE_AUDIO, AV_CODEC_ID_AAC, rate);
    if (!sound) return false;
    sound->sample_rate = rate;
    sound->frame_size = kAacFrameSamples;
    av_channel_layout_default(&sound->ch_layout, 1);
  }

  auto* text = AddStream(context_.get(), AVMEDIA_TYPE_SUBTITLE, AV_CODEC_ID_MOV_TEXT, kTextScale);
  return text && SetExtraData(text, ToBytes(kTextStyle, sizeof kTextStyle - 1));
}

bool Mp4Container::SetAudioFormat(const AacConfig& config) {
  int& stream = StateOf(Track::kAudio).stream;
  if (state_ != State::kWriting || stream >= 0 || config.rate() == 0) return false;
  const int index = kFirstAudioStream + static_cast<int>(config.rate_index());
  AVCodecParameters* sound = context_->streams[index]->codecpar;
  if (!SetExtraData(sound, config.bytes)) return false;
  if (config.channels() > 1) av_channel_layout_default(&sound->ch_layout, static_cast<int>(config.channels()));
  stream = index;
  return true;
}

bool Mp4Container::Write(Track track, Bytes sample, int64_t time, int64_t duration, bool key, int64_t delay) {
  TrackState& state = StateOf(track);
  if (state_ != State::kWriting || state.stream < 0 || sample.empty() || sample.size() > INT32_MAX) return false;
  if (delay < 0 || delay > kMaxStep) return false;
  const int64_t decoded = time - delay;
  if (state.last_time && (decoded <= *state.last_time || decoded - *state.last_time > kMaxStep)) return false;
  if (duration <= 0 || duration > kMaxStep) return false;

  packet_->data = const_cast<uint8_t*>(sample.data());  // only read
  packet_->size = static_cast<int>(sample.size());
  packet_->stream_index = state.stream;
  packet_->pts = time;
  packet_->dts = decoded;
  packet_->duration = duration;
  packet_->flags = key ? AV_PKT_FLAG_KEY : 0;
  state.last_time = decoded;
  return av_write_frame(context_.get(), packet_.get()) >= 0 && io_->error == 0;
}

bool Mp4Container::SetTag(const std::string& name, const std::string& value) {
  return state_ != State::kEnded && !name.empty() &&
         av_opt_set(context_->priv_data, "movflags", "+use_metadata_tags", 0) >= 0 &&
         av_dict_set(&context_->metadata, name.c_str(), value.c_str(), 0) >= 0;
}

bool Mp4Container::Finish() {
  // Without a picture there is still a well-formed movie, of no tracks.
  if (state_ == State::kCreated) Begin({.width = 1, .height = 1, .configuration = {}});
  bool written = state_ == State::kWriting;
  state_ = State::kEnded;
  if (written) {
    if (StateOf(Track::kText).last_time) context_->streams[kTextStream]->codecpar->codec_id = AV_CODEC_ID_MOV_TEXT;
    written = av_write_trailer(context_.get()) >= 0 && io_->error == 0;
  }
  return file_.Close() && written;
}

}  // namespace davoravevor
