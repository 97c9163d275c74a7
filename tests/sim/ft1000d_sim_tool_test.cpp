// The stand-alone simulator's command line: what it refuses, and what each option it takes does
// to the replies a client on its line gets.

#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <optional>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "tests/sim/child_process.h"
#include "tests/support/test_console.h"

namespace pelmo::sim {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

// A loopback port nobody listens on at the moment.
int FreePort() {
  // Binding with port 0 lets the kernel choose a free port, getsockname reads back which one, and
  // closing the socket releases it for the simulator.
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  // The braces zero the port field, which is what asks the kernel to choose.
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t size = sizeof address;
  ::bind(fd, reinterpret_cast<sockaddr*>(&address), size);
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size);
  ::close(fd);
  return ntohs(address.sin_port);
}

// The client's end of the simulator's line: a path to its pseudo-terminal, or 127.0.0.1:PORT.
class Line {
 public:
  // A leading slash selects the terminal; anything else is taken as host:port. Failure is not
  // thrown but shows as open() being false, except for an address without a port number, where
  // stoi throws.
  explicit Line(const std::string& address) {
    if (address.starts_with("/")) {
      // O_NOCTTY keeps the pseudo-terminal from becoming the test's controlling terminal.
      fd_ = ::open(address.c_str(), O_RDWR | O_NOCTTY);
      termios tio{};
      // Raw mode is needed because the frames are binary. In the usual line mode the terminal
      // could hold bytes back until a line end, echo them, or translate values such as 0x0A, which
      // occurs in a reply below.
      if (fd_ >= 0 && ::tcgetattr(fd_, &tio) == 0) {
        ::cfmakeraw(&tio);
        ::tcsetattr(fd_, TCSANOW, &tio);
      }
      return;
    }
    const size_t colon = address.find(':');
    fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(static_cast<uint16_t>(std::stoi(address.substr(colon + 1))));
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd_, reinterpret_cast<sockaddr*>(&to), sizeof to) != 0) {
      ::close(fd_);
      // Makes open() report the failure and keeps the destructor from closing the descriptor a
      // second time.
      fd_ = -1;
    }
  }
  // The object owns its descriptor; a copy would close it twice.
  Line(const Line&) = delete;
  Line& operator=(const Line&) = delete;
  ~Line() {
    if (fd_ >= 0) ::close(fd_);
  }
  bool open() const { return fd_ >= 0; }
  bool Write(const Bytes& bytes) {
    // A partial write counts as failure, since part of a frame would shift the frames after it.
    return ::write(fd_, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
  }

  // Sends a frame and reads up to reply_bytes of its reply, giving up after two seconds.
  Bytes Exchange(const std::array<uint8_t, 5>& frame, size_t reply_bytes) {
    // Whatever has arrived is returned, so a short or empty result can mean silence, a hang-up or
    // a failed write; callers that must tell silence from a hang-up measure the time.
    Bytes reply;
    if (::write(fd_, frame.data(), frame.size()) != static_cast<ssize_t>(frame.size())) {
      return reply;
    }
    // One deadline for the whole reply, so bytes trickling in can't extend the wait.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    // With reply_bytes 0 the loop is skipped: the frame is sent and the call returns at once
    // without reading.
    while (reply.size() < reply_bytes) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
          deadline - std::chrono::steady_clock::now());
      pollfd fd{fd_, POLLIN, 0};
      if (left.count() <= 0 || ::poll(&fd, 1, static_cast<int>(left.count())) <= 0) break;
      uint8_t buffer[64];
      // Asks for no more than is still missing; surplus bytes stay on the line and would show up
      // in the next exchange.
      const ssize_t got = ::read(fd_, buffer, std::min(sizeof buffer, reply_bytes - reply.size()));
      if (got <= 0) break;
      reply.insert(reply.end(), buffer, buffer + got);
    }
    return reply;
  }

 private:
  int fd_ = -1;
};

// The opcode is the last of a frame's five bytes, here 0xFA.
constexpr std::array<uint8_t, 5> kFlagsRequest = {0, 0, 0, 0, 0xFA};

struct RefusedCase {
  // Also becomes the test's name in GoogleTest, so it must be unique and contain no blanks or
  // punctuation.
  std::string name;
  // The word BAD_STATE stands for a file that the test creates, as its directory is not known
  // until the test runs.
  std::vector<std::string> args;
  int exit_code;
  // Searched for anywhere in the standard error text, so other output around it is allowed.
  std::string message;
};

