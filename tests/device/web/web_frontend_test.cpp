/*
 * Checks a WebFrontend by playing both of its neighbours: a ScreenModel that the test paints and a
 * FakeWebChannel that stands for the pages. A test hands the screen to Present(), rebuilds the
 * page's picture from the binary messages with PageOf(), and compares it with the screen pixel by
 * pixel. After the greeting a page is sent only differences, so the picture returned by Greeted()
 * has to be passed on as the start for the next PageOf(). Keys go the other way, typed into the
 * channel and taken out through ReadKeys() or a Console.
 */
#include "device/web/web_frontend.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "device/console.h"
#include "device/screen_model.h"
#include "device/terminal/headless_frontend.h"
#include "tests/device/web/fake_web_channel.h"
#include "tests/support/page_picture.h"
#include "tests/support/test_console.h"

namespace pelmo {
namespace {

// The picture a page builds from what it was sent.
PagePicture PageOf(const std::vector<FakeWebChannel::Sent>& sent, PagePicture page = {}) {
  // Messages are applied in the order sent, since each one changes the picture left by those
  // before it. Text messages draw nothing and are passed over. A message the page cannot apply is
  // reported with EXPECT, because ASSERT needs a function that returns void.
  for (const FakeWebChannel::Sent& message : sent) {
    if (message.binary) {
      EXPECT_TRUE(page.Apply(message.bytes)) << page.error();
    }
  }
  return page;
}

size_t BytesOf(const std::vector<FakeWebChannel::Sent>& sent) {
  size_t bytes = 0;
  // A message has either text or bytes, so adding both sizes counts each payload once. A text
  // message sent beside the drawing would also count against a case's limit.
  for (const FakeWebChannel::Sent& message : sent)
    bytes += message.bytes.size() + message.text.size();
  return bytes;
}

// Every pixel of the page has the colour the screen shows there (the F12 picture's).
void ExpectPageShowsScreen(const PagePicture& page, const ScreenModel& screen) {
  // The wrong pixels are counted and reported as one failure; an EXPECT for each could print up to
  // 640 * 350 = 224000 of them.
  int wrong = 0;
  for (int y = 0; y < ScreenModel::kHeight; ++y) {
    for (int x = 0; x < ScreenModel::kWidth; ++x)
      wrong += page.PixelAt(x, y) != screen.PixelAt(x, y);
  }
  EXPECT_EQ(wrong, 0);
}

// The channel is declared before the front end that uses it, so it is built first and destroyed
// last.
struct Pages {
  Pages() {
    auto inner = std::make_unique<HeadlessFrontend>();
    // The plain pointer is taken before the move, which leaves the object where it is but gives it
    // to web. It is good for as long as web lives.
    headless = inner.get();
    web = std::make_unique<WebFrontend>(std::move(inner), channel);
  }
  // A page that has had its greeting, with what it was sent so far cleared; its picture so far.
  PagePicture Greeted(int page) {
    channel.Connect(page);
    // Connect() only puts the page on the channel's lists; it is this read that makes the front
    // end notice it and greet it. The picture in the greeting is the one last presented, so the
    // tests call Present() first.
    web->ReadKeys(0);
    PagePicture picture = PageOf(channel.sent(page));
    channel.sent(page).clear();
    return picture;
  }

