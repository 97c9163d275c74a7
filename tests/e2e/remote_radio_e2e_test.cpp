// A radio on another machine: ft1000d-sim on a pseudo-terminal, served as raw TCP by ser2net,
// and pelmo reaching it by its tcp: port, headless, the keys on standard input.

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <optional>
#include <regex>
#include <sstream>
#include <thread>

#include "tests/e2e/e2e_support.h"
#include "tests/e2e/serial_server.h"

namespace pelmo::e2e {
namespace {

namespace fs = std::filesystem;

// One line of the simulator's frame log: "12.345678  00 00 00 03 10  -> 00 15 ..." and maybe a
// note in parentheses.
struct LogLine {
  std::string text;
  std::vector<int> request;
  std::vector<int> reply;
};

std::vector<int> HexBytes(const std::string& text) {
  std::vector<int> bytes;
  std::istringstream words(text);
  for (std::string word; words >> word;) bytes.push_back(std::stoi(word, nullptr, 16));
  return bytes;
}

std::vector<LogLine> ReadLog(const fs::path& path) {
  std::vector<LogLine> lines;
  std::ifstream file(path);
  const std::regex frame(
      R"(^[0-9]+\.[0-9]+  ((?:[0-9A-F]{2} ){4}[0-9A-F]{2})(?:  -> ([0-9A-F ]+))?$)");
  for (std::string text; std::getline(file, text);) {
    LogLine line{text, {}, {}};
    std::smatch match;
    if (std::regex_match(text, match, frame)) {
      line.request = HexBytes(match[1]);
      line.reply = HexBytes(match[2]);
    }
    lines.push_back(line);
  }
  return lines;
}

int Opcode(const LogLine& line) { return line.request.empty() ? -1 : line.request[4]; }

// Waits (real time) until the log holds a line that `done` accepts.
bool WaitForLog(const fs::path& log, const std::function<bool(const std::vector<LogLine>&)>& done,
                double timeout_s) {
  const auto start = std::chrono::steady_clock::now();
  while (!done(ReadLog(log))) {
    if (std::chrono::steady_clock::now() - start > std::chrono::duration<double>(timeout_s)) {
      return false;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return true;
}

// The reply each request of this run must have, by its opcode and, for the status update, its
// selector (byte 4): the flags 5 bytes, the meter 5, the main loop's start and the fine steps
// none; the status update 1 byte for its selector 1, a VFO record for 2, both for 3.
size_t ReplyBytes(const std::vector<int>& request) {
  switch (request[4]) {
    case 0xFA:
    case 0xF7:
      return 5;
    case 0x10:
      return request[3] == 1 ? 1 : request[3] == 2 ? 16 : request[3] == 3 ? 32 : 999;
    default:
      return 0;
  }
}

bool WriteKeys(const ChildProcess& pelmo, const std::string& keys) {
  return ::write(pelmo.stdin_fd(), keys.data(), keys.size()) == static_cast<ssize_t>(keys.size());
}

// The exit code once the program has ended; killed (by its process id) and nothing when it still
// runs after timeout_s.
std::optional<int> ExitCode(ChildProcess& program, double timeout_s) {
  const auto start = std::chrono::steady_clock::now();
  while (std::chrono::steady_clock::now() - start < std::chrono::duration<double>(timeout_s)) {
    if (const std::optional<int> code = program.TryWait()) return code;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  program.Signal(SIGKILL);
  program.Wait();
  return std::nullopt;
}

TEST(RemoteRadio, PelmoReachesTheSimulatorThroughSer2net) {
  if (!SerialServer::Program()) {
    GTEST_SKIP() << "ser2net is not installed: this test needs it (apt-get install ser2net)";
  }
  TempDir lines;
  const fs::path radio_path = lines.path() / "ft1000d";
  const fs::path log = lines.path() / "frames";
  SimProcess sim(radio_path, {"--frame-log", log.string()});
  ASSERT_TRUE(sim.Ready(10)) << "ft1000d-sim did not start: " << SimBinary();
  SerialServer server(radio_path, lines.path());
  ASSERT_TRUE(server.Ready(10)) << "ser2net did not listen on " << server.port();

  TempDir station;
  station.Write("VOLK.CFG", ConfigLine("1"));
  ChildSpec spec;
  spec.program = PelmoBinary();
  spec.argv = {PelmoBinary().string(),
               "--dir",
               station.path().string(),
               "--com1",
               server.PortName(),
               "--ui",
               "headless",
               "--mute"};
  spec.in = ChildStdio::kPipe;
  spec.out = ChildStdio::kFile;
  spec.out_file = lines.path() / "screen";
  spec.err = ChildStdio::kFile;
  spec.err_file = lines.path() / "errors";
  std::optional<ChildProcess> pelmo = ChildProcess::Start(spec);
  ASSERT_TRUE(pelmo) << "cannot start " << PelmoBinary();

  // Enter on the title screen: the radio identifies itself, the main loop starts and polls.
  ASSERT_TRUE(WriteKeys(*pelmo, "\r"));
  const auto polls_both_vfos = [](const std::vector<LogLine>& log_lines) {
    bool identified = false;
    for (const LogLine& line : log_lines) {
      if (Opcode(line) == 0xFA) identified = true;
      if (identified && Opcode(line) == 0x10 && line.request[3] == 3) return true;
    }
    return false;
  };
  ASSERT_TRUE(WaitForLog(log, polls_both_vfos, 15)) << "no poll after the identification";
  const size_t before_step = ReadLog(log).size();

  // PgUp: the main VFO up 1 kHz in a hundred 10 Hz steps, a burst of 1.15 s of line time that
  // the serial server buffers; the poll after it must wait for it rather than time out.
  ASSERT_TRUE(WriteKeys(*pelmo, "\x1b[5~"));
  // 14.196.00 MHz, as the radio's VFO record gives it: 1'419'600 tens of hertz.
  const std::vector<int> stepped = {0x00, 0x15, 0xA9, 0x50};
  const auto polled_after_step = [&](const std::vector<LogLine>& log_lines) {
    for (size_t i = before_step; i < log_lines.size(); ++i) {
      const LogLine& line = log_lines[i];
      if (Opcode(line) == 0x10 && line.request[3] == 3 && line.reply.size() >= 4 &&
          std::vector<int>(line.reply.begin(), line.reply.begin() + 4) == stepped) {
        return true;
      }
    }
    return false;
  };
  ASSERT_TRUE(WaitForLog(log, polled_after_step, 20)) << "no poll of the stepped frequency";
  // A few passes more, so that the screen shows what the poll read.
  const size_t after_step = ReadLog(log).size();
  ASSERT_TRUE(WaitForLog(
      log, [&](const std::vector<LogLine>& l) { return l.size() > after_step + 10; }, 10));
  ASSERT_TRUE(WriteKeys(*pelmo, "qy"));
  pelmo->CloseStdin();
  EXPECT_EQ(ExitCode(*pelmo, 15), 0) << lines.Read("errors").value_or("");

  // The final screen: the main screen with the stepped frequency (the simulator starts on
  // 14.195.00 USB) and the quit question.
  const std::string screen = lines.Read("screen").value_or("");
  EXPECT_NE(screen.find("Main Freq = 14.196.00  Mode = USB"), std::string::npos) << screen;
  EXPECT_NE(screen.find(" Are You Sure You Want to QUIT  ( Y , N ) ?"), std::string::npos)
      << screen;

  // Every frame reached the radio whole and as the command table has it, with the reply the
  // radio owes it; the step key's hundred frames among them.
  int fine_steps = 0;
  for (const LogLine& line : ReadLog(log)) {
    ASSERT_FALSE(line.request.empty()) << "not a whole frame: " << line.text;
    const int opcode = Opcode(line);
    EXPECT_TRUE(opcode == 0xFA || opcode == 0xE8 || opcode == 0xF7 || opcode == 0x10 ||
                opcode == 0x8E)
        << line.text;
    EXPECT_EQ(line.reply.size(), ReplyBytes(line.request)) << line.text;
    if (opcode == 0x8E) {
      EXPECT_EQ(line.request, (std::vector<int>{0, 0, 0, 0, 0x8E}))
          << "not 10 Hz up: " << line.text;
      ++fine_steps;
    }
  }
  EXPECT_EQ(fine_steps, 100);
}

}  // namespace
}  // namespace pelmo::e2e
