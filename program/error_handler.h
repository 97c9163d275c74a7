#pragma once

#include <functional>

#include "common/session.h"
#include "device/device_error.h"

namespace pelmo {

// On the way out of the program, whatever the way: a radio that is transmitting (any loop of the
// program or a sharing program keyed it, or its flags say so) is switched to receive before the
// link closes, so it is never left on the air with nothing attached to it. A closed link has
// nothing left to send.
void UnkeyIfTransmitting(Session& session);

// Where a step runs decides how a failure that keeps coming back ends.
enum class ErrorStage { kStartUp, kMainLoop };

// The one place where device and file failures are caught. Around each step of the main program
// (a start-up step, a poll pass, a key action with the function it calls) it decides by the
// error number: retry the step, show the link error screen, or stop the program. A failure that
// comes back the same way straight after its retry is not retried again: in the main loop its
// message stays until a key is pressed and the main loop goes on; at start-up the link error
// screen ends the program.
class ErrorHandler {
 public:
  explicit ErrorHandler(Session& session) : session_(session) {}

  void Run(ErrorStage stage, const std::function<void()>& step);

 private:
  enum class Outcome { kRetry, kGiveUp };
  struct Attempt;

  Outcome Handle(ErrorStage stage, const DeviceError& error, Attempt& attempt);
  Outcome HandleOther(ErrorStage stage, const DeviceError& error, Attempt& attempt);
  void CloseFilesOfTheStep();
  void GiveUp(ErrorStage stage, const DeviceError& error);
  // Waits for any key with the radio polled meanwhile.
  void WaitForKey();
  // One poll pass of that wait; a failure of the line ends on the link error screen.
  void PollWhileWaiting(PollState& poll);
  // The end for a failure of the radio's line: transmit off, the link error screen.
  [[noreturn]] void EndOnLineFailure(const DeviceError& error);

  Session& session_;
};

}  // namespace pelmo
