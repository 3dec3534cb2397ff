#pragma once

#include <array>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "audio/audio_decoder.h"
#include "audio/codecs/adts.h"
#include "kits/mp4/muxlet.h"
#include "recfile/aac_transcoder.h"
#include "recfile/mp4_clock.h"
#include "recfile/mp4_muxer.h"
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
  bool CloseWriter() override;

 private:
  struct AacFormat {
    uint32_t rate = kSpeechRate;
    uint32_t channels = 1;

    bool operator==(const AacFormat&) const = default;
  };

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

    // A frame whose stamp leaps ahead, until the next of its medium says whether that was a pause (see Mp4Clock).
    struct Waiting {
      bool waits = false;
      FrameType type = 0;
      uint64_t stamp = 0;
      std::vector<uint8_t> bytes;
    };

    std::optional<Mp4Clock> clock;  // from the first picture on
    Waiting waiting_video;
    Waiting waiting_audio;
    int64_t last_video_time = 0;
    int64_t last_gps_ms = 0;

    CAudioDecoder decoder;
    std::unique_ptr<AacTranscoder> transcoder;  // while the audio needs it
    AacFormat stream_format;                    // from the head, and then from ADTS headers
    std::optional<AacFormat> track_format;
    int64_t last_audio_time = INT64_MIN / 2;
  };

  bool ChooseBackEnd(const StreamAttr& head) REQUIRES(lock_);
  bool WriteInTurn(bool video, FrameType type, uint64_t stamp, Bytes payload) REQUIRES(lock_);
  bool WriteWaiting(bool video, bool in_place) REQUIRES(lock_);
  // `in_place`: the stamp was damaged, and the frame goes where its medium expected it.
  bool WriteVideo(Bytes frame, bool key, uint64_t stamp, bool in_place = false) REQUIRES(lock_);
  bool WriteAudio(Bytes packet, uint64_t stamp, bool in_place) REQUIRES(lock_);
  bool WriteStreamAac(Bytes frame, int64_t time) REQUIRES(lock_);
  bool Transcode(Bytes packet, int64_t time) REQUIRES(lock_);
  bool CreateTranscoder() REQUIRES(lock_);
  bool EndTranscoder() REQUIRES(lock_);
  bool WriteGps(Bytes frame) REQUIRES(lock_);
  static bool WriteAac(Recording& recording, Bytes frame, int64_t time, MuxletAudioKind kind);

  CMutexLock lock_;
  std::unique_ptr<Recording> open_ GUARDED_BY(lock_);
};

}  // namespace davoravevor
