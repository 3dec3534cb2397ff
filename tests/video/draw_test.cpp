#include "video/draw.h"

#include <gmock/gmock.h>

#include <array>
#include <chrono>
#include <functional>
#include <thread>

#include "foundation/settings.h"
#include "support/wait.h"
#include "support/x_server.h"

namespace davoravevor::test {
namespace {

using testing::ElementsAre;
using Quarters = std::array<Rgb, 4>;  // top left, top right, bottom left, bottom right

constexpr Rgb kRed = {255, 0, 0}, kGreen = {0, 255, 0}, kBlue = {0, 0, 255}, kGrey = {98, 98, 98};
constexpr Quarters kPlain = {kRed, kGreen, kBlue, kGrey};
constexpr uint64_t kStamp = 0x500000007;

// Red, green, blue and grey quarters, in rows with gaps. Each plane ends with its last pixel.
class Picture {
 public:
  explicit Picture(Size size = {320, 240}) : size_(size) {
    constexpr uint8_t kSamples[3][4] = {{81, 145, 41, 100}, {90, 54, 240, 128}, {240, 34, 110, 128}};
    for (int plane = 0; plane < 3; ++plane) {
      const auto [width, height] = plane == 0 ? size : ChromaSizeOf(size);
      planes[plane].resize((width + kGap) * height - kGap);
      for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
          planes[plane][y * (width + kGap) + x] = kSamples[plane][y * 2 / height * 2 + x * 2 / width];
        }
      }
    }
  }

  YuvView GetView() const {
    return {planes[0].data(),
            size_.width + kGap,
            planes[1].data(),
            planes[2].data(),
            ChromaSizeOf(size_).width + kGap,
            size_};
  }

  static constexpr int kGap = 24;
  std::vector<uint8_t> planes[3];

 private:
  Size size_;
};

// Looks near the corners.
MATCHER_P(Shows, quarters, testing::PrintToString(quarters)) {
  bool same = true;
  for (int i = 0; i < 4; ++i) {
    const Rgb found = arg.At(i % 2 ? arg.width - 3 : 2, i / 2 ? arg.height - 3 : 2);
    *result_listener << found << ' ';
    same &= found.IsNear(quarters[i]);
  }
  return same;
}

Quarters All(Rgb color) {
  return {color, color, color, color};
}

// A drawing that notes what its display callback is told.
struct Drawing : CDraw {
  Drawing() {
    SetDisplayCB(this, [](uint32_t index, HWND window, uint32_t width, uint32_t height, uint64_t stamp,
                          uint32_t picture_width, uint32_t picture_height, uint32_t shown, void* user) {
      auto& self = *static_cast<Drawing*>(user);
      self.told = {index, window, width, height, stamp, picture_width, picture_height, shown};
      if (self.on_display) self.on_display();
    });
  }

  // Whether the picture reached the window.
  bool Draw(const Picture& picture = Picture()) {
    const YuvView view = picture.GetView();
    EXPECT_EQ(InitDraw(view.size.width, view.size.height), 0);
    EXPECT_EQ(DrawYUV420(view, 1, kStamp), 0);
    return told.back();
  }

  std::array<uint64_t, 8> told = {};
  std::function<void()> on_display;
};

class Draw : public testing::Test {
 protected:
  Draw() { draw_.SetHwnd(window_); }

  Screenshot Show(const Picture& picture = Picture()) {
    EXPECT_TRUE(Eventually([&] { return draw_.Draw(picture); }));
    return server_.Capture(window_);
  }

  XServer server_;
  const HWND window_ = server_.CreateWindow(200, 120);
  Drawing draw_;
};

// The box round the pixels of one colour.
ZOVORURE_Rect BoxOf(const Screenshot& shot, Rgb color) {
  ZOVORURE_Rect box = {shot.width, shot.height, 0, 0};
  for (int y = 0; y < shot.height; ++y) {
    for (int x = 0; x < shot.width; ++x) {
      if (!shot.At(x, y).IsNear(color)) continue;
      box = {std::min(box.left, x), std::min(box.top, y), std::max(box.right, x + 1), std::max(box.bottom, y + 1)};
    }
  }
  return box;
}

