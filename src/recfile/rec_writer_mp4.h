#pragma once

#include <array>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "audio/audio_decoder.h"
#include "audio/codecs/adts.h"
#include "kits/mp4/muxlet.h"
#include "platform/mp4_video.h"
#include "recfile/aac_transcoder.h"
#include "recfile/mp4_clock.h"
#include "recfile/mp4_muxer.h"
#include "recfile/mp4_sound_line.h"
#include "recfile/rec_writer.h"

namespace davoravevor {

// Records one stream as MP4: H.265 through the Muxlet kit, any other video through CMp4Muxer. The first head chooses.
//
// The audio track has one format, that of the first audio frame: its own when it is AAC, and else AAC at 8000 Hz. All
// that comes in another format is re-encoded.
class CRecWriterMp4 : public CRecWriter {
 public:
  // An MPEG-2 header without a checksum. `frame_length` includes it.
  static std::array<uint8_t, kAdtsHeaderBytes> BuildAdtsHeader(uint32_t profile, uint32_t rate_index, uint32_t channels,
                                                               uint32_t frame_length, uint32_t raw_blocks);

  ~CRecWriterMp4() override;

  bool OpenWriter(const std::string& path) override;
  // An MP4 file is never appended to: this is OpenWriter.
  std::optional<uint32_t> OpenWriterEx(const std::string& path) override;
  // Only while open. A later head changes the audio codec; one with the other video codec fails, and so do its
  // pictures.
  bool SetFileHead(Bytes block) override;
  bool WriteFrame(FrameType type, uint64_t stamp, Bytes payload, RecPositions* positions) override;
  // False when a frame was lost, or when the file couldn't be finished. In the second case the recording stays, refuses
  // frames, and the next call tries the close again from where it stood; IsCloseUnfinished says so. The file plays what
  // its fragments hold meanwhile, and keeps that when it is given up by OpenWriter or the destructor.
  bool CloseWriter() override;
  bool IsCloseUnfinished() const override;

 private:
  struct AacFormat {
    uint32_t rate = kSpeechRate;
    uint32_t channels = 1;

    bool operator==(const AacFormat&) const = default;
  };

  // A frame as it came, with the other medium's latest time then.
  struct Offered {
    FrameType type = 0;
    uint64_t stamp = 0;
    Bytes payload;
    int64_t arrival = 0;
    size_t pictures = 0;             // that had come, while the pictures' origin is being settled
    std::optional<uint64_t> ticket;  // of a picture that waits to be written in decoding order
  };

  // A picture that has come, in decoding order, until it is written with the others before it.
  struct Pending {
    std::vector<uint8_t> bytes;
    Offered frame;
    Mp4DisplayOrder order;
    bool given = false;  // to the clock
    std::optional<int64_t> time;
    bool failed = false;
  };

  // Frames of one medium that wait, in the order that they came. Their buffers are kept for reuse.
  class Waiting {
   public:
    void Add(const Offered& frame);
    size_t size() const { return count_; }
    Offered& operator[](size_t i) { return frames_[i].frame; }
    void Clear() { count_ = 0; }

   private:
    struct Held {
      std::vector<uint8_t> bytes;
      Offered frame;
    };
    std::vector<Held> frames_;
    size_t count_ = 0;
  };

  // Where a frame goes: at its stamp, or where its medium expected it since its stamp was damaged.
  enum class Placing { kAtStamp, kInPlace };

  // All that lives from an open to its close. Times are microseconds from the first picture.
  struct Recording {
    std::string path;
    std::unique_ptr<Muxlet, decltype(&MuxletExit)> muxlet{MuxletInit(), MuxletExit};
    CMp4Muxer muxer;
    std::optional<StreamAttr> head;
    bool use_muxlet = false;
    bool other_video_codec = false;
    bool first_i_frame_lost = false;  // then the frames up to the next are lost too, and say so
    bool waiting_frame_lost = false;  // one that waited, after its call was reported
    bool closing = false;             // once a close has begun

