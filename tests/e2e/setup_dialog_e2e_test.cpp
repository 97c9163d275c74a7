// The set-up dialog in a terminal: a station starts from nothing, and a configuration being
// saved survives the program being killed.

#include <poll.h>
#include <signal.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tests/e2e/pelmo_run.h"

namespace pelmo::e2e {
namespace {

using SetupDialogInTerminal = TerminalTest;

// What happens to the files of a directory, event by event (inotify).
class DirectoryWatch {
 public:
  explicit DirectoryWatch(const std::filesystem::path& dir)
      : fd_(inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {
    if (fd_ >= 0) inotify_add_watch(fd_, dir.c_str(), IN_CREATE | IN_CLOSE_WRITE | IN_MOVED_TO);
  }
  ~DirectoryWatch() {
    if (fd_ >= 0) close(fd_);
  }
  DirectoryWatch(const DirectoryWatch&) = delete;
  DirectoryWatch& operator=(const DirectoryWatch&) = delete;

  // Waits (real time, at most timeout_s) for an event of `mask` on a file whose name begins with
  // `name`.
  bool WaitFor(uint32_t mask, const std::string& name, double timeout_s) const {
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::duration<double>(timeout_s);
    while (std::chrono::steady_clock::now() < deadline) {
      pollfd ready{fd_, POLLIN, 0};
      if (poll(&ready, 1, kPollMs) <= 0) continue;
      alignas(inotify_event) char events[4096];
      const ssize_t n = read(fd_, events, sizeof events);
      for (ssize_t at = 0; at < n;) {
        const auto* event = reinterpret_cast<const inotify_event*>(events + at);
        if ((event->mask & mask) != 0 && event->len > 0 &&
            std::string_view(event->name).starts_with(name)) {
          return true;
        }
        at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
      }
    }
    return false;
  }

 private:
  static constexpr int kPollMs = 50;
  int fd_;
};

// Presses `key` and waits until the screen shows `next`, the text the key leads to.
void PressAndWaitFor(const PelmoRun& run, const std::string& key, const PlacedText& next) {
  run.tmux->SendKeys({key});
  ASSERT_TRUE(run.tmux->WaitFor([&](const auto& s) { return Shows(s, next); }, 15))
      << "after " << key << ", no \"" << next.text << "\" at row " << next.row;
}

// From the title screen: S, then the answers 1, 3, N and N, up to the save question.
void AnswerUpToTheSaveQuestion(const PelmoRun& run) {
  PressAndWaitFor(run, "S", {9, 5, "Enter Com Port (1 or 2) = "});
  PressAndWaitFor(run, "1", {10, 5, "Meter Reset Timer Value ( 1 to 8 ) ? "});
  PressAndWaitFor(run, "3", {15, 1, "Use voice option ( Y , N or T (for Test)) ? "});
  PressAndWaitFor(run, "N", {17, 1, "Do You Have SAM Call Database  ( Y or N ) ?"});
  PressAndWaitFor(run, "N", {21, 12, "Save New Settings -  Y , N ,  R -Redo from start"});
}

TEST_F(SetupDialogInTerminal, AnEmptyStationDirectoryGetsItsConfigurationAndTheMainScreen) {
  PelmoRun run("");
  run.Start({"--sim"});
  ASSERT_TRUE(run.WaitForTitle());
  ASSERT_NO_FATAL_FAILURE(AnswerUpToTheSaveQuestion(run));
  run.tmux->SendKeys({"Y"});

  // The simulated radio's main frequency on row 3, under the main menu.
  EXPECT_TRUE(run.tmux->WaitFor(
      [](const std::vector<std::string>& s) {
        return Shows(s, kMainMenuQuit) && TextAt(s, 3, 17, 1) == "." && TextAt(s, 3, 21, 1) == ".";
      },
      15))
      << "row 3: " << TextAt(run.tmux->Screen(), 3, 1, 80);
  EXPECT_EQ(run.station.Read("VOLK.CFG"), "\"1\",\"3\",\"N\",\"N\"\r\n");
  for (const auto& entry : std::filesystem::directory_iterator(run.station.path())) {
    EXPECT_EQ(entry.path().filename().string().find('$'), std::string::npos) << entry.path();
  }
  run.tmux->SendKeys({"Q", "y"});
  EXPECT_EQ(run.ExitCode(15), 0);
}

// The moment a run is killed at, seen from the station directory.
struct KillMoment {
  const char* name;
  bool types_y;
  // With a mask: the kill follows that event on that file at once.
  uint32_t event_mask;
  const char* event_file;
  bool old_allowed;
  bool new_allowed;
};

TEST_F(SetupDialogInTerminal, KilledWhileSavingTheConfigurationIsEitherTheOldOrTheNew) {
  const std::string old_config = ConfigLine("2", "5", "Y", "N");
  const std::string new_config = ConfigLine("1", "3", "N", "N");
  const KillMoment moments[] = {
      {"at the save question", false, 0, "", true, false},
      {"as Y is typed", true, 0, "", true, true},
      {"when the temporary file is made", true, IN_CREATE, "VOLK.CFG$", true, true},
      {"when the temporary file is written", true, IN_CLOSE_WRITE, "VOLK.CFG$", true, true},
      {"when the new file has taken the name", true, IN_MOVED_TO, "VOLK.CFG", false, true},
  };
  constexpr int kRunsEach = 2;
  for (int round = 0; round < kRunsEach; ++round) {
    for (const KillMoment& moment : moments) {
      PelmoRun run(old_config);
      run.Start({"--sim"});
      ASSERT_TRUE(run.WaitForTitle()) << moment.name;
      ASSERT_NO_FATAL_FAILURE(AnswerUpToTheSaveQuestion(run)) << moment.name;
      const std::vector<int> children = run.tmux->PaneChildren();
      ASSERT_EQ(children.size(), 1u) << "pelmo is not the one child of the pane's shell";
      const DirectoryWatch watch(run.station.path());
      if (moment.types_y) run.tmux->SendKeys({"Y"});
      if (moment.event_mask != 0) {
        ASSERT_TRUE(watch.WaitFor(moment.event_mask, moment.event_file, 15)) << moment.name;
      }
      ASSERT_EQ(kill(children[0], SIGKILL), 0);
      ASSERT_EQ(run.ExitCode(15), 128 + SIGKILL) << moment.name;

      const std::optional<std::string> config = run.station.Read("VOLK.CFG");
      ASSERT_TRUE(config.has_value()) << moment.name << ": VOLK.CFG is gone";
      EXPECT_TRUE((moment.old_allowed && *config == old_config) ||
                  (moment.new_allowed && *config == new_config))
          << moment.name << ": VOLK.CFG holds " << ::testing::PrintToString(*config);
    }
  }
}

}  // namespace
}  // namespace pelmo::e2e