// GoogleTest finds this through the argument's namespace and prints the case name in failures
// instead of the object's raw bytes.
void PrintTo(const RefusedCase& c, std::ostream* os) { *os << c.name; }

class Ft1000dSimRefuses : public testing::TestWithParam<RefusedCase> {};

TEST_P(Ft1000dSimRefuses, WithAMessageAndExitCode) {
  const RefusedCase& c = GetParam();
  // Declared before the child, so it is destroyed after it and the directory outlasts the process
  // writing its stderr file there.
  const TempDir temp;
  const fs::path& dir = temp.path();
  std::ofstream(dir / "bad_state.txt") << "volume 3\n";
  std::vector<std::string> args = {SimulatorPath()};
  for (const std::string& arg : c.args) {
    args.push_back(arg == "BAD_STATE" ? (dir / "bad_state.txt").string() : arg);
  }
  Child sim(args, dir / "stderr.txt");
  ASSERT_TRUE(sim.started());
  // Reads until the child closes its output, with ten seconds as the limit. A script takes the
  // first printed line as the line's address, so a refusal must print nothing there.
  EXPECT_EQ(sim.ReadOutput(std::chrono::seconds(10)), "") << "no address for scripts to take";
  EXPECT_EQ(sim.Wait(), c.exit_code);
  EXPECT_NE(ReadFile(dir / "stderr.txt").find(c.message), std::string::npos)
      << ReadFile(dir / "stderr.txt");
}

// Exit code 2 stands for a command line that is wrong in itself, 1 for a well-formed one whose
// file can't be used: the frame log and the bad state file. In the visible-text case ESC comes out
// as ^[ and BEL as ^G.
INSTANTIATE_TEST_SUITE_P(
    Options, Ft1000dSimRefuses,
    testing::Values(
        RefusedCase{"UnknownOption", {"--bogus"}, 2, "unknown option --bogus"},
        // Quoted as text: the terminal's title is not changed by a word of the command line.
        RefusedCase{"UnknownOptionShownVisibly",
                    {"--\x1b]0;owned\x07"},
                    2,
                    "unknown option --^[]0;owned^G\n"},
        RefusedCase{"MissingValue", {"--seed"}, 2, "--seed needs a value"},
        RefusedCase{"SeedNotANumber", {"--seed", "7x"}, 2, "--seed needs a number"},
        RefusedCase{"PortZero", {"--tcp", "0"}, 2, "--tcp needs a port 1 to 65535"},
        RefusedCase{"LinkWithTcp",
                    {"--tcp", "4532", "--link", "radio"},
                    2,
                    "--link serves a pseudo-terminal, not --tcp"},
        RefusedCase{"NegativeDelay", {"--late-ms", "-1"}, 2, "--late-ms needs milliseconds"},
        RefusedCase{"FaultCount", {"--drop-reply", "one"}, 2, "--drop-reply needs a count"},
        RefusedCase{"OneFlagByte", {"--flags45", "16"}, 2, "--flags45 needs two bytes"},
        RefusedCase{"UnknownFaultKind",
                    {"--fault", "noisy"},
                    2,
                    "--fault needs silent, late, short, garbage or hang-up"},
        RefusedCase{"TriggerWithoutFault",
                    {"--fault-after-s", "3"},
                    2,
                    "--fault-after-s, --fault-on-opcode and --fault-replies need --fault"},
        RefusedCase{"NegativeSeconds",
                    {"--fault", "silent", "--fault-after-s", "-1"},
                    2,
                    "--fault-after-s needs seconds"},
        RefusedCase{"OpcodeTooBig",
                    {"--fault", "late", "--fault-on-opcode", "0x100"},
                    2,
                    "--fault-on-opcode needs a byte"},
        RefusedCase{"FourthByteMissing",
                    {"--fault", "late", "--fault-on-opcode", "0x10:"},
                    2,
                    "--fault-on-opcode needs a byte"},
        RefusedCase{"NoReplies",
                    {"--fault", "short", "--fault-replies", "0"},
                    2,
                    "--fault-replies needs a count from 1"},
        RefusedCase{"FlagByteTooBig", {"--flags45", "16,256"}, 2, "--flags45 needs two bytes"},
        RefusedCase{"UnwritableFrameLog",
                    {"--frame-log", "/nonexistent/dir/frames.log"},
                    1,
                    "cannot write the frame log"},
        RefusedCase{"BadStateFile", {"--state", "BAD_STATE"}, 1, "line 1: unknown setting volume"}),
    [](const testing::TestParamInfo<RefusedCase>& info) { return info.param.name; });

