#include "program/error_handler.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "tests/support/station_fixture.h"

namespace pelmo {
namespace {

class ErrorHandlerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    s.OpenLinkOnBlankScreen();
    s.t.console.Locate(14, 1);
  }
  // A step that fails with these numbers, one per run, then succeeds.
  std::function<void()> FailingStep(std::vector<int> numbers, const std::string& detail = "x") {
    return [this, numbers, detail] {
      ++runs;
      if (runs <= static_cast<int>(numbers.size()))
        throw DeviceError(numbers[static_cast<size_t>(runs - 1)], detail);
    };
  }
  bool ScreenHas(const std::string& text) const {
    return s.t.console.screen().Dump().find(text) != std::string::npos;
  }

  StationFixture s;
  Session& session = s.session;
  ErrorHandler errors{session};
  int runs = 0;
};

TEST_F(ErrorHandlerTest, FileNotFoundMakesThePlaceholdersAndRetriesOnce) {
  s.t.WriteFile("DUMMY.MEM", "kept\r\n");
  const double start_s = s.t.clock.MonotonicSeconds();
  errors.Run(ErrorStage::kMainLoop, FailingStep({53}));
  EXPECT_EQ(runs, 2);
  // The retried function clears the lower area first: the message stays long enough to read.
  EXPECT_GE(s.t.clock.MonotonicSeconds() - start_s, 2.0);
  EXPECT_TRUE(session.dummy_files_made);
  EXPECT_TRUE(s.t.FileExists("DUMMY.SCF"));
  EXPECT_EQ(s.t.ReadFile("DUMMY.SCF"), "");
  EXPECT_EQ(s.t.ReadFile("DUMMY.MEM"), "kept\r\n");
  EXPECT_EQ(s.t.Row(14).substr(0, 23), " *** NO FILES FOUND ** ");
}

TEST_F(ErrorHandlerTest, AFailureThatComesBackAtOnceIsShownUntilAKeyAndNotRetriedAgain) {
  struct Case {
    int number;
    int runs;
    std::string message;
  };
  const Case cases[] = {
      {53, 2, " *** NO FILES FOUND ** "},
      {75, 2, "ERROR  75 "},
      {62, 2, "ERROR  62 "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.number);
    runs = 0;
    session.lower.graph_x = 200;
    s.t.frontend.PushAt(s.t.clock.MonotonicSeconds() + 30, CharKey(' '));
    errors.Run(ErrorStage::kMainLoop, FailingStep({c.number, c.number, c.number}));
    EXPECT_EQ(runs, c.runs);
    // Waited for the key; the lower area is emptied as after any function.
    EXPECT_GE(s.t.clock.MonotonicSeconds(), 30);
    EXPECT_EQ(s.t.frontend.keys_left(), 0u);
    EXPECT_EQ(session.lower.graph_x, 1);
    s.t.clock.Advance(100);
  }
}

// However long a message waits for its key, the radio is polled as in every key wait: the status
// area follows the radio, F12 saves the picture of the message without holding anything up, and
// a radio that stops answering meanwhile ends on the link error screen.
TEST_F(ErrorHandlerTest, AMessageWaitingForAKeyKeepsPollingTheRadio) {
  struct Case {
    int number;
    std::string message;  // at row 14 or 25, as it is written
    int row;
  };
  const Case cases[] = {
      {62, "ERROR  62 ERROR  62 ", 14},
      {27, "     Printer is out of Paper ! Correct and Press Any Key when Ready ! 27 ", 25},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.number);
    StationFixture station;
    station.OpenLinkOnBlankScreen();
    station.t.console.Locate(14, 1);
    ErrorHandler handler{station.session};
    int tries = 0;
    const auto step = [&] {
      if (++tries <= 2) throw DeviceError(c.number, "x");
    };
    station.t.frontend.PushAt(5.0, ExtendedKey(scan::kF12, kShiftNumLock));
    station.t.frontend.PushAt(30.0, CharKey(' '));
    station.t.frontend.PushAt(31.0, CharKey(' '));  // the paper's second wait
    // The dial is turned to 21.000.00 while the message waits.
    station.radio.SetResponder([&](const Frame& frame) {
      if (station.t.clock.MonotonicSeconds() > 10) {
        station.radio.state().main_record = ScriptedRadio::MakeRecord({.freq_10hz = 2'100'000});
      }
      return station.radio.DefaultReply(frame);
    });
    std::string main_freq_before_the_key;
    std::string message_before_the_key;
    station.probe = [&] {
      if (station.t.clock.MonotonicSeconds() < 29) {
        main_freq_before_the_key = station.t.Row(3).substr(14, 9);
        message_before_the_key = station.t.Row(c.row).substr(0, c.message.size());
      }
    };
    handler.Run(ErrorStage::kMainLoop, step);
    EXPECT_GE(station.t.clock.MonotonicSeconds(), 30) << "the key ends the wait, not F12";
    EXPECT_EQ(main_freq_before_the_key, "21.000.00");
    EXPECT_EQ(message_before_the_key, c.message);
    EXPECT_TRUE(station.t.FileExists("pelmo-screen-1.png"));
  }

  // The radio falls silent while the message waits.
  s.t.frontend.PushAt(30.0, CharKey(' '));
  s.radio.SetResponder([&](const Frame& frame) -> std::optional<std::vector<uint8_t>> {
    if (s.t.clock.MonotonicSeconds() > 5) return std::nullopt;
    return s.radio.DefaultReply(frame);
  });
  runs = 0;
  std::string end_message;
  try {
    errors.Run(ErrorStage::kMainLoop, FailingStep({62, 62, 62}));
    ADD_FAILURE() << "the program did not end";
  } catch (const ProgramEnd& end) {
    end_message = end.message;
  }
  EXPECT_TRUE(ScreenHas("COMM ERROR"));
  EXPECT_LT(s.t.clock.MonotonicSeconds(), 10);
  // The same end as for a line failure anywhere else: the error once, after one "pelmo: ".
  EXPECT_EQ(end_message.rfind("pelmo: error 24", 0), 0u) << end_message;
}

