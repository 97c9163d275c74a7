/*
 * Draws the meter box's labels for one direction and tells from the screen itself which set is
 * there. No flag is kept, so the check stays right after other code has redrawn the box.
 */
#include "link/meter_labels.h"

#include <array>
#include <string>
#include <string_view>

#include "device/ega_colours.h"

namespace pelmo {

namespace {

constexpr int kLabelCol = 54;
constexpr int kFirstLabelRow = 3;

// Both sets are 11 characters wide, so either one fully covers the other.
constexpr std::array<std::string_view, 3> kTransmitLabels = {"Pwr Out = W", "    Avg = W",
                                                             "   Peak = W"};
constexpr std::array<std::string_view, 3> kReceiveLabels = {"S-Meter = S", "    Avg = S",
                                                            "   Peak = S"};

void WriteLine(Console& console, int row, int col, std::string_view text, bool newline) {
  console.Locate(row, col);
  console.PutText(text, newline);
}

}  // namespace

bool ShowsMeterLabels(const Console& console, bool transmitting) {
  const std::string_view label = (transmitting ? kTransmitLabels : kReceiveLabels).front();
  const std::string row = console.screen().RowText(kFirstLabelRow);
  // Columns count from 1 and string positions from 0, so column 54 is position 53.
  return row.compare(kLabelCol - 1, label.size(), label) == 0;
}

void WriteMeterLabels(Console& console, bool transmitting, LabelEnding ending) {
  const bool newline = ending == LabelEnding::kNewline;
  console.SetColor(transmitting ? ega::kLightRed : ega::kYellow, ega::kBlue);
  const auto& labels = transmitting ? kTransmitLabels : kReceiveLabels;
  for (size_t i = 0; i < labels.size(); ++i) {
    const bool last = i + 1 == labels.size();
    // Each write places the cursor itself, so a newline matters only after the last label.
    WriteLine(console, kFirstLabelRow + static_cast<int>(i), kLabelCol, labels[i], last && newline);
  }
  if (transmitting) WriteLine(console, 4, 71, "        ", newline);
  console.SetColor(ega::kWhite, ega::kBlue);
}

}  // namespace pelmo
