// The station in a real browser: pelmo --web on the stand-alone simulated radio (whose frame log
// shows what went out), in a tmux pane, watched by headless chromium pages. What a page shows is
// read from its canvas and compared with the picture F12 saves; keys pressed in a page must reach
// the radio as the PC's keys would.

#include <signal.h>

#include <chrono>
#include <regex>
#include <sstream>
#include <thread>

#include "tests/e2e/browser_support.h"
#include "tests/e2e/pane_support.h"
#include "tests/e2e/pelmo_run.h"
#include "tests/support/png_picture.h"

namespace pelmo::e2e {
namespace {

using Strings = std::vector<std::string>;

constexpr double kPageTimeoutS = 15;
constexpr const char* kFineStepUp = "00 00 00 00 8E";
constexpr const char* kMainVfo14250 = "00 50 42 01 0A";
const PlacedText kVfoQuestion = {18, 20, " Set Freq on Main or Sub VFO ( M or S )"};

std::string MainFrequency(const Strings& s) { return TextAt(s, 3, 15, 9); }

bool PelmoServesPages() {
  const BinaryRun help = RunBinary({PelmoBinary().string(), "--help"}, "", 30);
  return help.out.find("--web") != std::string::npos;
}

// Where the canvas differs from the picture: "" when nowhere.
std::string Differences(const CanvasPixels& canvas, const PalettePicture& picture) {
  if (canvas.width != picture.width || canvas.height != picture.height) {
    return "canvas " + std::to_string(canvas.width) + "x" + std::to_string(canvas.height) +
           ", picture " + std::to_string(picture.width) + "x" + std::to_string(picture.height);
  }
  int differing = 0;
  std::ostringstream first;
  for (int y = 0; y < picture.height; ++y) {
    for (int x = 0; x < picture.width; ++x) {
      if (canvas.ColourAt(x, y) == picture.ColourAt(x, y)) continue;
      if (differing++ == 0) {
        first << std::hex << "first at (" << std::dec << x << ", " << y << "): canvas " << std::hex
              << canvas.ColourAt(x, y) << ", picture " << picture.ColourAt(x, y);
      }
    }
  }
  if (differing == 0) return "";
  return std::to_string(differing) + " pixels differ, " + first.str();
}

class BrowserStation : public TerminalTest {
 protected:
  void SetUp() override {
    TerminalTest::SetUp();
    if (IsSkipped()) return;
    if (!ChromiumProgram()) {
      GTEST_SKIP() << "chromium is not installed (Debian package chromium, installed by "
                      "scripts/setup.sh): the browser tests cannot run";
    }
    if (!PelmoServesPages()) GTEST_SKIP() << "this pelmo has no --web front-end yet";
  }

  void StartRadio(const Strings& fault_options = {}) {
    Strings options = {"--frame-log", FrameLog()};
    options.insert(options.end(), fault_options.begin(), fault_options.end());
    sim_ = std::make_unique<SimProcess>(RadioPath(), options);
    ASSERT_TRUE(sim_->Ready(10)) << "ft1000d-sim did not start: " << SimBinary();
  }

  // pelmo in the pane on the radio's line, serving pages on a free port, up to the main screen
  // with a frequency on it; its standard error goes to a file, where its address may be told.
  void StartPelmo(const Strings& extra = {}) {
    port_ = FreeLocalPort();
    std::string pelmo = ShellQuote(PelmoBinary().string()) + " --dir " +
                        ShellQuote(run_.station.path().string()) + " --com1 " +
                        ShellQuote(RadioPath()) + " --web " + std::to_string(port_);
    for (const std::string& option : extra) pelmo += " " + ShellQuote(option);
    run_.tmux =
        std::make_unique<TmuxSession>("cd " + ShellQuote(run_.work.path().string()) +
                                      " && XDG_CACHE_HOME=" + ShellQuote(cache_.path().string()) +
                                      " " + pelmo + " 2>err; echo $? >exit; exec sleep 600");
    ASSERT_TRUE(run_.WaitForTitle()) << Screen();
    ASSERT_NO_FATAL_FAILURE(FindToken());
    run_.tmux->SendKeys({"Enter"});
    ASSERT_TRUE(run_.tmux->WaitFor(
        [](const Strings& s) { return Shows(s, kMainMenuQuit) && MainFrequency(s) == "14.195.00"; },
        15))
        << Screen();
  }