    std::optional<Mp4Clock> clock;          // from the third picture on, which settles its origin
    std::vector<uint64_t> settling_stamps;  // of the first pictures, until then
    bool sound_settled = false;             // from the third sound packet on
    // Frames that wait for the clock to settle, and those whose stamps leap ahead, until a later frame of their medium
    // says whether that was a pause (see Mp4Clock).
    Waiting settling_video;
    Waiting settling_audio;
    Waiting run_video;
    Waiting run_audio;
    Waiting& RunOf(Mp4Medium medium) { return medium == Mp4Medium::kPictures ? run_video : run_audio; }
    int64_t last_video_time = 0;
    int64_t last_gps_ms = 0;

    // With B-frames the clock takes the pictures' stamps in display order when they rise in it, as a camera that
    // stamps each picture when it was shot gives them, and else in decoding order, as one that stamps them as it sends
    // them does. A step of the clock then falls between two pictures, as it does without B-frames.
    std::optional<Mp4Video> display_order;  // none when the stream holds no picture back
    std::vector<uint8_t> order_sample;
    std::deque<Pending> pending;
    std::vector<std::vector<uint8_t>> spare_bytes;  // of pictures written, for reuse
    std::vector<Pending*> group;                    // of the first pending picture, while it is timed
    uint64_t first_ticket = 0;                      // of the first pending picture
    uint64_t last_given_stamp = 0;

    CAudioDecoder decoder;
    std::unique_ptr<AacTranscoder> transcoder;  // while the audio needs it
    AacFormat stream_format;                    // from the head, and then from ADTS headers
    std::optional<AacFormat> track_format;
    int64_t last_audio_time = INT64_MIN / 2;
    Mp4SoundLine sound_line;
  };

  bool ChooseBackEnd(const StreamAttr& head) REQUIRES(lock_);
  bool Offer(Mp4Medium medium, Offered frame) REQUIRES(lock_);
  bool Take(Mp4Medium medium, Offered frame) REQUIRES(lock_);
  void StartDisplayOrder(Bytes key_frame) REQUIRES(lock_);
  bool Reorder(const Offered& frame) REQUIRES(lock_);
  // Gives the clock pictures until no more than `kept` wait for it.
  void GivePictures(size_t kept) REQUIRES(lock_);
  void WritePending() REQUIRES(lock_);
  // Times the first pending picture's group so that no pause too long for a display offset falls inside it.
  void KeepGroupTogether() REQUIRES(lock_);
  bool WritePicture(const Offered& frame, int64_t time) REQUIRES(lock_);
  void SettleClock() REQUIRES(lock_);
  void SettleSound() REQUIRES(lock_);
  void ExpectSound() REQUIRES(lock_);
  void PlaceWaiting(Mp4Medium medium, const Offered& frame) REQUIRES(lock_);
  bool Place(Mp4Medium medium, const Offered& frame) REQUIRES(lock_);
  void WriteRun(Mp4Medium medium, Placing placing) REQUIRES(lock_);
  bool Write(Mp4Medium medium, const Offered& frame, Placing placing) REQUIRES(lock_);
  bool WriteVideo(const Offered& frame, Placing placing) REQUIRES(lock_);
  bool WriteAudio(const Offered& frame, Placing placing) REQUIRES(lock_);
  int64_t AudioTime(const Offered& frame, Placing placing, int64_t length) REQUIRES(lock_);
  int64_t SoundLength(Bytes packet) const REQUIRES(lock_);
  AacFormat AacFormatOf(Bytes frame) const REQUIRES(lock_);
  // Whether AAC of this format goes into the track as it is, and else is re-encoded.
  bool StoredAsIs(const AacFormat& format) const REQUIRES(lock_);
  bool WriteStreamAac(Bytes frame, int64_t time) REQUIRES(lock_);
  bool Transcode(Bytes packet, int64_t time) REQUIRES(lock_);
  // The one that runs, or a new one. Null when none can be made.
  AacTranscoder* Transcoder() REQUIRES(lock_);
  bool CreateTranscoder() REQUIRES(lock_);
  bool EndTranscoder() REQUIRES(lock_);
  bool WriteGps(Bytes frame) REQUIRES(lock_);
  static bool WriteAac(Recording& recording, Bytes frame, int64_t time, MuxletAudioKind kind);

  mutable CMutexLock lock_;
  std::unique_ptr<Recording> open_ GUARDED_BY(lock_);
};

}  // namespace davoravevor
