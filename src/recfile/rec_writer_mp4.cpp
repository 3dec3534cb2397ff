#include "recfile/rec_writer_mp4.h"

#include <algorithm>
#include <filesystem>

#include "foundation/guarded.h"
#include "kits/gps/navlet.h"
#include "platform/annex_b.h"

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

// What the AAC frames of a packet hold, at the rate that their headers say.
int64_t AacLength(Bytes packet, uint32_t rate) {
  int64_t length = 0;
  do {
    const Bytes frame = FirstAacFrame(packet);
    uint32_t channels = 1;
    GetAdtsAudioInfo(frame, &channels, &rate);
    length += AacFrameTime(rate);
    packet = packet.subspan(frame.size());
  } while (!packet.empty());
  return length;
}

// How far apart the stamps of pictures that B-frames reorder may lie without a step of the clock between them.
constexpr int64_t kMaxReorderStep = 250'000;

bool Before(uint64_t a, uint64_t b) {
  return static_cast<int64_t>(a - b) < 0;
}

// A picture is decoded before the B-frames that are shown before it, and so it can't be shown much later than they are:
// readers ignore every display offset of a track where one passes 2^28 ticks of 90 kHz, some 50 minutes. A pause that
// long inside a group of B-frames is put after the group.
constexpr int64_t kMaxGroupSpread = int64_t{30} * 60 * 1'000'000;

// Sound that waits while the pictures settle their origin: as much as comes with a few pictures.
constexpr size_t kMaxSettlingSound = 32;
// The first sound packets, which wait until they tell where the first one lies through their jitter.
constexpr size_t kSettlingSound = 8;

}  // namespace

CRecWriterMp4::~CRecWriterMp4() {
  Barrier([this] { return CRecWriterMp4::CloseWriter(); }, false);
}

bool CRecWriterMp4::OpenWriter(const std::string& path) {
  CAutoLock guard(&lock_);
  CloseWriter();
  open_.reset();  // a file that can't be finished keeps what its fragments hold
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
  if (open_->closing) return false;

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
  if (open_->use_muxlet) {
    // The muxer's file, which the open made, is let go of even when the disk refuses its close: a later attempt at that
    // close would write into the muxlet's file at the same path.
    open_->muxer = CMp4Muxer();
    const int fps = head.resolution == ZOVORURE_RESOLUTION_1080P ? 30 : 25;
    if (!MuxletCreateFile(open_->muxlet.get(), open_->path, 1, 0, 0, fps)) return false;
  }
  ExpectSound();
  return true;
}

// The track's format is known from the head, so that sound which begins late is in the fragments too: AAC that is
// stored as it comes has its codec's rate, and a camera sends it in mono; sound that is re-encoded gets the encoder's
// own format. AAC whose frames say otherwise is only in the closed file.
void CRecWriterMp4::ExpectSound() {
  if (!open_->decoder.IsAac() && !open_->decoder.GetWaveFormat()) return;
  const AacFormat format = open_->decoder.IsAac() ? open_->stream_format : AacFormat();
  if (open_->use_muxlet) {
    MuxletExpectAudio(open_->muxlet.get(), format.rate, format.channels);
  } else {
    open_->muxer.ExpectAudio(format.rate, format.channels);
  }
}

void CRecWriterMp4::Waiting::Add(const Offered& frame) {
  if (count_ == frames_.size()) frames_.emplace_back();
  Held& held = frames_[count_++];
  held.bytes.assign(frame.payload.begin(), frame.payload.end());
  held.frame = frame;
  held.frame.payload = held.bytes;
}

bool CRecWriterMp4::WriteFrame(FrameType type, uint64_t stamp, Bytes payload, RecPositions* /*positions*/) {
  CAutoLock guard(&lock_);
  if (!open_) return true;
  if (open_->closing) return false;
  if (open_->settling_stamps.empty() && !IsIFrame(type)) return !open_->first_i_frame_lost;
  const bool fits = payload.size() <= kMaxFrameBytes;

  if (IsVideoFrame(type)) {
    const bool written = fits && open_->head && !open_->other_video_codec &&
                         Offer(Mp4Medium::kPictures, {.type = type, .stamp = stamp, .payload = payload, .ticket = {}});
    open_->first_i_frame_lost = open_->settling_stamps.empty();
    return written;
  }
  if (FrameClass(type) == kClassAudio) {
    return fits && Offer(Mp4Medium::kSound, {.type = type, .stamp = stamp, .payload = payload, .ticket = {}});
  }
  return !IsUserData(type) || (fits && WriteGps(payload));
}