  // The address is told at the start: on standard error, or on the terminal before the
  // program's screen covered it, or (standard error no terminal) in the station's
  // pelmo-web.url.
  void FindToken() {
    ASSERT_TRUE(WaitUntil(
        [&] {
          std::string said = run_.work.Read("err").value_or("");
          said += run_.station.Read("pelmo-web.url").value_or("");
          for (const std::string& row : run_.tmux->History()) said += row + "\n";
          said += PaneTmux(*run_.tmux, {"capture-pane", "-p", "-a", "-t", "0"});
          token_ = TokenIn(said, port_).value_or("");
          return !token_.empty();
        },
        10))
        << "pelmo told no address with a token; its standard error:\n"
        << run_.work.Read("err").value_or("");
  }

  std::string Target(const std::string& path) const { return path + "?t=" + token_; }
  std::string Url() const { return "http://127.0.0.1:" + std::to_string(port_) + Target("/"); }
  std::string Origin() const { return "http://127.0.0.1:" + std::to_string(port_); }

  // The picture F12 saves, as the server gives it now.
  std::optional<PalettePicture> ScreenPicture() const {
    const HttpAnswer answer = HttpGet(port_, Target("/screen.png"));
    if (answer.status != 200) return std::nullopt;
    pictures_.Write("screen.png", answer.body);
    return ReadPalettePng((pictures_.path() / "screen.png").string()).picture;
  }

  // A page opened with the token, once it is connected and has drawn the picture.
  std::string OpenPage() {
    const std::string page = browser_->Open(Url());
    EXPECT_NE(page, "") << browser_->error();
    EXPECT_TRUE(
        browser_->WaitFor(page,
                          "document.querySelector('#status').textContent.includes('connected') && "
                          "window.pelmoPage.rects > 0",
                          kPageTimeoutS))
        << "the page did not connect: " << browser_->Evaluate(page, "document.body.innerText");
    // The page's own script, style and socket are all it needs under its policy.
    EXPECT_EQ(browser_->Evaluate(page, "JSON.stringify(window.policyViolations)"), "[]");
    return page;
  }

  // Waits until the page's canvas equals the picture F12 saves, taken while the screen held
  // still (the same picture before and after the canvas was read); "" then, else the last
  // difference seen.
  std::string CanvasMatchesScreen(const std::string& page, double timeout_s = kPageTimeoutS) {
    std::string last = "no picture";
    const bool matched = WaitUntil(
        [&] {
          const auto before = ScreenPicture();
          const auto canvas = browser_->Canvas(page, "canvas#screen");
          const auto after = ScreenPicture();
          if (!before || !canvas || !after) return false;
          if (before->indices != after->indices) return false;
          last = Differences(*canvas, *after);
          return last.empty();
        },
        timeout_s);
    return matched ? "" : last;
  }

  void SetNumLock(const std::string& page, bool on) {
    const std::string wanted = on ? "NumLock on" : "NumLock off";
    const std::string text = "document.querySelector('#numlock').textContent";
    for (int tries = 0; tries < 3; ++tries) {
      if (browser_->Evaluate(page, text + ".includes('" + wanted + "')") == true) return;
      browser_->Evaluate(page, "document.querySelector('#numlock').click()");
    }
    ADD_FAILURE() << "the page's switch does not show " << wanted << ": "
                  << browser_->Evaluate(page, text);
  }

  size_t FramesSent(const std::string& frame) const { return FramesLogged(FrameLog(), frame); }
  size_t FramesSent() const { return FramesLogged(FrameLog()); }
  bool StillPolling() const { return KeepsPolling(FrameLog()); }

  std::string Screen() const {
    std::string text;
    if (run_.tmux) {
      for (const std::string& row : run_.tmux->Screen()) text += row + "\n";
    }
    return text;
  }

  std::string RadioPath() const { return (lines_.path() / "ft1000d").string(); }
  std::string FrameLog() const { return (lines_.path() / "frames.log").string(); }