TEST(Ft1000dSimOptions, HelpGoesToStandardOutput) {
  const TempDir temp;
  const fs::path& dir = temp.path();
  Child sim({SimulatorPath(), "--help"}, dir / "stderr.txt");
  ASSERT_TRUE(sim.started());
  // rfind with position 0 can match only at the start, so this tests that the output begins with
  // the usage line.
  EXPECT_EQ(sim.ReadOutput(std::chrono::seconds(10)).rfind("usage: ft1000d-sim", 0), 0u);
  EXPECT_EQ(sim.Wait(), 0);
}

struct ServedCase {
  std::string name;
  // FREE_PORT is replaced by a real port number just before the simulator starts.
  std::vector<std::string> args;
  std::string state;  // written to a state file given with --state when not empty
  // The whole five-byte reply; the two values of --flags45 are its fourth and fifth bytes.
  Bytes flags_reply;
};

void PrintTo(const ServedCase& c, std::ostream* os) { *os << c.name; }

class Ft1000dSimServes : public testing::TestWithParam<ServedCase> {};

TEST_P(Ft1000dSimServes, AFlagsRequestAsTheOptionsSay) {
  const ServedCase& c = GetParam();
  const TempDir temp;
  const fs::path& dir = temp.path();
  std::vector<std::string> args = {SimulatorPath()};
  for (const std::string& arg : c.args) {
    args.push_back(arg == "FREE_PORT" ? std::to_string(FreePort()) : arg);
  }
  if (!c.state.empty()) {
    std::ofstream(dir / "state.txt") << c.state;
    args.insert(args.end(), {"--state", (dir / "state.txt").string()});
  }
  Child sim(args, dir / "stderr.txt");
  ASSERT_TRUE(sim.started());
  // Asks for the first line only: the simulator keeps running with its output open, and reading to
  // the end would use up the full ten seconds.
  std::string address = sim.ReadOutput(std::chrono::seconds(10), true);
  // Must stop the test here, because pop_back on an empty string is undefined.
  ASSERT_FALSE(address.empty()) << ReadFile(dir / "stderr.txt");
  address.pop_back();  // the line end
  Line line(address);
  ASSERT_TRUE(line.open()) << address;
  EXPECT_EQ(line.Exchange(kFlagsRequest, 5), c.flags_reply);
  // Stop sends SIGTERM. The simulator has to handle it and exit with 0; being killed by it would
  // give 128 + 15 = 143.
  EXPECT_EQ(sim.Stop(), 0);
}

// By default the reply is 08 20 00 10 00. The state file's split and keypad settings raise the
// first byte from 8 to 41 and leave the others alone. An octal reading would find no valid number
// in 08, so that argument tests the decimal rule as well.
INSTANTIATE_TEST_SUITE_P(
    Options, Ft1000dSimServes,
    testing::Values(
        ServedCase{"Defaults", {}, "", {0x08, 0x20, 0x00, 0x10, 0x00}},
        ServedCase{"OverTcp", {"--tcp", "FREE_PORT"}, "", {0x08, 0x20, 0x00, 0x10, 0x00}},
        ServedCase{"OtherIdentity",
                   {"--flags45", "0x10,0x01", "--no-pacing"},
                   "",
                   {0x08, 0x20, 0x00, 0x10, 0x01}},
        // Numbers are decimal even with a leading zero: 017 is seventeen, not fifteen.
        ServedCase{"LeadingZerosAreDecimal",
                   {"--flags45", "017,00", "--turnaround-ms", "08", "--seed", "010"},
                   "",
                   {0x08, 0x20, 0x00, 17, 0x00}},
        ServedCase{"StateFile", {}, "split 1\nkeypad 1\n", {41, 0x20, 0x00, 0x10, 0x00}}),
    [](const testing::TestParamInfo<ServedCase>& info) { return info.param.name; });

