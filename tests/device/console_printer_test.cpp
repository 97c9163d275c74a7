#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "device/device_error.h"
#include "device/printer.h"
#include "tests/support/test_console.h"

namespace pelmo {
namespace {

int PrintError(SpoolerPrinter& printer, const std::string& text) {
  try {
    printer.PrintJob(text);
  } catch (const DeviceError& e) {
    return e.number();
  }
  return 0;
}

TEST(SpoolerPrinter, HandsTheJobToTheCommandOnItsInput) {
  TempDir dir;
  const std::string out = (dir.path() / "job.txt").string();
  SpoolerPrinter printer({"tee", out});
  const std::string job = "     Log File Print 12-31-95\nXY1Z 14.25\n";
  EXPECT_EQ(PrintError(printer, job), 0);
  std::ifstream in(out);
  std::ostringstream got;
  got << in.rdbuf();
  EXPECT_EQ(got.str(), job);
}

TEST(SpoolerPrinter, ACommandThatFailsOrCannotStartIsThePrintersOwnError) {
  const std::vector<std::vector<std::string>> commands = {
      {"false"},
      {"no-such-spooler-pelmo"},
      {},
      {"cat"},  // reads its job and succeeds: the control case
  };
  // Paper out, the one printer error the operator can answer; never a number of the radio line.
  const int expected[] = {kErrPrinterOutOfPaper, kErrPrinterOutOfPaper, kErrPrinterOutOfPaper, 0};
  for (size_t i = 0; i < commands.size(); ++i) {
    SpoolerPrinter printer(commands[i]);
    EXPECT_EQ(PrintError(printer, "line\n"), expected[i]) << i;
  }
}

// The operator is told what the spooler said, not only that something is wrong with the paper.
TEST(SpoolerPrinter, ARefusalCarriesTheSpoolersOwnWords) {
  struct Case {
    std::vector<std::string> command;
    std::string says;
  };
  const Case cases[] = {
      {{"sh", "-c",
        "cat >/dev/null; printf '\\nlp: Error - No default destination.\\n' >&2; exit 1"},
       "the print spooler sh failed: lp: Error - No default destination."},
      {{"sh", "-c", "cat >/dev/null; exit 3"}, "the print spooler sh failed with status 3"},
      {{"no-such-spooler-pelmo"}, "there is no print spooler no-such-spooler-pelmo"},
      // Outside text from the spooler is shown, never obeyed.
      {{"sh", "-c", "cat >/dev/null; printf '\\033]0;x\\007' >&2; exit 1"},
       "the print spooler sh failed: ^[]0;x^G"},
  };
  for (const Case& c : cases) {
    SpoolerPrinter printer(c.command);
    std::string said;
    try {
      printer.PrintJob("line\n");
    } catch (const DeviceError& e) {
      EXPECT_EQ(e.number(), kErrPrinterOutOfPaper);
      said = e.what();
    }
    EXPECT_EQ(said.substr(0, c.says.size()), c.says) << c.command.back();
  }
}

TEST(SpoolerPrinter, ASpoolerThatQuitsBeforeReadingDoesNotEndTheProgram) {
  SpoolerPrinter printer({"sh", "-c", "exit 0"});
  // Big enough to fill the pipe after the reader has gone.
  EXPECT_EQ(PrintError(printer, std::string(1 << 20, 'x')), kErrPrinterOutOfPaper);
}

}  // namespace
}  // namespace pelmo
