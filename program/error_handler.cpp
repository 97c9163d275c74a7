#include "program/error_handler.h"

#include <algorithm>
#include <optional>
#include <string>

#include "device/number_text.h"
#include "device/visible_text.h"
#include "link/poll_step.h"
#include "operator/clear_lower_area.h"

namespace pelmo {

namespace {

// Long enough to read an error message before the retried function clears the lower area.
constexpr auto kMessagePause = EmptyCount(210000);
// File channel for the placeholder files; nothing else is open while they are made.
constexpr int kPlaceholderChannel = 9;

// The first row of the lower area, where the functions' screens are; the rows above it show the
// radio's state.
constexpr int kLowerAreaFirstRow = 13;

// The failure's own words (which file and line, which port, what the print spooler said) on a
// row of their own below the message, cut to the row, so that the user sees why and not only a
// number. The cursor stays behind the message, where the next text at the cursor goes.
void ShowCause(Console& console, const DeviceError& error) {
  std::string cause = VisibleText(error.what(), ScreenModel::kCols - 3);
  if (cause.empty()) return;
  cause.resize(ScreenModel::kCols, ' ');
  ScreenModel& screen = console.screen();
  const ScreenModel::CursorState cursor = screen.SaveCursor();
  int row = std::max(cursor.row + 1, kLowerAreaFirstRow);
  if (row > ScreenModel::kRows) row = ScreenModel::kRows - 1;
  console.WriteAt(row, 1, cause);
  screen.RestoreCursor(cursor);
}

std::string Describe(const DeviceError& error) {
  std::string text = "error " + std::to_string(error.number());
  if (*error.what() != '\0') text += ": " + std::string(error.what());
  return text;
}

}  // namespace

void UnkeyIfTransmitting(Session& session) {
  if (session.link().may_be_transmitting() && session.link().is_open()) {
    session.link().UnkeyAndCloseLink();
  }
}

// What one run of a step has been through so far.
struct ErrorHandler::Attempt {
  std::optional<int> last_number;
  std::string last_detail;
  bool placeholder_retry_used = false;
  bool path_retry_used = false;

  // The same failure at the same point as the one just retried.
  bool Repeats(const DeviceError& error) const {
    return last_number == error.number() && last_detail == error.what();
  }
};

void ErrorHandler::Run(ErrorStage stage, const std::function<void()>& step) {
  Attempt attempt;
  for (;;) {
    try {
      step();
      return;
    } catch (const DeviceError& error) {
      Outcome outcome;
      try {
        CloseFilesOfTheStep();
        outcome = Handle(stage, error, attempt);
      } catch (const DeviceError& inner) {
        // A failure while handling one is not handled again: the program ends with what the
        // screen shows.
        throw ProgramEnd{1, "pelmo: " + Describe(inner) + " while handling " + Describe(error)};
      }
      attempt.last_number = error.number();
      attempt.last_detail = error.what();
      if (outcome == Outcome::kGiveUp) return;
    }
  }
}

ErrorHandler::Outcome ErrorHandler::Handle(ErrorStage stage, const DeviceError& error,
                                           Attempt& attempt) {
  Console& console = session_.console();
  switch (error.number()) {
    case kErrDeviceFault:
      throw ProgramEnd{1, "pelmo: stopped on a device fault (" + Describe(error) + ")"};
    case kErrDeviceTimeout:
    case kErrDeviceIo:
    case kErrDeviceUnavailable:
    case kErrBufferOverflow:
      // The same numbers from a file or the printer are no fault of the line: any other row.
      if (error.device() != FailedDevice::kRadioLine) return HandleOther(stage, error, attempt);
      EndOnLineFailure(error);
    case kErrPrinterOutOfPaper:
      // Asks for the operator every time, so it never retries on its own.
      console.Locate(25, 1);
      console.PutText("     Printer is out of Paper ! Correct and Press Any Key when Ready !" +
                      NumberText(kErrPrinterOutOfPaper));
      // Paper is the one thing this number says; what the spooler said goes above it.
      ShowCause(console, error);
      WaitForKey();
      return Outcome::kRetry;
    case kErrFileNotFound:
      console.PutText(" *** NO FILES FOUND ** ", true);
      if (attempt.placeholder_retry_used) break;
      attempt.placeholder_retry_used = true;
      // Opened for appending, so a placeholder that is already there keeps its contents.
      for (const char* name : {"DUMMY.SCF", "DUMMY.MEM"}) {
        console.OpenFile(kPlaceholderChannel, name, FileMode::kAppend);
        console.CloseFile(kPlaceholderChannel);
      }
      session_.dummy_files_made = true;
      console.Pause(kMessagePause);
      return Outcome::kRetry;
    case kErrPathAccess:
      // Every file lives in the station directory, so there is no other directory to go to:
      // one more try, then it counts as persistent.
      console.PutText("ERROR " + NumberText(error.number()));
      if (attempt.path_retry_used) break;
      attempt.path_retry_used = true;
      console.Pause(kMessagePause);
      return Outcome::kRetry;
    default:
      return HandleOther(stage, error, attempt);
  }
  GiveUp(stage, error);
  return Outcome::kGiveUp;
}

// Every number without a row of its own: the number shown, one retry, and no second one for the
// same failure at the same point.
ErrorHandler::Outcome ErrorHandler::HandleOther(ErrorStage stage, const DeviceError& error,
                                                Attempt& attempt) {
  session_.console().PutText("ERROR " + NumberText(error.number()));
  ShowCause(session_.console(), error);
  if (attempt.Repeats(error)) {
    GiveUp(stage, error);
    return Outcome::kGiveUp;
  }
  session_.console().Pause(kMessagePause);
  return Outcome::kRetry;
}

void ErrorHandler::CloseFilesOfTheStep() {
  // The main program keeps no file open between its steps, so whatever is open belongs to the
  // step that failed; left open, it would make that step's next open fail in turn.
  try {
    session_.console().CloseAllFiles();
  } catch (const DeviceError&) {
    // A file that cannot be closed cleanly failed with the step; the step's own failure is the
    // one to answer.
  }
}

void ErrorHandler::GiveUp(ErrorStage stage, const DeviceError& error) {
  if (stage == ErrorStage::kStartUp) {
    session_.link().ShowLinkError("start-up failed again with " + Describe(error));
  }
  WaitForKey();
  // Back in the main loop as after any function: an empty lower area, the graph near its start.
  ClearLowerArea(session_.console(), session_.lower.graph_x);
  session_.lower.graph_x = 1;
}

void ErrorHandler::WaitForKey() {
  // Any key, an extended one too (F12 is none: it saves the picture and the wait goes on). The
  // radio is polled meanwhile as in every key wait, on a state of the wait's own, so that
  // however long the message waits the status area stays live and a dead line is noticed.
  PollState poll;
  for (;;) {
    if (session_.link().is_open()) PollWhileWaiting(poll);
    if (session_.console().PollKey()) return;
  }
}

void ErrorHandler::PollWhileWaiting(PollState& poll) {
  try {
    PollStep(session_.station, poll, session_.settings.sound_mode,
             session_.settings.meter_reset_limit);
  } catch (const DeviceError& error) {
    if (error.device() != FailedDevice::kRadioLine) throw;
    EndOnLineFailure(error);
  }
}

void ErrorHandler::EndOnLineFailure(const DeviceError& error) {
  // The line still takes frames when the radio no longer answers (RF in the cable while
  // transmitting, say): transmit goes off before the link closes.
  UnkeyIfTransmitting(session_);
  session_.link().ShowLinkError(Describe(error));
}

}  // namespace pelmo
