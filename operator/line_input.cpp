#include "operator/line_input.h"

#include "operator/key_codes.h"

namespace pelmo {

namespace {

std::string Trimmed(const std::string& text) {
  const size_t first = text.find_first_not_of(' ');
  if (first == std::string::npos) return {};
  const size_t last = text.find_last_not_of(' ');
  return text.substr(first, last - first + 1);
}

bool Printable(char key) { return key >= ' ' && key <= '~'; }

// The characters typed so far, echoed from a fixed cell on, running on to the next row at
// column 80 as the PC's input did: a poll in between may move the cursor only to put it back, but
// the echo does not rely on it.
class Echo {
 public:
  Echo(Console& console, int row, int col)
      : console_(console), first_cell_((row - 1) * ScreenModel::kCols + (col - 1)) {}

  void Add(std::string& text, char key) {
    WriteAtOffset(text.size(), std::string(1, key));
    text += key;
  }
  void TakeBack(std::string& text) {
    text.pop_back();
    WriteAtOffset(text.size(), " ");
    LocateAtOffset(text.size());
  }
  void Blank(std::string& text) {
    for (size_t i = 0; i < text.size(); ++i) WriteAtOffset(i, " ");
    LocateAtOffset(0);
    text.clear();
  }

 private:
  void LocateAtOffset(size_t offset) {
    const int cell = first_cell_ + static_cast<int>(offset);
    console_.Locate(cell / ScreenModel::kCols + 1, cell % ScreenModel::kCols + 1);
  }
  void WriteAtOffset(size_t offset, const std::string& text) {
    LocateAtOffset(offset);
    console_.PutText(text);
  }

  Console& console_;
  int first_cell_;
};

}  // namespace

std::string LineInput(Console& console, const std::function<char()>& wait_for_key,
                      std::string_view prompt, const LineInputRules& rules) {
  console.PutText(std::string(prompt) + "? ");
  Echo echo(console, console.screen().cursor_row(), console.screen().cursor_col());
  std::string text;
  for (;;) {
    const char key = wait_for_key();
    if (key == kEnter) {
      if (rules.refuse_comma && text.find(',') != std::string::npos) {
        // Two items where one is asked for: the line is asked for again.
        console.Beep();
        echo.Blank(text);
        continue;
      }
      return Trimmed(text);
    }
    if (key == kBackspace) {
      if (!text.empty()) echo.TakeBack(text);
      continue;
    }
    if (!Printable(key)) continue;
    if (key == '"' || text.size() >= rules.max_chars) {
      console.Beep();
      continue;
    }
    echo.Add(text, key);
  }
}

}  // namespace pelmo