  FakeWebChannel channel;
  HeadlessFrontend* headless = nullptr;
  std::unique_ptr<WebFrontend> web;
  ScreenModel screen;
};

// The common starting picture, with text cells and drawn lines both, so that changes can touch
// either kind. It sets the mode and clears first, which lets a case use it on a used screen as a
// complete repaint.
void PaintMainScreen(ScreenModel& screen) {
  screen.SetGraphicsMode();
  screen.SetColor(15, 1);
  screen.ClearScreen();
  screen.Locate(3, 10);
  screen.PutText("VFO-A  14.250.00", false);
  screen.Draw("c14 d100 r200 d50 l200 u50");
}

TEST(WebFrontendTest, NewPageGetsHelloTheFontThenTheWholePictureAsF12SavesIt) {
  Pages p;
  PaintMainScreen(p.screen);
  // The page is there before the first Present(), so greeting and picture both come out of that
  // one call.
  p.channel.Connect(1);
  p.web->Present(p.screen);

  const auto& sent = p.channel.sent(1);
  ASSERT_EQ(sent.size(), 3u);
  EXPECT_FALSE(sent[0].binary);
  EXPECT_EQ(sent[0].text, R"({"type":"hello","width":640,"height":350})");
  ASSERT_TRUE(sent[1].binary && sent[2].binary);
  EXPECT_EQ(sent[1].bytes[0], 5);  // the font comes before anything drawn with it
  EXPECT_EQ(std::vector<uint8_t>(sent[2].bytes.begin(), sent[2].bytes.begin() + 9),
            (std::vector<uint8_t>{1, 0, 0, 0, 0, 128, 2, 94, 1}));  // the whole 640 x 350
  ExpectPageShowsScreen(PageOf(sent), p.screen);
  // And what the server answers for /screen.png is the F12 picture's file itself.
  TempDir dir;
  const std::string path = (dir.path() / "f12.png").string();
  ASSERT_TRUE(p.screen.SavePng(path));
  const std::optional<std::string> file = dir.Read("f12.png");
  // Calling an empty std::function would throw, so the test stops here if the front end gave the
  // channel no picture source.
  ASSERT_TRUE(p.channel.picture);
  const std::vector<uint8_t> served = p.channel.picture();
  EXPECT_EQ(std::string(served.begin(), served.end()), file.value_or(""));
}

TEST(WebFrontendTest, PageThatComesToAnIdleScreenIsGreetedWithoutAPresent) {
  Pages p;
  PaintMainScreen(p.screen);
  p.web->Present(p.screen);
  p.channel.Connect(7);
  // The page came after the picture was presented, so the front end must have kept that picture to
  // greet it from a mere read of the keys.
  p.web->ReadKeys(0);
  ASSERT_EQ(p.channel.sent(7).size(), 3u);
  ExpectPageShowsScreen(PageOf(p.channel.sent(7)), p.screen);
}

TEST(WebFrontendTest, AChangedDigitGoesAsItsCharacterInItsCell) {
  Pages p;
  PaintMainScreen(p.screen);
  p.web->Present(p.screen);
  const PagePicture page = p.Greeted(1);

  // Locate() counts from 1. The frequency starts at column 17, so the digit that turns from 0 to 5
  // is at column 22, which is column 21 in the message.
  p.screen.Locate(3, 17);
  p.screen.PutText("14.255.00", false);  // only the 5 kHz digit's cell differs
  p.web->Present(p.screen);

  const auto& sent = p.channel.sent(1);
  ASSERT_EQ(sent.size(), 1u);
  // Text cells: row 2, column 21 (from 0), one cell, '5' white (15) on blue (1).
  EXPECT_EQ(sent[0].bytes, (std::vector<uint8_t>{3, 2, 21, 1, '5', 0x1F}));
  ExpectPageShowsScreen(PageOf(sent, page), p.screen);
}

// Each change takes the page to the screen's picture exactly, in about as many bytes as the
// change needs.
TEST(WebFrontendTest, EachKindOfChangeReachesThePageExactlyAndSmall) {
  // One change made to a painted and already greeted screen. The limit covers all that the page is
  // sent for it, and is an upper bound, not the exact size.
  struct Case {
    const char* what;
    std::function<void(ScreenModel&)> change;
    size_t most_bytes;
  };
  const std::vector<Case> cases = {
      {"the clock's seconds",
       [](ScreenModel& s) {
         // Only the last of the eight characters differs from the 12:00:00 painted before. One
         // changed cell takes six bytes, as in the digit test above, so the limit of 8 leaves no
         // room for the whole clock.
         s.Locate(1, 72);
         s.PutText("12:00:01", false);
       },
       8},
      {"an S-graph bar with the grid drawn again over it",
       [](ScreenModel& s) {
         // The bar runs up from y 332 through the grid line at y 305, and the grid is then drawn
         // over it. Present() sees only the result, in which the crossing point has its old colour
         // again.
         s.SetPoint(300, 332);
         s.Draw("c2 u60");
         s.SetPoint(0, 305);
         s.Draw("c3 r605");
       },
       20},
      {"a bar drawn over a text cell",
       [](ScreenModel& s) {
         // With cells of 8 x 14 pixels, x 76 is in column 76 / 8 = 9 and y 44 in row 44 / 14 = 3,
         // counted from 0: inside the T of METER. Twenty pixels down, the bar has gone on into the
         // row below, which starts at y 56.
         s.SetPoint(76, 44);
         s.Draw("c4 d20");
       },
       16},
      {"text written over lines drawn before",
       [](ScreenModel& s) {
         // The text has more characters than the limit has bytes, so it passes only if the
         // repeated A is sent as a run.
         s.Locate(8, 10);
         s.PutText("AAAAAAAAAAAAAAAAAAAAAAAAAA", false);
       },
       12},
      {"the lower area cleared",
       [](ScreenModel& s) {
         s.SetColor(7, 0);
         for (int row = 10; row <= 24; ++row) {
           s.Locate(row, 1);
           s.PutText(std::string(80, ' '), false);
         }
       },
       15 * 5 + 1},  // a repeated blank a row
      {"a line across text and cells", [](ScreenModel& s) { s.Draw("c12 r400 d200 l400 u200"); },
       300},
      {"the whole screen scrolled",
       [](ScreenModel& s) {
         // Row 25 is the last one, 350 / 14, so ending a line there moves the whole picture up.
         // Nearly everything changes place, yet 400 bytes have to do.
         s.Locate(25, 1);
         s.PutText("last line", true);
       },
       400},
      {"another screen", [](ScreenModel& s) { PaintMainScreen(s); }, 400},
  };
  for (const Case& c : cases) {
    // Each case has its own channel and screen, so no change is measured on top of another. The
    // texts and the grid painted here are what the cases then change: the clock, the METER cells
    // and the line at y 305.
    Pages p;
    PaintMainScreen(p.screen);
    p.screen.Locate(4, 8);
    p.screen.PutText("METER  S5", false);
    p.screen.Locate(1, 72);
    p.screen.PutText("12:00:00", false);
    p.screen.SetPoint(0, 305);
    p.screen.Draw("c3 r605");  // the S-graph's grid
    p.web->Present(p.screen);
    const PagePicture page = p.Greeted(1);
    c.change(p.screen);
    p.web->Present(p.screen);
    const auto& sent = p.channel.sent(1);
    SCOPED_TRACE(c.what);
    ExpectPageShowsScreen(PageOf(sent, page), p.screen);
    // The size is checked beside the pixels because sending the whole picture again would pass the
    // pixel check for every case.
    EXPECT_LE(BytesOf(sent), c.most_bytes);
  }
}

// Many changes of every kind, one after the other, leave the page with the screen's picture.
TEST(WebFrontendTest, ARandomRunOfChangesLeavesThePageExact) {
  Pages p;
  PaintMainScreen(p.screen);
  p.web->Present(p.screen);
  PagePicture page = p.Greeted(1);
  std::mt19937 random(20270103);
  // Both ends are included. The seed is fixed, so a build repeats its own run; another compiler or
  // library may get another one, as the distribution's method and the order in which arguments are
  // evaluated are left to them.
  auto pick = [&](int low, int high) { return std::uniform_int_distribution(low, high)(random); };
  for (int step = 0; step < 300; ++step) {
    switch (pick(0, 3)) {
      case 0:
        p.screen.SetColor(pick(0, 15), pick(0, 15));
        p.screen.Locate(pick(1, 25), pick(1, 80));
        // Up to 30 characters may start as far right as column 80, and any code but 0 may come, so
        // text at the edge and unusual characters are covered too. The lines of the next case may
        // likewise leave the picture.
        p.screen.PutText(
            std::string(static_cast<size_t>(pick(1, 30)), static_cast<char>(pick(1, 255))), false);
        break;
      case 1:
        p.screen.SetPoint(pick(0, 639), pick(0, 349), pick(0, 15));
        p.screen.Draw("r" + std::to_string(pick(0, 300)) + " d" + std::to_string(pick(0, 200)));
        break;
      case 2:
        p.screen.SetPoint(pick(0, 639), pick(0, 349), pick(0, 15));
        break;
      default:
        // Clearing is rare, one in 21 of these steps, so that the picture can fill up. The other
        // steps change nothing and present the same screen again.
        if (pick(0, 20) == 0) p.screen.ClearScreen();
        break;
    }
    p.web->Present(p.screen);
    page = PageOf(p.channel.sent(1), page);
    // Cleared after use, or the next step would apply the same differences a second time.
    p.channel.sent(1).clear();
    // Once a step has failed the later ones build on a wrong picture, so the run stops there.
    if (HasFailure()) break;
  }
  ExpectPageShowsScreen(page, p.screen);
}

TEST(WebFrontendTest, ChangedAreasHoldEveryChangedCellInAFewRectangles) {
  struct Case {
    const char* what;
    std::vector<std::pair<int, int>> cells;  // 0-based row, column
    // In pixels: x, y, width, height. Columns 10 to 14 of row 2 become x 10 * 8 = 80, y 2 * 14 =
    // 28, width 5 * 8 = 40 and height 14, with the unchanged cells between them included.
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
      // One pixel inside the cell is enough to mark it, and the area must still grow to the cell's
      // edges. For row 2, column 10 it is y 33, x 83, at index 33 * 640 + 83 = 21203.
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
  // The screen is written to, but its pixels stay the same, so what counts is the picture and not
  // the call.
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
  // Neither this text nor the message after it, whose code is a number, is a key. Both must be
  // dropped without holding up the Enter typed behind them.
  p.channel.Type(2, "not a key at all");
  p.channel.Type(1, R"({"type":"key","code":5})");
  p.channel.Type(1, key("Enter", "Enter"));
  p.headless->PushKey(KeyPress{'x', 0x2D, kShiftNumLock});

  std::vector<KeyPress> keys;
  for (int i = 0; i < 5; ++i) {
    const std::vector<KeyPress> read = p.web->ReadKeys(0);
    // A read may bring the inner front end's key together with one from a page, hence two. Five
    // reads are more than the four keys need.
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
  // The event asks for NumLock and the cursor block together. Of the three keys typed below only
  // the first has both; the second lacks NumLock and the third comes from the keypad.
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
  // The key text says PageUp, but the code with NumLock on decides, and the result is the digit 9.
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
  const PagePicture page = p.Greeted(1);
  p.screen.SetColor(15, 4);
  p.screen.Locate(12, 20);
  p.screen.PutText("Radio not responding", false);
  // The red text was not presented before, so Finish() itself has to send it, ahead of the stopped
  // message. The quotes in the reason must come out escaped to keep the JSON whole.
  p.web->Finish(p.screen, "pelmo: the line \"COM1\" failed");

  const auto& sent = p.channel.sent(1);
  ASSERT_EQ(sent.size(), 2u);
  ExpectPageShowsScreen(PageOf({sent[0]}, page), p.screen);
  EXPECT_FALSE(sent[1].binary);
  EXPECT_EQ(sent[1].text, R"({"type":"stopped","message":"pelmo: the line \"COM1\" failed"})");
  EXPECT_EQ(p.channel.flushes, std::vector<int>{WebFrontend::kFinishFlushMs});
  EXPECT_TRUE(p.headless->final_screen().has_value());
}

TEST(WebFrontendTest, APageGoneMidwayIsNoLongerSentAnything) {
  Pages p;
  PaintMainScreen(p.screen);
  p.web->Present(p.screen);
  // Both pages are greeted and their records cleared, so what is counted at the end is the update
  // for the X alone.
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
