// What the terminal front-end costs: bytes written for a frame with no change (target 0), for
// one changed cell and for a whole main screen with a full S-graph, and the time to render a
// whole graphics frame from scratch (target under 1 ms), as the mean over many frames.
//
//   terminal_frontend_bench [frames]

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "device/screen_model.h"
#include "device/terminal/ansi_renderer.h"

namespace {

using pelmo::DrawVariable;
using pelmo::ScreenModel;

void Text(ScreenModel& screen, int row, int col, int fg, const char* text) {
  screen.SetColor(fg, 1);
  screen.Locate(row, col);
  screen.PutText(text, false);
}

// The main screen as the program draws it: labels, three shadowed boxes, the values, and the
// S-graph run across the whole lower area with its grid lines and legend.
void DrawMainScreen(ScreenModel& screen) {
  screen.SetGraphicsMode();
  screen.SetColor(14, 1);
  screen.ClearScreen();
  Text(screen, 1, 59, 14, "Time: ");
  Text(screen, 1, 4, 14, "FT-1000/&D  PELMO-C.A.T. Control v1.0b");
  Text(screen, 1, 49, 14, "SND = ");
  const struct {
    int x, y, colour;
    const char* path;
  } boxes[] = {
      {5, 19, 4, "d58 r375 u58 l375"},   {6, 78, 8, "r375 u58 r1 d59 l375"},
      {5, 104, 4, "d58 r375 u58 l375"},  {6, 163, 8, "r375 u58 r1 d59 l375"},
      {410, 19, 4, "d58 r220 u58 l220"}, {411, 78, 8, "r220 u58 r 1 d59 l220"},
  };
  for (const auto& box : boxes) {
    screen.SetPoint(box.x, box.y, box.colour);
    screen.Draw(box.path);
  }
  Text(screen, 3, 3, 14, "Main Freq = ");
  Text(screen, 3, 26, 14, "Mode =");
  Text(screen, 5, 14, 14, "Clar OS =");
  Text(screen, 9, 3, 14, " Sub Freq = ");
  Text(screen, 9, 26, 14, "Mode =");
  Text(screen, 11, 14, 14, "Clar OS =");
  Text(screen, 3, 54, 14, "S-Meter = S");
  Text(screen, 4, 54, 14, "    Avg = S");
  Text(screen, 5, 54, 14, "   Peak = S");
  Text(screen, 7, 3, 14, "Mem Ch =");
  Text(screen, 1, 55, 15, "B");
  Text(screen, 1, 65, 15, "12:00:00");
  Text(screen, 3, 15, 15, "14.250.00");
  Text(screen, 3, 33, 15, "USB  2.4 Khz ");
  Text(screen, 3, 66, 15, "9 +10 db ");
  Text(screen, 9, 15, 15, " 7.050.00");
  Text(screen, 10, 52, 15, "      S - GRAPH       ");
  Text(screen, 25, 1, 15, "                              Press ESC to See Menu");
  unsigned seed = 12345;
  for (int x = 0; x < 605; ++x) {
    seed = seed * 1103515245 + 12345;
    const double reading = (seed >> 16) % 256;
    const DrawVariable vars[] = {{"bar", reading * 0.59}, {"cap", reading * 0.01}};
    screen.SetColor(15, 1);
    screen.SetPoint(x, 332);
    screen.Draw("C2 U=bar; C4 U=cap;", vars);
    screen.SetPoint(0, 305);
    screen.Draw("c3 r605");
    screen.SetPoint(0, 280);
    screen.Draw("c4 r605");
    screen.SetPoint(0, 250);
    screen.Draw("c9 r605");
  }
  const struct {
    int row;
    const char* text;
  } legend[] = {{15, "S"}, {17, "+"}, {18, "3"}, {19, "0"}, {21, "9"}, {23, "5"}};
  for (const auto& l : legend) Text(screen, l.row, 79, 15, l.text);
}

}  // namespace

int main(int argc, char** argv) {
  const int frames = argc > 1 ? std::atoi(argv[1]) : 2000;
  ScreenModel screen;
  DrawMainScreen(screen);
  pelmo::TerminalRenderer renderer;

  const size_t full_bytes = renderer.Render(screen).size();
  const size_t unchanged_bytes = renderer.Render(screen).size();
  Text(screen, 1, 72, 15, "1");  // the last digit of the time of day
  const size_t one_cell_bytes = renderer.Render(screen).size();

  size_t total_bytes = 0;
  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < frames; ++i) {
    renderer.Invalidate();
    total_bytes += renderer.Render(screen).size();
  }
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();

  std::printf("terminal bytes, unchanged frame:      %zu (target 0)\n", unchanged_bytes);
  std::printf("terminal bytes, one changed cell:     %zu\n", one_cell_bytes);
  std::printf("terminal bytes, full main screen:     %zu\n", full_bytes);
  std::printf("render time, full graphics frame:     %.3f ms mean over %d frames (target < 1 ms)\n",
              seconds * 1000.0 / frames, frames);
  std::printf("(%zu bytes a frame while timing)\n", total_bytes / static_cast<size_t>(frames));
  std::printf("command: %s %d\n", argv[0], frames);
  return 0;
}
