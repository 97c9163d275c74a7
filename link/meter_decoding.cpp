/*
 * Turns a raw meter reading into the box's text, a dB figure and the decision to tick. Both
 * lookups walk one table and take the first row that holds the value, so a reading has a dB figure
 * exactly when it has a text. Nothing is kept between calls.
 */
#include "link/meter_decoding.h"

#include <array>

namespace pelmo {

namespace {

struct ScaleRow {
  double low;
  double high;
  std::string_view transmit_text;
  std::string_view receive_text;
  int receive_db;  // the receive text as dB over S9 (an S unit is 6 dB)
};

// The rows cover each whole number from 0 to 255 once, so moving one bound means moving its
// neighbour's too. Texts are padded with blanks so that a short one wipes out a longer one written
// before it.
constexpr auto kScaleRows = std::to_array<ScaleRow>({
    {0, 1, "1        ", "0        ", -54},
    {2, 3, "2        ", ".5       ", -51},
    {4, 5, "4        ", "1        ", -48},
    {6, 8, "6        ", "1.5      ", -45},
    {9, 11, "8        ", "2        ", -42},
    {12, 18, "8        ", "2.5      ", -39},
    {19, 23, "10       ", "3        ", -36},
    {24, 30, "12       ", "3.5      ", -33},
    {31, 36, "14       ", "4        ", -30},
    {37, 43, "18       ", "4.5      ", -27},
    // One column wider than the others; its last blank lands beyond the field.
    {44, 50, "22        ", "5        ", -24},
    {51, 56, "27       ", "5.5      ", -21},
    {57, 66, "30       ", "6        ", -18},
    {67, 77, "40       ", "7        ", -12},
    {78, 90, "50       ", "8        ", -6},
    {91, 99, "65       ", "9        ", 0},
    {100, 111, "65       ", "9 + 5 db ", 5},
    {112, 118, "85       ", "9 +10 db ", 10},
    {119, 125, "100      ", "9 +15 db ", 15},
    {126, 134, "110      ", "9 +20 db ", 20},
    {135, 142, "125      ", "9 +25 db ", 25},
    {143, 153, "140      ", "9 +30 db ", 30},
    {154, 163, "160      ", "9 +35 db ", 35},
    {164, 174, "175      ", "9 +40 db ", 40},
    {175, 184, "195      ", "9 +45 db ", 45},
    {185, 196, "210      ", "9 +50 db ", 50},
    {197, 211, "230      ", "9 +55 db ", 55},
    {212, 222, "250      ", "9 +60 db ", 60},
    {223, 235, "270      ", "9 +65 db ", 65},
    {236, 254, "290      ", "9 +70 db ", 70},
    {255, 255, "over 300 ", "> 9+75 db", 75},
});

constexpr double kMeterTop = 255;

}  // namespace

std::optional<std::string_view> MeterScaleText(double value, bool transmitting) {
  for (const ScaleRow& row : kScaleRows) {
    if (row.low <= value && value <= row.high) {
      return transmitting ? row.transmit_text : row.receive_text;
    }
  }
  // 18.5, for example, is past the row ending at 18 and short of the one starting at 19; values
  // below 0 or above 255 end here too.
  return std::nullopt;
}

std::optional<int> MeterStrengthDb(double value) {
  for (const ScaleRow& row : kScaleRows) {
    if (row.low <= value && value <= row.high) return row.receive_db;
  }
  return std::nullopt;
}

bool MeterTicks(double value, bool transmitting, SoundMode sound_mode) {
  // The comparison is exact: an average of 254.9 stays silent.
  return value == kMeterTop && !transmitting && sound_mode != SoundMode::kOff;
}

}  // namespace pelmo