MATCHER_P4(IsAbout, left, top, right, bottom, "") {
  *result_listener << arg.left << ' ' << arg.top << ' ' << arg.right << ' ' << arg.bottom;
  return std::max({std::abs(arg.left - left), std::abs(arg.top - top), std::abs(arg.right - right),
                   std::abs(arg.bottom - bottom)}) <= 4;
}

TEST(DrawWithoutDisplay, KeepsItsSizeAndDrawsNothingWithSuccess) {
  Drawing draw;
  const Picture picture;
  EXPECT_FALSE(draw.IsSizeChanged(0, 0));
  EXPECT_NE(draw.DrawYUV420(picture.GetView(), 1, 0), 0);

  for (const char* display : {"", "nonsense", ":30999"}) {
    setenv("DISPLAY", display, 1);
    draw.SetHwnd(0x200001);
    EXPECT_FALSE(draw.Draw());
    EXPECT_THAT(draw.told, ElementsAre(0, 0x200001, 0, 0, kStamp, 320, 240, 0));
  }
  EXPECT_NE(draw.InitDraw(0, 240), 0);
  EXPECT_NE(draw.InitDraw(320, 0x80000000), 0);
  EXPECT_FALSE(draw.IsSizeChanged(320, 240));
  EXPECT_TRUE(draw.IsSizeChanged(320, 244));
  EXPECT_NE(draw.DrawYUV420(Picture({160, 120}).GetView(), 1, 0), 0);

  draw.FreeDraw();
  EXPECT_FALSE(draw.IsInitialized());
  EXPECT_NE(draw.DrawYUV420(picture.GetView(), 1, 0), 0);
}

TEST(DrawOnOtherServers, GivesTheSamePictureWithoutSharedMemoryAndAtOtherDepths) {
  const std::pair<Command, int> servers[] = {
      {{"-extension", "MIT-SHM"}, 24}, {{"-extension", "MIT-SHM"}, 16}, {{}, 16}, {{}, 30}};
  for (const auto& [arguments, depth] : servers) {
    XServer server(arguments, depth);
    const HWND window = server.CreateWindow(1001, 601);
    Drawing draw;
    draw.SetHwnd(window);
    ASSERT_TRUE(Eventually([&] { return draw.Draw(); }));
    EXPECT_THAT(server.Capture(window), Shows(kPlain)) << depth;
  }
}

TEST_F(Draw, FillsTheWindowThroughResizesAndPictureSizes) {
  const std::pair<Size, Size> cases[] = {{{320, 240}, {200, 120}}, {{320, 240}, {320, 240}},   {{320, 240}, {80, 60}},
                                         {{641, 483}, {901, 777}}, {{1920, 1080}, {640, 360}}, {{101, 101}, {33, 17}}};
  for (const auto& [picture, window] : cases) {
    server_.Resize(window_, window.width, window.height);
    server_.Capture(window_);  // by now the server has reported the resize
    const Screenshot shot = Show(Picture(picture));
    EXPECT_THAT(shot, Shows(kPlain));
    EXPECT_THAT(BoxOf(shot, kGreen), IsAbout(window.width / 2, 0, window.width, window.height / 2));
  }

  g_nWaterEnable = 1;
  server_.Resize(window_, 1, 1);
  Show();
  EXPECT_THAT(draw_.told, ElementsAre(0, window_, 1, 1, kStamp, 320, 240, 1));
  g_nWaterEnable = 0;
}

TEST_F(Draw, KeepsToItsAreaAndItsWindow) {
  const ZOVORURE_Rect area = {40, 20, 140, 100};
  draw_.SetHwndEx(window_, &area, 0);
  Screenshot shot = Show();
  EXPECT_THAT(shot, Shows(All(XServer::kBackground)));
  EXPECT_THAT(BoxOf(shot, kRed), IsAbout(40, 20, 90, 60));
  EXPECT_THAT(BoxOf(shot, kBlue), IsAbout(40, 60, 90, 100));

  const ZOVORURE_Rect overhanging = {-220, -140, 200, 120};
  EXPECT_EQ(draw_.SetPlayRect(&overhanging), 0);
  EXPECT_THAT(Show(), Shows(All(kGrey)));
  const ZOVORURE_Rect absurd = {INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX};
  draw_.SetPlayRect(&absurd);
  EXPECT_FALSE(draw_.Draw());

  const HWND other = server_.CreateWindow(100, 100, 300, 0);
  draw_.SetHwnd(other);
  server_.Clear(window_);
  EXPECT_THAT(Show(), Shows(All(XServer::kBackground)));
  EXPECT_THAT(server_.Capture(other), Shows(kPlain));
}

