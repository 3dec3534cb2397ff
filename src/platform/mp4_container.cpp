#include "platform/mp4_container.h"

#include <algorithm>
#include <array>
#include <vector>

#include "platform/mp4_boxes.h"

// A finished file holds a file type box, a free box, the media data and the movie box. Times in the movie box take 64
// bits where 32 don't hold them.
//
// While it is written, the file type box is followed by two free boxes, of 8 and 16 bytes, and then by fragments. Each
// fragment is a free box, a media data box with the samples, and a movie fragment box that indexes them; before the
// first of those stands the movie box of the fragments, which has no samples of its own. A fragment is written hidden:
// its free box reaches to the end of the file until the fragment's index and the size of its media data stand, and
// then one byte makes it 8 bytes long. The close writes the movie box behind the last fragment as a free box, names it
// movie box, lets the first free box hide the second, writes the media data's header in place of the second, which
// makes all the fragments part of the media data, and lets the first free box shrink again. Each step but the first
// writes one byte or one header, and each leaves a file that plays: as fragments, and after the last as a plain movie.
namespace davoravevor {
namespace {

// The text sample entry of 3GPP TS 26.245.
constexpr char kTextStyle[] =
    "\0\0\0\0\x01\xFF"                      // no display flags; centred, at the bottom
    "\0\0\0\0"                              // no background
    "\0\0\0\0\0\0\0\0"                      // the default box
    "\0\0\0\0\0\x01\0\x10\xFF\xFF\xFF\xFF"  // font 1, plain, 16 pixels, white
    "\0\0\0\027ftab\0\x01"                  // a table of one font
    "\0\x01\x0ASans-Serif";

constexpr uint16_t kUndetermined = ('u' - 0x60) << 10 | ('n' - 0x60) << 5 | ('d' - 0x60);
constexpr std::array<uint32_t, 9> kIdentity = {0x10000, 0, 0, 0, 0x10000, 0, 0, 0, 0x40000000};

int64_t Rescale(int64_t value, int64_t from, int64_t to) {
  return (value * to + from / 2) / from;
}

// A fragment's free box, that reaches to the end of the file, and room for the header of its media data.
constexpr std::array<uint8_t, 16> kFragmentHead = {0, 0, 0, 0, 'f', 'r', 'e', 'e'};
constexpr uint8_t kCoveringFree = 24;  // the size of the first free box while the second is written

// The sample flags of a key sample, and of one that depends on others.
constexpr uint32_t kKeySample = 0x02000000;
constexpr uint32_t kDependentSample = 0x01010000;

}  // namespace

struct Mp4Container::Edit {
  int64_t empty = 0;
  int64_t media_time = 0;
  int64_t shown = 0;

