/*
 * Tests the ADIF text layer on strings in memory, in both directions. Log text goes out through
 * AdifOfLogText, or contact by contact through AdifRecordText behind AdifHeaderText; ReadAdif
 * takes the result back, and LogTextWithContacts turns it into log text again for a comparison to
 * the byte. What goes out is also judged by AdifRuleBreaks and RecordsAsRead, which count lengths
 * on their own, so an error shared by writer and reader still shows. Tables of cases cover foreign
 * files, faults with their line, and fields that get lost.
 */
#include "calldb/adif_file.h"

#include <gtest/gtest.h>

#include <map>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "calldb/adif_transfer.h"
#include "tests/calldb/adif_checker.h"
#include "tests/support/five_contacts.h"
#include "tests/support/xlog_export.h"

namespace pelmo {

// A contact as its six texts, escaped where they are not ASCII, in a failing test's message.
void PrintTo(const LoggedContact& c, std::ostream* out) {
  *out << testing::PrintToString(FieldsOfContact(c));
}

namespace {

using adif_check::AdifRuleBreaks;
using adif_check::LengthUnit;
using adif_check::RecordsAsRead;

// A named vector, since an empty pair of braces gives EXPECT_EQ no type to compare; on a mismatch
// the message lists the broken rules themselves.
const std::vector<std::string> kNoBreaks;

// The contacts of a log text.
std::vector<LoggedContact> ContactsOf(const std::string& log_text) {
  const AdifExport exported = AdifOfLogText(log_text);
  // The fault is an optional, and dereferencing it in the message is allowed because gtest
  // evaluates what follows << only when the check fails, which here means that a fault is there.
  // The tests below rely on the same.
  EXPECT_FALSE(exported.fault) << *exported.fault;
  const AdifRead read = ReadAdif(exported.text);
  EXPECT_FALSE(read.fault) << read.fault->reason;
  return read.contacts;
}

TEST(AdifFile, FiveLoggedContactsGoOutAsSoundAdifAndComeBackByteForByte) {
  const AdifExport exported = AdifOfLogText(kFiveContacts);
  ASSERT_FALSE(exported.fault) << *exported.fault;
  EXPECT_EQ(exported.contacts, 5u);
  EXPECT_EQ(AdifRuleBreaks(exported.text), kNoBreaks) << exported.text;
  const AdifRead read = ReadAdif(exported.text);
  ASSERT_FALSE(read.fault) << read.fault->reason;
  EXPECT_EQ(LogTextWithContacts("", read.contacts), kFiveContacts);
}

TEST(AdifFile, TheHeaderNamesTheVersionAndTheProgram) {
  EXPECT_EQ(AdifHeaderText(),
            "Contacts of pelmo's log CALSIGN.db\r\n"
            "<ADIF_VER:5>3.1.4\r\n"
            "<PROGRAMID:5>pelmo\r\n"
            "<EOH>\r\n");
}

TEST(AdifFile, AContactBecomesTheStandardFieldsAndPelmosOwnWhereTheyCannotCarryItsTexts) {
  struct Case {
    LoggedContact contact;
    std::string record;
  };
  // An APP_PELMO field appears where reading the standard field would give another text than the
  // contact's. In the hand-edited case k1a goes out as K1A, 14.250 would come back without its
  // last 0 and CW with padding to five places, so each gets its own field as well. Texts beyond
  // ASCII use a _HEX field with two digits a byte: the seven bytes of that case's note make length
  // 14, while COMMENT shows the odd byte as '?'.
  const Case cases[] = {
      {{"XY1Z", " 14.25", "USB  ", "12:00:05", "12-31-1995", "RST 599"},
       "<CALL:4>XY1Z <QSO_DATE:8>19951231 <TIME_ON:6>120005 <FREQ:5>14.25 <BAND:3>20m "
       "<MODE:3>SSB <SUBMODE:3>USB <COMMENT:7>RST 599 <EOR>\r\n"},
      // Below 1 MHz the status area writes no 0 before the point; ADIF's readers want one.
      {{"G4ABC", " .1357", "CW   ", "09:15:30", "06-15-1998", ""},
       "<CALL:5>G4ABC <QSO_DATE:8>19980615 <TIME_ON:6>091530 <FREQ:6>0.1357 <BAND:5>2190m "
       "<MODE:2>CW <EOR>\r\n"},
      // Band edges belong to their band; between bands there is no BAND.
      {{"K1A", " 29.7", "FM   ", "10:00:00", "01-02-1995", ""},
       "<CALL:3>K1A <QSO_DATE:8>19950102 <TIME_ON:6>100000 <FREQ:4>29.7 <BAND:3>10m "
       "<MODE:2>FM <EOR>\r\n"},
      {{"K1A", " 15.5", "AM   ", "10:00:00", "01-02-1995", ""},
       "<CALL:3>K1A <QSO_DATE:8>19950102 <TIME_ON:6>100000 <FREQ:4>15.5 <MODE:2>AM "
       "<EOR>\r\n"},
      // Logged before the radio's first report: no frequency and no mode yet.
      {{"K1A", "", "", "10:00:00", "01-02-1995", ""},
       "<CALL:3>K1A <QSO_DATE:8>19950102 <TIME_ON:6>100000 <EOR>\r\n"},
      // Hand-edited texts that the standard fields would not give back as they stand.
      {{"k1a", " 14.250", "CW", "10:00:00", "01-02-1995", "caf\x82 ok"},
       "<CALL:3>K1A <QSO_DATE:8>19950102 <TIME_ON:6>100000 <FREQ:6>14.250 <BAND:3>20m "
       "<MODE:2>CW <COMMENT:7>caf? ok <APP_PELMO_CALL:3>k1a <APP_PELMO_FREQ:7> 14.250 "
       "<APP_PELMO_MODE:2>CW <APP_PELMO_INFO_HEX:14>63616682206F6B <EOR>\r\n"},
      // Texts beyond ASCII go out in ASCII: the standard field shows them, pelmo's own field holds
      // their bytes in hexadecimal.
      {{"K1A", " 7.05", "LSB  ", "10:00:00", "01-02-1995",
        "M\xC3\xBCller \xE2\x82\xAC"
        "5"},
       "<CALL:3>K1A <QSO_DATE:8>19950102 <TIME_ON:6>100000 <FREQ:4>7.05 <BAND:3>40m <MODE:3>SSB "
       "<SUBMODE:3>LSB <COMMENT:9>Muller ?5 <APP_PELMO_INFO_HEX:24>4DC3BC6C6C657220E282AC35 "
       "<EOR>\r\n"},
      {{"\xC3\x85K1", "", "", "10:00:00", "01-02-1995", ""},
       "<CALL:3>AK1 <QSO_DATE:8>19950102 <TIME_ON:6>100000 <APP_PELMO_CALL_HEX:8>C3854B31 "
       "<EOR>\r\n"},
      // A band in place of a frequency, a mode with its submode, as read from other programs.
      {{"K1A", "20m", "MFSK FT4", "10:00:00", "01-02-1995", ""},
       "<CALL:3>K1A <QSO_DATE:8>19950102 <TIME_ON:6>100000 <BAND:3>20m <MODE:4>MFSK "
       "<SUBMODE:3>FT4 <EOR>\r\n"},
      {{"K1A", "70cm", "SSB FOO", "10:00:00", "01-02-1995", ""},
       "<CALL:3>K1A <QSO_DATE:8>19950102 <TIME_ON:6>100000 <BAND:4>70cm "
       "<APP_PELMO_MODE:7>SSB FOO <EOR>\r\n"},
      {{"K1A", "14.25 MHz", "SSTV7", "10:00:00", "01-02-1995", ""},
       "<CALL:3>K1A <QSO_DATE:8>19950102 <TIME_ON:6>100000 <APP_PELMO_FREQ:9>14.25 MHz "
       "<APP_PELMO_MODE:5>SSTV7 <EOR>\r\n"},
  };
  for (const Case& c : cases) {
    ASSERT_FALSE(AdifFaultOf(c.contact)) << c.record;
    const std::string record = AdifRecordText(c.contact);
    EXPECT_EQ(record, c.record);
    // A record on its own would break the checker's rules, which ask for header text, ADIF_VER and
    // PROGRAMID, so the header goes in front.
    const std::string file = AdifHeaderText() + record;
    EXPECT_EQ(AdifRuleBreaks(file), kNoBreaks) << record;
    const AdifRead read = ReadAdif(file);
    EXPECT_FALSE(read.fault) << read.fault->reason;
    // The six texts must come back exactly as they stood, so the hand-edited cases pass only if
    // the reader prefers pelmo's own fields to the standard ones.
    EXPECT_EQ(read.contacts, std::vector<LoggedContact>{c.contact}) << record;
  }
}

// A log with notes beyond ASCII (UTF-8, the PC's code page) exported: a reader that counts lengths
// in characters reads the same records as one that counts bytes, every one of them.
TEST(AdifFile, AnExportReadsTheSameWhetherLengthsCountBytesOrCharacters) {
  // The first added note has 13 characters in 16 bytes: written raw with length 16, it would send
  // a reader counting characters three characters past its end, over the '<' of the next tag. The
  // second note ends in a byte that is no UTF-8. The last contact is plain ASCII and stands behind
  // them, so that a reader thrown off by an earlier length would lose or spoil it.
  const std::string log =
      kFiveContacts +
      "\"DL1AB\",\" 14.074\",\"USB  \",\"09:30:00\",\"03-01-2024\",\"Gr\xC3\xBC\xC3\x9F"
      "e, J\xC3\xBCrgen\"\r\n"
      "\"\xC3\x85K1\",\" 7.05\",\"CW   \",\"09:31:00\",\"03-01-2024\",\"\xE2\x82\xAC \x82\"\r\n"
      "\"K2\",\" 7.05\",\"CW   \",\"09:32:00\",\"03-01-2024\",\"last\"\r\n";
  const AdifExport exported = AdifOfLogText(log);
  ASSERT_FALSE(exported.fault) << *exported.fault;
  EXPECT_EQ(AdifRuleBreaks(exported.text), kNoBreaks) << exported.text;
  const auto by_bytes = RecordsAsRead(exported.text, LengthUnit::kBytes);
  // 5 + 3 records. Without this count, two readings that both lost the same records would still
  // compare equal in the next check.
  EXPECT_EQ(by_bytes.size(), 8u);
  EXPECT_EQ(RecordsAsRead(exported.text, LengthUnit::kCharacters), by_bytes) << exported.text;
  const AdifRead read = ReadAdif(exported.text);
  ASSERT_FALSE(read.fault) << read.fault->reason;
  EXPECT_EQ(LogTextWithContacts("", read.contacts), log);
}

TEST(AdifFile, BandsFollowTheFrequency) {
  struct Case {
    double mhz;
    std::optional<std::string_view> band;
  };
  // Both edges belong to a band: 1.8 and 28.0 are lower edges, 7.3 and 14.35 upper ones, while
  // 1.799, 7.31 and 29.71 lie just outside and have no band. 30.0 falls between 10 m and 6 m.
  const Case cases[] = {
      {0.1, std::nullopt},   {0.1357, "2190m"},    {0.475, "630m"}, {0.502, "560m"},
      {1.799, std::nullopt}, {1.8, "160m"},        {3.75, "80m"},   {5.3305, "60m"},
      {7.3, "40m"},          {7.31, std::nullopt}, {10.12, "30m"},  {14.35, "20m"},
      {18.1, "17m"},         {21.2, "15m"},        {24.95, "12m"},  {28.0, "10m"},
      {29.71, std::nullopt}, {30.0, std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(BandOfFrequency(c.mhz), c.band) << c.mhz;
}

// Each file gives one contact, in the form the log uses. In the first case FREQ 14.074000 becomes
// ' 14.074' with a blank in front and no zeros at the end, FT8 is padded to five places, 0930 gets
// the seconds 00 and 20240301 turns into 03-01-2024. Where several fields speak of one text,
// pelmo's own win over the standard ones, and its hexadecimal ones over its plain ones.
TEST(AdifFile, RecordsOfOtherProgramsAreReadAsTheLogWouldHoldThem) {
  struct Case {
    const char* what;
    std::string adif;
    LoggedContact contact;
  };
  // A length may count bytes or characters, and the data decides. COMMENT:4 before caf\xC3\xA9
  // would end after four bytes in the middle of a character, so four characters, five bytes, are
  // taken. COMMENT:6 before M\xC3\xBCller is harder: six bytes end on a whole character, and only
  // the r left before the next tag shows that characters were meant. Data may hold tag signs, as
  // the eight characters of 'a, b <c>' do.
  const Case cases[] = {
      {"no header, names in any case and order, types, unknown fields",
       "<call:5:s>dl1ab<Time_On:4>0930<qso_date:8:d>20240301<freq:9>14.074000"
       "<mode:3>FT8<RST_SENT:3>-10<comment:5>hello<eor>",
       {"DL1AB", " 14.074", "FT8  ", "09:30:00", "03-01-2024", "hello"}},
      {"header with a multi-line field, then a record over lines; BAND without FREQ",
       "ADIF export\r\n<ADIF_VER:5>3.1.4 <USERDEF1:3:N>EPC\r\n<EOH>\r\n"
       "<CALL:4>W1AW\r\n<NOTES:12>line1\r\nline2\r\n<QSO_DATE:8>19991231\r\n"
       "<TIME_ON:6>235959 <BAND:3>40m <MODE:3>SSB <EOR>\r\n",
       {"W1AW", "40m", "SSB  ", "23:59:59", "12-31-1999", ""}},
      {"xlog's export: its header names its authors with their e-mail addresses in <>",
       std::string(kXlogExport),
       {"DL1AB", " 14.074", "FT8  ", "09:30:00", "03-01-2024", "first FT8"}},
      {"a BAND as another program writes it; FREQ wins over BAND",
       "<CALL:2>K1<QSO_DATE:8>20000101<TIME_ON:4>0000<BAND:4>70CM<EOR>",
       {"K1", "70cm", "", "00:00:00", "01-01-2000", ""}},
      {"FREQ wins over BAND",
       "<CALL:2>K1<QSO_DATE:8>20000101<TIME_ON:4>0000<BAND:3>20m<FREQ:4>7.05<EOR>",
       {"K1", " 7.05", "", "00:00:00", "01-01-2000", ""}},
      {"empty fields are none: FREQ, BAND, MODE",
       "<CALL:2>K1<QSO_DATE:8>20000101<TIME_ON:4>0000<FREQ:0><BAND:0><MODE:0><SUBMODE:0>"
       "<COMMENT:0><EOR>",
       {"K1", "", "", "00:00:00", "01-01-2000", ""}},
      {"a submode of another mode follows its mode",
       "<CALL:2>K1<QSO_DATE:8>20000101<TIME_ON:4>0000<MODE:4>MFSK<SUBMODE:3>ft4<EOR>",
       {"K1", "", "MFSK FT4", "00:00:00", "01-01-2000", ""}},
      {"a submode without its mode",
       "<CALL:2>K1<QSO_DATE:8>20000101<TIME_ON:4>0000<SUBMODE:4>JS8 <EOR>",
       {"K1", "", "JS8  ", "00:00:00", "01-01-2000", ""}},
      {"UTF-8 with lengths in bytes",
       "<CALL:2>K1<QSO_DATE:8>20000101<TIME_ON:4>0000<NAME:4>J\xC3\xB6r<COMMENT:5>caf\xC3\xA9"
       "<EOR>",
       {"K1", "", "", "00:00:00", "01-01-2000", "caf\xC3\xA9"}},
      {"UTF-8 with lengths in characters",
       "<CALL:2>K1<QSO_DATE:8>20000101<TIME_ON:4>0000<NAME:3>J\xC3\xB6r<COMMENT:4>caf\xC3\xA9"
       " <QTH:2>\xC3\xA9\xC3\xA9<EOR>",
       {"K1", "", "", "00:00:00", "01-01-2000", "caf\xC3\xA9"}},
      {"UTF-8 with lengths in characters, two characters beyond ASCII at the end",
       "<CALL:2>K1<QSO_DATE:8>20000101<TIME_ON:4>0000<COMMENT:4>ok\xE2\x82\xAC\xE2\x82\xAC"
       "<EOR>",
       {"K1", "", "", "00:00:00", "01-01-2000", "ok\xE2\x82\xAC\xE2\x82\xAC"}},
      {"UTF-8 with lengths in characters, the data ending in ASCII",
       "<CALL:2>K1<QSO_DATE:8>20000101<TIME_ON:4>0000<COMMENT:6>M\xC3\xBCller<EOR>",
       {"K1", "", "", "00:00:00", "01-01-2000", "M\xC3\xBCller"}},
      {"the PC's code page with lengths in bytes",
       "<CALL:2>K1<QSO_DATE:8>20000101<TIME_ON:4>0000<COMMENT:4>caf\x82<EOR>",
       {"K1", "", "", "00:00:00", "01-01-2000", "caf\x82"}},
      {"pelmo's own fields in hexadecimal win over the plain ones",
       "<CALL:2>K1<QSO_DATE:8>20000101<TIME_ON:4>0000<COMMENT:3>caf<APP_PELMO_INFO:1>x"
       "<app_pelmo_info_hex:8>636166c3<EOR>",
       {"K1", "", "", "00:00:00", "01-01-2000", "caf\xC3"}},
      {"the side band of SSB is the mode text",
       "<CALL:2>K1<QSO_DATE:8>20000101<TIME_ON:4>0000<MODE:3>ssb<SUBMODE:3>lsb<EOR>",
       {"K1", "", "LSB  ", "00:00:00", "01-01-2000", ""}},
      {"a long mode is kept whole; a comma in a note is held by its quotes",
       "<CALL:2>K1<QSO_DATE:8>20000101<TIME_ON:4>0000<MODE:12>DIGITALVOICE"
       "<COMMENT:8>a, b <c>"
       "<EOR>",
       {"K1", "", "DIGITALVOICE", "00:00:00", "01-01-2000", "a, b <c>"}},
      {"frequencies of whole MHz and below 1 MHz",
       "<CALL:2>K1<QSO_DATE:8>20000101<TIME_ON:4>0000<FREQ:2>21<EOR>",
       {"K1", " 21", "", "00:00:00", "01-01-2000", ""}},
      {"pelmo's own fields win over the standard ones",
       "<CALL:2>K1<QSO_DATE:8>20000101<TIME_ON:4>0000<FREQ:5>14.25<APP_PELMO_FREQ:2>14"
       "<app_pelmo_call:2>k1<EOR>",
       {"k1", "14", "", "00:00:00", "01-01-2000", ""}},
  };
  for (const Case& c : cases) {
    const AdifRead read = ReadAdif(c.adif);
    EXPECT_FALSE(read.fault) << c.what << ": " << read.fault->reason;
    EXPECT_EQ(read.contacts, std::vector<LoggedContact>{c.contact}) << c.what;
  }
}

TEST(AdifFile, ABadRecordStopsTheReadingWithItsLineAndGivesNoContact) {
  const std::string good = "<CALL:2>K1 <QSO_DATE:8>20000101 <TIME_ON:4>1200 <EOR>\r\n";
  struct Case {
    std::string adif;
    size_t line;
    // The whole message. A tag quoted in it is cut after 60 characters with '...', where a line
    // end counts as two characters and is shown as ^M^J.
    std::string reason;
  };
  // Some records break more than one rule, and the first one met in reading is expected: the
  // record with two CALLs also lacks its date, but the second CALL comes first. A '>' behind
  // another '<' does not close a tag, so '<CALL:2 K2 <EOR>' counts as unclosed. In the COMMENT:4
  // case four bytes end inside \xC3\xA9, and four characters end before a stray \xA9 instead of a
  // tag, so neither count fits.
  const Case cases[] = {
      {good + "<QSO_DATE:8>20000101\r\n<TIME_ON:4>1200 <EOR>", 2, "the record has no CALL"},
      {good + "\r\n<CALL:0> <QSO_DATE:8>20000101 <TIME_ON:4>1200 <EOR>", 3,
       "the record has no CALL"},
      {good + "<CALL:2>K2 <TIME_ON:4>1200 <EOR>", 2, "the record has no QSO_DATE"},
      {good + "<CALL:2>K2 <QSO_DATE:8>20000101 <EOR>", 2, "the record has no TIME_ON"},
      {good + "<CALL:2>K2\r\n<QSO_DATE:8>20000230 <TIME_ON:4>1200 <EOR>", 3,
       "QSO_DATE '20000230' is not a date YYYYMMDD"},
      {good + "<CALL:2>K2 <QSO_DATE:8>19291231 <TIME_ON:4>1200 <EOR>", 2,
       "QSO_DATE '19291231' is not a date YYYYMMDD"},
      {good + "<CALL:2>K2 <QSO_DATE:10>2000-01-01 <TIME_ON:4>1200 <EOR>", 2,
       "QSO_DATE '2000-01-01' is not a date YYYYMMDD"},
      {good + "<CALL:2>K2 <QSO_DATE:8>20000101\r\n\r\n<TIME_ON:4>2400 <EOR>", 4,
       "TIME_ON '2400' is not a time HHMM or HHMMSS"},
      {good + "<CALL:2>K2 <QSO_DATE:8>20000101 <TIME_ON:5>12000 <EOR>", 2,
       "TIME_ON '12000' is not a time HHMM or HHMMSS"},
      {good + "<CALL:2>K2 <QSO_DATE:8>20000101 <TIME_ON:4>1200 <FREQ:6>14,250 <EOR>", 2,
       "FREQ '14,250' is not a number of MHz"},
      {good + "<CALL:2>K2 <QSO_DATE:8>20000101 <TIME_ON:4>1200 <FREQ:3>-14 <EOR>", 2,
       "FREQ '-14' is not a number of MHz"},
      {good + "<CALL:2>K2 <QSO_DATE:8>20000101 <TIME_ON:4>1200 <COMMENT:40>short", 2,
       "the data of COMMENT runs past the end of the file"},
      {good + "<CALL:2>K2 <QSO_DATE:8>20000101 <TIME_ON:4>1200\r\n<COMMENT:6>say \"a\" <EOR>", 3,
       "COMMENT holds a double quote or a line end, which the log cannot hold"},
      {good + "<CALL:2>K2 <QSO_DATE:8>20000101 <TIME_ON:4>1200 <APP_PELMO_INFO:4>a\r\nb <EOR>", 2,
       "APP_PELMO_INFO holds a double quote or a line end, which the log cannot hold"},
      {good + "<CALL:2>K2 <QSO_DATE:8>20000101 <TIME_ON:4>1200\r\n<APP_PELMO_CALL:0> <EOR>", 3,
       "APP_PELMO_CALL is empty"},
      {good + "<CALL:2>K2 <CALL:2>K3 <EOR>", 2, "CALL is given twice in one record"},
      {good + "<CALL:2>K2 <QSO_DATE:8>20000101 <TIME_ON:4>1200", 2, "the record has no <EOR>"},
      {good + "<CALL>K2 <EOR>", 2, "the field CALL has no length"},
      {good + "<CALL:x>K2 <EOR>", 2, "the length of CALL is not a number: '<CALL:x>'"},
      {good + "<CALL:2 K2 <EOR>", 2, "a tag without its '>': '<CALL:2 K2 <EOR>'"},
      {good + "<:2>K2 <EOR>", 2, "a tag without a field name: '<:2>'"},
      {good + "<EOH>", 2, "<EOH> after the header"},
      {good + "<CALL:2>K2 <QSO_DATE:8>20000101 <TIME_ON:4>1200 <APP_PELMO_INFO_HEX:3>C3A <EOR>", 2,
       "APP_PELMO_INFO_HEX 'C3A' is not bytes in hexadecimal"},
      {good + "<CALL:2>K2 <QSO_DATE:8>20000101 <TIME_ON:4>1200 <APP_PELMO_CALL_HEX:0> <EOR>", 2,
       "APP_PELMO_CALL_HEX is empty"},
      {good + "<CALL:2>K2 <QSO_DATE:8>20000101 <TIME_ON:4>1200 <APP_PELMO_INFO_HEX:2>0A <EOR>", 2,
       "APP_PELMO_INFO_HEX holds a double quote or a line end, which the log cannot hold"},
      // Its bytes end inside a character, and its characters do not end before ASCII.
      {good + "<CALL:2>K2 <QSO_DATE:8>20000101 <TIME_ON:4>1200 <COMMENT:4>caf\xC3\xA9\xA9 <EOR>", 2,
       "the length of COMMENT ends inside a character and counts neither its bytes nor its "
       "characters"},
      // A '<' that starts no tag is the header's text only in a header.
      {"a header <without its end\r\n<CALL:2>K2 <QSO_DATE:8>20000101 <TIME_ON:4>1200 <EOR>", 1,
       "a tag without its '>': '<without its end^M^J<CALL:2>K2 <QSO_DATE:8>20000101 "
       "<TIME_ON:4...'"},
      {"<x@y> text", 1, "the field X@Y has no length"},
  };
  for (const Case& c : cases) {
    const AdifRead read = ReadAdif(c.adif);
    // A missing fault must be caught before the lines below dereference it. Going on with the next
    // case, where ASSERT would end the test, lets the whole table run.
    if (!read.fault) {
      ADD_FAILURE() << "read without a fault: " << c.adif;
      continue;
    }
    EXPECT_EQ(read.fault->line, c.line) << c.adif;
    EXPECT_EQ(read.fault->reason, c.reason) << c.adif;
    // All or nothing: contacts read before the fault must not be handed out, or a caller could add
    // a part of a file.
    EXPECT_TRUE(read.contacts.empty()) << c.adif;
  }
}

// What the log cannot hold is counted by field, once a record: what the import could not keep.
TEST(AdifFile, TheFieldsTheLogCannotKeepAreCountedByRecord) {
  using NotKept = std::map<std::string, size_t, std::less<>>;
  struct Case {
    std::string adif;
    // Field name to number of records. The type, std::less<> included, must be that of not_kept in
    // AdifRead, since maps of different types cannot be compared.
    NotKept not_kept;
  };
  const std::string start = "<CALL:2>K1 <QSO_DATE:8>20000101 <TIME_ON:4>1200 ";
  // NAME stands in two records and counts 2, while the empty NAME_INTL holds nothing to lose and
  // is not counted. pelmo's own records lose nothing: texts their standard fields cannot carry,
  // such as '14.25 MHz', are read from the APP_PELMO fields.
  const Case cases[] = {
      {std::string(kXlogExport),
       {{"NAME", 1}, {"QTH", 1}, {"RST_RCVD", 1}, {"RST_SENT", 1}, {"TIME_OFF", 1}, {"TX_PWR", 1}}},
      {start + "<NAME:4>Hans <RST_SENT:3>599 <EOR>\r\n" + start + "<NAME:3>Ann <NAME_INTL:0> <EOR>",
       {{"NAME", 2}, {"RST_SENT", 1}}},
      // A BAND that names no band is lost; one beside FREQ follows from it.
      {start + "<BAND:3>11m <EOR>" + start + "<BAND:3>20m <FREQ:2>14 <EOR>", {{"BAND", 1}}},
      {AdifHeaderText() +
           AdifRecordText({"k1a", "14.25 MHz", "SSTV7", "10:00:00", "01-02-1995", "caf\x82"}) +
           AdifRecordText({"K1A", "20m", "MFSK FT4", "10:00:00", "01-02-1995", "ok"}),
       {}},
  };
  for (const Case& c : cases) {
    const AdifRead read = ReadAdif(c.adif);
    EXPECT_FALSE(read.fault) << read.fault->reason;
    EXPECT_EQ(read.not_kept, c.not_kept) << c.adif;
  }
}

TEST(AdifFile, AFileWithoutRecordsGivesNoContacts) {
  // An EOR with no field before it is no record, so it gives neither a contact nor the fault of a
  // missing CALL.
  for (const std::string& adif :
       std::vector<std::string>{"", AdifHeaderText(), "<EOR>\r\n", "just text\r\n"}) {
    const AdifRead read = ReadAdif(adif);
    EXPECT_FALSE(read.fault) << adif;
    EXPECT_TRUE(read.contacts.empty()) << adif;
  }
}

TEST(AdifFile, ALogLineThatIsNoContactStopsTheExportWithItsLine) {
  struct Case {
    std::string log;
    std::string fault;
  };
  const std::string good = "\"K1\",\" 7.05\",\"CW   \",\"10:00:00\",\"01-02-1995\",\"\"\r\n";
  const Case cases[] = {
      {good + "\r\n\"\",\" 7.05\",\"CW   \",\"10:00:00\",\"01-02-1995\",\"\"\r\n",
       "CALSIGN.db line 3: there is no call sign"},
      {good + "\"K2\",\" 7.05\",\"CW   \",\"9:00\",\"01-02-1995\",\"\"\r\n",
       "CALSIGN.db line 2: the time '9:00' is not HH:MM:SS"},
      {good + "\"K2\",\" 7.05\",\"CW   \",\"10:00:00\",\"02-30-1995\",\"\"\r\n",
       "CALSIGN.db line 2: the date '02-30-1995' is not MM-DD-YYYY from 1930 on"},
      {good + "\"K2\",\" 7.05\",\"CW   \",\"10:00:00\",\"01-02-95\",\"\"\r\n",
       "CALSIGN.db line 2: the date '01-02-95' is not MM-DD-YYYY from 1930 on"},
      // A line that a crash cut short.
      {good + "\"K9AA\",\" 7.05\",\"LS", "CALSIGN.db line 2: 3 fields where a contact has 6"},
      {"K\"2,\" 7.05\",\"CW   \",\"10:00:00\",\"01-02-1995\",\"\"\r\n",
       "CALSIGN.db line 1: the call sign holds a double quote or a line end"},
  };
  for (const Case& c : cases) {
    const AdifExport exported = AdifOfLogText(c.log);
    // The fault is an optional, so an export that finds none fails here too. Text and count stay
    // empty even where a sound line came first: no half export is handed out.
    EXPECT_EQ(exported.fault, c.fault) << c.log;
    EXPECT_EQ(exported.text, "") << c.log;
    EXPECT_EQ(exported.contacts, 0u) << c.log;
  }
}

TEST(AdifFile, BlankLinesOfTheLogAreNoContacts) {
  // An empty line in front and one of three blanks behind; both vanish on the way through ADIF,
  // and the five contacts give the same text as before.
  const std::vector<LoggedContact> contacts = ContactsOf("\r\n" + kFiveContacts + "   \r\n");
  EXPECT_EQ(LogTextWithContacts("", contacts), kFiveContacts);
}

TEST(AdifFile, ContactsAreAppendedOnLinesOfTheirOwn) {
  const std::vector<LoggedContact> one = {{"K1", "", "", "10:00:00", "01-02-1995", ""}};
  const std::string record = "\"K1\",\"\",\"\",\"10:00:00\",\"01-02-1995\",\"\"\r\n";
  EXPECT_EQ(LogTextWithContacts("", one), record);
  EXPECT_EQ(LogTextWithContacts("old\r\n", one), "old\r\n" + record);
  EXPECT_EQ(LogTextWithContacts("old\n", one), "old\n" + record);
  // An unfinished last line is closed with a line end first; without it the new contact would run
  // on into the old one and spoil both. The old text itself is neither mended nor dropped. A last
  // line ending in a bare \n, as above, counts as finished.
  EXPECT_EQ(LogTextWithContacts("\"K9AA\",\" 7.05\",\"LS", one),
            "\"K9AA\",\" 7.05\",\"LS\r\n" + record);
}

}  // namespace
}  // namespace pelmo
