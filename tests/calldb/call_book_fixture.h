#pragma once

// The call book on the test bench: called on its own on a blank main screen, with a recording
// findcall and a look at the screen on every poll.
//
//   CallBookFixture b;
//   b.s.t.WriteFile("calpre.pdb", "\"X\",\"Alpha\"\r\nEOF\r\n");
//   b.Run("xy1z\r\x1b", "Y");
//   EXPECT_EQ(b.Result().Rest(15, 30), ...);  EXPECT_EQ(b.command_lines, ...);

#include <gtest/gtest.h>

#include <algorithm>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "calldb/call_book.h"
#include "tests/support/station_fixture.h"

namespace pelmo {

inline const std::string kEscKey = "\x1b";

// The screen at one moment: every row's text and every cell's foreground colour.
struct Look {
  std::vector<std::string> rows;  // rows[0] is row 1
  std::vector<std::vector<int>> fg;

  std::string Text(int row, int col, size_t length) const {
    return rows[static_cast<size_t>(row - 1)].substr(static_cast<size_t>(col - 1), length);
  }
  // From `col` to the end of the row.
  std::string Rest(int row, int col) const { return Text(row, col, static_cast<size_t>(81 - col)); }
  int Fg(int row, int col) const {
    return fg[static_cast<size_t>(row - 1)][static_cast<size_t>(col - 1)];
  }
};

inline Look TakeLook(const ScreenModel& screen) {
  Look look;
  for (int row = 1; row <= 25; ++row) {
    look.rows.push_back(screen.RowText(row));
    std::vector<int> colours;
    for (int col = 1; col <= 80; ++col) colours.push_back(screen.CellAt(row, col).fg);
    look.fg.push_back(std::move(colours));
  }
  return look;
}

// `text` written from column `col`, with blanks after it to column 80.
inline std::string ToRowEnd(const std::string& text, int col) {
  return text + std::string(static_cast<size_t>(81 - col) - text.size(), ' ');
}

class CallBookFixture {
 public:
  CallBookFixture() {
    s.OpenLinkOnBlankScreen();
    // Keys come one a look, as a person types them: a long line of keys typed all at once would
    // overrun the PC's type-ahead buffer of 16 presses.
    s.t.frontend.one_per_read = true;
    // No thinning of the meter while a test runs.
    s.session.settings.meter_reset_limit = 1000;
    s.t.console.RegisterBuiltinCommand("findcall", [this](std::span<const std::string> args) {
      std::string line;
      for (const std::string& arg : args) line += (line.empty() ? "" : " ") + arg;
      command_lines.push_back(line);
      return 0;
    });
    // A look is kept whenever the title or the lower area changed: the screens the user saw
    // while the call book waited for keys.
    s.probe = [this] {
      Look look = TakeLook(s.t.console.screen());
      if (looks.empty() ||
          !std::equal(look.rows.begin() + 8, look.rows.end(), looks.back().rows.begin() + 8)) {
        looks.push_back(std::move(look));
      }
    };
  }

  // Types `keys` and runs the call book until it leaves.
  void Run(std::string_view keys, const std::string& sam = "N") {
    s.session.settings.config.sam = sam;
    s.Type(keys);
    CallBook(s.session);
  }

  // The screen of the last look-up, as the key wait after it showed it.
  Look Result() const {
    for (auto it = looks.rbegin(); it != looks.rend(); ++it) {
      if (it->Text(23, 7, 5) == "Press") return *it;
    }
    ADD_FAILURE() << "no look-up was shown";
    return TakeLook(s.t.console.screen());
  }

  // Every clearing of the lower area sounds an 800 Hz click.
  int LowerAreaClears() const {
    const auto tones = s.t.speaker.tones_only();
    return static_cast<int>(
        std::count_if(tones.begin(), tones.end(), [](const auto& tone) { return tone.hz == 800; }));
  }

  StationFixture s;
  std::vector<std::string> command_lines;
  std::vector<Look> looks;
};

}  // namespace pelmo
