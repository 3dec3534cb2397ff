#pragma once

#include <array>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "audio/codecs/adec.h"
#include "audio/wave_out.h"
#include "foundation/frame_buffer.h"
#include "foundation/frame_type.h"
#include "foundation/thread_base.h"
#include "player/host_callback.h"
#include "player/play_clock.h"
#include "player/play_lock.h"
#include "player/present_queue.h"
#include "player/read_ahead.h"
#include "video/draw.h"
#include "video/vdec.h"
#include "video/video_decode_queue.h"

namespace davoravevor {

// Everything between compressed frames and the screen and loudspeaker. A subclass fills the two frame queues and
// says, in PlayStep, when a picture is shown.
//
//   video queue ─► decode thread ─► pictures ─► play thread ─► window
//   audio queue ─► wave-out thread ─► loudspeaker
//
// Lock order: control lock, play lock, then one of the two decoder locks. A host callback runs with none of them held,
// so that the host may call any export under a lock of its own that it takes in the callback; pictures are drawn once
// the play lock is let go of (PresentQueue), and the decode thread hands a picture over before it queues it. Operations
// that return int return what the host sees.
class CBasePlayer {
 public:
  CBasePlayer(const CBasePlayer&) = delete;
  CBasePlayer& operator=(const CBasePlayer&) = delete;
  // A subclass stops the threads in its own destructor, while its overrides still stand.
  virtual ~CBasePlayer();

  // True on a thread that is inside a callback of this player, or of its group. The end callback doesn't count.
  bool InCallback() const { return CallbackScope::IsInside(handle_); }
  // True where the player can't be destroyed: in any of its callbacks.
  bool IsCalledBack() const { return InCallback() || play_thread_.IsCurrentThread(); }

  // Stops the threads and lets go of the file or the stream.
  virtual void Close() = 0;

  // Playing (base_player.cpp)
  int Pause(bool pause);
  int SetPlayRate(int32_t rate);
  int SetPlayIFrame(bool on);
  int SetPlayBackIFrame(bool on);
  int SetDecodeVideo(bool on);
  int FlashWnd(bool force);
  virtual int GetPlayTime(uint32_t* time) = 0;
  virtual int SetPlayTime(uint32_t ms) = 0;

  // Stepping (base_player_step.cpp)
  virtual int OneByOne();

  // Sound (base_player_sound.cpp)
  int PlaySound();
  int StopSound();
  int SetVolume(uint16_t volume);
  int SetGain(double gain);
  uint64_t GetLastStamp() const;

  // Display, snapshots and callbacks (base_player_host.cpp)
  int SetPlayWnd(HWND window);
  int SetPlayWndEx(HWND window, const ZOVORURE_Rect* area, uint32_t reserved);
  int AdjustedWndRect();
  int SetColorParams(int32_t contrast, int32_t brightness, int32_t saturation, int32_t hue, uint32_t reset);
  int GetColorParams(int32_t* contrast, int32_t* brightness, int32_t* saturation, int32_t* hue);
  int ShowOSDText(uint32_t index, const char* text, uint32_t x, uint32_t y, uint32_t anchor, uint32_t color);
  int SetMirrorMode(uint32_t mode);
  int SetZoom(uint32_t percent, uint32_t x, uint32_t y);
  int SetOffsetStart(uint32_t on, uint64_t point);
  int SetOffsetEnd(uint64_t point);
  int CaptureBMP(const char* path);
  int CaptureJPEG(const char* path);
  int SetDecCallBack(void* user, DecCallBack function);
  int SetSizeCallBack(void* user, SizeCallBack function);
  int SetUsrDataBack(void* user, UsrDataCallBack function);
  int SetAudioDecDataCallBack(void* user, AudioDecDataCallBack function);
  int SetDisplayCallBack(void* user, DisplayCallBack function);
  int SetDecCBEx(void* user, DecCBExCallBack function);

 protected:
  enum class IFrameSearch { kNext, kPrevious, kCurrent /* the one that the picture on screen builds on */ };

  // What a video decoder is made for.
  struct VideoSetup {
    uint32_t codec = ZOVORURE_VIDEO_H264;
    bool hisilicon = false;
    std::string_view param1 = {};
    std::string_view param2 = {};
    uint8_t resolution = ZOVORURE_RESOLUTION_DEFAULT;
  };

