/*
 * Turns a meter reading into the text for its box and decides whether it ticks the speaker. One
 * table serves both directions: the reading picks the row, the transmit flag picks the column.
 * Nothing is kept between calls.
 */
#include "link/meter_decoding.h"

#include <array>

namespace pelmo {

namespace {

// Both bounds belong to the row. Trailing blanks in the texts wipe out what a longer one left at
// the same place.
struct ScaleRow {
  double low;
  double high;
  std::string_view transmit_text;
  std::string_view receive_text;
};

// Rows rise without overlap, so at most one matches: 100 gives "65" transmitting and "9 + 5 db"
// receiving. "8" stands twice because the receive text changes at 12.
constexpr auto kScaleRows = std::to_array<ScaleRow>({
    {0, 1, "1        ", "0        "},
    {2, 3, "2        ", ".5       "},
    {4, 5, "4        ", "1        "},
    {6, 8, "6        ", "1.5      "},
    {9, 11, "8        ", "2        "},
    {12, 18, "8        ", "2.5      "},
    {19, 23, "10       ", "3        "},
    {24, 30, "12       ", "3.5      "},
    {31, 36, "14       ", "4        "},
    {37, 43, "18       ", "4.5      "},
    // One column wider than the others; its last blank lands beyond the field.
    {44, 50, "22        ", "5        "},
    {51, 56, "27       ", "5.5      "},
    {57, 66, "30       ", "6        "},
    {67, 77, "40       ", "7        "},
    {78, 90, "50       ", "8        "},
    {91, 99, "65       ", "9        "},
    {100, 111, "65       ", "9 + 5 db "},
    {112, 118, "85       ", "9 +10 db "},
    {119, 125, "100      ", "9 +15 db "},
    {126, 134, "110      ", "9 +20 db "},
    {135, 142, "125      ", "9 +25 db "},
    {143, 153, "140      ", "9 +30 db "},
    {154, 163, "160      ", "9 +35 db "},
    {164, 174, "175      ", "9 +40 db "},
    {175, 184, "195      ", "9 +45 db "},
    {185, 196, "210      ", "9 +50 db "},
    {197, 211, "230      ", "9 +55 db "},
    {212, 222, "250      ", "9 +60 db "},
    {223, 235, "270      ", "9 +65 db "},
    {236, 254, "290      ", "9 +70 db "},
    {255, 255, "over 300 ", "> 9+75 db"},
});

constexpr double kMeterTop = 255;

}  // namespace

std::optional<std::string_view> MeterScaleText(double value, bool transmitting) {
  for (const ScaleRow& row : kScaleRows) {
    if (row.low <= value && value <= row.high) {
      return transmitting ? row.transmit_text : row.receive_text;
    }
  }
  // Values below 0 or above 255 end here too, as does 254.5.
  return std::nullopt;
}

bool MeterTicks(double value, bool transmitting, SoundMode sound_mode) {
  // Exact equality works because whole readings convert to double without rounding; an average of
  // 254.9 stays silent.
  return value == kMeterTop && !transmitting && sound_mode != SoundMode::kOff;
}

}  // namespace pelmo
