#include "device/command_processor.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "tests/support/test_console.h"

namespace pelmo {
namespace {

// The processor on its own: the console's key handling is reached only through the hook that
// takes in the presses made while a line runs.
TEST(CommandProcessor, RunningWhileALineRunsEvenWhenItsCommandFails) {
  TempDir dir;
  int takes = 0;
  CommandProcessor commands(dir.path(), [&] { ++takes; });
  bool running_inside = false;
  commands.RegisterBuiltin("VPlay", [&](std::span<const std::string>) {
    running_inside = commands.running();
    return 4;
  });
  commands.RegisterBuiltin(
      "fails", [](std::span<const std::string>) -> int { throw std::runtime_error("no sound"); });

  EXPECT_EQ(commands.Run("vplay 14 /q"), 4);
  EXPECT_TRUE(running_inside);
  EXPECT_FALSE(commands.running());
  EXPECT_EQ(takes, 1) << "the presses made during the line are taken in once it is over";

  EXPECT_THROW(commands.Run("fails"), std::runtime_error);
  EXPECT_FALSE(commands.running()) << "a failed line does not leave the keyboard dead";

  EXPECT_EQ(commands.Run(" \t "), 0);
  EXPECT_EQ(takes, 1) << "an empty line runs nothing";
}

}  // namespace
}  // namespace pelmo