  // `handle` is what the host holds this player by: its group, or null for the player itself.
  explicit CBasePlayer(const void* handle = nullptr);

  // One turn of the play thread while the player isn't paused. Gives the milliseconds until the next one; input,
  // pictures and control calls bring it forward.
  virtual uint32_t PlayStep() REQUIRES(play_lock_) = 0;
  // Follows every turn, with no lock held.
  virtual void AfterPlayStep() {}
  // Whether the picture is drawn again at intervals while nothing else is drawn.
  virtual bool RefreshesWindow() const { return false; }
  // Asked by the decode thread when pictures back up: should queued video be dropped up to an I-frame?
  virtual bool IsQueueOverflow(bool /*strict*/) const { return false; }
  // Asked by the decode thread before each frame: should it wait?
  virtual bool HoldsDecoding() const { return false; }

  // For a player that reads its frames from a source of its own, as fast as they are taken from it.
  virtual bool HasSource() const = 0;
  // Queues the next video frame and what stands before it. False at the end.
  virtual bool QueueNextFrame() REQUIRES(play_lock_) = 0;
  // Finds an I-frame, counting from the picture on screen; then calls DropQueued, which for kCurrent replays what has
  // been shown, and queues it. False changes nothing.
  virtual bool JumpToIFrame(IFrameSearch which) REQUIRES(play_lock_) = 0;

  // Threads and presentation (base_player.cpp)
  void StartThreads();
  void StopThreads();
  std::optional<uint64_t> PeekNextStamp() const;
  // Milliseconds from the picture on screen to the next, when one is waiting.
  std::optional<uint32_t> GetFrameInterval() const;
  std::optional<uint32_t> GetFrameIntervalEx() const;
  bool DisplayNextPicture() REQUIRES(play_lock_);
  // A PlayStep's result: shows the next picture if it is due `interval_ms` after the last.
  uint32_t DisplayWhenDue(uint32_t interval_ms) REQUIRES(play_lock_);
  // For the picture that has come due, `interval_ms` after the one before. While the host takes longer over a picture
  // than the pictures last, it can't be shown them all: one that comes a whole interval late is passed without being
  // drawn, when another waits behind it, so that play keeps the pace of its stamps and the sound stays with it. True
  // when it was.
  bool LeaveOutLatePicture(uint32_t interval_ms) REQUIRES(play_lock_);

  // Stepping (base_player_step.cpp)
  // Drops the pictures waiting and what the decoder holds; decoding goes on at an I-frame. With `replays_shown` the
  // host is not handed again what it has had.
  void DropPictures(bool replays_shown = false) REQUIRES(video_decoder_lock_);
  // Drops all that is on its way to the screen and the loudspeaker. The picture on screen stays. With `replays_shown`
  // decoding goes over it and the pictures before it once more, and passes them over.
  void DropQueued(bool replays_shown = false) REQUIRES(play_lock_);
  // Feeds the decoder until it gives a picture, and shows that. False when there are no more.
  bool ShowNextPicture() REQUIRES(play_lock_);
  // The same for the very picture that follows the one on screen, whatever fast play has passed over.
  bool ShowFollowingPicture() REQUIRES(play_lock_);
  // After frames were passed over, decoding starts again at the I-frame that the picture on screen builds on, so that
  // the picture after it comes next.
  void ResumeFromPictureOnScreen() REQUIRES(play_lock_);

  // Decoding (base_player_decode.cpp)
  bool CreateVDecoder(const VideoSetup& setup) REQUIRES(video_decoder_lock_);
  bool CreateVDecoderByAttr(const StreamAttr& attr) REQUIRES(video_decoder_lock_);
  // The codec that a decoder made for `setup` reports, with the configuration file heeded.
  static uint32_t DecoderCodec(const VideoSetup& setup);
  static VideoSetup SetupOf(const StreamAttr& attr);
  void DestroyVDecoder();
  void CloseDecoder();
  void ClearFrameQueues();
  // Makes the decoder give up the pictures that it holds back for reordering, once it gets this far.
  void QueueDrain(uint64_t stamp);
  // Says that frames were left out before the one queued next, which has this stamp.
  void QueueGap(uint64_t stamp);
  // No video is queued or being decoded, and no picture waits.
  bool IsVideoDry() const;
  // Forgets what the decoder holds, and decoding goes on at an I-frame.
  void ResetDecoding() REQUIRES(video_decoder_lock_);
  bool DecodeAndDrawFrame() REQUIRES(play_lock_);