  int64_t length() const { return empty + shown; }
  bool wide() const { return std::max(empty, shown) > UINT32_MAX || media_time > INT32_MAX; }
};

Mp4Container::Edit Mp4Container::EditOf(const Mp4TrackIndex& index) {
  const int64_t from = std::max<int64_t>(index.first_shown(), 0);
  return {.empty = Rescale(from, index.scale(), Mp4Container::kVideoScale),
          .media_time = from - index.first_decoded(),
          .shown = Rescale(std::max<int64_t>(index.shown_end() - from, 0), index.scale(), Mp4Container::kVideoScale)};
}

namespace {

void WriteMatrix(Mp4Boxes& boxes) {
  for (const uint32_t value : kIdentity) boxes.U32(value);
}

void WriteHandler(Mp4Boxes& boxes, std::string_view type, std::string_view name) {
  boxes.BeginFull("hdlr", 0);
  boxes.U32(0);
  boxes.Type(type);
  boxes.Zeros(12);
  boxes.Text(name);
  boxes.U8(0);
  boxes.End();
}

void Append(std::vector<uint8_t>& out, Bytes bytes) {
  out.insert(out.end(), bytes.begin(), bytes.end());
}

// One of ISO/IEC 14496-1's descriptors, which are all short here.
std::vector<uint8_t> Descriptor(uint8_t tag, std::vector<uint8_t> body) {
  body.insert(body.begin(), {tag, static_cast<uint8_t>(body.size())});
  return body;
}

// Without an index, before the samples are known, the buffer and the bit rates are 0.
std::vector<uint8_t> StreamDescriptor(const AacConfig& config, const Mp4TrackIndex* index, uint32_t track_id) {
  std::vector<uint8_t> decoder = {0x40, 0x05 << 2 | 1};              // MPEG-4 audio, an audio stream
  AppendBigEndian(decoder, index ? index->largest_sample() : 0, 3);  // the buffer
  AppendBigEndian(decoder, index ? index->peak_bit_rate() : 0, 4);
  AppendBigEndian(decoder, index ? index->average_bit_rate() : 0, 4);
  Append(decoder, Descriptor(0x05, {config.bytes.begin(), config.bytes.end()}));

  std::vector<uint8_t> stream;
  AppendBigEndian(stream, track_id, 2);
  stream.push_back(0);
  Append(stream, Descriptor(0x04, std::move(decoder)));
  Append(stream, Descriptor(0x06, {0x02}));  // the predefined layer of MP4 files
  return Descriptor(0x03, std::move(stream));
}

void WriteAudioEntry(Mp4Boxes& boxes, const AacConfig& config, const Mp4TrackIndex* index, uint32_t track_id) {
  boxes.Begin("mp4a");
  boxes.Zeros(6);
  boxes.U16(1);  // the data reference
  boxes.Zeros(8);
  boxes.U16(2);  // channels and sample size: fixed values, the configuration tells the truth
  boxes.U16(16);
  boxes.U32(0);
  boxes.U16(config.rate() <= UINT16_MAX ? static_cast<uint16_t>(config.rate()) : 0);
  boxes.U16(0);
  boxes.BeginFull("esds", 0);
  boxes.Put(StreamDescriptor(config, index, track_id));
  boxes.End();
  boxes.End();
}

void WriteVideoEntry(Mp4Boxes& boxes, const Mp4VideoFormat& video) {
  const bool h265 = video.codec == Mp4Codec::kH265;
  boxes.Begin(h265 ? "hvc1" : "avc1");  // some players refuse the other name of H.265, hev1
  boxes.Zeros(6);
  boxes.U16(1);  // the data reference
  boxes.Zeros(16);
  boxes.U16(static_cast<uint16_t>(video.width));
  boxes.U16(static_cast<uint16_t>(video.height));
  boxes.U32(0x480000);  // 72 dots an inch, both ways
  boxes.U32(0x480000);
  boxes.U32(0);
  boxes.U16(1);     // one picture a sample
  boxes.Zeros(32);  // no compressor name
  boxes.U16(0x18);  // colour
  boxes.U16(0xFFFF);
  boxes.Begin(h265 ? "hvcC" : "avcC");
  boxes.Put(video.configuration);
  boxes.End();
  boxes.End();
}

void WriteTextEntry(Mp4Boxes& boxes) {
  boxes.Begin("tx3g");
  boxes.Zeros(6);
  boxes.U16(1);  // the data reference
  boxes.Put(ToBytes(kTextStyle, sizeof kTextStyle - 1));
  boxes.End();
}

// AAC needs the frame before the first one shown.
void WritePreRoll(Mp4Boxes& boxes, uint32_t samples) {
  boxes.BeginFull("sgpd", 1);
  boxes.Type("roll");
  boxes.U32(2);  // the length of an entry
  boxes.U32(1);
  boxes.U16(0xFFFF);  // a roll distance of -1
  boxes.End();
  boxes.BeginFull("sbgp", 0);
  boxes.Type("roll");
  boxes.U32(1);
  boxes.U32(samples);
  boxes.U32(1);
  boxes.End();
}

}  // namespace

std::unique_ptr<Mp4Container> Mp4Container::Create(const std::string& path) {
  std::unique_ptr<Mp4Container> container(new Mp4Container);
  container->file_ = File::Open(path, File::Mode::kReplace);
  return container->file_.IsOpen() ? std::move(container) : nullptr;
}

bool Mp4Container::Begin(const Mp4VideoFormat& video) {
  if (state_ != State::kCreated) return false;
  state_ = State::kEnded;
  Mp4Boxes boxes(file_, 0);
  boxes.Begin("ftyp");
  boxes.Type("isom");
  boxes.U32(0x200);
  boxes.Type("isom");
  boxes.Type("iso2");
  if (video.codec == Mp4Codec::kH264) boxes.Type("avc1");
  boxes.Type("mp41");
  boxes.End();
  free_at_ = boxes.position();
  boxes.Begin("free");
  boxes.End();
  boxes.Begin("free");  // where the media data's header goes at the close, with 64 bits of size if need be
  boxes.Zeros(8);
  boxes.End();
  if (!boxes.Flush()) return false;

  video_ = video;
  video_configuration_.assign(video.configuration.begin(), video.configuration.end());
  video_.configuration = video_configuration_;
  position_ = boxes.position();
  IndexOf(Track::kVideo).emplace(kVideoScale);
  IndexOf(Track::kText).emplace(kTextScale);
  state_ = State::kWriting;
  return true;
}

bool Mp4Container::SetAudioFormat(const AacConfig& config) {
  std::optional<Mp4TrackIndex>& index = IndexOf(Track::kAudio);
  if (state_ != State::kWriting || index || config.rate() == 0) return false;
  audio_ = config;
  index.emplace(config.rate());
  // The fragments carry the track only in the format that their movie box gave it.
  TrackFragment& fragment = FragmentOf(Track::kAudio);
  if (fragments_written_ > 0 && fragment_audio_ != config) fragment.in_movie = false;
  return true;
}

void Mp4Container::ExpectAudioFormat(const AacConfig& config) {
  if (fragments_written_ == 0 && !audio_ && config.rate() != 0) expected_audio_ = config;
}

bool Mp4Container::Write(Track track, Bytes sample, int64_t time, int64_t duration, bool key, int64_t delay) {
  std::optional<Mp4TrackIndex>& index = IndexOf(track);
  if (state_ != State::kWriting || !index || sample.empty() || sample.size() > INT32_MAX) return false;
  if (delay < 0 || delay > kMaxStep) return false;
  const int64_t decoded = time - delay;
  const int64_t last = index->last_decoded();
  if (!index->empty() && (decoded <= last || decoded - last > kMaxStep)) return false;
  if (duration <= 0 || duration > kMaxStep) return false;

  const int64_t ticks = Rescale(decoded, index->scale(), kVideoScale);
  if (fragment_at_ && ticks - fragment_start_ >= kFragmentTicks) EndFragment(false);  // else the fragment grows
  const bool begins_fragment = !fragment_at_;
  const uint64_t offset = position_ + (begins_fragment ? kFragmentHead.size() : 0);
  if (!(begins_fragment ? file_.WriteAt(position_, {kFragmentHead, sample}) : file_.WriteAt(position_, sample))) {
    // What stands of it is overwritten by the next sample, or cut at the close; the fragment hides it meanwhile.
    return false;
  }
  if (begins_fragment) {
    fragment_at_ = position_;
    fragment_start_ = ticks;
  }
  const auto size = static_cast<uint32_t>(sample.size());
  index->Add(offset, size, decoded, time, key, duration);
  AddToFragment(track,
                {.offset = offset, .size = size, .decoded = decoded, .duration = duration, .delay = delay, .key = key});
  position_ = offset + size;
  return true;
}

void Mp4Container::AddToFragment(Track track, const FragmentSample& sample) {
  TrackFragment& fragment = FragmentOf(track);
  if (fragment.last) {
    fragment.last->duration = sample.decoded - fragment.last->decoded;
    fragment.samples.push_back(*fragment.last);
  }
  fragment.last = sample;
}

// Of the tracks in the fragments' movie box, those samples that lie from their track's origin on.
bool Mp4Container::EndFragment(bool last) {
  if (last) {
    for (TrackFragment& fragment : fragments_) {
      if (fragment.last) fragment.samples.push_back(*std::exchange(fragment.last, std::nullopt));
    }
  }
  const bool any =
      std::ranges::any_of(fragments_, [](const TrackFragment& fragment) { return !fragment.samples.empty(); });
  if (!any) return true;
  if (!fragment_at_) {
    if (!file_.WriteAt(position_, kFragmentHead)) return false;
    fragment_at_ = position_;
    position_ += kFragmentHead.size();
  }

  Mp4Boxes boxes(file_, position_);
  if (fragments_written_ == 0) WriteFragmentMovie(boxes);
  WriteFragment(boxes);
  std::vector<uint8_t> header;
  AppendBigEndian(header, position_ - (*fragment_at_ + 8), 4);
  AppendBigEndian(header, Mp4Boxes::TypeOf("mdat"), 4);
  if (!boxes.Flush() || !file_.WriteAt(*fragment_at_ + 8, header) || !WriteByte(*fragment_at_ + 3, 8)) return false;

  ++fragments_written_;
  position_ = boxes.position();
  fragment_at_.reset();
  for (TrackFragment& fragment : fragments_) fragment.samples.clear();
  return true;
}

// The fragments' movie box describes the tracks whose formats are known or expected, without samples. A track's media
// time counts from its origin, which lies before its first sample, and its edit shows it from time 0.
void Mp4Container::WriteFragmentMovie(Mp4Boxes& boxes) {
  const auto& video = IndexOf(Track::kVideo);
  FragmentOf(Track::kVideo).origin = video && !video->empty() ? std::min<int64_t>(video->first_decoded(), 0) : 0;
  fragment_audio_ = audio_ ? audio_ : expected_audio_;
  FragmentOf(Track::kAudio).origin =
      fragment_audio_ ? -static_cast<int64_t>(fragment_audio_->rate()) : 0;  // a second of lead-in
  for (const Track track : {Track::kVideo, Track::kAudio, Track::kText})
    FragmentOf(track).in_movie = IndexOf(track).has_value();
  FragmentOf(Track::kAudio).in_movie = fragment_audio_.has_value();

  boxes.Begin("moov");
  boxes.BeginFull("mvhd", 0);
  boxes.Zeros(8);  // made, changed
  boxes.U32(kVideoScale);
  boxes.U32(0);  // the length, which the fragments give
  boxes.U32(0x10000);
  boxes.U16(0x100);
  boxes.Zeros(10);
  WriteMatrix(boxes);
  boxes.Zeros(24);
  boxes.U32(4);
  boxes.End();
  for (const Track track : {Track::kVideo, Track::kAudio, Track::kText}) {
    const TrackFragment& fragment = FragmentOf(track);
    if (!fragment.in_movie) continue;
    WriteTrack(boxes, track, nullptr, {.empty = 0, .media_time = -fragment.origin, .shown = 0},
               static_cast<uint32_t>(track) + 1);
  }
  boxes.Begin("mvex");
  for (const Track track : {Track::kVideo, Track::kAudio, Track::kText}) {
    if (!FragmentOf(track).in_movie) continue;
    boxes.BeginFull("trex", 0);
    boxes.U32(static_cast<uint32_t>(track) + 1);
    boxes.U32(1);  // the only sample description
    boxes.Zeros(12);
    boxes.End();
  }
  boxes.End();
  boxes.End();
}

// Each track's samples in runs that lie back to back, with their places from the track's first one.
void Mp4Container::WriteFragment(Mp4Boxes& boxes) {
  boxes.Begin("moof");
  boxes.BeginFull("mfhd", 0);
  boxes.U32(fragments_written_ + 1);
  boxes.End();
  for (const Track track : {Track::kVideo, Track::kAudio, Track::kText}) {
    const TrackFragment& fragment = FragmentOf(track);
    const auto first = std::ranges::find_if(
        fragment.samples, [&](const FragmentSample& sample) { return sample.decoded >= fragment.origin; });
    if (!fragment.in_movie || first == fragment.samples.end()) continue;
    const std::span<const FragmentSample> samples(first, fragment.samples.end());
    const bool delays = std::ranges::any_of(samples, [](const FragmentSample& sample) { return sample.delay != 0; });
    boxes.Begin("traf");
    boxes.BeginFull("tfhd", 0, 0x01);  // with the offset that the runs count from
    boxes.U32(static_cast<uint32_t>(track) + 1);
    boxes.U64(samples.front().offset);
    boxes.End();
    boxes.BeginFull("tfdt", 1);
    boxes.U64(static_cast<uint64_t>(samples.front().decoded - fragment.origin));
    boxes.End();
    for (size_t begin = 0, end = 0; begin < samples.size(); begin = end) {
      for (end = begin + 1;
           end < samples.size() && samples[end].offset == samples[end - 1].offset + samples[end - 1].size;)
        ++end;
      boxes.BeginFull("trun", 1, 0x301 | 0x400 | (delays ? 0x800 : 0));
      boxes.U32(static_cast<uint32_t>(end - begin));
      boxes.U32(static_cast<uint32_t>(samples[begin].offset - samples.front().offset));
      for (size_t i = begin; i < end; ++i) {
        boxes.U32(static_cast<uint32_t>(samples[i].duration));
        boxes.U32(samples[i].size);
        boxes.U32(samples[i].key ? kKeySample : kDependentSample);
        if (delays) boxes.U32(static_cast<uint32_t>(samples[i].delay));
      }
      boxes.End();
    }
    boxes.End();
  }
  boxes.End();
}

bool Mp4Container::WriteByte(uint64_t at, uint8_t value) {
  return file_.WriteAt(at, Bytes(&value, 1));
}

bool Mp4Container::SetTag(const std::string& name, const std::string& value) {
  if (state_ == State::kClosing || state_ == State::kEnded || name.empty()) return false;
  const auto same = std::ranges::find(tags_, name, &std::pair<std::string, std::string>::first);
  if (same != tags_.end()) {
    same->second = value;
  } else {
    tags_.emplace_back(name, value);
  }
  return true;
}

bool Mp4Container::Finish() {
  // Without a picture there is still a well-formed movie, of no tracks.
  if (state_ == State::kCreated) Begin({.width = 1, .height = 1, .configuration = {}});
  if (state_ == State::kWriting) state_ = State::kClosing;
  if (state_ == State::kClosing) {
    if (!Close()) return false;
    state_ = State::kEnded;
    finished_ = true;
  }
  if (file_.IsOpen()) finished_ = file_.Close() && finished_;
  return finished_;
}

// Each step is done once it has succeeded, and the data that a header makes visible is on the disk before it.
bool Mp4Container::Close() {
  if (closing_ == Closing::kFragment) {
    if (!EndFragment(true)) return false;
    closing_ = Closing::kMovie;
  }
  if (closing_ == Closing::kMovie) {
    movie_at_ = position_;
    if (!file_.Truncate(position_) || !WriteMovie() || !file_.Sync()) {
      file_.Truncate(position_);  // what stands of it is of no use, and takes room
      return false;
    }
    closing_ = Closing::kNamed;
  }
  if (closing_ == Closing::kNamed) {
    std::vector<uint8_t> type;
    AppendBigEndian(type, Mp4Boxes::TypeOf("moov"), 4);
    if (!file_.WriteAt(movie_at_ + 4, type) || !file_.Sync()) return false;
    closing_ = Closing::kCovered;
  }
  if (closing_ == Closing::kCovered) {
    if (!WriteByte(free_at_ + 3, kCoveringFree)) return false;
    closing_ = Closing::kHeader;
  }
  if (closing_ == Closing::kHeader) {
    const uint64_t media = movie_at_ - (free_at_ + 8);
    std::vector<uint8_t> header;
    AppendBigEndian(header, media <= UINT32_MAX ? media : 1, 4);
    AppendBigEndian(header, Mp4Boxes::TypeOf("mdat"), 4);
    if (media > UINT32_MAX) AppendBigEndian(header, media, 8);
    if (!file_.WriteAt(free_at_ + 8, header) || !file_.Sync()) return false;
    closing_ = Closing::kUncovered;
  }
  if (closing_ == Closing::kUncovered) {
    if (!WriteByte(free_at_ + 3, 8) || !file_.Sync()) return false;
    closing_ = Closing::kDone;
  }
  return true;
}

// As a free box, which the close then names.
bool Mp4Container::WriteMovie() {
  struct Used {
    Track track;
    const Mp4TrackIndex& index;
    Edit edit;
  };
  std::vector<Used> used;
  int64_t length = 0;
  for (const Track track : {Track::kVideo, Track::kAudio, Track::kText}) {
    const auto& index = IndexOf(track);
    if (!index || index->empty()) continue;
    used.push_back({track, *index, EditOf(*index)});
    length = std::max(length, used.back().edit.length());
  }

  Mp4Boxes boxes(file_, position_);
  boxes.Begin("free");
  const bool wide = length > UINT32_MAX;
  boxes.BeginFull("mvhd", wide);
  boxes.Sized(wide, 0);  // made
  boxes.Sized(wide, 0);  // changed
  boxes.U32(kVideoScale);
  boxes.Sized(wide, static_cast<uint64_t>(length));
  boxes.U32(0x10000);  // the rate
  boxes.U16(0x100);    // the volume
  boxes.Zeros(10);
  WriteMatrix(boxes);
  boxes.Zeros(24);
  boxes.U32(static_cast<uint32_t>(used.size() + 1));  // the next track's number
  boxes.End();

  for (uint32_t id = 1; const Used& track : used) WriteTrack(boxes, track.track, &track.index, track.edit, id++);
  WriteTags(boxes);
  boxes.End();
  return boxes.Flush();
}

// Without an index, the track of the fragments' movie box, whose tables are empty.
void Mp4Container::WriteTrack(Mp4Boxes& boxes, Track track, const Mp4TrackIndex* index, const Edit& edit,
                              uint32_t id) const {
  const bool video = track == Track::kVideo;
  const bool audio = track == Track::kAudio;
  boxes.Begin("trak");

  const bool wide = edit.length() > UINT32_MAX;
  boxes.BeginFull("tkhd", wide, 3);  // enabled, in the movie
  boxes.Sized(wide, 0);              // made
  boxes.Sized(wide, 0);              // changed
  boxes.U32(id);
  boxes.U32(0);
  boxes.Sized(wide, static_cast<uint64_t>(edit.length()));
  boxes.Zeros(8);
  boxes.U16(0);                          // the layer
  boxes.U16(video ? 0 : audio ? 1 : 3);  // tracks of a kind stand for each other
  boxes.U16(audio ? 0x100 : 0);          // the volume
  boxes.U16(0);
  WriteMatrix(boxes);
  boxes.U32(video ? static_cast<uint32_t>(video_.width) << 16 : 0);
  boxes.U32(video ? static_cast<uint32_t>(video_.height) << 16 : 0);
  boxes.End();

  boxes.Begin("edts");
  const bool wide_edit = edit.wide();
  boxes.BeginFull("elst", wide_edit);
  boxes.U32(edit.empty > 0 ? 2 : 1);
  if (edit.empty > 0) {
    boxes.Sized(wide_edit, static_cast<uint64_t>(edit.empty));
    boxes.Sized(wide_edit, wide_edit ? UINT64_MAX : UINT32_MAX);  // -1: nothing is shown
    boxes.U32(0x10000);
  }
  boxes.Sized(wide_edit, static_cast<uint64_t>(edit.shown));
  boxes.Sized(wide_edit, static_cast<uint64_t>(edit.media_time));
  boxes.U32(0x10000);  // at the normal rate
  boxes.End();
  boxes.End();

  boxes.Begin("mdia");
  const int64_t media_length = index ? index->length() : 0;
  const bool wide_media = media_length > UINT32_MAX;
  boxes.BeginFull("mdhd", wide_media);
  boxes.Sized(wide_media, 0);  // made
  boxes.Sized(wide_media, 0);  // changed
  boxes.U32(index || !audio ? IndexOf(track)->scale() : fragment_audio_->rate());
  boxes.Sized(wide_media, static_cast<uint64_t>(media_length));
  boxes.U16(kUndetermined);
  boxes.U16(0);
  boxes.End();
  if (video) {
    WriteHandler(boxes, "vide", "VideoHandler");
  } else if (audio) {
    WriteHandler(boxes, "soun", "SoundHandler");
  } else {
    WriteHandler(boxes, "sbtl", "SubtitleHandler");
  }

  boxes.Begin("minf");
  if (video) {
    boxes.BeginFull("vmhd", 0, 1);
    boxes.Zeros(8);
  } else if (audio) {
    boxes.BeginFull("smhd", 0);
    boxes.Zeros(4);
  } else {
    boxes.BeginFull("nmhd", 0);
  }
  boxes.End();
  boxes.Begin("dinf");
  boxes.BeginFull("dref", 0);
  boxes.U32(1);
  boxes.BeginFull("url ", 0, 1);  // in this file
  boxes.End();
  boxes.End();
  boxes.End();

  boxes.Begin("stbl");
  boxes.BeginFull("stsd", 0);
  boxes.U32(1);
  if (video) {
    WriteVideoEntry(boxes, video_);
  } else if (audio) {
    WriteAudioEntry(boxes, index ? *audio_ : *fragment_audio_, index, id);
  } else {
    WriteTextEntry(boxes);
  }
  boxes.End();
  if (index) {
    index->WriteTables(boxes);
    if (audio) WritePreRoll(boxes, index->samples());
  } else {
    for (const std::string_view table : {"stts", "stsc", "stco"}) {
      boxes.BeginFull(table, 0);
      boxes.U32(0);
      boxes.End();
    }
    boxes.BeginFull("stsz", 0);
    boxes.Zeros(8);
    boxes.End();
  }
  boxes.End();
  boxes.End();
  boxes.End();
  boxes.End();
}

void Mp4Container::WriteTags(Mp4Boxes& boxes) const {
  if (tags_.empty()) return;
  boxes.Begin("udta");
  boxes.BeginFull("meta", 0);
  WriteHandler(boxes, "mdta", "");
  boxes.BeginFull("keys", 0);
  boxes.U32(static_cast<uint32_t>(tags_.size()));
  for (const auto& [name, value] : tags_) {
    boxes.U32(static_cast<uint32_t>(8 + name.size()));
    boxes.Type("mdta");
    boxes.Text(name);
  }
  boxes.End();
  boxes.Begin("ilst");
  for (uint32_t key = 1; const auto& [name, value] : tags_) {
    boxes.Begin(key++);
    boxes.Begin("data");
    boxes.U32(1);  // UTF-8
    boxes.U32(0);  // in any country and language
    boxes.Text(value);
    boxes.End();
    boxes.End();
  }
  boxes.End();
  boxes.End();
  boxes.End();
}

}  // namespace davoravevor
