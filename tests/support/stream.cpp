/*
 * Turns an encoded clip into a list of frames in sending order, which can have its stamps changed,
 * get sound mixed in, and be written as a recording or as a plain dump. SavedFrames reads that
 * dump back field by field, so SaveFrames and its constructor have to change together. Stamps are
 * in microseconds throughout, and the conversions between them and picture numbers start from the
 * clip's first stamp.
 */
#include "support/stream.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <stdexcept>

#include "support/files.h"

namespace davoravevor::test {

void Check(int result) {
  if (result != 0) throw std::runtime_error("a call failed with " + std::to_string(result));
}

Stream::Stream(const ClipOptions& options) : clip(MakeClip(options)) {
  attr.magic = ZOVORURE_STREAM_ATTR_MAGIC;
  attr.video_codec = options.codec == ClipCodec::kH265 ? ZOVORURE_VIDEO_H265 : ZOVORURE_VIDEO_H264;
  attr.audio_codec = ZOVORURE_AUDIO_G711A;
  for (const ClipFrame& frame : clip.frames) frames.push_back({frame.type(), frame.stamp, frame.data});
}

Stream& Stream::StampAsSent() {
  int place = 0;
  for (Frame& frame : frames) {
    // With B-frames the sending order differs from the display order. Frames that show pictures 0,
    // 3, 1, 2 get the stamps of 0, 1, 2, 3.
    if (frame.type != ZOVORURE_FRAME_AUDIO) frame.stamp = StampOf(place++);
  }
  return *this;
}

Stream& Stream::AddSound(uint32_t codec, PcmView pcm, uint32_t rate) {
  attr.audio_codec = codec;
  ZOVORURE_AudioEncoder* encoder = nullptr;
  Check(ZOVORURE_OpenAudioEncoder(&encoder, codec));
  // AAC encodes blocks of 1024 samples. The other codecs get 25 blocks a second, which is 320
  // samples at a rate of 8000. A remainder shorter than a block is left out.
  const size_t block = ZOVORURE_GetAacSampleRate(codec) ? 1024 : rate / 25;
  for (size_t at = 0; at + block <= pcm.size(); at += block) {
    std::vector<uint8_t> out(2 * block + 1024);
    uint32_t length = 0;
    Check(ZOVORURE_AudioEncoderFrame(encoder, &pcm[at], static_cast<int32_t>(2 * block), out.data(), &length));
    const uint64_t stamp = StampOf(0) + at * 1'000'000 / rate;
    // Sound goes before the first frame with a later stamp, hence behind a picture with the same
    // one. The stamps of B-frames aren't in order, so the list isn't sorted and a binary search
    // wouldn't do.
    const auto later = std::ranges::find_if(frames, [&](const Frame& frame) { return frame.stamp > stamp; });
    // The encoder puts an AudioFrameHeader before its data, and the frame holds only what follows
    // it.
    frames.insert(later, {ZOVORURE_FRAME_AUDIO, stamp, {out.begin() + sizeof(AudioFrameHeader), out.begin() + length}});
  }
  ZOVORURE_CloseAudioEncoder(encoder);
  return *this;
}

void Stream::WriteRecording(const std::string& path) const {
  ZOVORURE_Writer* writer = nullptr;
  Check(ZOVORURE_OpenWriter(&writer, path.c_str()));
  Check(ZOVORURE_SetFileHead(writer, &attr, sizeof attr));
  for (const Frame& f : frames) {
    Check(ZOVORURE_WriteFrame(writer, f.data.data(), f.data.size(), f.type, f.stamp, nullptr, nullptr));
  }
  Check(ZOVORURE_CloseWriter(writer));
}

uint64_t SoundDelayUs(uint32_t codec) {
  constexpr uint64_t kAacDelaySamples = 2 * 1024;
  const uint32_t rate = ZOVORURE_GetAacSampleRate(codec);
  // At a rate of 16000, 2048 samples are 128000 microseconds.
  return rate == 0 ? 0 : kAacDelaySamples * 1'000'000 / rate;
}

// `count` takes in the samples of all channels: 640 at two channels and a rate of 8000 last 40000
// microseconds. The lower bound of 1 avoids a division by zero.
Handed::Handed(uint32_t codec, uint32_t count, uint16_t channels, uint32_t rate, uint64_t frame_stamp,
               uint64_t picture_on_screen)
    : stamp(frame_stamp - SoundDelayUs(codec)),
      end(stamp + uint64_t{count} * 1'000'000 / std::max(channels * rate, 1U)),
      on_screen(picture_on_screen) {}

int64_t Handed::AheadMs(int64_t picture_ms) const {
  // The unsigned difference is made signed, so that an earlier `a` gives a negative number.
  const auto ms = [](uint64_t a, uint64_t b) { return static_cast<int64_t>(a - b) / 1000; };
  // Sound that began by the picture's start is late only if it also ended before it: an end 30 ms
  // earlier gives -30, and one within the picture gives 0.
  if (stamp <= on_screen) return std::min<int64_t>(ms(end, on_screen), 0);
  // Sound 100 ms after the start of a 40 ms picture, in a frame of 20 ms, is 40 ms ahead.
  return std::max<int64_t>(ms(stamp, on_screen) - picture_ms - ms(end, stamp), 0);
}

uint64_t Stream::StampOf(int picture) const {
  // Computed from the picture's number, so the rounding doesn't add up from one picture to the
  // next.
  return clip.options.first_stamp + uint64_t{1'000'000} * picture / clip.options.fps;
}

int Stream::PictureAt(uint64_t stamp) const {
  // Rounding undoes the truncation in StampOf: at 30 fps picture 1 has the offset 33333, which
  // gives 0.99999 and so 1.
  return static_cast<int>(std::lround(static_cast<int64_t>(stamp - StampOf(0)) * 1e-6 * clip.options.fps));
}

void Stream::SaveFrames(const std::string& path) const {
  std::vector<uint8_t> bytes;
  const auto add = [&](const auto& value) {
    const auto* first = reinterpret_cast<const uint8_t*>(&value);
    bytes.insert(bytes.end(), first, first + sizeof value);
  };
  add(attr);
  for (const Frame& frame : frames) {
    add(frame.type);
    add(frame.stamp);
    add(static_cast<uint32_t>(frame.data.size()));
    bytes.insert(bytes.end(), frame.data.begin(), frame.data.end());
  }
  WriteFile(path, bytes);
}

SavedFrames::SavedFrames(const std::string& path) {
  const std::vector<uint8_t> bytes = ReadFile(path);
  size_t at = 0;
  const auto take = [&](auto* value, size_t length = 0) {
    if (length == 0) length = sizeof *value;
    // Compared by subtraction, because `at + length` might wrap. `at` never passes the size.
    if (bytes.size() - at < length) throw std::runtime_error("the saved frames are cut short");
    std::memcpy(value, bytes.data() + at, length);
    at += length;
  };
  take(&attr);
  while (at < bytes.size()) {
    Frame frame{};
    uint32_t length = 0;
    take(&frame.type);
    take(&frame.stamp);
    take(&length);
    frame.data.resize(length);
    // A length of 0 makes `take` use the value's own size, so an empty frame would swallow a byte
    // of the next one.
    if (length > 0) take(frame.data.data(), length);
    if (frame.type != ZOVORURE_FRAME_AUDIO) picture_stamps.push_back(frame.stamp);
    frames.push_back(std::move(frame));
  }
  // Frames come in sending order, and PictureAt's binary search needs them sorted.
  std::ranges::sort(picture_stamps);
}

int SavedFrames::PictureAt(uint64_t stamp) const {
  // A stamp between two pictures gives the later one, and one behind the last gives the number of
  // pictures.
  return static_cast<int>(std::ranges::lower_bound(picture_stamps, stamp) - picture_stamps.begin());
}

}  // namespace davoravevor::test
