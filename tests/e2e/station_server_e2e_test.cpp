// pelmo as a station server, the way a service manager runs it: headless, standard input at
// /dev/null, standard output and error into files, in a session of its own with no terminal,
// serving pages (--web) and sharing programs (--share) on the stand-alone simulated radio,
// whose frame log shows what went out. A page here is a WebSocket client speaking to it as the
// page does.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "device/command_line.h"
#include "tests/e2e/browser_support.h"
#include "tests/e2e/e2e_support.h"
#include "tests/e2e/pane_support.h"

namespace pelmo::e2e {
namespace {

using Strings = std::vector<std::string>;

constexpr double kStartS = 15;
constexpr const char* kFineStepUp = "00 00 00 00 8E";
constexpr const char* kKeyed = "00 00 00 01 0F";
constexpr const char* kUnkeyed = "00 00 00 00 0F";

// The controlling terminal of a process (its tty_nr in /proc): 0 for none; -1 when unknown.
long ControllingTerminal(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string stat((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // After "(name) ": state, ppid, pgrp, session, tty_nr.
  const size_t name_end = stat.rfind(')');
  if (name_end == std::string::npos) return -1;
  std::istringstream fields(stat.substr(name_end + 1));
  std::string state;
  long ppid = 0;
  long group = 0;
  long session = 0;
  long tty = -1;
  fields >> state >> ppid >> group >> session >> tty;
  return fields ? tty : -1;
}

class StationServer : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto setsid = FindOnPath("setsid");
    if (!setsid) GTEST_SKIP() << "setsid (util-linux) is not installed";
    sim_ =
        std::make_unique<SimProcess>(lines_.path() / "ft1000d", Strings{"--frame-log", FrameLog()});
    ASSERT_TRUE(sim_->Ready(10)) << "ft1000d-sim did not start: " << SimBinary();
    station_.Write("VOLK.CFG", ConfigLine("1"));
    web_port_ = FreeLocalPort();
    share_port_ = FreeLocalPort();
    while (share_port_ == web_port_) share_port_ = FreeLocalPort();

    // setsid runs pelmo in a session of its own, without a controlling terminal, in its own
    // process (it is no group leader there, so setsid does not fork).
    ChildSpec spec;
    spec.program = *setsid;
    spec.argv = {setsid->string(), PelmoBinary().string(),
                 "--dir",          station_.path().string(),
                 "--com1",         (lines_.path() / "ft1000d").string(),
                 "--ui",           "headless",
                 "--web",          std::to_string(web_port_),
                 "--share",        std::to_string(share_port_)};
    spec.in = ChildStdio::kNull;
    spec.out = ChildStdio::kFile;
    spec.out_file = logs_.path() / "out";
    spec.err = ChildStdio::kFile;
    spec.err_file = logs_.path() / "err";
    spec.set_env = {{"XDG_CACHE_HOME", cache_.path().string()}};
    if (auto started = ChildProcess::Start(spec)) pelmo_.emplace(std::move(*started));
    ASSERT_TRUE(pelmo_) << "cannot start " << PelmoBinary();
  }

  std::string FrameLog() const { return (lines_.path() / "frames.log").string(); }
  size_t FramesSent(const std::string& frame) const { return FramesLogged(FrameLog(), frame); }
  size_t FramesSent() const { return FramesLogged(FrameLog()); }
  bool StillPolling() const { return KeepsPolling(FrameLog()); }
  std::string Err() const { return logs_.Read("err").value_or(""); }

  TempDir lines_;
  TempDir station_;
  TempDir logs_;
  TempDir cache_;
  std::unique_ptr<SimProcess> sim_;
  std::optional<ChildProcess> pelmo_;
  int web_port_ = 0;
  int share_port_ = 0;
};

TEST_F(StationServer, RunsWithoutTerminalOrInputServesPageAndShareAndEndsCleanlyOnSigterm) {
  // Standard error is no terminal: the address with its token goes into a file of the user's
  // alone, and the journal hears only where that is.
  const std::filesystem::path url_file = station_.path() / "pelmo-web.url";
  const std::optional<std::string> url = WaitForFile(url_file, kStartS);
  ASSERT_TRUE(url) << Err();
  std::smatch match;
  const std::regex token_in_url("^http://127\\.0\\.0\\.1:" + std::to_string(web_port_) +
                                "/\\?t=([0-9a-f]{32})\n$");
  ASSERT_TRUE(std::regex_match(*url, match, token_in_url)) << *url;
  const std::string token = match[1].str();
  struct stat status {};
  ASSERT_EQ(::stat(url_file.c_str(), &status), 0);
  EXPECT_EQ(status.st_mode & 0777, 0600U);
  EXPECT_TRUE(WaitUntil([&] { return Err().find(url_file.string()) != std::string::npos; }, 5))
      << Err();
  EXPECT_EQ(Err().find(token), std::string::npos) << "the token stays out of the journal";

  // The end of standard input is no end of the program: the first page greets it.
  PageWatcher page(web_port_, token);
  EXPECT_TRUE(page.WaitForPicture(kStartS)) << page.error();
  EXPECT_FALSE(pelmo_->TryWait()) << Err();
  EXPECT_EQ(ControllingTerminal(pelmo_->pid()), 0);

  // Past the title screen from the page, the poll runs, and keeps running.
  page.Key("Enter", "Enter");
  ASSERT_TRUE(WaitUntil([&] { return FramesSent() > 10; }, kStartS)) << Err();
  EXPECT_TRUE(StillPolling());
  EXPECT_FALSE(pelmo_->TryWait()) << Err();

  // PgUp from the page goes to the radio: a hundred 10 Hz steps, 1 kHz up, which a sharing
  // program then reads.
  page.Key("PageUp", "PageUp");
  EXPECT_TRUE(WaitUntil([&] { return FramesSent(kFineStepUp) >= 100; }, kStartS))
      << FramesSent(kFineStepUp) << " steps";
  EXPECT_TRUE(WaitUntil([&] { return AskShare(share_port_, "f") == "14196000"; }, kStartS))
      << AskShare(share_port_, "f");

  // Keyed by a program that stays connected, then ended as a service manager stops it.
  ShareClient keyer(share_port_);
  ASSERT_EQ(keyer.Ask("T 1"), "RPRT 0");
  ASSERT_TRUE(WaitUntil([&] { return FramesSent(kKeyed) > 0; }, kStartS));
  pelmo_->Signal(SIGTERM);
  std::optional<int> exit_status;
  EXPECT_TRUE(WaitUntil([&] { return (exit_status = pelmo_->TryWait()).has_value(); }, kStartS));
  // Ended by the signal, after unwinding as from any other ending (128 + SIGTERM, as everywhere
  // in pelmo; a unit file names it as a clean end with SuccessExitStatus=143).
  EXPECT_EQ(exit_status, 128 + SIGTERM) << Err();
  EXPECT_NE(logs_.Read("out").value_or("").find("pelmo: stopped by SIGTERM"), std::string::npos)
      << logs_.Read("out").value_or("");
  EXPECT_TRUE(page.WaitForStopped(5)) << "the page was not told the station stopped";
  const Strings frames = FrameLogFrames(FrameLog());
  EXPECT_TRUE(FrameFollows(frames, kKeyed, kUnkeyed)) << "the transmitter stayed keyed";
  EXPECT_EQ(LastTransmitFrame(frames), kUnkeyed);
}

}  // namespace
}  // namespace pelmo::e2e
