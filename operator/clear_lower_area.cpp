#include "operator/clear_lower_area.h"

#include <string>

namespace pelmo {

namespace {
constexpr int kFirstLowerRow = 13;
constexpr int kLastRow = 25;
}  // namespace

void ClearLowerArea(Console& console, int& graph_column) {
  const std::string blank_row(80, ' ');
  for (int row = kFirstLowerRow; row <= kLastRow; ++row) console.WriteAt(row, 1, blank_row);
  // The clicks sound whatever the sound option says.
  console.Tone(800, 1);
  console.Tone(900, 1);
  graph_column = 0;
}

}  // namespace pelmo
