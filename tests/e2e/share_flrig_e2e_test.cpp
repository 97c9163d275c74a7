// Programs that talk to flrig share the radio with pelmo running on the simulated radio, beside
// a rigctld client: Hamlib's own flrig client (rigctl model 4) and Python's XML-RPC client read
// and set it through --share-flrig, and what one endpoint set the other reads.

#include <sstream>
#include <string>
#include <vector>

#include "device/command_line.h"
#include "tests/e2e/pane_support.h"
#include "tests/e2e/pelmo_run.h"

namespace pelmo::e2e {
namespace {

using Strings = std::vector<std::string>;

Strings Lines(const std::string& text) {
  Strings lines;
  std::stringstream stream(text);
  for (std::string line; std::getline(stream, line);) lines.push_back(line);
  return lines;
}

class ShareFlrigE2eTest : public TerminalTest {
 protected:
  void SetUp() override {
    TerminalTest::SetUp();
    if (IsSkipped()) return;
    const auto rigctl = FindOnPath("rigctl");
    const auto python = FindOnPath("python3");
    if (!rigctl || !python) {
      GTEST_SKIP() << "rigctl or python3 is not installed (Debian packages libhamlib-utils and "
                      "python3, installed by scripts/setup.sh): the flrig sharing test cannot run";
    }
    rigctl_ = rigctl->string();
    python_ = python->string();
    rigctld_port_ = std::to_string(FreeLocalPort());
    flrig_port_ = std::to_string(FreeLocalPort());
    run_.Start({"--sim", "--share", rigctld_port_, "--share-flrig", flrig_port_});
    ASSERT_TRUE(run_.WaitForTitle());
    // On the title screen already, what needs no radio is answered and the rest refused.
    EXPECT_EQ(Python("print(s.main.get_version(), s.rig.get_xcvr())\n"
                     "try:\n  s.rig.get_vfo()\nexcept xmlrpc.client.Fault as f:\n"
                     "  print(f.faultString)\n"),
              (Strings{"1.4.7 FT-1000/D", "rig.get_vfo: the radio is not connected"}));
    run_.tmux->SendKeys({"Enter"});
    ASSERT_TRUE(Until([](const Strings& s) { return Shows(s, kMainMenuQuit); }, 15));
  }

  // One rigctl run of these commands through Hamlib's flrig client (model 4) or its network
  // client (model 2); its output lines.
  Strings Rigctl(const std::string& model, const Strings& commands) const {
    const std::string& port = model == "4" ? flrig_port_ : rigctld_port_;
    Strings args = {rigctl_, "-m", model, "-r", "127.0.0.1:" + port};
    args.insert(args.end(), commands.begin(), commands.end());
    const BinaryRun run = RunBinary(args, "", 30);
    EXPECT_EQ(run.exit_code, 0) << run.err;
    return Lines(run.out);
  }

  // A Python program with `s`, an XML-RPC client of the flrig endpoint; its output lines.
  Strings Python(const std::string& program) const {
    const std::string script =
        "import xmlrpc.client\ns = xmlrpc.client.ServerProxy("
        "'http://127.0.0.1:" +
        flrig_port_ + "/RPC2')\n" + program;
    const BinaryRun run = RunBinary({python_, "-c", script}, "", 30);
    EXPECT_EQ(run.exit_code, 0) << run.err;
    return Lines(run.out);
  }

  bool Until(const std::function<bool(const Strings&)>& done, double timeout_s = 10) const {
    return run_.tmux->WaitFor(done, timeout_s);
  }
  bool RowShows(int row, int col, const std::string& text) const {
    return Until([&](const Strings& s) { return TextAt(s, row, col, text.size()) == text; });
  }