// A simulator on a pseudo-terminal with these options, and a client on its line.
struct ServedLine {
  // Does not assert, since a constructor can't end the test; callers check ready() and print the
  // stderr file when it is false.
  explicit ServedLine(const std::vector<std::string>& options) {
    std::vector<std::string> args = {SimulatorPath()};
    args.insert(args.end(), options.begin(), options.end());
    sim.emplace(args, temp.path() / "stderr.txt");
    address = sim->ReadOutput(std::chrono::seconds(10), true);
    if (!address.empty()) address.pop_back();
    // Tested again because a bare line end leaves nothing after pop_back, and Line would then
    // throw on the missing port number.
    if (!address.empty()) line.emplace(address);
  }
  bool ready() const { return line && line->open(); }

  // Member order matters: destruction runs backwards, so the client closes its line first, then
  // the simulator is stopped, and the directory goes last.
  TempDir temp;
  std::optional<Child> sim;
  std::string address;
  std::optional<Line> line;
};

TEST(Ft1000dSimOptions, SigUsr1StartsTheFaultAtThatMoment) {
  // An hour's delay keeps the timed trigger out of the test, so only the signal can start the
  // fault.
  ServedLine served({"--no-pacing", "--fault", "silent", "--fault-after-s", "3600"});
  ASSERT_TRUE(served.ready()) << ReadFile(served.temp.path() / "stderr.txt");
  EXPECT_EQ(served.line->Exchange(kFlagsRequest, 5).size(), 5u);
  served.sim->Signal(SIGUSR1);
  // The signal is taken while the simulator waits; a request after it finds the fault on.
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  // A silent simulator makes this exchange wait out its full two seconds before it returns empty.
  EXPECT_EQ(served.line->Exchange(kFlagsRequest, 5), Bytes{});
  EXPECT_EQ(served.sim->Stop(), 0);
}

TEST(Ft1000dSimOptions, AHangUpOnAnOpcodeClosesTheLineAtThatFrame) {
  ServedLine served({"--fault", "hang-up", "--fault-on-opcode", "0x8E"});
  ASSERT_TRUE(served.ready()) << ReadFile(served.temp.path() / "stderr.txt");
  EXPECT_EQ(served.line->Exchange(kFlagsRequest, 5).size(), 5u) << "hung up before the trigger";
  // Sent with Write because no reply is to be expected from the frame that triggers the hang-up.
  ASSERT_TRUE(served.line->Write({0, 0, 0, 0, 0x8E}));
  // The client's end sees the hang-up: a read ends at once with nothing.
  const auto asked = std::chrono::steady_clock::now();
  EXPECT_EQ(served.line->Exchange(kFlagsRequest, 5), Bytes{});
  // Tells a hang-up from silence: both give an empty reply, but silence would take the two seconds
  // of Exchange.
  EXPECT_LT(std::chrono::steady_clock::now() - asked, std::chrono::seconds(1));
  EXPECT_NE(ReadFile(served.temp.path() / "stderr.txt").find("hanging up"), std::string::npos);
  EXPECT_EQ(served.sim->Stop(), 0);
}

TEST(Ft1000dSimOptions, ANewTcpClientGetsNoneOfTheLastOnesReply) {
  const TempDir temp;
  const fs::path& dir = temp.path();
  const std::string port = std::to_string(FreePort());
  Child sim({SimulatorPath(), "--tcp", port, "--late-ms", "300"}, dir / "stderr.txt");
  ASSERT_TRUE(sim.started());
  const std::string address = sim.ReadOutput(std::chrono::seconds(10), true);
  // Checks the exact form of the printed line too: loopback address, the requested port and a line
  // end.
  ASSERT_EQ(address, "127.0.0.1:" + port + "\n") << ReadFile(dir / "stderr.txt");
  {
    // Leaves before the late reply to its channel request comes.
    Line first(address.substr(0, address.size() - 1));
    ASSERT_TRUE(first.open());
    // Reads nothing, so the client is gone at the closing brace while its reply is still held back
    // by the 300 ms delay.
    EXPECT_EQ(first.Exchange({0, 0, 0, 1, 0x10}, 0), Bytes{});
  }
  Line second(address.substr(0, address.size() - 1));
  ASSERT_TRUE(second.open());
  // Bytes of the first client's reply would come ahead of the flags and break the comparison. The
  // two-second wait is longer than the delay, so the second client's own late reply still arrives.
  EXPECT_EQ(second.Exchange(kFlagsRequest, 5), (Bytes{0x08, 0x20, 0x00, 0x10, 0x00}));
}

