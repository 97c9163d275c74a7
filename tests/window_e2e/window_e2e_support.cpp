/*
 * Runs pelmo in a window on an X server of its own and lets a test press keys, read the screen and
 * learn the exit status. PrivateDisplay starts the server and makes the xdotool calls;
 * WindowedPelmo starts the program directly, from a command line in a tmux session, or typed into
 * an interactive shell there. A test first calls WaitForWindow, which stores the window id that
 * Keys, ShownPixels and Close use. Screenshot presses F12 and reads the PNG file that appears, and
 * RowText turns such a picture back into text.
 */
#include "tests/window_e2e/window_e2e_support.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <thread>

#include "device/font.h"
#include "device/screen_model.h"
#include "tests/e2e/e2e_support.h"

namespace pelmo::e2e {
namespace {

using Clock = std::chrono::steady_clock;

bool Expired(Clock::time_point start, double timeout_s) {
  return std::chrono::duration<double>(Clock::now() - start).count() > timeout_s;
}

void PauseBriefly() { std::this_thread::sleep_for(std::chrono::milliseconds(50)); }

// Everything a descriptor gives until its end, or until timeout_s has passed; with `line`, only
// up to the first line end.
std::string ReadFrom(int fd, double timeout_s, bool line) {
  std::string text;
  const auto start = Clock::now();
  while (!Expired(start, timeout_s)) {
    pollfd in{fd, POLLIN, 0};
    // Waiting in slices of 100 ms lets the loop look at the timeout while the descriptor is quiet.
    // At the end of a pipe poll reports it ready and read gives 0.
    if (poll(&in, 1, 100) <= 0) continue;
    std::array<char, 256> buffer;
    const ssize_t n = read(fd, buffer.data(), buffer.size());
    if (n <= 0) break;
    text.append(buffer.data(), static_cast<size_t>(n));
    if (line && text.find('\n') != std::string::npos) break;
  }
  return text;
}

}  // namespace

bool PrivateDisplay::Available() {
  return FindOnPath("Xvfb").has_value() && FindOnPath("xdotool").has_value();
}

namespace {

ChildSpec XvfbSpec() {
  ChildSpec spec;
  spec.program = FindOnPath("Xvfb").value_or("Xvfb");
  // -displayfd: the server takes the first free display number and writes it to standard output.
  spec.argv = {"Xvfb", "-displayfd", "1", "-screen", "0", "1280x1024x24", "-nolisten", "tcp"};
  spec.out = ChildStdio::kPipe;
  spec.err = ChildStdio::kNull;
  return spec;
}

}  // namespace

PrivateDisplay::PrivateDisplay() : server_(ChildProcess::Start(XvfbSpec())) {
  if (!server_) return;
  const std::string number = ReadFrom(server_->stdout_fd(), 20, true);
  // No answer within 20 s, or one with anything but digits and line ends, leaves name_ unset; "99"
  // and a line end make ":99".
  if (number.empty() || number.find_first_not_of("0123456789\n") != std::string::npos) return;
  name_ = ":" + number.substr(0, number.find('\n'));
}

PrivateDisplay::~PrivateDisplay() {
  if (!server_) return;
  server_->Signal(SIGTERM);
  server_->Wait();
}

std::string PrivateDisplay::XdoTool(const std::vector<std::string>& args) const {
  ChildSpec spec;
  spec.program = *FindOnPath("xdotool");
  spec.argv = {"xdotool"};
  spec.argv.insert(spec.argv.end(), args.begin(), args.end());
  spec.out = ChildStdio::kPipe;
  spec.err = ChildStdio::kNull;
  spec.set_env = {{"DISPLAY", name_}};
  std::optional<ChildProcess> child = ChildProcess::Start(spec);
  if (!child) return "";
  // The output is read to its end before the wait, since a child that fills the pipe would block
  // and not exit. The exit status is dropped, so a search that finds nothing just gives an empty
  // string.
  const std::string out = ReadFrom(child->stdout_fd(), 10, false);
  child->Wait();
  return out;
}

namespace {

ChildSpec PelmoSpec(const TempDir& station, const TempDir& files, const std::string& display,
                    const std::vector<std::string>& options) {
  station.Write("VOLK.CFG", ConfigLine("1"));
  ChildSpec spec;
  spec.program = PelmoBinary();
  spec.argv = {PelmoBinary().string(), "--dir", station.path().string()};
  for (const std::string& option : options) {
    // STATION/name stands for a file of the station directory.
    spec.argv.push_back(
        option.starts_with("STATION/") ? (station.path() / option.substr(8)).string() : option);
  }
  spec.out = ChildStdio::kFile;
  spec.out_file = files.path() / "out";
  spec.err = ChildStdio::kFile;
  spec.err_file = files.path() / "err";
  spec.set_env = {{"DISPLAY", display}};
  // A Wayland session around the tests would otherwise be inherited, and a program that prefers it
  // could open its window outside the private display.
  spec.unset_env = {"WAYLAND_DISPLAY"};
  return spec;
}

// The command line that starts pelmo as its spec says. The shell pelmo runs is sh, with the
// prompt "$ ".
std::string PelmoCommand(const ChildSpec& spec) {
  std::string command = "PS1='$ ' SHELL=/bin/sh";
  for (const auto& [name, value] : spec.set_env) command += " " + name + "=" + ShellQuote(value);
  for (const std::string& word : spec.argv) command += " " + ShellQuote(word);
  return command;
}

// The command line of a terminal that starts pelmo, writes its exit status to `exit_file` and
// then idles.
std::string TerminalCommand(const ChildSpec& spec, const std::filesystem::path& exit_file) {
  // sleep takes the shell's place, so the session stays open after pelmo ends and has no child
  // left that Pid could take for pelmo.
  return PelmoCommand(spec) + "; echo $? >" + ShellQuote(exit_file.string()) + "; exec sleep 600";
}

}  // namespace

WindowedPelmo::WindowedPelmo(const PrivateDisplay& display, const std::vector<std::string>& options,
                             StartedFrom from)
    : display_(display) {
  const ChildSpec spec = PelmoSpec(station, files, display.name(), options);
  if (from == StartedFrom::kTerminal) {
    terminal_ = std::make_unique<TmuxSession>(TerminalCommand(spec, files.path() / "exit"));
  } else if (from == StartedFrom::kJobControlShell) {
    // Typed alone: a shell goes on with the rest of a command list once its first is stopped.
    job_control_ = true;
    terminal_ = std::make_unique<TmuxSession>("PS1='$ ' exec /bin/sh -i");
    // If no prompt shows within 10 s, nothing is typed, and WaitForWindow then runs into its
    // timeout.
    if (terminal_->WaitForText("$ ", 10)) {
      terminal_->SendText(PelmoCommand(spec));
      terminal_->SendKeys({"Enter"});
    }
  } else {
    // When the start fails pelmo_ stays empty: Pid gives -1 and ExitCode nullopt.
    if (std::optional<ChildProcess> child = ChildProcess::Start(spec)) {
      pelmo_.emplace(std::move(*child));
    }
  }
}

bool WindowedPelmo::WaitForWindow(double timeout_s) {
  const auto start = Clock::now();
  while (!Expired(start, timeout_s)) {
    // pelmo's is the only window on the private display.
    const std::string found = display_.XdoTool({"search", "--name", "PELMO"});
    if (!found.empty()) {
      // xdotool prints one id per line; the first is kept.
      window_ = found.substr(0, found.find('\n'));
      return true;
    }
    PauseBriefly();
  }
  return false;
}

void WindowedPelmo::Keys(const std::vector<std::string>& keys) const {
  std::vector<std::string> args = {"key", "--window", window_, "--delay", "100"};
  args.insert(args.end(), keys.begin(), keys.end());
  display_.XdoTool(args);
}

std::optional<PalettePicture> WindowedPelmo::Screenshot() {
  // The counter rises with each F12 sent here and has to keep step with the number in pelmo's file
  // name; an F12 sent through Keys by a test would put the two apart.
  const std::filesystem::path path =
      station.path() / ("pelmo-screen-" + std::to_string(++screenshots_) + ".png");
  Keys({"F12"});
  const auto start = Clock::now();
  while (!Expired(start, 10)) {
    std::error_code error;
    if (std::filesystem::exists(path, error)) {
      // Read again until the whole file is there.
      PictureRead read = ReadPalettePng(path.string());
      if (read.picture) return std::move(read.picture);
    }
    PauseBriefly();
  }
  return std::nullopt;
}

std::optional<PalettePicture> WindowedPelmo::WaitForScreen(
    const std::function<bool(const PalettePicture&)>& done, double timeout_s) {
  const auto start = Clock::now();
  std::optional<PalettePicture> last;
  while (!Expired(start, timeout_s)) {
    // Each round takes a new picture, which can itself wait 10 s, so the call can outlast
    // timeout_s. On a timeout the result is nullopt, even if a picture was read that done refused.
    last = Screenshot();
    if (last && done(*last)) return last;
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
  }
  return std::nullopt;
}

// Asks the X server what the window shows, without going through pelmo's picture file. Pixels are
// stored row by row, so (x, y) is rgb[y * width + x]; none are stored when the display cannot be
// opened or no image comes back.
WindowPixels WindowedPelmo::ShownPixels() const {
  WindowPixels pixels;
  Display* x = XOpenDisplay(display_.name().c_str());
  if (x == nullptr) return pixels;
  const Window window = std::stoul(window_);
  XWindowAttributes attributes{};
  XGetWindowAttributes(x, window, &attributes);
  XImage* image = XGetImage(x, window, 0, 0, static_cast<unsigned>(attributes.width),
                            static_cast<unsigned>(attributes.height), AllPlanes, ZPixmap);
  if (image != nullptr) {
    pixels.width = attributes.width;
    pixels.height = attributes.height;
    for (int y = 0; y < pixels.height; ++y) {
      for (int x_at = 0; x_at < pixels.width; ++x_at) {
        // A 24-bit TrueColor screen: the pixel is 0xRRGGBB.
        pixels.rgb.push_back(static_cast<uint32_t>(XGetPixel(image, x_at, y)) & 0xFFFFFF);
      }
    }
    XDestroyImage(image);
  }
  XCloseDisplay(x);
  return pixels;
}

// Sends the message a window manager sends when the user closes a window, so pelmo can end in its
// own way. It does not wait for that; ExitCode does.
void WindowedPelmo::Close() const {
  Display* x = XOpenDisplay(display_.name().c_str());
  if (x == nullptr) return;
  const Window window = std::stoul(window_);
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = window;
  event.xclient.message_type = XInternAtom(x, "WM_PROTOCOLS", False);
  event.xclient.format = 32;
  event.xclient.data.l[0] = static_cast<long>(XInternAtom(x, "WM_DELETE_WINDOW", False));
  event.xclient.data.l[1] = CurrentTime;
  XSendEvent(x, window, False, NoEventMask, &event);
  XFlush(x);
  XCloseDisplay(x);
}

std::optional<int> WindowedPelmo::ExitCode(double timeout_s) {
  if (job_control_) {
    // Back at the prompt, the shell tells the status of the command it ran last.
    const auto start = Clock::now();
    // A stopped pelmo is still the shell's child, so this waits until it has really ended. The
    // echo must be the next command typed, because any other would replace $?.
    while (Pid() > 0) {
      if (Expired(start, timeout_s)) return std::nullopt;
      PauseBriefly();
    }
    terminal_->SendText("echo $? >" + ShellQuote((files.path() / "exit").string()));
    terminal_->SendKeys({"Enter"});
  }
  if (terminal_) {
    const std::optional<std::string> status = WaitForFile(files.path() / "exit", timeout_s);
    if (!status) return std::nullopt;
    return std::stoi(*status);
  }
  const auto start = Clock::now();
  while (pelmo_) {
    if (const std::optional<int> status = pelmo_->TryWait()) return status;
    if (Expired(start, timeout_s)) return std::nullopt;
    PauseBriefly();
  }
  return std::nullopt;
}

int WindowedPelmo::Pid() const {
  if (terminal_) {
    // The one process the terminal's shell runs.
    const std::vector<int> children = terminal_->PaneChildren();
    // No child and several children both give -1, and ExitCode takes that as the end of pelmo.
    return children.size() == 1 ? children[0] : -1;
  }
  return pelmo_ ? pelmo_->pid() : -1;
}

// Reads a text row back from pixels by comparing each cell with the font's glyphs from '!' to '~'.
// A cell of one colour is a space. A cell with more than two colours, or one that matches no
// glyph, gives '?', just as a real question mark does.
std::string RowText(const PalettePicture& picture, int row) {
  std::string text;
  const int top = (row - 1) * ScreenModel::kCellHeight;
  for (int col = 1; col <= ScreenModel::kCols; ++col) {
    const int left = (col - 1) * ScreenModel::kCellWidth;
    const uint8_t first = picture.IndexAt(left, top);
    std::optional<uint8_t> other;
    bool more_colours = false;
    for (int y = 0; y < ScreenModel::kCellHeight; ++y) {
      for (int x = 0; x < ScreenModel::kCellWidth; ++x) {
        const uint8_t p = picture.IndexAt(left + x, top + y);
        if (p == first) continue;
        // other holds the latest colour that differs from first, so a change in it means a third
        // colour in the cell.
        if (other && *other != p) more_colours = true;
        other = p;
      }
    }
    if (!other) {
      text += ' ';
      continue;
    }
    char found = '?';
    for (int ch = '!'; ch <= '~' && found == '?' && !more_colours; ++ch) {
      const Glyph& glyph = FontGlyph(static_cast<uint8_t>(ch));
      // The top left pixel may belong to the letter or to the background, so both colours are
      // tried as the ink; text in reverse video is read the same way.
      for (const uint8_t ink : {first, *other}) {
        bool same = true;
        for (int y = 0; y < ScreenModel::kCellHeight && same; ++y) {
          for (int x = 0; x < ScreenModel::kCellWidth && same; ++x) {
            const bool set = (glyph[static_cast<size_t>(y)] & (0x80 >> x)) != 0;
            same = set == (picture.IndexAt(left + x, top + y) == ink);
          }
        }
        if (same) found = static_cast<char>(ch);
      }
    }
    text += found;
  }
  return text;
}

}  // namespace pelmo::e2e
