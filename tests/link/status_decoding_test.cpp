/*
 * Pins down how the radio's status bytes become the values and fixed-width texts shown to the
 * user. One group of tests builds 16-byte records and follows them through DecodeRecord into the
 * offset and frequency texts; the others feed single bytes to the strip, mode, filter and flag
 * decoders. The expected texts are compared exactly, blanks included, because column positions are
 * part of the result. Many rows sit on either side of a limit or hold values that look like a bit
 * pattern but are not decoded as one, so simplifying a decoder to bit tests would fail here.
 */
#include "link/status_decoding.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace pelmo {
namespace {

using Record = std::array<uint8_t, kRecordBytes>;

// A record with the given bytes 2 to 9; bytes 1 and 10 to 16 carry junk the decoding ignores.
Record MakeRecord(uint8_t f1, uint8_t f2, uint8_t f3, uint8_t clar, uint8_t off1, uint8_t off2,
                  uint8_t mode, uint8_t filter) {
  // The three frequency bytes run from high to low: 0x15, 0xA9, 0x38 is 1'419'576 in 10 Hz units.
  // The junk is nonzero on purpose: a decoder reading one byte too early or too late gets a
  // visibly wrong value instead of a harmless zero.
  return {0xEE,   f1,   f2,   f3,   clar, off1, off2, mode,
          filter, 0xAA, 0xBB, 0xCC, 0xDD, 0xEE, 0xFF, 0x11};
}

TEST(DecodeRecord, FrequencyClarifierAndOffset) {
  struct Case {
    const char* what;
    Record record;
    const char* strip;
    const char* offset;
    const char* field;
    const char* mhz;
  };
  // The two offset bytes form a 16-bit number that turns negative from 1000 upwards, not from
  // 32768. So 0x03E7 is +999 and 1'419'576 is shown as 1'420'575, while 0x03E8 is 1000 - 65536 =
  // -64536 and gives 1'355'040, or 13.550.40. The MHz text keeps a blank in front and drops
  // trailing zeros, as in " 7.05".
  const Case kCases[] = {
      {"plain", MakeRecord(0x15, 0xA9, 0x38, 0, 0, 0, 1, 0), " *   *  * ", " 0   ", "14.195.76",
       " 14.19576"},
      {"rx clarifier -1.00", MakeRecord(0x15, 0xA9, 0x38, 2, 0xFF, 0x9C, 1, 0), " *   *  Rx",
       "-1   ", "14.194.76", " 14.19476"},
      {"999 is positive", MakeRecord(0x15, 0xA9, 0x38, 3, 0x03, 0xE7, 1, 0), " *   Tx Rx",
       " 9.99   ", "14.205.75", " 14.20575"},
      {"1000 is negative", MakeRecord(0x15, 0xA9, 0x38, 1, 0x03, 0xE8, 1, 0), " *   Tx * ",
       "-645.36   ", "13.550.40", " 13.5504"},
      // The repeater shift alone does not move the shown frequency.
      {"plus shift, offset ignored", MakeRecord(0x15, 0xA9, 0x38, 4, 0, 50, 1, 0), "+RPT *  * ",
       " .5   ", "14.195.76", " 14.19576"},
      {"minus shift", MakeRecord(0x15, 0xA9, 0x38, 8, 0, 50, 1, 0), "-RPT *  * ", " .5   ",
       "14.195.76", " 14.19576"},
      {"unknown strip value", MakeRecord(0x15, 0xA9, 0x38, 12, 0, 50, 1, 0), " *   *  * ", " .5   ",
       "14.195.76", " 14.19576"},
      {"7,050.00 kHz", MakeRecord(0x0A, 0xC1, 0xE8, 0, 0, 0, 0, 0), " *   *  * ", " 0   ",
       " 7.050.00", " 7.05"},
      {"500.00 kHz", MakeRecord(0x00, 0xC3, 0x50, 0, 0, 0, 3, 0), " *   *  * ", " 0   ",
       "  .500.00", " .5"},
      {"29,999.99 kHz", MakeRecord(0x2D, 0xC6, 0xBF, 0, 0, 0, 1, 0), " *   *  * ", " 0   ",
       "29.999.99", " 29.99999"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    // The texts below use shown_freq_10hz(), which includes the offset only while the clarifier is
    // on; the rows with strip values 4, 8 and 12 carry an offset of 50 that must leave it
    // unchanged.
    const DecodedRecord d = DecodeRecord(c.record, StripForm::kMain);
    EXPECT_EQ(d.strip_text, c.strip);
    EXPECT_EQ(OffsetText(d.offset_10hz), c.offset);
    EXPECT_EQ(FrequencyFieldText(d.shown_freq_10hz()), c.field);
    EXPECT_EQ(FrequencyMhzText(d.shown_freq_10hz()), c.mhz);
  }
}

TEST(DecodeRecord, FrequencyAndOffsetInKilohertz) {
  const DecodedRecord d =
      DecodeRecord(MakeRecord(0x15, 0xA9, 0x38, 2, 0x03, 0xE8, 1, 0), StripForm::kSub);
  // The clarifier is on with a large offset, yet freq_10hz and freq_khz() stay at the frequency in
  // the record. Only the shown frequency moves.
  EXPECT_EQ(d.freq_10hz, 1'419'576);
  EXPECT_DOUBLE_EQ(d.freq_khz(), 14195.76);
  EXPECT_EQ(d.offset_10hz, 1000 - 65536);
  EXPECT_DOUBLE_EQ(d.offset_khz(), -645.36);
  EXPECT_TRUE(d.clarifier_on);
}

TEST(StripText, MainAndSubDifferOnlyInTheMinusShiftClarifierRows) {
  struct Case {
    uint8_t value;
    const char* main;
    const char* sub;
    bool clarifier_on;
  };
  // Values 1 to 11 combine Tx (1), Rx (2), plus shift (4) and minus shift (8): 7 is 4 + 2 + 1,
  // "+RPT Tx Rx". From 12 on this stops, so 255 gives the idle text and no clarifier although its
  // low bits are set. The main form shortens rows 9 and 10 to "T " and "R ", but not row 11.
  constexpr Case kCases[] = {
      {0, " *   *  * ", " *   *  * ", false},  {1, " *   Tx * ", " *   Tx * ", true},
      {2, " *   *  Rx", " *   *  Rx", true},   {3, " *   Tx Rx", " *   Tx Rx", true},
      {4, "+RPT *  * ", "+RPT *  * ", false},  {5, "+RPT Tx * ", "+RPT Tx * ", true},
      {6, "+RPT *  Rx", "+RPT *  Rx", true},   {7, "+RPT Tx Rx", "+RPT Tx Rx", true},
      {8, "-RPT *  * ", "-RPT *  * ", false},  {9, "-RPT T  * ", "-RPT Tx * ", true},
      {10, "-RPT *  R ", "-RPT *  Rx", true},  {11, "-RPT Tx Rx", "-RPT Tx Rx", true},
      {12, " *   *  * ", " *   *  * ", false}, {255, " *   *  * ", " *   *  * ", false},
  };
  for (const Case& c : kCases) {
    EXPECT_EQ(StripText(c.value, StripForm::kMain), c.main) << int{c.value};
    EXPECT_EQ(StripText(c.value, StripForm::kSub), c.sub) << int{c.value};
    EXPECT_EQ(ClarifierOn(c.value), c.clarifier_on) << int{c.value};
  }
}

TEST(ModeText, TableAndOutside) {
  // The index is the mode code, and each text is padded to five characters.
  constexpr std::string_view kTexts[] = {"LSB  ", "USB  ", "CW   ", "AM   ",
                                         "FM   ", "RTTY ", "PKT  "};
  for (uint8_t mode = 0; mode < 7; ++mode) EXPECT_EQ(ModeText(mode), kTexts[mode]);
  // 7 is the first code past the table; it gives no text at all, which callers can tell apart from
  // a blank one.
  EXPECT_EQ(ModeText(7), std::nullopt);
  EXPECT_EQ(ModeText(255), std::nullopt);
}

TEST(FilterText, CodeAndModeOfTheSameRecord) {
  struct Case {
    uint8_t filter;
    uint8_t mode;
    std::optional<std::string_view> text;
  };
  // Only codes 0, 4 and 100 depend on the mode. Code 0 is 6.0 in AM (3), nine blanks in FM (4) and
  // 2.4 elsewhere; 4 and 100 are 2.4 in AM and have no text in other modes. Adding 128 changes
  // nothing for codes 0 to 3, but 132 is not treated as 4: it gives eight blanks, even in AM.
  const Case kCases[] = {
      {0, 3, " 6.0 Khz"},   {128, 3, " 6.0 Khz"}, {0, 4, "         "},    {128, 4, "         "},
      {0, 1, " 2.4 Khz"},   {0, 2, " 2.4 Khz"},   {128, 5, " 2.4 Khz"},   {0, 6, " 2.4 Khz"},
      {0, 9, " 2.4 Khz"},   {1, 4, " 2.0 Khz"},   {129, 0, " 2.0 Khz"},   {2, 3, " 500 Hz "},
      {130, 1, " 500 Hz "}, {3, 2, " 250 Hz "},   {131, 4, " 250 Hz "},   {4, 3, " 2.4 Khz"},
      {100, 3, " 2.4 Khz"}, {4, 1, std::nullopt}, {100, 1, std::nullopt}, {4, 4, std::nullopt},
      {132, 3, "        "}, {132, 1, "        "}, {5, 1, "        "},     {255, 0, "        "},
  };
  for (const Case& c : kCases) {
    EXPECT_EQ(FilterText(c.filter, c.mode), c.text)
        << "filter " << int{c.filter} << " mode " << int{c.mode};
  }
}

TEST(FrequencyFieldText, NineCharactersWithThePointOverTheThird) {
  struct Case {
    int64_t freq_10hz;
    const char* text;
  };
  // The value is laid out in kHz, right-aligned with a thousands comma, and then a point replaces
  // the third character: "14,195.37" becomes "14.195.37". For -14'536 that character is the minus
  // sign, so "  -145.36" ends as "  .145.36" and the sign does not show. The wide row follows the
  // same rule: "%100,000.00" becomes "%1.0,000.00".
  constexpr Case kCases[] = {
      {1'419'537, "14.195.37"},
      {705'000, " 7.050.00"},
      {50'000, "  .500.00"},
      {100'000, " 1.000.00"},
      {99'999, "  .999.99"},
      {3'000'000, "30.000.00"},
      {50, "  .  0.50"},
      {0, "  .  0.00"},
      {-14'536, "  .145.36"},
      // Too wide for the field: written whole behind a "%".
      {10'000'000, "%1.0,000.00"},
  };
  for (const Case& c : kCases) {
    EXPECT_EQ(FrequencyFieldText(c.freq_10hz), c.text) << c.freq_10hz;
  }
}

TEST(DecodeFlags, FlagByteOneTextAndTransmit) {
  struct Case {
    uint8_t flag1;
    const char* text;
    bool transmitting;
  };
  // The text is tied to particular values rather than to separate bits: 140 (128 + 8 + 4) shows
  // TUNE, but 12 (8 + 4) shows nothing, and 127 and 255 stay blank with every low bit set.
  // Transmit is a limit instead: 126 is off and 127 is already on.
  constexpr Case kCases[] = {
      {138, "DUAL                 ", true},  {10, "DUAL                 ", false},
      {9, "      SPLIT          ", false},   {137, "      SPLIT          ", true},
      {11, "DUAL  SPLIT          ", false},  {139, "DUAL  SPLIT          ", true},
      {140, "             TUNE    ", true},  {141, "      SPLIT  TUNE    ", true},
      {142, "DUAL         TUNE    ", true},  {143, "DUAL  SPLIT  TUNE    ", true},
      {12, "                     ", false},  {44, "                     ", false},
      {40, "                   KB", false},  {41, "      SPLIT        KB", false},
      {42, "DUAL               KB", false},  {43, "DUAL  SPLIT        KB", false},
      {126, "                     ", false}, {127, "                     ", true},
      {0, "                     ", false},   {255, "                     ", true},
  };
  for (const Case& c : kCases) {
    // The other two flag bytes are zero, so the text and the transmit state can come only from the
    // first.
    const DecodedFlags f = DecodeFlags(c.flag1, 0, 0);
    EXPECT_EQ(f.dual_text, c.text) << int{c.flag1};
    EXPECT_EQ(f.transmitting, c.transmitting) << int{c.flag1};
  }
}

TEST(DecodeFlags, FlagByteTwoReadThreeWaysAndFlagByteThree) {
  struct Case {
    uint8_t flag2;
    uint8_t flag3;
    std::optional<std::string_view> vfo;
    bool gen;
    bool main_lock;
    bool sub_lock;
  };
  // Below bit 7 the highest of 64, 32 and 16 decides the VFO text, so 63 is "VFO" and 127 is
  // "MEM"; with none of them set there is no text. Values from 128 up mean general coverage. The
  // main lock needs a listed value: 154 (128 + 16 + 8 + 2) locks, while 143 and 255 do not, though
  // both have bit 3 set. The sub lock comes from flag byte three, off at 127 and on at 128.
  const Case kCases[] = {
      // Bit 3 is set, but 9 is not one of the lock values.
      {9, 0, std::nullopt, false, false, false},  {8, 0, std::nullopt, false, true, false},
      {15, 0, std::nullopt, false, false, false}, {16, 0, " MT", false, false, false},
      {24, 0, " MT", false, true, false},         {26, 0, " MT", false, true, false},
      {31, 0, " MT", false, false, false},        {32, 0, "VFO", false, false, false},
      {40, 0, "VFO", false, true, false},         {63, 0, "VFO", false, false, false},
      {64, 0, "MEM", false, false, false},        {72, 0, "MEM", false, true, false},
      {127, 127, "MEM", false, false, false},     {128, 128, std::nullopt, true, false, true},
      {136, 0, std::nullopt, true, true, false},  {143, 0, std::nullopt, true, false, false},
      {144, 0, " MT", true, false, false},        {152, 0, " MT", true, true, false},
      {154, 0, " MT", true, true, false},         {160, 0, "VFO", true, false, false},
      {168, 0, "VFO", true, true, false},         {192, 255, "MEM", true, false, true},
      {200, 0, "MEM", true, true, false},         {255, 0, "MEM", true, false, false},
  };
  for (const Case& c : kCases) {
    const DecodedFlags f = DecodeFlags(0, c.flag2, c.flag3);
    // The casts to int print the flags as numbers; a uint8_t would be streamed as a character.
    SCOPED_TRACE(testing::Message() << "flag 2 = " << int{c.flag2} << ", 3 = " << int{c.flag3});
    EXPECT_EQ(f.vfo_text, c.vfo);
    EXPECT_EQ(f.general_coverage, c.gen);
    EXPECT_EQ(f.main_lock, c.main_lock);
    EXPECT_EQ(f.sub_lock, c.sub_lock);
  }
}

}  // namespace
}  // namespace pelmo
