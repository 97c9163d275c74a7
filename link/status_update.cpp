#include "link/status_update.h"

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "device/ega_colours.h"
#include "device/number_text.h"
#include "link/command_set.h"
#include "link/status_decoding.h"

namespace pelmo {

namespace {

// Where one VFO's record goes in the status area.
struct VfoFields {
  int freq_row;
  int strip_row;
  StripForm form;
};

constexpr VfoFields kMainFields{3, 5, StripForm::kMain};
constexpr VfoFields kSubFields{9, 11, StripForm::kSub};
constexpr int kFreqCol = 15;
constexpr int kModeCol = 33;
constexpr int kFilterCol = 38;
constexpr int kStripCol = 3;
constexpr int kOffsetCol = 25;
constexpr int kLockCol = 40;

constexpr int kFlagRow = 7;
constexpr int kChannelCol = 12;
constexpr int kDualCol = 18;
constexpr int kVfoCol = 40;
constexpr int kGenCol = 45;
constexpr int kBannerCol = 55;

// Values in white, the transmit banner in light red, the lock and general-coverage marks in cyan.
constexpr int kValueFg = ega::kWhite;
constexpr int kBackground = ega::kBlue;
constexpr int kWarningFg = ega::kLightRed;
constexpr int kMarkFg = ega::kCyan;

// Every other pass asks the flags, every third the memory channel.
constexpr int kFlagPollEvery = 2;
constexpr int kChannelPollEvery = 3;

constexpr std::string_view kBanner = " TX-< ON THE AIR >-TX  ";
// One column wider than the banner; the extra blank falls on a free cell of the row.
constexpr std::string_view kBannerBlank = "                        ";

// Writes strip, offset, frequency, mode and filter of one record; returns the decoding.
DecodedRecord WriteRecord(Console& console, std::span<const uint8_t> record,
                          const VfoFields& fields) {
  const DecodedRecord decoded = DecodeRecord(record, fields.form);
  console.WriteAt(fields.strip_row, kStripCol, decoded.strip_text);
  console.WriteAt(fields.strip_row, kOffsetCol, OffsetText(decoded.offset_10hz));
  console.WriteAt(fields.freq_row, kFreqCol, FrequencyFieldText(decoded.shown_freq_10hz()));
  return decoded;
}

void WriteFilter(Console& console, const DecodedRecord& decoded, const VfoFields& fields) {
  if (decoded.filter_text) console.WriteAt(fields.freq_row, kFilterCol, *decoded.filter_text);
}

// The radio link notes from the same reply whether the radio transmits.
void ReadFlagsAndWrite(Station& station) {
  Console& console = station.console;
  // Flag bytes 1 to 3; bytes 4 and 5 are not used here.
  const std::vector<uint8_t> reply = station.link.Exchange(ReadFlags());
  const DecodedFlags flags = DecodeFlags(reply[0], reply[1], reply[2]);

  console.WriteAt(kFlagRow, kDualCol, flags.dual_text);
  if (flags.transmitting) {
    console.SetColor(kWarningFg, kBackground);
    console.WriteAt(kFlagRow, kBannerCol, kBanner);
    console.SetColor(kValueFg, kBackground);
  } else {
    console.WriteAt(kFlagRow, kBannerCol, kBannerBlank);
  }
  if (flags.vfo_text) console.WriteAt(kFlagRow, kVfoCol, *flags.vfo_text);
  if (flags.general_coverage) {
    console.SetColor(kMarkFg, kBackground);
    console.WriteAt(kFlagRow, kGenCol, "GEN");
    console.SetColor(kValueFg, kBackground);
  } else {
    console.WriteAt(kFlagRow, kGenCol, "   ");
  }
  console.SetColor(kMarkFg, kBackground);
  console.WriteAt(kMainFields.strip_row, kLockCol, flags.main_lock ? "LOCK" : "    ");
  console.WriteAt(kSubFields.strip_row, kLockCol, flags.sub_lock ? "LOCK" : "    ");
}

}  // namespace

void StatusUpdate(Station& station, PollState& poll) {
  Console& console = station.console;
  RadioLink& link = station.link;
  ++poll.flag_poll_count;

  // Main VFO.
  const std::vector<uint8_t> main_record = link.Exchange(StatusRequest(kStatusMainVfo));
  const DecodedRecord main = WriteRecord(console, main_record, kMainFields);
  poll.freq_text = FrequencyMhzText(main.shown_freq_10hz());
  // An unknown mode byte keeps the mode of an earlier pass, and that is what is written.
  if (main.mode_text) poll.mode_text = std::string(*main.mode_text);
  console.WriteAt(kMainFields.freq_row, kModeCol, poll.mode_text);
  WriteFilter(console, main, kMainFields);

  // Sub VFO: the reply repeats the main record first, then the sub record.
  const std::vector<uint8_t> both = link.Exchange(StatusRequest(kStatusBothVfos));
  const DecodedRecord sub =
      WriteRecord(console, std::span(both).subspan(kRecordBytes, kRecordBytes), kSubFields);
  if (sub.mode_text) console.WriteAt(kSubFields.freq_row, kModeCol, *sub.mode_text);
  WriteFilter(console, sub, kSubFields);

  if (++poll.channel_poll_count >= kChannelPollEvery) {
    poll.channel_poll_count = 0;
    const int channel = link.Exchange(StatusRequest(kStatusMemoryChannel))[0];
    console.WriteAt(kFlagRow, kChannelCol, NumberText(channel + 1));
  }

  if (poll.flag_poll_count >= kFlagPollEvery) {
    poll.flag_poll_count = 0;
    ReadFlagsAndWrite(station);
  }
  console.SetColor(kValueFg, kBackground);
}

}  // namespace pelmo
