/*
 * Tests the conversion between the log's text, contacts and ADIF in both directions. Contacts
 * written as ADIF are held against exact text, judged by the separate rule checker and read back,
 * where they must equal the originals down to their padding. Faulty input is checked for its exact
 * line and reason, and for yielding nothing at all, even when a good record stands before the bad
 * one. The cases are tables run by one loop each, so a new rule usually needs just a new row.
 */
#include "calldb/adif_file.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "calldb/adif_transfer.h"
#include "tests/calldb/adif_checker.h"
#include "tests/support/five_contacts.h"

namespace pelmo {
namespace {

using adif_check::AdifRuleBreaks;

// Comparing with an empty list, instead of asking whether the list is empty, makes a failure print
// the broken rules.
const std::vector<std::string> kNoBreaks;

// The contacts of a log text.
std::vector<LoggedContact> ContactsOf(const std::string& log_text) {
  const AdifExport exported = AdifOfLogText(log_text);
  // EXPECT is used because ASSERT returns without a value and cannot stand in a function that
  // returns one. The message reads the fault only when the check fails, which is when there is
  // one.
  EXPECT_FALSE(exported.fault) << *exported.fault;
  const AdifRead read = ReadAdif(exported.text);
  EXPECT_FALSE(read.fault) << read.fault->reason;
  return read.contacts;
}

// The log goes through ADIF and back into an empty log, so any text the export loses or alters
// shows as a difference in bytes.
TEST(AdifFile, FiveLoggedContactsGoOutAsSoundAdifAndComeBackByteForByte) {
  const AdifExport exported = AdifOfLogText(kFiveContacts);
  ASSERT_FALSE(exported.fault) << *exported.fault;
  EXPECT_EQ(exported.contacts, 5u);
  EXPECT_EQ(AdifRuleBreaks(exported.text), kNoBreaks) << exported.text;
  const AdifRead read = ReadAdif(exported.text);
  ASSERT_FALSE(read.fault) << read.fault->reason;
  EXPECT_EQ(LogTextWithContacts("", read.contacts), kFiveContacts);
}

// The first line is free text because a file that begins with '<' is taken to have no header. The
// lengths count the data alone: 3.1.4 and pelmo have 5 characters each.
TEST(AdifFile, TheHeaderNamesTheVersionAndTheProgram) {
  EXPECT_EQ(AdifHeaderText(),
            "Contacts of pelmo's log CALSIGN.db\r\n"
            "<ADIF_VER:5>3.1.4\r\n"
            "<PROGRAMID:5>pelmo\r\n"
            "<EOH>\r\n");
}

// The contact's texts are call, frequency, mode, time, date and note. In the first case 12-31-1995
// turns into 19951231, 12:00:05 into 120005, and the side band USB into MODE SSB with SUBMODE USB.
TEST(AdifFile, AContactBecomesTheStandardFieldsAndPelmosOwnWhereTheyCannotCarryItsTexts) {
  struct Case {
    LoggedContact contact;
    std::string record;
  };
  // An APP_PELMO_ field appears where reading the standard field would give another text. CALL is
  // written in capitals, so k1a needs its own field; 14.250 would come back without its last 0,
  // and CW padded to five characters. A byte outside ASCII becomes '?' in COMMENT, while
  // APP_PELMO_INFO keeps it. A frequency or mode that cannot be a standard value at all, such as
  // 14.25 MHz or SSTV7, goes out in the own field alone.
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
       "<APP_PELMO_MODE:2>CW <APP_PELMO_INFO:7>caf\x82 ok <EOR>\r\n"},
      {{"K1A", "14.25 MHz", "SSTV7", "10:00:00", "01-02-1995", ""},
       "<CALL:3>K1A <QSO_DATE:8>19950102 <TIME_ON:6>100000 <APP_PELMO_FREQ:9>14.25 MHz "
       "<APP_PELMO_MODE:5>SSTV7 <EOR>\r\n"},
  };
  for (const Case& c : cases) {
    ASSERT_FALSE(AdifFaultOf(c.contact)) << c.record;
    const std::string record = AdifRecordText(c.contact);
    EXPECT_EQ(record, c.record);
    // The checker demands a version and a program name, so the record is judged behind a real
    // header.
    const std::string file = AdifHeaderText() + record;
    EXPECT_EQ(AdifRuleBreaks(file), kNoBreaks) << record;
    const AdifRead read = ReadAdif(file);
    ASSERT_FALSE(read.fault) << read.fault->reason;
    // Equality covers the blanks as well: " 14.25" and "USB  " must return with their padding,
    // though the ADIF fields hold neither.
    EXPECT_EQ(read.contacts, std::vector<LoggedContact>{c.contact}) << record;
  }
}

