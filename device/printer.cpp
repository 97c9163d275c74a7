#include "device/printer.h"

#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <ctime>
#include <string_view>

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

// How long the spooler is given to finish its complaint once it has its job, and how much of it
// is kept: its first line is what the operator is shown.
constexpr int kComplaintWaitMs = 5000;
constexpr size_t kComplaintKeptBytes = 512;

// What the spooler writes on its standard error until it closes it (it ends), the time is up or
// it fails; more than is kept is read and dropped, so that the spooler never waits on a full pipe.
std::string ReadComplaint(int fd) {
  std::string kept;
  const auto deadline =
      std::chrono::steady_clock::now() + std::chrono::milliseconds(kComplaintWaitMs);
  for (;;) {
    const auto left_ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                             deadline - std::chrono::steady_clock::now())
                             .count();
    if (left_ms <= 0) break;
    pollfd p{fd, POLLIN, 0};
    const int ready = ::poll(&p, 1, static_cast<int>(left_ms));
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) break;
    char buffer[256];
    const ssize_t got = ::read(fd, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    kept.append(buffer, static_cast<size_t>(got));
    if (kept.size() > kComplaintKeptBytes) kept.resize(kComplaintKeptBytes);
  }
  return kept;
}

// The first line of the spooler's complaint that says anything, or nothing.
std::string FirstLine(std::string_view text) {
  while (!text.empty()) {
    const size_t end = std::min(text.find('\n'), text.size());
    std::string_view line = text.substr(0, end);
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.remove_suffix(1);
    if (!line.empty()) return std::string(line);
    text.remove_prefix(std::min(end + 1, text.size()));
  }
  return {};
}

}  // namespace

// Whatever keeps the spooler from taking the job (not installed, refused, failed) is the
// printer's own trouble: the operator is told as for paper out and can put it right and go on.
// Any other number would be taken for a fault of the radio's line and end the program.
void SpoolerPrinter::PrintJob(const std::string& text) {
  const std::string name = command_.empty() ? std::string() : command_.front();
  const auto program = FindOnPath(name);
  if (!program)
    throw DeviceError(kErrPrinterOutOfPaper,
                      "there is no print spooler " + VisibleText(name) + " (--printer names one)");

  ChildSpec spec;
  spec.program = *program;
  spec.argv = command_;
  spec.in = ChildStdio::kPipe;
  spec.out = ChildStdio::kNull;  // "request id is ..." must not land on the screen
  // Why it refused the job is told on the screen, not written over it.
  spec.err = ChildStdio::kPipe;
  PipeSignalBlock block;
  auto child = ChildProcess::Start(spec);
  if (!child)
    throw DeviceError(kErrPrinterOutOfPaper,
                      "the print spooler " + VisibleText(name) + " cannot be started");
  const bool written = WriteAll(child->stdin_fd(), text);
  child->CloseStdin();
  const std::string complaint = FirstLine(ReadComplaint(child->stderr_fd()));
  const int status = child->Wait();
  if (!written || status != 0) {
    std::string cause = "the print spooler " + VisibleText(name) + " failed";
    cause += complaint.empty() ? " with status " + std::to_string(status)
                               : ": " + VisibleText(complaint);
    throw DeviceError(kErrPrinterOutOfPaper, cause);
  }
}

}  // namespace pelmo
