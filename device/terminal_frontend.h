#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "device/frontend.h"
#include "device/key_press.h"
#include "device/screen_model.h"
#include "device/terminal_keys.h"

namespace pelmo {

// Where the bytes for the terminal go: the terminal's file descriptor, or a test's buffer.
class TerminalSink {
 public:
  virtual ~TerminalSink() = default;
  virtual void Write(std::string_view bytes) = 0;
};

// Writes everything, retrying short writes. A terminal that has hung up takes nothing more and
// nobody is left to tell, so write errors are dropped.
class FdTerminalSink : public TerminalSink {
 public:
  explicit FdTerminalSink(int fd) : fd_(fd) {}
  void Write(std::string_view bytes) override;

 private:
  int fd_;
};

// What one terminal cell shows: a Unicode character in two of the 16 EGA colours.
struct TerminalCell {
  char32_t glyph = U' ';
  uint8_t fg = 7;
  uint8_t bg = 0;
  friend bool operator==(const TerminalCell&, const TerminalCell&) = default;
};

// Every cell of the 80x25 screen, row by row.
using TerminalCells = std::array<TerminalCell, ScreenModel::kRows * ScreenModel::kCols>;

// The 8x14 pixels of one character cell, row by row, as palette indices.
using CellPixels = std::array<uint8_t, ScreenModel::kCellWidth * ScreenModel::kCellHeight>;

// The pixels just around a cell, where a line may go on into the next cell: the columns left and
// right of it (top down) and the rows above and below it (left to right); -1 off the screen.
struct CellSurround {
  std::array<int, ScreenModel::kCellHeight> left;
  std::array<int, ScreenModel::kCellHeight> right;
  std::array<int, ScreenModel::kCellWidth> above;
  std::array<int, ScreenModel::kCellWidth> below;
};

// The one terminal character that reads best for a cell's pixels: the most frequent colour is
// the background, the next one the foreground; a picture that is exactly a glyph of the font is
// that character, thin lines become box-drawing characters, specks braille dots and everything
// else the nearest block element. The surround tells a line along the cell's edge that meets a
// crossing line (a tee) from one that turns there (a corner).
TerminalCell ClassifyCellPixels(const CellPixels& pixels, const CellSurround* surround = nullptr);

// What the terminal shows for a cell of the screen: its character, unless lines were drawn
// over it in graphics mode, then its pixels classified.
TerminalCell TerminalCellFor(const ScreenModel& screen, int row, int col);

// The SGR parameters of an EGA colour (0..15) as foreground and as background.
int SgrForeground(int ega_colour);
int SgrBackground(int ega_colour);

// Lines of text with colours for the 80x25 cells given row by row, each line ending with the
// colours reset, so that a screen printed into the scroll-back stays readable. Rows at the foot
// that hold nothing but blanks on one background are left out: in a terminal of 25 rows the
// lines that follow (a message, the shell's prompt) then scroll nothing, and every text of the
// screen stays at its row.
std::string ColouredText(const TerminalCells& cells);

// Keeps a shadow of what the terminal shows and writes only what differs from the screen model:
// the cells the model marked dirty, with as few cursor moves and colour changes as it can.
class TerminalRenderer {
 public:
  // The bytes that bring the terminal's top-left 80x25 cells to the model; clears the model's
  // dirty flags.
  std::string Render(ScreenModel& screen);
  // The terminal was cleared, or shows something else: the next Render writes every cell.
  void Invalidate();
  bool valid() const { return valid_; }
  // What the terminal shows, once valid.
  const TerminalCells& shown() const { return shown_; }

 private:
  void MoveTo(std::string& out, int row, int col);
  void SetColours(std::string& out, uint8_t fg, uint8_t bg);

  TerminalCells shown_{};
  bool valid_ = false;
  int cursor_row_ = 0;  // 0: not known
  int cursor_col_ = 0;
  int sgr_fg_ = -1;  // -1: not known
  int sgr_bg_ = -1;
};

struct TerminalSize {
  int cols = 0;
  int rows = 0;
};

struct TerminalOptions {
  int input_fd = 0;
  int output_fd = 1;
  TerminalSink* sink = nullptr;  // nullptr: write to output_fd
  // Put the input terminal in raw mode (and back). Tests feed a pipe and leave it off.
  bool raw_mode = true;
  // SIGINT, SIGTERM and SIGHUP end the program; SIGWINCH makes the size be looked at again.
  bool catch_signals = true;
  // The terminal's size; nullptr asks output_fd. nullopt: not known, taken as large enough.
  std::function<std::optional<TerminalSize>()> size;
  // Monotonic seconds for the Esc time-out; nullptr: the steady clock.
  std::function<double()> now_s;
};

// The screen on the user's terminal: the alternate screen in raw mode with the cursor hidden,
// 16 ANSI colours, only changed cells written. A terminal smaller than 80x25 shows a message
// instead until it is made large enough. The terminal's modes are restored on every way out
// (Finish, the destructor, a signal), and the last screen is printed again after leaving the
// alternate screen, so that it stays readable.
class TerminalFrontend : public Frontend {
 public:
  static constexpr int kMinCols = ScreenModel::kCols;
  static constexpr int kMinRows = ScreenModel::kRows;

  TerminalFrontend();  // the terminal on standard input and output
  explicit TerminalFrontend(TerminalOptions options);
  ~TerminalFrontend() override;
  TerminalFrontend(const TerminalFrontend&) = delete;
  TerminalFrontend& operator=(const TerminalFrontend&) = delete;

  void Present(ScreenModel& screen) override;
  // Throws ProgramEnd once an ending signal has come or the terminal has gone away.
  std::vector<KeyPress> ReadKeys(int wait_ms) override;
  void Suspend() override;
  void Resume() override;
  void Finish(const ScreenModel& screen, std::string_view message) override;
  void Bell() override;

  bool too_small() const { return too_small_; }

 private:
  void Enter();
  void Leave();
  void CheckSize();
  void Repaint();
  void ThrowIfEnding() const;
  double NowS() const;

  TerminalOptions options_;
  std::unique_ptr<TerminalSink> own_sink_;
  TerminalSink* sink_;
  TerminalRenderer renderer_;
  TerminalKeyDecoder decoder_;
  ScreenModel* last_screen_ = nullptr;  // repainted after a resize or a shell
  bool shown_ = false;                  // the alternate screen is ours
  bool finished_ = false;
  bool too_small_ = false;
  bool input_gone_ = false;
  std::optional<TerminalSize> size_;
  struct SavedModes;
  std::unique_ptr<SavedModes> saved_;
  struct Signals;
  std::unique_ptr<Signals> signals_;
};

}  // namespace pelmo