  TempDir lines_;
  TempDir cache_;
  TempDir pictures_;
  std::unique_ptr<SimProcess> sim_;
  PelmoRun run_{ConfigLine("1")};
  std::unique_ptr<Browser> browser_;
  int port_ = 0;
  std::string token_;
};

// A station with the browser up and one page on the main screen.
class BrowserOnTheMainScreen : public BrowserStation {
 protected:
  void SetUp() override {
    BrowserStation::SetUp();
    if (IsSkipped()) return;
    ASSERT_NO_FATAL_FAILURE(StartRadio());
    ASSERT_NO_FATAL_FAILURE(StartPelmo());
    PELMO_REQUIRE_BROWSER(browser_);
    page_ = OpenPage();
  }

  std::string page_;
};

TEST_F(BrowserOnTheMainScreen, ThePageShowsTheMainScreenAsF12SavesIt) {
  EXPECT_EQ(browser_->Evaluate(
                page_, "(c => c.width + 'x' + c.height)(document.querySelector('canvas#screen'))"),
            "640x350");
  EXPECT_EQ(CanvasMatchesScreen(page_), "");
  // And still after the clock and the S-graph have changed it many times, as text cells and
  // runs of pixels.
  ASSERT_TRUE(
      WaitUntil([&] { return browser_->Evaluate(page_, "window.pelmoPage.rects > 12") == true; },
                kPageTimeoutS));
  EXPECT_EQ(CanvasMatchesScreen(page_), "");
  const auto picture = ScreenPicture();
  ASSERT_TRUE(picture);
  EXPECT_EQ(picture->width, 640);
  EXPECT_EQ(picture->height, 350);
  EXPECT_TRUE(run_.Running());
}

TEST_F(BrowserOnTheMainScreen, PgUpStepsTheMainVfoOnlyWithTheNumLockOn) {
  // The cursor block's PgUp with NumLock off is no step key: nothing goes out.
  SetNumLock(page_, false);
  browser_->Key(page_, {"PageUp", "PageUp"});
  ASSERT_TRUE(StillPolling());
  EXPECT_EQ(FramesSent(kFineStepUp), 0U);
  EXPECT_EQ(MainFrequency(run_.tmux->Screen()), "14.195.00");

  // With NumLock on: 1 kHz up in a hundred 10 Hz steps.
  SetNumLock(page_, true);
  browser_->Key(page_, {"PageUp", "PageUp"});
  EXPECT_TRUE(WaitUntil([&] { return FramesSent(kFineStepUp) >= 100; }, 15))
      << FramesSent(kFineStepUp) << " steps";
  EXPECT_TRUE(
      run_.tmux->WaitFor([](const Strings& s) { return MainFrequency(s) == "14.196.00"; }, 15))
      << Screen();
  EXPECT_EQ(FramesSent(kFineStepUp), 100U);
  EXPECT_EQ(CanvasMatchesScreen(page_), "");
}

TEST_F(BrowserOnTheMainScreen, AFrequencyTypedInThePageGoesToTheRadio) {
  browser_->Type(page_, "F");
  ASSERT_TRUE(run_.tmux->WaitFor([](const Strings& s) { return Shows(s, kVfoQuestion); }, 15))
      << Screen();
  browser_->Type(page_, "M1425000");
  browser_->Key(page_, {"Enter", "Enter"});
  EXPECT_TRUE(WaitUntil([&] { return FramesSent(kMainVfo14250) == 1; }, 15))
      << "no " << kMainVfo14250 << " on the line";
  EXPECT_TRUE(
      run_.tmux->WaitFor([](const Strings& s) { return MainFrequency(s) == "14.250.00"; }, 15))
      << Screen();
}

TEST_F(BrowserOnTheMainScreen, TwoPagesSeeTheSameScreen) {
  const std::string second = OpenPage();
  EXPECT_EQ(CanvasMatchesScreen(page_), "");
  EXPECT_EQ(CanvasMatchesScreen(second), "");
  // A key from the second page changes both.
  SetNumLock(second, true);
  browser_->Key(second, {"PageUp", "PageUp"});
  ASSERT_TRUE(
      run_.tmux->WaitFor([](const Strings& s) { return MainFrequency(s) == "14.196.00"; }, 15))
      << Screen();
  EXPECT_EQ(CanvasMatchesScreen(page_), "");
  EXPECT_EQ(CanvasMatchesScreen(second), "");
}

TEST_F(BrowserOnTheMainScreen, APageClosedWhileTheScreenChangesLeavesPelmoPolling) {
  // The steps change the screen at every poll; the page goes in the middle of them.
  SetNumLock(page_, true);
  browser_->Key(page_, {"PageUp", "PageUp"});
  ASSERT_TRUE(WaitUntil([&] { return FramesSent(kFineStepUp) >= 10; }, 15));
  browser_->Close(page_);
  EXPECT_TRUE(StillPolling()) << Screen();
  EXPECT_TRUE(run_.Running());
  EXPECT_TRUE(
      run_.tmux->WaitFor([](const Strings& s) { return MainFrequency(s) == "14.196.00"; }, 15))
      << Screen();
  // A new page gets the whole screen as it is now.
  const std::string again = OpenPage();
  EXPECT_EQ(CanvasMatchesScreen(again), "");
}

// The page works under its content security policy (OpenPage finds no violation), and the
// policy holds: a script put into the page, or one from elsewhere, does not run, and the page
// cannot reach out to another server.
TEST_F(BrowserOnTheMainScreen, ThePageRunsNothingButItsOwnScript) {
  EXPECT_EQ(browser_->Evaluate(page_,
                               "new Promise((done) => {"
                               "  const inline = document.createElement('script');"
                               "  inline.textContent = 'window.slippedIn = true';"
                               "  document.head.appendChild(inline);"
                               "  const foreign = document.createElement('script');"
                               "  foreign.src = 'http://elsewhere.example/x.js';"
                               "  foreign.onerror = () => done(window.slippedIn === undefined);"
                               "  foreign.onload = () => done(false);"
                               "  document.head.appendChild(foreign);"
                               "})"),
            true);
  // The same server under another name is another origin, which the page may not reach.
  const std::string elsewhere = "http://localhost:" + std::to_string(port_) + Target("/pelmo.css");
  EXPECT_EQ(browser_->Evaluate(page_, "fetch('" + elsewhere +
                                          "', {mode: 'no-cors'}).then(() => 'fetched', "
                                          "() => 'refused')"),
            "refused");
  const nlohmann::json turned_down =
      browser_->Evaluate(page_, "window.policyViolations.map((v) => v.split(' ')[0])");
  EXPECT_EQ(turned_down, (nlohmann::json{"script-src-elem", "script-src-elem", "connect-src"}));
  EXPECT_TRUE(run_.Running());
}

TEST_F(BrowserStation, WithoutTheTokenOrFromAForeignOriginNothingIsServed) {
  ASSERT_NO_FATAL_FAILURE(StartRadio());
  ASSERT_NO_FATAL_FAILURE(StartPelmo());
  const std::string wrong = std::string(token_.size(), 'x');
  for (const std::string path : {"/", "/pelmo.js", "/pelmo.css", "/screen.png", "/ws"}) {
    for (const std::string& target : {path, path + "?t=", path + "?t=" + wrong}) {
      const HttpAnswer answer = HttpGet(port_, target);
      EXPECT_EQ(answer.status, 403) << target;
      EXPECT_EQ(answer.body.find("<canvas"), std::string::npos) << target;
      EXPECT_EQ(answer.body.find("\x89PNG"), std::string::npos) << target;
      EXPECT_EQ(TryWebSocket(port_, target, Origin()).status, 403) << target;
    }
  }
  EXPECT_EQ(TryWebSocket(port_, Target("/ws"), "http://elsewhere.example:8080").status, 403);
  EXPECT_EQ(
      TryWebSocket(port_, Target("/ws"), "http://127.0.0.1:" + std::to_string(port_ + 1)).status,
      403);
  EXPECT_EQ(TryWebSocket(port_, Target("/ws"), "").status, 403);

  // With the token and the page's own Origin: the page, its parts, the picture and the socket.
  const HttpAnswer page = HttpGet(port_, Target("/"));
  EXPECT_EQ(page.status, 200);
  EXPECT_TRUE(page.content_type.starts_with("text/html")) << page.content_type;
  EXPECT_NE(page.body.find("screen"), std::string::npos);
  EXPECT_EQ(HttpGet(port_, Target("/pelmo.js")).status, 200);
  EXPECT_EQ(HttpGet(port_, Target("/pelmo.css")).status, 200);
  EXPECT_TRUE(ScreenPicture());
  EXPECT_EQ(TryWebSocket(port_, Target("/ws"), Origin()).status, 101);
  EXPECT_TRUE(StillPolling());
}

TEST_F(BrowserStation, AMenusVoicePromptReachesThePagesAudio) {
  if (!FindOnPath("espeak-ng")) GTEST_SKIP() << "espeak-ng is not installed";
  run_.station.Write("VOLK.CFG", ConfigLine("1", "3", "Y"));
  ASSERT_NO_FATAL_FAILURE(StartRadio());
  ASSERT_NO_FATAL_FAILURE(StartPelmo());
  PELMO_REQUIRE_BROWSER(browser_);
  const std::string page = OpenPage();
  EXPECT_EQ(browser_->Evaluate(page, "window.pelmoPage.samples"), 0);
  // "!" turns the sound from beeps to the voice, and says so; then F asks which VFO, aloud.
  browser_->Type(page, "!");
  EXPECT_TRUE(browser_->WaitFor(page, "window.pelmoPage.samples > 0", 20))
      << "no samples: " << browser_->Evaluate(page, "JSON.stringify(window.pelmoPage)");
  const nlohmann::json spoken = browser_->Evaluate(page, "window.pelmoPage.samples");
  browser_->Type(page, "F");
  ASSERT_TRUE(run_.tmux->WaitFor([](const Strings& s) { return Shows(s, kVfoQuestion); }, 15))
      << Screen();
  EXPECT_TRUE(browser_->WaitFor(page, "window.pelmoPage.samples > " + spoken.dump(), 20))
      << "no more samples: " << browser_->Evaluate(page, "JSON.stringify(window.pelmoPage)");
}

// The link faults that end the program: the page shows the link error screen, as the program's
// last picture, and says that the station has stopped.
struct LinkFault {
  const char* name;
  const char* sim_kind;  // --fault KIND started by SIGUSR1, or nullptr for the radio killed
};

void PrintTo(const LinkFault& fault, std::ostream* out) { *out << fault.name; }

class BrowserLinkFault : public BrowserStation, public testing::WithParamInterface<LinkFault> {};

TEST_P(BrowserLinkFault, EndsWithTheErrorScreenInThePageAndTheStationStopped) {
  const LinkFault& fault = GetParam();
  Strings options;
  if (fault.sim_kind) {
    options = {"--fault", fault.sim_kind, "--fault-after-s", "3600"};
    if (std::string(fault.sim_kind) == "late") options.insert(options.end(), {"--late-ms", "700"});
  }
  ASSERT_NO_FATAL_FAILURE(StartRadio(options));
  const std::string last = (run_.work.path() / "last.png").string();
  ASSERT_NO_FATAL_FAILURE(StartPelmo({"--screenshot", last}));
  PELMO_REQUIRE_BROWSER(browser_);
  const std::string page = OpenPage();

  sim_->Signal(fault.sim_kind ? SIGUSR1 : SIGKILL);
  ASSERT_TRUE(run_.ExitCode(10)) << "still running\n" << Screen();
  EXPECT_TRUE(run_.tmux->WaitForText(kLinkErrorScreen[0].text, 5)) << Screen();
  EXPECT_TRUE(browser_->WaitFor(page,
                                "window.pelmoPage.stopped && document.querySelector('#status')"
                                ".textContent.includes('The station has stopped')",
                                kPageTimeoutS))
      << browser_->Evaluate(page, "document.querySelector('#status').textContent");
  // The page keeps the last picture: the one the program saved on its way out.
  const PictureRead saved = ReadPalettePng(last);
  ASSERT_TRUE(saved.picture) << saved.error;
  const auto canvas = browser_->Canvas(page, "canvas#screen");
  ASSERT_TRUE(canvas);
  EXPECT_EQ(Differences(*canvas, *saved.picture), "");
}

constexpr LinkFault kLinkFaults[] = {
    {"Silent", "silent"},      {"Late", "late"},         {"Short", "short"},
    {"ClosedPort", "hang-up"}, {"KilledRadio", nullptr},
};

INSTANTIATE_TEST_SUITE_P(LinkFaults, BrowserLinkFault, testing::ValuesIn(kLinkFaults),
                         [](const testing::TestParamInfo<LinkFault>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
}  // namespace pelmo::e2e
