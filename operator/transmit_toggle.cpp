#include "operator/transmit_toggle.h"

#include "link/command_set.h"
#include "link/meter_labels.h"

namespace pelmo {

namespace {

// Lets the radio change over before the labels claim the new direction.
constexpr auto kSettlingPause = EmptyCount(2000);

}  // namespace

void TransmitToggle(Station& station, SoundMode sound_mode) {
  Console& console = station.console;
  const bool tones = sound_mode != SoundMode::kOff;
  if (!station.link.transmitting()) {
    // The link knows at once: a program that ends during the tones below still unkeys the radio.
    station.link.Send(Transmit(true));
    if (tones) {
      console.Tone(1500, 1);
      console.Tone(1000, 1);
      console.Tone(500, 1);
    }
    console.Pause(kSettlingPause);
    WriteMeterLabels(console, true, LabelEnding::kNewline);
    return;
  }
  // The rising signal sounds while the radio is still on the air.
  if (tones) {
    console.Tone(500, 1);
    console.Tone(1000, 1);
    console.Tone(1500, 1);
  }
  station.link.Send(Transmit(false));
  console.Pause(kSettlingPause);
  WriteMeterLabels(console, false, LabelEnding::kNewline);
}

void UnkeyBeforeTuning(Station& station, SoundMode sound_mode) {
  if (station.link.transmitting()) TransmitToggle(station, sound_mode);
}

}  // namespace pelmo
