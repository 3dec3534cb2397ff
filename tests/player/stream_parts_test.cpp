/*
 * Checks how stream sound is cut into pieces on its way into a frame queue, and whether the
 * temporary frame store still works past 4 GiB. The first test compares only the lengths of the
 * queued frames. The second finds the store's open file through /proc, so it needs Linux.
 */
#include <fcntl.h>
#include <gmock/gmock.h>

#include <filesystem>

#include "player/stream_audio_cutter.h"
#include "player/temp_frame_store.h"
#include "support/files.h"

namespace davoravevor::test {
namespace {

using Payload = std::vector<uint8_t>;

Payload Beginning(Payload head, size_t length) {
  // Pads with 0x55, but would cut off a head longer than `length`.
  head.resize(length, 0x55);
  return head;
}

TEST(StreamAudio, IsCutIntoTheFramesThatItsDecoderTakes) {
  struct Case {
    AudioCodecType codec;
    Payload payload;
    // Expected lengths, which need not add up to the payload: three pieces of 104 leave 8 of 320
    // bytes over, while four of 164 exceed 644 by 12.
    std::vector<uint32_t> pieces;
  };
  const Case cases[] = {
      {ZOVORURE_AUDIO_VOICE_G726_40, Beginning({0, 1, 50, 0}, 320), {104, 104, 104}},
      {ZOVORURE_AUDIO_VOICE_G726_40, Beginning({0, 1, 0x40, 1}, 644), {644}},
      {ZOVORURE_AUDIO_VOICE_G711U, Beginning({0, 1, 0x40, 1}, 644), {164, 164, 164, 164}},
      {ZOVORURE_AUDIO_VOICE_G711U, Beginning({0, 1, 0x40, 1}, 1288), std::vector(8, 164U)},
      {ZOVORURE_AUDIO_VOICE_DVI4, Beginning({0, 1, 84, 0}, 168), {84, 84}},
      {ZOVORURE_AUDIO_VOICE_DVI4, Beginning({0, 1, 0, 9}, 168), {168}},
      {ZOVORURE_AUDIO_VOICE_DVI4, {0, 1, 50}, {3}},
      {ZOVORURE_AUDIO_G711A, Beginning({0, 1, 50, 0}, 320), {320}},
      {ZOVORURE_AUDIO_PCM_8000, Beginning({0, 1, 50, 0}, 3000), {1280, 1280, 440}},
      {ZOVORURE_AUDIO_AMR, {}, {}},
  };
  for (const Case& c : cases) {
    CFrameBuffer queue;
    queue.Create(100, 10000);
    QueueStreamAudio(queue, c.codec, ZOVORURE_FRAME_AUDIO, 1, c.payload);
    std::vector<uint32_t> pieces;
    while (const auto frame = queue.ReadFrame()) pieces.push_back(frame->length);
    EXPECT_EQ(pieces, c.pieces) << "case " << &c - cases;
  }
}

TEST(TempFrameStore, WorksPastFourGiB) {
  const TempDir temp;
  // Only for this test: the tests after it in the same process need a folder that stays.
  struct TempFolder {
    explicit TempFolder(const std::string& path) : before(getenv("TMPDIR") ? getenv("TMPDIR") : "") {
      setenv("TMPDIR", path.c_str(), 1);
    }
    // An empty TMPDIR counts as unset, so it is removed.
    ~TempFolder() { before.empty() ? unsetenv("TMPDIR") : setenv("TMPDIR", before.c_str(), 1); }
    // A copy, because setenv may invalidate the pointer from getenv.
    const std::string before;
  } const folder(temp.path());
  TempFrameStore store;
  ASSERT_TRUE(store.Open());
  // If no link matches, -1 makes the first fallocate fail and ends the test.
  int descriptor = -1;
  for (const auto& link : std::filesystem::directory_iterator("/proc/self/fd")) {
    if (read_symlink(link).string().starts_with(temp.path())) descriptor = std::stoi(link.path().filename());
  }

  const Payload filler(4 << 20);
  // 1024 fillers of 4 MiB make 2^32 bytes, so the next frame starts beyond 32-bit offsets.
  for (off_t written = 0; written < off_t{4} << 30; written += std::ssize(filler)) {
    ASSERT_TRUE(store.WriteTempFrame(ZOVORURE_FRAME_P, 1, filler));
    // The filler is given back at once, so that the test needs no room on the disk.
    ASSERT_EQ(fallocate(descriptor, FALLOC_FL_PUNCH_HOLE | FALLOC_FL_KEEP_SIZE, written, std::ssize(filler)), 0);
  }
  ASSERT_TRUE(store.WriteTempFrame(ZOVORURE_FRAME_I, 2, Payload{1, 2, 3}));

  Payload buffer;
  // Filler and punched holes both read as zero; a wrapped write would show here.
  EXPECT_THAT(store.ReadIndexedFrame(&buffer).value().payload[0], 0) << "the first frame was not overwritten";
  // The fillers are P-frames, so this search finds the last frame written.
  store.SetCursor(store.FindIFrameFrom(0).value());
  EXPECT_THAT(store.ReadIndexedFrame(&buffer).value().payload[2], 3);
}

}  // namespace
}  // namespace davoravevor::test