TEST_F(ErrorHandlerTest, OtherNumbersShowTheirNumberLongEnoughToReadAndRetry) {
  const double start_s = s.t.clock.MonotonicSeconds();
  errors.Run(ErrorStage::kMainLoop, FailingStep({62, 54}));
  EXPECT_EQ(runs, 3);
  EXPECT_EQ(s.t.Row(14).substr(0, 20), "ERROR  62 ERROR  54 ");
  EXPECT_GE(s.t.clock.MonotonicSeconds() - start_s, 4.0);
}

TEST_F(ErrorHandlerTest, FilesLeftOpenByTheFailedStepAreClosedBeforeItsRetry) {
  // Each run opens its file on the same channel; one still open from the failed run would make
  // the retry fail with "file already open".
  for (const int number : {62, 53, 27}) {
    SCOPED_TRACE(number);
    runs = 0;
    // For the paper wait; should the retry fail, it ends the wait after the message instead.
    s.t.frontend.PushText(" ");
    errors.Run(ErrorStage::kMainLoop, [&] {
      ++runs;
      s.t.console.OpenFile(1, "NOTES.TXT", FileMode::kOutput);
      if (runs == 1) throw DeviceError(number, "x");
      s.t.console.CloseFile(1);
    });
    EXPECT_EQ(runs, 2);
  }
}

TEST_F(ErrorHandlerTest, PrinterOutOfPaperWaitsForAKeyEveryTime) {
  s.t.frontend.PushText("ab");
  errors.Run(ErrorStage::kMainLoop, FailingStep({27, 27}));
  EXPECT_EQ(runs, 3);
  EXPECT_EQ(s.t.frontend.keys_left(), 0u);
  EXPECT_EQ(s.t.Row(25).substr(0, 73),
            "     Printer is out of Paper ! Correct and Press Any Key when Ready ! 27 ");
}

TEST_F(ErrorHandlerTest, LinkFailuresEndOnTheLinkErrorScreen) {
  for (const int number : {24, 57, 68, 69}) {
    StationFixture station;
    station.link.OpenLink("1");
    ErrorHandler handler{station.session};
    int tries = 0;
    try {
      handler.Run(ErrorStage::kMainLoop, [&] {
        ++tries;
        throw DeviceError(number, "line", FailedDevice::kRadioLine);
      });
      FAIL() << number;
    } catch (const ProgramEnd& end) {
      EXPECT_NE(end.exit_code, 0);
    }
    EXPECT_EQ(tries, 1) << number;
    EXPECT_NE(station.t.console.screen().Dump().find("COMM"), std::string::npos) << number;
    EXPECT_EQ(station.radio.open_ports(), 0);
  }
}

// A file on a failing disk or a printer raises the line's numbers too; they are shown and
// retried as any other number, and the radio link stays open.
TEST_F(ErrorHandlerTest, TheLinesNumbersFromAFileOrThePrinterAreNoLinkFailure) {
  for (const int number : {24, 57, 68, 69}) {
    SCOPED_TRACE(number);
    StationFixture station;
    station.OpenLinkOnBlankScreen();
    station.t.console.Locate(14, 1);
    ErrorHandler handler{station.session};
    int tries = 0;
    handler.Run(ErrorStage::kMainLoop, [&] {
      if (++tries == 1) throw DeviceError(number, "the disk");
    });
    EXPECT_EQ(tries, 2);
    EXPECT_EQ(station.t.Row(14).substr(0, 10), "ERROR  " + std::to_string(number) + " ");
    EXPECT_EQ(station.t.console.screen().Dump().find("COMM"), std::string::npos);
    EXPECT_EQ(station.radio.open_ports(), 1);
  }
}

TEST_F(ErrorHandlerTest, ADeviceFaultStopsAtOnceWithoutAScreen) {
  try {
    errors.Run(ErrorStage::kMainLoop, FailingStep({25}));
    FAIL();
  } catch (const ProgramEnd& end) {
    EXPECT_NE(end.exit_code, 0);
    EXPECT_NE(end.message.find("25"), std::string::npos);
  }
  EXPECT_EQ(runs, 1);
  EXPECT_FALSE(ScreenHas("COMM"));
}

TEST_F(ErrorHandlerTest, AtStartUpAFailureThatComesBackEndsOnTheLinkErrorScreen) {
  EXPECT_THROW(errors.Run(ErrorStage::kStartUp, FailingStep({62, 62, 62})), ProgramEnd);
  EXPECT_EQ(runs, 2);
  EXPECT_TRUE(ScreenHas("COMM"));
}

TEST_F(ErrorHandlerTest, AFailureWhileHandlingOneEndsTheProgram) {
  // The placeholder cannot be made: a directory stands where the file would go.
  std::filesystem::create_directory(s.t.dir.path() / "DUMMY.SCF");
  try {
    errors.Run(ErrorStage::kMainLoop, FailingStep({53}));
    FAIL();
  } catch (const ProgramEnd& end) {
    EXPECT_NE(end.exit_code, 0);
    EXPECT_NE(end.message.find("53"), std::string::npos) << end.message;
  }
  EXPECT_EQ(runs, 1);
}

}  // namespace
}  // namespace pelmo
