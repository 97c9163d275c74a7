#include "device/web/web_frontend.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "device/console.h"
#include "device/screen_model.h"
#include "device/terminal/headless_frontend.h"
#include "tests/device/web/fake_web_channel.h"
#include "tests/support/png_picture.h"
#include "tests/support/test_console.h"

namespace pelmo {
namespace {

// A changed rectangle as a page receives it: where, and its decoded picture.
struct Rect {
  PictureArea area;
  PalettePicture picture;
};

int Uint16At(const std::vector<uint8_t>& bytes, size_t at) {
  return bytes[at] | bytes[at + 1] << 8;
}

Rect DecodeRect(const FakeWebChannel::Sent& sent) {
  EXPECT_TRUE(sent.binary);
  EXPECT_GE(sent.bytes.size(), 9u);
  EXPECT_EQ(sent.bytes[0], 1);
  Rect rect;
  rect.area = {Uint16At(sent.bytes, 1), Uint16At(sent.bytes, 3), Uint16At(sent.bytes, 5),
               Uint16At(sent.bytes, 7)};
  PictureRead read = ReadPalettePngBytes(std::span(sent.bytes).subspan(9));
  EXPECT_TRUE(read.picture) << read.error;
  if (read.picture) rect.picture = *read.picture;
  return rect;
}

// Every pixel of the rectangle has the colour the screen shows there (the F12 picture's).
void ExpectPixelsOfScreen(const Rect& rect, const ScreenModel& screen) {
  ASSERT_EQ(rect.picture.width, rect.area.width);
  ASSERT_EQ(rect.picture.height, rect.area.height);
  int wrong = 0;
  for (int y = 0; y < rect.area.height; ++y) {
    for (int x = 0; x < rect.area.width; ++x) {
      const uint32_t want = kEgaPalette[screen.PixelAt(rect.area.x + x, rect.area.y + y)];
      if (rect.picture.ColourAt(x, y) != want) ++wrong;
    }
  }
  EXPECT_EQ(wrong, 0);
}

struct Pages {
  Pages() {
    auto inner = std::make_unique<HeadlessFrontend>();
    headless = inner.get();
    web = std::make_unique<WebFrontend>(std::move(inner), channel);
  }
  // A page that has had its greeting, with what it was sent so far cleared.
  void Greeted(int page) {
    channel.Connect(page);
    web->ReadKeys(0);
    channel.sent(page).clear();
  }