TEST_F(Draw, SmoothOptionAveragesFineDetail) {
  Picture stripes({600, 360});
  for (size_t i = 0; i < stripes.planes[0].size(); ++i) stripes.planes[0][i] = i % 3 == 1 ? 235 : 16;
  EXPECT_TRUE(Show(stripes).At(150, 90).IsNear({255, 255, 255}));
  draw_.SetDisplayOption(ZOVORURE_DISPLAY_SMOOTH);
  EXPECT_TRUE(Show(stripes).At(150, 90).IsNear({85, 85, 85}));
}

TEST_F(Draw, Mirrors) {
  const Quarters expected[] = {
      kPlain, {kGreen, kRed, kGrey, kBlue}, {kBlue, kGrey, kRed, kGreen}, {kGrey, kBlue, kGreen, kRed}};
  for (const uint32_t mode : {1, 2, 3, 0}) {
    EXPECT_EQ(draw_.SetMirrorMode(mode), 0);
    EXPECT_THAT(Show(), Shows(expected[mode]));
    EXPECT_THAT(Show(Picture({200, 120})), Shows(expected[mode]));
  }
}

TEST_F(Draw, ZoomsIntoAPointAndPans) {
  EXPECT_EQ(draw_.SetZoom(200, 4000, 6000), 0);
  EXPECT_THAT(BoxOf(Show(), kRed), IsAbout(0, 0, 120, 48));
  draw_.SetZoom(400, 6000, 4000);  // where the quarters meet now
  EXPECT_THAT(BoxOf(Show(), kRed), IsAbout(0, 0, 120, 48));

  EXPECT_NE(draw_.SetOffsetEnd(ZOVORURE_POINT(0, 0)), 0);
  EXPECT_EQ(draw_.SetOffsetStart(1, ZOVORURE_POINT(6000, 4000)), 0);
  EXPECT_EQ(draw_.SetOffsetEnd(ZOVORURE_POINT(5000, 5000)), 0);
  EXPECT_EQ(draw_.SetOffsetEnd(ZOVORURE_POINT(2000, 7000)), 0);
  EXPECT_THAT(BoxOf(Show(), kRed), IsAbout(0, 0, 40, 84));
  draw_.SetOffsetEnd(ZOVORURE_POINT(INT32_MIN, INT32_MAX));
  EXPECT_THAT(Show(), Shows(All(kGreen)));
  draw_.SetOffsetStart(0, 0);
  EXPECT_NE(draw_.SetOffsetEnd(ZOVORURE_POINT(0, 0)), 0);

  draw_.SetZoom(0, 0, 0);
  EXPECT_THAT(Show(), Shows(kPlain));
  draw_.SetMirrorMode(ZOVORURE_MIRROR_LEFT_RIGHT);
  draw_.SetZoom(UINT32_MAX, 0, UINT32_MAX);  // points are on what is shown
  EXPECT_THAT(Show(Picture({33, 21})), Shows(All(kGrey)));
}

