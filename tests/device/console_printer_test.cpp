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

TEST(SpoolerPrinter, ASpoolerThatQuitsBeforeReadingDoesNotEndTheProgram) {
  SpoolerPrinter printer({"sh", "-c", "exit 0"});
  // Big enough to fill the pipe after the reader has gone.
  EXPECT_EQ(PrintError(printer, std::string(1 << 20, 'x')), kErrPrinterOutOfPaper);
}

}  // namespace
}  // namespace pelmo
