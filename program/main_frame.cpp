#include "program/main_frame.h"

#include <array>
#include <string_view>

#include "device/ega_colours.h"

namespace pelmo {

namespace {

struct Label {
  int row;
  int col;
  std::string_view text;
};

struct PenPath {
  int x;
  int y;
  int colour;
  std::string_view path;
};

constexpr std::array<Label, 3> kTopLabels = {{
    {1, 59, "Time: "},
    {1, 4, "FT-1000/&D  PELMO-C.A.T. Control v1.0b"},
    {1, 49, "SND = "},
}};

// Each box is a rectangle in red with a two-pixel dark grey shadow along its lower and right
// edges.
constexpr std::array<PenPath, 6> kBoxes = {{
    {5, 19, ega::kRed, "d58 r375 u58 l375"},           // main VFO
    {6, 78, ega::kDarkGrey, "r375 u58 r1 d59 l375"},   // its shadow
    {5, 104, ega::kRed, "d58 r375 u58 l375"},          // sub VFO
    {6, 163, ega::kDarkGrey, "r375 u58 r1 d59 l375"},  // its shadow
    {410, 19, ega::kRed, "d58 r220 u58 l220"},         // meter
    {411, 78, ega::kDarkGrey, "r220 u58 r 1 d59 l220"},
}};

constexpr std::array<Label, 10> kFieldLabels = {{
    {3, 3, "Main Freq = "},
    {3, 26, "Mode ="},
    {5, 14, "Clar OS ="},
    {9, 3, " Sub Freq = "},
    {9, 26, "Mode ="},
    {11, 14, "Clar OS ="},
    {3, 54, "S-Meter = S"},
    {4, 54, "    Avg = S"},
    {5, 54, "   Peak = S"},
    {7, 3, "Mem Ch ="},
}};

}  // namespace

void DrawMainFrame(Console& console) {
  // Switching into graphics mode every time also brings the screen back after a command shell.
  console.SetGraphicsMode();
  console.SetColor(ega::kYellow, ega::kBlue);
  console.ClearScreen();
  for (const Label& label : kTopLabels) console.WriteAt(label.row, label.col, label.text);
  for (const PenPath& box : kBoxes) {
    console.SetPoint(box.x, box.y, box.colour);
    console.Draw(box.path);
  }
  for (const Label& label : kFieldLabels) console.WriteAt(label.row, label.col, label.text);
  console.SetColor(ega::kWhite, ega::kBlue);
}

}  // namespace pelmo
