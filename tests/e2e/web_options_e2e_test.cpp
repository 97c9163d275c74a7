// pelmo --web refuses to start, as with any other fault of its options (exit status 2, one line
// on standard error), where the page's token would not be a secret or would be missing.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "tests/e2e/e2e_support.h"

namespace pelmo::e2e {
namespace {

TEST(WebOptions, ATokenOthersCouldReadOrNoTokenBeyondLoopbackStopsTheStart) {
  struct Case {
    std::vector<std::string> args;
    std::string ini;  // empty: none
    mode_t mode;
    std::string error;
  };
  const Case cases[] = {
      {{"--web", "18090"},
       "web-token = 0123456789abcdef\n",
       0644,
       "pelmo: pelmo.ini holds a web-token but group or others may read it: chmod 600 pelmo.ini"},
      {{"--web", "0.0.0.0:18090"},
       "",
       0600,
       "pelmo: --web on 0.0.0.0 (beyond loopback) needs a web-token in pelmo.ini\n"},
      {{"--web", "18090", "--web-token", "0123456789abcdef"},
       "",
       0600,
       "pelmo: --web-token can be given only in pelmo.ini, which others cannot read\n"},
  };
  for (const Case& c : cases) {
    TempDir station;
    if (!c.ini.empty()) {
      station.Write("pelmo.ini", c.ini);
      ASSERT_EQ(::chmod((station.path() / "pelmo.ini").c_str(), c.mode), 0);
    }
    std::vector<std::string> args = {PelmoBinary().string(), "--sim", "--ui", "headless", "--dir",
                                     station.path().string()};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const BinaryRun run = RunBinary(args, "", 10);
    EXPECT_EQ(run.exit_code, 2) << c.error;
    EXPECT_TRUE(run.err.starts_with(c.error)) << run.err;
    EXPECT_EQ(run.err.find("0123456789abcdef"), std::string::npos) << "the token is not shown";
  }
}

}  // namespace
}  // namespace pelmo::e2e
