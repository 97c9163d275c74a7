// The same request lines sent to Hamlib's own rigctld (model 1003, the FT-1000D) on one simulated
// radio and to pelmo's share port on another: the answers agree, but where the table says why not.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "device/command_line.h"
#include "tests/e2e/pane_support.h"
#include "tests/e2e/pelmo_run.h"

namespace pelmo::e2e {
namespace {

using Clock = std::chrono::steady_clock;

// How a row's two answers are held together.
enum class Compare {
  kSame,     // byte for byte
  kNumbers,  // the same but for the numbers in them: readings that cannot agree
  kDiffers,  // not the same, for the reason given; pelmo's own answer is given
  kSettle,   // nothing is sent: both wait until rigctld's cache has expired
};

struct Row {
  Row(std::string sent_line, Compare how = Compare::kSame, std::string reason = "",
      std::string pelmo_answer = "", bool follows = false)
      : sent(std::move(sent_line)),
        compare(how),
        why(std::move(reason)),
        pelmo(std::move(pelmo_answer)),
        value_follows(follows) {}
  std::string sent;
  Compare compare;
  std::string why;    // why the answers differ
  std::string pelmo;  // pelmo's answer where they differ
  // The line is not a whole request yet: the next row's line completes it.
  bool value_follows;
};

// Radios fresh from the simulator: main 14.195.00 USB, sub 7.050.00 LSB, both with the 2.4 kHz
// filter, split and clarifiers off. Sets come first, then the gets that read them back.
const std::vector<Row>& Table() {
  static const std::vector<Row> rows = {
      {"f"},
      {"m"},
      {"v"},
      {"t"},
      {"s"},
      {"i"},
      {"x", Compare::kDiffers,
       "rigctld has no split mode until one is set and answers an empty mode; pelmo answers the "
       "sub VFO's, which the radio transmits with in split",
       "LSB\n2400\n"},
      {"j"},
      {"z"},
      {"u LOCK"},
      {"\\chk_vfo"},
      {"\\get_powerstat"},
      {"\\get_lock_mode"},
      {"+\\get_lock_mode"},
      {"\\get_vfo_info VFOA"},
      {"\\get_vfo_info VFOB"},
      {"+\\get_vfo_info VFOB"},
      {"\\get_vfo_list", Compare::kDiffers,
       "rigctld writes its long-answer flag (a 0 byte here) after the list", "VFOA VFOB \n"},
      {"\\get_rig_info", Compare::kDiffers,
       "the program that answers names itself (App=), so the CRC of the text differs too",
       "VFO=VFOA Freq=14195000 Mode=USB Width=2400 RX=1 TX=1\n"
       "VFO=VFOB Freq=7050000 Mode=LSB Width=2400 RX=0 TX=0\n"
       "Split=0 SatMode=0\nRig=FT-1000D\nApp=pelmo\nVersion=20210506 1.0.0\nCRC=0x60d5ea9f\n\n"},
      // Frequencies: the radio's 10 Hz steps, its range, values that are no frequency.
      {"F 14074055"},
      {"f"},
      {"F 7074000.4"},
      {"f"},
      {"F 30000001"},
      {"F 99999"},
      {"f"},
      {"F abc"},
      {"F", Compare::kSame, "", "", true},
      {"14250000"},
      {"f"},
      {"+F 14260000"},
      {"+f"},
      {"ff"},
      // Modes and filters.
      {"M LSB 2000"},
      {"m"},
      {"M CW 500"},
      {"m"},
      {"M USB -1"},
      {"m"},
      {"M USB 2400"},
      {"m"},
      {"M AM 6000"},
      {"m"},
      {"M FM 0"},
      {"m", Compare::kDiffers,
       "Hamlib's backend reads FM's filter byte as AM's wide filter (6 kHz), though its own "
       "filter list gives FM 8 kHz, as pelmo does",
       "FM\n8000\n"},
      {"M FM-D 0"},
      {"m", Compare::kDiffers, "as above", "FM-D\n8000\n"},
      {"M RTTYR 500"},
      {"m"},
      {"M USB -2", Compare::kDiffers,
       "a passband below -1 is none; Hamlib's backend sets the mode and keeps the filter",
       "RPRT -1\n"},
      {"m", Compare::kDiffers, "rigctld took the mode of M USB -2 above", "RTTYR\n500\n"},
      {"M RTTYR 500"},
      {"M PKTUSB 2400"},
      {"M CWR 500"},
      {";m"},
      {"M USB 2400"},
      // PTT.
      {"T 1"},
      {"t"},
      {"T 0"},
      {"t"},
      {"T 4"},
      // RIT and XIT: the clarifier.
      {"J 100"},
      {"j"},
      {"J -150"},
      {"j"},
      {"J 0"},
      {"j"},
      {"Z 300"},
      {"z"},
      {"Z 0"},
      {"z"},
      {"J 9999", Compare::kDiffers,
       "Hamlib's backend takes offsets to 9.999 kHz, its limit for this radio; the clarifier's "
       "10 Hz steps reach 9.99 kHz, and pelmo refuses more",
       "RPRT -1\n"},
      {"J 10000"},
      // Functions and levels.
      {"U LOCK 1"},
      {"u LOCK"},
      {"U LOCK 0"},
      {"u LOCK"},
      {"U LOCK 2"},
      {"U LOCK 0"},
      {"U LOCK x"},
      {"u NB"},
      {"U NB 1"},
      {"u TUNER", Compare::kDiffers,
       "Hamlib reads a tuner bit of the third flag byte that pelmo does not know the radio to "
       "set; pelmo serves LOCK only",
       "RPRT -1\n"},
      {"U TUNER 1", Compare::kDiffers,
       "the frame Hamlib sends for it is one pelmo knows as another of the radio's commands",
       "RPRT -11\n"},
      {"l STRENGTH", Compare::kNumbers,
       "pelmo gives the reading on its meter box's scale (dB over S9); the band noise differs"},
      {"l SWR", Compare::kDiffers, "pelmo reads the S-meter only, the reading its own poll has",
       "RPRT -1\n"},
      {"l AF"},
      {"L AF 0.5"},
      // VFO operations. rigctld answers a get from its cache for half a second, and the
      // operations do not clear it: where an operation changes a frequency the test waits that
      // long first, and one row shows the old value it would answer.
      {"G CPY"},
      {"\\get_vfo_info VFOB"},
      {"F 14074000"},
      {"G UP"},
      {"f", Compare::kDiffers,
       "rigctld answers from its cache: the frequency before the step; pelmo waits for the poll "
       "after it",
       "14074010\n"},
      {"", Compare::kSettle},
      {"G DOWN"},
      {"", Compare::kSettle},
      {"f"},
      {"G TOGGLE"},
      {"", Compare::kSettle},
      {"f"},
      {"G TOGGLE"},
      {"", Compare::kSettle},
      {"f", Compare::kDiffers,
       "Hamlib's backend sends the second TOGGLE as 'select VFO A', a frame this radio ignores, "
       "so its VFOs stay swapped; pelmo swaps them back",
       "14074000\n"},
      {"G XCHG", Compare::kDiffers,
       "the radio swaps its VFOs with the frame Hamlib sends for TOGGLE; pelmo offers it under "
       "its own name too",
       "RPRT 0\n"},
      {"G XCHG", Compare::kDiffers, "the swap back", "RPRT 0\n"},
      // Both radios set alike again.
      {"F 14260000"},
      {"G CPY"},
      {"F 14074000"},
      {"", Compare::kSettle},
      {"\\get_vfo_info VFOA"},
      {"\\get_vfo_info VFOB"},
      {"G FROM_VFO", Compare::kDiffers,
       "the memory channels are pelmo's memory functions' to write: not served", "RPRT -11\n"},
      {"G BAND_UP"},
      {"G foo"},
      {"+G CPY"},
      // Split, its frequency and mode. Hamlib's backend cannot switch split off on this radio:
      // it answers -12 (a VFO it cannot address) and the radio stays in split, so what follows
      // differs where it depends on split.
      {"S 1 VFOB"},
      {"s"},
      {"I 14250000"},
      {"i"},
      {"X USB -1"},
      {"x"},
      {"\\get_vfo_info VFOA"},
      {"\\get_vfo_info VFOB"},
      {"S 1 VFOA"},
      {"s", Compare::kDiffers,
       "the radio transmits on its sub VFO in split, whichever VFO is named: pelmo says so, "
       "Hamlib repeats the VFO it was told",
       "1\nVFOB\n"},
      {"X USB -2", Compare::kDiffers, "as for M: a passband below -1 is none", "RPRT -1\n"},
      {"S 0 VFOB", Compare::kDiffers, "rigctld cannot switch split off (above)", "RPRT 0\n"},
      {"s", Compare::kDiffers, "rigctld's radio is still in split", "0\nVFOA\n"},
      {"i", Compare::kDiffers, "as above: without split there is no TX frequency", "0\n"},
      {"S 2 VFOB", Compare::kDiffers, "rigctld answers -12 to a split request now", "RPRT -1\n"},
      // What the radio can do.
      {"\\get_modes", Compare::kDiffers,
       "pelmo gives the filters of every mode; rigctld writes its long-answer flag after the "
       "list and no line end at the close",
       ""},
      {"\\dump_caps", Compare::kDiffers,
       "pelmo tells what it serves (the functions, levels and operations above), in the same "
       "layout",
       ""},
      {"\\dump_state", Compare::kDiffers,
       "pelmo advertises what it serves: the filters, LOCK, STRENGTH and its operations", ""},
      // The VFO a client addresses. Hamlib's backend chooses VFO B with the frame this radio
      // swaps its VFOs with (and VFO A with one it ignores); pelmo sends nothing and addresses
      // the sub VFO directly.
      {"V VFOB"},
      {"v"},
      {"f"},
      {"F 7040000"},
      {"f"},
      {"m"},
      {"V VFOA"},
      {"f", Compare::kDiffers,
       "rigctld's VFOs stay swapped, so what it set as VFO B's frequency is the main VFO's now",
       "14074000\n"},
      {"\\get_vfo_info VFOB", Compare::kDiffers, "as above; and rigctld's radio is still in split",
       "7040000\nUSB\n2400\n0\n0\n"},
      {"V MEM", Compare::kDiffers,
       "Hamlib's backend recalls a memory channel; pelmo leaves the channels to its memory "
       "functions",
       "RPRT -1\n"},
      // What is not a request.
      {""},
      {"   "},
      {"yzw", Compare::kDiffers,
       "rigctld answers a command letter it does not know with -1; pelmo with -11, as every "
       "request it does not serve, and drops the rest of the line",
       "RPRT -11\n"},
      {"\\get_fr", Compare::kDiffers,
       "rigctld answers a command it does not know with nothing, and a client waits for its "
       "time-out; pelmo says it is not served",
       "RPRT -11\n"},
      {"\\send_morse CQ"},
      {"q"},
  };
  return rows;
}

// One connection to a rigctld-speaking endpoint. After each request a \get_vfo_list follows, and
// its answer (the list, then a flag byte on rigctld, then a line end) marks the end of the
// request's answer.
class Connection {
 public:
  explicit Connection(int port) {
    const auto deadline = Clock::now() + std::chrono::seconds(15);
    while (Clock::now() < deadline) {
      fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
      sockaddr_in address{};
      address.sin_family = AF_INET;
      address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
      address.sin_port = htons(static_cast<uint16_t>(port));
      if (::connect(fd_, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) return;
      ::close(fd_);
      fd_ = -1;
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
  }
  ~Connection() {
    if (fd_ >= 0) ::close(fd_);
  }
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  bool connected() const { return fd_ >= 0; }

  // The answer to `line`, or nullopt when it did not end in time.
  std::optional<std::string> Ask(const Row& row) {
    std::string text = row.sent + "\n";
    if (!row.value_follows && row.sent != "q") text += std::string(kMark) + "\n";
    if (::send(fd_, text.data(), text.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(text.size())) {
      return std::nullopt;
    }
    if (row.value_follows) return "";
    const auto deadline = Clock::now() + std::chrono::seconds(20);
    while (Clock::now() < deadline) {
      if (const std::optional<std::string> answer = TakeAnswer(row)) return answer;
      pollfd in{fd_, POLLIN, 0};
      if (::poll(&in, 1, 50) <= 0) continue;
      char buffer[4096];
      const ssize_t n = ::read(fd_, buffer, sizeof buffer);
      if (n <= 0) {
        closed_ = true;
        continue;
      }
      pending_.append(buffer, static_cast<size_t>(n));
    }
    return std::nullopt;
  }

 private:
  static constexpr std::string_view kMark = "\\get_vfo_list";
  static constexpr std::string_view kMarkAnswer = "VFOA VFOB ";

  // The answer once the mark's answer has come after it; a request that asks for the list itself
  // has two of them.
  std::optional<std::string> TakeAnswer(const Row& row) {
    if (row.sent == "q") {
      if (!closed_) return std::nullopt;
      return std::exchange(pending_, "");
    }
    const size_t marks = row.sent.find(kMark) == std::string::npos ? 1 : 2;
    size_t found = 0;
    for (size_t at = pending_.find(kMarkAnswer); at != std::string::npos;
         at = pending_.find(kMarkAnswer, at + 1)) {
      ++found;
    }
    const size_t at = pending_.rfind(kMarkAnswer);
    if (found < marks) return std::nullopt;
    const std::string tail = pending_.substr(at + kMarkAnswer.size());
    if (tail != "\n" && !(tail.size() == 2 && tail[1] == '\n')) return std::nullopt;
    std::string answer = pending_.substr(0, at);
    pending_.clear();
    return answer;
  }

  int fd_ = -1;
  std::string pending_;
  bool closed_ = false;
};

std::string Shown(const std::string& text) {
  std::string shown;
  for (const char c : text) {
    if (c == '\n') {
      shown += "\\n";
    } else if (c == '\t') {
      shown += "\\t";
    } else if (static_cast<unsigned char>(c) < 0x20) {
      shown += "\\x" + std::to_string(static_cast<int>(c));
    } else {
      shown += c;
    }
  }
  return shown;
}

// The text with each run of digits (and the signs and points in it) as one '#'.
std::string WithoutNumbers(const std::string& text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    const bool digit = std::isdigit(static_cast<unsigned char>(text[i])) != 0 ||
                       ((text[i] == '-' || text[i] == '.') && i + 1 < text.size() &&
                        std::isdigit(static_cast<unsigned char>(text[i + 1])) != 0);
    if (!digit) {
      out += text[i];
    } else if (out.empty() || out.back() != '#') {
      out += '#';
    }
  }
  return out;
}

class ShareDifferentialTest : public TerminalTest {
 protected:
  void SetUp() override {
    TerminalTest::SetUp();
    if (IsSkipped()) return;
    const auto rigctld = FindOnPath("rigctld");
    if (!rigctld) {
      GTEST_SKIP() << "rigctld is not installed (Debian package libhamlib-utils, installed by "
                      "scripts/setup.sh): the differential test cannot run";
    }
    hamlib_sim_ = std::make_unique<SimProcess>(lines_.path() / "hamlib-radio");
    pelmo_sim_ = std::make_unique<SimProcess>(lines_.path() / "pelmo-radio");
    ASSERT_TRUE(hamlib_sim_->Ready(10) && pelmo_sim_->Ready(10)) << SimBinary();

    hamlib_port_ = FreeLocalPort();
    ChildSpec spec;
    spec.program = *rigctld;
    spec.argv = {rigctld->string(),
                 "-m",
                 "1003",
                 "-r",
                 (lines_.path() / "hamlib-radio").string(),
                 "-t",
                 std::to_string(hamlib_port_),
                 "-T",
                 "127.0.0.1"};
    std::optional<ChildProcess> started = ChildProcess::Start(spec);
    ASSERT_TRUE(started) << "rigctld did not start";
    rigctld_.emplace(std::move(*started));

    pelmo_port_ = FreeLocalPort();
    run_.Start({"--com1", (lines_.path() / "pelmo-radio").string(), "--share",
                std::to_string(pelmo_port_)});
    ASSERT_TRUE(run_.WaitForTitle());
    run_.tmux->SendKeys({"Enter"});
    ASSERT_TRUE(run_.tmux->WaitFor(
        [](const std::vector<std::string>& s) { return Shows(s, kMainMenuQuit); }, 15));
  }

  TempDir lines_;
  std::unique_ptr<SimProcess> hamlib_sim_;
  std::unique_ptr<SimProcess> pelmo_sim_;
  std::optional<ChildProcess> rigctld_;
  int hamlib_port_ = 0;
  int pelmo_port_ = 0;
  PelmoRun run_{ConfigLine("1")};
};

TEST_F(ShareDifferentialTest, PelmoAnswersAsRigctldButWhereTheTableSaysWhy) {
  Connection hamlib(hamlib_port_);
  Connection pelmo(pelmo_port_);
  ASSERT_TRUE(hamlib.connected() && pelmo.connected());
  for (const Row& row : Table()) {
    if (row.compare == Compare::kSettle) {
      std::this_thread::sleep_for(std::chrono::milliseconds(700));
      continue;
    }
    const std::optional<std::string> theirs = hamlib.Ask(row);
    const std::optional<std::string> ours = pelmo.Ask(row);
    ASSERT_TRUE(theirs && ours) << "no whole answer to \"" << row.sent << "\" from "
                                << (theirs ? "pelmo" : "rigctld");
    const std::string seen = "\"" + Shown(row.sent) + "\": rigctld \"" + Shown(*theirs) +
                             "\", pelmo \"" + Shown(*ours) + "\"";
    switch (row.compare) {
      case Compare::kSame:
        EXPECT_EQ(*ours, *theirs) << seen;
        break;
      case Compare::kNumbers:
        EXPECT_EQ(WithoutNumbers(*ours), WithoutNumbers(*theirs)) << seen << " (" << row.why << ")";
        break;
      case Compare::kSettle:
        break;
      case Compare::kDiffers:
        EXPECT_NE(*ours, *theirs) << seen << ": the table says they differ: " << row.why;
        if (!row.pelmo.empty()) {
          EXPECT_EQ(*ours, row.pelmo) << seen;
        }
        break;
    }
  }
}

}  // namespace
}  // namespace pelmo::e2e