  std::string rigctl_;
  std::string python_;
  std::string rigctld_port_;
  std::string flrig_port_;
  PelmoRun run_{ConfigLine("1")};
};

TEST_F(ShareFlrigE2eTest, HamlibsFlrigClientReadsAndSetsWhatPelmoShows) {
  // The simulated radio starts on 14.195.00 MHz USB with the 2.4 kHz filter.
  EXPECT_EQ(Rigctl("4", {"f", "m", "t", "s"}),
            (Strings{"14195000", "USB", "2400", "0", "0", "VFOA"}));

  // The radio tunes in 10 Hz steps: what it reports is what it tuned.
  EXPECT_EQ(Rigctl("4", {"F", "14074055", "M", "LSB", "0"}), Strings{});
  EXPECT_TRUE(RowShows(3, 15, "14.074.05  Mode = LSB")) << TextAt(run_.tmux->Screen(), 3, 1, 80);
  EXPECT_EQ(Rigctl("4", {"f", "m"}), (Strings{"14074050", "LSB", "2400"}));
  // The rigctld endpoint answers from the same readings.
  EXPECT_EQ(Rigctl("2", {"f", "m"}), (Strings{"14074050", "LSB", "2400"}));

  // Split on the sub VFO, with its own frequency; rigctl's model 2 sees it too.
  EXPECT_EQ(Rigctl("4", {"S", "1", "VFOB", "I", "14080000", "s", "i"}),
            (Strings{"1", "VFOB", "14080000"}));
  EXPECT_TRUE(RowShows(9, 15, "14.080.00")) << TextAt(run_.tmux->Screen(), 9, 1, 80);
  EXPECT_EQ(Rigctl("2", {"s"}), (Strings{"1", "VFOB"}));
  EXPECT_EQ(Rigctl("4", {"S", "0", "VFOA", "s"}), (Strings{"0", "VFOA"}));

  // rigctl ends after its commands: the transmitter it keyed does not stay on the air.
  EXPECT_EQ(Rigctl("4", {"T", "1", "t"}), Strings{"1"});
  EXPECT_EQ(Rigctl("2", {"t"}), Strings{"0"});
  EXPECT_TRUE(RowShows(7, 55, "                     "));

  // pelmo still answers its keys: Q ends it as ever.
  run_.tmux->SendKeys({"Q", "y"});
  EXPECT_EQ(run_.ExitCode(15), 0);
}

TEST_F(ShareFlrigE2eTest, PythonsXmlRpcClientGetsFlrigsAnswers) {
  EXPECT_EQ(
      Python("print(s.rig.get_modes())\nprint(s.rig.get_bws())\nprint(s.rig.get_AB())\n"
             "print(repr(s.rig.get_vfoA()), s.rig.get_ptt(), s.rig.get_split())\n"),
      (Strings{"['LSB', 'USB', 'CW2.4', 'CW500', 'AM6.0', 'AM2.4', 'FM1', 'FM2', 'RTTY(L)', "
               "'RTTY(U)', 'PKT(L)', 'PKT(FM)']",
               "[['Bandwidth', '2400', '2000', '500', '250', '6000']]", "A", "'14195000' 0 0"}));
  EXPECT_EQ(Python("print(repr(s.rig.set_vfoB(7074000.0)), s.rig.set_modeB('CW500'))\n"
                   "print(s.rig.get_vfoB(), s.rig.get_modeB(), s.rig.get_bwB())\n"
                   "try:\n  s.rig.nothing()\nexcept xmlrpc.client.Fault as f:\n"
                   "  print(f.faultCode, f.faultString)\n"),
            (Strings{"'' 1", "7074000 CW500 ['500', '']", "-1 rig.nothing: unknown method name"}));
  EXPECT_TRUE(RowShows(9, 15, " 7.074.00  Mode = CW")) << TextAt(run_.tmux->Screen(), 9, 1, 80);

  // Keyed by a program that stays connected, then let go as it ends.
  EXPECT_EQ(Python("s.rig.set_ptt(1)\nimport time\ntime.sleep(1)\nprint(s.rig.get_ptt())\n"),
            Strings{"1"});
  EXPECT_EQ(Rigctl("2", {"t"}), Strings{"0"});
}

}  // namespace
}  // namespace pelmo::e2e
