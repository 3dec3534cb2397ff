// Every export, with nothing but nulls and with each of its pointers null in turn.

#include <gmock/gmock.h>

#include <regex>
#include <set>
#include <tuple>

#include "support/files.h"
#include "support/sound_rig.h"
#include "support/stream.h"

namespace davoravevor::test {
namespace {

// Arguments that are in order: open handles, a path, and room for everything else.
class Arguments {
 public:
  // The recording has to be written before the file player and the reader open it. `file_player`
  // decides only what the play handle has open, a file or a stream; the other handles are the same
  // either way.
  explicit Arguments(bool file_player) {
    const Stream stream({.frames = 1});
    const std::string recording = dir_ / "a.rec";
    const uint32_t id = 0;
    stream.WriteRecording(recording);
    Check(ZOVORURE_OpenPlayHandle(&player_));
    Check(file_player ? ZOVORURE_OpenFile(player_, recording.c_str(), 0) : ZOVORURE_OpenStream(player_, 0, 0, 1000, 0));
    Check(ZOVORURE_MPBOpenPlayHandle(&group_, 1));
    Check(ZOVORURE_MPBOpenStream(group_, &id, 0, 0, 1000, 0));
    Check(ZOVORURE_OpenWriter(&writer_, (dir_ / "b.rec").c_str()));
    Check(ZOVORURE_OpenReader(&reader_, recording.c_str()));
    Check(ZOVORURE_OpenAudioDecoder(&decoder_));
    Check(ZOVORURE_OpenAudioEncoder(&encoder_, ZOVORURE_AUDIO_G711A));
    Check(ZOVORURE_OpenAudioPlayer(&audio_player_));
    Check(ZOVORURE_AFPOpen(&file_player_));
    Check(ZOVORURE_ACEOpen(&talk_back_, ZOVORURE_AUDIO_G711A, nullptr, nullptr));
    Check(AMR_Decode_Init(&amr_decoder_));
    Check(AMR_Encode_Init(&amr_encoder_, 0));
  }

  // The handles are still open here, because a close under test is only ever given null. The body
  // runs before the members go, so dir_ outlives the handles that have files in it.
  ~Arguments() {
    ZOVORURE_ClosePlayHandle(player_);
    ZOVORURE_MPBClosePlayHandle(group_);
    ZOVORURE_CloseWriter(writer_);
    ZOVORURE_CloseReader(reader_);
    ZOVORURE_CloseAudioDecoder(decoder_);
    ZOVORURE_CloseAudioEncoder(encoder_);
    ZOVORURE_CloseAudioPlayer(audio_player_);
    ZOVORURE_AFPClose(file_player_);
    ZOVORURE_ACEClose(talk_back_);
    AMR_Decode_Exit(&amr_decoder_);
    AMR_Encode_Exit(&amr_encoder_);
  }

  template <typename T>
  T Get() {
    // Matching is by exact type, so each type may appear here only once; of two alike the later
    // would win.
    const std::tuple known(player_, group_, writer_, reader_, decoder_, encoder_, audio_player_, file_player_,
                           talk_back_, amr_decoder_, amr_encoder_, path_.c_str(), wide_path_.c_str());
    T value{};
    // A data pointer of a type not listed above gets the shared room. For instance,
    // ZOVORURE_Writer* yields writer_, but ZOVORURE_Writer** yields room_. Numbers stay 0 and
    // function pointers stay null.
    if constexpr (kIsData<T>) value = static_cast<T>(static_cast<void*>(room_));
    const auto take = [&]<typename Known>(Known candidate) {
      // The test is made at compile time because an assignment between unlike types would not
      // compile.
      if constexpr (std::is_same_v<Known, T>) value = candidate;
    };
    std::apply([&](auto... candidates) { (take(candidates), ...); }, known);
    return value;
  }

  // Callbacks are pointers too, but they can't be made from the void* of the room. Leaving them
  // out also means that Try never demands a failure for a null callback.
  template <typename T>
  static constexpr bool kIsData = std::is_pointer_v<T> && !std::is_function_v<std::remove_pointer_t<T>>;