// Frames wait while the clock settles its origins, and while a stamp that leaps ahead isn't yet told from damage. The
// call that brings a frame that waits says only that it was taken: when it can't be written later, the close fails.
bool CRecWriterMp4::Offer(Mp4Medium medium, Offered frame) {
  const bool pictures = medium == Mp4Medium::kPictures;
  if (open_->settling_stamps.empty()) {
    // The first picture starts the recording at time 0.
    if (!WriteVideo(frame, Placing::kAtStamp)) return false;
    open_->settling_stamps.push_back(frame.stamp);
    StartDisplayOrder(frame.payload);
    open_->last_given_stamp = frame.stamp;
    return true;
  }
  // A picture that holds no unit is refused at once, whether it would wait or not.
  if (pictures && !AnnexBReader(frame.payload).Next()) return false;
  if (open_->clock) frame.arrival = open_->clock->Latest(OtherMedium(medium));
  if (pictures && open_->display_order) return Reorder(frame);
  return Take(medium, frame);
}

bool CRecWriterMp4::Take(Mp4Medium medium, Offered frame) {
  const bool pictures = medium == Mp4Medium::kPictures;
  if (!open_->clock) {
    frame.pictures = open_->settling_stamps.size();
    (pictures ? open_->settling_video : open_->settling_audio).Add(frame);
    if (pictures) open_->settling_stamps.push_back(frame.stamp);
    const bool settled =
        open_->settling_stamps.size() >= Mp4Clock::kSettlingFrames || open_->settling_audio.size() > kMaxSettlingSound;
    if (settled) SettleClock();
    return true;
  }
  if (!pictures && !open_->sound_settled) {
    open_->settling_audio.Add(frame);
    if (open_->settling_audio.size() >= kSettlingSound) SettleSound();
    return true;
  }
  return Place(medium, frame);
}

void CRecWriterMp4::StartDisplayOrder(Bytes key_frame) {
  Mp4Video& order = open_->display_order.emplace(open_->use_muxlet ? Mp4Codec::kH265 : Mp4Codec::kH264);
  if (!order.ReadFormat(key_frame) || order.reorder_depth() == 0) {
    open_->display_order.reset();
    return;
  }
  order.MakeSample(key_frame, open_->order_sample);
}

bool CRecWriterMp4::Reorder(const Offered& frame) {
  Pending& pending = open_->pending.emplace_back();
  if (!open_->spare_bytes.empty()) {
    pending.bytes = std::move(open_->spare_bytes.back());
    open_->spare_bytes.pop_back();
  }
  pending.bytes.assign(frame.payload.begin(), frame.payload.end());
  pending.frame = frame;
  pending.frame.payload = pending.bytes;
  pending.frame.ticket = open_->first_ticket + open_->pending.size() - 1;
  pending.order = open_->display_order->MakeSample(frame.payload, open_->order_sample).order;
  GivePictures(open_->display_order->reorder_depth());
  return true;
}

void CRecWriterMp4::GivePictures(size_t kept) {
  std::deque<Pending>& pending = open_->pending;
  const auto waiting = [&] { return std::ranges::count(pending, false, &Pending::given); };
  while (static_cast<size_t>(waiting()) > kept) {
    // The first in display order or the first in decoding order: the one that goes on from the last stamp given, or
    // when both or neither do, the first in display order when its stamp lies before those of the pictures that come
    // before it in decoding order.
    size_t first = pending.size(), shown_first = pending.size();
    for (size_t i = 0; i < pending.size(); ++i) {
      if (pending[i].given) continue;
      if (first == pending.size()) first = i;
      if (shown_first == pending.size() || pending[i].order < pending[shown_first].order) shown_first = i;
    }
    const uint64_t last = open_->last_given_stamp;
    const auto goes_on = [&](size_t i) {
      const auto from_last = static_cast<int64_t>(pending[i].frame.stamp - last);
      return from_last >= -kMaxReorderStep && from_last <= kMaxReorderStep;
    };
    bool shown_first_next = true;
    if (goes_on(first) != goes_on(shown_first)) {
      shown_first_next = goes_on(shown_first);
    } else {
      for (size_t i = first; i < shown_first; ++i) {
        shown_first_next =
            shown_first_next && (pending[i].given || Before(pending[shown_first].frame.stamp, pending[i].frame.stamp));
      }
    }
    Pending& next = pending[shown_first_next ? shown_first : first];
    next.given = true;
    open_->last_given_stamp = next.frame.stamp;
    const uint64_t ticket = *next.frame.ticket;
    if (!Take(Mp4Medium::kPictures, next.frame)) {
      const size_t at = ticket - open_->first_ticket;
      if (at < pending.size()) pending[at].failed = true;
      open_->waiting_frame_lost = true;
      WritePending();
    }
  }
}

