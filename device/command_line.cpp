/*
 * Splits command lines into words, finds the executable a word names, and starts and reaps it as a
 * child process. ChildProcess::Start turns a ChildSpec into spawn attributes, file actions, an
 * argument vector and, if asked for, an environment. The resulting object owns the pid and this
 * program's pipe ends. SpawnSetup and Pipe release what they hold in their destructors, so a start
 * that fails half way needs no cleanup of its own. Signalling, waiting and destruction all depend
 * on status_: once it is set, the pid is not used again.
 */
#include "device/command_line.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <thread>
#include <utility>

#include "device/ascii_text.h"

extern char** environ;

namespace pelmo {
namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

bool IsExecutableFile(const std::filesystem::path& path) {
  struct stat st {};
  // stat follows symbolic links, so a link to a program counts. The regular-file test is needed
  // because directories usually carry the execute bit too.
  return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(path.c_str(), X_OK) == 0;
}

// The station directory's program of that name: the exact name first, then one that differs
// only in case (DOS users' own VPLAY.EXE-style names).
std::optional<std::filesystem::path> FindInStationDir(std::string_view name,
                                                      const std::filesystem::path& dir) {
  const std::filesystem::path exact = dir / std::string(name);
  if (IsExecutableFile(exact)) return exact;
  // With the error code, a directory that cannot be opened gives an empty loop instead of an
  // exception. The iteration order is unspecified, so between two names that differ only in case
  // either may be found.
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(dir, ec)) {
    const std::string entry_name = entry.path().filename().string();
    if (EqualsIgnoringCase(entry_name, name) && IsExecutableFile(entry.path())) {
      return entry.path();
    }
  }
  return std::nullopt;
}

}  // namespace

std::optional<std::filesystem::path> FindOnPath(std::string_view name) {
  if (name.empty()) return std::nullopt;
  if (name.find('/') != std::string_view::npos) {
    const std::filesystem::path given{std::string(name)};
    return IsExecutableFile(given) ? std::optional(given) : std::nullopt;
  }
  const char* path = std::getenv("PATH");
  // The default list serves only when PATH is unset. A PATH that is set but empty gives one empty
  // entry, which means the current directory.
  std::string_view rest = path != nullptr ? path : "/usr/local/bin:/usr/bin:/bin";
  while (true) {
    const size_t colon = rest.find(':');
    std::string_view dir = rest.substr(0, colon);
    // An empty entry stands for the current directory: "a::b" is searched as "a", ".", "b".
    if (dir.empty()) dir = ".";
    const std::filesystem::path candidate = std::filesystem::path(dir) / std::string(name);
    if (IsExecutableFile(candidate)) return candidate;
    if (colon == std::string_view::npos) break;
    rest.remove_prefix(colon + 1);
  }
  return std::nullopt;
}

namespace {

// posix_spawn's attribute and file-action objects, destroyed on every path out.
struct SpawnSetup {
  posix_spawnattr_t attr{};
  posix_spawn_file_actions_t actions{};
  SpawnSetup() {
    posix_spawnattr_init(&attr);
    posix_spawn_file_actions_init(&actions);
  }
  ~SpawnSetup() {
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attr);
  }
  // A copy would destroy the same spawn objects twice.
  SpawnSetup(const SpawnSetup&) = delete;
  SpawnSetup& operator=(const SpawnSetup&) = delete;
};

}  // namespace

std::vector<std::string> SplitCommandLine(std::string_view line) {
  std::vector<std::string> words;
  size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && IsBlank(line[i])) ++i;
    const size_t start = i;
    while (i < line.size() && !IsBlank(line[i])) ++i;
    // Trailing blanks leave start at the end of the line; the test keeps them from adding an empty
    // word. " a\t b " gives "a" and "b", and a blank line gives no words.
    if (i > start) words.emplace_back(line.substr(start, i - start));
  }
  return words;
}

namespace {

// A command line's first word names a program only as a plain name: no path, no way up.
bool IsCommandName(std::string_view name) {
  // Joining a directory with an absolute path yields the absolute path alone, so a name with a
  // slash could leave the station directory.
  return !name.empty() && name.find('/') == std::string_view::npos &&
         name.find('\\') == std::string_view::npos && name != "." && name != "..";
}

}  // namespace

std::optional<std::filesystem::path> FindStationProgram(std::string_view name,
                                                        const std::filesystem::path& station_dir) {
  if (!IsCommandName(name)) return std::nullopt;
  return FindInStationDir(name, station_dir);
}

std::optional<std::filesystem::path> FindProgram(std::string_view name,
                                                 const std::filesystem::path& station_dir) {
  if (!IsCommandName(name)) return std::nullopt;
  if (auto found = FindInStationDir(name, station_dir)) return found;
  return FindOnPath(name);
}