  // Sound (base_player_sound.cpp)
  void CreateADecoder(uint32_t codec);
  void DestroyADecoder();
  // Closes the device and, when sound is wanted, opens it in the format that the decoder has now.
  void ReopenSound();

  const void* const handle_;

  CFrameBuffer video_queue_;  // user data too
  CFrameBuffer audio_queue_;
  CVideoDecodeQueue pictures_;
  CDraw display_;
  PlayClock clock_;
  std::atomic<uint64_t> play_position_ = 0;  // stamp of the picture on screen; 0 before the first
  std::atomic<bool> i_frames_only_ = false;
  std::atomic<bool> decode_video_ = true;

  CMutexLock control_lock_;  // one call at a time that opens, closes or feeds the player

  PlayLock play_lock_;
  ReadAhead read_ahead_ GUARDED_BY(play_lock_);
  bool running_ GUARDED_BY(play_lock_) = false;
  bool owes_picture_ GUARDED_BY(play_lock_) = false;  // the next picture is shown even during a pause

  CMutexLock video_decoder_lock_;
  std::unique_ptr<CVDEC> video_decoder_ GUARDED_BY(video_decoder_lock_);
  std::atomic<bool> decoder_presents_ = false;  // it draws its pictures itself, and the queue carries only stamps

  std::atomic<uint32_t> audio_codec_ = 0;  // of the decoder; 0 without one
  std::atomic<bool> sound_on_ = false;     // what the host asked for
  CWaveOut wave_out_;

  CThreadBase play_thread_{"zov-play"};
  CThreadBase decode_thread_{"zov-decode"};
  std::atomic<bool> threads_running_ = false;  // between StartThreads and StopThreads

 private:
  uint32_t PlayThreadProc();
  uint32_t PlayTurn();
  uint32_t ShowOwedPicture() REQUIRES(play_lock_);
  void OnPictureShown(uint64_t stamp) REQUIRES(play_lock_);
  void Refresh() REQUIRES(play_lock_);
  uint32_t RefreshPending() REQUIRES(play_lock_);

  bool AwaitPicture() REQUIRES(play_lock_);

  // What a step does while the decode thread is inside a callback, which may wait for a lock that the step's caller
  // holds: it queues the picture that the decode thread holds, or else decodes in its place.
  enum class Beside { kNotHeld, kNothingToDecode, kDecoded };
  Beside DecodeBesideHeldThread() REQUIRES(play_lock_);