 private:
  // Stays the first member: path_ is built from it and wide_path_ from path_, and members are
  // initialised in the order of their declaration.
  const TempDir dir_;
  const std::string path_ = dir_ / "out";
  const std::wstring wide_path_{path_.begin(), path_.end()};
  // 2048 words of 8 bytes are 16 KiB, aligned for structs with 64-bit fields. Several pointers in
  // one call may all point here, so inputs and outputs can overlap.
  uint64_t room_[2048] = {};
  PlayHandle* player_ = nullptr;
  ZOVORURE_Group* group_ = nullptr;
  ZOVORURE_Writer* writer_ = nullptr;
  ZOVORURE_Reader* reader_ = nullptr;
  ZOVORURE_AudioDecoder* decoder_ = nullptr;
  ZOVORURE_AudioEncoder* encoder_ = nullptr;
  ZOVORURE_AudioPlayer* audio_player_ = nullptr;
  ZOVORURE_AFP* file_player_ = nullptr;
  ZOVORURE_ACE* talk_back_ = nullptr;
  AMR_Decoder* amr_decoder_ = nullptr;
  AMR_Encoder* amr_encoder_ = nullptr;
};

class NullArguments : public testing::TestWithParam<bool> {
 protected:
  // `optional` has the places of the pointers that may be null.
  template <typename Result, typename... Params>
  void Try(const char* name, Result (*function)(Params...), testing::Matcher<std::type_identity_t<Result>> failure,
           const std::set<int>& optional = {}) {
    // The name is noted so that the test can compare the table with the header at its end.
    tried_.insert(name);
    // Params{} makes each pointer null and each number 0.
    EXPECT_THAT(function(Params{}...), failure) << name;
    const bool is_data[] = {Arguments::kIsData<Params>...};
    for (int null = 0; null < std::ssize(is_data); ++null) {
      // A place that holds no data pointer is skipped, because Get gives the same zero or null
      // there as Params{}: the call would have nothing missing and no reason to fail.
      if (!is_data[null] || optional.contains(null)) continue;
      const auto call = [&]<size_t... Place>(std::index_sequence<Place...>) {
        // Each place gets its argument from Get, except the one whose turn it is. For OpenWriter
        // with null == 1 this is a call with the room for the new handle and a null path.
        return function((int{Place} == null ? Params{} : arguments_.Get<Params>())...);
      };
      EXPECT_THAT(call(std::index_sequence_for<Params...>()), failure) << name << " without argument " << null;
    }
  }

