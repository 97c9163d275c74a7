// The browser the web tests drive, tried on a page of its own: it loads a page, evaluates in it,
// presses keys the page's handler sees with their code and key, and reads a canvas's pixels.

#include <gtest/gtest.h>

#include "tests/e2e/browser_support.h"

namespace pelmo::e2e {
namespace {

// A canvas with one blue pixel at (3, 2) on red, and a list of the keys pressed.
const char* const kStaticPage =
    "data:text/html,<canvas id=screen width=8 height=4></canvas><script>"
    "const g=document.getElementById('screen').getContext('2d');"
    "g.fillStyle='%23aa0000';g.fillRect(0,0,8,4);g.fillStyle='%230000aa';g.fillRect(3,2,1,1);"
    "window.keys=[];document.addEventListener('keydown',e=>{window.keys.push("
    "[e.code,e.key,e.shiftKey].join(' '));e.preventDefault();});</script>";

TEST(BrowserHarness, LoadsEvaluatesPressesKeysAndReadsTheCanvas) {
  std::unique_ptr<Browser> browser;
  PELMO_REQUIRE_BROWSER(browser);
  const std::string page = browser->Open(kStaticPage);
  ASSERT_NE(page, "") << browser->error();
  EXPECT_EQ(browser->Evaluate(page, "6 * 7"), 42);
  EXPECT_EQ(browser->Evaluate(page, "Promise.resolve('later')"), "later");

  const std::optional<CanvasPixels> canvas = browser->Canvas(page, "#screen");
  ASSERT_TRUE(canvas);
  EXPECT_EQ(canvas->width, 8);
  EXPECT_EQ(canvas->height, 4);
  EXPECT_EQ(canvas->ColourAt(3, 2), 0x0000aaU);
  EXPECT_EQ(canvas->ColourAt(0, 0), 0xaa0000U);
  EXPECT_EQ(canvas->ColourAt(7, 3), 0xaa0000U);
  EXPECT_FALSE(browser->Canvas(page, "#none"));

  browser->Type(page, "M1");
  browser->Key(page, {"PageUp", "PageUp"});
  browser->Key(page, {"Enter", "Enter"});
  EXPECT_EQ(browser->Evaluate(page, "window.keys"),
            nlohmann::json(
                {"KeyM M true", "Digit1 1 false", "PageUp PageUp false", "Enter Enter false"}));

  // A second page is a page of its own; closed, the first still answers.
  const std::string other = browser->Open(kStaticPage);
  ASSERT_NE(other, "") << browser->error();
  EXPECT_EQ(browser->Evaluate(other, "window.keys.length"), 0);
  browser->Close(other);
  EXPECT_EQ(browser->Evaluate(page, "window.keys.length"), 4);
}

TEST(BrowserHarness, Base64AsTheBrowserWritesIt) {
  EXPECT_EQ(Base64Decode(""), std::vector<uint8_t>{});
  EXPECT_EQ(Base64Decode("AP8="), (std::vector<uint8_t>{0x00, 0xff}));
  EXPECT_EQ(Base64Decode("TWFu"), (std::vector<uint8_t>{'M', 'a', 'n'}));
  EXPECT_EQ(Base64Decode("+/8A"), (std::vector<uint8_t>{0xfb, 0xff, 0x00}));
}

}  // namespace
}  // namespace pelmo::e2e
