#pragma once

#include <signal.h>
#include <sys/types.h>

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace pelmo {

// The words of a command line, split on blanks and tabs. Nothing else is special: quotes,
// semicolons and "$(...)" are ordinary characters of a word.
std::vector<std::string> SplitCommandLine(std::string_view line);

// The station directory's executable `name` (matched without regard to case, the exact name
// first). Names with a path separator are not looked up.
std::optional<std::filesystem::path> FindStationProgram(std::string_view name,
                                                        const std::filesystem::path& station_dir);

// Where the program `name` is: an executable of the station directory (name matched without
// regard to case), else one on PATH. Names with a path separator are not looked up.
std::optional<std::filesystem::path> FindProgram(std::string_view name,
                                                 const std::filesystem::path& station_dir);

// The program `name` on PATH (a name with a path separator is taken as it stands).
std::optional<std::filesystem::path> FindOnPath(std::string_view name);

// What a child process gets for a standard stream: this program's own, /dev/null, a pipe to
// this program, or a file (read for standard input, written anew for output).
enum class ChildStdio { kInherit, kNull, kPipe, kFile };

struct ChildSpec {
  std::filesystem::path program;
  std::vector<std::string> argv;
  std::optional<std::filesystem::path> work_dir;
  ChildStdio in = ChildStdio::kNull;
  ChildStdio out = ChildStdio::kNull;  // standard output, and standard error unless `err` says
  std::optional<ChildStdio> err;       // standard error on its own
  // The files of the streams that are kFile.
  std::filesystem::path in_file;
  std::filesystem::path out_file;
  std::filesystem::path err_file;
  // The child's environment is this program's, with these variables set and these removed.
  std::vector<std::pair<std::string, std::string>> set_env;
  std::vector<std::string> unset_env;
};

// A program started with an argument vector (posix_spawn, never a shell). The child's signals
// start at their defaults. A child still running when the object goes is killed and reaped.
class ChildProcess {
 public:
  // nullopt when the program cannot be started.
  static std::optional<ChildProcess> Start(const ChildSpec& spec);
  ChildProcess(ChildProcess&& other) noexcept;
  ChildProcess& operator=(ChildProcess&&) = delete;
  ChildProcess(const ChildProcess&) = delete;
  ~ChildProcess();

  pid_t pid() const { return pid_; }
  // The write end of the child's standard input (kPipe only; -1 otherwise or once closed).
  int stdin_fd() const { return stdin_fd_; }
  void CloseStdin();
  // The read ends of the child's standard output and error (kPipe only; -1 otherwise).
  int stdout_fd() const { return stdout_fd_; }
  int stderr_fd() const { return stderr_fd_; }
  // Sends the child a signal (nothing once it has been reaped).
  void Signal(int signal_number);
  // The exit status once the child has ended (128 + signal number when a signal ended it).
  std::optional<int> TryWait();
  int Wait();

 private:
  ChildProcess(pid_t pid, int stdin_fd, int stdout_fd, int stderr_fd)
      : pid_(pid), stdin_fd_(stdin_fd), stdout_fd_(stdout_fd), stderr_fd_(stderr_fd) {}
  std::optional<int> Reap(bool block);

  pid_t pid_ = -1;
  int stdin_fd_ = -1;
  int stdout_fd_ = -1;
  int stderr_fd_ = -1;
  std::optional<int> status_;
};

// Ignores the keyboard's interrupt and quit signals for as long as it lives, as a program that
// runs an interactive child must (the child gets them; this program must not end by them).
class InterruptGuard {
 public:
  InterruptGuard();
  ~InterruptGuard();
  InterruptGuard(const InterruptGuard&) = delete;
  InterruptGuard& operator=(const InterruptGuard&) = delete;

 private:
  struct sigaction saved_int_ {};
  struct sigaction saved_quit_ {};
};

// Sleeps for a short real time; child processes run in real time whatever clock the program
// uses.
void SleepRealMs(int ms);

}  // namespace pelmo
