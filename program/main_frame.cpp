/*
 * Paints the unchanging labels and boxes from constant tables and keeps no state of its own, so
 * the main loop can repeat it whole for a redraw or a retry.
 */
#include "program/main_frame.h"

#include <array>
#include <string_view>

#include "common/shadowed_box.h"
#include "device/ega_colours.h"

namespace pelmo {

namespace {

struct Label {
  int row;
  int col;
  std::string_view text;
};

// "SND = " fills columns 49 to 54, so the sound letter that AfterPoll writes at column 55 follows
// it directly; moving one means moving the other.
constexpr std::array<Label, 3> kTopLabels = {{
    {1, 59, "Time: "},
    {1, 4, "FT-1000/&D  PELMO-C.A.T. Control v1.0b"},
    {1, 49, "SND = "},
}};

constexpr std::array<BoxPlace, 3> kBoxes = {{
    {5, 19, 375, 58},    // main VFO
    {5, 104, 375, 58},   // sub VFO
    {410, 19, 220, 58},  // meter
}};

// The three meter labels are padded to 11 characters, so each ends at column 64 and their readings
// can line up from column 65.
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
  for (const BoxPlace& box : kBoxes) DrawShadowedBox(console, box);
  for (const Label& label : kFieldLabels) console.WriteAt(label.row, label.col, label.text);
  // Text written later without setting a colour, such as the sound letter, takes this white
  // instead of the labels' yellow.
  console.SetColor(ega::kWhite, ega::kBlue);
}

}  // namespace pelmo