TEST(AdifFile, BandsFollowTheFrequency) {
  struct Case {
    double mhz;
    std::optional<std::string_view> band;
  };
  const Case cases[] = {
      {0.1, std::nullopt},   {0.1357, "2190m"},    {0.475, "630m"}, {0.502, "560m"},
      {1.799, std::nullopt}, {1.8, "160m"},        {3.75, "80m"},   {5.3305, "60m"},
      {7.3, "40m"},          {7.31, std::nullopt}, {10.12, "30m"},  {14.35, "20m"},
      {18.1, "17m"},         {21.2, "15m"},        {24.95, "12m"},  {28.0, "10m"},
      {29.71, std::nullopt}, {30.0, std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(BandOfFrequency(c.mhz), c.band) << c.mhz;
}

// Foreign records are brought into the log's own form: 0930 gains seconds and becomes 09:30:00,
// 14.074000 loses its end zeros, and FT8 is padded to five characters.
TEST(AdifFile, RecordsOfOtherProgramsAreReadAsTheLogWouldHoldThem) {
  struct Case {
    const char* what;
    std::string adif;
    LoggedContact contact;
  };
  // The data is cut by its length and not at the next '<'. NOTES:12 spans line1, a two-byte line
  // end and line2, and COMMENT:8 takes in the whole of "a, b <c>". BAND without FREQ leaves the
  // frequency empty, since a band does not tell it.
  const Case cases[] = {
      {"no header, names in any case and order, types, unknown fields",
       "<call:5:s>dl1ab<Time_On:4>0930<qso_date:8:d>20240301<freq:9>14.074000"
       "<mode:3>FT8<RST_SENT:3>-10<comment:5>hello<eor>",
       {"DL1AB", " 14.074", "FT8  ", "09:30:00", "03-01-2024", "hello"}},
      {"header with a multi-line field, then a record over lines",
       "ADIF export\r\n<ADIF_VER:5>3.1.4 <USERDEF1:3:N>EPC\r\n<EOH>\r\n"
       "<CALL:4>W1AW\r\n<NOTES:12>line1\r\nline2\r\n<QSO_DATE:8>19991231\r\n"
       "<TIME_ON:6>235959 <BAND:3>40m <MODE:3>SSB <EOR>\r\n",
       {"W1AW", "", "SSB  ", "23:59:59", "12-31-1999", ""}},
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
    ASSERT_FALSE(read.fault) << c.what << ": " << read.fault->reason;
    EXPECT_EQ(read.contacts, std::vector<LoggedContact>{c.contact}) << c.what;
  }
}

TEST(AdifFile, ABadRecordStopsTheReadingWithItsLineAndGivesNoContact) {
  const std::string good = "<CALL:2>K1 <QSO_DATE:8>20000101 <TIME_ON:4>1200 <EOR>\r\n";
  struct Case {
    std::string adif;
    size_t line;
    std::string reason;
  };
  // The line depends on the fault. A bad value is reported where its field stands, so a QSO_DATE
  // on the record's second line gives 3. A missing field or a missing <EOR> is reported at the
  // record's first tag, so blank lines before it are counted but do not start the record.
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
  };
  for (const Case& c : cases) {
    const AdifRead read = ReadAdif(c.adif);
    // ASSERT, because the next lines read through the fault and must not run without one.
    ASSERT_TRUE(read.fault) << c.adif;
    EXPECT_EQ(read.fault->line, c.line) << c.adif;
    EXPECT_EQ(read.fault->reason, c.reason) << c.adif;
    EXPECT_TRUE(read.contacts.empty()) << c.adif;
  }
}

TEST(AdifFile, AFileWithoutRecordsGivesNoContacts) {
  // An <EOR> with no fields before it is passed over, whereas a record that has some field but no
  // CALL is a fault.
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
    // A missing fault compares unequal to any text, so this also fails when the export succeeds.
    EXPECT_EQ(exported.fault, c.fault) << c.log;
    // The good line before the fault must not leave a partial export behind.
    EXPECT_EQ(exported.text, "") << c.log;
    EXPECT_EQ(exported.contacts, 0u) << c.log;
  }
}

TEST(AdifFile, BlankLinesOfTheLogAreNoContacts) {
  // One blank line is empty and the other holds three spaces; neither may stop the export or turn
  // into a contact.
  const std::vector<LoggedContact> contacts = ContactsOf("\r\n" + kFiveContacts + "   \r\n");
  EXPECT_EQ(LogTextWithContacts("", contacts), kFiveContacts);
}

// Text that already ends in a line end, \r\n or a bare \n, is kept as it is. A last line that was
// cut short gets a line end first, since the new contact would otherwise run on from it and both
// would be unreadable.
TEST(AdifFile, ContactsAreAppendedOnLinesOfTheirOwn) {
  const std::vector<LoggedContact> one = {{"K1", "", "", "10:00:00", "01-02-1995", ""}};
  const std::string record = "\"K1\",\"\",\"\",\"10:00:00\",\"01-02-1995\",\"\"\r\n";
  EXPECT_EQ(LogTextWithContacts("", one), record);
  EXPECT_EQ(LogTextWithContacts("old\r\n", one), "old\r\n" + record);
  EXPECT_EQ(LogTextWithContacts("old\n", one), "old\n" + record);
  EXPECT_EQ(LogTextWithContacts("\"K9AA\",\" 7.05\",\"LS", one),
            "\"K9AA\",\" 7.05\",\"LS\r\n" + record);
}

}  // namespace
}  // namespace pelmo
