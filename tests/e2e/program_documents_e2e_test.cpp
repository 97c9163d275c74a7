// The manual pages and the bash completion of pelmo and ft1000d-sim: each names every option the
// program's --help lists, completes what that option takes, and `cmake --install` puts them
// where man and bash-completion look. The README's table of pelmo's options lists every one.

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <regex>
#include <sstream>

#include "tests/e2e/e2e_support.h"

namespace pelmo::e2e {
namespace {

namespace fs = std::filesystem;

// One option as --help lists it: "  --trace FILE   ..." gives {"--trace", "FILE"}.
struct HelpOption {
  std::string name;
  std::string value;  // empty for a flag
};

std::vector<HelpOption> HelpOptions(const fs::path& binary) {
  const BinaryRun run = RunBinary({binary.string(), "--help"}, "", 10);
  EXPECT_EQ(run.exit_code, 0) << binary;
  std::vector<HelpOption> options;
  const std::regex row(R"(^  (--[a-z0-9-]+)(?: ([^ ]+))?)");
  std::istringstream lines(run.out);
  for (std::string line; std::getline(lines, line);) {
    std::smatch match;
    if (std::regex_search(line, match, row)) options.push_back({match[1], match[2]});
  }
  return options;
}

std::string FileText(const fs::path& path) {
  std::ifstream file(path);
  std::stringstream text;
  text << file.rdbuf();
  return text.str();
}

// An option as roff writes it, every "-" escaped ("\-\-sim\-fast"), standing as a word of its
// own: not the start of a longer option ("\-\-sim" in "\-\-sim\-fast" does not count).
bool PageNames(const std::string& page, const std::string& option) {
  std::string escaped;
  for (char c : option) escaped += c == '-' ? std::string("\\-") : std::string(1, c);
  for (size_t at = page.find(escaped); at != std::string::npos; at = page.find(escaped, at + 1)) {
    const std::string after = page.substr(at + escaped.size(), 3);
    const bool longer = std::regex_search(after, std::regex(R"(^(\\-)?[a-z0-9])"));
    if (!longer) return true;
  }
  return false;
}

struct Program {
  fs::path binary;
  std::string command;   // the name bash completes
  std::string function;  // the completion script's function
};

// Made when a test runs: the build tree comes from the environment.
Program Pelmo() { return {PelmoBinary(), "pelmo", "_pelmo"}; }
Program Sim() { return {SimBinary(), "ft1000d-sim", "_ft1000d_sim"}; }
std::vector<Program> Programs() { return {Pelmo(), Sim()}; }

fs::path PageOf(const Program& p) { return SourceDir() / "doc" / (p.command + ".1"); }
fs::path CompletionOf(const Program& p) { return SourceDir() / "doc" / "completion" / p.command; }

// What the completion script offers for the words typed so far, the last being the one
// completed, run in a bash without the user's start-up files and inside `dir`.
std::vector<std::string> Complete(const Program& p, const std::vector<std::string>& words,
                                  const fs::path& dir) {
  const std::optional<fs::path> bash = FindOnPath("bash");
  if (!bash) return {"(no bash)"};
  std::string script = "cd " + ShellQuote(dir.string()) + " && source " +
                       ShellQuote(CompletionOf(p).string()) + " && COMP_WORDS=(" +
                       ShellQuote(p.command);
  for (const std::string& word : words) script += " " + ShellQuote(word);
  script += ") && COMP_CWORD=" + std::to_string(words.size()) + " && " + p.function +
            " && printf '%s\\n' \"${COMPREPLY[@]}\"";
  const BinaryRun run = RunBinary({bash->string(), "--norc", "--noprofile", "-c", script}, "", 10);
  EXPECT_EQ(run.exit_code, 0) << script << "\n" << run.err;
  EXPECT_EQ(run.err, "") << script;
  std::vector<std::string> offered;
  std::istringstream lines(run.out);
  for (std::string line; std::getline(lines, line);) {
    if (!line.empty()) offered.push_back(line);
  }
  std::sort(offered.begin(), offered.end());
  return offered;
}

bool Offers(const std::vector<std::string>& offered, const std::string& word) {
  return std::find(offered.begin(), offered.end(), word) != offered.end();
}

TEST(ProgramDocuments, EveryOptionOfTheHelpIsInTheManualPageAndIsCompleted) {
  for (const Program& p : Programs()) {
    const std::vector<HelpOption> options = HelpOptions(p.binary);
    ASSERT_FALSE(options.empty()) << p.command << " --help lists no option";
    const std::string page = FileText(PageOf(p));
    ASSERT_FALSE(page.empty()) << PageOf(p);
    TempDir dir;
    const std::vector<std::string> offered = Complete(p, {"--"}, dir.path());
    for (const HelpOption& option : options) {
      EXPECT_TRUE(PageNames(page, option.name)) << option.name << " is not in " << PageOf(p);
      EXPECT_TRUE(Offers(offered, option.name))
          << option.name << " is not completed by " << CompletionOf(p);
    }
  }
}

// The options the README's table of options names: every "--option" in the first cell of a row
// ("| `--com1 PORT`, `--com2 PORT` | ..." names two).
std::vector<std::string> ReadmeTableOptions() {
  std::vector<std::string> options;
  std::istringstream lines(FileText(SourceDir() / "README.md"));
  const std::regex option(R"(`(--[a-z0-9-]+))");
  for (std::string line; std::getline(lines, line);) {
    if (!line.starts_with("| `--")) continue;
    const std::string first_cell = line.substr(0, line.find(" |", 1));
    for (std::sregex_iterator it(first_cell.begin(), first_cell.end(), option), end; it != end;
         ++it) {
      options.push_back((*it)[1]);
    }
  }
  std::sort(options.begin(), options.end());
  return options;
}

TEST(ProgramDocuments, TheReadmesTableListsEveryOptionOfTheHelpAndNoOther) {
  std::vector<std::string> help;
  for (const HelpOption& option : HelpOptions(PelmoBinary())) help.push_back(option.name);
  std::sort(help.begin(), help.end());
  EXPECT_EQ(ReadmeTableOptions(), help);
}

// What an option's value, as --help names it, must complete to: the file or directory of the
// current one, the simulated radio for a port. A new option with one of these values is checked
// without a word more here.
TEST(ProgramDocuments, EveryFileDirectoryAndPortOptionCompletesItsValue) {
  TempDir dir;
  dir.Write("station.log", "");
  fs::create_directory(dir.path() / "stations");
  for (const Program& p : Programs()) {
    for (const HelpOption& option : HelpOptions(p.binary)) {
      const std::vector<std::string> offered = Complete(p, {option.name, "sta"}, dir.path());
      const std::vector<std::string> file_and_dir = {"station.log", "stations"};
      if (option.value == "FILE" || option.value == "PATH") {
        EXPECT_EQ(offered, file_and_dir) << p.command << " " << option.name;
      } else if (option.value == "DIR") {
        EXPECT_EQ(offered, std::vector<std::string>{"stations"}) << p.command << " " << option.name;
      } else if (option.value == "PORT" && p.command == "pelmo") {
        EXPECT_EQ(Complete(p, {option.name, "s"}, dir.path()), std::vector<std::string>{"sim"})
            << option.name;
        EXPECT_EQ(Complete(p, {option.name, "./sta"}, dir.path()),
                  (std::vector<std::string>{"./station.log", "./stations"}))
            << option.name;
      }
    }
  }
}

TEST(ProgramDocuments, CompletionOffersTheFixedValues) {
  struct Case {
    const Program& program;
    std::vector<std::string> words;
    std::vector<std::string> expected;
  };
  const Program pelmo = Pelmo();
  const Program sim = Sim();
  const Case cases[] = {
      {pelmo, {"--ui", ""}, {"auto", "headless", "terminal", "window"}},
      {pelmo, {"--mute", "--ui", "t"}, {"terminal"}},
      // "--ui=te" as bash splits it at the "=".
      {pelmo, {"--ui", "=", "te"}, {"terminal"}},
      {pelmo, {"--ui", "="}, {"auto", "headless", "terminal", "window"}},
      {pelmo, {"--com1", "tc"}, {"tcp:"}},
      {pelmo, {"--sim-seed", ""}, {}},
      {pelmo, {"--time", "1"}, {}},
      {pelmo, {"--sim", "--sim-"}, {"--sim-fast", "--sim-seed"}},
      {sim, {"--fault", ""}, {"garbage", "hang-up", "late", "short", "silent"}},
      {sim, {"--fault", "s"}, {"short", "silent"}},
      {sim, {"--seed", ""}, {}},
      {sim,
       {"--no-pacing", "--fault"},
       {"--fault", "--fault-after-s", "--fault-on-opcode", "--fault-replies"}},
  };
  TempDir dir;
  dir.Write("terminal.txt", "");  // a file is no value of --ui
  for (const Case& c : cases) {
    std::string typed = c.program.command;
    for (const std::string& word : c.words) typed += " [" + word + "]";
    EXPECT_EQ(Complete(c.program, c.words, dir.path()), c.expected) << typed;
  }
}

TEST(ProgramDocuments, ManualPagesFormatWithoutWarnings) {
  const std::optional<fs::path> man = FindOnPath("man");
  if (!man) GTEST_SKIP() << "man is not installed (apt-get install man-db)";
  ScopedEnv width("MANWIDTH", "80");
  for (const Program& p : Programs()) {
    const BinaryRun run =
        RunBinary({man->string(), "--warnings", "-l", PageOf(p).string()}, "", 30);
    EXPECT_EQ(run.exit_code, 0) << PageOf(p) << "\n" << run.err;
    EXPECT_EQ(run.err, "") << PageOf(p);
    // The page's own name heads it as man shows it.
    EXPECT_NE(run.out.find("NAME\n       " + p.command + " "), std::string::npos) << run.out;
  }
}

TEST(ProgramDocuments, InstallPutsProgramsPagesAndCompletionInPlace) {
  const std::optional<fs::path> cmake = FindOnPath("cmake");
  if (!cmake) GTEST_SKIP() << "cmake is not on PATH";
  TempDir prefix;
  const BinaryRun run = RunBinary(
      {cmake->string(), "--install", BuildDir().string(), "--prefix", prefix.path().string()}, "",
      120);
  ASSERT_EQ(run.exit_code, 0) << run.out << run.err;
  for (const Program& p : Programs()) {
    const fs::path program = prefix.path() / "bin" / p.command;
    EXPECT_TRUE(fs::exists(program)) << program;
    EXPECT_EQ(FileText(prefix.path() / "share" / "man" / "man1" / (p.command + ".1")),
              FileText(PageOf(p)))
        << p.command;
    EXPECT_EQ(FileText(prefix.path() / "share" / "bash-completion" / "completions" / p.command),
              FileText(CompletionOf(p)))
        << p.command;
    // The installed program is the one built.
    EXPECT_EQ(RunBinary({program.string(), "--help"}, "", 10).exit_code, 0) << program;
  }
}

}  // namespace
}  // namespace pelmo::e2e