  uint32_t DecodeThreadProc();
  bool DecodeStep();
  // Deals with the head of the video queue. `beside`: on a step's thread, which calls no callback and leaves to the
  // decode thread what the host is owed.
  bool DecodeHead(CAutoLock& guard, bool beside) REQUIRES(video_decoder_lock_) NO_THREAD_SAFETY_ANALYSIS;
  bool DropOverflow() REQUIRES(video_decoder_lock_);
  void SkipToIFrame() REQUIRES(video_decoder_lock_);
  void CutGroupShort() REQUIRES(video_decoder_lock_);
  bool DecodeFrame(const FrameHeader& frame, int skip_threshold, MutableBytes bytes) REQUIRES(video_decoder_lock_);
  // Unless it has been shown already. May let go of `guard` (see CallBackDecoded).
  void QueuePicture(CAutoLock& guard, bool beside) REQUIRES(video_decoder_lock_);
  void DeliverUserData(const FrameHeader& frame);
  // On the decode thread, which lets go of `guard` for the callback.
  void DeliverHeldUserData(CAutoLock& guard, const FrameHeader& frame)
      REQUIRES(video_decoder_lock_) NO_THREAD_SAFETY_ANALYSIS;
  // Around the decode thread's calls of the host, during which a step may decode in its place. The calls that others
  // leave to the decode thread meanwhile run at the end.
  void BeginHostCalls(bool shows, uint64_t stamp) REQUIRES(video_decoder_lock_);
  void EndHostCalls();
  // Leaves a call of the host to the decode thread, after the one that it is in. False when it is in none and calls
  // none that it was left, unless `always`; the call is then left with the caller, and nothing is allocated for it.
  template <typename Call>
  bool LeaveToDecodeThread(Call&& call, bool always = false) {
    const std::lock_guard lock(late_mutex_);
    if (!always && !in_host_calls_ && late_calls_.empty()) return false;
    late_calls_.emplace_back(std::forward<Call>(call));
    decode_thread_.Wake();
    return true;
  }
  // The decoder's callbacks, with the player as their user pointer. They run inside a decode, and only note what the
  // host is to get once the decoder lock is let go of.
  static void OnDecoded(uint8_t* y, uint32_t y_stride, uint8_t* u, uint8_t* v, uint32_t uv_stride, uint32_t width,
                        uint32_t height, uint64_t stamp, uint32_t reserved, void* player);
  static void OnSized(uint32_t width, uint32_t height, void* player);
  // What the decode thread gives the host of the picture that it has just made, which has this stamp; then, when it is
  // to be `shown`, it queues it. True when it let go of `guard` for that: the lock is then no longer held, which the
  // analysis can't follow.
  bool CallBackDecoded(CAutoLock& guard, uint64_t stamp, bool shown)
      REQUIRES(video_decoder_lock_) NO_THREAD_SAFETY_ANALYSIS;
  bool IsToHandNow(uint64_t stamp) REQUIRES(video_decoder_lock_);
  // Frames were passed over, and play is to go back to the picture on screen. Any thread may ask: the flag is atomic.
  bool MayGoBack() const NO_THREAD_SAFETY_ANALYSIS { return read_ahead_.HasGaps(); }
  // Queues the decoder's picture, or the one given. `later`: the host gets it when it is shown.
  void QueueForShowing(uint64_t stamp, bool later, CVideoDecodeData* picture = nullptr) REQUIRES(video_decoder_lock_);
  // Whether the picture is handed to the host as it is shown. Decides it once.
  bool IsHandedWhenShown(const CVideoDecodeData& picture, uint64_t stamp) REQUIRES(play_lock_);
  void Present(const PresentQueue::Entry& entry);
  // To the decoded-picture callback, with no lock held.
  void HandPicture(const YuvView& planes, uint64_t stamp);
  // Draws what play has released, once the play lock is let go of.
  static void PresentReleased(void* player);
  // Drops what waits to be drawn, and waits for a draw that runs. For the calls that end play.
  void EndPresenting() { presented_.Clear(); }
  void ForgetHanded(bool replays_shown) REQUIRES(video_decoder_lock_);
  void SignalProgress();
  // With decoding switched off, a source's frames are paced like pictures, or play would race to the end.
  bool PacesUndecodedFrames() const { return !decode_video_ && HasSource(); }

  void UpdateSound();
  void KeepAudioInStep(uint64_t stamp);

  static void DisplayCallBackThunk(uint32_t index, HWND window, uint32_t width, uint32_t height, uint64_t stamp,
                                   uint32_t picture_width, uint32_t picture_height, uint32_t shown, void* player);
  template <typename SavePicture, typename SaveFromDecoder>
  int Capture(const char* path, SavePicture save_picture, SaveFromDecoder save_from_decoder);

  // Stamps of the waiting pictures that reach the host when they are shown, oldest first.
  class ShownLater {
   public:
    void Add(uint64_t stamp);
    void RemoveLatest() { count_ -= count_ > 0 ? 1 : 0; }
    // True when `stamp` is among them. It goes, and so do those before it, which were never shown.
    bool Take(uint64_t stamp);
    void Clear() { count_ = 0; }
    bool IsEmpty() const { return count_ == 0; }

   private:
    std::array<uint64_t, 4> stamps_{};  // more than the picture queue holds
    size_t count_ = 0;
  };

  // Stands in for a host callback towards the part that calls it, with the player as its user pointer.
  template <auto Callback, typename Function>
  struct Thunk;