TEST_F(Draw, AdjustsColours) {
  const struct {
    std::array<int32_t, 4> values;
    Rgb red_becomes, grey_becomes;
  } cases[] = {
      {{128, 40, 128, 0}, {255, 46, 46}, {144, 144, 144}}, {{0, 0, 0, 0}, {130, 130, 130}, {130, 130, 130}},
      {{255, 0, 0, 0}, {22, 22, 22}, {66, 66, 66}},        {{128, 0, 64, 0}, {165, 38, 38}, kGrey},
      {{128, 0, 128, 127}, {0, 152, 152}, kGrey},          {{128, 0, 128, 42}, {114, 101, 0}, kGrey},
  };
  for (const auto& [values, red, grey] : cases) {
    EXPECT_EQ(draw_.SetColorParams(values[0], values[1], values[2], values[3], 0), 0);
    const Screenshot shot = Show(Picture({200, 120}));
    EXPECT_TRUE(shot.At(10, 10).IsNear(red, 6)) << shot.At(10, 10) << " for " << red;
    EXPECT_TRUE(shot.At(190, 110).IsNear(grey, 3)) << shot.At(190, 110) << " for " << grey;
  }

  std::array<int32_t, 4> got;
  draw_.SetColorParams(300, -200, -5, 50, 0);
  EXPECT_EQ(draw_.GetColorParams(&got[0], &got[1], &got[2], &got[3]), 0);
  EXPECT_THAT(got, ElementsAre(255, -127, 0, 50));
  EXPECT_NE(draw_.GetColorParams(&got[0], &got[1], &got[2], nullptr), 0);
  draw_.SetColorParams(1, 2, 3, 4, 1);
  draw_.GetColorParams(&got[0], &got[1], &got[2], &got[3]);
  EXPECT_THAT(got, ElementsAre(128, 0, 128, 0));
  EXPECT_THAT(Show(), Shows(kPlain));
}

TEST_F(Draw, ShowsTextsByIndex) {
  constexpr Rgb kOrange = {255, 160, 0}, kWhite = {255, 255, 255};
  const Screenshot plain = Show();
  draw_.SetOSDText(0, "█", 30, 40, ZOVORURE_ANCHOR_BOTTOM, ZOVORURE_RGB(255, 160, 0));
  EXPECT_EQ(draw_.ShowStatusText("██\n█", true), 0);
  draw_.SetMirrorMode(3);
  const Screenshot shot = Show();
  EXPECT_THAT(BoxOf(shot, kOrange), IsAbout(30, 80, 44, 101));
  EXPECT_THAT(BoxOf(shot, kWhite), IsAbout(20, 10, 48, 52));

  draw_.SetMirrorMode(0);
  draw_.SetOSDText(0, "", 0, 0, 0, 0);
  draw_.SetOSDText(5, "far away", UINT32_MAX, UINT32_MAX, ZOVORURE_ANCHOR_BOTTOM, 0);
  draw_.SetOSDText(ZOVORURE_OSD_COUNT, "no such index", 0, 0, 0, 0);
  draw_.SetOSDText(1, nullptr, 0, 0, 0, 0);
  EXPECT_TRUE(Show() == plain);

  // A broken text shows what it can, and a long one is cut between two characters. Both hang over the edges.
  const auto shown = [&](const std::string& text) {
    draw_.SetOSDText(1, text.c_str(), 170, 125, ZOVORURE_ANCHOR_BOTTOM, 0);
    return Show();
  };
  std::string long_text;
  while (long_text.size() < 600) long_text += "é";
  EXPECT_TRUE(shown("a\xFFz") == shown("a?z"));
  EXPECT_TRUE(shown(long_text) == shown("éééééé"));
  EXPECT_FALSE(Show() == plain);
}

TEST_F(Draw, CallbacksGetThePictureAndMayUseTheControls) {
  struct Seen {
    Drawing* draw;
    std::vector<uint8_t> picture = {};
    std::array<uint32_t, 4> values = {};
  } seen = {&draw_};
  draw_.SetDecCB(&seen, [](const uint8_t* picture, uint32_t size, uint32_t width, uint32_t height, uint32_t stamp_low,
                           uint32_t stamp_high, void* user) {
    auto& into = *static_cast<Seen*>(user);
    into.picture.assign(picture, picture + size);
    into.values = {width, height, stamp_low, stamp_high};
    std::thread([&] { into.draw->SetMirrorMode(ZOVORURE_MIRROR_LEFT_RIGHT); }).join();
  });
  // Another thread would hang on any lock that the drawing thread still held.
  draw_.on_display = [&] {
    std::thread([&] {
      draw_.SetHwnd(window_);
      draw_.FreeDraw();
    }).join();
  };
  draw_.SetIndex(9);

  Show(Picture({4, 2}));
  EXPECT_THAT(seen.picture, ElementsAre(81, 81, 145, 145, 41, 41, 100, 100, 90, 54, 240, 34));
  EXPECT_THAT(seen.values, ElementsAre(4, 2, 7, 5));
  EXPECT_THAT(draw_.told, ElementsAre(9, window_, 200, 120, kStamp, 4, 2, 1));
  EXPECT_THAT(Show(), Shows(Quarters{kGreen, kRed, kGrey, kBlue}));
}