  // Declared before arguments_, so it is in place when the audio handles are opened and is still
  // there when they are closed.
  const SoundRig rig_;  // for the microphone
  Arguments arguments_{GetParam()};
  std::set<std::string> tried_;
};

TEST_P(NullArguments, GetTheFailureResult) {
// ROW(OpenWriter, -1) becomes Try("ZOVORURE_OpenWriter", ZOVORURE_OpenWriter, -1). The
// preprocessor splits {5, 6} at its comma, and __VA_ARGS__ puts it together again. Result is
// deduced from the function alone, which is why a plain number can stand for the matcher.
#define ROW(name, ...) Try("ZOVORURE_" #name, ZOVORURE_##name, __VA_ARGS__)
  ROW(OpenWriter, -1);
  ROW(OpenWriterW, -1);
  ROW(OpenWriterEx, -1);
  ROW(OpenWriterWEx, -1);
  ROW(SetFileBeginTime, -1);
  ROW(SetFileHead, -1);
  // Places count from 0: writer, data, size, type, stamp, and then the two pointers that may be
  // null.
  ROW(WriteFrame, -1, {5, 6});
  ROW(CloseWriter, -1);
  ROW(OpenReader, -1);
  ROW(ReadFileInfo, -1);
  ROW(ReadTimeOffset, -1);
  ROW(CloseReader, -1);
  ROW(GetFileHeadLength, -1);
  ROW(GetFileHead, -1);
  ROW(OpenAudioDecoder, -1);
  ROW(AudioDecoderHead, -1);
  ROW(AudioDecoderWaveFormat, -1);
  ROW(AudioDecoderFrame, -1);
  ROW(CloseAudioDecoder, -1);
  ROW(OpenAudioEncoder, -1);
  ROW(AudioEncoderHead, -1);
  ROW(AudioEncoderFrame, -1);
  ROW(AudioEncOneFrame, -1);
  ROW(CloseAudioEncoder, -1);
  ROW(OpenAudioCapture, -1, {1});
  ROW(OpenAudioCaptureEx, -1, {2});
  ROW(OpenAudioCaptureAac, -1, {2});
  ROW(OpenAudioCapturePCM, -1, {3});
  ROW(CloseAudioCapture, -1);
  ROW(ACEOpen, -1, {2});
  ROW(ACEClose, -1);
  ROW(ACEStartSaveToFile, -1);
  ROW(ACEStopSaveToFile, -1);
  ROW(ACEGetSavePath, -1);
  ROW(ACEGetSavePathW, -1);
  ROW(ACEGetTime, -1);
  ROW(OpenAudioPlayer, -1);
  ROW(OpenAudioPlayerEx, -1);
  ROW(CloseAudioPlayer, -1);
  ROW(InputAudioHead, -1);
  ROW(InputAudioData, -1);
  ROW(InputAudioFrame, -1);
  ROW(CheckAudioData, -1);
  ROW(ResetAudioPlayer, -1);
  ROW(PlayAudioSound, -1);
  ROW(SetAudioDelay, -1);
  ROW(SetPureAudioMode, -1);
  ROW(SetNoDataEmptyCount, -1);
  ROW(SetAudioVolume, -1);
  ROW(SetAudioPlayerGain, -1);
  ROW(SetAudioAcc1Chn, -1);
  // The AFP functions, the echo cancellation and, further down, the MPB functions report failure
  // with 1 instead of -1.
  ROW(AFPOpen, 1);
  ROW(AFPClose, 1);
  ROW(AFPSetFUNMsgCB, 1, {1});
  ROW(AFPStartPlay, 1);
  ROW(AFPStartPlayW, 1);
  ROW(AFPPause, 1);
  ROW(AFPStopPlay, 1);
  ROW(AFPGetTotalTime, 1);
  ROW(AFPGetPlayTime, 1);
  ROW(OpenEchoCancellation, 1);
  ROW(OpenPlayHandle, -1);
  ROW(ClosePlayHandle, -1);
  ROW(IFrameToBMP, -1);
  ROW(OpenFile, -1);
  ROW(CloseFile, -1);
  ROW(GetFileInfo, -1);
  ROW(Play, -1);
  ROW(Stop, -1);
  ROW(OneByOne, -1);
  ROW(PlayOneIFrame, -1);
  // Place 1 is the user pointer, which is handed back to the callback. The callback itself, at
  // place 2, needs no entry because Try skips function pointers.
  ROW(SetEndCallBack, -1, {1});
  ROW(OpenStream, -1);
  ROW(CloseStream, -1);
  ROW(ResetStream, -1);
  ROW(SetStreamMode, -1);
  ROW(SetDelayTime, -1);
  ROW(StreamSetPlayBuffer, -1);
  ROW(SetStreamAttr, -1);
  ROW(InputFrameData, -1);
  ROW(InputStreamData, -1);
  ROW(GetSourceBufferRemain, -1);
  ROW(GetVideoFrameNum, -1);
  ROW(GetPlayStamp, -1);
  ROW(SeekIFramStamp, -1);
  ROW(PlayOneFrameData, -1);
  // Both codes pass as a failure, for whichever pointer is null.
  ROW(StartPlayRecord, testing::AnyOf(-1, 1));
  ROW(StopPlayRecord, -1);
  ROW(GetPlayRecordStatus, -1);
  ROW(Pause, -1);
  ROW(SetPlayRate, -1);
  ROW(GetPlayTime, -1);
  ROW(SetPlayTime, -1);
  ROW(SetPlayIFrame, -1);
  ROW(SetPlayBackIFrame, -1);
  ROW(SetDecodeVideo, -1);
  ROW(CaptureBMP, -1);
  ROW(CaptureJPEG, -1);
  ROW(PlaySound, -1);
  ROW(StopSound, -1);
  ROW(SetVolume, -1);
  ROW(SetGain, -1);
  ROW(SearchFrame, -1);
  ROW(SetSourceBufCallBack, -1);
  ROW(SetPlayWnd, -1);
  ROW(SetPlayWndEx, -1, {2});
  ROW(AdjustedWndRect, -1);
  ROW(SetColorParams, -1);
  ROW(GetColorParams, -1);
  ROW(ShowOSDText, -1);
  ROW(SetMirrorMode, -1);
  ROW(SetZoom, -1);
  ROW(SetOffsetStart, -1);
  ROW(SetOffsetEnd, -1);
  ROW(FlashWnd, -1);
  ROW(SetUsrDataBack, -1, {1});
  ROW(SetDecCallBack, -1, {1});
  // Here the user pointer comes after the callback, hence place 2; SetDecCallBack takes it before
  // the callback, at place 1.
  ROW(SetSizeCallBack, -1, {2});
  ROW(SetAudioDecDataCallBack, -1, {2});
  ROW(SetDecCBEx, -1, {1});
  ROW(SetDisplayCallBack, -1, {1});
  ROW(MPBOpenPlayHandle, 1);
  ROW(MPBClosePlayHandle, 1);
  ROW(MPBOpenStream, 1);
  ROW(MPBCloseStream, 1);
  ROW(MPBResetStream, 1);
  ROW(MPBSetStreamAttr, 1);
  ROW(MPBInputFrameData, 1);
  ROW(MPBStreamSetPlayBuffer, 1);
  ROW(MPBGetSourceBufferRemain, 1);
  ROW(MPBGetVideoFrameNum, 1);
  ROW(MPBGetVideoFrameMaxSecond, 1);
  ROW(MPBPause, 1);
  ROW(MPBSetPlayRate, 1);
  ROW(MPBPlayOneFrame, 1);
  ROW(MPBSetPlayIFrame, 1);
  ROW(MPBSetPlayBackIFrame, 1);
  ROW(MPBGetPlayStamp, 1);
  ROW(MPBGetPlayTime, 1);
  ROW(MPBSetPlayStamp, 1);
  ROW(MPBSeekIFramStamp, 1);
  ROW(MPBSetPlayWnd, 1);
  ROW(MPBAdjustedWndRect, 1);
  ROW(MPBFlashWnd, 1);
  ROW(MPBSetMirrorMode, 1);
  ROW(MPBSetColorParams, 1);
  ROW(MPBStopSound, 1);
  ROW(MPBSetVolume, 1);
  ROW(MPBGetColorParams, 1);
  ROW(MPBPlaySound, 1);
  ROW(MPBSetUsrDataBack, 1, {2});
  ROW(MPBCaptureBMP, 1);
  ROW(MPBCaptureJPEG, 1);
  ROW(MPBStartPlayRecord, 1);
  ROW(MPBGetPlayRecordStatus, 1);
  ROW(MPBStopPlayRecord, 1);
#undef ROW

  // The matcher accepts any of the four codes, so these rows do not pin down which null gives
  // which code.
  const auto amr_failure = testing::AnyOf(AMR_ERROR_HANDLE, AMR_ERROR_INPUT, AMR_ERROR_OUTPUT, AMR_ERROR_INIT);
  Try("AMR_Decode_Init", AMR_Decode_Init, amr_failure);
  Try("AMR_Decode_Frame", AMR_Decode_Frame, amr_failure);
  Try("AMR_Encode_Init", AMR_Encode_Init, amr_failure);
  Try("AMR_Encode_Frame", AMR_Encode_Frame, amr_failure);
  // These two only have to return. They bypass Try and so are missing from tried_, which fits the
  // comparison below only as long as the pattern does not match their declarations.
  AMR_Decode_Exit(nullptr);
  AMR_Encode_Exit(nullptr);

  const std::string header = ReadTextFile(HEADER_PATH);
  // Finds declarations that start a line, return int or uint32_t and have an asterisk among their
  // parameters. [^;]* may run over line ends but not past the semicolon, so an asterisk in the
  // next declaration does not count.
  const std::regex takes_a_pointer(R"(\nZOVORURE_API (?:int|uint32_t) (\w+)\([^;]*\*)");
  // The 1 picks the first group of each match, the function's name.
  const std::set<std::string> declared(std::sregex_token_iterator(header.begin(), header.end(), takes_a_pointer, 1),
                                       {});
  // The sets must agree both ways: a new export that takes a pointer fails here until it has a
  // row, and so does a row that the header no longer backs.
  EXPECT_THAT(tried_, testing::ContainerEq(declared));
}

// Bool() yields false and true, so the whole table runs once with a stream open in the play handle
// and once with a file.
INSTANTIATE_TEST_SUITE_P(Players, NullArguments, testing::Bool(),
                         [](const auto& each) { return each.param ? "File" : "Stream"; });

}  // namespace
}  // namespace davoravevor::test
