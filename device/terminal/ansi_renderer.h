#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "device/screen_model.h"
#include "device/terminal/cell_classifier.h"

namespace pelmo {

// Every cell of the 80x25 screen, row by row.
using TerminalCells = std::array<TerminalCell, ScreenModel::kRows * ScreenModel::kCols>;

// What the terminal shows for every cell of the screen (TerminalCellFor, cell by cell).
TerminalCells TerminalCellsFor(const ScreenModel& screen);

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

}  // namespace pelmo