namespace {

// A pipe whose ends are closed unless they are handed on.
struct Pipe {
  int read_fd = -1;
  int write_fd = -1;
  Pipe() = default;
  Pipe(const Pipe&) = delete;
  Pipe& operator=(const Pipe&) = delete;
  ~Pipe() {
    if (read_fd >= 0) close(read_fd);
    if (write_fd >= 0) close(write_fd);
  }
  bool Open() {
    int fds[2];
    // Close-on-exec keeps the original ends out of the child. If it kept the write end of its own
    // standard input, it would never see end of file there.
    if (pipe2(fds, O_CLOEXEC) != 0) return false;
    read_fd = fds[0];
    write_fd = fds[1];
    return true;
  }
};

// The file actions that give the child's stream `target` what `kind` says; false when its pipe
// cannot be made. For a pipe the child's end is dup2'ed (which clears close-on-exec on the
// copy); the parent's end stays in `pipe`.
bool AddStream(SpawnSetup& setup, int target, ChildStdio kind, const std::filesystem::path& file,
               Pipe& pipe) {
  const bool input = target == STDIN_FILENO;
  const int write_flags = O_WRONLY | O_CREAT | O_TRUNC;
  switch (kind) {
    case ChildStdio::kInherit:
      return true;
    case ChildStdio::kNull:
      // The open is only recorded here and carried out during the spawn, so a failure to open does
      // not show as false from this function.
      posix_spawn_file_actions_addopen(&setup.actions, target, "/dev/null",
                                       input ? O_RDONLY : O_WRONLY, 0);
      return true;
    case ChildStdio::kFile:
      posix_spawn_file_actions_addopen(&setup.actions, target, file.c_str(),
                                       input ? O_RDONLY : write_flags, 0600);
      return true;
    case ChildStdio::kPipe:
      if (!pipe.Open()) return false;
      posix_spawn_file_actions_adddup2(&setup.actions, input ? pipe.read_fd : pipe.write_fd,
                                       target);
      return true;
  }
  return false;
}

bool NameIs(std::string_view entry, std::string_view name) {
  // The '=' must follow directly: "PATH" matches "PATH=/bin" but not "PATHS=/bin". The size test
  // keeps that index in range.
  return entry.size() > name.size() && entry.substr(0, name.size()) == name &&
         entry[name.size()] == '=';
}

// This program's environment with the variables the child is given set, and those it is not to
// see removed.
std::vector<std::string> ChildEnvironment(const ChildSpec& spec) {
  std::vector<std::string> env;
  for (char** e = environ; *e != nullptr; ++e) {
    const std::string_view entry(*e);
    const auto named = [&](std::string_view name) { return NameIs(entry, name); };
    // Variables about to be set are dropped as well, so the old value does not stand beside the
    // new one. A name in both lists ends up set.
    if (std::any_of(spec.unset_env.begin(), spec.unset_env.end(), named) ||
        std::any_of(spec.set_env.begin(), spec.set_env.end(),
                    [&](const auto& var) { return named(var.first); })) {
      continue;
    }
    env.emplace_back(entry);
  }
  for (const auto& [name, value] : spec.set_env) env.push_back(name + "=" + value);
  return env;
}

// The pointers borrow the strings' storage, so `words` must outlive the result and stay unchanged.
// An empty list still gives the closing null.
std::vector<char*> NullTerminated(const std::vector<std::string>& words) {
  std::vector<char*> pointers;
  pointers.reserve(words.size() + 1);
  for (const std::string& word : words) pointers.push_back(const_cast<char*>(word.c_str()));
  pointers.push_back(nullptr);
  return pointers;
}

}  // namespace