void CRecWriterMp4::KeepGroupTogether() {
  std::deque<Pending>& pending = open_->pending;
  std::vector<Pending*>& group = open_->group;  // it, and the pictures decoded after it and shown before it
  group.assign(1, &pending.front());
  for (size_t i = 1; i < pending.size(); ++i) {
    if (pending[i].time && pending[i].order < pending.front().order) group.push_back(&pending[i]);
  }
  std::ranges::sort(group, {}, &Pending::order);
  const auto leap = std::ranges::adjacent_find(
      group, [](const Pending* a, const Pending* b) { return *b->time - *a->time > kMaxGroupSpread; });
  if (leap == group.end() || !open_->clock) return;
  const int64_t frame = std::max<int64_t>(open_->clock->FrameLength(Mp4Medium::kPictures), 1);
  for (auto at = leap + 1; at != group.end(); ++at) (*at)->time = *(*(at - 1))->time + frame;
}

void CRecWriterMp4::WritePending() {
  std::deque<Pending>& pending = open_->pending;
  while (!pending.empty() && (pending.front().time || pending.front().failed)) {
    if (pending.front().time) KeepGroupTogether();
    if (pending.front().time && !WritePicture(pending.front().frame, *pending.front().time))
      open_->waiting_frame_lost = true;
    open_->spare_bytes.push_back(std::move(pending.front().bytes));
    pending.pop_front();
    ++open_->first_ticket;
  }
}

void CRecWriterMp4::SettleClock() {
  open_->clock.emplace(Mp4Clock::SettledOrigin(open_->settling_stamps));
  std::vector<int64_t> times = {0};  // of the pictures that waited, by arrival
  for (size_t i = 0; i < open_->settling_video.size(); ++i) {
    PlaceWaiting(Mp4Medium::kPictures, open_->settling_video[i]);
    times.push_back(open_->clock->Latest(Mp4Medium::kPictures));
  }
  open_->settling_video.Clear();
  for (size_t i = 0; i < open_->settling_audio.size(); ++i) {
    Offered& frame = open_->settling_audio[i];
    frame.arrival = times[std::min(frame.pictures, times.size()) - 1];
  }
  if (open_->settling_audio.size() >= kSettlingSound) SettleSound();
}

void CRecWriterMp4::SettleSound() {
  Waiting& waiting = open_->settling_audio;
  std::vector<uint64_t> stamps;
  std::vector<int64_t> lengths, arrivals;
  for (size_t i = 0; i < waiting.size(); ++i) {
    stamps.push_back(waiting[i].stamp);
    lengths.push_back(SoundLength(waiting[i].payload));
    arrivals.push_back(waiting[i].arrival);
  }
  const size_t count = std::min(waiting.size(), Mp4Clock::kSettlingFrames);
  if (count > 0) {
    waiting[0].stamp = stamps[0] = Mp4Clock::MendedFirstStamp(
        std::span(stamps).first(count), std::span(lengths).first(count), std::span(arrivals).first(count));
  }
  open_->sound_line.Settle(stamps, lengths);
  open_->sound_settled = true;
  for (size_t i = 0; i < waiting.size(); ++i) PlaceWaiting(Mp4Medium::kSound, waiting[i]);
  waiting.Clear();
}

void CRecWriterMp4::PlaceWaiting(Mp4Medium medium, const Offered& frame) {
  if (!Place(medium, frame)) open_->waiting_frame_lost = true;
}

