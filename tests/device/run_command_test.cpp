/*
 * Runs command lines and shells through a TestConsole and judges them by exit status and by the
 * files that small scripts leave in the station directory. WriteProgram makes those scripts, and
 * each test then calls RunCommand or RunShell and looks at files, cursor, queued keys or the front
 * end's counters. Programs are looked up in the station directory first, then among built-ins
 * registered on the console, then on PATH. The RunShell tests change SHELL for the whole process,
 * so each has to put the old value back before the next test runs.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/test_console.h"

namespace pelmo {
namespace {

// A shell script in the station directory: the program a command line names.
void WriteProgram(TestConsole& t, const std::string& name, const std::string& body) {
  t.WriteFile(name, "#!/bin/sh\n" + body + "\n");
  // The kernel starts a script directly only if it has the execute bit as well as the #! line.
  chmod((t.dir.path() / name).c_str(), 0755);
}

TEST(RunCommand, WordsGoToTheProgramAsTheyStandAndNoShellReadsThem) {
  TestConsole t;
  // One argument per output line, so args.out shows exactly where the command line was split.
  WriteProgram(t, "findcall", "printf '%s\\n' \"$@\" > args.out");
  // Words split at blanks only: two blanks in a row make no empty word, and quotes do not group,
  // so "a b" arrives as two words, each with its quote mark.
  const int status = t.console.RunCommand(
      "findcall  XY1Z;touch${IFS}pwned1 $(touch pwned2) `touch pwned3` \"a b\" >out |x");
  EXPECT_EQ(status, 0);
  EXPECT_EQ(t.ReadFile("args.out"),
            "XY1Z;touch${IFS}pwned1\n$(touch\npwned2)\n`touch\npwned3`\n\"a\nb\"\n>out\n|x\n");
  for (const char* name : {"pwned1", "pwned2", "pwned3", "out"}) {
    EXPECT_FALSE(t.FileExists(name)) << name;
  }
}

TEST(RunCommand, ALineThatIsNotAProgramRunsNothing) {
  TestConsole t;
  WriteProgram(t, "vplay", "touch ran");
  // The first line names a program called "vplay;touch". The names with a slash are refused even
  // though ./vplay exists. /bin/sh -c true would return 0 if it ran, so 127 tells the two apart.
  const char* lines[] = {
      "vplay;touch pwned", "no-such-program-pelmo x", "./vplay x",
      "../vplay x",        "/bin/sh -c true",         "sub/vplay",
  };
  for (const char* line : lines) {
    EXPECT_EQ(t.console.RunCommand(line), 127) << line;
  }
  EXPECT_FALSE(t.FileExists("ran"));
  EXPECT_FALSE(t.FileExists("pwned"));
}

TEST(RunCommand, TheStationsOwnProgramThenABuiltinThenOneOnPath) {
  TestConsole t;
  std::vector<std::string> got;
  // The handler gets the command word too, as typed. The words are copied because a span does not
  // own them.
  t.console.RegisterBuiltinCommand("vplay", [&](std::span<const std::string> args) {
    got.assign(args.begin(), args.end());
    return 7;
  });
  t.console.RegisterBuiltinCommand("true", [](std::span<const std::string>) { return 9; });
  EXPECT_EQ(t.console.RunCommand("VPLAY  rptp /q"), 7);
  EXPECT_EQ(got, (std::vector<std::string>{"VPLAY", "rptp", "/q"}));
  EXPECT_EQ(t.console.RunCommand("true"), 9) << "a built-in comes before PATH's program";

  // A player the user put in the station directory, as VPLAY.EXE was put next to the program.
  WriteProgram(t, "VPlay", "touch ran; exit 3");
  // Still holds the words of the first VPLAY call, which would make the empty check below fail.
  got.clear();
  EXPECT_EQ(t.console.RunCommand("vplay rptp /q"), 3);
  EXPECT_TRUE(t.FileExists("ran"));
  EXPECT_TRUE(got.empty()) << "the built-in stood aside";
}

TEST(RunCommand, ProgramsOfTheStationDirectoryThenOfPath) {
  TestConsole t;
  WriteProgram(t, "VPLAY", "echo \"$1\" > played; exit 3");  // a DOS user's upper-case name
  EXPECT_EQ(t.console.RunCommand("vplay 14 /q"), 3);
  EXPECT_EQ(t.ReadFile("played"), "14\n");  // it ran in the station directory
  EXPECT_EQ(t.console.RunCommand("true"), 0);
  EXPECT_EQ(t.console.RunCommand("false"), 1);
  // A line of blanks names no program and counts as success, not as 127.
  EXPECT_EQ(t.console.RunCommand("   "), 0);
}

TEST(RunCommand, ProgramGetsNoInputAndTheCursorStays) {
  TestConsole t;
  // cat copies its whole input, so an empty got.out means the queued keys did not reach it. The
  // noise on both output streams must not move the cursor.
  WriteProgram(t, "reader", "cat > got.out; echo noise; echo more >&2");
  t.frontend.PushText("typed");
  t.console.Locate(14, 55);
  t.console.SetColor(14, 1);
  EXPECT_EQ(t.console.RunCommand("reader"), 0);
  EXPECT_EQ(t.ReadFile("got.out"), "");
  EXPECT_EQ(t.console.screen().cursor_row(), 14);
  EXPECT_EQ(t.console.screen().cursor_col(), 55);
  EXPECT_EQ(t.console.PollKey(), Key('t'));  // typed before the command: still there
}

TEST(RunCommand, BuiltinThatMovesTheCursorLeavesItWhereItWas) {
  TestConsole t;
  t.console.RegisterBuiltinCommand("findcall", [&](std::span<const std::string>) {
    t.console.WriteAt(20, 1, "found");
    return 0;
  });
  t.console.Locate(17, 9);
  t.console.RunCommand("findcall XY1Z");
  EXPECT_EQ(t.console.screen().cursor_row(), 17);
  EXPECT_EQ(t.console.screen().cursor_col(), 9);
}

TEST(RunShell, RunsTheUsersShellInTheStationDirectory) {
  TestConsole t;
  WriteProgram(t, "myshell", "pwd > where.out");
  const std::string shell = (t.dir.path() / "myshell").string();
  const char* old = std::getenv("SHELL");
  // Copied because setenv may invalidate the string getenv returned.
  const std::string saved = old != nullptr ? old : "";
  setenv("SHELL", shell.c_str(), 1);
  t.console.RunShell();
  if (old != nullptr) {
    setenv("SHELL", saved.c_str(), 1);
  } else {
    unsetenv("SHELL");
  }
  EXPECT_EQ(t.ReadFile("where.out"), std::filesystem::canonical(t.dir.path()).string() + "\n");
  EXPECT_EQ(t.frontend.suspends, 1);
  EXPECT_EQ(t.frontend.resumes, 1);
}

// Sets an environment variable for as long as it lives.
class ScopedShell {
 public:
  explicit ScopedShell(const std::string& shell) {
    if (const char* old = std::getenv("SHELL")) old_ = old;
    setenv("SHELL", shell.c_str(), 1);
  }
  ~ScopedShell() {
    if (old_) {
      setenv("SHELL", old_->c_str(), 1);
    } else {
      unsetenv("SHELL");
    }
  }

 private:
  // Empty when SHELL was not set, so the destructor can tell unset from set to an empty string.
  std::optional<std::string> old_;
};

TEST(RunShell, WithoutATerminalTheNoticeStandsUntilAKey) {
  TestConsole t;
  WriteProgram(t, "myshell", "touch ran.out");
  ScopedShell shell((t.dir.path() / "myshell").string());
  t.frontend.shell_unavailable = "No terminal for a shell: start pelmo from a terminal.";
  t.console.SetColor(15, 1);
  t.console.Locate(2, 3);
  const double start = t.clock.MonotonicSeconds();
  // The only key comes two seconds in on the test's clock, so the elapsed time shows that RunShell
  // waited for it.
  t.frontend.PushAt(start + 2.0, CharKey('x'));
  t.console.RunShell();
  EXPECT_NEAR(t.clock.MonotonicSeconds() - start, 2.0, 0.02) << "waited for the key";
  EXPECT_EQ(t.Row(4).substr(16, 53), "No terminal for a shell: start pelmo from a terminal.");
  EXPECT_EQ(t.Row(5).substr(16, 23), "Press a key to go back.");
  EXPECT_EQ(t.console.screen().CellAt(4, 17).fg, 15);
  EXPECT_EQ(t.console.screen().cursor_row(), 2);
  EXPECT_EQ(t.console.screen().cursor_col(), 3);
  EXPECT_EQ(t.console.PollKey(), std::nullopt) << "the key only closed the notice";
  EXPECT_EQ(t.frontend.suspends, 0);
  EXPECT_FALSE(t.FileExists("ran.out"));
}

TEST(RunShell, AFrontEndThatMustStayAliveIsKeptAliveUntilTheShellEnds) {
  TestConsole t;
  // The sleep keeps the shell running long enough for more than one keep-alive call.
  WriteProgram(t, "myshell", "sleep 0.3; touch ran.out");
  ScopedShell shell((t.dir.path() / "myshell").string());
  t.frontend.keeps_alive = true;
  t.console.RunShell();
  EXPECT_TRUE(t.FileExists("ran.out"));
  EXPECT_GT(t.frontend.keep_alives, 1);
  EXPECT_EQ(t.frontend.resumes, 1);
}

}  // namespace
}  // namespace pelmo
