#include "foundation/frame_buffer.h"

#include <gmock/gmock.h>

#include <deque>
#include <numeric>
#include <random>

#include "support/failing_allocations.h"

namespace davoravevor::test {
namespace {

using testing::ElementsAre;
using Payload = std::vector<uint8_t>;

Payload Counting(size_t length, uint8_t first = 0) {
  Payload payload(length);
  std::iota(payload.begin(), payload.end(), first);
  return payload;
}

Payload ReadPayload(CFrameBuffer& queue) {
  Payload payload;
  queue.ReadFrame(&payload);
  return payload;
}

void Fill(CFrameBuffer& queue, std::initializer_list<uint64_t> stamps) {
  ASSERT_TRUE(queue.Create(8, 100));
  for (const uint64_t stamp : stamps) ASSERT_TRUE(queue.WriteFrame(stamp / 10 % 2, stamp, Counting(10)));
}

std::vector<uint64_t> Drain(CFrameBuffer& queue) {
  std::vector<uint64_t> stamps;
  while (const auto frame = queue.ReadFrame()) stamps.push_back(frame->stamp);
  return stamps;
}

TEST(FrameBuffer, BehavesLikeABoundedDequeThroughWrapsAndResizes) {
  CFrameBuffer queue;
  std::deque<Payload> model;
  size_t max_frames = 4, size = 100, used = 0;
  ASSERT_TRUE(queue.Create(max_frames, size));

  std::mt19937 random(1);
  for (int step = 0; step < 20000; ++step) {
    if (const unsigned action = random() % 16; action < 9) {
      const Payload payload = Counting(random() % 50, step);
      const size_t cut = random() % (payload.size() + 1);
      const bool fits = model.size() < max_frames && used + payload.size() <= size;
      ASSERT_EQ(queue.WriteFrameParts({0, static_cast<uint32_t>(payload.size()), 0}, Bytes(payload).first(cut),
                                      Bytes(payload).subspan(cut)),
                fits);
      if (fits) used += model.emplace_back(payload).size();
    } else if (action < 15 && !model.empty()) {
      ASSERT_EQ(ReadPayload(queue), model.front());
      used -= model.front().size();
      model.pop_front();
    } else {
      const size_t frames = random() % 7, bytes = random() % 2 ? used : random() % 150;  // often exactly what is held
      const bool fits = frames > 0 && bytes > 0 && frames >= model.size() && bytes >= used;
      ASSERT_EQ(queue.ReAllocFrame(frames, bytes), fits);
      if (fits) max_frames = frames, size = bytes;
    }
    ASSERT_EQ(queue.GetFreeBytes(), size - used);
    ASSERT_EQ(queue.IsFull(), model.size() == max_frames);
  }
}

TEST(FrameBuffer, RefusesSenselessSizesAndPieces) {
  CFrameBuffer queue;
  EXPECT_FALSE(queue.Create(4, 0));
  EXPECT_FALSE(queue.Create(4, -1));
  EXPECT_FALSE(queue.Create(0xFFFFFFFF, 100));
  EXPECT_FALSE(queue.WriteFrame(0, 0, {}));
  EXPECT_EQ(queue.GetNodeCount(), 0);

  ASSERT_TRUE(queue.Create(4, 100));
  EXPECT_FALSE(queue.WriteFrameParts({0, 10, 0}, Counting(4), Counting(7)));
  EXPECT_FALSE(queue.WriteFrame({0, 10, 0}, Counting(9)));
  EXPECT_EQ(queue.GetFrameNum(), 0);
}

TEST(FrameBuffer, ReportsAFailedAllocation) {
  CFrameBuffer queue;
  Fill(queue, {10});
  const FailingAllocations failing(1000000);
  EXPECT_FALSE(queue.ReAllocFrame(4, 1000000));
  EXPECT_EQ(ReadPayload(queue), Counting(10));
  EXPECT_FALSE(queue.Create(4, 1000000));
  EXPECT_FALSE(queue.WriteFrame(0, 0, Counting(1)));
}

TEST(FrameBuffer, KeepsAFrameThatExceedsTheRoomGiven) {
  CFrameBuffer queue;
  Fill(queue, {10});
  FrameHeader header;
  Payload room(10);
  uint32_t capacity = 9;
  EXPECT_FALSE(queue.ReadFrameEx(&header, room.data(), &capacity));
  EXPECT_TRUE(queue.ReadFrameEx(&header, room.data(), &capacity));
  EXPECT_EQ(room, Counting(10));
  EXPECT_FALSE(queue.ReadFrameEx(&header, room.data(), &capacity));
  EXPECT_EQ(capacity, 0U);
}

TEST(FrameBuffer, TrimsByStampCountAndType) {
  CFrameBuffer queue;
  Fill(queue, {10, 20, 30, 40});
  queue.ClearFrame(20);
  EXPECT_THAT(Drain(queue), ElementsAre(40));

  Fill(queue, {10, 20, 30, 40});
  queue.ReserveFrameEx(2);
  EXPECT_THAT(Drain(queue), ElementsAre(30, 40));

  Fill(queue, {10, 20, 30, 40, 50, 60});
  EXPECT_EQ(queue.FindStampOfTypes(std::array{7U, 0U}), 20U);
  queue.KeepFrameType(1, 2);
  EXPECT_THAT(Drain(queue), ElementsAre(30, 50));
}

TEST(FrameBuffer, MeasuresItsSpan) {
  CFrameBuffer queue;
  EXPECT_EQ(queue.GetFrameSpan(), std::nullopt);
  Fill(queue, {1000000, 1040900, 3500000});
  EXPECT_EQ(queue.GetFrameSpan(), 2500U);
  EXPECT_EQ(queue.GetHeadInterval(), 40);
  Fill(queue, {3500000, 1000000});
  EXPECT_EQ(queue.GetFrameSpan(), CFrameBuffer::kBackwardSpan);
  EXPECT_EQ(queue.GetHeadInterval(), -2500);
}

}  // namespace
}  // namespace davoravevor::test
