/*
 * Checks the two clocks that pace play: one tells how long to wait for the next picture, the other
 * moves a play position through the range of stamps received. Timed tests of the first set up a
 * ManualClock before the PlayClock, whose first interval runs from its construction. The group
 * clock is handed the elapsed milliseconds directly.
 */
#include <gtest/gtest.h>

#include <climits>

#include "foundation/manual_clock.h"
#include "player/group_clock.h"
#include "player/play_clock.h"

namespace davoravevor::test {
namespace {

constexpr uint64_t kSecond = 1'000'000;

// 0 when the picture is due.
uint32_t WaitFor(PlayClock& clock, uint32_t interval_ms) {
  // Asking has an effect: when the picture is due, the clock moves on, and the next call asks
  // about the picture after it.
  uint32_t wait_ms = 0;
  clock.IsTimeToPlay(interval_ms, &wait_ms);
  return wait_ms;
}

TEST(PlayClock, RoundsIntervalsWithoutDrift) {
  EXPECT_EQ(PtsDiffToMs(0, 40499), 40U);
  EXPECT_EQ(PtsDiffToMs(0, 40500), 41U);
  EXPECT_EQ(PtsDiffToMs(100, 50), 40U);
  EXPECT_EQ(PtsDiffToMs(0, UINT64_MAX), UINT32_MAX);
  uint32_t total = 0;
  // Rounding each step of 33.3 ms by itself would give 300 * 33 = 9900; steps of 33 and 34 must
  // mix to reach 10000.
  for (uint64_t i = 0; i < 300; ++i) total += PtsDiffToMs(i * kSecond / 30, (i + 1) * kSecond / 30);
  EXPECT_EQ(total, 10000U);
}

TEST(PlayClock, ScalesIntervalsByRateAndDirection) {
  PlayClock clock;
  // Rate 3 divides the 40 ms by 3, while -1 and -2 are slow rates that multiply it by 2 and 4. The
  // extreme rate gives the largest value instead of overflowing.
  for (const auto& [rate, ms] : {std::pair{0, 40U}, {1, 40}, {3, 13}, {-1, 80}, {-2, 160}, {INT_MIN, UINT32_MAX}}) {
    clock.SetPlayRate(rate);
    EXPECT_EQ(clock.CalcFrameInterval(kSecond, kSecond + 40000), ms) << rate;
    EXPECT_EQ(clock.CalcFrameInterval(0, 9 * kSecond), ms) << "before the first picture";
  }
  clock.SetPlayRate(-2);
  EXPECT_EQ(clock.CalcFrameIntervalEx(3 * kSecond, kSecond), 500U);
  clock.SetPlayRate(0);
  clock.SetBackward(true);
  EXPECT_EQ(clock.CalcFrameInterval(3 * kSecond, kSecond), 2000U);
}

TEST(PlayClock, MakesUpLatenessAlsoAcrossTheWrapOfTheTickCount) {
  for (const uint32_t start : {1000U, UINT32_MAX - 20, UINT32_MAX - 60}) {
    ManualClock time(start);
    PlayClock clock;
    time.Advance(10);
    EXPECT_EQ(WaitFor(clock, 40), 30U);
    time.Advance(40);
    EXPECT_EQ(WaitFor(clock, 40), 0U);
    EXPECT_EQ(WaitFor(clock, 40), 30U) << "10 ms late shortens the next wait";
    // Now 130 ms after the start, the pictures due at 80 and 120 are both late and come at once.
    // The skipped gap starts the count anew at 130, so the last wait is a full 40.
    time.Advance(80);
    EXPECT_EQ(WaitFor(clock, 40), 0U);
    EXPECT_EQ(WaitFor(clock, 40), 0U);
    EXPECT_EQ(WaitFor(clock, 6000), 0U) << "a gap is skipped";
    EXPECT_EQ(WaitFor(clock, 40), 40U);
  }
}

TEST(PlayClock, ReachesRateFourAtThirtyPicturesASecond) {
  ManualClock time;
  PlayClock clock;
  clock.SetPlayRate(4);
  const uint32_t start = GetTickCount();
  // These 120 pictures span 4 s, so they should take 1 s. Waking 3 ms late for each would add some
  // 360 ms if the clock didn't make it up.
  for (uint64_t i = 30; i < 150; ++i) {
    const uint32_t interval = clock.CalcFrameInterval(i * kSecond / 30, (i + 1) * kSecond / 30);
    while (const uint32_t wait_ms = WaitFor(clock, interval)) time.Advance(wait_ms + 3);  // threads wake late
  }
  EXPECT_NEAR(GetTickCount() - start, 1000, 40);
}

TEST(PlayClock, StartsAfreshAfterAPauseAndAChangeOfGear) {
  // From 2 to 3 and from -1 to -2 the 30 ms already waited still count, which leaves 10; the other
  // changes start the interval anew.
  for (const auto& [from, to, wait] : {std::tuple{2, 3, 10U}, {2, 6, 40}, {0, -1, 40}, {-1, 0, 40}, {-1, -2, 10}}) {
    ManualClock time;
    PlayClock clock;
    clock.SetPlayRate(from);
    time.Advance(30);
    clock.SetPlayRate(to);
    EXPECT_EQ(WaitFor(clock, 40), wait) << from << " to " << to;

    clock.Pause(true);
    time.Advance(3000);
    clock.SetPlayRate(to);
    EXPECT_FALSE(clock.IsPaused());
    EXPECT_EQ(WaitFor(clock, 40), 40U);
  }
}

TEST(GroupClock, RunsAtItsRateBetweenTheStampsThatHaveArrived) {
  GroupClock clock;
  clock.OnFrame(ZOVORURE_FRAME_AUDIO, 8 * kSecond);
  clock.OnFrame(ZOVORURE_FRAME_I, 10 * kSecond);
  clock.OnFrame(ZOVORURE_FRAME_P, 20 * kSecond);
  EXPECT_EQ(clock.GetPlaySeconds(), 0U);
  clock.Advance(0);
  EXPECT_EQ(clock.GetPlayStamp(), 10 * kSecond);
  EXPECT_TRUE(clock.IsFrameDue(10'499'999));
  EXPECT_FALSE(clock.IsFrameDue(10'500'000));

  clock.SetRate(2);
  clock.Advance(1000);
  clock.SetRate(-2);
  clock.Advance(2000);
  clock.Pause(true);
  clock.Advance(1000);
  EXPECT_EQ(clock.GetPlaySeconds(), 3U);
  EXPECT_FALSE(clock.CanAdvance());

  clock.Pause(false);
  clock.SetRate(INT_MAX);
  clock.Advance(10);
  // The position stops just under 50 ms past the newest stamp, 20 s, however fast the rate; a
  // newer frame makes room again.
  EXPECT_EQ(clock.GetPlayStamp(), 20'049'999U);
  EXPECT_FALSE(clock.CanAdvance());
  clock.SetPlayStamp(30 * kSecond);
  EXPECT_EQ(clock.GetPlayStamp(), 20'049'999U);
  clock.OnFrame(ZOVORURE_FRAME_P, 21 * kSecond);
  EXPECT_TRUE(clock.CanAdvance());
}

TEST(GroupClock, RestartsAtAnEarlierIFrameAndRunsBackward) {
  GroupClock clock;
  clock.SetBackward(true);
  clock.OnFrame(ZOVORURE_FRAME_I, 12 * kSecond);
  clock.Advance(0);
  clock.OnFrame(ZOVORURE_FRAME_P, 2 * kSecond);
  EXPECT_EQ(clock.GetPlayStamp(), 12 * kSecond);
  clock.OnFrame(ZOVORURE_FRAME_I, 3 * kSecond);
  EXPECT_EQ(clock.GetPlayStamp(), 0U);

  clock.SetPlayStamp(11 * kSecond);
  clock.Advance(1000);
  // Running back from 11 s, the clock is now at 10 s. Pictures less than half a second further
  // back are due; one 5 s away must wait, but one 6 s away is let through.
  for (const auto& [ms, due] : {std::pair{9600, true}, {9500, false}, {5000, false}, {4000, true}}) {
    EXPECT_EQ(clock.IsFrameDue(ms * 1000), due) << ms;
  }
  clock.Advance(60000);
  EXPECT_EQ(clock.GetPlayStamp(), 3 * kSecond);
}

}  // namespace
}  // namespace davoravevor::test