// Hamlib's rigctl failed against a simulator whose last client had left two bytes of a frame
// behind: every frame after them was shifted. The simulator drops such a part of a frame once
// it is 61 ms old, so the next client's frame stands on its own.
TEST(Ft1000dSimOptions, AClientLeavingInTheMiddleOfAFrameShiftsNoLaterFrame) {
  const TempDir temp;
  const fs::path& dir = temp.path();
  Child sim({SimulatorPath()}, dir / "stderr.txt");
  ASSERT_TRUE(sim.started());
  std::string address = sim.ReadOutput(std::chrono::seconds(10), true);
  ASSERT_FALSE(address.empty()) << ReadFile(dir / "stderr.txt");
  address.pop_back();
  {
    Line first(address);
    ASSERT_TRUE(first.open());
    // Two of a frame's five bytes. If they were kept, the next request would be cut after its
    // third byte, giving a frame of five zeros with 00 FA left over.
    ASSERT_TRUE(first.Write({0x00, 0x00}));
  }
  // The simulator runs on the real clock, so the next client comes a real while later, as a
  // person starting another program would.
  std::this_thread::sleep_for(std::chrono::milliseconds(150));
  Line second(address);
  ASSERT_TRUE(second.open());
  EXPECT_EQ(second.Exchange(kFlagsRequest, 5), (Bytes{0x08, 0x20, 0x00, 0x10, 0x00}));
  // A second request with another opcode proves that nothing was left over from the first; one
  // byte of its reply is enough.
  EXPECT_EQ(second.Exchange({0, 0, 0, 1, 0x10}, 1), Bytes{0x00}) << "frames stay aligned";
}

TEST(Ft1000dSimOptions, StateAndFrameLogAreWrittenAtExit) {
  const TempDir temp;
  const fs::path& dir = temp.path();
  const fs::path link = dir / "radio";
  // The state file does not exist yet: the simulator must start without it and create it on the
  // way out.
  Child sim({SimulatorPath(), "--link", link, "--state", dir / "state.txt", "--frame-log",
             dir / "frames.log"},
            dir / "stderr.txt");
  ASSERT_TRUE(sim.started());
  const std::string address = sim.ReadOutput(std::chrono::seconds(10), true);
  // The printed address is the terminal itself, and the link must point to exactly that.
  ASSERT_EQ(fs::read_symlink(link).string() + "\n", address) << ReadFile(dir / "stderr.txt");
  {
    Line line(link.string());
    ASSERT_TRUE(line.open());
    line.Exchange({0, 0, 0, 1, 0x83}, 0);  // dual on
    // Turning dual on changes the first byte from 08 to 0A, which shows that the frame sent
    // through the link was obeyed.
    EXPECT_EQ(line.Exchange(kFlagsRequest, 5), (Bytes{0x0A, 0x20, 0x00, 0x10, 0x00}));
  }
  // SIGINT must also lead to an orderly exit: 0, not 128 + 2 = 130. The files are read only after
  // this, when the process has been waited for.
  EXPECT_EQ(sim.Stop(SIGINT), 0);
  // symlink_status looks at the link itself. A plain exists would follow it to a terminal that is
  // gone and report false even if the link had stayed.
  EXPECT_FALSE(fs::exists(fs::symlink_status(link))) << "the link goes with the simulator";
  // The line ends on both sides make this match a whole line and not part of another setting.
  EXPECT_NE(ReadFile(dir / "state.txt").find("\ndual 1\n"), std::string::npos);
  const std::string log = ReadFile(dir / "frames.log");
  // A frame without a reply ends its line right after the opcode; one with a reply carries it
  // behind an arrow.
  EXPECT_NE(log.find("  00 00 00 01 83\n"), std::string::npos) << log;
  EXPECT_NE(log.find("  00 00 00 00 FA  -> 0A 20 00 10 00\n"), std::string::npos) << log;
}

}  // namespace
}  // namespace pelmo::sim
