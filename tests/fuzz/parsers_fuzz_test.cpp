#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "tests/fuzz/fuzz_properties.h"

namespace pelmo {
namespace {

namespace fs = std::filesystem;

// Every parser of outside input is fed inputs grown from its seed corpus: bytes flipped,
// inserted, dropped, cut short, with the characters that parsers stumble over (quotes, commas,
// CR, LF, ESC, NUL, high bytes) mixed in. The checks are the libFuzzer programs' own
// (tools/fuzz), so a seeded run here and a long run there hold the parsers to the same
// properties; the sanitizers turn any overrun into a failure. Every input a long run found at
// fault is kept as a regression case and runs here too.
constexpr int kRunsPerTarget = 4000;
constexpr std::string_view kAwkwardBytes = "\"\",\r\n\x1b\x00[~;O=#\xff\x80 9-.";

std::string Mutate(std::string input, std::mt19937& random) {
  std::uniform_int_distribution<int> edits(1, 8);
  const int count = edits(random);
  for (int i = 0; i < count; ++i) {
    const auto pick = [&](size_t n) { return std::uniform_int_distribution<size_t>(0, n)(random); };
    const char awkward = kAwkwardBytes[pick(kAwkwardBytes.size() - 1)];
    const char any = static_cast<char>(pick(255));
    switch (pick(4)) {
      case 0:
        if (!input.empty()) input[pick(input.size() - 1)] = awkward;
        break;
      case 1:
        input.insert(input.begin() + static_cast<long>(pick(input.size())), awkward);
        break;
      case 2:
        if (!input.empty()) input.erase(pick(input.size() - 1), 1 + pick(3));
        break;
      case 3:
        input.resize(pick(input.size()));
        break;
      default:
        input.insert(input.begin() + static_cast<long>(pick(input.size())), any);
        break;
    }
  }
  return input;
}

fs::path FuzzFolder() {
  const char* source = std::getenv("PELMO_SOURCE_DIR");
  return fs::path(source != nullptr ? source : ".") / "tests" / "fuzz";
}

struct Case {
  fs::path path;
  std::string bytes;
};

// The files of a corpus folder, in name order; none when there is no such folder.
std::vector<Case> CorpusFiles(const fs::path& folder) {
  std::vector<Case> cases;
  if (!fs::is_directory(folder)) return cases;
  for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
    std::ifstream in(entry.path(), std::ios::binary);
    cases.push_back({entry.path(), std::string(std::istreambuf_iterator<char>(in), {})});
  }
  std::sort(cases.begin(), cases.end(),
            [](const Case& a, const Case& b) { return a.path < b.path; });
  return cases;
}

std::set<std::string> FolderNames(const fs::path& folder) {
  std::set<std::string> names;
  if (!fs::is_directory(folder)) return names;
  for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
    names.insert(entry.path().filename().string());
  }
  return names;
}

// The libFuzzer programs are made one per seed folder: a target without seeds would have no
// program, a folder without a target a program that aborts.
TEST(FuzzCorpus, EveryTargetHasSeedsAndEverySeedFolderATarget) {
  std::set<std::string> targets;
  for (const fuzz::Target& target : fuzz::Targets()) {
    targets.insert(std::string(target.name));
    EXPECT_FALSE(CorpusFiles(FuzzFolder() / "corpus" / target.name).empty()) << target.name;
  }
  EXPECT_EQ(FolderNames(FuzzFolder() / "corpus"), targets);
  const std::set<std::string> regressions = FolderNames(FuzzFolder() / "regressions");
  EXPECT_TRUE(
      std::includes(targets.begin(), targets.end(), regressions.begin(), regressions.end()));
}

class ParserFuzz : public testing::TestWithParam<size_t> {
 protected:
  const fuzz::Target& target() const { return fuzz::Targets()[GetParam()]; }
};

TEST_P(ParserFuzz, KeepsItsPropertiesOnRegressionCases) {
  for (const Case& regression : CorpusFiles(FuzzFolder() / "regressions" / target().name)) {
    EXPECT_EQ(target().check(regression.bytes), std::nullopt) << regression.path;
  }
}

TEST_P(ParserFuzz, KeepsItsPropertiesOnMutatedSeeds) {
  const std::vector<Case> seeds = CorpusFiles(FuzzFolder() / "corpus" / target().name);
  ASSERT_FALSE(seeds.empty());
  for (const Case& seed : seeds) ASSERT_EQ(target().check(seed.bytes), std::nullopt) << seed.path;
  std::mt19937 random(20261224 + static_cast<unsigned>(GetParam()));
  for (int run = 0; run < kRunsPerTarget; ++run) {
    const std::string input = Mutate(seeds[static_cast<size_t>(run) % seeds.size()].bytes, random);
    ASSERT_EQ(target().check(input), std::nullopt) << testing::PrintToString(input);
  }
}

INSTANTIATE_TEST_SUITE_P(Parsers, ParserFuzz, testing::Range<size_t>(0, fuzz::Targets().size()),
                         [](const testing::TestParamInfo<size_t>& info) {
                           return std::string(fuzz::Targets()[info.param].name);
                         });

}  // namespace
}  // namespace pelmo
