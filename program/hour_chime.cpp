#include "program/hour_chime.h"

#include <string>

#include "common/voice_prompt.h"
#include "device/number_text.h"

namespace pelmo {

namespace {

// The value of two digits of "hh:mm:ss" starting at `pos`.
int TwoDigits(const std::string& time_text, size_t pos) {
  return (time_text[pos] - '0') * 10 + (time_text[pos + 1] - '0');
}

}  // namespace

void HourChime(Console& console) {
  const std::string time_text = console.TimeText();
  int hour = TwoDigits(time_text, 0);
  const int minute = TwoDigits(time_text, 3);
  const int second = TwoDigits(time_text, 6);
  // Midnight stays 0 and noon 12: the voice files hold the numbers 0 to 12.
  if (hour > 12) hour -= 12;
  if (minute != 0 || second != 0) return;
  console.Tone(500, 1);
  console.Tone(1200, 1);
  console.Locate(15, 1);
  console.Tone(800, 5);
  console.Tone(1500, 2);
  // The number text begins with a blank and ends with one: "vplay  1  /q".
  console.RunCommand("vplay " + NumberText(hour) + " /q");
  PlayPrompt(console, "oclock");
}

}  // namespace pelmo
