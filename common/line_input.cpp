#include "common/line_input.h"

#include <algorithm>

#include "device/ascii_text.h"
#include "device/key_press.h"
#include "device/screen_model.h"

namespace pelmo {

namespace {

// A line may fill rows up to 24 and no further: a character that had to go behind column 80
// of row 25 would scroll the whole screen, the status area with it.
constexpr int kLastLineRow = 24;
constexpr int kColumns = 80;

struct CellPosition {
  int row;
  int col;
};

// The cell the next character goes to. A cursor resting just behind column 80 stands for the
// first cell of the next row, where that character lands.
CellPosition CursorOf(const Console& console) {
  const ScreenModel::CursorState cursor = console.screen().SaveCursor();
  if (cursor.col > kColumns) return {cursor.row + 1, 1};
  return {cursor.row, cursor.col};
}

// The cells from `at` to the end of row 24.
size_t CellsAboveRow25(CellPosition at) {
  if (at.row > kLastLineRow) return 0;
  return static_cast<size_t>((kLastLineRow - at.row) * kColumns + (kColumns - at.col + 1));
}

// Writes `count` blanks from `at` on and puts the cursor back there.
void BlankCells(Console& console, CellPosition at, size_t count) {
  console.Locate(at.row, at.col);
  console.PutText(std::string(count, ' '));
  console.Locate(at.row, at.col);
}

bool Printable(char ch) { return ch >= ' ' && ch <= '~'; }

// One reading of the line, from the first key to Enter, with the line as typed.
class LineReader {
 public:
  LineReader(Console& console, CellPosition line_at, size_t limit, const LineKeyWait& wait)
      : console_(console), line_at_(line_at), limit_(limit), wait_(wait) {}

  // A notice written where the line goes stays until the first key.
  void ShowNotice(std::string_view notice) {
    notice_cells_ = std::min(notice.size(), limit_);
    console_.PutText(notice.substr(0, notice_cells_));
    console_.Locate(line_at_.row, line_at_.col);
  }

  std::string Read() {
    for (;;) {
      const Key key = wait_();
      if (notice_cells_ > 0) {
        BlankCells(console_, line_at_, notice_cells_);
        notice_cells_ = 0;
      }
      if (key == kEnter) return line_;
      if (key == kBackspace) {
        EraseLast();
      } else if (Takes(key.ch())) {
        line_ += key.ch();
        console_.PutText(std::string(1, key.ch()));
      } else {
        console_.Beep();
      }
    }
  }

 private:
  bool Takes(char ch) const { return Printable(ch) && ch != '"' && line_.size() < limit_; }

  void EraseLast() {
    if (line_.empty()) {
      console_.Beep();
      return;
    }
    line_.pop_back();
    // Backspace, blank, backspace: the cell before the cursor is blanked and the cursor rests
    // on it, also when the line had gone on to the next row.
    console_.PutText("\b \b");
  }

  Console& console_;
  const CellPosition line_at_;
  const size_t limit_;
  const LineKeyWait& wait_;
  std::string line_;
  size_t notice_cells_ = 0;
};

}  // namespace

std::string InputLine(Console& console, std::string_view prompt, const LineInputRules& rules,
                      const LineKeyWait& wait_for_key) {
  const CellPosition prompt_at = CursorOf(console);
  bool comma_refused = false;
  for (;;) {
    console.Locate(prompt_at.row, prompt_at.col);
    console.PutText(std::string(prompt) + "? ");
    const CellPosition line_at = CursorOf(console);
    LineReader reader(console, line_at, std::min(rules.max_length, CellsAboveRow25(line_at)),
                      wait_for_key);
    if (comma_refused) reader.ShowNotice(kNoCommaNotice);
    const std::string typed = reader.Read();
    std::string line(WithoutOuterBlanks(typed));
    if (!rules.refuse_comma || line.find(',') == std::string::npos) return line;
    console.Beep();
    BlankCells(console, line_at, typed.size());
    comma_refused = true;
  }
}

}  // namespace pelmo