std::optional<ChildProcess> ChildProcess::Start(const ChildSpec& spec) {
  if (spec.argv.empty()) return std::nullopt;
  SpawnSetup setup;

  // Signals the program catches or ignores itself start at their defaults in the child.
  sigset_t defaults;
  sigemptyset(&defaults);
  for (int sig :
       {SIGINT, SIGQUIT, SIGTERM, SIGHUP, SIGPIPE, SIGTSTP, SIGTTIN, SIGTTOU, SIGCHLD, SIGWINCH}) {
    sigaddset(&defaults, sig);
  }
  sigset_t no_mask;
  sigemptyset(&no_mask);
  posix_spawnattr_setsigdefault(&setup.attr, &defaults);
  posix_spawnattr_setsigmask(&setup.attr, &no_mask);
  // The two signal sets take effect only through these flags. The empty mask unblocks signals that
  // the calling thread may have blocked.
  posix_spawnattr_setflags(&setup.attr, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);

  Pipe in_pipe;
  Pipe out_pipe;
  Pipe err_pipe;
  if (!AddStream(setup, STDIN_FILENO, spec.in, spec.in_file, in_pipe) ||
      !AddStream(setup, STDOUT_FILENO, spec.out, spec.out_file, out_pipe)) {
    return std::nullopt;
  }
  if (spec.err) {
    if (!AddStream(setup, STDERR_FILENO, *spec.err, spec.err_file, err_pipe)) return std::nullopt;
  } else if (spec.out != ChildStdio::kInherit) {
    // File actions run in the order added, so this copies standard output after it has been
    // redirected, and both streams share one destination.
    posix_spawn_file_actions_adddup2(&setup.actions, STDOUT_FILENO, STDERR_FILENO);
  }
  if (spec.work_dir) {
    // Added after the streams, so relative stream file names are resolved before the directory
    // changes.
    posix_spawn_file_actions_addchdir_np(&setup.actions, spec.work_dir->c_str());
  }

  const std::vector<char*> argv = NullTerminated(spec.argv);
  const bool own_env = !spec.set_env.empty() || !spec.unset_env.empty();
  // Kept in a named variable because env points into these strings until the spawn is done.
  const std::vector<std::string> env_words =
      own_env ? ChildEnvironment(spec) : std::vector<std::string>();
  const std::vector<char*> env = NullTerminated(env_words);

  pid_t pid = -1;
  if (posix_spawn(&pid, spec.program.c_str(), &setup.actions, &setup.attr, argv.data(),
                  own_env ? env.data() : environ) != 0) {
    return std::nullopt;
  }
  // The parent's ends are handed to the object; the child's are closed with the pipes.
  return ChildProcess(pid, std::exchange(in_pipe.write_fd, -1), std::exchange(out_pipe.read_fd, -1),
                      std::exchange(err_pipe.read_fd, -1));
}

// The source is left with -1 everywhere, so its destructor neither closes the descriptors nor
// kills the child.
ChildProcess::ChildProcess(ChildProcess&& other) noexcept
    : pid_(std::exchange(other.pid_, -1)),
      stdin_fd_(std::exchange(other.stdin_fd_, -1)),
      stdout_fd_(std::exchange(other.stdout_fd_, -1)),
      stderr_fd_(std::exchange(other.stderr_fd_, -1)),
      status_(other.status_) {}

ChildProcess::~ChildProcess() {
  CloseStdin();
  for (const int fd : {stdout_fd_, stderr_fd_}) {
    if (fd >= 0) close(fd);
  }
  if (pid_ > 0 && !status_) {
    // SIGKILL cannot be caught or ignored, so the blocking reap does not depend on the child's
    // cooperation.
    kill(pid_, SIGKILL);
    Reap(true);
  }
}

void ChildProcess::CloseStdin() {
  if (stdin_fd_ >= 0) {
    // Closing the write end is how the child sees end of file on its input. The -1 makes a second
    // call harmless.
    close(stdin_fd_);
    stdin_fd_ = -1;
  }
}

void ChildProcess::Signal(int signal_number) {
  // After reaping, the system may give the same pid to another process.
  if (pid_ > 0 && !status_) kill(pid_, signal_number);
}

std::optional<int> ChildProcess::Reap(bool block) {
  // waitpid yields a child's status only once, so it is kept and later calls return the stored
  // value.
  if (status_ || pid_ <= 0) return status_;
  int raw = 0;
  while (true) {
    const pid_t r = waitpid(pid_, &raw, block ? 0 : WNOHANG);
    if (r == pid_) break;
    // Zero comes back only with WNOHANG and means the child is still running.
    if (r == 0) return std::nullopt;
    if (errno == EINTR) continue;
    status_ = 127;  // lost (reaped elsewhere): nothing more can be learnt
    return status_;
  }
  if (WIFEXITED(raw)) {
    status_ = WEXITSTATUS(raw);
  } else if (WIFSIGNALED(raw)) {
    // A child ended by SIGKILL, signal 9, reports 137.
    status_ = 128 + WTERMSIG(raw);
  } else {
    status_ = 127;
  }
  return status_;
}

std::optional<int> ChildProcess::TryWait() { return Reap(false); }

// A blocking waitpid on a child does not return 0, so Reap comes back with a status to
// dereference.
int ChildProcess::Wait() { return *Reap(true); }

// Ignored signals stay ignored across an exec; a child made by ChildProcess::Start still reacts to
// them because Start resets both to their defaults.
InterruptGuard::InterruptGuard() {
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  sigaction(SIGINT, &ignore, &saved_int_);
  sigaction(SIGQUIT, &ignore, &saved_quit_);
}

// Puts back the saved handlers rather than the defaults, so nested guards unwind correctly.
InterruptGuard::~InterruptGuard() {
  sigaction(SIGINT, &saved_int_, nullptr);
  sigaction(SIGQUIT, &saved_quit_, nullptr);
}

void SleepRealMs(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

}  // namespace pelmo
