#include "link/meter_read.h"

#include <cstdint>
#include <vector>

#include "device/ega_colours.h"
#include "link/command_set.h"
#include "link/meter_decoding.h"
#include "link/meter_labels.h"

namespace pelmo {

namespace {

constexpr int kTimeRow = 1;
constexpr int kTimeCol = 65;
constexpr int kMeterCol = 66;
constexpr int kCurrentRow = 3;
constexpr int kAverageRow = 4;
constexpr int kPeakRow = 5;

constexpr int kTickHz = 1000;
constexpr double kTickTicks = 1;

// A value with no row of the scale leaves the text of an earlier pass.
void WriteScale(Station& station, int row, double value, bool transmitting, SoundMode sound_mode) {
  const auto text = MeterScaleText(value, transmitting);
  if (!text) return;
  station.console.WriteAt(row, kMeterCol, *text);
  if (MeterTicks(value, transmitting, sound_mode)) station.console.Tone(kTickHz, kTickTicks);
}

}  // namespace

void MeterRead(Station& station, PollState& poll, SoundMode sound_mode, double meter_reset_limit) {
  MeterState& meter = poll.meter;
  const bool transmitting = station.link.transmitting();
  station.console.WriteAt(kTimeRow, kTimeCol, station.console.TimeText());

  // Byte 1 is the current reading, byte 2 goes into the average, byte 3 drives the peak; bytes 4
  // and 5 are not used.
  const std::vector<uint8_t> reply = station.link.Exchange(ReadMeter());
  const uint8_t current = reply[0];
  const uint8_t averaged = reply[1];
  const uint8_t reading = reply[2];

  WriteScale(station, kCurrentRow, current, transmitting, sound_mode);

  meter.meter_count += 1;
  meter.meter_sum += averaged;
  meter.meter_average = meter.meter_sum / meter.meter_count;
  WriteScale(station, kAverageRow, meter.meter_average, transmitting, sound_mode);

  meter.meter_reading = reading;
  if (meter.meter_reading > meter.meter_peak) meter.meter_peak = meter.meter_reading;
  // Thinning keeps the average's value but cuts its weight to a tenth, so it follows new
  // signals faster; the peak starts again from the current sample.
  if (meter.meter_count >= meter_reset_limit) {
    meter.meter_count /= 10;
    meter.meter_sum /= 10;
    meter.meter_peak = meter.meter_reading;
  }
  WriteScale(station, kPeakRow, meter.meter_peak, transmitting, sound_mode);

  // The labels follow the radio whoever keyed it (a sharing program, the microphone, a way out
  // that unkeyed it): where the box shows the other direction's labels, they are written anew.
  if (ShowsMeterLabels(station.console, !transmitting)) {
    WriteMeterLabels(station.console, transmitting, LabelEnding::kInPlace);
  }
  station.console.SetColor(ega::kWhite, ega::kBlue);
}

}  // namespace pelmo
