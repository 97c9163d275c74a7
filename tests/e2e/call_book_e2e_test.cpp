// The = key typed as a user would, against the built-in simulated radio, in a station directory
// holding the prefix file the build made from the country file and a findcall of its own.

#include <filesystem>
#include <fstream>
#include <sstream>

#include "tests/e2e/pelmo_run.h"

namespace pelmo::e2e {
namespace {

const PlacedText kCallBookTitle = {9, 52, "       SAM CALL BOOK    "};
const PlacedText kCallSignPrompt = {13, 1, "Call Look-Up & Log Database:  Call Sign > "};
const PlacedText kLocation = {15, 30, "W1AW Located: United States of America"};
const PlacedText kNotLogged = {17, 30, "W1AW Not Logged"};

std::string GeneratedPrefixFile() {
  std::ifstream in(BuildDir() / "calldb" / "calpre.pdb", std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

using CallBookOnSim = TerminalTest;

TEST_F(CallBookOnSim, ACallSignIsLocatedFromThePrefixFileAndHandedToFindcall) {
  PelmoRun run(ConfigLine("1", "3", "N", "Y"));
  const std::string prefixes = GeneratedPrefixFile();
  ASSERT_FALSE(prefixes.empty()) << "no calldb/calpre.pdb in " << BuildDir();
  run.station.Write("calpre.pdb", prefixes);
  // The station's own findcall notes the call sign it was given.
  run.station.Write("findcall", "#!/bin/sh\necho \"$@\" >findcall.out\n");
  std::filesystem::permissions(run.station.path() / "findcall", std::filesystem::perms::owner_exec,
                               std::filesystem::perm_options::add);
  run.Start({"--sim"});
  ASSERT_TRUE(run.WaitForTitle());
  run.tmux->SendKeys({"Enter"});
  ASSERT_TRUE(run.tmux->WaitFor([](const auto& s) { return Shows(s, kMainMenuQuit); }, 15));

  run.tmux->SendText("=");
  ASSERT_TRUE(run.tmux->WaitFor(
      [](const auto& s) { return Shows(s, kCallBookTitle) && Shows(s, kCallSignPrompt); }, 15))
      << "row 13: " << TextAt(run.tmux->Screen(), 13, 1, 80);
  run.tmux->SendText("w1aw");
  run.tmux->SendKeys({"Enter"});
  EXPECT_TRUE(run.tmux->WaitFor(
      [](const auto& s) {
        return Shows(s, kLocation) && TextAt(s, 15, 68, 13) == std::string(13, ' ') &&
               Shows(s, kNotLogged);
      },
      20))
      << "row 15: " << TextAt(run.tmux->Screen(), 15, 1, 80);
  EXPECT_EQ(WaitForFile((run.station.path() / "findcall.out").string(), 15), "W1AW\n");

  // ESC leaves the call book for the main loop, which goes on polling.
  run.tmux->SendKeys({"Escape"});
  EXPECT_TRUE(run.tmux->WaitFor(
      [](const auto& s) { return !Shows(s, kCallBookTitle) && TextAt(s, 15, 30, 4) != "W1AW"; },
      15))
      << "row 15: " << TextAt(run.tmux->Screen(), 15, 1, 80);
  EXPECT_TRUE(run.Running());
}

}  // namespace
}  // namespace pelmo::e2e
