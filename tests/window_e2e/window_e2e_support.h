#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "device/command_line.h"
#include "tests/e2e/e2e_support.h"
#include "tests/support/png_picture.h"
#include "tests/support/test_console.h"

// pelmo in a window on a private X server: started, typed into, photographed and closed as a
// user would do it.

namespace pelmo::e2e {

// An X server of the test's own (Xvfb, 1280x1024, 24 bits) on a display number it chose itself,
// so that tests running side by side never meet. Ended (by its process id) at the end.
class PrivateDisplay {
 public:
  // Whether Xvfb and xdotool are installed.
  static bool Available();
  PrivateDisplay();
  ~PrivateDisplay();
  PrivateDisplay(const PrivateDisplay&) = delete;
  PrivateDisplay& operator=(const PrivateDisplay&) = delete;

  // ":N", or empty when the server did not start.
  const std::string& name() const { return name_; }
  // Runs xdotool on this display with the arguments; its standard output.
  std::string XdoTool(const std::vector<std::string>& args) const;

 private:
  std::optional<ChildProcess> server_;
  std::string name_;
};

// The picture of a window as the X server holds it, one 0xRRGGBB a pixel.
struct WindowPixels {
  int width = 0;
  int height = 0;
  std::vector<uint32_t> rgb;
  uint32_t At(int x, int y) const { return rgb[static_cast<size_t>(y * width + x)]; }
};

// Where pelmo is started from: with no terminal at all, or from a shell in a terminal (tmux,
// 80x25), as a user starts it from a terminal window on a desktop; kJobControlShell types the
// command into an interactive shell there, where Ctrl+Z stops pelmo and fg brings it back.
enum class StartedFrom { kNoTerminal, kTerminal, kJobControlShell };

// pelmo with the given options on the display, in a fresh station directory (with VOLK.CFG
// choosing COM1).
class WindowedPelmo {
 public:
  WindowedPelmo(const PrivateDisplay& display, const std::vector<std::string>& options,
                StartedFrom from = StartedFrom::kNoTerminal);

  // Waits until pelmo's window is there; false on time-out.
  bool WaitForWindow(double timeout_s);
  // Types keys (xdotool names: "Return", "x", "shift+Home", "Num_Lock") into the window.
  void Keys(const std::vector<std::string>& keys) const;
  // Presses F12 and reads the picture it writes; nullopt when none came.
  std::optional<PalettePicture> Screenshot();
  // Takes screenshots until one satisfies `done`; the last one taken, nullopt on time-out.
  std::optional<PalettePicture> WaitForScreen(
      const std::function<bool(const PalettePicture&)>& done, double timeout_s);
  // What the window shows now.
  WindowPixels ShownPixels() const;
  // Closes the window as a window manager's close button does (WM_DELETE_WINDOW).
  void Close() const;
  // The exit status once pelmo has ended, nullopt when it runs on after timeout_s.
  std::optional<int> ExitCode(double timeout_s);
  // pelmo's process id; from a terminal, -1 while its shell runs no command.
  int Pid() const;
  std::string ErrorOutput() const { return files.Read("err").value_or(""); }
  // The terminal pelmo was started from (StartedFrom::kTerminal), else nullptr.
  const TmuxSession* terminal() const { return terminal_.get(); }

  TempDir station;
  TempDir files;  // pelmo's standard output and error, and its exit status from a terminal

 private:
  const PrivateDisplay& display_;
  std::optional<ChildProcess> pelmo_;
  std::unique_ptr<TmuxSession> terminal_;
  std::string window_;
  int screenshots_ = 0;
  bool job_control_ = false;
};

// The text of a row (1..25) of a picture, read back through the font: each cell is the
// printable character whose glyph its two colours draw, ' ' for a cell of one colour and '?' for
// one that is no character (lines drawn over it).
std::string RowText(const PalettePicture& picture, int row);

}  // namespace pelmo::e2e