  FakeWebChannel channel;
  HeadlessFrontend* headless = nullptr;
  std::unique_ptr<WebFrontend> web;
  ScreenModel screen;
};

void PaintMainScreen(ScreenModel& screen) {
  screen.SetGraphicsMode();
  screen.SetColor(15, 1);
  screen.ClearScreen();
  screen.Locate(3, 10);
  screen.PutText("VFO-A  14.250.00", false);
  screen.Draw("c14 d100 r200 d50 l200 u50");
}

TEST(WebFrontendTest, NewPageGetsHelloThenTheWholePictureAsF12SavesIt) {
  Pages p;
  PaintMainScreen(p.screen);
  p.channel.Connect(1);
  p.web->Present(p.screen);

  const auto& sent = p.channel.sent(1);
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_FALSE(sent[0].binary);
  EXPECT_EQ(sent[0].text, R"({"type":"hello","width":640,"height":350})");
  const Rect whole = DecodeRect(sent[1]);
  EXPECT_EQ(whole.area, (PictureArea{0, 0, 640, 350}));
  ExpectPixelsOfScreen(whole, p.screen);
  // And what the server answers for /screen.png is the F12 picture's file itself.
  TempDir dir;
  const std::string path = (dir.path() / "f12.png").string();
  ASSERT_TRUE(p.screen.SavePng(path));
  const std::optional<std::string> file = dir.Read("f12.png");
  ASSERT_TRUE(p.channel.picture);
  const std::vector<uint8_t> served = p.channel.picture();
  EXPECT_EQ(std::string(served.begin(), served.end()), file.value_or(""));
}

TEST(WebFrontendTest, PageThatComesToAnIdleScreenIsGreetedWithoutAPresent) {
  Pages p;
  PaintMainScreen(p.screen);
  p.web->Present(p.screen);
  p.channel.Connect(7);
  p.web->ReadKeys(0);
  ASSERT_EQ(p.channel.sent(7).size(), 2u);
  ExpectPixelsOfScreen(DecodeRect(p.channel.sent(7)[1]), p.screen);
}

TEST(WebFrontendTest, AChangeSendsOnlyItsRectangle) {
  Pages p;
  PaintMainScreen(p.screen);
  p.web->Present(p.screen);
  p.Greeted(1);

  p.screen.Locate(3, 17);
  p.screen.PutText("14.255.00", false);  // only the 5 kHz digit's cell differs
  p.web->Present(p.screen);

  const auto& sent = p.channel.sent(1);
  ASSERT_EQ(sent.size(), 1u);
  const Rect rect = DecodeRect(sent[0]);
  EXPECT_EQ(rect.area, (PictureArea{(22 - 1) * 8, (3 - 1) * 14, 8, 14}));
  ExpectPixelsOfScreen(rect, p.screen);
  // White on blue: the rectangle's palette holds those two alone, to keep it small.
  EXPECT_EQ(rect.picture.palette, (std::vector<uint32_t>{kEgaPalette[1], kEgaPalette[15]}));
}

TEST(WebFrontendTest, ChangedAreasHoldEveryChangedCellInAFewRectangles) {
  struct Case {
    const char* what;
    std::vector<std::pair<int, int>> cells;  // 0-based row, column
    std::vector<PictureArea> areas;
  };
  const std::vector<Case> cases = {
      {"nothing", {}, {}},
      {"one cell", {{0, 0}}, {{0, 0, 8, 14}}},
      {"near on one row", {{2, 10}, {2, 14}}, {{80, 28, 40, 14}}},
      {"far apart on one row", {{2, 1}, {2, 70}}, {{8, 28, 8, 14}, {560, 28, 8, 14}}},
      {"rows next to each other", {{4, 3}, {5, 6}}, {{24, 56, 32, 28}}},
      {"rows apart", {{0, 0}, {24, 79}}, {{0, 0, 8, 14}, {632, 336, 8, 14}}},
  };
  const ScreenModel blank;
  for (const Case& c : cases) {
    std::vector<uint8_t> after(blank.pixels().begin(), blank.pixels().end());
    for (const auto& [row, col] : c.cells) {
      after[static_cast<size_t>(row * 14 + 5) * 640 + static_cast<size_t>(col * 8 + 3)] = 12;
    }
    EXPECT_EQ(ChangedAreas(blank.pixels(), after), c.areas) << c.what;
  }
}

TEST(WebFrontendTest, AnIdleScreenSendsNothing) {
  Pages p;
  PaintMainScreen(p.screen);
  p.web->Present(p.screen);
  p.Greeted(1);
  for (int i = 0; i < 200; ++i) {
    p.web->Present(p.screen);
    p.web->ReadKeys(0);
  }
  // Written again with the same text, nothing changes either.
  p.screen.Locate(3, 10);
  p.screen.PutText("VFO-A  14.250.00", false);
  p.web->Present(p.screen);
  EXPECT_TRUE(p.channel.sent(1).empty());
}

TEST(WebFrontendTest, KeysOfTwoPagesComeOneAReadInTheOrderTheyCame) {
  Pages p;
  p.channel.Connect(1);
  p.channel.Connect(2);
  auto key = [](const char* code, const char* k) {
    return std::string(R"({"type":"key","code":")") + code + R"(","key":")" + k +
           R"(","shift":false,"ctrl":false,"alt":false,"numlock":true})";
  };
  p.channel.Type(1, key("KeyM", "m"));
  p.channel.Type(2, key("Digit1", "1"));
  p.channel.Type(2, "not a key at all");
  p.channel.Type(1, R"({"type":"key","code":5})");
  p.channel.Type(1, key("Enter", "Enter"));
  p.headless->PushKey(KeyPress{'x', 0x2D, kShiftNumLock});

