#include "operator/transmit_toggle.h"

#include "link/command_set.h"

namespace pelmo {

namespace {

// Lets the radio change over before the labels claim the new direction.
constexpr long kSettlingPasses = 2000;

void WriteTransmitLabels(Console& console) {
  console.SetColor(12, 1);
  console.WriteAt(3, 54, "Pwr Out = W");
  console.WriteAt(4, 54, "    Avg = W");
  console.Locate(5, 54);
  console.PutText("   Peak = W", true);
  console.Locate(4, 71);
  console.PutText("        ", true);
  console.SetColor(15, 1);
}

void WriteReceiveLabels(Console& console) {
  console.SetColor(14, 1);
  console.WriteAt(3, 54, "S-Meter = S");
  console.WriteAt(4, 54, "    Avg = S");
  console.Locate(5, 54);
  console.PutText("   Peak = S", true);
  console.SetColor(15, 1);
}

}  // namespace

void TransmitToggle(Station& station, int& tx_state, int sound_mode) {
  Console& console = station.console;
  if (tx_state != 1) {
    station.link.Send(Transmit(true));
    if (sound_mode > 0) {
      console.Tone(1500, 1);
      console.Tone(1000, 1);
      console.Tone(500, 1);
    }
    console.Pause(kSettlingPasses);
    WriteTransmitLabels(console);
    tx_state = 1;
    return;
  }
  // The rising signal sounds while the radio is still on the air.
  if (sound_mode > 0) {
    console.Tone(500, 1);
    console.Tone(1000, 1);
    console.Tone(1500, 1);
  }
  station.link.Send(Transmit(false));
  console.Pause(kSettlingPasses);
  tx_state = 0;
  WriteReceiveLabels(console);
}

}  // namespace pelmo
