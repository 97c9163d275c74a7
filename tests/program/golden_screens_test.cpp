// Whole screens against their golden texts in tests/golden/: every character, both colours of
// every cell and, on the graphics screen, what was drawn over the text; the main frame also
// against its golden picture. What the terminal front-end shows of each screen, cell by cell,
// against its own golden text (FILE_terminal.txt). A difference fails with
// the rows that differ; with PELMO_REBASELINE=1 in the environment the test writes the files
// instead (scripts/rebaseline-golden.sh does that for these tests alone).

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "device/cp437.h"
#include "device/device_error.h"
#include "device/font.h"
#include "device/number_text.h"
#include "device/screen_model.h"
#include "device/terminal/ansi_renderer.h"
#include "link/command_set.h"
#include "link/radio_link.h"
#include "memory/memory_functions.h"
#include "program/main_frame.h"
#include "program/startup.h"
#include "scan/scan_engine.h"
#include "scan/scan_graph.h"
#include "scan/scan_state.h"
#include "tests/support/png_picture.h"
#include "tests/support/scripted_radio.h"
#include "tests/support/station_fixture.h"
#include "tests/support/test_console.h"

namespace pelmo {
namespace {

constexpr char kHexDigits[] = "0123456789ABCDEF";

std::string RowLabel(int row) {
  char label[8];
  std::snprintf(label, sizeof label, "%2d|", row);
  return label;
}

// One line a row, framed so that trailing blanks show: "  7|text...|".
template <typename CellText>
void AppendRows(std::string& out, CellText cell_text) {
  for (int row = 1; row <= ScreenModel::kRows; ++row) {
    out += RowLabel(row);
    for (int col = 1; col <= ScreenModel::kCols; ++col) out += cell_text(row, col);
    out += "|\n";
  }
}

// The colour most of a cell's pixels have where they differ from its character drawn in its
// colours, or nothing when the cell shows just its character.
std::optional<int> DrawnColour(const ScreenModel& screen, int row, int col) {
  if (!screen.CellDrawnOver(row, col)) return std::nullopt;
  const Cell& cell = screen.CellAt(row, col);
  const Glyph& glyph = FontGlyph(cell.ch);
  std::array<int, 16> counts{};
  for (int y = 0; y < ScreenModel::kCellHeight; ++y) {
    for (int x = 0; x < ScreenModel::kCellWidth; ++x) {
      const int text = (glyph[y] & (0x80 >> x)) != 0 ? cell.fg : cell.bg;
      const int pixel = screen.PixelAt((col - 1) * ScreenModel::kCellWidth + x,
                                       (row - 1) * ScreenModel::kCellHeight + y);
      if (pixel != text) ++counts[pixel];
    }
  }
  const auto most = std::max_element(counts.begin(), counts.end());
  if (*most == 0) return std::nullopt;
  return static_cast<int>(most - counts.begin());
}

// FNV-1a over the whole framebuffer: a change of any pixel changes it.
uint64_t PixelDigest(const ScreenModel& screen) {
  uint64_t hash = 0xCBF29CE484222325ull;
  for (int y = 0; y < ScreenModel::kHeight; ++y) {
    for (int x = 0; x < ScreenModel::kWidth; ++x) {
      hash = (hash ^ screen.PixelAt(x, y)) * 0x100000001B3ull;
    }
  }
  return hash;
}

// The screen as the golden files hold it.
std::string ScreenText(const ScreenModel& screen) {
  std::string out;
  const bool graphics = screen.mode() == ScreenMode::kGraphics;
  std::ostringstream head;
  head << "mode " << (graphics ? "graphics" : "text") << ", cursor " << screen.cursor_row() << ","
       << screen.cursor_col() << ", colours " << screen.fg() << " on " << screen.bg() << "\n";
  out += head.str();
  out += "characters\n";
  AppendRows(out, [&](int row, int col) {
    std::string utf8;
    AppendUtf8(utf8, Cp437ToUnicode(screen.CellAt(row, col).ch));
    return utf8;
  });
  out += "foreground, a hex digit a cell\n";
  AppendRows(out, [&](int row, int col) { return kHexDigits[screen.CellAt(row, col).fg]; });
  out += "background, a hex digit a cell\n";
  AppendRows(out, [&](int row, int col) { return kHexDigits[screen.CellAt(row, col).bg]; });
  if (graphics) {
    out += "drawn over the text: the colour of most drawn pixels of a cell, . for none\n";
    AppendRows(out, [&](int row, int col) {
      const std::optional<int> colour = DrawnColour(screen, row, col);
      return colour ? kHexDigits[*colour] : '.';
    });
    char digest[40];
    std::snprintf(digest, sizeof digest, "pixels fnv1a64 %016llx\n",
                  static_cast<unsigned long long>(PixelDigest(screen)));
    out += digest;
  }
  return out;
}

// What the terminal shows of the screen: the characters, then both colours of every cell as hex
// digits. A blank shows no foreground, so its digit is a blank too.
std::string TerminalText(const ScreenModel& screen) {
  const TerminalCells cells = TerminalCellsFor(screen);
  auto at = [&cells](int row, int col) -> const TerminalCell& {
    return cells[static_cast<size_t>((row - 1) * ScreenModel::kCols + (col - 1))];
  };
  std::string out = "terminal characters\n";
  AppendRows(out, [&](int row, int col) {
    std::string utf8;
    AppendUtf8(utf8, at(row, col).glyph);
    return utf8;
  });
  out += "terminal foreground, a hex digit a cell, blank for a blank\n";
  AppendRows(out, [&](int row, int col) {
    return at(row, col).glyph == U' ' ? ' ' : kHexDigits[at(row, col).fg];
  });
  out += "terminal background, a hex digit a cell\n";
  AppendRows(out, [&](int row, int col) { return kHexDigits[at(row, col).bg]; });
  return out;
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// The lines that differ, each as the golden file has it and as the screen shows it, with a
// mark under the columns that changed. The files keep the same line layout, so lines are
// compared by number.
std::string LineDiff(const std::string& expected, const std::string& actual) {
  constexpr int kMostLinesShown = 30;
  const std::vector<std::string> want = Lines(expected);
  const std::vector<std::string> got = Lines(actual);
  std::string out;
  int shown = 0;
  int differing = 0;
  for (size_t i = 0; i < std::max(want.size(), got.size()); ++i) {
    const std::string* w = i < want.size() ? &want[i] : nullptr;
    const std::string* g = i < got.size() ? &got[i] : nullptr;
    if (w && g && *w == *g) continue;
    ++differing;
    if (shown++ >= kMostLinesShown) continue;
    out += "line " + std::to_string(i + 1) + "\n";
    out += "  - " + (w ? *w : std::string("(none)")) + "\n";
    out += "  + " + (g ? *g : std::string("(none)")) + "\n";
    if (w && g) {
      std::string marks(std::max(w->size(), g->size()), ' ');
      for (size_t c = 0; c < marks.size(); ++c) {
        if (c >= w->size() || c >= g->size() || (*w)[c] != (*g)[c]) marks[c] = '^';
      }
      out += "    " + marks.substr(0, marks.find_last_not_of(' ') + 1) + "\n";
    }
  }
  if (differing > shown) out += std::to_string(differing - shown) + " more lines differ\n";
  return out;
}

std::optional<std::string> ReadText(const std::filesystem::path& path) {
  std::ifstream file(path, std::ios::binary);
  if (!file) return std::nullopt;
  return std::string(std::istreambuf_iterator<char>(file), {});
}

void WriteText(const std::filesystem::path& path, const std::string& text) {
  std::filesystem::create_directories(path.parent_path());
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  file << text;
  ASSERT_TRUE(file.flush()) << "cannot write " << path;
}

bool Rebaselining() {
  const char* value = std::getenv("PELMO_REBASELINE");
  return value != nullptr && std::string(value) == "1";
}

// A scan over 14.200.00 MHz upwards by 1 kHz on the main frame, drawn as the engine draws it:
// `steps` steps with the readings of a small band picture and the threshold line after each bar,
// the radio reporting each new frequency.
void DrawScanGraph(TestConsole& t, int steps, int pause_threshold) {
  constexpr double kReadings[] = {0, 12, 40, 91, 150, 255, 60, 20, 5, 0, 0, 33};
  DrawMainFrame(t.console);
  ScanGraph graph;
  const ScanRangeDigits range = {{"1", "4", "2", "0", "0", "0", "0"},
                                 {"1", "4", "8", "0", "0", "0", "0"},
                                 {"0", "1", "0", "0"}};
  StartGraph(t.console, graph, DigitValues(range.start_digits));
  for (int step = 1; step <= steps; ++step) {
    BlinkTopBox(t.console, graph, BlinkRhythm::kStep);
    WriteScanStatus(t.console, range);
    t.console.SetPoint(graph.scan_graph_x, kScanGraphBaseY);
    graph.scan_graph_x += 1;
    if (graph.scan_graph_x == kScanGraphFullX) {
      const int khz = 200 + step;  // the frequency of this step, in kHz above 14 MHz
      WriteDigitColumn(t.console, {1, 4, khz / 100 % 10, khz / 10 % 10, khz % 10, 0, 0},
                       kFullDigitColumn);
      break;
    }
    DrawBar(t.console, kReadings[step % std::size(kReadings)]);
    DrawFrequencyMark(t.console, graph, FrequencyNumberText(14.2 + step / 1000.0));
    DrawThresholdLine(t.console, graph, pause_threshold);
  }
}

// The frequency a main-VFO frame tunes to, in 10 Hz units (four BCD bytes, least first).
int64_t TunedFrequency10Hz(const Frame& frame) {
  int64_t value = 0;
  for (int i = 3; i >= 0; --i) value = value * 100 + (frame[i] >> 4) * 10 + (frame[i] & 0x0F);
  return value;
}

// The S-meter byte at each kHz above 14.200 MHz: a quiet band with a weak and a medium signal,
// then a strong one at 14.240 that stops the scan.
constexpr int kBandReadings[] = {0, 3, 0, 5,  2,  0,  4,  12, 20, 45, 22, 8,   3,  0,
                                 2, 6, 0, 14, 33, 70, 84, 52, 18, 4,  0,  3,   1,  0,
                                 5, 2, 0, 7,  3,  0,  9,  15, 26, 50, 80, 217, 150};

int BandReading(int64_t freq_10hz) {
  const int64_t khz = (freq_10hz - 1'420'000) / 100;
  return khz >= 0 && khz < static_cast<int64_t>(std::size(kBandReadings)) ? kBandReadings[khz] : 0;
}

// The bottom of 20 m, 14.000 to 14.350 MHz: noise of a few units, CW signals in the first
// 100 kHz and phone stations above; two of full strength at 14.089 and 14.090 and a group at
// 14.196 to 14.203 rise into the row of the lower frequency labels (14.1 and 14.2).
int TwentyMetreReading(int64_t freq_10hz) {
  const int64_t khz = (freq_10hz - 1'400'000) / 100;
  if (khz == 89 || khz == 90) return 255;
  if (khz >= 196 && khz <= 203) return 250;
  if (khz % 37 == 11 || khz % 53 == 7) return 60 + static_cast<int>(khz % 5) * 20;
  return static_cast<int>(khz * 7 % 5);
}

struct ManualScan {
  ScanEntry entry;
  std::function<int(int64_t)> reading;  // the S-meter byte at a frequency, in 10 Hz units
  bool pause_enabled = true;
  int pause_threshold = 0;
  std::string loop_answer = "N";
  std::string wait_answer = "N";
  // Called on every step of the dial lock, with the step's count: where a test types its keys.
  std::function<void(StationFixture&, int)> on_step;
  std::function<void(const ScreenModel&)> on_present;
};

ScanEntry ManualEntry(const char* start, const char* stop) {
  const auto digits = [](const char* seven) {
    FrequencyDigits out;
    for (size_t i = 0; i < out.size(); ++i) out[i] = std::string(1, seven[i]);
    return out;
  };
  return {digits(start), digits(stop), {"0", "1", "0", "0"}, "0100", "2", "1", ""};
}

// A manual scan run by the engine on the main frame, the radio following each frequency with
// the meter reading found there.
ScanEnd RunManualScan(TestConsole& t, const ManualScan& how) {
  StationFixture s;
  s.link.OpenLink("1");
  DrawMainFrame(s.t.console);
  s.session.settings.meter_reset_limit = 30;
  int steps = 0;
  s.radio.SetResponder([&](const Frame& frame) {
    ScriptedRadio::State& state = s.radio.state();
    if (frame[4] == opcode::kSetMainFrequency) {
      const int64_t freq_10hz = TunedFrequency10Hz(frame);
      state.main_record = ScriptedRadio::MakeRecord({.freq_10hz = freq_10hz, .mode = 1});
      const auto reading = static_cast<uint8_t>(how.reading(freq_10hz));
      state.meter = {reading, reading, reading, 0, 0};
    }
    if (frame[4] == opcode::kDialLock && frame[3] == 1 && how.on_step) how.on_step(s, ++steps);
    return s.radio.DefaultReply(frame);
  });
  s.t.frontend.on_present = how.on_present;
  ScanState scan{s.session};
  scan.entry = how.entry;
  scan.loop_answer = how.loop_answer;
  scan.wait_answer = how.wait_answer;
  scan.pause_enabled = how.pause_enabled;
  scan.pause_threshold = how.pause_threshold;
  const ScanEnd end = StartManualScan(scan);
  t.console.screen() = s.t.console.screen();
  return end;
}

// 14.200.00 to 14.260.00 by 1 kHz with the S-pause at key 9; ESC once the S-pause has stopped on
// the strong signal at the 40th step.
void RunManualScanToSPause(TestConsole& t) {
  int steps = 0;
  ManualScan how;
  how.entry = ManualEntry("1420000", "1426000");
  how.reading = BandReading;
  how.pause_threshold = 91;
  how.on_step = [&steps](StationFixture& s, int step) {
    steps = step;
    if (step == 40) s.t.frontend.PushAt(s.t.clock.MonotonicSeconds() + 3, CharKey('\x1b'));
  };
  EXPECT_EQ(RunManualScan(t, how), ScanEnd::kBackToMenu);
  EXPECT_EQ(steps, 40);
}

// 14.000.00 to 14.350.00 by 1 kHz with the pause disabled, no loop and the wait at the end: the
// graph as the wait screen shows it, over 350 steps.
void RunManualScanToTheWaitAtTheEnd(TestConsole& t) {
  const std::string wait_line = "  ESC=EXIT  <CR>=TX-On/Off";
  std::optional<ScreenModel> waiting;
  ManualScan how;
  how.entry = ManualEntry("1400000", "1435000");
  how.reading = TwentyMetreReading;
  how.pause_enabled = false;
  how.pause_threshold = 259;
  how.wait_answer = "Y";
  how.on_step = [](StationFixture& s, int step) {
    if (step == 350) s.t.frontend.PushAt(s.t.clock.MonotonicSeconds() + 3, CharKey('\x1b'));
  };
  how.on_present = [&](const ScreenModel& screen) {
    if (!waiting && screen.RowText(25).compare(0, wait_line.size(), wait_line) == 0) {
      waiting = screen;
    }
  };
  RunManualScan(t, how);
  ASSERT_TRUE(waiting) << "no wait screen";
  t.console.screen() = *waiting;
}

// The memory view of channel 7 on the main frame, reached from the memory menu with V, 0, 7 and
// Enter, as it stands when ESC takes it back to the menu.
void ViewMemoryChannel(TestConsole& t) {
  StationFixture s;
  s.link.OpenLink("1");
  DrawMainFrame(s.t.console);
  s.session.settings.meter_reset_limit = 30;
  // 14.195.50 USB with the 500 Hz filter, the receive clarifier on at +2.50 kHz, the plus shift.
  s.radio.state().memories[7] = ScriptedRadio::MakeRecord(
      {.freq_10hz = 1'419'550, .clarifier_state = 6, .offset_10hz = 250, .mode = 1, .filter = 2});
  std::optional<ScreenModel> view;
  s.t.frontend.on_present = [&view](const ScreenModel& screen) {
    if (screen.RowText(16).compare(53, 10, "Viewing CH") == 0) view = screen;
  };
  double at_s = 0;
  for (const char key : std::string("v07\r\x1b\x1b")) s.t.frontend.PushAt(at_s += 1, CharKey(key));
  MemoryFunctions(s.session);
  ASSERT_TRUE(view);
  t.console.screen() = *view;
}

struct GoldenCase {
  const char* name;
  const char* file;  // tests/golden/FILE.txt
  std::function<void(TestConsole&)> show;
  // Also a picture, tests/golden/FILE.png, compared pixel by pixel: a file to look at, and the
  // one the window's screenshots are held against.
  bool picture = false;
};

void PrintTo(const GoldenCase& c, std::ostream* os) { *os << c.name; }

const GoldenCase kCases[] = {
    {"TitleScreen", "title_screen", [](TestConsole& t) { ShowTitleScreen(t.console); }},
    {"MainFrame", "main_frame", [](TestConsole& t) { DrawMainFrame(t.console); }, true},
    // As the start-up reaches it: on the title screen's colours, when the radio refuses.
    {"LinkErrorScreen", "link_error_screen",
     [](TestConsole& t) {
       ScriptedRadio radio(&t.clock);
       radio.state().flags = {0, 0, 0, 0x10, 0x01};
       RadioLink link(t.console, ComPorts{}, radio.Opener());
       ShowTitleScreen(t.console);
       link.OpenLink("1");
       ASSERT_FALSE(link.IdentifyRadio());
       EXPECT_THROW(link.ShowLinkError("the radio on COM1 did not identify itself as an FT-1000"),
                    ProgramEnd);
       EXPECT_FALSE(link.is_open());
     }},
    // A file scan's first entry, 120 steps in, the S-pause at key 9.
    {"ScanGraphFileScan", "scan_graph_file_scan",
     [](TestConsole& t) {
       DrawScanGraph(t, 120, 91);
       WriteEntryLines(t.console, "AB_1.SCF", 0, 0, "20m phone");
     }},
    // A full graph, the pause disabled: 599 bars and the frequency at the right edge.
    {"ScanGraphFull", "scan_graph_full", [](TestConsole& t) { DrawScanGraph(t, 600, 259); }},
    // The engine's own drawing of a manual scan, stopped in the S-pause on a strong signal.
    {"ScanEngineSPause", "scan_engine_s_pause", RunManualScanToSPause},
    // The bottom of 20 m, the pause disabled, as the wait at the end of the range shows it.
    {"ScanEngineRangeEnd", "scan_engine_range_end", RunManualScanToTheWaitAtTheEnd},
    {"MemoryView", "memory_view", ViewMemoryChannel},
};

// The golden picture against the screen, pixel by pixel, with the first difference and their
// count when they differ.
void ExpectPicture(const ScreenModel& screen, const std::filesystem::path& path) {
  const PictureRead read = ReadPalettePng(path.string());
  ASSERT_TRUE(read.picture) << read.error << "; scripts/rebaseline-golden.sh makes it";
  const PalettePicture& golden = *read.picture;
  ASSERT_EQ(golden.width, ScreenModel::kWidth);
  ASSERT_EQ(golden.height, ScreenModel::kHeight);
  int differing = 0;
  std::string first;
  for (int y = 0; y < ScreenModel::kHeight; ++y) {
    for (int x = 0; x < ScreenModel::kWidth; ++x) {
      if (golden.ColourAt(x, y) == kEgaPalette[screen.PixelAt(x, y)]) continue;
      if (differing++ == 0) first = std::to_string(x) + "," + std::to_string(y);
    }
  }
  EXPECT_EQ(differing, 0) << "pixels differ from " << path << ", the first at " << first
                          << "; if the change is meant, scripts/rebaseline-golden.sh rewrites it";
}

// The text against its golden file; when it differs, the rows that differ and, under
// PELMO_BUILD_DIR/golden-actual, the text and the screen's picture as they are now.
void ExpectGoldenText(const std::filesystem::path& path, const std::string& actual,
                      const ScreenModel& screen) {
  const std::optional<std::string> expected = ReadText(path);
  ASSERT_TRUE(expected) << "no golden file " << path << "; scripts/rebaseline-golden.sh makes it";
  if (*expected == actual) return;
  std::string saved;
  if (const char* build_dir = std::getenv("PELMO_BUILD_DIR")) {
    const std::filesystem::path stem =
        std::filesystem::path(build_dir) / "golden-actual" / path.stem();
    WriteText(stem.string() + ".txt", actual);
    if (screen.SavePng(stem.string() + ".png")) saved = stem.string() + ".{txt,png}";
  }
  ADD_FAILURE() << "the screen differs from " << path << " (- file, + screen):\n"
                << LineDiff(*expected, actual)
                << (saved.empty() ? "" : "the screen as it is now: " + saved + "\n")
                << "if the change is meant, scripts/rebaseline-golden.sh rewrites the file";
}

class GoldenScreens : public testing::TestWithParam<GoldenCase> {
 protected:
  static std::filesystem::path GoldenPath(const std::string& suffix) {
    const char* source_dir = std::getenv("PELMO_SOURCE_DIR");
    if (source_dir == nullptr) return {};
    return std::filesystem::path(source_dir) / "tests" / "golden" /
           (std::string(GetParam().file) + suffix);
  }
  void SetUp() override {
    ASSERT_NE(std::getenv("PELMO_SOURCE_DIR"), nullptr)
        << "PELMO_SOURCE_DIR names the source tree (set by CTest)";
    GetParam().show(t_);
  }
  const ScreenModel& screen() const { return t_.console.screen(); }

 private:
  TestConsole t_;
};

TEST_P(GoldenScreens, MatchTheirFiles) {
  ASSERT_FALSE(HasFatalFailure());
  const std::filesystem::path path = GoldenPath(".txt");
  const std::string actual = ScreenText(screen());
  const std::filesystem::path picture_path = GoldenPath(".png");
  if (Rebaselining()) {
    WriteText(path, actual);
    std::printf("wrote %s\n", path.string().c_str());
    if (GetParam().picture) {
      ASSERT_TRUE(screen().SavePng(picture_path.string()));
      std::printf("wrote %s\n", picture_path.string().c_str());
    }
    return;
  }
  if (GetParam().picture) ExpectPicture(screen(), picture_path);
  ExpectGoldenText(path, actual, screen());
}

TEST_P(GoldenScreens, ShowInTheTerminalAsTheirFilesSay) {
  ASSERT_FALSE(HasFatalFailure());
  const std::filesystem::path path = GoldenPath("_terminal.txt");
  const std::string actual = TerminalText(screen());
  if (Rebaselining()) {
    WriteText(path, actual);
    std::printf("wrote %s\n", path.string().c_str());
    return;
  }
  ExpectGoldenText(path, actual, screen());
}

INSTANTIATE_TEST_SUITE_P(Screens, GoldenScreens, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<GoldenCase>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
}  // namespace pelmo
