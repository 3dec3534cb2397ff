#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "davoravevor/davoravevor.h"
#include "foundation/frame_type.h"
#include "platform/bytes.h"
#include "platform/mutex_lock.h"
#include "video/video_decode_data.h"
#include "video/video_decode_queue.h"

namespace davoravevor {

// A video decoder: it turns frames into pictures, tells the host of each and holds the last. The callback setters and
// the operations on the held picture may be called from any thread; for all else the owner lets in one at a time.
class CVDEC {
 public:
  virtual ~CVDEC() = default;

  // Opens the codec unless it is open. Closing keeps the held picture, and it can be opened again.
  virtual bool InitDecoder() = 0;
  virtual bool InitDecoderEx(std::string_view /*param1*/, std::string_view /*param2*/) { return InitDecoder(); }
  virtual void UninitDecoder() = 0;
  virtual bool IsInitialized() const = 0;

  // Decodes one Annex B access unit. True when a picture came out: the callbacks have run, and PushPicture takes it.
  // It has this frame's stamp, or in a stream that reorders the earliest stamp that is still inside (see CStampOrder).
  virtual bool DecodeOneFrame(FrameType type, Bytes frame, uint64_t stamp) = 0;
  // At the end of the input, brings out the next picture that was held back for reordering, as DecodeOneFrame would.
  // False when none is left. Decoding goes on at an I-frame.
  virtual bool DrainPicture() = 0;
  // Forgets the pictures that are held back and all references. Decoding goes on at an I-frame.
  virtual void Flush() = 0;
  // How many pictures may be held back; 0 for a stream without B-frames.
  virtual int GetReorderDelay() const = 0;
  // Frames are refused until the next I-frame.
  void SetWaitForIFrame() { wait_for_i_frame_ = true; }

  // Moves the held picture into the queue, with its stamp. False when the queue is full.
  bool PushPicture(CVideoDecodeQueue* queue);
  // Moves the held picture into `picture`, by exchange.
  void TakePicture(CVideoDecodeData* picture);
  uint64_t GetPictureStamp() const;

  virtual bool CaptureBMP(const char* path);
  virtual bool CaptureJPEG(const char* path);
  virtual bool DrawFrame(CDraw* display);
  void DrawFrameUnlocked(CDraw* display) { CVDEC::DrawFrame(display); }

  // Each waits for a running callback. Null means none.
  void SetDecCallBack(void* user, DecCallBack callback);
  void SetSizeCallBack(void* user, SizeCallBack callback);

  // Whether the decoder presents its pictures itself. Snapshots and the four operations below then go to it; those
  // with a result say whether they were handled.
  bool IsDxva2() const { return dxva_.active || dxva_.failed; }
  virtual void Refresh() {}
  virtual bool ShowOSDText(int /*index*/, const char* /*text*/, uint32_t /*x*/, uint32_t /*y*/, uint32_t /*anchor*/,
                           uint32_t /*colour*/) {
    return false;
  }
  virtual bool SetColorParams(int /*contrast*/, int /*brightness*/, int /*saturation*/, int /*hue*/, bool /*reset*/) {
    return false;
  }
  virtual bool GetColorParams(int32_t* /*contrast*/, int32_t* /*brightness*/, int32_t* /*saturation*/,
                              int32_t* /*hue*/) {
    return false;
  }

  // What the creator made the decoder for.
  uint32_t type() const { return type_; }
  void SetType(uint32_t video_codec) { type_ = video_codec; }
  uint8_t resolution() const { return resolution_; }
  void SetResolution(uint8_t resolution) { resolution_ = resolution; }
  bool hisilicon_flag() const { return hisilicon_flag_; }
  void SetHisiliconFlag(bool flag) { hisilicon_flag_ = flag; }

 protected:
  struct DxvaState {
    bool use = false;          // the process-wide switch, as it stood when the codec was last closed
    bool unsupported = false;  // set-up failed, so decoding stays in software
    bool active = false;       // pictures are presented into the window
    bool failed = false;       // presenting failed, and set-up is tried again at each I-frame
  };

  explicit CVDEC(uint32_t video_codec) : type_(video_codec) {}

  // False for a frame that has to be refused while waiting for an I-frame.
  bool AdmitFrame(FrameType type);

  // Each reports the picture's size, holds the picture and hands it to the host. The host gets an FFmpeg frame in its
  // true size, and a kit's picture filled up to multiples of 4.
  bool DeliverPicture(const AVFrame& frame);
  bool DeliverPicture(const Hi265Output& output);
  bool DeliverPicture(const HisPicture& picture);
  // For a picture that the decoder has presented itself: only its stamp is held.
  void HoldStampOnly(uint64_t stamp);

  void OnSizeChanged(Size size);
  void ClearDxvaState() { dxva_ = {}; }

  DxvaState dxva_;
  std::string hisilicon_params_[2];

 private:
  template <typename Source>
  std::optional<YuvView> Hold(const YuvView& planes, uint64_t stamp, bool (CVideoDecodeData::*set)(const Source&),
                              const Source& source);
  void CallDecCallBack(const YuvView& planes, uint64_t stamp);

  uint32_t type_;
  uint8_t resolution_ = ZOVORURE_RESOLUTION_DEFAULT;
  bool hisilicon_flag_ = false;
  bool wait_for_i_frame_ = true;

  CMutexLock decode_callback_lock_;
  DecCallBack decode_callback_ GUARDED_BY(decode_callback_lock_) = nullptr;
  void* decode_user_ GUARDED_BY(decode_callback_lock_) = nullptr;

  CMutexLock size_lock_;
  SizeCallBack size_callback_ GUARDED_BY(size_lock_) = nullptr;
  void* size_user_ GUARDED_BY(size_lock_) = nullptr;
  std::optional<Size> notified_size_ GUARDED_BY(size_lock_);

  mutable CMutexLock picture_lock_;  // taken before a queue's
  CVideoDecodeData picture_ GUARDED_BY(picture_lock_);
};

}  // namespace davoravevor
