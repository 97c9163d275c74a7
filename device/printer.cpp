#include "device/printer.h"

#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>

#include "device/command_line.h"
#include "device/device_error.h"
#include "device/host_file.h"
#include "device/visible_text.h"

namespace pelmo {
namespace {

// Keeps a spooler that quits early from ending this program by SIGPIPE: the signal is blocked
// while the job is written, and one raised meanwhile is taken away before unblocking.
class PipeSignalBlock {
 public:
  PipeSignalBlock() {
    sigset_t pipe_only;
    sigemptyset(&pipe_only);
    sigaddset(&pipe_only, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipe_only, &saved_);
  }
  ~PipeSignalBlock() {
    sigset_t pipe_only;
    sigemptyset(&pipe_only);
    sigaddset(&pipe_only, SIGPIPE);
    const timespec no_wait{0, 0};
    while (sigtimedwait(&pipe_only, nullptr, &no_wait) == SIGPIPE) {
    }
    pthread_sigmask(SIG_SETMASK, &saved_, nullptr);
  }
  PipeSignalBlock(const PipeSignalBlock&) = delete;
  PipeSignalBlock& operator=(const PipeSignalBlock&) = delete;

 private:
  sigset_t saved_{};
};

}  // namespace

// Whatever keeps the spooler from taking the job (not installed, refused, failed) is the
// printer's own trouble: the operator is told as for paper out and can put it right and go on.
// Any other number would be taken for a fault of the radio's line and end the program.
void SpoolerPrinter::PrintJob(const std::string& text) {
  const std::string name = command_.empty() ? std::string() : command_.front();
  const auto program = FindOnPath(name);
  if (!program)
    throw DeviceError(kErrPrinterOutOfPaper, "printer command not found: " + VisibleText(name));

  ChildSpec spec;
  spec.program = *program;
  spec.argv = command_;
  spec.in = ChildStdio::kPipe;
  spec.out = ChildStdio::kNull;  // "request id is ..." must not land on the screen
  PipeSignalBlock block;
  auto child = ChildProcess::Start(spec);
  if (!child)
    throw DeviceError(kErrPrinterOutOfPaper,
                      "printer command cannot be started: " + VisibleText(name));
  const bool written = WriteAll(child->stdin_fd(), text);
  child->CloseStdin();
  const int status = child->Wait();
  if (!written || status != 0) {
    throw DeviceError(kErrPrinterOutOfPaper, "printer command " + VisibleText(name) +
                                                 " failed with status " + std::to_string(status));
  }
}

}  // namespace pelmo