  HostCallback<DecCallBack> on_picture_;
  HostCallback<SizeCallBack> on_size_;
  HostCallback<UsrDataCallBack> on_user_data_;
  HostCallback<AudioDecDataCallBack> on_audio_;
  HostCallback<DisplayCallBack> on_display_;
  HostCallback<DecCBExCallBack> on_display_input_;

  std::atomic<HWND> window_ = 0;
  CallbackCost draw_cost_;  // of the host's draws, with their callbacks
  CallbackCost hand_cost_;  // of the decoded-picture callback alone
  uint32_t last_draw_tick_ GUARDED_BY(play_lock_) = 0;
  std::atomic<bool> refresh_pending_ = false;

  std::atomic<bool> has_video_decoder_ = false;
  std::atomic<bool> decode_switch_changed_ = true;  // the next frame to be decoded has to be an I-frame
  std::atomic<bool> decoding_ = false;              // a frame has left the queue and its picture may yet come
  bool wait_for_i_frame_ GUARDED_BY(video_decoder_lock_) = false;
  bool inside_group_ GUARDED_BY(video_decoder_lock_) = false;  // the last frame decoded was no I-frame
  // Pictures up to this stamp have been shown, and are decoded once more only for those that follow.
  std::optional<uint64_t> replayed_up_to_ GUARDED_BY(video_decoder_lock_);

  // The decoded-picture callback gets each picture once, in the order of showing. While play passes over frames, the
  // pictures decoded ahead may be dropped to go on from the one on screen, so they reach the host only when they are
  // shown; and so do the pictures decoded after them, which must not overtake them.
  std::optional<uint64_t> handed_up_to_ GUARDED_BY(video_decoder_lock_);  // stamp of the last picture handed over
  bool replays_handed_ GUARDED_BY(video_decoder_lock_) = false;   // decoding goes over pictures that the host has had
  bool hand_when_shown_ GUARDED_BY(video_decoder_lock_) = false;  // for the picture that the decoder has just made
  uint64_t last_decoded_stamp_ GUARDED_BY(video_decoder_lock_) = 0;
  ShownLater shown_later_ GUARDED_BY(video_decoder_lock_);
  std::atomic<bool> has_shown_later_ = false;
  std::atomic<bool> awaiting_picture_ = false;  // a step or a seek waits for its picture
  std::vector<uint8_t> decode_buffer_;          // the decode thread's own
  std::vector<uint8_t> step_buffer_ GUARDED_BY(play_lock_);

  // What a decode has for the host, noted by the decoder's callbacks.
  bool hand_now_ GUARDED_BY(video_decoder_lock_) = false;
  std::optional<Size> size_due_ GUARDED_BY(video_decoder_lock_);
  // Counts the drops and resets of decoding, so that a picture handed over meanwhile, with the lock let go of, isn't
  // queued after them.
  uint64_t decode_generation_ GUARDED_BY(video_decoder_lock_) = 0;
  CVideoDecodeData handing_;  // the decode thread's own: the picture that the host gets before it is queued

  // While the decode thread is inside a callback, with the decoder lock let go of.
  struct Held {
    bool shows = false;  // `handing_` holds a picture that is to be queued
    uint64_t stamp = 0;
    uint64_t generation = 0;
    bool later = false;  // the host gets it when it is shown
    bool taken = false;  // a step has queued it
  };
  std::optional<Held> held_ GUARDED_BY(video_decoder_lock_);
  std::atomic<bool> decode_thread_held_ = false;  // held_ is set

  // Calls of the host that the decode thread makes once it is out of the one that it is in, so that they come in order.
  std::mutex late_mutex_;
  std::deque<std::function<void()>> late_calls_;  // under late_mutex_, as is the next
  bool in_host_calls_ = false;

  PresentQueue presented_;

  std::mutex progress_mutex_;
  std::condition_variable progress_;  // a picture came out, or the decode thread ran out of frames

  CMutexLock audio_decoder_lock_;
  std::shared_ptr<CADEC> audio_decoder_ GUARDED_BY(audio_decoder_lock_);  // with the loudspeaker's thread
  std::atomic<bool> sound_wanted_ = false;                                // sound is on and the rate allows it
  std::atomic<bool> sound_reopen_ = false;
  std::atomic<bool> sound_update_deferred_ = false;
};

}  // namespace davoravevor