  std::vector<KeyPress> keys;
  for (int i = 0; i < 5; ++i) {
    const std::vector<KeyPress> read = p.web->ReadKeys(0);
    EXPECT_LE(read.size(), 2u);
    keys.insert(keys.end(), read.begin(), read.end());
  }
  const std::vector<KeyPress> expected = {{'x', 0x2D, kShiftNumLock},
                                          {'m', 0x32, kShiftNumLock},
                                          {'1', 0x02, kShiftNumLock},
                                          {'\r', 0x1C, kShiftNumLock}};
  EXPECT_EQ(keys, expected);
}

TEST(WebFrontendTest, APagesStepKeyReachesTheStepKeyEventOnlyWithNumLockOn) {
  FakeClock clock;
  RecordingSpeaker speaker{clock};
  CapturePrinter printer;
  TempDir dir;
  FakeWebChannel channel;
  WebFrontend web(std::make_unique<HeadlessFrontend>(), channel);
  Console console(ConsoleParts{web, clock, speaker, printer, dir.path()});
  int steps = 0;
  console.DefineKeyEvent(15, kShiftNumLock | kShiftCursorBlock, scan::kPgUp, [&] { ++steps; });
  console.EnableKeyEvent(15);
  channel.Connect(1);
  auto page_up = [](bool numlock, const char* code) {
    return std::string(R"({"type":"key","code":")") + code +
           R"(","key":"PageUp","shift":false,"ctrl":false,"alt":false,"numlock":)" +
           (numlock ? "true" : "false") + "}";
  };
  channel.Type(1, page_up(true, "PageUp"));
  channel.Type(1, page_up(false, "PageUp"));
  channel.Type(1, page_up(true, "Numpad9"));
  std::vector<Key> read;
  for (int i = 0; i < 10; ++i) {
    if (const std::optional<Key> key = console.PollKey()) read.push_back(*key);
  }
  EXPECT_EQ(steps, 1);
  // The cursor block's PgUp with NumLock off is an ordinary PgUp; the keypad's 9 a digit.
  EXPECT_EQ(read, (std::vector<Key>{kPgUp, '9'}));
}

TEST(WebFrontendTest, TheEndSendsTheLastPictureThenStoppedAndFlushes) {
  Pages p;
  PaintMainScreen(p.screen);
  p.web->Present(p.screen);
  p.Greeted(1);
  p.screen.SetColor(15, 4);
  p.screen.Locate(12, 20);
  p.screen.PutText("Radio not responding", false);
  p.web->Finish(p.screen, "pelmo: the line \"COM1\" failed");

  const auto& sent = p.channel.sent(1);
  ASSERT_EQ(sent.size(), 2u);
  ExpectPixelsOfScreen(DecodeRect(sent[0]), p.screen);
  EXPECT_FALSE(sent[1].binary);
  EXPECT_EQ(sent[1].text, R"({"type":"stopped","message":"pelmo: the line \"COM1\" failed"})");
  EXPECT_EQ(p.channel.flushes, std::vector<int>{WebFrontend::kFinishFlushMs});
  EXPECT_TRUE(p.headless->final_screen().has_value());
}

TEST(WebFrontendTest, APageGoneMidwayIsNoLongerSentAnything) {
  Pages p;
  PaintMainScreen(p.screen);
  p.web->Present(p.screen);
  p.Greeted(1);
  p.Greeted(2);
  p.channel.Disconnect(1);
  p.screen.Locate(1, 1);
  p.screen.PutText("X", false);
  p.web->Present(p.screen);
  EXPECT_TRUE(p.channel.sent(1).empty());
  EXPECT_EQ(p.channel.sent(2).size(), 1u);
}

}  // namespace
}  // namespace pelmo