TEST_F(Draw, ControlsAndDrawsFromOtherThreadsAreSafe) {
  draw_.SetDisplayCB(nullptr, nullptr);
  draw_.SetDecCB(nullptr, [](const uint8_t*, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t, void*) {});
  std::atomic<bool> done = false;
  const auto play = [&](Size size) {
    const Picture picture(size);
    while (!done) {
      draw_.InitDraw(size.width, size.height);
      draw_.DrawYUV420(picture.GetView(), 1, 0);
      std::this_thread::sleep_for(std::chrono::microseconds(100));
    }
  };
  std::thread small(play, Size{120, 100}), large(play, Size{640, 480});
  for (int i = 0; i < 100; ++i) {
    const ZOVORURE_Rect area = {i, i, 3 * i, 2 * i};
    draw_.SetHwndEx(i % 10 ? window_ : 0, i % 2 ? &area : nullptr, 0);
    draw_.SetOSDText(i % 3, "text", i, i, 0, 0);
    draw_.SetZoom(100 + 30 * i, 100 * i, 0);
    draw_.SetMirrorMode(i);
    draw_.SetColorParams(i, i, i, i, i % 2);
    server_.Resize(window_, 1 + 7 * i, 400 - 3 * i);
  }
  done = true;
  small.join();
  large.join();
}

TEST_F(Draw, WaitsForAWindowThatIsToComeAndGivesUpADestroyedOne) {
  const HWND coming = server_.GetNextWindowId();
  draw_.SetHwnd(coming);
  EXPECT_FALSE(draw_.Draw());
  server_.CreateWindow(100, 100, 300, 0);
  EXPECT_TRUE(Eventually([&] { return draw_.Draw(); }));
  EXPECT_THAT(server_.Capture(coming), Shows(kPlain));

  server_.DestroyWindow(coming);
  EXPECT_FALSE(draw_.Draw());
  draw_.SetHwnd(window_ | HWND{1} << 32);
  EXPECT_FALSE(draw_.Draw());
  draw_.SetHwnd(window_);
  EXPECT_THAT(Show(), Shows(kPlain));
}

TEST_F(Draw, OutlivesItsServer) {
  Show();
  server_.Kill();
  for (int i = 0; i < 3; ++i) EXPECT_FALSE(draw_.Draw());

  XServer next;
  const HWND window = next.CreateWindow(100, 100);
  draw_.SetHwnd(window);
  EXPECT_TRUE(Eventually([&] { return draw_.Draw(); }));
}

TEST(DrawOnOtherServers, AStalledServerHoldsUpOneDrawAndNoClose) {
  for (const Command& arguments : {Command{}, Command{"-extension", "MIT-SHM"}}) {
    XServer server(arguments);
    const HWND window = server.CreateWindow(800, 600);
    Drawing kept, connecting;
    auto closed = std::make_unique<Drawing>();
    kept.SetHwnd(window);
    closed->SetHwnd(window);
    ASSERT_TRUE(Eventually([&] { return kept.Draw() && closed->Draw(); }));

    server.Freeze(true);
    connecting.SetHwnd(window);
    const auto play = [](Drawing* draw) {
      const Picture picture;
      for (int i = 0; i < 200; ++i) EXPECT_FALSE(draw->Draw(picture));  // too many to wait for each
    };
    std::thread first(play, &kept), second(play, &connecting);
    play(closed.get());
    closed.reset();
    first.join();
    second.join();

    server.Freeze(false);
    EXPECT_TRUE(Eventually([&] { return kept.Draw() && connecting.Draw(); }));
    EXPECT_THAT(server.Capture(window), Shows(kPlain));
  }
}

}  // namespace
}  // namespace davoravevor::test