// The result is the frame's own: true when it waits in a run, whatever becomes of the frames that the run writes.
bool CRecWriterMp4::Place(Mp4Medium medium, const Offered& frame) {
  Waiting& run = open_->RunOf(medium);
  if (run.size() > 0) {
    int64_t sound_length = 0;
    for (size_t i = 0; medium == Mp4Medium::kSound && i < run.size(); ++i) sound_length += SoundLength(run[i].payload);
    if (open_->clock->ComesBack(medium, run[0].stamp, frame.stamp, run.size(), sound_length)) {
      WriteRun(medium, Placing::kInPlace);
    } else if (run.size() < Mp4Clock::kMaxDamagedRun) {
      run.Add(frame);
      return true;
    } else {
      WriteRun(medium, Placing::kAtStamp);
    }
  }
  if (open_->clock->IsLeap(medium, frame.stamp, frame.arrival)) {
    run.Add(frame);
    return true;
  }
  return Write(medium, frame, Placing::kAtStamp);
}

void CRecWriterMp4::WriteRun(Mp4Medium medium, Placing placing) {
  Waiting& run = open_->RunOf(medium);
  for (size_t i = 0; i < run.size(); ++i) {
    if (!Write(medium, run[i], placing)) open_->waiting_frame_lost = true;
  }
  run.Clear();
}

bool CRecWriterMp4::Write(Mp4Medium medium, const Offered& frame, Placing placing) {
  return medium == Mp4Medium::kPictures ? WriteVideo(frame, placing) : WriteAudio(frame, placing);
}

bool CRecWriterMp4::WriteVideo(const Offered& frame, Placing placing) {
  // A picture stamped before the latest is written just behind it, since those after it may refer to it.
  int64_t time = 0;
  if (open_->clock) {
    time = placing == Placing::kInPlace ? open_->clock->TimeInPlace(Mp4Medium::kPictures, 0, frame.arrival)
                                        : open_->clock->Time(Mp4Medium::kPictures, frame.stamp, 0, frame.arrival);
  }
  const bool fits = time <= Mp4File::kMaxTime;
  if (!frame.ticket) return fits && WritePicture(frame, time);

  // It is written once those before it in decoding order have their times.
  Pending& pending = open_->pending[*frame.ticket - open_->first_ticket];
  if (fits) pending.time = time;
  pending.failed = !fits;
  WritePending();
  return fits;
}

bool CRecWriterMp4::WritePicture(const Offered& frame, int64_t time) {
  const bool key = IsIFrame(frame.type);
  const auto ms = static_cast<uint32_t>(std::max<int64_t>(time / 1000, 1));
  const bool written = open_->use_muxlet ? MuxletWriteVideo2File(open_->muxlet.get(), frame.payload, key, ms)
                                         : open_->muxer.WriteVideo(frame.payload, time, key);
  if (!written) return false;
  open_->last_video_time = std::max(open_->last_video_time, time);
  return true;
}

// What a packet holds, in microseconds, before it is decoded: exact for AAC, G.711 and PCM.
int64_t CRecWriterMp4::SoundLength(Bytes packet) const {
  if (open_->decoder.IsAac()) return AacLength(packet, open_->stream_format.rate);
  const auto format = open_->decoder.GetWaveFormat();
  if (!format || format->nSamplesPerSec == 0) return 0;
  const auto samples =
      static_cast<int64_t>(open_->decoder.GetMaxSamples(packet.size()) / std::max<int>(format->nChannels, 1));
  return samples * 1'000'000 / format->nSamplesPerSec;
}

int64_t CRecWriterMp4::AudioTime(const Offered& frame, Placing placing, int64_t length) {
  return placing == Placing::kInPlace ? open_->clock->TimeInPlace(Mp4Medium::kSound, length, frame.arrival)
                                      : open_->clock->Time(Mp4Medium::kSound, frame.stamp, length, frame.arrival);
}

bool CRecWriterMp4::WriteAudio(const Offered& frame, Placing placing) {
  Bytes packet = frame.payload;
  if (!open_->decoder.IsAac()) {
    AacTranscoder* const transcoder = Transcoder();
    if (!transcoder || !transcoder->Decode(open_->decoder, packet)) return false;
    const int64_t time = AudioTime(frame, placing, transcoder->DecodedLength());
    if (time > Mp4File::kMaxTime) return false;
    const auto placed = open_->sound_line.Place(time, transcoder->DecodedSamples(), transcoder->rate(), 0);
    return transcoder->WriteDecoded(*placed);
  }

  int64_t time = AudioTime(frame, placing, AacLength(packet, open_->stream_format.rate));
  if (time > Mp4File::kMaxTime) return false;
  // What goes into the track as it is can be laid only by whole frames; what is re-encoded, by any length.
  const AacFormat format = AacFormatOf(FirstAacFrame(packet));
  const bool as_is = StoredAsIs(format);
  const uint32_t track_rate = open_->track_format.value_or(as_is ? format : AacFormat()).rate;
  int64_t samples = 0;
  for (Bytes rest = packet; !rest.empty(); rest = rest.subspan(FirstAacFrame(rest).size())) {
    samples += int64_t{kAacFrameSamples} * track_rate / std::max(format.rate, 1u);
  }
  const auto placed = open_->sound_line.Place(time, samples, track_rate, as_is ? kAacFrameSamples : 0);
  if (!placed) return true;  // sound that runs ahead of its stamps
  time = *placed;
  do {
    const Bytes aac = FirstAacFrame(packet);
    if (!WriteStreamAac(aac, time)) return false;
    packet = packet.subspan(aac.size());
    time += AacFrameTime(open_->stream_format.rate);
  } while (!packet.empty());
  return true;
}

CRecWriterMp4::AacFormat CRecWriterMp4::AacFormatOf(Bytes frame) const {
  AacFormat format = open_->stream_format;
  GetAdtsAudioInfo(frame, &format.channels, &format.rate);
  format.channels = std::max(format.channels, 1u);
  return format;
}

bool CRecWriterMp4::StoredAsIs(const AacFormat& format) const {
  return format.channels <= 2 && format == open_->track_format.value_or(format);
}

bool CRecWriterMp4::WriteStreamAac(Bytes frame, int64_t time) {
  AacFormat& format = open_->stream_format;
  format = AacFormatOf(frame);
  if (!StoredAsIs(format)) return Transcode(frame, time);

  open_->track_format = format;
  return EndTranscoder() && WriteAac(*open_, frame, time, kMuxletStreamAac);
}

bool CRecWriterMp4::Transcode(Bytes packet, int64_t time) {
  AacTranscoder* const transcoder = Transcoder();
  return transcoder && transcoder->Write(open_->decoder, packet, time);
}

AacTranscoder* CRecWriterMp4::Transcoder() {
  if (!open_->transcoder) CreateTranscoder();  // which makes one only when it succeeds
  return open_->transcoder.get();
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

bool CRecWriterMp4::IsCloseUnfinished() const {
  CAutoLock guard(&lock_);
  return open_ && open_->closing;
}

bool CRecWriterMp4::CloseWriter() {
  CAutoLock guard(&lock_);
  if (!open_) return true;
  // Nothing came to say that a waiting stamp was damaged, so it is believed. A frame that fails leaves the rest of the
  // file whole, and the result tells of its loss.
  if (!open_->closing) {
    if (open_->display_order) GivePictures(0);
    if (!open_->settling_stamps.empty() && !open_->clock) SettleClock();
    if (open_->clock && !open_->sound_settled) SettleSound();
    WriteRun(Mp4Medium::kPictures, Placing::kAtStamp);
    if (!open_->pending.empty()) open_->waiting_frame_lost = true;
    WriteRun(Mp4Medium::kSound, Placing::kAtStamp);
    if (!EndTranscoder()) open_->waiting_frame_lost = true;
    open_->closing = true;
  }
  const bool saved = open_->use_muxlet ? MuxletSaveFile(open_->muxlet.get()) : open_->muxer.Close();
  // A file whose index couldn't be written stays open for another try, and takes no more frames.
  if (!saved && (open_->use_muxlet ? MuxletFileUnfinished(open_->muxlet.get()) : open_->muxer.Unfinished()))
    return false;
  const bool whole = !open_->waiting_frame_lost;
  open_.reset();
  return saved && whole;
}

}  // namespace davoravevor
